// Shadings and patterns through the pl_* interface: one page per shading type and per
// pattern type rendered to its expected colours at PDF 1.3, 1.4 and 1.5, the resources
// every sh, scn and cs operand names, de-duplication, and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../document_fixture.h"
#include "../paint/raster_probe.h"
#include "core/document_context.h"
#include "docforge.h"
#include "graphics/patterns/shading_store.h"
#include "graphics/resources/graphics_store.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using Doc = test::Document;

using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
using test::kYellow;

// Mesh vertex data with 8-bit flags, 16-bit coordinates over 0..100 and 8-bit RGB
// components, as kMeshDecode describes.
constexpr float kMeshDecode[] = {0, 100, 0, 100, 0, 1, 0, 1, 0, 1};

class Mesh {
 public:
  Mesh& Flag(uint8_t flag) {
    bytes_.push_back(static_cast<char>(flag));
    return *this;
  }
  Mesh& Point(float x, float y) {
    for (float v : {x, y}) {
      auto coded = static_cast<uint16_t>(v / 100 * 65535 + 0.5f);
      bytes_.push_back(static_cast<char>(coded >> 8));
      bytes_.push_back(static_cast<char>(coded & 0xFF));
    }
    return *this;
  }
  Mesh& Color(const test::Rgb& c) {
    for (int v : c) bytes_.push_back(static_cast<char>(v));
    return *this;
  }
  // The twelve boundary points of a patch over the square (lo, lo)-(hi, hi), corner
  // (lo, lo) first, up the left side, then clockwise.
  Mesh& SquareBoundary(float lo, float hi) {
    float a = lo + (hi - lo) / 3, b = lo + 2 * (hi - lo) / 3;
    const float points[12][2] = {{lo, lo}, {lo, a}, {lo, b}, {lo, hi}, {a, hi}, {b, hi},
                                 {hi, hi}, {hi, b}, {hi, a}, {hi, lo}, {b, lo}, {a, lo}};
    for (const auto& p : points) Point(p[0], p[1]);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

ShadingParams Shading(int32_t type) {
  ShadingParams p{};
  p.shadingType = type;
  p.deviceKind = PL_CS_DEVICE_RGB;
  return p;
}

// An axial shading from (0, 0) to (x, y) through `function`, extended at both ends.
ShadingParams Axial(const int32_t* function, float x, float y) {
  ShadingParams p = Shading(2);
  p.domainCount = 2;
  p.domain[1] = 1;
  p.coordsCount = 4;
  p.coords[2] = x;
  p.coords[3] = y;
  p.extend[0] = p.extend[1] = 1;
  p.functionCount = 1;
  p.functions = function;
  return p;
}

ShadingParams MeshShading(int32_t type, const Mesh& mesh) {
  ShadingParams p = Shading(type);
  p.bitsPerFlag = 8;
  p.bitsPerCoordinate = 16;
  p.bitsPerComponent = 8;
  p.verticesPerRow = 2;
  p.decodeCount = 10;
  p.decode = kMeshDecode;
  p.dataLength = static_cast<int32_t>(mesh.bytes().size());
  p.data = reinterpret_cast<const uint8_t*>(mesh.bytes().data());
  return p;
}

int32_t MakeFunction(PL_HANDLE h, int32_t type, int32_t m, const std::function<void(FunctionParams*)>& fill) {
  FunctionParams* f = nullptr;
  EXPECT_EQ(pl_InitFunction(h, type, m, 3, &f), 0);
  for (int i = 0; i < 2 * m; ++i) f->domain[i] = static_cast<float>(i % 2);
  for (int i = 0; i < 6; ++i) f->range[i] = static_cast<float>(i % 2);
  fill(f);
  int32_t id = 0;
  EXPECT_EQ(pl_CreateFunction(h, f, &id), 0);
  pl_FreeFunction(h, &f);
  return id;
}

// Red at t = 0 to blue at t = 1.
int32_t RedToBlue(PL_HANDLE h) {
  return MakeFunction(h, 2, 1, [](FunctionParams* f) {
    f->mask = 8 | 16 | 32;
    f->c0[0] = 1;
    f->c1[2] = 1;
  });
}

int32_t ColorSpace(PL_HANDLE h, int32_t kind, int32_t base) {
  ColorSpaceParams p{};
  p.kind = kind;
  p.patternBaseKind = base;
  int32_t id = 0;
  EXPECT_EQ(pl_LoadColorSpace(h, &p, &id), 0);
  return id;
}

void FillRect(PL_HANDLE h, float x, float y, float w, float hgt) {
  EXPECT_EQ(pl_Rect(h, x, y, w, hgt), 0);
  EXPECT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
}

struct Probe {
  float x, y;
  test::Rgb expected;
};

struct PageCase {
  const char* name;
  std::vector<Probe> probes;
};

// Writes one page per shading and pattern type, in the order of the returned cases.
std::vector<PageCase> WriteShadingDocument(const std::string& path, int32_t level) {
  Doc doc(path, level);
  PL_HANDLE h = doc.h;
  if (level == PL_PDF15) {
    // Compressed content and ASCII85 over every Flate stream: cells and meshes too.
    CompressOptions compressed{2, 1, 0};
    pl_PutCompressOpt(h, &compressed);
    EXPECT_EQ(pl_PutASCIIFilter(h, 1), 0);
  }
  int32_t red_to_blue = RedToBlue(h);
  // x, y -> (x, 0, 0): red growing to the right.
  static const std::string kRedByX = "{ pop 0 0 }";
  int32_t red_by_x = MakeFunction(h, 4, 2, [](FunctionParams* f) {
    f->data = reinterpret_cast<const uint8_t*>(kRedByX.data());
    f->dataLength = static_cast<int32_t>(kRedByX.size());
  });

  ShadingParams function_based = Shading(1);
  function_based.domainCount = 4;
  function_based.domain[1] = function_based.domain[3] = 1;
  function_based.matrixFlag = 1;
  const float to_page[6] = {100, 0, 0, 100, 0, 0};
  std::copy(to_page, to_page + 6, function_based.matrix);
  function_based.functionCount = 1;
  function_based.functions = &red_by_x;

  ShadingParams axial = Axial(&red_to_blue, 100, 0);
  ShadingParams vertical = axial;
  vertical.coords[2] = 0, vertical.coords[3] = 100;

  ShadingParams radial = Shading(3);
  radial.coordsCount = 6;
  const float circles[6] = {50, 50, 0, 50, 50, 40};
  std::copy(circles, circles + 6, radial.coords);
  radial.extend[0] = radial.extend[1] = 1;
  radial.functionCount = 1;
  radial.functions = &red_to_blue;

  Mesh triangle, lattice, coons, tensor;
  triangle.Flag(0).Point(10, 10).Color(kGreen).Flag(0).Point(90, 10).Color(kGreen).Flag(0).Point(50, 90).Color(kGreen);
  lattice.Point(10, 10).Color(kBlue).Point(90, 10).Color(kBlue).Point(10, 90).Color(kBlue).Point(90, 90).Color(kBlue);
  coons.Flag(0).SquareBoundary(10, 90);
  tensor.Flag(0).SquareBoundary(10, 90).Point(37, 37).Point(37, 63).Point(63, 63).Point(63, 37);
  for (int i = 0; i < 4; ++i) coons.Color(kRed), tensor.Color(kYellow);
  ShadingParams lattice_params = MeshShading(5, lattice);
  ShadingParams triangle_params = MeshShading(4, triangle);
  ShadingParams coons_params = MeshShading(6, coons);
  ShadingParams tensor_params = MeshShading(7, tensor);

  int32_t ids[8] = {};
  const ShadingParams* all[8] = {&function_based, &axial,        &radial,      &triangle_params,
                                 &lattice_params, &coons_params, &tensor_params, &vertical};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pl_CreateShading(h, all[i], &ids[i]), 0) << i;
  // Created and never painted nor used by a pattern: not written.
  ShadingParams unused = axial;
  unused.coords[0] = 5;
  int32_t unused_id = 0;
  EXPECT_EQ(pl_CreateShading(h, &unused, &unused_id), 0);

  ShadingPatternParams over_vertical{ids[7], 1, {1, 0, 0, 1, 0, 0}};
  int32_t vertical_pattern = 0;
  EXPECT_EQ(pl_CreatePattern2(h, &over_vertical, &vertical_pattern), 0);
  int32_t pattern_space = ColorSpace(h, PL_CS_PATTERN, PL_CS_NONE);
  int32_t rgb_pattern_space = ColorSpace(h, PL_CS_PATTERN, PL_CS_DEVICE_RGB);

  // A coloured tiling pattern defined outside any page: the lower half of each 20 x 20
  // cell is red, its upper right quarter blue from the lattice mesh over (10, 10)-(90, 90).
  TilingParams coloured{1, 1, {0, 0, 20, 20}, 20, 20, 0, {}, nullptr};
  EXPECT_EQ(pl_BgnPattern1(h, &coloured), 0);
  EXPECT_EQ(pl_Shading(h, ids[4]), 0);
  EXPECT_EQ(pl_SetColor(h, 12, 1, 0, 0, 0), 0);
  FillRect(h, 0, 0, 20, 10);
  int32_t coloured_pattern = 0;
  EXPECT_EQ(pl_EndPattern1(h, &coloured, &coloured_pattern), 0);
  EXPECT_EQ(coloured.target, nullptr);

  std::vector<PageCase> cases;
  auto page = [&](PageCase c, const std::function<void()>& draw) {
    EXPECT_EQ(pl_CreatePage(h), 0);
    pl_SetPagePaper(h, 100, 100);
    draw();
    EXPECT_EQ(pl_ClosePage(h, 0), 0) << c.name;
    cases.push_back(std::move(c));
  };
  const char* shading_names[7] = {"function-based", "axial", "radial", "triangle mesh",
                                  "lattice mesh", "Coons patch mesh", "tensor patch mesh"};
  const std::vector<Probe> shading_probes[7] = {
      {{10, 50, {25, 0, 0}}, {90, 50, {230, 0, 0}}},
      {{10, 50, {230, 0, 25}}, {50, 50, {128, 0, 128}}, {90, 50, {25, 0, 230}}},
      {{50, 50, kRed}, {50, 70, {128, 0, 128}}, {95, 95, kBlue}},
      {{50, 40, kGreen}, {5, 95, kWhite}},
      {{50, 50, kBlue}, {5, 5, kWhite}},
      {{50, 50, kRed}, {95, 95, kWhite}},
      {{50, 50, kYellow}, {5, 50, kWhite}},
  };
  for (int i = 0; i < 7; ++i) {
    page({shading_names[i], shading_probes[i]}, [&] { EXPECT_EQ(pl_Shading(h, ids[i]), 0) << shading_names[i]; });
  }
  page({"shading pattern", {{50, 10, {230, 0, 25}}, {50, 90, {25, 0, 230}}}}, [&] {
    EXPECT_EQ(pl_SetColorSpace(h, pattern_space, 18), 0);
    EXPECT_EQ(pl_SetPattern(h, vertical_pattern, 16, nullptr), 0);
    FillRect(h, 0, 0, 100, 100);
  });
  const std::vector<Probe> tiles = {{10, 5, kRed},   {5, 15, kWhite},  {15, 15, kBlue},
                                    {50, 45, kRed},  {45, 55, kWhite}, {55, 75, kBlue}};
  page({"coloured tiling", tiles}, [&] {
    EXPECT_EQ(pl_SetColorSpace(h, pattern_space, 18), 0);
    EXPECT_EQ(pl_SetPattern(h, coloured_pattern, 16, nullptr), 0);
    EXPECT_EQ(pl_SetPattern(h, coloured_pattern, 16, nullptr), 0);  // in force: not written
    FillRect(h, 0, 0, 100, 50);
    EXPECT_EQ(pl_SetColor(h, 12, 0, 1, 0, 0), 0);
    EXPECT_EQ(pl_SetColorSpace(h, pattern_space, 18), 0);
    EXPECT_EQ(pl_SetPattern(h, coloured_pattern, 16, nullptr), 0);  // written again
    FillRect(h, 0, 50, 100, 50);
  });
  const std::vector<Probe> uncoloured_tiles = {
      {5, 10, kBlue}, {30, 30, kWhite}, {45, 10, kBlue}, {5, 90, kRed}, {75, 90, kWhite}};
  page({"uncoloured tiling", uncoloured_tiles}, [&] {
    // Defined inside the page: the left half of each cell, painted in the colour given
    // at selection; the matrix doubles the cell to 40 x 40.
    TilingParams uncoloured{2, 1, {0, 0, 20, 20}, 20, 20, 1, {2, 0, 0, 2, 0, 0}, nullptr};
    EXPECT_EQ(pl_BgnPattern1(h, &uncoloured), 0);
    FillRect(h, 0, 0, 10, 20);
    int32_t id = 0;
    EXPECT_EQ(pl_EndPattern1(h, &uncoloured, &id), 0);
    EXPECT_EQ(pl_SetColorSpace(h, rgb_pattern_space, 18), 0);
    ColorValues blue{0, {0, 0, 1, 0}}, red{0, {1, 0, 0, 0}};
    EXPECT_EQ(pl_SetPattern(h, id, 16, &blue), 0);
    EXPECT_EQ(pl_SetPattern(h, id, 16, &blue), 0);  // in force: not written
    FillRect(h, 0, 0, 100, 50);
    EXPECT_EQ(pl_SetPattern(h, id, 16, &red), 0);
    FillRect(h, 0, 50, 100, 50);
  });
  page({"form with sh and a pattern over the same shading", {{50, 50, kRed}, {50, 95, kBlue}}}, [&] {
    EXPECT_EQ(pl_BgnForm(h, 0, 0, 100, 100), 0);
    EXPECT_EQ(pl_Shading(h, ids[2]), 0);
    ShadingPatternParams over_radial{ids[2], 0, {}};
    int32_t radial_pattern = 0;
    EXPECT_EQ(pl_CreatePattern2(h, &over_radial, &radial_pattern), 0);
    EXPECT_EQ(pl_SetColorSpace(h, pattern_space, 18), 0);
    EXPECT_EQ(pl_SetPattern(h, radial_pattern, 16, nullptr), 0);
    FillRect(h, 0, 80, 100, 20);
    int32_t form = 0;
    EXPECT_EQ(pl_EndForm(h, &form), 0);
    EXPECT_EQ(pl_PutForm(h, form, 0, 0, 100, 100), 0);
  });
  EXPECT_EQ(pl_ClosePdf(h), 0);
  return cases;
}

TEST(ShadingsAndPatterns, EveryTypeRendersItsColoursAtEachVersion) {
  pptest::TempDir dir;
  for (int32_t level : {PL_PDF13, PL_PDF14, PL_PDF15}) {
    std::string pdf = dir.file("shadings" + std::to_string(level) + ".pdf");
    std::vector<PageCase> cases = WriteShadingDocument(pdf, level);
    pptest::ExpectValidPdf(pdf);
    auto renders = test::RenderPages(pdf, static_cast<int>(cases.size()), dir);
    for (size_t i = 0; i < cases.size(); ++i) {
      for (const Probe& probe : cases[i].probes) {
        for (const auto* set : {&renders.poppler, &renders.mupdf}) {
          test::Rgb got = (*set)[i].At(probe.x, probe.y);
          EXPECT_TRUE(test::Near(got, probe.expected, 40))
              << cases[i].name << " at (" << probe.x << ", " << probe.y << "): " << test::ToText(got)
              << (set == &renders.poppler ? " pdftoppm" : " mutool") << " level " << level;
        }
      }
    }
    auto names = pptest::RunCommand(
        {"/usr/bin/python3", pptest::SourcePath("tests/pdf/graphics/patterns/resource_check.py"), pdf});
    EXPECT_EQ(names.exit_code, 0) << names.err;
    EXPECT_EQ(names.out, "") << "level " << level;
    EXPECT_EQ(test::CheckContentStreams(pdf), "") << "level " << level;
  }
}

// A drawing in units of a thousandth or a ten-thousandth of a point filled with a
// tiling pattern and a shading pattern draws its tiles and its gradient in poppler,
// MuPDF and Ghostscript, as the same drawing in points does.
TEST(ShadingsAndPatterns, PatternsUnderTinyScalesDrawInEveryReader) {
  pptest::TempDir dir;
  const std::string pdf = dir.file("tiny.pdf");
  const std::vector<float> units = {1, 1e-3f, 1e-4f, 4e-4f};
  {
    Doc doc(pdf, PL_PDF14);
    PL_HANDLE h = doc.h;
    const int32_t pattern_space = ColorSpace(h, PL_CS_PATTERN, PL_CS_NONE);
    // The lower half of each 20 x 20 cell red, its upper right quarter blue.
    TilingParams cell{1, 1, {0, 0, 20, 20}, 20, 20, 0, {}, nullptr};
    ASSERT_EQ(pl_BgnPattern1(h, &cell), 0);
    EXPECT_EQ(pl_SetColor(h, 12, 1, 0, 0, 0), 0);
    FillRect(h, 0, 0, 20, 10);
    EXPECT_EQ(pl_SetColor(h, 12, 0, 0, 1, 0), 0);
    FillRect(h, 10, 10, 10, 10);
    int32_t tiles = 0;
    ASSERT_EQ(pl_EndPattern1(h, &cell, &tiles), 0);
    // Red at the bottom of the page to blue at its top.
    const int32_t red_to_blue = RedToBlue(h);
    const ShadingParams upward = Axial(&red_to_blue, 0, 100);
    int32_t shading = 0, gradient = 0;
    ASSERT_EQ(pl_CreateShading(h, &upward, &shading), 0);
    const ShadingPatternParams over{shading, 0, {}};
    ASSERT_EQ(pl_CreatePattern2(h, &over, &gradient), 0);
    for (float unit : units) {
      ASSERT_EQ(pl_CreatePage(h), 0);
      pl_SetPagePaper(h, 100, 100);
      ASSERT_EQ(pl_SetCm(h, unit, 0, 0, unit, 0, 0), 0);
      EXPECT_EQ(pl_SetColorSpace(h, pattern_space, 18), 0);
      for (auto [pattern, y] : {std::pair{tiles, 0.0f}, {gradient, 50.0f}}) {
        EXPECT_EQ(pl_SetPattern(h, pattern, 16, nullptr), 0);
        FillRect(h, 0, y / unit, 100 / unit, 50 / unit);
      }
      ASSERT_EQ(pl_ClosePage(h, 0), 0);
    }
    ASSERT_EQ(pl_ClosePdf(h), 0);
  }
  pptest::ExpectValidPdf(pdf);
  EXPECT_EQ(test::CheckContentStreams(pdf), "");
  const int pages = static_cast<int>(units.size());
  const test::Renders renders = test::RenderPages(pdf, pages, dir);
  const std::vector<test::Raster> ghostscript = test::RenderPagesWithGhostscript(pdf, pages, dir);
  const Probe probes[] = {{8, 5, kRed},         {5, 15, kWhite},       {15, 15, kBlue},        {50, 45, kRed},
                          {55, 35, kBlue},      {50, 55, {115, 0, 140}}, {50, 95, {13, 0, 242}}};
  for (int page = 0; page < pages; ++page) {
    for (const Probe& probe : probes) {
      for (const auto& [reader, rendered] : {std::pair{"pdftoppm", &renders.poppler}, {"mutool", &renders.mupdf},
                                             {"gs", &ghostscript}}) {
        ASSERT_EQ(rendered->size(), units.size()) << reader;
        const test::Rgb got = (*rendered)[static_cast<size_t>(page)].At(probe.x, probe.y);
        EXPECT_TRUE(test::Near(got, probe.expected, 40))
            << "unit " << units[static_cast<size_t>(page)] << " at (" << probe.x << ", " << probe.y
            << "): " << test::ToText(got) << " " << reader;
      }
    }
  }
}

TEST(ShadingsAndPatterns, WrittenObjectsFollowTheirUse) {
  pptest::TempDir dir;
  std::string pdf = dir.file("uses.pdf");
  WriteShadingDocument(pdf, PL_PDF15);
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
shadings = [o for o in pdf.objects if isinstance(o, (pikepdf.Dictionary, pikepdf.Stream)) and '/ShadingType' in o]
print(sorted(int(o.ShadingType) for o in shadings))
axial = [o for o in shadings if int(o.ShadingType) == 2 and list(o.Coords) == [0, 0, 100, 0]][0]
print('/Extend' in axial, '/Background' in axial)
triangle = [o for o in shadings if int(o.ShadingType) == 4][0]
filters = lambda o: ' '.join(str(f) for f in o.Filter)
print(filters(triangle), int(triangle.VerticesPerRow), len(triangle.read_bytes()))
cells = pdf.pages[9].Resources.Pattern
print([filters(cells[k]) for k in cells.keys()])
shading_page = pdf.pages[7].Resources
print('/Shading' in shading_page, list(shading_page.Pattern.keys()))
for index in (8, 9):
    ops = [str(op) for _, op in pikepdf.parse_content_stream(pdf.pages[index])]
    print(ops.count('scn'))
)", pdf});
  // Seven shading pages and the pattern's own shading; the unused one is not written.
  // Compressed and ASCII85-encoded at PDF 1.5: the mesh and the tiling cell too.
  EXPECT_EQ(r.out,
            "[1, 2, 2, 3, 4, 5, 6, 7]\nTrue False\n/ASCII85Decode /FlateDecode 2 24\n"
            "['/ASCII85Decode /FlateDecode']\nFalse ['/PAT1']\n2\n2\n")
      << r.err;
}

TEST(ShadingsAndPatterns, EqualShadingsShareAnIdByTheFieldsTheirTypeUses) {
  pptest::TempDir dir;
  Doc doc(dir.file("dedup.pdf"), PL_PDF14);
  int32_t function = RedToBlue(doc.h);
  ShadingParams axial = Shading(2);
  axial.coordsCount = 4;
  axial.coords[2] = 100;
  axial.functionCount = 1;
  axial.functions = &function;
  Mesh one, other, grid;
  grid.Point(0, 0).Color(kRed).Point(100, 0).Color(kRed).Point(0, 100).Color(kRed).Point(100, 100).Color(kRed);
  one.Flag(0).Point(0, 0).Color(kRed).Flag(0).Point(100, 0).Color(kRed).Flag(0).Point(0, 100).Color(kRed);
  other.Flag(0).Point(0, 0).Color(kRed).Flag(0).Point(100, 0).Color(kRed).Flag(0).Point(100, 100).Color(kRed);
  struct Case {
    const char* name;
    ShadingParams a, b;
    bool same;
  };
  std::vector<Case> cases = {
      {"equal axial", axial, axial, true},
      {"axial differing in a mesh field", axial, axial, true},
      {"axial differing in Extend", axial, axial, false},
      {"axial differing in a zero Background", axial, axial, true},
      {"lattice differing in BitsPerFlag", MeshShading(5, grid), MeshShading(5, grid), true},
      {"triangles differing in VerticesPerRow", MeshShading(4, one), MeshShading(4, one), false},
      {"triangles differing in vertices", MeshShading(4, one), MeshShading(4, other), false},
  };
  cases[1].b.bitsPerComponent = 4;
  cases[2].b.extend[1] = 1;
  cases[3].b.background[0] = 0.0f;
  cases[3].a.background[0] = -0.0f;
  cases[4].b.bitsPerFlag = 2;
  cases[5].b.verticesPerRow = 3;
  ASSERT_EQ(pl_CreatePage(doc.h), 0);
  for (const Case& c : cases) {
    int32_t a = 0, b = 0;
    ASSERT_EQ(pl_CreateShading(doc.h, &c.a, &a), 0) << c.name;
    ASSERT_EQ(pl_CreateShading(doc.h, &c.b, &b), 0) << c.name;
    EXPECT_EQ(a == b, c.same) << c.name;
    EXPECT_EQ(pl_Shading(doc.h, a), 0);
    EXPECT_EQ(pl_Shading(doc.h, b), 0);
  }
  ASSERT_EQ(pl_ClosePage(doc.h, 0), 0);
  ASSERT_EQ(pl_ClosePdf(doc.h), 0);
  pptest::ExpectValidPdf(dir.file("dedup.pdf"));
}

// Finding an equal shading or function compares a record or two whatever the document holds: a page
// of many shadings, each with a ramp of its own as a gradient's rectangles bring them,
// costs in proportion to their number, and an equal one is still found among them.
TEST(ShadingsAndPatterns, FindingAnEqualShadingCostsTheSameInABusyDocument) {
  pptest::TempDir dir;
  Doc doc(dir.file("busy.pdf"), PL_PDF14);
  ASSERT_EQ(pl_CreatePage(doc.h), 0);
  constexpr int kShadings = 2000;
  int32_t first = 0, last = 0;
  ShadingParams axial = Shading(2);
  axial.coordsCount = 4;
  axial.coords[2] = 100;
  axial.functionCount = 1;
  std::vector<int32_t> functions;
  for (int i = 0; i < kShadings; ++i) {
    int32_t function = MakeFunction(doc.h, 2, 1, [&](FunctionParams* f) {
      f->mask = 8 | 16 | 32;
      f->c0[0] = float(i) / kShadings;
      f->c1[2] = 1;
    });
    functions.push_back(function);
    axial.functions = &function;
    ASSERT_EQ(pl_CreateShading(doc.h, &axial, &last), 0);
    if (i == 0) first = last;
    ASSERT_EQ(pl_Shading(doc.h, last), 0);
  }
  const ShadingStore& store = Store(*reinterpret_cast<DocumentContext*>(doc.h)).shadings;
  EXPECT_EQ(store.records.size(), size_t(kShadings));
  EXPECT_LE(store.comparisons, uint64_t(kShadings / 10));  // hash collisions only
  // The first shading's fields again: found, at the cost of one comparison.
  axial.functions = &functions[0];
  const uint64_t before = store.comparisons;
  int32_t again = 0;
  ASSERT_EQ(pl_CreateShading(doc.h, &axial, &again), 0);
  EXPECT_EQ(again, first);
  EXPECT_LE(store.comparisons - before, 2u);
  EXPECT_EQ(store.records.size(), size_t(kShadings));
  // Their ramps alike: each found new after a collision or two at most, and the first
  // ramp again at the cost of a comparison.
  const FunctionStore& ramps = Store(*reinterpret_cast<DocumentContext*>(doc.h)).functions;
  EXPECT_EQ(ramps.records.size(), size_t(kShadings));
  EXPECT_LE(ramps.comparisons, uint64_t(kShadings / 10));
  const uint64_t ramps_before = ramps.comparisons;
  EXPECT_EQ(MakeFunction(doc.h, 2, 1, [&](FunctionParams* f) {
              f->mask = 8 | 16 | 32;
              f->c1[2] = 1;
            }),
            functions[0]);
  EXPECT_LE(ramps.comparisons - ramps_before, 2u);
  ASSERT_EQ(pl_ClosePage(doc.h, 0), 0);
  ASSERT_EQ(pl_ClosePdf(doc.h), 0);
  pptest::ExpectValidPdf(dir.file("busy.pdf"));
}

// On a y-down page a shading's coordinates count up from the bottom of the page, and a
// matrix moves a painted shading as it moves a path through the same points: its point
// (x, y) stands where the path's point (x, height - y) does. A red disc painted as a
// radial shading and the same circle filled as a path draw alike under every matrix, an
// identity among them, which moves nothing.
TEST(ShadingsAndPatterns, OnAYDownPageAMatrixMovesAShadingAsItMovesAPath) {
  const struct {
    const char* name;
    bool set;
    float m[6];
  } matrices[] = {
      {"no matrix", false, {}},
      {"identity", true, {1, 0, 0, 1, 0, 0}},
      {"skew", true, {1, 0, 0.5f, 1, 0, 0}},
      {"half size, shifted", true, {0.5f, 0, 0, 0.5f, 30, 20}},
      {"turn", true, {0.8f, 0.6f, -0.6f, 0.8f, 60, -40}},
  };
  pptest::TempDir dir;
  const std::string pdf = dir.file("ydown_shading.pdf");
  PL_HANDLE h = nullptr;
  ASSERT_EQ(pl_Initial(&h, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(h, pdf.c_str(), PL_OPEN_Y_DOWN, 200, 200), 0);
  const int32_t red = MakeFunction(h, 2, 1, [](FunctionParams* f) {
    f->mask = 8 | 16;
    f->c0[0] = f->c1[0] = 1;
  });
  ShadingParams disc = Shading(3);
  disc.coordsCount = 6;
  const float circles[6] = {100, 150, 0, 100, 150, 30};  // 50 below the top
  std::copy(circles, circles + 6, disc.coords);
  disc.functionCount = 1;
  disc.functions = &red;
  int32_t shading = 0;
  ASSERT_EQ(pl_CreateShading(h, &disc, &shading), 0);
  for (const auto& m : matrices) {
    for (bool as_shading : {true, false}) {
      SCOPED_TRACE(m.name);
      ASSERT_EQ(pl_CreatePage(h), 0);
      if (m.set) ASSERT_EQ(pl_SetCm(h, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5]), 0);
      if (as_shading) {
        ASSERT_EQ(pl_Shading(h, shading), 0);
      } else {
        ASSERT_EQ(pl_SetColor(h, 12, 1, 0, 0, 0), 0);
        ASSERT_EQ(pl_Circle(h, 100, 50, 30), 0);
        ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
      }
      ASSERT_EQ(pl_ClosePage(h, 0), 0);
    }
  }
  ASSERT_EQ(pl_ClosePdf(h), 0);
  pl_Finish(&h);
  pptest::ExpectValidPdf(pdf);
  const int pages = 2 * static_cast<int>(std::size(matrices));
  const test::Renders renders = test::RenderPages(pdf, pages, dir);
  for (const auto* rendered : {&renders.poppler, &renders.mupdf}) {
    for (size_t i = 0; i < std::size(matrices); ++i) {
      const test::Raster& shaded = (*rendered)[2 * i];
      const test::Raster& path = (*rendered)[2 * i + 1];
      ASSERT_EQ(shaded.data.size(), path.data.size());
      int differing = 0, red_pixels = 0;
      for (size_t p = 0; p < shaded.data.size(); p += 3) {
        differing += std::abs(shaded.data[p + 1] - path.data[p + 1]) > 100;
        red_pixels += shaded.data[p] > 200 && shaded.data[p + 1] < 60;
      }
      // The shading's edge is drawn unsmoothed and the path's circle is of curves: their
      // edges differ by a pixel around; a disc anywhere else differs in its whole area
      // (2800 pixels, 700 at half size).
      EXPECT_LE(differing, 200) << matrices[i].name << (rendered == &renders.poppler ? " poppler" : " mupdf");
      EXPECT_GT(red_pixels, 500) << matrices[i].name;
    }
  }
  // Without a matrix the disc stands 50 below the top, as the coordinates say.
  EXPECT_TRUE(test::Near(renders.mupdf[0].At(100, 150), kRed, 40));
  EXPECT_TRUE(test::Near(renders.mupdf[2].At(100, 150), kRed, 40));
}

TEST(ShadingsAndPatterns, RefusalsGiveTheirCodes) {
  pptest::TempDir dir;
  Doc doc(dir.file("refused.pdf"), PL_PDF14);
  PL_HANDLE h = doc.h;
  int32_t function = RedToBlue(h);
  int32_t gray_pattern_space = ColorSpace(h, PL_CS_PATTERN, PL_CS_NONE);
  int32_t id = 0;
  auto with = [](const std::function<void(ShadingParams*)>& change) {
    ShadingParams p = Shading(2);
    p.coordsCount = 4;
    change(&p);
    return p;
  };
  struct Case {
    const char* name;
    ShadingParams params;
    int code;
  };
  const Case shading_cases[] = {
      {"type 0", with([](ShadingParams* p) { p->shadingType = 0; }), 3058},
      {"type 8", with([](ShadingParams* p) { p->shadingType = 8; }), 3058},
      {"five Domain values", with([](ShadingParams* p) { p->domainCount = 5; }), 3058},
      {"seven Coords values", with([](ShadingParams* p) { p->coordsCount = 7; }), 3058},
      {"negative Coords count", with([](ShadingParams* p) { p->coordsCount = -1; }), 3058},
      {"Decode count without values", with([](ShadingParams* p) { p->decodeCount = 2; }), 3027},
      {"vertex bytes without data", with([](ShadingParams* p) { p->shadingType = 4, p->dataLength = 9; }), 3027},
      {"unknown function", with([](ShadingParams* p) {
         static const int32_t kUnknown = 99;
         p->functionCount = 1, p->functions = &kUnknown;
       }), 3057},
      {"unknown colour space", with([](ShadingParams* p) { p->colorSpace = 99; }), 3047},
      {"no device kind", with([](ShadingParams* p) { p->deviceKind = 0; }), 3047},
      {"Pattern space", with([&](ShadingParams* p) { p->colorSpace = gray_pattern_space; }), 3052},
  };
  ASSERT_EQ(pl_CreatePage(h), 0);
  for (const Case& c : shading_cases) EXPECT_EQ(pl_CreateShading(h, &c.params, &id), c.code) << c.name;
  EXPECT_EQ(pl_CreateShading(h, nullptr, &id), 3027);
  EXPECT_EQ(pl_Shading(h, 99), 3058);
  ShadingPatternParams unknown_shading{99, 0, {}};
  EXPECT_EQ(pl_CreatePattern2(h, &unknown_shading, &id), 3058);

  ShadingParams axial = with([&](ShadingParams* p) { p->functionCount = 1, p->functions = &function; });
  int32_t shading = 0, pattern = 0;
  ASSERT_EQ(pl_CreateShading(h, &axial, &shading), 0);
  ShadingPatternParams over{shading, 0, {}};
  ASSERT_EQ(pl_CreatePattern2(h, &over, &pattern), 0);
  TilingParams cell{2, 1, {0, 0, 10, 10}, 10, 10, 0, {}, nullptr};
  ASSERT_EQ(pl_BgnPattern1(h, &cell), 0);
  TilingParams foreign = cell;
  int placeholder = 0;
  foreign.target = &placeholder;
  EXPECT_EQ(pl_EndPattern1(h, &foreign, &id), 3027);
  int32_t uncoloured = 0;
  ASSERT_EQ(pl_EndPattern1(h, &cell, &uncoloured), 0);
  EXPECT_EQ(pl_EndPattern1(h, &cell, &id), 3027);  // already ended

  EXPECT_EQ(pl_SetPattern(h, pattern, 16, nullptr), 3052);  // DeviceGray is in force
  ASSERT_EQ(pl_SetColorSpace(h, gray_pattern_space, 19), 0);
  EXPECT_EQ(pl_SetPattern(h, 99, 17, nullptr), 3059);
  EXPECT_EQ(pl_SetPattern(h, pattern, 18, nullptr), 3006);
  EXPECT_EQ(pl_SetPattern(h, pattern, 17, nullptr), 0);
  // An uncoloured pattern needs a colour, and a base space to take it.
  EXPECT_EQ(pl_SetPattern(h, uncoloured, 17, nullptr), 3052);
  int32_t rgb_pattern_space = ColorSpace(h, PL_CS_PATTERN, PL_CS_DEVICE_RGB);
  ASSERT_EQ(pl_SetColorSpace(h, rgb_pattern_space, 19), 0);
  EXPECT_EQ(pl_SetPattern(h, uncoloured, 17, nullptr), 3048);
  // A cell left open goes with the document.
  TilingParams left_open{1, 1, {0, 0, 10, 10}, 10, 10, 0, {}, nullptr};
  EXPECT_EQ(pl_BgnPattern1(h, &left_open), 0);
  FillRect(h, 0, 0, 5, 5);
}

}  // namespace
}  // namespace docforge
