# Page graphics: content targets, the operator gate, content streams and the
# graphics-state stack.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/content_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_state_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_state_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operator_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_geometry.cpp)
