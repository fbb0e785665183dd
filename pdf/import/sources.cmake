# Page import: pages of existing PDF files, read by pagegleaner, placed as form XObjects.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/imported_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_form_writer.cpp)
target_link_libraries(docforge_objects PUBLIC pagegleaner)
