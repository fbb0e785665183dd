# cmake -D PROGRAM=... -D LISTING=... -P ListTests.cmake: run after a test program is linked,
# writes the names of its tests (GoogleTest's --gtest_list_tests) to LISTING, from which
# cmake/TestBatches.cmake registers them with CTest each time ctest runs.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests TIMEOUT 60 OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()
file(WRITE "${LISTING}.new" "${listing}")
file(RENAME "${LISTING}.new" "${LISTING}")
