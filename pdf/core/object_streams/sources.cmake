# Object streams and the cross-reference stream: member store, flush plan, records,
# cross-reference rows, and their writing into the document.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/object_stream_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_stream_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xref_stream.cpp)
