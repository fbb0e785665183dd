// Call sequences over the whole pl_* interface, as a careless program makes them: the
// input's front bytes pick the document options and then calls of every family, its
// back bytes their arguments from small tables of sound values and, now and then, odd
// ones. The calls meet every phase of the document: before the open, after a refused
// open, with pages, nodes, forms and cells open, after the close (a close with a page
// still open among them). A document whose close gives 0 must read back through the
// project's own reader: its page count right, and every object the cross-reference
// section lists, or any object names, present, parseable and, for a stream, decodable;
// and it must pass the strict check, which reads it as the strict readers do and holds
// every content stream to the operator rules. Such a document counted no failure, so
// each call it saw refused changed nothing: the sequence is played again without them,
// and that twin must make the same calls with the same results and write the same file.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "docforge.h"
#include "process.h"
#include "source_file.h"
#include "strict_pdf_check.h"

namespace {

// Files the calls name, made once per process in a private folder removed at exit.
struct Files {
  std::string folder, output, twin, color_bmp, mono_bmp, missing, attachment;
  ~Files() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Files& Paths() {
  static Files files;
  return files;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// An uncompressed BMP of width x height at 24 or 1 bit per pixel, written field by
// field in little-endian order.
std::vector<uint8_t> Bmp(uint32_t width, uint32_t height, uint16_t bits) {
  const uint32_t row = ((width * bits + 31) / 32) * 4;
  const uint32_t palette = bits == 1 ? 8 : 0;
  const uint32_t offset = 54 + palette;
  std::vector<uint8_t> b;
  auto u16 = [&b](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b.push_back('B'), b.push_back('M');
  u32(offset + row * height), u32(0), u32(offset);
  u32(40), u32(width), u32(height), u16(1), u16(bits), u32(0), u32(row * height), u32(2835), u32(2835), u32(0), u32(0);
  if (bits == 1) u32(0), u32(0xFFFFFF);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < row; ++x) b.push_back(uint8_t((x * 37 + y * 91) & 0xFF));
  return b;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kHuge = 3.4028235e38f;
constexpr float kSound[] = {0, 1, 5, 10, 20, 36.5f, 50, 100, 150, 300, 595};
constexpr float kOdd[] = {-50, -1, 0.0001f, 1e7f, kHuge, -kHuge, kNaN, std::numeric_limits<float>::infinity()};
constexpr const char16_t* kFaces[] = {u"DejaVu Sans", u"Liberation Sans", u"Liberation Serif", u"IPAGothic",
                                      u"DejaVu Serif", u""};
// A selector after a lone high surrogate, which no literal can hold.
constexpr char16_t kLoneSurrogate[] = {u'A', 0xFE00, 0xD842, 0};
constexpr const char16_t* kTexts[] = {u"Ab", u"Hello, world", u"\u65E5\u672C\u8A9E", u" ", u"x\u00E9\u2122",
                                      u"\U0001F600", u"\u845B\U000E0100\U00020B9F\uFE0F", kLoneSurrogate, u""};

// With PP_FUZZ_TRACE set, the first run prints each entry of kCalls it plays (its index)
// and what each library call in it gives, to read a finding as a list of calls.
bool Tracing() {
  static const bool tracing = std::getenv("PP_FUZZ_TRACE") != nullptr;
  return tracing;
}

// What each call of a sequence gave, in call order: the first run records it, and its
// twin run skips the calls the first run saw refused, giving what they gave.
struct Record {
  bool twin = false;
  std::vector<int> codes;
  size_t next = 0;
};

// The calls' shared state: the document and the handles the calls hand out.
struct Session {
  Session(FuzzedDataProvider& provider, Record& record) : in(provider), log(record) {}
  FuzzedDataProvider& in;
  Record& log;
  bool odd_arguments = false;  // when clear, every argument comes from the sound tables
  PL_HANDLE doc = nullptr;
  bool closed = false;  // a pl_ClosePdf gave 0: the file is written
  std::string path;     // the output file
  uint8_t y_down = 0;   // the open's flags

  // Every call of the sequence but the page-import calls: a refused call must leave the
  // document as it was, so the twin, which never makes it, goes on from the same state.
  // A call the twin makes gives there what it gave in the first run.
  template <typename F, typename... A>
  auto Call(F f, A... args) {
    if constexpr (std::is_void_v<decltype(f(doc, args...))>) {
      f(doc, args...);
    } else {
      if (log.twin) {
        if (log.next >= log.codes.size()) Diverged("the twin makes more calls");
        const int first = log.codes[log.next++];
        // After the close the file is final: the twin makes every call the first run made.
        if (closed) return f(doc, args...);
        if (first != 0) return first;
        const int rc = f(doc, args...);
        if (rc != 0) Diverged("a call refused only in the twin gives " + std::to_string(rc));
        return rc;
      }
      const int rc = f(doc, args...);
      log.codes.push_back(rc);
      if (Tracing()) std::fprintf(stderr, "  gives %d\n", rc);
      return rc;
    }
  }
  // The page-import calls: the twin makes them too, as their refusals may write (a page
  // whose resources were written before its contents failed).
  template <typename F, typename... A>
  int Always(F f, A... args) {
    return f(doc, args...);
  }
  [[noreturn]] static void Diverged(const std::string& what) {
    std::fprintf(stderr, "the twin without the refused calls diverged: %s\n", what.c_str());
    std::abort();
  }
  // What is open, so that a careful ending closes it in order: definitions innermost
  // last (-1 a form, else a cell's slot), the page, the nested Pages nodes, a field.
  std::vector<int> definitions;
  bool page_open = false, field_open = false;
  int nodes = 0;
  std::array<PL_IMAGE, 2> images{};
  std::array<TilingParams, 3> cells{};
  std::vector<FunctionParams*> blocks;
  PL_IMPORT import = nullptr;
  std::vector<int32_t> forms, patterns, shadings, functions, spaces;
  unsigned pages = 0;  // pages pl_CreatePage began

  bool Odd() { return odd_arguments && in.ConsumeIntegralInRange<int>(0, 9) == 0; }
  float F() { return Odd() ? in.PickValueInArray(kOdd) : in.PickValueInArray(kSound); }
  float Unit() { return Odd() ? in.PickValueInArray(kOdd) : in.ConsumeIntegralInRange<int>(0, 4) * 0.25f; }
  int32_t I(int32_t lo, int32_t hi) {
    if (Odd()) return in.PickValueInArray({-1, 0, 7, 4096, INT32_MIN, INT32_MAX});
    return in.ConsumeIntegralInRange<int32_t>(lo, hi);
  }
  // The count of an array of n items the call is given: at most n, or now and then
  // negative, never more than the array holds.
  int32_t Count(int32_t n) { return Odd() ? -1 : in.ConsumeIntegralInRange<int32_t>(0, n); }
  // One of the ids a kind of call handed out, or now and then one nothing handed out.
  int32_t Id(const std::vector<int32_t>& ids) {
    if (ids.empty() || Odd()) return in.PickValueInArray({0, 1, 2, 99, -1});
    return ids[in.ConsumeIntegralInRange<size_t>(0, ids.size() - 1)];
  }
  const char16_t* Text() { return in.PickValueInArray(kTexts); }
  size_t Slot(size_t n) { return in.ConsumeIntegralInRange<size_t>(0, n - 1); }
  DestParams Dest() {
    DestParams d{};
    d.kind = I(1, 8);
    for (float& c : d.coords) c = in.ConsumeBool() ? F() : kHuge;
    d.page = I(0, 4);
    return d;
  }
  FontRequest Font() {
    FontRequest f{};
    std::u16string face = in.PickValueInArray(kFaces);
    face.copy(f.face, std::min<size_t>(face.size(), 79));
    f.flags = in.ConsumeIntegral<uint8_t>() & 0xFE;
    f.weight = in.PickValueInArray({400, 700, 100});
    f.size = Odd() ? F() : in.PickValueInArray({6.0f, 12.0f, 30.0f});
    f.colorMode = in.PickValueInArray({4096, 4097, 4098});
    f.color[0] = Unit();
    for (PL_Decoration& d : f.decorations) {
      d.type = I(0, 10);
      d.width = 1;
    }
    return f;
  }
  AnnotCommonParams Common() {
    AnnotCommonParams c{};
    c.mask = in.ConsumeIntegralInRange<uint32_t>(0, 3);
    c.rect[0] = F(), c.rect[1] = F(), c.rect[2] = F() + 20, c.rect[3] = F() + 20;
    c.color[0] = Unit();
    c.border.style = in.ConsumeIntegralInRange<uint32_t>(0, 4);
    c.border.width = F();
    c.contents = in.ConsumeBool() ? Text() : nullptr;
    c.flags = I(0, 32);
    c.highlight = I(0, 3);
    return c;
  }
};

using Call = void (*)(Session&);

// The calls that end what is open, keeping the session's record of it.
void ClosePage(Session& s, bool keep) {
  // A page refused for a definition still open stays open; any other failure ends it.
  if (s.Call(pl_ClosePage, keep) != 3027) s.page_open = false;
}

void EndCell(Session& s, size_t slot) {
  int32_t id = 0;
  const int rc = s.Call(pl_EndPattern1, &s.cells[slot], &id);
  if (rc == 0) s.patterns.push_back(id);
  // The cell ends also after a failure, unless it was not the one being drawn.
  if (rc != 3027 && !s.definitions.empty() && s.definitions.back() == int(slot)) s.definitions.pop_back();
}

void EndForm(Session& s) {
  int32_t number = 0;
  const int rc = s.Call(pl_EndForm, &number);
  if (rc == 0) s.forms.push_back(number);
  if (rc != 3062 && !s.definitions.empty() && s.definitions.back() == -1) s.definitions.pop_back();
}

// The open, now and then with a page size without area, which it refuses, and the close.
void OpenDocument(Session& s) {
  const float width = s.Odd() ? s.in.PickValueInArray({0.0f, -100.0f, 100.0f}) : 595;
  const float height = s.Odd() ? s.in.PickValueInArray({0.0f, -100.0f}) : 842;
  s.Call(pl_OpenPdf, s.path.c_str(), s.y_down, width, height);
}

void CloseDocument(Session& s) {
  if (s.Call(pl_ClosePdf) == 0) s.closed = true;
}

// A calculator program from a small grammar: numbers, the calculator's operators, nested
// procedures before if and ifelse; now and then an unknown word or a brace too few or too
// many, which pl_CreateFunction refuses.
std::string CalculatorProgram(Session& s) {
  static constexpr const char* kWords[] = {"dup", "pop", "exch", "add", "mul", "sub", "neg", "abs", "2 copy", "1 index",
                                           "3 1 roll", "0.5", "1", "-2", "1e-1", "sqrt", "sin", "cvr", "gt", "not"};
  std::string program = s.Odd() ? "" : "{";
  int depth = 0;
  for (int n = s.in.ConsumeIntegralInRange(0, 12); n > 0; --n) {
    switch (s.in.ConsumeIntegralInRange(0, 9)) {
      case 0:
        if (depth < 3) {
          program += " {";
          ++depth;
        }
        break;
      case 1:
        if (depth > 0) {
          program += s.in.ConsumeBool() ? " } if" : " } { 1 } ifelse";
          --depth;
        }
        break;
      case 2: program += s.Odd() ? " foo" : " 0"; break;
      default: program += std::string(" ") + s.in.PickValueInArray(kWords); break;
    }
  }
  for (; depth > 0; --depth) program += " } if";
  if (!s.Odd()) program += " }";
  return program;
}

// pl_InitFunction's block for a function of `type`, filled with sound values, of input
// and output counts that may not fit where the function is used.
void MakeFunction(Session& s, int32_t type) {
  const int32_t m = type == 2 ? 1 : s.in.ConsumeIntegralInRange(1, 3);
  const int32_t n = s.in.PickValueInArray({1, 2, 3, 4});
  FunctionParams* p = nullptr;
  if (s.Call(pl_InitFunction, type, m, s.Odd() ? -1 : n, &p) != 0 || !p) return;
  s.blocks.push_back(p);
  for (int32_t i = 0; i < 2 * p->m && type != 3; ++i) p->domain[i] = float(i % 2);
  p->domain[1] = 1;
  for (int32_t i = 0; i < 2 * p->n && p->range; ++i) p->range[i] = float(i % 2);
  // 2 x 2 x 2 samples of 4 values at 8 bits at most.
  static const uint8_t kSamples[32] = {0, 64, 128, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120,
                                       255, 0, 128, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31};
  const std::string program = CalculatorProgram(s);
  if (type == 0) {
    for (int32_t i = 0; i < p->m; ++i) p->size[i] = 2;
    p->bitsPerSample = 8;
    p->data = kSamples;
    p->dataLength = s.Odd() ? 1 : int32_t(sizeof kSamples);
  } else if (type == 2) {
    p->mask = s.in.ConsumeIntegralInRange(0, 63);
    if (p->c1) p->c1[0] = 1;
  } else if (type == 3) {
    for (int32_t i = 0; i < m; ++i) {
      p->functions[i] = s.Id(s.functions);
      p->encode[2 * i + 1] = 1;
      if (i + 1 < m) p->bounds[i] = float(i + 1) / float(m);
    }
  } else if (type == 4) {
    p->data = reinterpret_cast<const uint8_t*>(program.data());
    p->dataLength = int32_t(program.size());
  }
  int32_t id = 0;
  if (s.Call(pl_CreateFunction, p, &id) == 0) s.functions.push_back(id);
  // The program is the caller's and goes now; the block does not keep it.
  if (type == 4) p->data = nullptr;
}

const Call kCalls[] = {
    // Pages and boxes.
    [](Session& s) {
      if (s.Call(pl_CreatePage) != 0) return;
      s.pages += 1;
      s.page_open = true;
    },
    [](Session& s) { ClosePage(s, s.in.ConsumeBool()); },
    [](Session& s) { s.nodes += s.Call(pl_CreatePages) == 0; },
    [](Session& s) { s.nodes -= s.Call(pl_ClosePages) == 0; },
    [](Session& s) { s.Call(pl_SetPagePaper, s.F() + 50, s.F() + 50); },
    [](Session& s) { s.Call(pl_SetCropOffset, s.F(), s.F(), s.F(), s.F()); },
    [](Session& s) { s.Call(pl_SetBleedOffset, s.F(), s.F(), s.F(), s.F()); },
    [](Session& s) { s.Call(pl_SetCropBox, s.F(), s.F(), s.F() + 100, s.F() + 100, s.in.ConsumeBool()); },
    // Graphics state, line style, paths.
    [](Session& s) { s.Call(pl_PushState); },
    [](Session& s) { s.Call(pl_PopState); },
    [](Session& s) { s.Call(pl_SetLineWidth, s.F()); },
    [](Session& s) { s.Call(pl_SetLineCap, s.I(0, 2)); },
    [](Session& s) { s.Call(pl_SetLineJoin, s.I(0, 2)); },
    [](Session& s) { s.Call(pl_SetMiterLimit, s.F()); },
    [](Session& s) {
      const float dashes[] = {3, s.F(), 1};
      LineType t{s.Count(3), dashes, s.F()};
      s.Call(pl_SetLineType, &t);
    },
    [](Session& s) { s.Call(pl_SetIntent, s.I(1, 4)); },
    [](Session& s) {
      ExtGStateParams p{};
      p.mask = s.in.ConsumeIntegralInRange(0, 4095);
      p.blendMode = s.I(0, 15);
      p.strokeAlpha = s.Unit(), p.fillAlpha = s.Unit();
      p.renderingIntent = s.I(1, 4);
      p.flatness = s.F(), p.smoothness = s.Unit();
      s.Call(pl_SetGraphState, p);
    },
    [](Session& s) { s.Call(pl_GraphicTo, s.F(), s.F()); },
    [](Session& s) { s.Call(pl_LineTo, s.F(), s.F()); },
    [](Session& s) { s.Call(pl_CurveTo, s.F(), s.F(), s.F(), s.F(), s.F(), s.F()); },
    [](Session& s) { s.Call(pl_CurveTo_v, s.F(), s.F(), s.F(), s.F()); },
    [](Session& s) { s.Call(pl_CurveTo_y, s.F(), s.F(), s.F(), s.F()); },
    [](Session& s) { s.Call(pl_Rect, s.F(), s.F(), s.F(), s.F()); },
    [](Session& s) { s.Call(pl_ClosePath); },
    [](Session& s) { s.Call(pl_Circle, s.F(), s.F(), s.F()); },
    [](Session& s) { s.Call(pl_Paint, s.Odd() ? 410 : s.in.ConsumeIntegralInRange(400, 409)); },
    [](Session& s) {
      const float points[] = {0, 0, s.F(), 0, s.F(), s.F()};
      s.Call(pl_PathClip, s.Odd() ? nullptr : points, s.Count(3), s.I(500, 501));
    },
    [](Session& s) { s.Call(pl_SetCm, s.F(), 0, 0, s.F(), s.F(), s.F()); },
    // Colour, colour spaces, functions, shadings, patterns.
    [](Session& s) { s.Call(pl_SetColor, s.I(8, 15), s.Unit(), s.Unit(), s.Unit(), s.Unit()); },
    [](Session& s) {
      ColorSpaceParams p{};
      p.kind = s.I(4096, 4104);
      p.patternBaseKind = s.in.PickValueInArray({4096, 4097, 4098, 4105});
      p.patternBaseId = s.Id(s.spaces);
      for (float& v : p.calGrayWhite) v = 0.95f;
      p.calGrayWhite[1] = 1;
      p.calGrayGamma = 1;
      for (float& v : p.calRgbWhite) v = 0.95f;
      p.calRgbWhite[1] = 1;
      for (float& v : p.calRgbGamma) v = 1;
      p.calRgbMatrix[0] = p.calRgbMatrix[4] = p.calRgbMatrix[8] = 1;
      p.labFlags = s.in.ConsumeBool();
      p.labWhite[0] = 0.95f, p.labWhite[1] = 1, p.labWhite[2] = 1.09f;
      p.labRange[0] = -100, p.labRange[1] = 100, p.labRange[2] = -100, p.labRange[3] = 100;
      p.colorant = s.Odd() ? nullptr : u"Spot";
      p.alternateKind = s.in.PickValueInArray({4096, 4097, 4098});
      p.alternateId = s.in.ConsumeBool() ? s.Id(s.spaces) : 0;
      p.tint[0] = s.Unit();
      p.tintFunction = s.in.ConsumeBool() ? s.Id(s.functions) : 0;
      int32_t id = 0;
      if (s.Call(pl_LoadColorSpace, &p, &id) == 0) s.spaces.push_back(id);
    },
    [](Session& s) { s.Call(pl_SetColorSpace, s.Odd() ? s.I(4096, 4099) : s.Id(s.spaces), s.I(18, 19)); },
    [](Session& s) { s.Call(pl_SetDefaultColorSpace, s.I(0, 2), int(s.Id(s.spaces))); },
    [](Session& s) { MakeFunction(s, s.in.PickValueInArray({0, 2, 3, 4, 1})); },
    [](Session& s) {
      // Mesh vertices of 8-bit coordinates and components, flags included: enough bytes
      // for a patch of any type, read as the widths chosen below say.
      static const uint8_t kMesh[64] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 255, 255};
      static const float kDecode[10] = {0, 100, 0, 100, 0, 1, 0, 1, 0, 1};
      ShadingParams p{};
      p.shadingType = s.I(1, 7);
      p.deviceKind = s.in.PickValueInArray({4096, 4097, 4098});
      p.colorSpace = s.in.ConsumeBool() ? s.Id(s.spaces) : 0;
      p.domainCount = s.in.ConsumeIntegralInRange(0, 4);
      p.domain[1] = p.domain[3] = 1;
      p.coordsCount = s.Odd() ? s.in.ConsumeIntegralInRange(0, 6) : p.shadingType == 3 ? 6 : 4;
      p.coords[2] = s.F(), p.coords[3] = s.F(), p.coords[5] = s.F();
      p.extend[0] = s.in.ConsumeBool();
      // Bit widths and rows: PDF's values, now and then one it does not allow.
      auto width = [&s](std::initializer_list<int32_t> allowed) {
        return s.Odd() ? s.in.PickValueInArray({-1, 0, 3, 7, 65536, INT32_MIN, INT32_MAX})
                       : *(allowed.begin() + s.in.ConsumeIntegralInRange<size_t>(0, allowed.size() - 1));
      };
      p.bitsPerFlag = width({2, 4, 8});
      p.bitsPerCoordinate = width({1, 2, 4, 8, 12, 16, 24, 32});
      p.bitsPerComponent = width({1, 2, 4, 8, 12, 16});
      p.verticesPerRow = width({2, 3});
      p.decodeCount = s.in.PickValueInArray({4, 6, 10});
      p.decode = kDecode;
      p.dataLength = s.in.ConsumeIntegralInRange<int32_t>(0, sizeof kMesh);
      p.data = kMesh;
      const int32_t function = s.Id(s.functions);
      p.functionCount = s.Count(1);
      p.functions = &function;
      int32_t id = 0;
      if (s.Call(pl_CreateShading, &p, &id) == 0) s.shadings.push_back(id);
    },
    [](Session& s) { s.Call(pl_Shading, s.Id(s.shadings)); },
    [](Session& s) {
      ShadingPatternParams p{s.Id(s.shadings), s.in.ConsumeBool(), {1, 0, 0, 1, s.F(), s.F()}};
      int32_t id = 0;
      if (s.Call(pl_CreatePattern2, &p, &id) == 0) s.patterns.push_back(id);
    },
    [](Session& s) {
      TilingParams& cell = s.cells[s.Slot(s.cells.size())];
      if (cell.target) return;  // the library's own until the cell ends
      cell = TilingParams{};
      cell.paintType = s.in.ConsumeIntegralInRange(1, 2);
      cell.tilingType = s.I(1, 3);
      cell.bbox[2] = s.F() + 1, cell.bbox[3] = s.F() + 1;
      cell.xStep = s.F() + 1, cell.yStep = s.F() + 1;
      cell.matrixFlag = s.in.ConsumeBool();
      cell.matrix[0] = cell.matrix[3] = 1;
      if (s.Call(pl_BgnPattern1, &cell) == 0) s.definitions.push_back(int(&cell - s.cells.data()));
    },
    [](Session& s) { EndCell(s, s.Slot(s.cells.size())); },
    [](Session& s) {
      ColorValues c{0, {s.Unit(), s.Unit(), s.Unit(), s.Unit()}};
      s.Call(pl_SetPattern, s.Id(s.patterns), s.I(16, 17), s.Odd() ? nullptr : &c);
    },
    // Forms.
    [](Session& s) {
      if (s.Call(pl_BgnForm, s.F(), s.F(), s.F() + 10, s.F() + 10) == 0) s.definitions.push_back(-1);
    },
    [](Session& s) { EndForm(s); },
    [](Session& s) { s.Call(pl_PutForm, s.Id(s.forms), s.F(), s.F(), s.F(), s.F()); },
    // Images.
    [](Session& s) {
      PL_IMAGE& image = s.images[s.Slot(s.images.size())];
      if (image) s.Call(pl_FinishImage, &image);
      image = nullptr;
      if (s.Call(s.in.ConsumeBool() ? pl_InitImage : pl_InitImageMask, &image) != 0) return;
      const Files& f = Paths();
      const std::string& path = s.Odd() ? f.missing : s.in.ConsumeBool() ? f.color_bmp : f.mono_bmp;
      if (s.in.ConsumeBool()) s.Call(pl_OpenImage, path.c_str(), image);
      else s.Call(pl_OpenImageWithMask, path.c_str(), f.mono_bmp.c_str(), image);
    },
    [](Session& s) {
      PL_IMAGE image = s.images[s.Slot(s.images.size())];
      if (image) s.Call(pl_PutImage, image, s.F(), s.F(), s.F(), s.F());
    },
    [](Session& s) {
      PL_IMAGE image = s.images[s.Slot(s.images.size())];
      if (image) s.Call(pl_CloseImage, image);
    },
    [](Session& s) {
      PL_IMAGE& image = s.images[s.Slot(s.images.size())];
      s.Call(pl_FinishImage, &image);
      image = nullptr;
    },
    [](Session& s) {
      PL_IMAGE image = s.images[s.Slot(s.images.size())];
      if (image) s.Call(pl_ColorizeImage, image, s.Id(s.spaces));
    },
    [](Session& s) {
      CompressOptions2 c{s.I(-1, 4), s.I(0, 100), s.I(-1, 4), s.I(0, 100), s.I(0, 4), s.in.ConsumeBool()};
      s.Call(pl_PutCompressOpt2, &c);
      // Down-sampling of every class by every method, at resolutions that images placed
      // at a few points reach.
      DownsampleOptions d{{s.I(0, 3), s.I(0, 600), s.I(1, 300)}, {s.I(0, 3), s.I(0, 600), s.I(1, 300)},
                          {s.I(0, 3), s.I(0, 600), s.I(1, 300)}};
      s.Call(pl_PutDownSampling, &d);
    },
    // Text.
    [](Session& s) {
      FontRequest f = s.Font();
      s.Call(pl_SetFont, &f);
    },
    [](Session& s) { s.Call(pl_SetTextParas, s.in.PickValueInArray({100, 102, 103, 104, 105, 106, 99}), s.F()); },
    [](Session& s) { s.Call(pl_TextTo, s.F(), s.F()); },
    [](Session& s) { s.Call(pl_NextLine); },
    [](Session& s) { s.Call(pl_SetTm, 1, 0, 0, 1, s.F(), s.F()); },
    [](Session& s) { s.Call(pl_SetWriteDirect, s.I(0, 2), s.I(0, 1)); },
    [](Session& s) { s.Call(pl_ShowTextU, s.Odd() ? nullptr : s.Text()); },
    [](Session& s) {
      const ClusterRecord clusters[] = {{0, 0}, {1, 1}};
      const char16_t* text = s.Text();
      s.Call(pl_ShowTextU2, text, text, s.Count(2), clusters);
    },
    [](Session& s) {
      const uint32_t glyphs[] = {(600u << 16) | 36, (500u << 16) | 68};
      const ClusterRecord clusters[] = {{0, 0}, {1, 1}};
      s.Call(pl_ShowTextGI, u"Ab", s.Count(2), glyphs, s.in.ConsumeIntegralInRange(0, 2), clusters);
    },
    [](Session& s) {
      float width = 0;
      s.Call(pl_GetStrWidthU, s.Text(), &width);
      s.Call(pl_GetCharWidth, 'A', &width);
    },
    [](Session& s) {
      char16_t name[80] = {};
      uint16_t missing = 0;
      s.Call(pl_GetCurAssignedFont, name);
      s.Call(pl_GetMissGlyphChar, &missing);
    },
    [](Session& s) { s.Call(pl_PutMissGlyphOpt, s.in.ConsumeBool()); },
    // Destinations, outlines, annotations, fields.
    [](Session& s) {
      DestParams d = s.Dest();
      s.Call(pl_PutOpenAction, &d);
    },
    [](Session& s) {
      DestParams d = s.Dest();
      s.Call(pl_SetNames, s.in.PickValueInArray<const char*>({"a", "b", "chapter"}), &d);
    },
    [](Session& s) {
      DestParams d = s.Dest();
      s.Call(s.in.ConsumeBool() ? pl_AddOutlineLevel : pl_AddOutline, s.Odd() ? nullptr : &d, s.Text(),
                                                               s.in.ConsumeBool());
    },
    [](Session& s) {
      DestParams d = s.Dest();
      s.Call(pl_AddOutline_Local, s.Text(), 0, s.Unit(), s.Unit(), s.Unit(), 0, s.I(0, 3),
                          s.in.ConsumeBool() ? "a" : "", &d, s.in.ConsumeBool());
    },
    [](Session& s) {
      DestParams d = s.Dest();
      s.Call(pl_AddOutlineLevel_Remote, s.Text(), 0, 0, 0, 0, 0, 0, s.I(1, 3), u"other.pdf", "", &d,
                                s.in.ConsumeBool(), s.I(0, 2));
    },
    [](Session& s) { s.Call(pl_CloseOutlineLevel); },
    [](Session& s) { s.Call(pl_Annot_Bgn, s.I(0, 18), s.in.ConsumeBool() ? 0 : s.I(1, 4)); },
    [](Session& s) {
      AnnotCommonParams c = s.Common();
      s.Call(pl_Annot_SetCommData, &c);
    },
    [](Session& s) { s.Call(pl_Annot_SetLinkOther, u"https://example.org/", s.I(1, 3), s.I(0, 2)); },
    [](Session& s) {
      DestParams d = s.Dest();
      s.Call(pl_Annot_SetLocalLink, s.in.ConsumeBool() ? "a" : "", &d);
    },
    [](Session& s) {
      DestParams d = s.Dest();
      s.Call(pl_Annot_SetRemoteLink, u"other.pdf", "", &d, s.I(0, 2));
    },
    [](Session& s) { s.Call(pl_Annot_SetLinkSrc, u"key"); },
    [](Session& s) {
      LinkDestParams p{u"key", s.Dest()};
      s.Call(pl_Annot_SetLinkDest, &p);
    },
    [](Session& s) { s.Call(pl_Annot_End); },
    [](Session& s) {
      PopupRectParams popup{{s.F(), s.F(), s.F() + 10, s.F() + 10}, 1};
      MarkupParams m{s.in.ConsumeIntegralInRange(0u, 1u), s.in.ConsumeBool() ? &popup : nullptr, u"title", s.Unit(),
                     u"subject"};
      AnnotIconParams icon{"Note"};
      SquareAnnotParams square{{1, {s.Unit(), 0, 0, 0}}, {1, 1, 1, 1}, s.I(0, 1), 1};
      const float points[] = {10, 10, 40, 40, 70, 10, 10, 70};
      QuadAnnotParams quads{s.Count(1), points};
      const InkStroke stroke{s.Count(4), points};
      InkAnnotParams ink{s.Count(1), &stroke};
      PolygonAnnotParams polygon{s.Count(4), points, {}, {}, 0, 0};
      LineAnnotParams line{{10, 10, s.F(), s.F()}, {}, s.I(0, 8), s.I(0, 8), {}};
      CaretAnnotParams caret{{1, 1, 1, 1}, s.I(0, 1)};
      switch (s.in.ConsumeIntegralInRange(0, 10)) {
        case 0: s.Call(pl_Annot_SetText, &icon, &m); break;
        case 1: s.Call(pl_Annot_SetStamp, &icon, &m); break;
        case 2: s.Call(pl_Annot_SetSquare, &square, &m); break;
        case 3: s.Call(pl_Annot_SetCirle, &square, &m); break;
        case 4: s.Call(pl_Annot_SetHighlight, &quads, &m); break;
        case 5: s.Call(pl_Annot_SetStrike, &quads, nullptr); break;
        case 6: s.Call(pl_Annot_SetInk, &ink, &m); break;
        case 7: s.Call(pl_Annot_SetPolygon, &polygon, &m); break;
        case 8: s.Call(pl_Annot_SetLine, &line, &m); break;
        case 9: s.Call(pl_Annot_SetCaret, &caret, &m); break;
        default: {
          PopupTextParams text{u"popup"};
          s.Call(pl_Annot_SetPopUp, &popup, &text);
        }
      }
    },
    [](Session& s) {
      AttFileParams p{s.Odd() ? Paths().missing.c_str() : Paths().attachment.c_str(), "Paperclip"};
      s.Call(pl_Annot_SetAttFile, &p, nullptr);
    },
    [](Session& s) {
      FreeTextParams p{s.Font(), s.I(0, 2)};
      s.Call(pl_Annot_SetFText, &p, nullptr);
    },
    [](Session& s) { s.field_open |= s.Call(pl_AcroForm_Bgn, s.I(0, 1)) == 0; },
    [](Session& s) {
      WidgetCommonData w{};
      w.flags = s.in.ConsumeIntegralInRange(0u, 7u);
      w.rect[0] = s.F(), w.rect[1] = s.F(), w.rect[2] = s.F() + 30, w.rect[3] = s.F() + 12;
      w.name = s.in.PickValueInArray<const char16_t*>({u"name", u"other", nullptr});
      w.value = s.Text();
      w.border.width = 1;
      s.Call(pl_AcroForm_SetWCommData, &w);
    },
    [](Session& s) {
      TextFieldData t{};
      t.quadding = s.I(0, 2);
      t.font = s.Font();
      t.maxLength = s.I(0, 20);
      t.multiline = s.in.ConsumeBool();
      t.password = s.in.ConsumeBool();
      s.Call(pl_AcroForm_SetTextField, &t);
    },
    [](Session& s) { s.field_open = s.field_open && s.Call(pl_AcroForm_End) != 0; },
    // Page import from a PDF the project keeps as a reader sample.
    [](Session& s) {
      if (s.import) s.Always(pl_ImpPdf_Finish, &s.import);
      if (s.Always(pl_ImpPdf_Initial, PP_IMPORT_SOURCE, &s.import) != 0) return;
      s.Always(pl_ImpPdf_Check, s.import);
      s.Always(pl_ImpPdf_SetPgNo, s.import, s.I(1, 2));
    },
    [](Session& s) {
      if (!s.import) return;
      if (s.in.ConsumeBool()) s.Always(pl_ImpPdf_Do, s.import, s.F(), s.F(), s.F(), s.F());
      else s.Always(pl_ImpPdf_DoEx, s.import, s.F(), s.F(), s.F(), s.F(), 0, 0, s.F(), s.F());
    },
    // Fonts finished while the document still shows text, draws fields and keeps pages.
    [](Session& s) { s.Call(pl_FinishFonts); },
    // The document's own life in any phase: an open, a close with a page, a node, a form
    // or a cell still open, the version after the open.
    [](Session& s) { OpenDocument(s); },
    [](Session& s) { CloseDocument(s); },
    [](Session& s) { s.Call(pl_SetPdfVersion, s.I(0, 2)); },
};

// Whether the filter list names an image codec, whose data the page reader passes on
// without decoding; run-length data (docforge's image samples) it decodes like the rest.
bool ImageCodec(const FOLIANT::PdfObject& filter) {
  bool codec = false;
  auto check = [&codec](const FOLIANT::PdfObject& name) {
    for (const char* c : {"CCITTFaxDecode", "DCTDecode", "JPXDecode"}) codec |= name.IsName(c);
  };
  if (filter.array) filter.array->ForEach(check);
  else check(filter);
  return codec;
}

// The output read back: the page count and every object reachable from the trailer,
// together with every object the cross-reference section lists.
void CheckDocument(const std::string& path, unsigned pages) {
  FOLIANT::CSourFile source(path);
  if (source.Open() != 0) {
    std::fprintf(stderr, "closed with 0, but the reader cannot open it\n");
    std::abort();
  }
  if (source.pages().size() != std::max(pages, 1u)) {
    std::fprintf(stderr, "closed with 0 after %u pages, but it has %zu\n", pages, source.pages().size());
    std::abort();
  }
  std::set<uint32_t> seen;
  std::vector<FOLIANT::ObjectId> todo;
  for (const auto& [number, entry] : source.xref())
    if (entry.type != FOLIANT::XrefType::kFree) todo.push_back({number, number == 0 ? 65535u : 0u});
  auto visit = [&todo](const FOLIANT::PdfObject& value, auto&& self) -> void {
    if (value.kind == FOLIANT::ObjKind::kRef) todo.push_back(value.ref);
    if (value.array) value.array->ForEach([&](const FOLIANT::PdfObject& item) { self(item, self); });
    if (value.dict)
      for (const auto& [key, item] : value.dict->entries) self(item, self);
  };
  for (const auto& [key, value] : source.trailer().entries) visit(value, visit);
  while (!todo.empty()) {
    const FOLIANT::ObjectId id = todo.back();
    todo.pop_back();
    if (!seen.insert(id.num).second) continue;
    const auto entry = source.xref().find(id.num);
    FOLIANT::PdfObject object;
    if (entry == source.xref().end() || entry->second.type == FOLIANT::XrefType::kFree ||
        !source.LoadObject(id, object) || object.IsNull()) {
      std::fprintf(stderr, "closed with 0, but object %u %u is missing or unreadable\n", id.num, id.gen);
      std::abort();
    }
    if (object.kind == FOLIANT::ObjKind::kStream) {
      std::string decoded;
      const int rc = source.DecodeStream(object, decoded);
      if (rc != 0 && !(rc == FOLIANT::kReaderBadFilter && ImageCodec(source.Resolve(object.Get("Filter"))))) {
        std::fprintf(stderr, "closed with 0, but stream %u %u does not decode\n", id.num, id.gen);
        std::abort();
      }
    }
    visit(object, visit);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Files& f = Paths();
  const char* tmp = std::getenv("TMPDIR");
  f.folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pp-fuzz-docforge-" + std::to_string(getpid());
  std::error_code ignored;
  std::filesystem::create_directories(f.folder + "/fonts", ignored);
  // The font service keeps its per-user cache here, never in the user's home.
  setenv("FONTWELL_CACHE_FOLDER", (f.folder + "/fonts").c_str(), 0);
  f.output = f.folder + "/out.pdf";
  f.twin = f.folder + "/twin.pdf";
  f.color_bmp = f.folder + "/color.bmp";
  f.mono_bmp = f.folder + "/mono.bmp";
  f.missing = f.folder + "/missing.bmp";
  f.attachment = f.folder + "/note.txt";
  WriteBytes(f.color_bmp, Bmp(5, 3, 24));
  WriteBytes(f.mono_bmp, Bmp(5, 3, 1));
  WriteBytes(f.attachment, {'n', 'o', 't', 'e', '\n'});
  return 0;
}

namespace {

// The bytes of a written file with what differs between two runs of the same calls
// replaced by fixed text: the identifier (made from the time and random bytes), the dates
// and the subset tags (counted on through the process).
std::string Normalized(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  bytes = std::regex_replace(bytes, std::regex("/ID \\[<[0-9A-Fa-f]*> ?<[0-9A-Fa-f]*>\\]"), "/ID [<><>]");
  bytes = std::regex_replace(bytes, std::regex("\\(D:[0-9]{14}[^)]*\\)"), "(D:)");
  return std::regex_replace(bytes, std::regex("/[A-Z]{6}\\+"), "/AAAAAA+");
}

// One run of the sequence on a new document at `path`. Gives whether a close gave 0 (the
// file is written), the pages begun and whether the file can be compared with a twin's
// (not encrypted, no object streams, whose compressed dictionaries hold the dates).
bool Play(const uint8_t* data, size_t size, Record& log, const std::string& path, unsigned* pages,
          bool* comparable) {
  FuzzedDataProvider in(data, size);
  Session s(in, log);
  if (pl_Initial(&s.doc, nullptr) != 0) return false;
  // Options before the file opens: version, object streams, ASCII output, compression,
  // encryption (an owner password only, so the file reads back without one).
  // The input's front bytes choose the options, the ending and the calls, one byte each;
  // the arguments come from its back, so a sequence reads as a list of calls.
  auto front = [&in]() -> uint8_t {
    const std::vector<uint8_t> byte = in.ConsumeBytes<uint8_t>(1);
    return byte.empty() ? 0 : byte[0];
  };
  const uint8_t options = front();
  const uint8_t mode = front();
  const bool careful_ending = mode & 1;
  // About half the sequences take odd arguments now and then, the others none.
  s.odd_arguments = mode & 2;
  s.Call(pl_SetPdfVersion, options % 3);
  if (options & 4) s.Call(pl_SetObjOpt, 1);
  if (options & 8) s.Call(pl_PutASCIIFilter, 1);
  if (options & 16) {
    CompressOptions c{-1, 1, 75};
    s.Call(pl_PutCompressOpt, &c);
  }
  if (options & 32) {
    EncryptOptions e{};
    e.ownerPassword[0] = 'o';
    e.permissions = ~4;
    e.keyLength = in.PickValueInArray({40, 128, 56});
    s.Call(pl_PutEncryptOpt, &e);
  }
  *comparable = !(options & (4 | 32));
  if (options & 64) {
    PL_DocInfo info{u"author", nullptr, u"\u65E5\u672C", nullptr, u"k"};
    s.Call(pl_SetDocInfo, &info);
    s.Call(pl_PutPageLabelOpt, 0, in.ConsumeIntegralInRange(0, 5), u"p-", 1);
    s.Call(pl_PutPageModeOpt, in.ConsumeIntegralInRange(0, 5));
  }
  s.y_down = (options & 128) ? PL_OPEN_Y_DOWN : 0;
  s.path = path;
  // Most sequences open the document first; the others make their calls from the start,
  // the open among them, so every call meets every phase.
  if (!(mode & 4)) OpenDocument(s);
  // A front byte of 255 ends the calls; the bytes after it are all arguments.
  for (int calls = 0; calls < 200 && in.remaining_bytes() > 0; ++calls) {
    const uint8_t call = front();
    if (call == 255) break;
    if (Tracing() && !log.twin) std::fprintf(stderr, "call %zu\n", call % std::size(kCalls));
    kCalls[call % std::size(kCalls)](s);
  }
  // A careful ending after the careless calls, so that many sequences reach the close
  // with their work done.
  if (careful_ending) {
    // Definitions end innermost first, whichever order they began in.
    while (!s.definitions.empty()) {
      const int top = s.definitions.back();
      if (top < 0) EndForm(s);
      else EndCell(s, size_t(top));
      if (!s.definitions.empty() && s.definitions.back() == top) s.definitions.pop_back();
    }
    s.Call(pl_Annot_End);
    if (s.field_open) s.Call(pl_AcroForm_End);
    if (s.page_open) ClosePage(s, false);
    for (; s.nodes > 0; --s.nodes) s.Call(pl_ClosePages);
  }
  CloseDocument(s);
  for (PL_IMAGE& image : s.images) s.Call(pl_FinishImage, &image);
  for (FunctionParams*& block : s.blocks) s.Call(pl_FreeFunction, &block);
  if (s.import) s.Always(pl_ImpPdf_Finish, &s.import);
  s.Call(pl_FinishFonts);
  pl_Finish(&s.doc);
  *pages = s.pages;
  return s.closed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Files& f = Paths();
  Record first;
  unsigned pages = 0;
  bool comparable = false;
  if (Play(data, size, first, f.output, &pages, &comparable)) {
    CheckDocument(f.output, pages);
    const std::string findings = pptest::StrictPdfCheck(f.output);
    if (!findings.empty()) {
      std::fprintf(stderr, "closed with 0, but the strict check finds:\n%s", findings.c_str());
      std::abort();
    }
    // Functions are what Ghostscript alone holds to their shapes (inputs and outputs
    // where they are used, calculator syntax): a document with one goes through it too.
    if (Normalized(f.output).find("/FunctionType") != std::string::npos && pptest::HaveProgram("gs")) {
      const pptest::CommandResult gs = pptest::RunCommand(
          {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dPDFSTOPONERROR", "-sDEVICE=nullpage", f.output});
      if (gs.exit_code != 0 || gs.out.find("rror") != std::string::npos || gs.err.find("rror") != std::string::npos) {
        std::fprintf(stderr, "closed with 0, but Ghostscript stops:\n%s%s", gs.out.c_str(), gs.err.c_str());
        std::abort();
      }
    }
    // The document counted no failure, so every call it saw refused changed nothing: a
    // twin that never makes them writes the same file.
    if (comparable) {
      Record twin{true, first.codes, 0};
      if (!Play(data, size, twin, f.twin, &pages, &comparable)) Session::Diverged("the twin's close failed");
      if (Normalized(f.output) != Normalized(f.twin)) Session::Diverged("the files differ");
    }
  }
  std::remove(f.output.c_str());
  std::remove(f.twin.c_str());
  return 0;
}
