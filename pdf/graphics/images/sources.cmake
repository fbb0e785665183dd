# Images: intake through the image library, samples, compression, image XObjects and
# their placement.
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/image_color_store_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_compression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_intake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_samples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_xobject_writer.cpp)
target_link_libraries(docforge_objects PUBLIC imagewell)
