# Form XObjects and content redirection.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/form_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_xobject.cpp)
