# Page graphics: the operator gate and the q/Q graphics-state stack.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/content_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_state_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_state_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operator_table.cpp)
