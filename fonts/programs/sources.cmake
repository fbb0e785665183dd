# Font programs of fontwell: the class hierarchy's base, the reader and string types,
# the shared sfnt tables, the TrueType class with its subset writer, and the FreeType
# outline parser.
find_package(Freetype REQUIRED)
target_sources(fontwell_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/base_font.cpp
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
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_embedding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_outline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/truetype/truetype_subset.cpp)
target_link_libraries(fontwell_objects PUBLIC Freetype::Freetype rktlink ICU::uc)
