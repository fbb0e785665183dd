# Object streams: the per-group member store, the flush plan and the stream records.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/object_stream_builder.cpp)
