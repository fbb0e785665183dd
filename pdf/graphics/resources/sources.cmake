# The graphics store and the graphics part of /Resources and of the document's close.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/resource_services.cpp)
