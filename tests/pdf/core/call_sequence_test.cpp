// Short call sequences a careless caller makes through the pl_* interface: each call
// gives its own code, a refused call leaves nothing half-built behind it, and the close
// either writes a file every reader takes or removes it and gives the first failure.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

// What the calls of one sequence share: the document, pattern records whose addresses
// the library keeps, an image record and an image file.
struct Session {
  PL_HANDLE doc = nullptr;
  std::array<TilingParams, 3> cells{};
  PL_IMAGE image = nullptr;
  std::string image_path;
  int32_t last_id = 0;
};

using SessionCall = std::function<int(Session&)>;

struct Step {
  SessionCall call;
  int code;  // what this call gives
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  int close;      // what pl_ClosePdf gives
  int pages = 0;  // pages of the written file when the close gives 0
};

// Closes the page and the document, checks the file and gives what `script` prints about
// it, run with the file open as `pdf` in pikepdf.
std::string CloseAndRead(PL_HANDLE& doc, const std::string& path, const std::string& script) {
  EXPECT_EQ(pl_ClosePage(doc, 0), 0);
  EXPECT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
  pptest::ExpectValidPdf(path);
  const auto r = pptest::RunCommand(
      {"/usr/bin/python3", "-c", "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n" + script, path});
  EXPECT_EQ(r.err, "");
  return r.out;
}

TilingParams Cell(int32_t paint_type) {
  TilingParams cell{};
  cell.paintType = paint_type;
  cell.tilingType = 1;
  cell.bbox[2] = cell.bbox[3] = cell.xStep = cell.yStep = 10;
  return cell;
}

FontRequest DejaVu() {
  FontRequest f{};
  const std::u16string face = u"DejaVu Sans";
  face.copy(f.face, face.size());
  f.size = 12;
  f.weight = 400;
  f.colorMode = 4097;
  return f;
}

AnnotCommonParams LinkRect() {
  AnnotCommonParams c{};
  c.rect[0] = c.rect[1] = 20;
  c.rect[2] = c.rect[3] = 80;
  return c;
}

// The calls, named as a sequence reads.
Step Page(int code = 0) { return {[](Session& s) { return pl_CreatePage(s.doc); }, code}; }
Step EndPage(int keep = 0, int code = 0) { return {[keep](Session& s) { return pl_ClosePage(s.doc, keep); }, code}; }
Step Pages() { return {[](Session& s) { return pl_CreatePages(s.doc); }, 0}; }
Step EndPages(int code = 0) { return {[](Session& s) { return pl_ClosePages(s.doc); }, code}; }
Step Text(int code) { return {[](Session& s) { return pl_ShowTextU(s.doc, u"Ab"); }, code}; }
Step Font() {
  return {[](Session& s) {
            FontRequest f = DejaVu();
            return pl_SetFont(s.doc, &f);
          },
          0};
}
Step BeginCell(size_t i, int32_t paint_type = 1) {
  return {[i, paint_type](Session& s) {
            s.cells[i] = Cell(paint_type);
            return pl_BgnPattern1(s.doc, &s.cells[i]);
          },
          0};
}
Step EndCell(size_t i, int code = 0) {
  return {[i](Session& s) { return pl_EndPattern1(s.doc, &s.cells[i], &s.last_id); }, code};
}
Step BeginForm(int code = 0) { return {[](Session& s) { return pl_BgnForm(s.doc, 0, 0, 50, 50); }, code}; }
Step EndForm(int code = 0) {
  return {[](Session& s) { return pl_EndForm(s.doc, &s.last_id); }, code};
}
Step PlaceForm() { return {[](Session& s) { return pl_PutForm(s.doc, s.last_id, 10, 10, 40, 40); }, 0}; }
Step Rect() { return {[](Session& s) { return pl_Rect(s.doc, 10, 10, 30, 20); }, 0}; }
Step Paint() { return {[](Session& s) { return pl_Paint(s.doc, PL_PAINT_FILL); }, 0}; }
Step Fill() {
  return {[](Session& s) {
            if (int rc = pl_Rect(s.doc, 10, 10, 30, 20)) return rc;
            return pl_Paint(s.doc, PL_PAINT_FILL);
          },
          0};
}
Step Image(int put_code = 0) {
  return {[](Session& s) {
            if (int rc = pl_InitImage(s.doc, &s.image)) return rc;
            if (int rc = pl_OpenImage(s.doc, s.image_path.c_str(), s.image)) return rc;
            return pl_PutImage(s.doc, s.image, 20, 20, 40, 40);
          },
          put_code};
}
Step FinishImage() {
  return {[](Session& s) {
            pl_FinishImage(s.doc, &s.image);
            s.image = nullptr;
            return 0;
          },
          0};
}
Step Link(int32_t page_no = 0) {
  return {[page_no](Session& s) {
            if (int rc = pl_Annot_Bgn(s.doc, 0, page_no)) return rc;
            AnnotCommonParams c = LinkRect();
            if (int rc = pl_Annot_SetCommData(s.doc, &c)) return rc;
            // A page closed earlier takes a link inside the document only.
            const DestParams first_page{2, {}, 1};
            if (page_no != 0) return pl_Annot_SetLocalLink(s.doc, "", &first_page);
            return pl_Annot_SetLinkOther(s.doc, u"https://example.org/", 1, 0);
          },
          0};
}
Step Note() {
  return {[](Session& s) {
            if (int rc = pl_Annot_Bgn(s.doc, 1, 0)) return rc;
            AnnotCommonParams c = LinkRect();
            c.contents = u"note";
            return pl_Annot_SetCommData(s.doc, &c);
          },
          0};
}
Step AnnotEnd() { return {[](Session& s) { return pl_Annot_End(s.doc); }, 0}; }
Step Do(std::function<int(PL_HANDLE)> call, int code) {
  return {[call](Session& s) { return call(s.doc); }, code};
}

int PageCount(const std::string& path) {
  const std::string info = pptest::RunCommand({"pdfinfo", path}).out;
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

void Play(const Sequence& sequence, const pptest::TempDir& dir) {
  SCOPED_TRACE(sequence.name);
  Session s;
  s.image_path = dir.file("two.bmp");
  ASSERT_TRUE(pptest::WriteTwoByTwoBmp(s.image_path));
  const std::string path = dir.file(std::string(sequence.name) + ".pdf");
  ASSERT_EQ(pl_Initial(&s.doc, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(s.doc, path.c_str(), 0, 595, 842), 0);
  for (size_t i = 0; i < sequence.steps.size(); ++i)
    EXPECT_EQ(sequence.steps[i].call(s), sequence.steps[i].code) << "call " << i + 1;
  EXPECT_EQ(pl_ClosePdf(s.doc), sequence.close);
  if (s.image) pl_FinishImage(s.doc, &s.image);
  pl_Finish(&s.doc);
  if (sequence.close != 0) {
    EXPECT_FALSE(pptest::FileExists(path));
    return;
  }
  pptest::ExpectValidPdf(path);
  EXPECT_EQ(PageCount(path), sequence.pages);
}

// A refused call (here text without a font) inside a definition, a Pages node, an
// annotation or before an image: the calls after it work, nothing freed is written at
// the close, and the close gives the refusal.
TEST(CallSequence, ARefusedCallLeavesLaterCallsWorking) {
  pptest::TempDir dir;
  const Sequence sequences[] = {
      {"nested_cell_after_refused_text",
       {Page(), BeginCell(0), BeginCell(1), Text(3014), EndCell(1), Rect(), Paint(), EndCell(0), EndPage()},
       3014},
      {"form_after_refused_text", {Page(), BeginForm(), Text(3014), EndForm(), PlaceForm(), EndPage()}, 3014},
      {"nested_pages_after_refused_text",
       {Pages(), Pages(), Page(), Text(3014), EndPage(), Page(), Fill(), EndPage(), EndPages(), EndPages()},
       3014},
      {"open_note_on_refused_page", {Page(), Note(), Text(3014), EndPage()}, 3014},
      {"open_link_kept_page_refused", {Page(), Link(), Text(3014), EndPage(1), Link(1), AnnotEnd()}, 3014},
      {"image_after_refused_text", {Page(), Text(3014), Image(), FinishImage(), Fill(), EndPage()}, 3014},
      {"image_in_cell_after_refused_text",
       {Page(), BeginCell(0), Text(3014), Image(), FinishImage(), EndCell(0), EndPage()},
       3014},
      // A page or a Pages node's end inside a definition would draw into it: refused
      // without any effect, so the definition still ends and the file is whole.
      {"page_inside_a_definition",
       {BeginForm(), Page(3027), EndForm(), Pages(), BeginCell(0), EndPages(3027), EndCell(0), EndPages()},
       0, 1},
      // Each call's code tells what that call did; the close gives the first failure.
      {"first_failure_is_closed_with",
       {Page(), Text(3014), Do([](PL_HANDLE d) { return pl_SetLineWidth(d, 2); }, 0),
        Do([](PL_HANDLE d) { return pl_SetLineCap(d, 7); }, 3046), BeginForm(), EndForm(), Fill(), EndPage()},
       3014},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// Sequences in which every call succeeds write a file every reader takes.
TEST(CallSequence, SuccessfulSequencesWriteASoundFile) {
  pptest::TempDir dir;
  const Sequence sequences[] = {
      {"forms_links_kept_pages_and_a_late_link",
       {Page(), BeginForm(), EndForm(), EndPage(), Page(), Link(), EndPage(), Page(), Font(), EndPage(1), Page(),
        BeginForm(), BeginCell(0, 2), Fill(), EndCell(0), EndForm(), EndPage(1), Link(4), AnnotEnd()},
       0, 4},
      {"form_defined_outside_a_page", {BeginForm(), Fill(), EndForm(), Page(), PlaceForm(), EndPage()}, 0, 1},
      {"cell_defined_outside_a_page", {BeginCell(0), Fill(), EndCell(0), Page(), Fill(), EndPage()}, 0, 1},
      {"image_placed_then_freed", {Page(), Image(), FinishImage(), Fill(), EndPage(), Page(), Image(), EndPage()}, 0, 2},
      {"caps_and_joins_in_range",
       {Page(), Do([](PL_HANDLE d) { return pl_SetLineCap(d, 2); }, 0),
        Do([](PL_HANDLE d) { return pl_SetLineJoin(d, 1); }, 0),
        Do([](PL_HANDLE d) { return pl_SetMiterLimit(d, 4); }, 0), Fill(), EndPage()},
       0, 1},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// Line caps and joins outside 0-2 and a negative miter limit are refused at the call and
// never written.
TEST(CallSequence, LineStyleOutsideItsRangeIsRefused) {
  pptest::TempDir dir;
  const Sequence sequences[] = {
      {"cap_7", {Page(), Do([](PL_HANDLE d) { return pl_SetLineCap(d, 7); }, 3046), EndPage()}, 3046},
      {"cap_negative", {Page(), Do([](PL_HANDLE d) { return pl_SetLineCap(d, -1); }, 3046), EndPage()}, 3046},
      {"join_min", {Page(), Do([](PL_HANDLE d) { return pl_SetLineJoin(d, INT_MIN); }, 3046), EndPage()}, 3046},
      {"join_3", {Page(), Do([](PL_HANDLE d) { return pl_SetLineJoin(d, 3); }, 3046), EndPage()}, 3046},
      {"miter_negative", {Page(), Do([](PL_HANDLE d) { return pl_SetMiterLimit(d, -1); }, 3046), EndPage()},
       3046},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// A stitching function made with more sub-functions than outputs is read with as many
// sub-functions, bounds and encode pairs as its block was made with.
TEST(CallSequence, StitchingFunctionIsReadAsItWasMade) {
  pptest::TempDir dir;
  const std::string path = dir.file("stitching.pdf");
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 100, 100), 0);
  FunctionParams* piece = nullptr;
  ASSERT_EQ(pl_InitFunction(doc, 2, 1, 3, &piece), 0);
  piece->domain[1] = 1;
  piece->mask = 8 | 16;
  piece->c1[0] = piece->c0[2] = 1;
  int32_t piece_id = 0;
  ASSERT_EQ(pl_CreateFunction(doc, piece, &piece_id), 0);
  pl_FreeFunction(doc, &piece);
  FunctionParams* stitched = nullptr;
  ASSERT_EQ(pl_InitFunction(doc, 3, 4, 3, &stitched), 0);
  stitched->domain[1] = 1;
  for (int i = 0; i < 4; ++i) {
    stitched->functions[i] = piece_id;
    stitched->encode[2 * i + 1] = 1;
    if (i < 3) stitched->bounds[i] = 0.25f * float(i + 1);
  }
  int32_t id = 0;
  ASSERT_EQ(pl_CreateFunction(doc, stitched, &id), 0);
  pl_FreeFunction(doc, &stitched);
  ShadingParams axial{};
  axial.shadingType = 2;
  axial.deviceKind = PL_CS_DEVICE_RGB;
  axial.coordsCount = 4;
  axial.coords[2] = 100;
  axial.functionCount = 1;
  axial.functions = &id;
  int32_t shading = 0;
  ASSERT_EQ(pl_CreateShading(doc, &axial, &shading), 0);
  ASSERT_EQ(pl_CreatePage(doc), 0);
  ASSERT_EQ(pl_Shading(doc, shading), 0);
  EXPECT_EQ(CloseAndRead(doc, path,
                         "f=pdf.pages[0].Resources.Shading.SH1.Function\n"
                         "print(len(f.Functions), list(map(float, f.Bounds)), len(f.Encode))"),
            "4 [0.25, 0.5, 0.75] 8\n");
}

// Crop and bleed offsets on a page given no paper grow the size the document was opened
// with.
TEST(CallSequence, OffsetsWithoutPaperGrowTheDocumentSize) {
  pptest::TempDir dir;
  struct Case {
    const char* name;
    std::function<int(PL_HANDLE)> offsets;
    const char* boxes;  // MediaBox, CropBox, BleedBox, TrimBox
  };
  const Case cases[] = {
      {"bleed", [](PL_HANDLE d) { return pl_SetBleedOffset(d, 1, 2, 3, 4); },
       "[-4, -3, 597, 843] [-4, -3, 597, 843] [-4, -3, 597, 843] [0, 0, 595, 842]"},
      {"crop", [](PL_HANDLE d) { return pl_SetCropOffset(d, 10, 10, 10, 10); },
       "[-10, -10, 605, 852] [-10, -10, 605, 852] [0, 0, 595, 842] [0, 0, 595, 842]"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".pdf");
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 0);
    ASSERT_EQ(pl_CreatePage(doc), 0);
    EXPECT_EQ(c.offsets(doc), 0) << c.name;
    EXPECT_EQ(CloseAndRead(doc, path,
                           "print(*[[int(float(v)) for v in pdf.pages[0].obj[k]] for k in "
                           "('/MediaBox', '/CropBox', '/BleedBox', '/TrimBox')])"),
              std::string(c.boxes) + "\n")
        << c.name;
  }
}

// Path segments continue from a current point, which only pl_GraphicTo, pl_Rect or
// pl_Circle gives and painting ends: a segment without one is refused with 3004 at the
// call; painting or clipping with no path writes nothing.
TEST(CallSequence, PathSegmentsNeedACurrentPoint) {
  pptest::TempDir dir;
  auto line = [](int code) { return Do([](PL_HANDLE d) { return pl_LineTo(d, 50, 50); }, code); };
  auto move = Do([](PL_HANDLE d) { return pl_GraphicTo(d, 10, 10); }, 0);
  auto close = [](int code) { return Do([](PL_HANDLE d) { return pl_ClosePath(d); }, code); };
  const Sequence sequences[] = {
      {"line_first", {Page(), line(3004), EndPage()}, 3004},
      {"curve_first", {Page(), Do([](PL_HANDLE d) { return pl_CurveTo(d, 1, 2, 3, 4, 5, 6); }, 3004), EndPage()}, 3004},
      {"curve_v_first", {Page(), Do([](PL_HANDLE d) { return pl_CurveTo_v(d, 1, 2, 3, 4); }, 3004), EndPage()}, 3004},
      {"curve_y_first", {Page(), Do([](PL_HANDLE d) { return pl_CurveTo_y(d, 1, 2, 3, 4); }, 3004), EndPage()}, 3004},
      {"close_first", {Page(), close(3004), EndPage()}, 3004},
      {"line_after_paint", {Page(), Fill(), line(3004), EndPage()}, 3004},
      {"line_after_clip",
       {Page(), move, line(0), Do([](PL_HANDLE d) { return pl_PathClip(d, nullptr, 0, PL_CLIP_NONZERO); }, 0),
        line(3004), EndPage()},
       3004},
      {"line_in_form_first", {BeginForm(), line(3004), EndForm(), Page(), PlaceForm(), EndPage()}, 3004},
      {"line_after_q_of_an_empty_path",
       {Page(), Do([](PL_HANDLE d) { return pl_PushState(d); }, 0), line(3004),
        Do([](PL_HANDLE d) { return pl_PopState(d); }, 0), EndPage()},
       3004},
      // Sound paths: segments after a start, after a rectangle, after a closed subpath.
      {"segments_after_a_start",
       {Page(), move, line(0), Do([](PL_HANDLE d) { return pl_CurveTo(d, 60, 60, 70, 50, 80, 40); }, 0),
        Do([](PL_HANDLE d) { return pl_CurveTo_v(d, 90, 30, 95, 20); }, 0),
        Do([](PL_HANDLE d) { return pl_CurveTo_y(d, 90, 10, 80, 10); }, 0), close(0), line(0), Paint(),
        Rect(), line(0), Do([](PL_HANDLE d) { return pl_Paint(d, PL_PAINT_STROKE); }, 0),
        Do([](PL_HANDLE d) { return pl_Circle(d, 50, 50, 20); }, 0), close(0),
        Do([](PL_HANDLE d) { return pl_Paint(d, PL_PAINT_CLOSE_FILL_STROKE); }, 0), EndPage()},
       0, 1},
      {"painting_and_clipping_without_a_path",
       {Page(), Paint(), Do([](PL_HANDLE d) { return pl_Paint(d, PL_PAINT_CLOSE_FILL_STROKE); }, 0),
        Do([](PL_HANDLE d) { return pl_Paint(d, PL_PAINT_NONE); }, 0),
        Do([](PL_HANDLE d) { return pl_PathClip(d, nullptr, 0, PL_CLIP_EVENODD); }, 0), Fill(), EndPage()},
       0, 1},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// A shading PDF does not allow is refused with 3058 at pl_CreateShading: an axial or
// radial one without a function or with Coords of another length, function counts that
// are neither one nor one per component, mesh bit widths outside PDF's sets, a Decode
// array of the wrong length and lattice rows the data cannot hold.
// The shadings PDF does not allow, each refused, then each type made as PDF asks.
std::vector<Sequence> MakeShadingSequences() {
  static const float kDecode[] = {0, 100, 0, 100, 0, 1, 0, 1, 0, 1};
  // Creates the shading of `type` with one function (types 1 to 3) or mesh data of 8-bit
  // coordinates and RGB components (4 to 7), as `change` alters it, and paints it.
  auto shade = [](int type, std::function<void(ShadingParams&)> change, int code) {
    return Do(
        [type, change](PL_HANDLE d) {
          // x, y -> (x, 0, 0) for type 1; t -> (t, 0, 0) for the others.
          static const std::string kCode = "{ pop 0 0 }";
          FunctionParams* f = nullptr;
          if (int rc = pl_InitFunction(d, type == 1 ? 4 : 2, type == 1 ? 2 : 1, 3, &f)) return rc;
          f->domain[1] = 1;
          if (type == 1) {
            f->domain[3] = f->range[1] = f->range[3] = f->range[5] = 1;
            f->data = reinterpret_cast<const uint8_t*>(kCode.data());
            f->dataLength = int32_t(kCode.size());
          } else {
            f->mask = 8 | 16;
            f->c1[0] = 1;
          }
          int32_t function = 0;
          int rc = pl_CreateFunction(d, f, &function);
          pl_FreeFunction(d, &f);
          if (rc) return rc;
          ShadingParams p{};
          p.shadingType = type;
          p.deviceKind = PL_CS_DEVICE_RGB;
          std::vector<uint8_t> mesh;
          auto point = [&mesh](uint8_t x, uint8_t y) { mesh.push_back(x), mesh.push_back(y); };
          auto red = [&mesh] { mesh.insert(mesh.end(), {255, 0, 0}); };
          if (type == 4)
            for (auto [x, y] : {std::pair<uint8_t, uint8_t>{0, 0}, {255, 0}, {0, 255}}) mesh.push_back(0), point(x, y), red();
          if (type == 5)
            for (auto [x, y] : {std::pair<uint8_t, uint8_t>{0, 0}, {255, 0}, {0, 255}, {255, 255}}) point(x, y), red();
          if (type >= 6) {
            mesh.push_back(0);
            const uint8_t edge[12][2] = {{0, 0},     {0, 85},    {0, 170},   {0, 255},   {85, 255}, {170, 255},
                                         {255, 255}, {255, 170}, {255, 85},  {255, 0},   {170, 0},  {85, 0}};
            for (const auto& e : edge) point(e[0], e[1]);
            if (type == 7) point(85, 85), point(85, 170), point(170, 170), point(170, 85);
            for (int i = 0; i < 4; ++i) red();
          }
          if (type <= 3) {
            p.functionCount = 1;
            p.functions = &function;
            p.coordsCount = type == 3 ? 6 : type == 2 ? 4 : 0;
            p.coords[2] = p.coords[5] = 50;
            // The function's unit square spread over the page.
            p.matrixFlag = type == 1;
            p.matrix[0] = p.matrix[3] = 100;
          } else {
            p.bitsPerFlag = 8;
            p.bitsPerCoordinate = 8;
            p.bitsPerComponent = 8;
            p.verticesPerRow = 2;
            p.decodeCount = 10;
            p.decode = kDecode;
            p.dataLength = int32_t(mesh.size());
            p.data = mesh.data();
          }
          change(p);
          int32_t id = 0;
          if (int made = pl_CreateShading(d, &p, &id)) return made;
          return pl_Shading(d, id);
        },
        code);
  };
  // Sequence names point into this list, which never moves its strings.
  static std::deque<std::string> names;
  auto named = [](std::string name) { return names.emplace_back(std::move(name)).c_str(); };
  auto keep = [](ShadingParams&) {};
  std::vector<Sequence> sequences;
  auto refused = [&](std::string name, int type, std::function<void(ShadingParams&)> change) {
    sequences.push_back({named(std::move(name)), {Page(), shade(type, change, 3058), EndPage()}, 3058});
  };
  refused("axial_without_function", 2, [](ShadingParams& p) { p.functionCount = 0; });
  refused("radial_without_function", 3, [](ShadingParams& p) { p.functionCount = 0; });
  refused("function_based_without_function", 1, [](ShadingParams& p) { p.functionCount = 0; });
  refused("axial_five_coords", 2, [](ShadingParams& p) { p.coordsCount = 5; });
  refused("axial_six_coords", 2, [](ShadingParams& p) { p.coordsCount = 6; });
  refused("radial_four_coords", 3, [](ShadingParams& p) { p.coordsCount = 4; });
  refused("axial_one_domain_value", 2, [](ShadingParams& p) { p.domainCount = 1; });
  refused("function_based_two_domain_values", 1, [](ShadingParams& p) { p.domainCount = 2; });
  refused("two_functions_for_three_components", 2, [](ShadingParams& p) {
    static const int32_t kTwo[] = {1, 1};
    p.functionCount = 2, p.functions = kTwo;
  });
  for (int32_t bits : {7, -1, 0, 3, 65536, INT_MIN, INT_MAX})
    refused("flag_bits_" + std::to_string(bits), 4, [bits](ShadingParams& p) { p.bitsPerFlag = bits; });
  for (int32_t bits : {-1, 0, 3, 64, 65536, INT_MIN, INT_MAX})
    refused("coordinate_bits_" + std::to_string(bits), 6,
            [bits](ShadingParams& p) { p.bitsPerCoordinate = bits; });
  for (int32_t bits : {-1, 0, 24, 32, 65536, INT_MIN, INT_MAX})
    refused("component_bits_" + std::to_string(bits), 7,
            [bits](ShadingParams& p) { p.bitsPerComponent = bits; });
  for (int32_t row : {-1, 0, 1, 5, 65536, INT_MIN, INT_MAX})
    refused("vertices_per_row_" + std::to_string(row), 5, [row](ShadingParams& p) { p.verticesPerRow = row; });
  refused("mesh_decode_short", 4, [](ShadingParams& p) { p.decodeCount = 8; });
  refused("mesh_without_decode", 5, [](ShadingParams& p) { p.decodeCount = 0, p.decode = nullptr; });
  // Every type made as PDF asks closes into a sound file.
  for (int type = 1; type <= 7; ++type)
    sequences.push_back({named("type_" + std::to_string(type) + "_painted"), {Page(), shade(type, keep, 0), EndPage()}, 0, 1});
  sequences.push_back({"lattice_with_bits_flag_unused",
                       {Page(), shade(5, [](ShadingParams& p) { p.bitsPerFlag = 7; }, 0), EndPage()}, 0, 1});
  return sequences;
}

const std::vector<Sequence>& ShadingSequences() {
  static const std::vector<Sequence> kSequences = MakeShadingSequences();
  return kSequences;
}

TEST(CallSequence, ShadingsPdfDoesNotAllowAreRefused) {
  pptest::TempDir dir;
  for (const Sequence& sequence : ShadingSequences())
    if (sequence.close != 0) Play(sequence, dir);
}

// Every type made as PDF asks closes into a sound file: one test each, so that ctest
// spreads the readers' work on them over its cores.
class CallSequenceShadings : public testing::TestWithParam<const Sequence*> {};

TEST_P(CallSequenceShadings, EveryTypeMadeAsAskedWritesASoundFile) {
  pptest::TempDir dir;
  Play(*GetParam(), dir);
}

std::vector<const Sequence*> SoundShadingSequences() {
  std::vector<const Sequence*> sound;
  for (const Sequence& sequence : ShadingSequences())
    if (sequence.close == 0) sound.push_back(&sequence);
  return sound;
}

INSTANTIATE_TEST_SUITE_P(Each, CallSequenceShadings, testing::ValuesIn(SoundShadingSequences()),
                         [](const testing::TestParamInfo<const Sequence*>& row) { return std::string(row.param->name); });

// sc and SC write the operands of the space in force in their own content stream; a
// form or pattern cell starts with none chosen (it is drawn in whatever is in force where
// it is placed), so there they need a space first (3047), and a Pattern space takes
// pl_SetPattern, not numbers (3052).
TEST(CallSequence, ColourOperandsFollowTheSpaceOfTheirContent) {
  pptest::TempDir dir;
  auto color = [](int mode, int code) {
    return Do([mode](PL_HANDLE d) { return pl_SetColor(d, mode, 0.2f, 0.4f, 0.6f, 0); }, code);
  };
  auto space = [](int32_t kind, int32_t op) {
    return Do(
        [kind, op](PL_HANDLE d) {
          ColorSpaceParams p{};
          p.kind = kind;
          p.patternBaseKind = PL_CS_NONE;
          p.calRgbWhite[0] = p.calRgbWhite[2] = 0.95f;
          p.calRgbWhite[1] = 1;
          p.calRgbGamma[0] = p.calRgbGamma[1] = p.calRgbGamma[2] = 1;
          int32_t id = 0;
          if (int rc = pl_LoadColorSpace(d, &p, &id)) return rc;
          return pl_SetColorSpace(d, id, op);
        },
        0);
  };
  const Sequence sequences[] = {
      {"sc_in_form_after_rgb_page", {Page(), color(12, 0), BeginForm(), color(14, 3047), EndForm(), PlaceForm(), EndPage()},
       3047},
      {"SC_in_cell", {Page(), BeginCell(0), color(15, 3047), Fill(), EndCell(0), EndPage()}, 3047},
      {"sc_in_form_outside_a_page", {BeginForm(), color(14, 3047), EndForm(), Page(), PlaceForm(), EndPage()}, 3047},
      {"sc_in_pattern_space", {Page(), space(PL_CS_PATTERN, 18), color(14, 3052), EndPage()}, 3052},
      {"second_sc_in_the_same_space", {Page(), space(PL_CS_CALRGB, 18), color(14, 0), color(14, 0), Fill(), EndPage()},
       0, 1},
      // Sound: the page's own DeviceGray, a space chosen in the form, device colours.
      {"sc_on_page_in_device_gray", {Page(), color(14, 0), color(15, 0), Fill(), EndPage()}, 0, 1},
      {"sc_in_form_after_its_space",
       {Page(), color(12, 0), BeginForm(), space(PL_CS_CALRGB, 18), color(14, 0), space(PL_CS_CALRGB, 19),
        color(15, 0), Fill(), EndForm(), PlaceForm(), EndPage()},
       0, 1},
      {"device_colours_in_form_and_cell",
       {Page(), color(8, 0), BeginForm(), color(8, 0), color(13, 0), Fill(), EndForm(), PlaceForm(), BeginCell(0),
        color(10, 0), Fill(), EndCell(0), EndPage()},
       0, 1},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// A link or outline item that goes to a name no pl_SetNames defined by the close fails
// the close as one to a missing page does: 3033 for a link, 3030 for an outline item.
TEST(CallSequence, NamesLinksAndOutlinesGoToMustBeDefined) {
  pptest::TempDir dir;
  auto named_link = [](const char* name) {
    return Do(
        [name](PL_HANDLE d) {
          if (int rc = pl_Annot_Bgn(d, 0, 0)) return rc;
          AnnotCommonParams c = LinkRect();
          if (int rc = pl_Annot_SetCommData(d, &c)) return rc;
          if (int rc = pl_Annot_SetLocalLink(d, name, nullptr)) return rc;
          return pl_Annot_End(d);
        },
        0);
  };
  auto named_outline = [](const char* name) {
    return Do([name](PL_HANDLE d) { return pl_AddOutline_Local(d, u"item", 0, 0, 0, 0, 0, 0, name, nullptr, 0); }, 0);
  };
  auto define = [](const char* name) {
    return Do(
        [name](PL_HANDLE d) {
          const DestParams first{2, {}, 1};
          return pl_SetNames(d, name, &first);
        },
        0);
  };
  const Sequence sequences[] = {
      {"link_to_undefined_name", {Page(), named_link("nowhere"), EndPage()}, 3033},
      {"link_on_kept_page_to_undefined_name", {Page(), EndPage(1), Link(1), AnnotEnd(), Page(), named_link("x"), EndPage()},
       3033},
      {"outline_to_undefined_name", {Page(), named_outline("nowhere"), EndPage()}, 3030},
      {"link_to_other_name", {Page(), define("there"), named_link("here"), EndPage()}, 3033},
      {"link_and_outline_to_defined_names",
       {Page(), named_link("there"), named_outline("there"), EndPage(), define("there")}, 0, 1},
  };
  for (const Sequence& sequence : sequences) Play(sequence, dir);
}

// A document page size without area is refused with 3046 before any file exists.
TEST(CallSequence, OpenRefusesAPageSizeWithoutArea) {
  pptest::TempDir dir;
  const std::array<std::array<float, 2>, 6> sizes = {{{0, 0}, {100, 0}, {0, 100}, {-100, 100}, {100, -100}, {-0.0f, 5}}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const std::string path = dir.file("no-area.pdf");
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    EXPECT_EQ(pl_OpenPdf(doc, path.c_str(), 0, width, height), 3046);
    // The fixed first line, then the parameters, their values and their range.
    const std::u16string message = pl_GetErrorMessage(doc);
    EXPECT_EQ(message.substr(0, message.find(u'\n')), u"Invalid Range Value Error");
    for (const char16_t* part : {u"pl_OpenPdf's width is ", u" and height ", u"above 0"})
      EXPECT_NE(message.find(part), std::u16string::npos) << testing::PrintToString(message);
    EXPECT_FALSE(pptest::FileExists(path));
    pl_Finish(&doc);
  }
  PL_HANDLE doc = nullptr;
  const std::string path = dir.file("small.pdf");
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 3, 3), 0);
  ASSERT_EQ(pl_CreatePage(doc), 0);
  EXPECT_EQ(CloseAndRead(doc, path, "print([float(v) for v in pdf.pages[0].MediaBox])"), "[0.0, 0.0, 3.0, 3.0]\n");
}

}  // namespace
