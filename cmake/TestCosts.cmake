# Read by ctest after each test program's discovered tests (pp_test in Project.cmake), with
# `pp_tests` holding their names: the tests that take longest get a cost near their
# seconds under the sanitizers, so that ctest starts them first and the cores do not end
# the run with one long test alone. A run's measured times (Testing/Temporary/CTestCostData.txt)
# take over from these once there are any; this list serves a fresh checkout, as in CI.
# Each entry is a regular expression matched against the whole test name, then its cost.
set(pp_test_costs
  "^Each/FlateSizeTable\\." 130
  "^Bench/ComparisonBenchmark\\." 200
  "^DriverComparisonBenchmark\\." 150
  "^BitmapBenchmark\\." 120
  "^Each/CallEffectsAnnotations\\." 20
  "^DebianFonts/OracleTest\\." 100
  "^Each/CallSequenceShadings\\." 20
  "^Each/DocumentWriterTable\\.EveryDocumentOfTheTablePassesTheReaders/tiny_and_huge$" 40)
foreach(pp_test IN LISTS pp_tests)
  set(pp_rest ${pp_test_costs})
  while(pp_rest)
    list(POP_FRONT pp_rest pp_pattern pp_cost)
    if(pp_test MATCHES "${pp_pattern}")
      set_tests_properties("${pp_test}" PROPERTIES COST ${pp_cost})
      break()
    endif()
  endwhile()
endforeach()
