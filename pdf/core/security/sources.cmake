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
