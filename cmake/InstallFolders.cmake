# Run by `cmake --install` before any file is installed (cmake/Install.cmake), with
# `pp_install_folders` set to the folders the install puts files in, relative to the
# prefix. Each of them and each folder above it that does not exist yet is made with mode
# 755, whatever the installer's umask: CMake makes the folders it needs with the umask's
# mode, so an administrator's umask of 077 would shut every other user out of bin/, lib/,
# include/, lib/pkgconfig and lib/cmake/<package>. Folders that were there keep their modes.
# The folders made inside the prefix (the prefix too) are kept in `pp_made_folders`,
# relative to it, for the uninstall to remove once they are empty.

function(pp_make_readable_folder folder)
  if(EXISTS "${folder}")
    return()
  endif()
  get_filename_component(parent "${folder}" DIRECTORY)
  if(NOT parent STREQUAL folder)
    pp_make_readable_folder("${parent}")
  endif()
  file(MAKE_DIRECTORY "${folder}")
  file(CHMOD "${folder}" DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  string(FIND "${folder}" "${prefix}/" at)
  if(folder STREQUAL prefix)
    set_property(GLOBAL APPEND PROPERTY pp_made_folders ".")
  elseif(at EQUAL 0)
    file(RELATIVE_PATH inside "${prefix}" "${folder}")
    set_property(GLOBAL APPEND PROPERTY pp_made_folders "${inside}")
  endif()
endfunction()

foreach(folder IN LISTS pp_install_folders)
  pp_make_readable_folder("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
endforeach()
