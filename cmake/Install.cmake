# `cmake --install`: the product folder (every library, the printer driver, printjob) with
# the driver's Settings and log folders under <prefix>/lib/pdfprinter, where the driver
# finds its library set and each library its peers ($ORIGIN; printjob also by the folder's
# absolute path, for a start without /proc); bin/printjob links to it. Each library with a public header also gets its headers under
# <prefix>/include/pdfprinter, a pkg-config file and a CMake package, as cairo and qpdf
# ship them; the guides go to <prefix>/share/doc/pdfprinter. Every installed file finds
# the others from its own place, so the prefix may be moved as a whole. The libraries are private to the product (unversioned names such as
# libengine.so), so they stay out of the linker's default folders and the package files
# give users the run-time path.
include(CMakePackageConfigHelpers)

set(PP_VERSION 1.0.0)
# The guides an administrator and a job's author read, in PP_INSTALL_DOC_DIR.
set(pp_guides ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/ADMINISTRATION.md
    ${PROJECT_SOURCE_DIR}/tools/printjob/FORMAT.md ${PROJECT_SOURCE_DIR}/driver/SHARED_FOLDERS.md)
set(pp_readable_folder OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# name: headers (from include/) and the language users call it from.
set(pp_public_libraries
  "docforge:docforge.h:C"
  "fontwell:fontwell.h,fontwell:CXX"
  "cmapstore:cmapstore.h:C"
  "pagegleaner:foliant_page.h:CXX"
  "outpicker:outpicker.h:CXX")

# Every user runs printjob and builds against the libraries, so every folder the install
# makes (a new prefix, bin/, lib/, include/, lib/pkgconfig, lib/cmake/<package>) is made
# 755 first, whatever the installer's umask (cmake/InstallFolders.cmake); folders that
# were there keep their modes. Files get their modes from the rules (programs 755; libraries,
# which Debian's CMake installs without the execute bits, and the other files 644), whatever
# the umask too.
set(pp_install_folders ${PP_INSTALL_PRODUCT_DIR} ${PP_INSTALL_INCLUDE_DIR} ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    ${PP_INSTALL_DOC_DIR})
if(TARGET printjob)
  list(APPEND pp_install_folders ${CMAKE_INSTALL_BINDIR})
endif()
foreach(entry ${pp_public_libraries})
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 library)
  list(GET entry 1 headers)
  if(TARGET ${library})
    list(APPEND pp_install_folders ${CMAKE_INSTALL_LIBDIR}/cmake/${library})
    # A folder of headers is one of the install's folders too.
    string(REPLACE "," ";" headers "${headers}")
    foreach(header ${headers})
      if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/include/${header})
        list(APPEND pp_install_folders ${PP_INSTALL_INCLUDE_DIR}/${header})
      endif()
    endforeach()
  endif()
endforeach()
install(CODE "set(pp_install_folders \"${pp_install_folders}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallFolders.cmake)

# Every shared library and program of the folders that make the product.
function(pp_product_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(found "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  foreach(subdir ${subdirs})
    pp_product_targets(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The top folder's own subfolders, but for the tests, benchmarks and fuzz targets.
set(product_targets "")
get_property(top_folders DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
foreach(folder ${top_folders})
  if(NOT folder MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench|fuzz)(/|$)")
    pp_product_targets(${folder} part)
    list(APPEND product_targets ${part})
  endif()
endforeach()
list(REMOVE_DUPLICATES product_targets)
# Installed files find their peers beside them, wherever the prefix is (and a sanitizer
# build's files their shared runtime).
set(install_rpath "$ORIGIN")
if(PP_SANITIZER_RUNTIME_DIR)
  list(APPEND install_rpath ${PP_SANITIZER_RUNTIME_DIR})
endif()
# The build folder's files carry the same run-time path: one CMake rewrites at install ends
# in an empty entry, which the loader reads as the current folder, so a program run from the
# build folder would load a library another user planted in the folder it was run from.
set_target_properties(${product_targets} PROPERTIES INSTALL_RPATH "${install_rpath}" BUILD_WITH_INSTALL_RPATH ON)
# A program finds $ORIGIN only through /proc, which a chroot or a container may lack:
# printjob finds its libraries by the product folder's absolute path, the build folder's
# until the install writes the installed one (below); a copy of it elsewhere, as a test
# makes under an application's name, still finds them. Its run-time path keeps room for the
# installed path until then, an entry of the root folder written long, which loads nothing
# but what root put there.
if(TARGET printjob)
  string(REPEAT "/" 1040 pp_printjob_rpath_room)
  list(TRANSFORM install_rpath REPLACE "^\\$ORIGIN$" "${PP_PRODUCT_DIR}" OUTPUT_VARIABLE pp_printjob_build_rpath)
  set_target_properties(printjob PROPERTIES INSTALL_RPATH "${pp_printjob_build_rpath};${pp_printjob_rpath_room}")
endif()
install(TARGETS ${product_targets}
        LIBRARY DESTINATION ${PP_INSTALL_PRODUCT_DIR}
        RUNTIME DESTINATION ${PP_INSTALL_PRODUCT_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmaps/LICENSE.cmap-resources
        DESTINATION ${PP_INSTALL_PRODUCT_DIR} RENAME cmapstore-cmap-resources-license.txt)
# The product's own folders, and the settings files' Settings/ and CustomSettings/, are
# readable by every user who prints and changed only by the installer (755, whatever the
# installer's umask); the driver writes each user's job log into log/, which every user may write
# and nobody may empty of another's files (1777, as /tmp).
install(CODE "
  set(product \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PP_INSTALL_PRODUCT_DIR}\")
  foreach(folder \"\${product}\" \"\${product}/Settings\" \"\${product}/CustomSettings\"
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PP_INSTALL_INCLUDE_DIR}\")
    file(MAKE_DIRECTORY \"\${folder}\")
    file(CHMOD \"\${folder}\" DIRECTORY_PERMISSIONS ${pp_readable_folder})
  endforeach()
  file(MAKE_DIRECTORY \"\${product}/log\")
  execute_process(COMMAND chmod 1777 \"\${product}/log\" COMMAND_ERROR_IS_FATAL ANY)")
if(TARGET printjob)
  # The installed program finds the libraries beside it, wherever the installation was
  # moved ($ORIGIN, which the loader resolves through /proc and never through a link), and
  # by the installed folder's absolute path where /proc is not mounted, as the loader then
  # skips $ORIGIN.
  list(JOIN install_rpath ":" pp_printjob_rpath)
  string(REPLACE "$ORIGIN" "$ORIGIN:\${CMAKE_INSTALL_PREFIX}/${PP_INSTALL_PRODUCT_DIR}" pp_printjob_rpath
         "${pp_printjob_rpath}")
  install(CODE "
    file(RPATH_SET FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PP_INSTALL_PRODUCT_DIR}/printjob\"
         NEW_RPATH \"${pp_printjob_rpath}\")")
  # The link is made in the build folder and installed as it is, so bin/ is made as every
  # folder of the install is, and the link is listed in install_manifest.txt.
  file(RELATIVE_PATH printjob_target "/${CMAKE_INSTALL_BINDIR}" "/${PP_INSTALL_PRODUCT_DIR}/printjob")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packages/bin)
  file(CREATE_LINK ${printjob_target} ${CMAKE_BINARY_DIR}/packages/bin/printjob SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packages/bin/printjob DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

foreach(entry ${pp_public_libraries})
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 PP_LIBRARY)
  list(GET entry 1 headers)
  list(GET entry 2 language)
  if(NOT TARGET ${PP_LIBRARY})
    continue()
  endif()
  string(REPLACE "," ";" headers "${headers}")
  foreach(header ${headers})
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/include/${header})
      install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/${header} DESTINATION ${PP_INSTALL_INCLUDE_DIR})
    else()
      install(FILES ${PROJECT_SOURCE_DIR}/include/${header} DESTINATION ${PP_INSTALL_INCLUDE_DIR})
    endif()
  endforeach()
  list(GET headers 0 PP_LIBRARY_HEADER)
  # The C++ headers use C++17 (std::string_view); the C headers any C from C99.
  if(language STREQUAL "CXX")
    set(PP_LIBRARY_FEATURES cxx_std_17)
  else()
    set(PP_LIBRARY_FEATURES "")
  endif()
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${PP_LIBRARY})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package-config.cmake.in
    ${CMAKE_BINARY_DIR}/packages/${PP_LIBRARY}Config.cmake
    INSTALL_DESTINATION ${package_dir}
    PATH_VARS PP_INSTALL_PRODUCT_DIR PP_INSTALL_INCLUDE_DIR)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/packages/${PP_LIBRARY}ConfigVersion.cmake
    VERSION ${PP_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/packages/${PP_LIBRARY}Config.cmake
                ${CMAKE_BINARY_DIR}/packages/${PP_LIBRARY}ConfigVersion.cmake
          DESTINATION ${package_dir})
  # The pkg-config file finds the prefix from its own place (${pcfiledir}), so it serves
  # a staged install and a moved one as well as the prefix it was installed into.
  file(RELATIVE_PATH PP_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" PP_PC_TO_PREFIX "${PP_PC_TO_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package.pc.in ${CMAKE_BINARY_DIR}/packages/${PP_LIBRARY}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packages/${PP_LIBRARY}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

install(FILES ${pp_guides} DESTINATION ${PP_INSTALL_DOC_DIR})

# The product's own uninstall, which finds its prefix from its own place, and the record it
# reads: every file and folder each install into this prefix put there (cmake/InstallRecord.cmake),
# kept in the product folder, so neither another install's nor a new build folder's
# install_manifest.txt is needed, and a moved installation is removed where it is.
file(RELATIVE_PATH PP_PRODUCT_TO_PREFIX "/prefix/${PP_INSTALL_PRODUCT_DIR}" "/prefix")
configure_file(${PROJECT_SOURCE_DIR}/cmake/uninstall.sh.in ${CMAKE_BINARY_DIR}/packages/uninstall @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packages/uninstall DESTINATION ${PP_INSTALL_PRODUCT_DIR})
install(CODE "set(pp_product_dir \"${PP_INSTALL_PRODUCT_DIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallRecord.cmake)
