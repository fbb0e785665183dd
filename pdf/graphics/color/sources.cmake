# Colour spaces, ICC profiles, functions, shadings and patterns.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_space_store.cpp)
