#include "scene.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "process.h"
#include "temp_dir.h"

namespace difftest {
namespace {

// Numbers from the generator's raw output only: the standard distributions may differ
// between libraries, and a seed must name the same scene everywhere.
class Rng {
 public:
  explicit Rng(uint32_t seed) : gen_(seed) {}
  uint32_t Next() { return static_cast<uint32_t>(gen_()); }
  float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() / 4294967296.0); }
  // A whole number of points keeps the scene's text short; its place is what matters.
  float Coord(float lo, float hi) { return std::round(Uniform(lo, hi)); }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  std::mt19937 gen_;
};

Op Bare(OpKind kind) {
  Op op;
  op.kind = kind;
  return op;
}

constexpr int32_t kPaintModes[] = {400, 402, 404, 405, 406, 407, 408, 409};

std::array<float, 3> Colour(Rng& rng) {
  static const std::vector<std::array<float, 3>> kColours = {
      {1, 0, 0}, {0, 0.6f, 0}, {0, 0, 1}, {1, 0.8f, 0}, {0.5f, 0, 0.5f}, {0, 0.7f, 0.7f}, {0.2f, 0.2f, 0.2f}};
  return rng.Pick(kColours);
}

Op ColourOp(Rng& rng, OpKind kind) {
  Op op;
  op.kind = kind;
  op.gray = rng.Chance(20);
  op.rgb = op.gray ? std::array<float, 3>{0.4f, 0.4f, 0.4f} : Colour(rng);
  return op;
}

// In other units than points a place is a quarter point off a whole one and a length a
// tenth: a whole number of points given in other units comes out a hair off after the
// rounding of either file, and poppler fits a stroke's width and ends, a clip and a
// rectangle to whole pixels, which that hair can tip to either neighbour (as it can a
// rectangle's edge at a half).
float Offset(float scale) { return scale == 1 ? 0 : 0.25f; }
float LengthOffset(float scale) { return scale == 1 ? 0 : 0.1f; }

// `dashed`: a dash may be in force. A rectangle is then only filled: cairo writes a path
// it finds to be a rectangle as "re" from a corner of its own, which would start the dash
// elsewhere than PDF's "re" does.
Op PathOp(Rng& rng, float lo, float hi, bool dashed, float scale = 1) {
  Op op;
  op.paint = kPaintModes[rng.Below(8)];
  switch (rng.Below(3)) {
    case 0:
      op.kind = OpKind::kRect;
      op.values = {rng.Coord(lo, hi - 20), rng.Coord(lo + 20, hi), rng.Coord(10, 80), rng.Coord(10, 80)};
      if (dashed) op.paint = rng.Chance(50) ? 400 : 402;
      break;
    case 1: {
      op.kind = OpKind::kPolygon;
      op.close = rng.Chance(50);
      int points = 3 + rng.Below(3);
      for (int i = 0; i < 2 * points; ++i) op.values.push_back(rng.Coord(lo, hi));
      break;
    }
    default:
      op.kind = OpKind::kCurve;
      op.close = rng.Chance(50);
      for (int i = 0; i < 8; ++i) op.values.push_back(rng.Coord(lo, hi));
      break;
  }
  for (size_t i = 0; i < op.values.size(); ++i) {
    const bool length = op.kind == OpKind::kRect && i >= 2;
    op.values[i] = (op.values[i] + (length ? LengthOffset(scale) : Offset(scale))) / scale;
  }
  return op;
}

// A path that a pattern fills: filled alone, by either rule.
Op FillPathOp(Rng& rng, float lo, float hi) {
  Op op = PathOp(rng, lo, hi, false);
  op.paint = rng.Chance(50) ? 400 : 402;
  return op;
}

Op LineWidthOp(Rng& rng, float scale = 1) {
  Op op;
  op.kind = OpKind::kLineWidth;
  op.values = {(static_cast<float>(1 + rng.Below(8)) + LengthOffset(scale)) / scale};
  return op;
}

// Lengths of 2 to 12 points in one to three pairs and a phase, or a solid line.
Op DashOp(Rng& rng, float scale = 1) {
  Op op;
  op.kind = OpKind::kDash;
  if (!rng.Chance(20)) {
    for (int i = 0, pairs = 1 + rng.Below(3); i < 2 * pairs; ++i)
      op.values.push_back((rng.Coord(2, 12) + LengthOffset(scale)) / scale);
  }
  op.values.push_back(rng.Coord(0, 10) / scale);
  return op;
}

Op AlphaOp(Rng& rng) {
  static const std::vector<float> kAlphas = {1, 0.75f, 0.5f, 0.25f};
  Op op;
  op.kind = OpKind::kAlpha;
  op.values = {rng.Pick(kAlphas), rng.Pick(kAlphas)};
  return op;
}

Op MatrixOp(Rng& rng) {
  Op op;
  op.kind = OpKind::kMatrix;
  // A turn and a scale about the page's middle, then a shift.
  const float angle = rng.Chance(30) ? 0 : rng.Uniform(-0.7f, 0.7f);
  const float scale = rng.Chance(50) ? 1 : rng.Uniform(0.6f, 1.3f);
  const float a = scale * std::cos(angle), b = scale * std::sin(angle);
  const float mid = kPageSize / 2;
  const float e = mid - (a * mid - b * mid) + rng.Coord(-30, 30);
  const float f = mid - (b * mid + a * mid) + rng.Coord(-30, 30);
  op.values = {a, b, -b, a, e, f};
  return op;
}

Op FontOp(Rng& rng, float scale = 1) {
  Op op;
  op.kind = OpKind::kFont;
  op.face = rng.Below(static_cast<int>(Faces().size()));
  op.values = {rng.Coord(10, 28) / scale};
  op.rgb = Colour(rng);
  op.keep_colors = rng.Chance(30);
  return op;
}

Op TextOp(Rng& rng, float lo, float hi, float scale = 1) {
  static const std::vector<std::u16string> kWords = {u"Total", u"Hxg 42", u"Wave", u"Layer", u"mm ii"};
  Op op;
  op.kind = OpKind::kText;
  op.values = {(rng.Coord(lo, hi - 50) + Offset(scale)) / scale, (rng.Coord(lo + 10, hi) + Offset(scale)) / scale};
  op.text = rng.Pick(kWords);
  return op;
}

// An axial shading between two points at least 20 apart, or a radial one from a small
// circle to a large one around it.
ShadingSpec Shading(Rng& rng, float lo, float hi, float scale = 1) {
  ShadingSpec s;
  s.radial = rng.Chance(50);
  if (s.radial) {
    const float x = rng.Coord(lo + 20, hi - 20), y = rng.Coord(lo + 20, hi - 20);
    s.coords = {x, y, rng.Coord(0, 10), x + rng.Coord(-10, 10), y + rng.Coord(-10, 10), rng.Coord(25, 60)};
  } else {
    const float x = rng.Coord(lo, hi - 20), y = rng.Coord(lo, hi - 20);
    s.coords = {x, y, x + rng.Coord(20, 80) * (rng.Chance(50) ? 1 : -1), y + rng.Coord(-40, 40), 0, 0};
  }
  for (float& v : s.coords) v = (v + Offset(scale)) / scale;
  s.from = Colour(rng);
  do s.to = Colour(rng);
  while (s.to == s.from);
  s.extend = rng.Chance(50);
  return s;
}

Op ShadingOp(Rng& rng, float lo, float hi, float scale = 1) {
  Op op;
  op.kind = OpKind::kShading;
  op.shading = Shading(rng, lo, hi, scale);
  op.values = {rng.Coord(lo, lo + 40), rng.Coord(lo, lo + 40), rng.Coord(40, hi - lo), rng.Coord(40, hi - lo)};
  for (size_t i = 0; i < op.values.size(); ++i)
    op.values[i] = (op.values[i] + (i < 2 ? Offset(scale) : LengthOffset(scale))) / scale;
  return op;
}

// A cell of 20 by 20 with coloured strips side by side, repeated every 20 units of a
// matrix that enlarges it once or twice and shifts it by whole points, filling a
// rectangle. The strips do not overlap: with an alpha in force renderers differ on
// whether it applies to each of a cell's shapes or to the cell as a whole. Strips and
// rectangle are large: poppler lays tiles a pixel apart depending on how the file writes
// the matrix (cairo turns the page upside down), which a narrow shape would show.
Op TilingFillOp(Rng& rng, float lo, float hi) {
  Op op;
  op.kind = OpKind::kTilingFill;
  for (float x = 0; x < 20;) {
    // At least 5 wide, the last one taking what is left.
    float width = rng.Coord(5, 10);
    if (20 - x - width < 5) width = 20 - x;
    Op colour = ColourOp(rng, OpKind::kFillColor);
    colour.gray = false;
    colour.rgb = Colour(rng);
    op.cell.push_back(colour);
    Op rect;
    rect.kind = OpKind::kRect;
    rect.paint = 400;
    const float y = rng.Coord(0, 10);
    rect.values = {x, y, width, rng.Coord(5, 20 - y)};
    op.cell.push_back(rect);
    x += width;
  }
  const float k = static_cast<float>(1 + rng.Below(2));
  op.values = {k, 0, 0, k, rng.Coord(0, 9), rng.Coord(0, 9)};
  Op rect;
  rect.kind = OpKind::kRect;
  rect.paint = 400;
  rect.values = {rng.Coord(lo, hi - 40), rng.Coord(lo + 40, hi), rng.Coord(30, 80), rng.Coord(30, 80)};
  op.body.push_back(rect);
  return op;
}

// Scales a drawing in small or large units is made in: a path three decimals would move
// or lose, a text size and spacing they would round, a line width they would drop.
constexpr float kUnits[] = {0.0004f, 0.01234f, 0.05f, 28.346f, 72, 1000, 100000};

// The drawing of a page or a form body: `lo`..`hi` is where its coordinates lie; `form`
// is the number of the form being defined (0 on a page), and forms numbered below it may
// be placed in it.
std::vector<Op> Drawing(Rng& rng, int count, float lo, float hi, int form, int* forms) {
  std::vector<Op> ops;
  int depth = 0;
  bool font = false;  // whether a font is in force: text needs one
  std::vector<bool> fonts;
  // Whether the page's own space is in force: poppler lays a tiling pattern's tiles a
  // pixel or two apart under a turned or scaled matrix, depending on how the file writes
  // the path (cairo writes it in the page's space), so patterns are tiled there only.
  bool plain = form == 0;
  std::vector<bool> plains;
  // Whether a dash may be in force: in a form the placement's may be.
  bool dashed = form != 0;
  std::vector<bool> dasheds;
  const int placeable = form ? form - 1 : *forms;
  for (int i = 0; i < count; ++i) {
    const int roll = rng.Below(100);
    if (roll < 10) {
      ops.push_back(ColourOp(rng, OpKind::kFillColor));
    } else if (roll < 15) {
      ops.push_back(ColourOp(rng, OpKind::kStrokeColor));
    } else if (roll < 19) {
      ops.push_back(LineWidthOp(rng));
    } else if (roll < 23) {
      ops.push_back(DashOp(rng));
      dashed = ops.back().values.size() > 1;
    } else if (roll < 26) {
      ops.push_back(AlphaOp(rng));
    } else if (roll < 35) {
      ops.push_back(PathOp(rng, lo, hi, dashed));
    } else if (roll < 42) {
      Op op;
      op.kind = OpKind::kImage;
      op.image = rng.Below(static_cast<int>(ImageKinds().size()));
      op.values = {rng.Coord(lo, hi - 30), rng.Coord(lo + 30, hi), rng.Coord(10, 60), rng.Coord(10, 60)};
      ops.push_back(op);
    } else if (roll < 45) {
      Op op;
      op.kind = OpKind::kClipRect;
      op.values = {rng.Coord(lo, lo + 40), rng.Coord(lo, lo + 40), rng.Coord(60, hi - lo), rng.Coord(60, hi - lo)};
      ops.push_back(op);
    } else if (roll < 51) {
      ops.push_back(Bare(OpKind::kPush));
      fonts.push_back(font);
      plains.push_back(plain);
      dasheds.push_back(dashed);
      ++depth;
    } else if (roll < 56) {
      if (depth == 0) continue;
      ops.push_back(Bare(OpKind::kPop));
      font = fonts.back();
      fonts.pop_back();
      plain = plains.back();
      plains.pop_back();
      dashed = dasheds.back();
      dasheds.pop_back();
      --depth;
    } else if (roll < 61) {
      ops.push_back(MatrixOp(rng));
      plain = false;
    } else if (roll < 66) {
      // A drawing in other units than points, ended by its pop.
      const float s = kUnits[rng.Below(static_cast<int>(std::size(kUnits)))];
      ops.push_back(Bare(OpKind::kPush));
      Op m;
      m.kind = OpKind::kMatrix;
      m.values = {s, 0, 0, s, rng.Coord(-10, 10), rng.Coord(-10, 10)};
      ops.push_back(m);
      // Its own width and dash: a width of the unit would be one of 100,000 points at the
      // largest, and a dash of points a dash of thousandths of a point at the smallest,
      // which the renderers each draw another gray. In a form the dash set also lets
      // docforge write a path under a large scale in a space of points (where MuPDF
      // strokes small paths right): one inherited from the placement cannot be scaled.
      ops.push_back(LineWidthOp(rng, s));
      Op dash = DashOp(rng, s);
      // cairo writes a dash of lengths of a ten-thousandth of a unit as a solid line.
      if (s > 1000) dash.values = {0};
      ops.push_back(dash);
      ops.push_back(PathOp(rng, lo, hi, dash.values.size() > 1, s));
      if (rng.Chance(30)) {
        ops.push_back(FontOp(rng, s));
        ops.push_back(TextOp(rng, lo, hi, s));
      }
      if (rng.Chance(20)) ops.push_back(ShadingOp(rng, lo, hi, s));
      ops.push_back(Bare(OpKind::kPop));
    } else if (roll < 71) {
      ops.push_back(FontOp(rng));
      font = true;
    } else if (roll < 79) {
      if (!font) {
        ops.push_back(FontOp(rng));
        font = true;
      }
      ops.push_back(TextOp(rng, lo, hi));
    } else if (roll < 83) {
      ops.push_back(ShadingOp(rng, lo, hi));
    } else if (roll < 86) {
      Op op;
      op.kind = OpKind::kShadingFill;
      op.shading = Shading(rng, lo, hi);
      op.body.push_back(FillPathOp(rng, lo, hi));
      ops.push_back(op);
    } else if (roll < 89) {
      if (!plain) continue;
      ops.push_back(TilingFillOp(rng, lo, hi));
    } else if (roll < 94) {
      if (form || *forms >= 3) continue;
      Op op;
      op.kind = OpKind::kFormDefinition;
      op.form = ++*forms;
      const float llx = rng.Coord(0, 40), lly = rng.Coord(0, 40);
      op.values = {llx, lly, llx + rng.Coord(60, 140), lly + rng.Coord(60, 140)};
      op.body = Drawing(rng, 3 + rng.Below(6), std::min(llx, lly), std::max(op.values[2], op.values[3]), op.form,
                        forms);
      // Often a form placed inside another, in the state its drawing left.
      if (op.form > 1 && rng.Chance(50)) {
        Op inner;
        inner.kind = OpKind::kPlaceForm;
        inner.form = 1 + rng.Below(op.form - 1);
        inner.values = {op.values[0] + rng.Coord(0, 20), op.values[1] + rng.Coord(0, 20), rng.Coord(30, 60),
                        rng.Coord(30, 60)};
        op.body.insert(op.body.begin() + rng.Below(static_cast<int>(op.body.size()) + 1), inner);
      }
      ops.push_back(op);
      // Mostly placed at once, where the state the form was defined in is still in force.
      if (rng.Chance(60)) {
        Op place;
        place.kind = OpKind::kPlaceForm;
        place.form = op.form;
        place.values = {rng.Coord(0, 120), rng.Coord(0, 120), rng.Coord(40, 120), rng.Coord(40, 120)};
        ops.push_back(place);
      }
    } else {
      if (placeable == 0) continue;
      Op op;
      op.kind = OpKind::kPlaceForm;
      op.form = 1 + rng.Below(placeable);
      op.values = {rng.Coord(0, 120), rng.Coord(0, 120), rng.Coord(40, 120), rng.Coord(40, 120)};
      ops.push_back(op);
    }
  }
  return ops;
}

void Put(std::ostringstream& out, const std::vector<float>& values) {
  for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
}

void Describe(std::ostringstream& out, const ShadingSpec& s) {
  out << (s.radial ? "radial " : "axial ");
  Put(out, std::vector<float>(s.coords.begin(), s.coords.begin() + (s.radial ? 6 : 4)));
  out << ", rgb " << s.from[0] << " " << s.from[1] << " " << s.from[2] << " to " << s.to[0] << " " << s.to[1] << " "
      << s.to[2] << (s.extend ? ", extended" : "");
}

void Describe(std::ostringstream& out, const std::vector<Op>& ops, const std::string& indent) {
  for (const Op& op : ops) {
    out << indent;
    switch (op.kind) {
      case OpKind::kFillColor:
      case OpKind::kStrokeColor: {
        const bool fill = op.kind == OpKind::kFillColor;
        if (op.gray) out << "pl_SetColor(" << (fill ? 8 : 9) << ", " << op.rgb[0] << ")";
        else out << "pl_SetColor(" << (fill ? 12 : 13) << ", " << op.rgb[0] << ", " << op.rgb[1] << ", " << op.rgb[2] << ")";
        break;
      }
      case OpKind::kLineWidth: out << "pl_SetLineWidth(" << op.values[0] << ")"; break;
      case OpKind::kRect: out << "pl_Rect("; Put(out, op.values); out << "); pl_Paint(" << op.paint << ")"; break;
      case OpKind::kPolygon:
      case OpKind::kCurve:
        out << (op.kind == OpKind::kPolygon ? "polygon(" : "GraphicTo+CurveTo(");
        Put(out, op.values);
        out << ")" << (op.close ? "; pl_ClosePath()" : "") << "; pl_Paint(" << op.paint << ")";
        break;
      case OpKind::kClipRect: out << "pl_PathClip(rectangle "; Put(out, op.values); out << ")"; break;
      case OpKind::kPush: out << "pl_PushState()"; break;
      case OpKind::kPop: out << "pl_PopState()"; break;
      case OpKind::kMatrix: out << "pl_SetCm("; Put(out, op.values); out << ")"; break;
      case OpKind::kFont: {
        const char16_t* name = Faces()[static_cast<size_t>(op.face)].name;
        out << "pl_SetFont(" << std::string(name, name + std::char_traits<char16_t>::length(name)) << " "
            << op.values[0] << ", rgb " << op.rgb[0] << " " << op.rgb[1] << " " << op.rgb[2]
            << (op.keep_colors ? ", PL_FONT_KEEP_COLORS" : "") << ")";
        break;
      }
      case OpKind::kText:
        out << "pl_TextTo(" << op.values[0] << ", " << op.values[1] << "); pl_ShowTextU(\""
            << std::string(op.text.begin(), op.text.end()) << "\")";
        break;
      case OpKind::kFormDefinition:
        out << "form " << op.form << ": pl_BgnForm(";
        Put(out, op.values);
        out << ")\n";
        Describe(out, op.body, indent + "  ");
        out << indent << "pl_EndForm()";
        break;
      case OpKind::kImage:
        out << (ImageKinds()[size_t(op.image)].mask ? "pl_OpenImageWithMask+" : "") << "pl_PutImage("
            << ImageKinds()[size_t(op.image)].name << ", ";
        Put(out, op.values);
        out << ")";
        break;
      case OpKind::kPlaceForm: out << "pl_PutForm(form " << op.form << ", "; Put(out, op.values); out << ")"; break;
      case OpKind::kDash:
        out << "pl_SetLineType(";
        Put(out, op.values);
        out << (op.values.size() == 1 ? " (solid)" : "") << ")";
        break;
      case OpKind::kAlpha:
        out << "pl_SetGraphState(fill alpha " << op.values[0] << ", stroke alpha " << op.values[1] << ")";
        break;
      case OpKind::kShading:
        out << "pl_PushState(); pl_PathClip(rectangle ";
        Put(out, op.values);
        out << "); pl_Shading(";
        Describe(out, op.shading);
        out << "); pl_PopState()";
        break;
      case OpKind::kShadingFill:
        out << "shading pattern fill (";
        Describe(out, op.shading);
        out << ") of\n";
        Describe(out, op.body, indent + "  ");
        continue;
      case OpKind::kTilingFill:
        out << "tiling pattern fill, matrix ";
        Put(out, op.values);
        out << ", cell\n";
        Describe(out, op.cell, indent + "  ");
        out << indent << "of\n";
        Describe(out, op.body, indent + "  ");
        continue;
    }
    out << "\n";
  }
}

}  // namespace

const std::vector<Face>& Faces() {
  static const std::vector<Face> kFaces = {{u"Liberation Sans", "Liberation Sans"}, {u"DejaVu Serif", "DejaVu Serif"}};
  return kFaces;
}

const std::vector<ImageKind>& ImageKinds() {
  // Transparent pixels are given white, as the files hold them.
  static const std::vector<ImageKind> kKinds = {
      {"opaque BMP", {{0xFF0000FF, 0xFFFFFFFF}, {0xFFFF0000, 0xFF00FF00}}, "opaque.bmp", nullptr},
      {"PNG with alpha", {{0xFF0000FF, 0x00FFFFFF}, {0x80FF0000, 0xFF00FF00}}, "alpha.png", nullptr},
      {"PNG with a colour key", {{0xFF0000FF, 0x00FFFFFF}, {0xFFFF0000, 0xFF00FF00}}, "key.png", nullptr},
      {"indexed PNG with a transparent entry", {{0xFF0000FF, 0xFFFFFFFF}, {0x00FF0000, 0xFF00FF00}}, "indexed.png",
       nullptr},
      {"BMP with a mask file", {{0xFF0000FF, 0xFFFFFFFF}, {0xFFFF0000, 0x0000FF00}}, "masked.bmp", "mask.png"},
      {"gray PNG with alpha", {{0xFF404040, 0x60C0C0C0}, {0xFF000000, 0x00FFFFFF}}, "gray.png", nullptr},
  };
  return kKinds;
}

std::string MakeImageFiles(const std::string& folder) {
  // Each kind's name, file, mask and pixels to the script, which picks the file's form
  // from its name.
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   pptest::SourcePath("tests/pdf/graphics/differential/make_images.py"), folder};
  for (const ImageKind& kind : ImageKinds()) {
    std::ostringstream spec;
    spec << kind.file << ":" << (kind.mask ? kind.mask : "-") << std::hex;
    for (const auto& row : kind.pixels)
      for (uint32_t pixel : row) spec << ":" << pixel;
    argv.push_back(spec.str());
  }
  const pptest::CommandResult r = pptest::RunCommand(argv);
  return r.exit_code == 0 ? "" : "the image files cannot be made: " + r.out + r.err;
}

Scene MakeScene(uint32_t seed) {
  Rng rng(seed);
  Scene scene;
  scene.seed = seed;
  scene.y_down = seed % 2 == 1;
  int forms = 0;
  scene.ops = Drawing(rng, 8 + rng.Below(14), 10, kPageSize - 10, 0, &forms);
  return scene;
}

std::string Describe(const Scene& scene) {
  std::ostringstream out;
  out << "seed " << scene.seed << (scene.y_down ? ", y-down" : ", y-up") << "\n";
  Describe(out, scene.ops, "  ");
  return out.str();
}

std::vector<Scene> SmallerScenes(const Scene& scene) {
  std::vector<Scene> out;
  for (size_t i = 0; i < scene.ops.size(); ++i) {
    Scene smaller = scene;
    smaller.ops.erase(smaller.ops.begin() + static_cast<std::ptrdiff_t>(i));
    out.push_back(std::move(smaller));
    // A form's drawing loses one op at a time; a pattern keeps the path it fills.
    for (size_t j = 0; scene.ops[i].kind == OpKind::kFormDefinition && j < scene.ops[i].body.size(); ++j) {
      Scene inner = scene;
      std::vector<Op>& body = inner.ops[i].body;
      body.erase(body.begin() + static_cast<std::ptrdiff_t>(j));
      out.push_back(std::move(inner));
    }
  }
  return out;
}

}  // namespace difftest
