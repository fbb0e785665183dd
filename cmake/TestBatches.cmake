# Read by ctest for each test program (pp_test in Project.cmake), with `pp_program`,
# `pp_listing` (the program's --gtest_list_tests, written when it was linked), `pp_workdir`
# and `pp_source_dir` set: registers the program's tests in batches of one suite, each
# batch one process. A sanitized test program takes a fifth of a second to start and the
# oracles it starts take more, so a process per test cost a third of the tests' processor
# time; the tests of a suite already share a fixture and leave nothing behind.
#
# A batch holds at most `pp_batch_size` tests and `pp_batch_seconds` of their seconds
# (cmake/TestCosts.cmake), so that its time limit holds on a busy machine: each batch may
# take `pp_busy_factor` times its seconds, and at least `pp_least_timeout` (what
# scripts/test gives every test). A machine running other builds at a load of 20 to 34
# on 8 cores made tests take three to six times their idle time, one at a load of 40 to 45
# up to nineteen times; a batch of `pp_batch_seconds` has room for thirty. A test that takes more than a batch's seconds,
# or is listed in pp_tests_alone, runs alone, under its own name.
include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)
set(pp_batch_size 10)
set(pp_batch_seconds 40)
set(pp_busy_factor 30)
set(pp_least_timeout 1500)

if(NOT EXISTS "${pp_listing}")
  add_test("${pp_program}_NOT_BUILT" "${pp_program}_NOT_BUILT")
  return()
endif()

# The seconds of each listed test, looked up by name.
set(pp_rest ${pp_test_seconds})
while(pp_rest)
  list(POP_FRONT pp_rest pp_name pp_seconds)
  set("pp_seconds_of_${pp_name}" ${pp_seconds})
endwhile()
foreach(pp_name IN LISTS pp_tests_alone)
  set("pp_alone_${pp_name}" TRUE)
endforeach()

# pp_add_batch(NAME SECONDS TESTS...): one CTest entry running TESTS in one process, which
# ctest starts by its seconds and stops after several times them. Batches are skipped only
# when every test in them was (tests/support/batch_outcome.cpp).
macro(pp_add_batch batch_name batch_seconds)
  string(JOIN ":" pp_filter ${ARGN})
  math(EXPR pp_timeout "${batch_seconds} * ${pp_busy_factor}")
  if(pp_timeout LESS pp_least_timeout)
    set(pp_timeout ${pp_least_timeout})
  endif()
  add_test("${batch_name}" "${pp_program}" "--gtest_filter=${pp_filter}")
  set_tests_properties("${batch_name}" PROPERTIES WORKING_DIRECTORY "${pp_workdir}" COST ${batch_seconds}
    TIMEOUT ${pp_timeout} SKIP_REGULAR_EXPRESSION "every test of this run was skipped"
    FIXTURES_REQUIRED PdfJsServers ENVIRONMENT "PP_SOURCE_DIR=${pp_source_dir}")
endmacro()

# pp_close_batch(): ends the batch being filled (`pp_batch`, `pp_batch_total`) as the
# suite's next one, kept in pp_suite_batch_<n> until the suite's batches are counted.
macro(pp_close_batch)
  if(pp_batch)
    math(EXPR pp_batch_count "${pp_batch_count} + 1")
    set("pp_suite_batch_${pp_batch_count}" ${pp_batch_total} ${pp_batch})
  endif()
  set(pp_batch "")
  set(pp_batch_total 0)
endmacro()

# pp_flush_suite(): registers the batches of `pp_suite`: "Suite.*" when there is one,
# "Suite.*#n" when there are several.
macro(pp_flush_suite)
  pp_close_batch()
  if(pp_batch_count GREATER 0)
    foreach(pp_index RANGE 1 ${pp_batch_count})
      set(pp_tests ${pp_suite_batch_${pp_index}})
      list(POP_FRONT pp_tests pp_total)
      if(pp_batch_count EQUAL 1)
        pp_add_batch("${pp_suite}*" ${pp_total} ${pp_tests})
      else()
        pp_add_batch("${pp_suite}*#${pp_index}" ${pp_total} ${pp_tests})
      endif()
    endforeach()
  endif()
  set(pp_batch_count 0)
endmacro()

file(STRINGS "${pp_listing}" pp_lines)
set(pp_suite "")
set(pp_batch "")
set(pp_batch_total 0)
set(pp_batch_count 0)
foreach(pp_line IN LISTS pp_lines)
  # "Suite." or "Prefix/Suite.  # TypeParam = ...", then "  Test" or "  Test/row  # GetParam() = ...".
  string(REGEX REPLACE "  #.*" "" pp_line "${pp_line}")
  if(pp_line MATCHES "^  (.+)$")
    set(pp_test "${pp_suite}${CMAKE_MATCH_1}")
    set(pp_seconds ${pp_default_test_seconds})
    if(DEFINED "pp_seconds_of_${pp_test}")
      set(pp_seconds ${pp_seconds_of_${pp_test}})
    endif()
    list(LENGTH pp_batch pp_count)
    math(EXPR pp_total "${pp_batch_total} + ${pp_seconds}")
    if(pp_alone_${pp_test} OR pp_seconds GREATER pp_batch_seconds)
      pp_add_batch("${pp_test}" ${pp_seconds} "${pp_test}")
      continue()
    elseif(pp_count EQUAL pp_batch_size OR pp_total GREATER pp_batch_seconds)
      pp_close_batch()
    endif()
    list(APPEND pp_batch "${pp_test}")
    math(EXPR pp_batch_total "${pp_batch_total} + ${pp_seconds}")
  elseif(pp_line MATCHES "^([^ ].*\\.)$")
    pp_flush_suite()
    set(pp_suite "${CMAKE_MATCH_1}")
  endif()
endforeach()
pp_flush_suite()
