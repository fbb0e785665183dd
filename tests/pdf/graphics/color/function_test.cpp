// Functions through the pl_* interface: refusals of what PDF cannot express, one id per
// equal function, and a Separation whose tint transform is the caller's function.
#include <gtest/gtest.h>

#include <string>

#include "../paint/raster_probe.h"
#include "docforge.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace docforge {
namespace {

struct Doc {
  explicit Doc(const std::string& path) {
    EXPECT_EQ(pl_Initial(&h, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(h, path.c_str(), 0, 100, 100), 0);
  }
  ~Doc() { pl_Finish(&h); }
  PL_HANDLE h = nullptr;
};

// Exponential from white (tint 0) to green (tint 1) in RGB.
FunctionParams* GreenRamp(PL_HANDLE h) {
  FunctionParams* f = nullptr;
  EXPECT_EQ(pl_InitFunction(h, 2, 1, 3, &f), 0);
  f->domain[1] = 1;
  f->mask = 8 | 16;
  f->c0[0] = f->c0[1] = f->c0[2] = 1;
  f->c1[1] = 1;
  return f;
}

TEST(Functions, RefusesWhatPdfCannotExpress) {
  pptest::TempDir dir;
  Doc doc(dir.file("refused.pdf"));
  int32_t id = 0;
  FunctionParams* sampled = nullptr;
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
  sampled->bitsPerSample = 3;
  EXPECT_EQ(pl_CreateFunction(doc.h, sampled, &id), 3054);
  pl_FreeFunction(doc.h, &sampled);
  EXPECT_EQ(sampled, nullptr);

  FunctionParams* ramp = GreenRamp(doc.h);
  int32_t a = 0, b = 0;
  ASSERT_EQ(pl_CreateFunction(doc.h, ramp, &a), 0);
  ASSERT_EQ(pl_CreateFunction(doc.h, ramp, &b), 0);
  EXPECT_EQ(a, b);
  FunctionParams* stitch = nullptr;
  ASSERT_EQ(pl_InitFunction(doc.h, 3, 2, 2, &stitch), 0);
  stitch->domain[1] = 1;
  stitch->functions[0] = stitch->functions[1] = a;
  stitch->bounds[0] = 2;  // outside the domain
  EXPECT_EQ(pl_CreateFunction(doc.h, stitch, &id), 3054);
  stitch->bounds[0] = 0.5f;
  stitch->functions[1] = 99;
  EXPECT_EQ(pl_CreateFunction(doc.h, stitch, &id), 3057);
  stitch->m = 0;
  EXPECT_EQ(pl_CreateFunction(doc.h, stitch, &id), 3054);
  pl_FreeFunction(doc.h, &stitch);
  pl_FreeFunction(doc.h, &ramp);
}

TEST(Functions, SeparationUsesTheCallersTintTransform) {
  pptest::TempDir dir;
  std::string pdf = dir.file("tint.pdf");
  {
    Doc doc(pdf);
    FunctionParams* ramp = GreenRamp(doc.h);
    int32_t function = 0;
    ASSERT_EQ(pl_CreateFunction(doc.h, ramp, &function), 0);
    pl_FreeFunction(doc.h, &ramp);
    ColorSpaceParams sep{};
    sep.kind = PL_CS_SEPARATION;
    sep.colorant = u"Green";
    sep.alternateKind = PL_CS_DEVICE_RGB;
    sep.tintFunction = function;
    int32_t space = 0;
    ASSERT_EQ(pl_LoadColorSpace(doc.h, &sep, &space), 0);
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
  const test::Rgb expected[] = {{255, 255, 255}, {128, 255, 128}, {0, 255, 0}};
  for (int i = 0; i < 3; ++i) {
    for (const auto* set : {&renders.poppler, &renders.mupdf}) {
      EXPECT_TRUE(test::Near((*set)[i].At(50, 50), expected[i], 40)) << i << " " << test::ToText((*set)[i].At(50, 50));
    }
  }
}

}  // namespace
}  // namespace docforge
