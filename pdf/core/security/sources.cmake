# Standard security handler: option checks, keys, RC4 over nettle, encrypted strings.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET GLOBAL nettle)
target_sources(docforge_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/md5_digest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rc4_cipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encrypt_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_security.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encrypted_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/random_salt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_security_handler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encrypt_exports.cpp)
target_link_libraries(docforge_objects PUBLIC PkgConfig::NETTLE)
# The page reader builds the standard security keys, MD5, RC4, ASCII85 and dates into its
# own archive too: out of the unity batches they stay archive members of their own, so a
# program that links both archives takes them from one.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/md5_digest.cpp ${CMAKE_CURRENT_LIST_DIR}/rc4_cipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encrypt_options.cpp ${CMAKE_CURRENT_LIST_DIR}/standard_security.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../ascii85_encoder.cpp ${CMAKE_CURRENT_LIST_DIR}/../pdf_date.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
