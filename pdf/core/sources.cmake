# Writer core: document context, errors, output, serializer, objects, content streams
# and the content-target stack, document structure, pages and their geometry, utilities
# and the Flate and ASCII85 encoders.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CORE_NETTLE REQUIRED IMPORTED_TARGET nettle)
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ascii85_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call_phases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalog_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_pipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_target_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flate_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/float_compare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_range.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/option_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_sink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/security_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serializer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/u16_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xref_writer.cpp)
# libdeflate compresses streams held whole; zlib compresses streams written piece by piece.
pkg_check_modules(CORE_LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# Page content is compressed on worker threads beside the caller (content_pipeline.h).
find_package(Threads REQUIRED)
# The rule of sticky folders the output path keeps is the one the system's other named files
# keep (winservices' private_folder.h).
target_link_libraries(docforge_objects PUBLIC rktlink winservices ZLIB::ZLIB PkgConfig::CORE_NETTLE
                      PkgConfig::CORE_LIBDEFLATE Threads::Threads)
