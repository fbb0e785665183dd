# The strict PDF check: a static library free of any test framework, linked by the tests
# and by the fuzz targets alike.
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
add_library(pptest_strict_pdf STATIC
  ${CMAKE_CURRENT_LIST_DIR}/strict_pdf_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_rules.cpp)
target_include_directories(pptest_strict_pdf PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pptest_strict_pdf PUBLIC PkgConfig::QPDF)
# qpdf's headers hold a vector of an incomplete type, which clang refuses under C++20.
set_target_properties(pptest_strict_pdf PROPERTIES CXX_STANDARD 17)
# Only the current qpdf interface, without its old pointer holder.
target_compile_definitions(pptest_strict_pdf PRIVATE POINTERHOLDER_TRANSITION=4)
if(PP_FUZZ)
  # The judge is not what the fuzzer explores: no coverage feedback from it.
  target_compile_options(pptest_strict_pdf PRIVATE -fno-sanitize=fuzzer-no-link)
endif()
