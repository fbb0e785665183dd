# Included by cmake/TestBatches.cmake when ctest reads the tests: the tests that take
# longest run alone, with a cost near their seconds under the sanitizers, so that ctest
# starts them first and the cores do not end the run with one long test alone. A run's
# measured times (Testing/Temporary/CTestCostData.txt) take over from these once there
# are any; this list serves a fresh checkout, as in CI.
# Each entry is a regular expression matched against the whole test name, then its cost.
# A test that judges the peak memory of the programs it starts runs alone too: a process
# started from a test program takes its resident size along, so the test program must
# be fresh.
set(pp_test_costs
  "^Each/FlateSizeTable\\." 130
  "^Bench/ComparisonBenchmark\\." 200
  "^DriverComparisonBenchmark\\." 150
  "^BitmapBenchmark\\." 120
  "^Each/CallEffectsAnnotations\\." 20
  "^DebianFonts/OracleTest\\." 100
  "^Each/CallSequenceShadings\\." 20
  "^RasterOutput\\.PatternBrushesOfAnySizeFillThePageAsTheEngineDoes$" 60
  "^HostileJobs\\.BlendsReachingPastThePageCostTheirVisiblePart$" 15
  "^Each/DocumentWriterTable\\.EveryDocumentOfTheTablePassesTheReaders/tiny_and_huge$" 40)
