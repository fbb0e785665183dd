# Graphics-state operators, ExtGState, paths, painting and clipping.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_emitters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ext_gstate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operator_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paint_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_operators.cpp)
