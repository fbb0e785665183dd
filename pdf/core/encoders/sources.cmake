# Stream encoders over byte buffers: RunLength, CCITT fax, DCT (libjpeg), JPX (OpenJPEG).
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET GLOBAL libopenjp2)
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/byte_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_length_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ccitt_code_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ccitt_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dct_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpx_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encode_stream.cpp)
target_link_libraries(docforge_objects PUBLIC PkgConfig::LIBJPEG PkgConfig::OPENJP2)
