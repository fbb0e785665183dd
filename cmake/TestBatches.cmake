# Read by ctest for each test program (pp_test in Project.cmake), with `pp_program`,
# `pp_listing` (the program's --gtest_list_tests, written when it was linked), `pp_workdir`
# and `pp_source_dir` set: registers the program's tests in batches of at most
# `pp_batch_size` tests of one suite, each batch one process. A sanitized test program
# takes a fifth of a second to start and the oracles it starts take more, so a process
# per test cost a third of the tests' processor time; the tests of a suite already share
# a fixture and leave nothing behind. A test listed in TestCosts.cmake runs alone, with
# its cost, so that ctest starts it first.
include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)
set(pp_batch_size 10)

if(NOT EXISTS "${pp_listing}")
  add_test("${pp_program}_NOT_BUILT" "${pp_program}_NOT_BUILT")
  return()
endif()

# pp_add_batch(NAME COST TESTS...): one CTest entry running TESTS in one process. Batches
# are skipped only when every test in them was (tests/support/batch_outcome.cpp).
macro(pp_add_batch batch_name batch_cost)
  string(JOIN ":" pp_filter ${ARGN})
  add_test("${batch_name}" "${pp_program}" "--gtest_filter=${pp_filter}")
  set_tests_properties("${batch_name}" PROPERTIES WORKING_DIRECTORY "${pp_workdir}" COST ${batch_cost}
    SKIP_REGULAR_EXPRESSION "every test of this run was skipped" FIXTURES_REQUIRED PdfJsServers
    ENVIRONMENT "PP_SOURCE_DIR=${pp_source_dir}")
endmacro()

# pp_flush_suite(): registers the tests of `pp_suite` gathered in `pp_batched`.
macro(pp_flush_suite)
  list(LENGTH pp_batched pp_count)
  if(pp_count GREATER 0)
    math(EXPR pp_batches "(${pp_count} + ${pp_batch_size} - 1) / ${pp_batch_size}")
    set(pp_index 0)
    while(pp_batched)
      math(EXPR pp_index "${pp_index} + 1")
      set(pp_batch "")
      foreach(pp_i RANGE 1 ${pp_batch_size})
        if(pp_batched)
          list(POP_FRONT pp_batched pp_one)
          list(APPEND pp_batch "${pp_one}")
        endif()
      endforeach()
      list(LENGTH pp_batch pp_cost)
      if(pp_batches EQUAL 1)
        pp_add_batch("${pp_suite}*" ${pp_cost} ${pp_batch})
      else()
        pp_add_batch("${pp_suite}*#${pp_index}" ${pp_cost} ${pp_batch})
      endif()
    endwhile()
  endif()
  set(pp_batched "")
endmacro()

file(STRINGS "${pp_listing}" pp_lines)
set(pp_suite "")
set(pp_batched "")
foreach(pp_line IN LISTS pp_lines)
  # "Suite." or "Prefix/Suite.  # TypeParam = ...", then "  Test" or "  Test/row  # GetParam() = ...".
  string(REGEX REPLACE "  #.*" "" pp_line "${pp_line}")
  if(pp_line MATCHES "^  (.+)$")
    set(pp_test "${pp_suite}${CMAKE_MATCH_1}")
    set(pp_alone "")
    set(pp_rest ${pp_test_costs})
    while(pp_rest)
      list(POP_FRONT pp_rest pp_pattern pp_cost)
      if(pp_test MATCHES "${pp_pattern}")
        set(pp_alone ${pp_cost})
        break()
      endif()
    endwhile()
    if(pp_alone)
      pp_add_batch("${pp_test}" ${pp_alone} "${pp_test}")
    else()
      list(APPEND pp_batched "${pp_test}")
    endif()
  elseif(pp_line MATCHES "^([^ ].*\\.)$")
    pp_flush_suite()
    set(pp_suite "${CMAKE_MATCH_1}")
  endif()
endforeach()
pp_flush_suite()
