#include "scene.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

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

Op PathOp(Rng& rng, float lo, float hi, float scale = 1) {
  Op op;
  op.paint = kPaintModes[rng.Below(8)];
  switch (rng.Below(3)) {
    case 0:
      op.kind = OpKind::kRect;
      op.values = {rng.Coord(lo, hi - 20), rng.Coord(lo + 20, hi), rng.Coord(10, 80), rng.Coord(10, 80)};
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
  for (float& v : op.values) v = v / scale;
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

Op FontOp(Rng& rng) {
  Op op;
  op.kind = OpKind::kFont;
  op.face = rng.Below(static_cast<int>(Faces().size()));
  op.values = {rng.Coord(10, 28)};
  op.rgb = Colour(rng);
  op.keep_colors = rng.Chance(30);
  return op;
}

Op TextOp(Rng& rng, float lo, float hi) {
  static const std::vector<std::u16string> kWords = {u"Total", u"Hxg 42", u"Wave", u"Layer", u"mm ii"};
  Op op;
  op.kind = OpKind::kText;
  op.values = {rng.Coord(lo, hi - 50), rng.Coord(lo + 10, hi)};
  op.text = rng.Pick(kWords);
  return op;
}

// The drawing of a page or a form body: `lo`..`hi` is where its coordinates lie.
std::vector<Op> Drawing(Rng& rng, int count, float lo, float hi, bool in_form, int* forms) {
  std::vector<Op> ops;
  int depth = 0;
  bool font = false;  // whether a font is in force: text needs one
  std::vector<bool> fonts;
  for (int i = 0; i < count; ++i) {
    const int roll = rng.Below(100);
    if (roll < 12) {
      ops.push_back(ColourOp(rng, OpKind::kFillColor));
    } else if (roll < 19) {
      ops.push_back(ColourOp(rng, OpKind::kStrokeColor));
    } else if (roll < 24) {
      Op op;
      op.kind = OpKind::kLineWidth;
      op.values = {static_cast<float>(1 + rng.Below(8))};
      ops.push_back(op);
    } else if (roll < 40) {
      ops.push_back(PathOp(rng, lo, hi));
    } else if (roll < 44) {
      Op op;
      op.kind = OpKind::kImage;
      op.values = {rng.Coord(lo, hi - 30), rng.Coord(lo + 30, hi), rng.Coord(10, 60), rng.Coord(10, 60)};
      ops.push_back(op);
    } else if (roll < 48) {
      Op op;
      op.kind = OpKind::kClipRect;
      op.values = {rng.Coord(lo, lo + 40), rng.Coord(lo, lo + 40), rng.Coord(60, hi - lo), rng.Coord(60, hi - lo)};
      ops.push_back(op);
    } else if (roll < 56) {
      ops.push_back(Bare(OpKind::kPush));
      fonts.push_back(font);
      ++depth;
    } else if (roll < 62) {
      if (depth == 0) continue;
      ops.push_back(Bare(OpKind::kPop));
      font = fonts.back();
      fonts.pop_back();
      --depth;
    } else if (roll < 69) {
      ops.push_back(MatrixOp(rng));
    } else if (roll < 73) {
      // A drawing in small units: a scale that three decimals would change or lose.
      static const std::vector<float> kSmall = {0.01234f, 0.0004f, 0.0025f, 0.05f};
      const float s = rng.Pick(kSmall);
      ops.push_back(Bare(OpKind::kPush));
      Op m;
      m.kind = OpKind::kMatrix;
      m.values = {s, 0, 0, s, rng.Coord(-10, 10), rng.Coord(-10, 10)};
      ops.push_back(m);
      ops.push_back(PathOp(rng, lo, hi, s));
      ops.push_back(Bare(OpKind::kPop));
    } else if (roll < 79) {
      ops.push_back(FontOp(rng));
      font = true;
    } else if (roll < 89) {
      if (!font) {
        ops.push_back(FontOp(rng));
        font = true;
      }
      ops.push_back(TextOp(rng, lo, hi));
    } else if (roll < 94) {
      if (in_form || *forms >= 2) continue;
      Op op;
      op.kind = OpKind::kFormDefinition;
      op.form = ++*forms;
      const float llx = rng.Coord(0, 40), lly = rng.Coord(0, 40);
      op.values = {llx, lly, llx + rng.Coord(60, 140), lly + rng.Coord(60, 140)};
      op.body = Drawing(rng, 3 + rng.Below(5), std::min(llx, lly), std::max(op.values[2], op.values[3]), true, forms);
      ops.push_back(op);
    } else {
      if (in_form || *forms == 0) continue;
      Op op;
      op.kind = OpKind::kPlaceForm;
      op.form = 1 + rng.Below(*forms);
      op.values = {rng.Coord(0, 120), rng.Coord(0, 120), rng.Coord(40, 120), rng.Coord(40, 120)};
      ops.push_back(op);
    }
  }
  return ops;
}

void Put(std::ostringstream& out, const std::vector<float>& values) {
  for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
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
      case OpKind::kImage: out << "pl_PutImage(two-by-two, "; Put(out, op.values); out << ")"; break;
      case OpKind::kPlaceForm: out << "pl_PutForm(form " << op.form << ", "; Put(out, op.values); out << ")"; break;
    }
    out << "\n";
  }
}

}  // namespace

const std::vector<Face>& Faces() {
  static const std::vector<Face> kFaces = {{u"Liberation Sans", "Liberation Sans"}, {u"DejaVu Serif", "DejaVu Serif"}};
  return kFaces;
}

Scene MakeScene(uint32_t seed) {
  Rng rng(seed);
  Scene scene;
  scene.seed = seed;
  scene.y_down = seed % 2 == 1;
  int forms = 0;
  scene.ops = Drawing(rng, 8 + rng.Below(14), 10, kPageSize - 10, false, &forms);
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
    for (size_t j = 0; j < scene.ops[i].body.size(); ++j) {
      Scene inner = scene;
      std::vector<Op>& body = inner.ops[i].body;
      body.erase(body.begin() + static_cast<std::ptrdiff_t>(j));
      out.push_back(std::move(inner));
    }
  }
  return out;
}

}  // namespace difftest
