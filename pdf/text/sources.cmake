# Text and fonts: font records and forms, embedding classes, selection through fontwell,
# text state, the text run and its writers, measurement, decorations, and the font
# objects written at close.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/decorations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/embedding_class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoding_cmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eudc_switch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_dict_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shared_glyph_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_sequences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_state_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tounicode_cmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/undrawn_glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unembedded_text.cpp)
target_link_libraries(docforge_objects PUBLIC fontwell cmapstore)
