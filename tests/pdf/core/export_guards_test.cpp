// The checks every export makes before it works: a null handle gives 3027, and numbers
// that no PDF reader accepts (not finite, or of magnitude 2^31 and more) are refused
// with the call's parameter code before anything is written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

constexpr int kEmptyPointer = 3027;
constexpr int kInvalidTextParameter = 3010;
constexpr int kInvalidRange = 3046;
constexpr int kInvalidPdfVersion = 3029;

TEST(ExportGuards, NullHandleGives3027FromEveryExport) {
  float w = 0, h = 0;
  const char16_t text[] = u"A";
  FontRequest font{};
  const std::function<int()> calls[] = {
      [] { return pl_SetPdfVersion(nullptr, 1); },
      [] { return pl_OpenPdf(nullptr, "/tmp/never.pdf", 0, 100, 100); },
      [] { return pl_CreatePage(nullptr); },
      [] { return pl_ClosePage(nullptr, 0); },
      [] { return pl_ClosePdf(nullptr); },
      [] { return pl_PushState(nullptr); },
      [] { return pl_PopState(nullptr); },
      [] { return pl_Rect(nullptr, 0, 0, 1, 1); },
      [] { return pl_SetCm(nullptr, 1, 0, 0, 1, 0, 0); },
      [] { return pl_SetLineWidth(nullptr, 1); },
      [] { return pl_SetColor(nullptr, 12, 1, 0, 0, 0); },
      [&] { return pl_SetFont(nullptr, &font); },
      [&] { return pl_ShowTextU(nullptr, text); },
      [&] { return pl_GetStrWidthU(nullptr, text, &w); },
      [] { return pl_CheckImage(nullptr, "/tmp/never.png"); },
      [&] { return pl_GetImageWH(nullptr, "/tmp/never.png", &w, &h); },
      [] { return pl_SetObjOpt(nullptr, 1); },
      [] { return pl_PutASCIIFilter(nullptr, 1); },
      [] { return pl_SetPagePaper(nullptr, 100, 100); },
      [] { return pl_Annot_End(nullptr); },
      [] { return pl_FinishFonts(nullptr); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), kEmptyPointer) << "call " << i;
  ASSERT_NE(pl_GetErrorMessage(nullptr), nullptr);
  pl_SetNoPassOpt(nullptr, 1);  // a call without a result does nothing
}

// A document with one open page of 200 x 200 points at `path`.
PL_HANDLE OpenPage(const std::string& path) {
  PL_HANDLE h = nullptr;
  EXPECT_EQ(pl_Initial(&h, nullptr), 0);
  EXPECT_EQ(pl_OpenPdf(h, path.c_str(), 0, 200, 200), 0);
  EXPECT_EQ(pl_CreatePage(h), 0);
  return h;
}

struct NumberCase {
  const char* what;
  std::function<int(PL_HANDLE)> call;
  int code;
};

TEST(ExportGuards, NumbersNoReaderAcceptsAreRefusedAndTheFileStaysValid) {
  const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
  const NumberCase cases[] = {
      {"rect", [&](PL_HANDLE h) { return pl_Rect(h, 10, 10, huge, 10); }, kInvalidRange},
      {"rect reaching 2^31", [](PL_HANDLE h) { return pl_Rect(h, 2e9f, 10, 2e9f, 10); }, kInvalidRange},
      {"cm", [&](PL_HANDLE h) { return pl_SetCm(h, huge, 0, 0, 1, 0, 0); }, kInvalidRange},
      {"cm not a number", [&](PL_HANDLE h) { return pl_SetCm(h, 1, 0, 0, 1, nan, 0); }, kInvalidRange},
      {"line width", [&](PL_HANDLE h) { return pl_SetLineWidth(h, huge); }, kInvalidRange},
      {"line to", [](PL_HANDLE h) { return pl_LineTo(h, 3e9f, 0); }, kInvalidRange},
      {"font size", [&](PL_HANDLE h) {
         FontRequest r{};
         std::u16string face = u"DejaVu Sans";
         face.copy(r.face, face.size());
         r.weight = 400;
         r.size = huge;
         return pl_SetFont(h, &r);
       }, kInvalidTextParameter},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    pptest::TempDir dir;
    const std::string path = dir.file("out.pdf");
    PL_HANDLE h = OpenPage(path);
    pl_GraphicTo(h, 0, 0);
    EXPECT_EQ(c.call(h), c.code);
    pl_ClosePage(h, 0);
    if (pl_ClosePdf(h) == 0) pptest::ExpectValidPdf(path);
    pl_Finish(&h);
  }
}

// A refused argument's message keeps the code's own text and then names the argument
// and the rule it broke, so a caller can tell which of its fields to mend.
TEST(ExportGuards, RefusalMessagesNameTheArgumentAndItsRule) {
  const struct {
    const char* what;
    std::function<int(PL_HANDLE)> call;
    int code;
    std::u16string message_start;
    std::u16string names;
  } cases[] = {
      {"font size 0",
       [](PL_HANDLE h) {
         // A font is set on a page (elsewhere the call is refused for its phase).
         static const pptest::TempDir dir;
         pl_OpenPdf(h, dir.file("size.pdf").c_str(), 0, 200, 200);
         pl_CreatePage(h);
         FontRequest r{};
         std::u16string(u"DejaVu Sans").copy(r.face, 11);
         r.weight = 400;
         return pl_SetFont(h, &r);
       },
       kInvalidTextParameter, u"Invalid Text Parameter Error\nParameter type is : (Text Instruction)\n",
       u"FontRequest.size must be a number greater than 0"},
      {"zeroed encryption options",
       [](PL_HANDLE h) {
         const EncryptOptions options{};
         return pl_PutEncryptOpt(h, &options);
       },
       kInvalidRange, u"Invalid Range Value Error\nParameter type is : ",
       u"EncryptOptions.keyLength is 0: it must be 40 to 128 bits in steps of 8"},
      {"key length 44",
       [](PL_HANDLE h) {
         EncryptOptions options{};
         options.keyLength = 44;
         return pl_PutEncryptOpt(h, &options);
       },
       kInvalidRange, u"Invalid Range Value Error\nParameter type is : ", u"EncryptOptions.keyLength is 44"},
      {"revision 5",
       [](PL_HANDLE h) {
         EncryptOptions options{};
         options.keyLength = 128;
         options.revision = 5;
         return pl_PutEncryptOpt(h, &options);
       },
       kInvalidPdfVersion, u"Invalid PDF Version Error\nParameter type is : ",
       u"EncryptOptions.revision is 5: it must be 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PL_HANDLE h = nullptr;
    ASSERT_EQ(pl_Initial(&h, nullptr), 0);
    EXPECT_EQ(c.call(h), c.code);
    const std::u16string message = pl_GetErrorMessage(h);
    EXPECT_EQ(message.substr(0, c.message_start.size()), c.message_start);
    EXPECT_NE(message.find(c.names), std::u16string::npos) << testing::PrintToString(message);
    pl_Finish(&h);
  }
}

// Page boxes and graphics-state numbers that used to be taken (NaN even silently) and
// failed only the close, which then deleted the file: each is refused by its own call.
TEST(ExportGuards, BoxesAndStateNumbersAreRefusedByTheirCall) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (float bad : {1e30f, inf, -inf, nan}) {
    SCOPED_TRACE(bad);
    const NumberCase cases[] = {
        {"paper width", [&](PL_HANDLE h) { return pl_SetPagePaper(h, bad, 100); }, kInvalidRange},
        {"paper height", [&](PL_HANDLE h) { return pl_SetPagePaper(h, 100, bad); }, kInvalidRange},
        // A negative offset counts as 0, however large.
        {"crop offset", [&](PL_HANDLE h) { return pl_SetCropOffset(h, 0, bad, 0, 0); }, bad == -inf ? 0 : kInvalidRange},
        {"bleed offset", [&](PL_HANDLE h) { return pl_SetBleedOffset(h, bad, 0, 0, 0); }, bad == -inf ? 0 : kInvalidRange},
        {"crop box of the page", [&](PL_HANDLE h) { return pl_SetCropBox(h, 0, 0, bad, 100, 0); }, kInvalidRange},
        {"crop box of the node", [&](PL_HANDLE h) { return pl_SetCropBox(h, bad, 0, 10, 100, 1); }, kInvalidRange},
        {"fill alpha", [&](PL_HANDLE h) {
           ExtGStateParams p{};
           p.mask = 4;
           p.fillAlpha = bad;
           return pl_SetGraphState(h, p);
         }, bad == 1e30f ? 0 : kInvalidRange},
        {"dash phase", [&](PL_HANDLE h) {
           const float dash[] = {3, 2};
           LineType t{2, dash, bad};
           return pl_SetLineType(h, &t);
         }, kInvalidRange},
    };
    for (const NumberCase& c : cases) {
      SCOPED_TRACE(c.what);
      pptest::TempDir dir;
      const std::string path = dir.file("out.pdf");
      PL_HANDLE h = OpenPage(path);
      EXPECT_EQ(c.call(h), c.code);
      if (c.code != 0) {
        // The code's own first line, then a line that says what was wrong.
        const std::u16string message = pl_GetErrorMessage(h);
        const size_t line_end = message.find(u'\n');
        EXPECT_EQ(message.substr(0, line_end), u"Invalid Range Value Error");
        EXPECT_NE(line_end, std::u16string::npos);
      }
      pl_ClosePage(h, 0);
      const int close = pl_ClosePdf(h);
      EXPECT_EQ(close, c.code);  // a refused call's code; never a failure found only here
      if (close == 0) pptest::ExpectValidPdf(path);
      pl_Finish(&h);
    }
  }
}

// Paper without area is no page a reader shows: refused by the call, as the open refuses
// such a document size.
TEST(ExportGuards, PaperWithoutAreaIsRefused) {
  for (const auto& [width, height] : {std::pair{0.0f, 200.0f}, {100.0f, -5.0f}, {-1.0f, -1.0f}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    pptest::TempDir dir;
    const std::string path = dir.file("out.pdf");
    PL_HANDLE h = OpenPage(path);
    EXPECT_EQ(pl_SetPagePaper(h, width, height), kInvalidRange);
    EXPECT_EQ(pl_SetPagePaper(h, 100, 200), 0);
    pl_ClosePage(h, 0);
    EXPECT_EQ(pl_ClosePdf(h), kInvalidRange);
    pl_Finish(&h);
    EXPECT_FALSE(pptest::FileExists(path));
  }
}

// A document size no reader takes is refused before any file is made.
TEST(ExportGuards, OpenRefusesAPageSizeNoReaderTakes) {
  for (float bad : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    pptest::TempDir dir;
    const std::string path = dir.file("out.pdf");
    PL_HANDLE h = nullptr;
    ASSERT_EQ(pl_Initial(&h, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(h, path.c_str(), 0, bad, 842), kInvalidRange) << bad;
    EXPECT_FALSE(pptest::FileExists(path)) << bad;
    pl_Finish(&h);
  }
}

// Linux paths reach 4095 bytes: a long one is taken whole, never cut (a cut path would
// write another file) and never refused as an empty name.
TEST(ExportGuards, LongOutputPathsAreTakenWhole) {
  pptest::TempDir dir;
  std::string folder = dir.path();
  while (folder.size() < 900) folder += "/" + std::string(120, 'd');
  ASSERT_EQ(pptest::RunCommand({"mkdir", "-p", folder}).exit_code, 0);
  const std::string path = folder + "/" + std::string(200, 'f') + ".pdf";
  ASSERT_GT(path.size(), 1000u);
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(h, path.c_str(), 0, 200, 200), 0);
  ASSERT_EQ(pl_CreatePage(h), 0);
  ASSERT_EQ(pl_ClosePage(h, 0), 0);
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
  pptest::ExpectValidPdf(path);
  // Beyond what the system opens: the open says so, with the file's name.
  h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  const std::string too_long = dir.path() + "/" + std::string(5000, 'x') + ".pdf";
  EXPECT_EQ(pl_OpenPdf(h, too_long.c_str(), 0, 200, 200), 3001);
  EXPECT_EQ(std::u16string(pl_GetErrorMessage(h)).rfind(u"File Open Error\n", 0), 0u);
  pl_Finish(&h);
}

TEST(ExportGuards, WeightsFarOutsideTheirRangeSelectAFont) {
  pptest::TempDir dir;
  const std::string path = dir.file("out.pdf");
  PL_HANDLE h = OpenPage(path);
  FontRequest r{};
  std::u16string face = u"DejaVu Sans";
  face.copy(r.face, face.size());
  r.size = 12;
  r.flags = PL_FONT_ITALIC;
  for (int32_t weight : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    r.weight = weight;
    EXPECT_EQ(pl_SetFont(h, &r), 0) << weight;
  }
  ASSERT_EQ(pl_ClosePage(h, 0), 0);
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
  pptest::ExpectValidPdf(path);
}

}  // namespace
