# Interactive features: destinations and the open action.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/destination.cpp)
