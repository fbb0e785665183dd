# Interactive features: destinations, the open action, annotations and links.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/annot_common_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annot_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annot_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annot_kind_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annot_kind_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annot_kind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annot_mem_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/border_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/destination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interactive_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/named_destinations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outline_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_field.cpp)
