# Colour spaces, ICC profiles, functions, shadings and patterns.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_space_definition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_space_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_space_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calculator_program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/function_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icc_profile_store.cpp)
pkg_check_modules(COLOR_LCMS2 REQUIRED IMPORTED_TARGET lcms2)
target_link_libraries(docforge_objects PUBLIC PkgConfig::COLOR_LCMS2)
