# Shared build helpers for every folder of the project.

# Shared libraries must resolve every symbol they use, except under the fuzz build,
# where clang's sanitizer runtime reaches them only through the program.
if(PP_FUZZ)
  set(PP_NO_UNDEFINED "")
else()
  set(PP_NO_UNDEFINED "-Wl,--no-undefined")
endif()

# Adds every immediate subfolder of `parent` that has a CMakeLists.txt.
function(pp_add_subdirectories parent)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${parent}
       ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/${child}/CMakeLists.txt)
      add_subdirectory(${parent}/${child})
    endif()
  endforeach()
endfunction()

# The product's larger libraries (the archives of docforge, fontwell, pagegleaner and
# the driver) read the standard headers their files share once a library, from a
# precompiled header: some quarter of their compile time under the sanitizers. Clang
# only: gcc 12 reports its -Wstringop-overflow false positives from inside the standard
# headers once they come from a precompiled header. Not under a compiler launcher:
# ccache caches no file compiled with a precompiled header unless its sloppiness allows
# it, and its hits save more.
if(NOT DEFINED PP_PRODUCT_PCH)
  if(CMAKE_CXX_COMPILER_LAUNCHER OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(PP_PRODUCT_PCH OFF)
  else()
    set(PP_PRODUCT_PCH ON)
  endif()
endif()
function(pp_precompile_standard_headers target)
  if(PP_PRODUCT_PCH)
    foreach(header algorithm array cmath cstddef cstdint cstdio cstdlib cstring deque functional map memory
                   mutex optional set string string_view unordered_map utility vector)
      target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<${header}>>")
    endforeach()
  endif()
endfunction()

# pp_shared_library(name EXPORT_MACRO macro SOURCES ... [PUBLIC_INCLUDES ...] [LIBS ...])
# A deliverable or stand-in: a shared library with hidden visibility whose exports are
# marked with `macro`, defined while building it.
function(pp_shared_library name)
  cmake_parse_arguments(A "" "EXPORT_MACRO" "SOURCES;PUBLIC_INCLUDES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include ${A_PUBLIC_INCLUDES})
  if(A_EXPORT_MACRO)
    target_compile_definitions(${name} PRIVATE ${A_EXPORT_MACRO}_BUILD=1)
  endif()
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  set_target_properties(${name} PROPERTIES LINK_FLAGS "${PP_NO_UNDEFINED}")
endfunction()

# Every test file includes GoogleTest and GoogleMock, whose headers take longer to read
# than most test files take to compile: the test programs share one precompiled header of
# them. Not under a compiler launcher: ccache caches no file compiled with a precompiled
# header unless its sloppiness allows it, and its hits save more.
if(NOT DEFINED PP_TEST_PCH)
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(PP_TEST_PCH OFF)
  else()
    set(PP_TEST_PCH ON)
  endif()
endif()

# pp_serves_tests(target): code that only serves the tests: their programs, their helper
# libraries and the benchmarks. Coverage feedback serves the fuzz targets' libraries, not
# it. UndefinedBehaviorSanitizer's null and alignment checks, on every pointer the
# templates of GoogleTest and the standard library pass, take a quarter of a test file's
# compile time; they stay on in the libraries under test, and a null dereferenced in a
# test still stops it through AddressSanitizer.
function(pp_serves_tests target)
  if(PP_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(PP_FUZZ OR PP_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=alignment,null)
  endif()
endfunction()

# pp_test(name SOURCES ... [LIBS ...]): a GoogleTest program registered with CTest.
function(pp_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(PP_FUZZ OR PP_SANITIZE)
    # A test program's own code is checked by the sanitizers, not timed: unoptimised it
    # compiles in about half the time, and the libraries under test keep their -O1.
    target_compile_options(${name} PRIVATE -O0)
  endif()
  pp_serves_tests(${name})
  if(PP_TEST_PCH)
    # The first test program makes the header, compiled as the others are (a program, with
    # the global options); the rest reuse it.
    get_property(pch_owner GLOBAL PROPERTY PP_TEST_PCH_OWNER)
    if(pch_owner)
      target_precompile_headers(${name} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
      set_property(GLOBAL PROPERTY PP_TEST_PCH_OWNER ${name})
    endif()
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE testsupport testsupport_setup ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The program's tests are listed once it is linked; ctest registers them in batches of a
  # suite (cmake/TestBatches.cmake), each asking the pdf.js servers the fixture starts
  # (tests/support/CMakeLists.txt).
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.txt)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D LISTING=${listing}
            -P ${PROJECT_SOURCE_DIR}/cmake/ListTests.cmake
    BYPRODUCTS ${listing} VERBATIM)
  set(batches ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches.cmake)
  file(WRITE ${batches}
    "set(pp_program \"${CMAKE_BINARY_DIR}/tests/${name}\")\n"
    "set(pp_listing \"${listing}\")\nset(pp_workdir \"${CMAKE_CURRENT_BINARY_DIR}\")\n"
    "set(pp_source_dir \"${PROJECT_SOURCE_DIR}\")\n"
    "include(${PROJECT_SOURCE_DIR}/cmake/TestBatches.cmake)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${batches})
endfunction()

# pp_archive_library(name EXPORT_MACRO macro): a deliverable made of many folders. Each
# folder below the current one adds its files through its own `sources.cmake`
# (target_sources(${name}_objects PRIVATE ...)). The static archive `${name}_objects`
# lets unit tests reach internal classes; the shared library `${name}` is the whole
# archive with only the marked exports visible.
function(pp_archive_library name)
  cmake_parse_arguments(A "" "EXPORT_MACRO" "" ${ARGN})
  file(GLOB_RECURSE parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/sources.cmake)
  if(NOT parts)
    return()
  endif()
  add_library(${name}_objects STATIC)
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR}/include
                             ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name}_objects PUBLIC ${A_EXPORT_MACRO}_BUILD=1)
  list(SORT parts)
  foreach(part ${parts})
    include(${part})
  endforeach()
  pp_precompile_standard_headers(${name}_objects)
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_objects>")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  set_target_properties(${name} PROPERTIES LINK_FLAGS "${PP_NO_UNDEFINED}")
endfunction()
