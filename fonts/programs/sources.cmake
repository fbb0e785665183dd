# Font programs of fontwell: the class hierarchy's base, the reader and string types,
# the shared sfnt tables, the TrueType class with its subset writer, and the FreeType
# outline parser.
find_package(Freetype REQUIRED)
set(_fontprog_gen ${CMAKE_CURRENT_BINARY_DIR}/tables)
add_custom_command(
  OUTPUT ${_fontprog_gen}/standard_tables.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_fontprog_gen}
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tables/make_standard_tables.py
          ${_fontprog_gen}/standard_tables.cpp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tables/make_standard_tables.py
  COMMENT "Generating the CFF standard strings and the Standard Encoding from fontTools")
target_sources(fontwell_objects PRIVATE
  ${_fontprog_gen}/standard_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/base_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cff/cff_charstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cff/cff_dict.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cff/cff_flatten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cff/cff_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cff/cff_program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cff/cff_subset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cff/ps_outline_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfont/dfont_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfont/mac_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dfont/resource_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dual_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mem_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outline/ctype1_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sfnt/cmap_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sfnt/gsub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sfnt/gsub_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sfnt/metrics_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sfnt/name_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sfnt/table_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/glyph_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_embedding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_outline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_subset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/subset_tables.cpp)
# Type 1 programs with their AFM and PFM metrics.
target_sources(fontwell_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/type1/afm_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type1/pfm_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type1/type1_char_code_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type1/type1_charstrings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type1/type1_embedding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type1/type1_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type1/type1_program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type1/type1_subset.cpp)
# The Type 1 readers find their font files through winfonts' path mapping.
target_link_libraries(fontwell_objects PUBLIC Freetype::Freetype rktlink winfonts winservices ICU::uc)
