# fonts/database: the font database, its configuration and the font handle.
set(_fontdb_gen ${CMAKE_CURRENT_BINARY_DIR}/database)
add_custom_command(
  OUTPUT ${_fontdb_gen}/glyph_names_table.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_fontdb_gen}
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/make_glyph_names.py ${_fontdb_gen}/glyph_names_table.cpp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_glyph_names.py
  COMMENT "Generating the glyph-name table from fontTools.agl")
target_sources(fontwell_objects PRIVATE
  ${_fontdb_gen}/glyph_names_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glyph_name_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_family.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_folder_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/face_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_config_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_creation_sfnt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_info_queries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_info_type1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type1_registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_enumeration.cpp)
target_link_libraries(fontwell_objects PUBLIC zylbase winfonts)
