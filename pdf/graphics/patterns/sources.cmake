# Shadings, shading patterns and tiling patterns.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pattern_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shading_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shading_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiling_pattern.cpp)
