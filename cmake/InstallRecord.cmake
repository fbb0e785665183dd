# Run last by `cmake --install` (cmake/Install.cmake), with `pp_product_dir` set to the
# product folder relative to the prefix. Keeps in the product folder what the product's
# uninstall removes: installed-files.txt, every file the installs into this prefix put
# there, and installed-folders.txt, the folders they made, each relative to the prefix.
# An install adds to what the earlier ones recorded, so a file an earlier version put and
# this one no longer does is still removed, and a folder an earlier install made is still
# known once this one finds it there.

set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(product "${prefix}/${pp_product_dir}")

# pp_record(FILE ENTRIES): FILE's lines and ENTRIES, each once, sorted.
function(pp_record file entries)
  set(lines "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" lines)
  endif()
  list(APPEND lines ${entries})
  list(REMOVE_DUPLICATES lines)
  list(SORT lines)
  list(JOIN lines "\n" text)
  file(WRITE "${file}" "${text}\n")
  file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

set(files "")
foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  # The manifest names each file as installed, under DESTDIR when the install is staged.
  string(FIND "${installed}" "${prefix}/" at)
  if(NOT at EQUAL 0)
    string(FIND "${installed}" "${CMAKE_INSTALL_PREFIX}/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    set(installed "$ENV{DESTDIR}${installed}")
  endif()
  file(RELATIVE_PATH inside "${prefix}" "${installed}")
  list(APPEND files "${inside}")
endforeach()
pp_record("${product}/installed-files.txt" "${files}")
get_property(folders GLOBAL PROPERTY pp_made_folders)
pp_record("${product}/installed-folders.txt" "${folders}")
