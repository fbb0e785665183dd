// Functions through the pl_* interface: refusals of what PDF cannot express, one id per
// equal function, and a Separation whose tint transform is the caller's function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../paint/raster_probe.h"
#include "docforge.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace docforge {
namespace {

// Opens a 100 × 100 document at the given path and frees the handle when the scope ends. It never
// calls pl_ClosePdf, so the tests that check the file close it themselves inside a nested block
// before reading it.
struct OpenDocument {
  explicit OpenDocument(const std::string& path) {
    EXPECT_EQ(pl_Initial(&h, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(h, path.c_str(), 0, 100, 100), 0);
  }
  ~OpenDocument() { pl_Finish(&h); }
  PL_HANDLE h = nullptr;
};

// Exponential from white (tint 0) to green (tint 1) in RGB.
FunctionParams* GreenRamp(PL_HANDLE h) {
  FunctionParams* f = nullptr;
  // Type 2 with one input and three outputs: c0 is (1, 1, 1) at tint 0 and c1 is (0, 1, 0) at tint
  // 1. Halfway gives (0.5, 1, 0.5), the (128, 255, 128) that the renders expect.
  EXPECT_EQ(pl_InitFunction(h, 2, 1, 3, &f), 0);
  f->domain[1] = 1;
  f->mask = 8 | 16;
  f->c0[0] = f->c0[1] = f->c0[2] = 1;
  f->c1[1] = 1;
  return f;
}

TEST(Functions, RefusesWhatPdfCannotExpress) {
  pptest::TempDir dir;
  OpenDocument doc(dir.file("refused.pdf"));
  int32_t id = 0;
  FunctionParams* sampled = nullptr;
  // A sampled function with one input and one output over [0, 1].
  ASSERT_EQ(pl_InitFunction(doc.h, 0, 1, 1, &sampled), 0);
  sampled->domain[1] = 1;
  sampled->range[1] = 1;
  sampled->size[0] = 4;
  sampled->bitsPerSample = 8;
  EXPECT_EQ(pl_CreateFunction(doc.h, sampled, &id), 3054);  // no samples
  const uint8_t three[] = {0, 128, 255};
  sampled->data = three;
  sampled->dataLength = 3;
  EXPECT_EQ(pl_CreateFunction(doc.h, sampled, &id), 3054);  // too few for 4 x 1 x 8 bits
  // PDF allows only 1, 2, 4, 8, 12, 16, 24 or 32 bits per sample, so 3 is refused whatever the
  // data.
  sampled->bitsPerSample = 3;
  EXPECT_EQ(pl_CreateFunction(doc.h, sampled, &id), 3054);
  pl_FreeFunction(doc.h, &sampled);
  // Freeing also clears the caller's pointer.
  EXPECT_EQ(sampled, nullptr);

  FunctionParams* ramp = GreenRamp(doc.h);
  int32_t a = 0, b = 0;
  ASSERT_EQ(pl_CreateFunction(doc.h, ramp, &a), 0);
  // Creating from equal params twice gives one id.
  ASSERT_EQ(pl_CreateFunction(doc.h, ramp, &b), 0);
  EXPECT_EQ(a, b);
  FunctionParams* stitch = nullptr;
  // A stitching function of two parts over [0, 1], both of them the ramp above.
  ASSERT_EQ(pl_InitFunction(doc.h, 3, 2, 2, &stitch), 0);
  stitch->domain[1] = 1;
  stitch->functions[0] = stitch->functions[1] = a;
  stitch->bounds[0] = 2;  // outside the domain
  EXPECT_EQ(pl_CreateFunction(doc.h, stitch, &id), 3054);
  stitch->bounds[0] = 0.5f;
  stitch->functions[1] = 99;
  // With the bound back inside the domain, a part id that names no function gives a different
  // code, 3057.
  EXPECT_EQ(pl_CreateFunction(doc.h, stitch, &id), 3057);
  stitch->m = 0;
  EXPECT_EQ(pl_CreateFunction(doc.h, stitch, &id), 3054);
  pl_FreeFunction(doc.h, &stitch);
  pl_FreeFunction(doc.h, &ramp);
}

// Loads a Separation `colorant` over the device space `alternate` whose tint transform
// is function `tint`; pl_LoadColorSpace's result.
int LoadSeparation(PL_HANDLE h, const char16_t* colorant, int32_t alternate, int32_t tint, int32_t* space) {
  ColorSpaceParams sep{};
  sep.kind = PL_CS_SEPARATION;
  sep.colorant = colorant;
  sep.alternateKind = alternate;
  sep.tintFunction = tint;
  return pl_LoadColorSpace(h, &sep, space);
}

// The second line of the last message: what did not fit.
std::u16string Reason(PL_HANDLE h) {
  // A message without a newline yields an empty reason, so the find that follows fails instead of
  // matching the header line.
  std::u16string message = pl_GetErrorMessage(h);
  size_t line = message.find(u'\n');
  return line == std::u16string::npos ? std::u16string() : message.substr(line + 1);
}

// A function of `m` inputs and `n` outputs: exponential for one input, a calculator
// program that drops its inputs and pushes zeros otherwise.
int32_t MakeFunction(PL_HANDLE h, int32_t m, int32_t n) {
  FunctionParams* f = nullptr;
  int32_t id = 0;
  // Static, so the buffer that f->data points at outlives each call. Every calculator call
  // rebuilds it, so for m = 2 and n = 3 it reads { pop pop 0 0 0 }.
  static std::string program;
  if (m == 1) {
    EXPECT_EQ(pl_InitFunction(h, 2, 1, n, &f), 0);
    f->domain[1] = 1;
    f->mask = 8 | 16;
    for (int32_t i = 0; i < n; ++i) f->c1[i] = 1;
  } else {
    EXPECT_EQ(pl_InitFunction(h, 4, m, n, &f), 0);
    program = "{";
    for (int32_t i = 0; i < m; ++i) program += " pop";
    for (int32_t i = 0; i < n; ++i) program += " 0";
    program += " }";
    // Each input's domain and each output's range is [0, 1]; the odd indices hold the upper ends.
    for (int32_t i = 0; i < m; ++i) f->domain[2 * i + 1] = 1;
    for (int32_t i = 0; i < n; ++i) f->range[2 * i + 1] = 1;
    f->data = reinterpret_cast<const uint8_t*>(program.data());
    f->dataLength = static_cast<int32_t>(program.size());
  }
  EXPECT_EQ(pl_CreateFunction(h, f, &id), 0);
  pl_FreeFunction(h, &f);
  return id;
}

TEST(Functions, AFunctionThatDoesNotFitItsUseIsRefusedWhereItIsUsed) {
  // Each call is refused with its code and a line that says what did not fit, and a
  // document of the same calls that fit passes every reader.
  struct Case {
    const char* name;
    int32_t shading_type;  // 0: a Separation over RGB instead
    int32_t space;         // the shading's device space
    int32_t inputs, outputs;
    int32_t count;         // functions given
  };
  // PDF's shape rules decide each row. An axial or radial shading takes one input and, in RGB,
  // either one function of 3 outputs or 3 functions of 1 output. A function-based shading takes
  // two inputs. A Separation's tint transform takes one input and gives one output per component
  // of its alternate space, which is 3 for RGB.
  const Case cases[] = {
      {"axial shading, 1 output in RGB", 2, PL_CS_DEVICE_RGB, 1, 1, 1},
      {"axial shading, 3 functions of 3 outputs in RGB", 2, PL_CS_DEVICE_RGB, 1, 3, 3},
      {"radial shading, 2 inputs", 3, PL_CS_DEVICE_GRAY, 2, 1, 1},
      {"function-based shading, 1 input", 1, PL_CS_DEVICE_RGB, 1, 3, 1},
      {"Separation over RGB, 1 output", 0, PL_CS_DEVICE_RGB, 1, 1, 1},
      {"Separation over RGB, 2 inputs", 0, PL_CS_DEVICE_RGB, 2, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    OpenDocument doc(dir.file("misfit.pdf"));
    // The same function fills all three slots, so count decides how many of them are read.
    const int32_t f = MakeFunction(doc.h, c.inputs, c.outputs);
    int32_t id = 0;
    if (c.shading_type == 0) {
      EXPECT_EQ(LoadSeparation(doc.h, u"Spot", c.space, f, &id), 3046);
    } else {
      const int32_t functions[3] = {f, f, f};
      ShadingParams sh{};
      sh.shadingType = c.shading_type;
      sh.deviceKind = c.space;
      // There are 4 coordinates for axial, 6 for radial and none for function-based. Index 2 is
      // the axial end x, and with index 5 it gives the two radial radii.
      sh.coordsCount = c.shading_type == 2 ? 4 : c.shading_type == 3 ? 6 : 0;
      sh.coords[2] = sh.coords[5] = 50;
      sh.functionCount = c.count;
      sh.functions = functions;
      EXPECT_EQ(pl_CreateShading(doc.h, &sh, &id), 3046);
    }
    // rfind from position 0 is a prefix test: the header must be the message's first line.
    EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc.h)).rfind(u"Invalid Range Value Error\n", 0), 0u);
    EXPECT_NE(Reason(doc.h).find(u"function"), std::u16string::npos);
  }
}

TEST(Functions, FittingFunctionsOfEveryKindPassTheReaders) {
  // The shapes above that fit: a function-based shading over a two-input calculator
  // program, an axial one with a function per component, and a Separation whose tint
  // transform stitches two exponentials.
  pptest::TempDir dir;
  const std::string pdf = dir.file("fit.pdf");
  {
    OpenDocument doc(pdf);
    ASSERT_EQ(pl_CreatePage(doc.h), 0);
    pl_SetPagePaper(doc.h, 100, 100);
    // Two inputs, three outputs and zeros throughout, which a function-based shading in RGB
    // accepts.
    const int32_t point = MakeFunction(doc.h, 2, 3);
    ShadingParams based{};
    based.shadingType = 1;
    based.deviceKind = PL_CS_DEVICE_RGB;
    based.functionCount = 1;
    based.functions = &point;
    // The function's unit square spread over the page.
    based.matrixFlag = 1;
    based.matrix[0] = based.matrix[3] = 100;
    int32_t shading = 0;
    ASSERT_EQ(pl_CreateShading(doc.h, &based, &shading), 0);
    ASSERT_EQ(pl_Shading(doc.h, shading), 0);
    const int32_t one = MakeFunction(doc.h, 1, 1);
    // One 1-to-1 function per RGB component, the other shape that the axial rule allows.
    const int32_t each[3] = {one, one, one};
    ShadingParams axial{};
    axial.shadingType = 2;
    axial.deviceKind = PL_CS_DEVICE_RGB;
    axial.coordsCount = 4;
    axial.coords[2] = 100;
    axial.functionCount = 3;
    axial.functions = each;
    ASSERT_EQ(pl_CreateShading(doc.h, &axial, &shading), 0);
    ASSERT_EQ(pl_Shading(doc.h, shading), 0);
    FunctionParams* stitch = nullptr;
    ASSERT_EQ(pl_InitFunction(doc.h, 3, 2, 2, &stitch), 0);
    stitch->domain[1] = 1;
    stitch->functions[0] = stitch->functions[1] = MakeFunction(doc.h, 1, 3);
    stitch->bounds[0] = 0.5f;
    // Encode [0 1 0 1] maps each half of the domain back onto its part's full [0, 1].
    stitch->encode[1] = stitch->encode[3] = 1;
    int32_t tint = 0;
    ASSERT_EQ(pl_CreateFunction(doc.h, stitch, &tint), 0);
    pl_FreeFunction(doc.h, &stitch);
    int32_t space = 0;
    ASSERT_EQ(LoadSeparation(doc.h, u"Spot", PL_CS_DEVICE_RGB, tint, &space), 0);
    ASSERT_EQ(pl_SetColorSpace(doc.h, space, 18), 0);
    // Tint 0.7 falls in the second half and is encoded to (0.7 - 0.5) / 0.5 = 0.4 before that part
    // runs.
    ASSERT_EQ(pl_SetColor(doc.h, 14, 0.7f, 0, 0, 0), 0);
    pl_Rect(doc.h, 10, 10, 20, 20);
    pl_Paint(doc.h, PL_PAINT_FILL);
    ASSERT_EQ(pl_ClosePage(doc.h, 0), 0);
    ASSERT_EQ(pl_ClosePdf(doc.h), 0);
  }
  pptest::ExpectValidPdf(pdf);
}

TEST(Functions, StitchingPartsAndCalculatorProgramsAreCheckedWhenMade) {
  struct Case {
    const char* program;  // null: a stitching function over parts of 1 and 3 outputs
    const char16_t* reason;
  };
  // Each row must fail with the same code and a message whose second line contains its reason.
  const Case cases[] = {
      {nullptr, u"part 2 of the stitching function gives 3 values and part 1 gives 1"},
      {"{ foo }", u"unknown operator \"foo\""},
      {"{ 1 add", u"an opening brace without its closing brace"},
      {"{ 1 add } }", u"text after the program's closing brace"},
      {"1 add", u"the program does not begin with an opening brace"},
      {"{ dup 0 gt { 1 } }", u"a procedure not followed by if or ifelse"},
      {"{ dup 0 gt { 1 } ifelse }", u"\"ifelse\" without the procedures it runs"},
      {"{ 1.2.3 }", u"unknown operator \"1.2.3\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program ? c.program : "stitching");
    pptest::TempDir dir;
    OpenDocument doc(dir.file("made.pdf"));
    FunctionParams* f = nullptr;
    int32_t id = 0;
    if (!c.program) {
      ASSERT_EQ(pl_InitFunction(doc.h, 3, 2, 2, &f), 0);
      f->domain[1] = 1;
      f->functions[0] = MakeFunction(doc.h, 1, 1);
      f->functions[1] = MakeFunction(doc.h, 1, 3);
      f->bounds[0] = 0.5f;
    } else {
      ASSERT_EQ(pl_InitFunction(doc.h, 4, 1, 1, &f), 0);
      f->domain[1] = f->range[1] = 1;
      f->data = reinterpret_cast<const uint8_t*>(c.program);
      f->dataLength = static_cast<int32_t>(std::strlen(c.program));
    }
    EXPECT_EQ(pl_CreateFunction(doc.h, f, &id), 3054);
    EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc.h)).rfind(u"Invalid Function Value Error\n", 0), 0u);
    EXPECT_NE(Reason(doc.h).find(c.reason), std::u16string::npos);
    pl_FreeFunction(doc.h, &f);
  }
  // Programs of the whole grammar are taken.
  for (const char* program : {"{ dup 0.5 gt { 1 exch sub } if 2 copy pop }", "{ dup 0 lt { neg } { 1e-1 mul } ifelse }",
                              "{%comment\n 3 1 roll pop pop }"}) {
    // Between them these use if, ifelse with both procedures, a comment running to the newline,
    // exponent notation, copy and roll.
    pptest::TempDir dir;
    OpenDocument doc(dir.file("taken.pdf"));
    FunctionParams* f = nullptr;
    ASSERT_EQ(pl_InitFunction(doc.h, 4, 1, 1, &f), 0);
    f->domain[1] = f->range[1] = 1;
    f->data = reinterpret_cast<const uint8_t*>(program);
    f->dataLength = static_cast<int32_t>(std::strlen(program));
    int32_t id = 0;
    EXPECT_EQ(pl_CreateFunction(doc.h, f, &id), 0) << program;
    pl_FreeFunction(doc.h, &f);
  }
}

// One page per tint through the GreenRamp function, each checked at its centre by both renderers.
TEST(Functions, SeparationUsesTheCallersTintTransform) {
  pptest::TempDir dir;
  std::string pdf = dir.file("tint.pdf");
  {
    OpenDocument doc(pdf);
    FunctionParams* ramp = GreenRamp(doc.h);
    int32_t function = 0;
    // Freeing the params after creation keeps the function, and its id is still used below.
    ASSERT_EQ(pl_CreateFunction(doc.h, ramp, &function), 0);
    pl_FreeFunction(doc.h, &ramp);
    int32_t space = 0;
    ASSERT_EQ(LoadSeparation(doc.h, u"Green", PL_CS_DEVICE_RGB, function, &space), 0);
    for (float tint : {0.0f, 0.5f, 1.0f}) {
      ASSERT_EQ(pl_CreatePage(doc.h), 0);
      pl_SetPagePaper(doc.h, 100, 100);
      ASSERT_EQ(pl_SetColorSpace(doc.h, space, 18), 0);
      ASSERT_EQ(pl_SetColor(doc.h, 14, tint, 0, 0, 0), 0);
      pl_Rect(doc.h, 0, 0, 100, 100);
      pl_Paint(doc.h, PL_PAINT_FILL);
      ASSERT_EQ(pl_ClosePage(doc.h, 0), 0);
    }
    ASSERT_EQ(pl_ClosePdf(doc.h), 0);
  }
  pptest::ExpectValidPdf(pdf);
  auto renders = test::RenderPages(pdf, 3, dir);
  // Tint 0 is c0, white; 0.5 lies halfway to green; 1 is c1, pure green.
  const test::Rgb expected[] = {{255, 255, 255}, {128, 255, 128}, {0, 255, 0}};
  for (int i = 0; i < 3; ++i) {
    for (const auto* set : {&renders.poppler, &renders.mupdf}) {
      EXPECT_TRUE(test::Near((*set)[i].At(50, 50), expected[i], 40)) << i << " " << test::ToText((*set)[i].At(50, 50));
    }
  }
}

}  // namespace
}  // namespace docforge
