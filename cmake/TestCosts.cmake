# Included by cmake/TestBatches.cmake when ctest reads the tests.
#
# pp_test_seconds: the tests that take 3 seconds or more, each with its seconds run alone
# under the sanitizers on the 8-core machine at a load of 7 to 15 (other builds running),
# a little above their idle time; every other test counts as pp_default_test_seconds.
# TestBatches.cmake packs a suite's tests into batches by these seconds, gives each batch
# a time limit of several times them, and its cost, so that ctest starts the longest first
# and the cores do not end the run with one long batch alone. A run's measured times
# (Testing/Temporary/CTestCostData.txt) take over the costs from these once there are any;
# the seconds still make the batches and their limits. Measure a test again when it grows:
#   /usr/bin/time -f %e build/test/tests/<program> --gtest_filter=<test>
set(pp_default_test_seconds 1)
set(pp_test_seconds
  "HostileJobs.APhotographBlendedOntoTheWholePageKeepsItsPicture" 30
  "RasterOutput.PatternBrushesOfAnySizeFillThePageAsTheEngineDoes" 25
  "EncryptedDocumentTest.EveryLevelRevisionKeyAndPasswordSetReadsBack" 18
  "Bench/ComparisonBenchmark.EveryLibraryWritesTheSameValidPages/driver_compare_bench_prose_shorter_rule_default_heap" 17
  "FaultSweep.TextJobKeepsEarlierFileOrWritesWholePdfAndNamesTheReason" 35
  "FaultSweep.FaceThatMemoryRunsOutReadingStopsTheDocumentAndIsNeverReplaced" 30
  "FaultSweep.SettingsJobIsRefusedOrHoldsItsSettings" 17
  "ImportShapeTest.FirstPagesPlacedAsFormsPassEveryReader" 14
  "Bench/ComparisonBenchmark.EveryLibraryWritesTheSameValidPages/driver_compare_bench" 13
  "FaultSweep.RasterJobKeepsEarlierFileOrWritesWholePdfAndNamesTheReason" 30
  "PageImportTest.FirstPageOfEverySourceLooksAndReadsAsTheSource" 12
  "HostileInputTest.AMillionKidsOpenWithoutACopyPerKid" 11
  "ContentPipeline.TheFileIsTheSameByteForByteWithoutWorkersAndWithOneToSeven" 10
  "Each/FlateSizeTable.ContentPlacedGlyphByGlyphTakesTheFastestWorthyCompressorAfterTheFirstSuchPages/driver_grid_600_dpi" 10
  "HostileJobs.CoordinatesFarPastThePageStayWithinTheBoundAndDrawAsNearOnes" 13
  "HostileJobs.ResetDeviceKeepsEachDocumentWhole" 12
  "SharedFolders.ConcurrentRunsOnOneProductFolderEachReportTheirOwnPdf" 10
  "Type1Text.UndrawableGlyphIdsAreMissing" 10
  "HostileJobs.ExtremeDrawingKeepsTheDocumentAndItsPages" 11
  "HostileJobs.PalettedBitmapsWithMixedRasterOperationsAreWritten" 10
  "PageImportTest.APagePlacedOnEveryPageIsWrittenOnce" 9
  "StandardSecurityTest.IndependentReadersDecryptEveryRevisionAndKeyLength" 9
  "CallPhase.EveryRefusalInEveryPhaseLeavesTheDocumentAsItsTwin" 8
  "PdfOutput.DottedDocumentNamesGiveFilesOfTheirOwnAndAReplacedFileIsSaid" 8
  "RasterOutput.AlphaBlendOverThePagePlacesTheSourceAtItsOwnSize" 8
  "SceneDifferential.DocforgeDrawsEachSceneAsCairoDoes" 8
  "TextOutput.EachStringKindUsesItsOperations" 8
  "Bench/ComparisonBenchmark.EveryLibraryWritesTheSameValidPages/driver_compare_bench_vector" 7
  "Bench/ComparisonBenchmark.EveryLibraryWritesTheSameValidPages/text_compare_bench_prose_per_char" 7
  "DriverComparisonBenchmark.KeptJobPlaysAloneToTheSamePages" 7
  "HostileJobs.BlendsReachingPastThePageCostTheirVisiblePart" 7
  "PageImportTest.PagesOfOtherWritersPlaceAsTheReadersShowThem" 7
  "RasterOutput.CopyBitsKeepsToItsClip" 7
  "RasterOutput.GradientsAreShadingsShowingTheEnginesPage" 7
  "SharedFolders.LinkFlippedAfterTheCheckLoadsNoCodeOfTheirs" 7
  "FaultSweep.DocumentKeepsEarlierFileOrWritesWholePdfAndNamesTheReason" 23
  "FaultSweep.EncryptedDocumentKeepsEarlierFileOrWritesWholePdfAndNamesTheReason" 23
  "Bench/ComparisonBenchmark.EveryLibraryWritesTheSameValidPages/text_compare_bench_prose" 6
  "BitmapBenchmark.GradientAndBlendPagesAreWrittenByBothLibraries" 6
  "CffSubsetText.LinesOfEachCjkFaceEmbedOnlyWhatTheirGlyphsNeedWithTheSourceCharstrings" 6
  "DriverComparisonBenchmark.PerCharacterRowPlacesEveryWordAsTheDriver" 6
  "Each/FlateSizeTable.ContentPlacedGlyphByGlyphTakesTheFastestWorthyCompressorAfterTheFirstSuchPages/fiftieth_of_a_point" 6
  "PdfOutput.WideDashedPensShowTheirGaps" 6
  "TextOutput.StringsInOneFontAndColourSetThemOnce" 6
  "BitmapBenchmark.BothLibrariesWriteTheSameValidPages" 5
  "FindCid/EveryCode.MatchesTheResourceFiles/Pdf15" 5
  "HoldPathToBox.CurveFarPastThePageCostsAFewPiecesAndShowsAsBefore" 5
  "HostileJobs.CallsAfterTheDocumentsEndAreRefusedAndThePagesKept" 6
  "HostileJobs.DrawingBetweenPagesIsRefusedAndThePagesKept" 5
  "HostileJobs.TemporaryNamesTakenInTheSharedFolderCostTheJobNothing" 5
  "PageImportTest.LargeAndOffsetPagesRenderAsTheirSources" 5
  "ShadingsAndPatterns.FindingAnEqualShadingCostsTheSameInABusyDocument" 5
  "SharedFolders.FolderSwappedInAtTheWorkFoldersBirthIsNeverTaken" 5
  "SharedFolders.SwappedWorkAndTemporaryFoldersSteerNothing" 5
  "Bench/ComparisonBenchmark.EveryLibraryWritesTheSameValidPages/text_compare_bench" 4
  "DebianFonts/OracleTest.FaceAnswersAsFontToolsReadsIt/3" 4
  "FindCid/EveryCode.MatchesTheResourceFiles/Pdf14" 4
  "FlateSize.NoStreamOfAWrittenDocumentIsLongerThanZlibLevel9" 4
  "HeaderFaceOutput.HeaderTextIsSetInAFaceOfTheDefaultLocalesLanguage" 4
  "HoldPathToBox.StrokeKeepsItsDashesOnThePage" 4
  "HostileJobs.GlyphIndicesBeyondTheFontAreMissingGlyphs" 5
  "HostileJobs.ManyTemporaryFilesOfALiveJobSurviveAnotherJobsSweep" 4
  "HostileJobs.SizesBeyondWhatReadersTakeAreBounded" 4
  "HostileJobs.OutOfOrderHooksAreRefusedAndThePagesKept" 4
  "HostileJobs.PageNeverSentIsKeptWithItsDrawingOrDropped" 4
  "HostileJobs.DriverLogOfAnotherRunIsNeitherFollowedNorTakenForThisRunsPath" 3
  "HostileJobs.OwnAndTheFolderOwnersLinksInASharedStickyFolderAreFollowed" 3
  "PageImportTest.AsciiOutputHasNoByteAboveSeventyOneSevenBits" 4
  "TextOutput.UnlistedFaceIsReplacedByTheFallbackFaceAndEveryPageKept" 4
  "TextOutput.EveryTextPathWithARefusedFaceKeepsTheDocument" 26
  "TextOutput.FaceThatCannotDrawIsReplacedAndTheLinesAroundItKept" 24
  "TextOutput.FaceTheEngineCannotOpenHasItsTextDrawnInTheFallbackFace" 13
  "TextOutput.ReplacedFaceLaysItsTextOutInItsOwnAdvances" 11
  "TextOutput.AddressesAndCharactersAcrossTheEnginesBatchesStayWhole" 5
  "TextOutput.RefusedFacesOfFourScriptsAreReplacedByFacesWithTheirScripts" 5
)

# A test that judges the peak memory of the programs it starts runs alone: a process started
# from a test program takes its resident size along, so the test program must be fresh.
set(pp_tests_alone
  "HostileJobs.BlendsReachingPastThePageCostTheirVisiblePart")
