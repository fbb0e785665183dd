#include <gtest/gtest.h>

#include <string>

#include "docforge.h"
#include "interactive/destination.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

using docforge::Destination;
using docforge::DestinationArrayTail;
using docforge::kNullCoordinate;

TEST(Destination, ArrayTailForEachKind) {
  struct Case {
    int kind;
    float c[4];
    const char* tail;
  };
  const float N = kNullCoordinate;
  const Case cases[] = {
      {1, {10, 20.5f, 2, 0}, "/XYZ 10.000 20.500 2.000 ]\n"},
      {1, {N, N, 0, 0}, "/XYZ null null null ]\n"},
      {1, {-0.0001f, 5, 0.0004f, 0}, "/XYZ 0.000 5.000 null ]\n"},
      {2, {1, 2, 3, 4}, "/Fit ]\n"},
      {3, {700, 0, 0, 0}, "/FitH 700.000]\n"},
      {4, {12.25f, 0, 0, 0}, "/FitV 12.250]\n"},
      {5, {1, 2, 3, 4}, "/FitR 1.000 2.000 3.000 4.000]\n"},
      {6, {0, 0, 0, 0}, "/FitB]\n"},
      {7, {3, 0, 0, 0}, "/FitBH 3.000]\n"},
      {8, {4, 0, 0, 0}, "/FitBV 4.000]\n"},
      {3, {N, 0, 0, 0}, "/FitH null]\n"},
      {4, {N, 0, 0, 0}, "/FitV null]\n"},
      {7, {N, 0, 0, 0}, "/FitBH null]\n"},
      {8, {N, 0, 0, 0}, "/FitBV null]\n"},
      {99, {0, 0, 0, 0}, "/Fit ]\n"},
  };
  for (const auto& c : cases) {
    Destination d;
    d.kind = c.kind;
    for (int i = 0; i < 4; ++i) d.coords[i] = c.c[i];
    EXPECT_EQ(DestinationArrayTail(d), c.tail) << "kind " << c.kind;
  }
}

// Writes a document of `pages` pages of 600 x 800 (y measured from the top when
// `top_down`) with the given open action, and returns the /OpenAction qpdf reads, or "none".
std::string OpenActionOf(const pptest::TempDir& dir, int pages, const DestParams& dest,
                         bool top_down) {
  std::string path = dir.file("open" + std::to_string(dest.page) + ".pdf");
  PL_HANDLE doc = nullptr;
  EXPECT_EQ(pl_Initial(&doc, nullptr), 0);
  EXPECT_EQ(pl_OpenPdf(doc, path.c_str(), top_down ? 1 : 0, 600, 800), 0);
  for (int i = 0; i < pages; ++i) {
    EXPECT_EQ(pl_CreatePage(doc), 0);
    // As the driver does: the open action is given while the first page is drawn.
    if (i == 0) {
      EXPECT_EQ(pl_PutOpenAction(doc, &dest), 0);
    }
    EXPECT_EQ(pl_ClosePage(doc, 0), 0);
  }
  EXPECT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
  pptest::ExpectValidPdf(path);
  auto r = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys, pikepdf\n"
       "p = pikepdf.open(sys.argv[1])\n"
       "oa = p.Root.get('/OpenAction')\n"
       "if oa is None: print('none')\n"
       "else:\n"
       "  idx = [i for i, pg in enumerate(p.pages) if pg.objgen == oa[0].objgen]\n"
       "  print(idx[0] + 1, ' '.join(str(x) for x in list(oa)[1:]))\n",
       path});
  return r.out;
}

TEST(OpenAction, PointsAtTheWrittenPageWithItsCoordinates) {
  pptest::TempDir dir;
  DestParams dest{1, {10, 700, 0, 0}, 2};
  EXPECT_EQ(OpenActionOf(dir, 3, dest, false), "2 /XYZ 10.000 700.000 None\n");
}

TEST(OpenAction, TopDownDocumentsConvertTheTop) {
  pptest::TempDir dir;
  DestParams dest{3, {100, 0, 0, 0}, 1};
  EXPECT_EQ(OpenActionOf(dir, 1, dest, true), "1 /FitH 700.000\n");
}

// A null top stays null in a document measured from the top, instead of turning into a
// number below the page.
TEST(OpenAction, NullFitCoordinateIsWrittenAsNull) {
  pptest::TempDir dir;
  for (bool top_down : {false, true}) {
    DestParams dest{3, {kNullCoordinate, 0, 0, 0}, 1};
    EXPECT_EQ(OpenActionOf(dir, 1, dest, top_down), "1 /FitH None\n") << top_down;
  }
}

// A reference to a page that was never written would point at a free object: the close
// reports it instead.
TEST(OpenAction, APageThatWasNeverWrittenFailsTheClose) {
  pptest::TempDir dir;
  for (int page : {0, 4, -1}) {
    DestParams dest{2, {0, 0, 0, 0}, page};
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    ASSERT_EQ(pl_OpenPdf(doc, dir.file("missing.pdf").c_str(), 0, 600, 800), 0);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(pl_CreatePage(doc), 0);
      if (i == 0) {
        EXPECT_EQ(pl_PutOpenAction(doc, &dest), 0);
      }
      ASSERT_EQ(pl_ClosePage(doc, 0), 0);
    }
    EXPECT_EQ(pl_ClosePdf(doc), 3033) << "page " << page;
    pl_Finish(&doc);
  }
}

TEST(OpenAction, NullRecordIsRefused) {
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  EXPECT_EQ(pl_PutOpenAction(doc, nullptr), 3027);
  pl_Finish(&doc);
}

}  // namespace
