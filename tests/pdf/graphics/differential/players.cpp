// The two players of a scene. Each keeps what its library is told to keep across a push
// (whether a font is in force) so that a shrunk scene, which may have lost a push or a
// font, is still played the same way by both.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "docforge.h"
#include "scene.h"

namespace difftest {
namespace {

// Paint modes that close the path first, fill it, fill it even-odd, stroke it.
bool Closes(int32_t m) { return m == 404 || m == 406 || m == 407; }
bool Fills(int32_t m) { return m == 400 || m == 402 || m == 406 || m == 407 || m == 408 || m == 409; }
bool EvenOdd(int32_t m) { return m == 402 || m == 407 || m == 409; }
bool Strokes(int32_t m) { return m >= 404 && m <= 409 && m != 402; }

std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class DocforgePlayer {
 public:
  DocforgePlayer(PL_HANDLE h, const std::string& images) : h_(h), images_(images) {}

  std::string Page(const Scene& scene) {
    forms_.clear();
    y_down_ = scene.y_down;
    if (int rc = pl_CreatePage(h_)) return Failed("pl_CreatePage", rc);
    if (int rc = pl_SetPagePaper(h_, kPageSize, kPageSize)) return Failed("pl_SetPagePaper", rc);
    std::string failure = Play(scene.ops, false);
    if (int rc = pl_ClosePage(h_, 0); rc && failure.empty()) return Failed("pl_ClosePage", rc);
    return failure;
  }

 private:
  std::string Failed(const char* call, int rc) {
    std::ostringstream out;
    out << call << " gave " << rc;
    return out.str();
  }

  // Writes the path of a path op and paints it with its mode.
  int PaintPath(const Op& op) {
    const std::vector<float>& v = op.values;
    int rc = 0;
    switch (op.kind) {
      case OpKind::kRect: rc = pl_Rect(h_, v[0], v[1], v[2], v[3]); break;
      case OpKind::kPolygon:
        pl_GraphicTo(h_, v[0], v[1]);
        for (size_t i = 2; i + 1 < v.size(); i += 2) pl_LineTo(h_, v[i], v[i + 1]);
        break;
      case OpKind::kCurve:
        pl_GraphicTo(h_, v[0], v[1]);
        pl_CurveTo(h_, v[2], v[3], v[4], v[5], v[6], v[7]);
        break;
      default: return 0;
    }
    if (rc) return rc;
    if (op.close) pl_ClosePath(h_);
    return pl_Paint(h_, op.paint);
  }

  int32_t PatternSpace() {
    if (pattern_space_ == 0) {
      ColorSpaceParams p{};
      p.kind = PL_CS_PATTERN;
      p.patternBaseKind = PL_CS_NONE;
      pl_LoadColorSpace(h_, &p, &pattern_space_);
    }
    return pattern_space_;
  }

  // The shading; `page_y` turns the scene's y, counted down on a y-down page, into the
  // page's own, up from its bottom, as a shading's coordinates are read there.
  int CreateShading(const ShadingSpec& spec, bool page_y, int32_t* id) {
    FunctionParams* f = nullptr;
    if (int rc = pl_InitFunction(h_, 2, 1, 3, &f)) return rc;
    f->domain[1] = 1;
    f->mask = 8 | 16;
    for (int i = 0; i < 3; ++i) f->c0[i] = spec.from[static_cast<size_t>(i)], f->c1[i] = spec.to[static_cast<size_t>(i)];
    f->exponent = 1;
    int32_t function = 0;
    int rc = pl_CreateFunction(h_, f, &function);
    pl_FreeFunction(h_, &f);
    if (rc) return rc;
    ShadingParams s{};
    s.shadingType = spec.radial ? 3 : 2;
    s.deviceKind = PL_CS_DEVICE_RGB;
    s.coordsCount = spec.radial ? 6 : 4;
    for (int i = 0; i < s.coordsCount; ++i) s.coords[i] = spec.coords[static_cast<size_t>(i)];
    if (page_y) {
      for (int i : spec.radial ? std::initializer_list<int>{1, 4} : std::initializer_list<int>{1, 3})
        s.coords[i] = kPageSize - s.coords[i];
    }
    s.extend[0] = s.extend[1] = spec.extend;
    s.functionCount = 1;
    s.functions = &function;
    return pl_CreateShading(h_, &s, id);
  }

  // Fills the path with pattern `id` at its own level, so the fill colour in force stays.
  int FillWithPattern(int32_t id, const Op& path) {
    if (int rc = pl_PushState(h_)) return rc;
    int rc = pl_SetColorSpace(h_, PatternSpace(), 18);
    if (rc == 0) rc = pl_SetPattern(h_, id, 16, nullptr);
    if (rc == 0) rc = PaintPath(path);
    const int popped = pl_PopState(h_);
    return rc ? rc : popped;
  }

  int TilingFill(const Op& op) {
    TilingParams cell{1, 1, {0, 0, 20, 20}, 20, 20, 1, {}, nullptr};
    std::copy(op.values.begin(), op.values.begin() + 6, cell.matrix);
    if (int rc = pl_BgnPattern1(h_, &cell)) return rc;
    int rc = 0;
    for (const Op& c : op.cell) {
      if (rc) break;
      rc = c.kind == OpKind::kFillColor ? pl_SetColor(h_, 12, c.rgb[0], c.rgb[1], c.rgb[2], 0) : PaintPath(c);
    }
    int32_t id = 0;
    const int ended = pl_EndPattern1(h_, &cell, &id);
    if (rc || ended) return rc ? rc : ended;
    return op.body.empty() ? 0 : FillWithPattern(id, op.body[0]);
  }

  std::string Play(const std::vector<Op>& ops, bool in_form) {
    std::vector<bool> fonts{false};
    int rc = 0;
    for (const Op& op : ops) {
      const std::vector<float>& v = op.values;
      switch (op.kind) {
        case OpKind::kFillColor:
        case OpKind::kStrokeColor: {
          const bool fill = op.kind == OpKind::kFillColor;
          rc = op.gray ? pl_SetColor(h_, fill ? 8 : 9, op.rgb[0], 0, 0, 0)
                       : pl_SetColor(h_, fill ? 12 : 13, op.rgb[0], op.rgb[1], op.rgb[2], 0);
          break;
        }
        case OpKind::kLineWidth: rc = pl_SetLineWidth(h_, v[0]); break;
        case OpKind::kDash: {
          const LineType type{static_cast<int32_t>(v.size() - 1), v.data(), v.back()};
          rc = pl_SetLineType(h_, &type);
          break;
        }
        case OpKind::kAlpha: {
          ExtGStateParams p{};
          p.mask = 2 | 4;
          p.fillAlpha = v[0];
          p.strokeAlpha = v[1];
          rc = pl_SetGraphState(h_, p);
          break;
        }
        case OpKind::kRect:
        case OpKind::kPolygon:
        case OpKind::kCurve:
          if ((rc = PaintPath(op))) return Failed("pl_Paint", rc) + " at op " + std::to_string(&op - ops.data());
          break;
        case OpKind::kClipRect: {
          const float points[] = {v[0], v[1], v[0] + v[2], v[1], v[0] + v[2], v[1] + v[3], v[0], v[1] + v[3]};
          rc = pl_PathClip(h_, points, 4, PL_CLIP_NONZERO);
          break;
        }
        case OpKind::kPush:
          rc = pl_PushState(h_);
          fonts.push_back(fonts.back());
          break;
        case OpKind::kPop:
          if (fonts.size() == 1) break;
          rc = pl_PopState(h_);
          fonts.pop_back();
          break;
        case OpKind::kMatrix: rc = pl_SetCm(h_, v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case OpKind::kFont: {
          FontRequest r{};
          const char16_t* name = Faces()[static_cast<size_t>(op.face)].name;
          for (size_t i = 0; name[i] && i < 79; ++i) r.face[i] = name[i];
          r.size = v[0];
          r.weight = 400;
          r.flags = op.keep_colors ? PL_FONT_KEEP_COLORS : 0;
          r.colorMode = 4096;
          for (size_t i = 0; i < 3; ++i) r.color[i] = op.rgb[i];
          rc = pl_SetFont(h_, &r);
          fonts.back() = true;
          break;
        }
        case OpKind::kText:
          if (!fonts.back()) break;
          if ((rc = pl_TextTo(h_, v[0], v[1]))) break;
          rc = pl_ShowTextU(h_, op.text.c_str());
          break;
        case OpKind::kFormDefinition: {
          if ((rc = pl_BgnForm(h_, v[0], v[1], v[2], v[3]))) break;
          if (std::string failed = Play(op.body, true); !failed.empty()) return failed;
          int32_t number = 0;
          if ((rc = pl_EndForm(h_, &number))) break;
          forms_[op.form] = number;
          break;
        }
        case OpKind::kImage: rc = PutImage(ImageKinds()[static_cast<size_t>(op.image)], v); break;
        case OpKind::kPlaceForm: {
          auto found = forms_.find(op.form);
          if (found == forms_.end()) break;
          rc = pl_PutForm(h_, found->second, v[0], v[1], v[2], v[3]);
          break;
        }
        case OpKind::kShading: {
          int32_t id = 0;
          if ((rc = CreateShading(op.shading, y_down_ && !in_form, &id))) break;
          if ((rc = pl_PushState(h_))) break;
          const float points[] = {v[0], v[1], v[0] + v[2], v[1], v[0] + v[2], v[1] + v[3], v[0], v[1] + v[3]};
          rc = pl_PathClip(h_, points, 4, PL_CLIP_NONZERO);
          if (rc == 0) rc = pl_Shading(h_, id);
          if (int popped = pl_PopState(h_); rc == 0) rc = popped;
          break;
        }
        case OpKind::kShadingFill: {
          int32_t shading = 0, pattern = 0;
          if ((rc = CreateShading(op.shading, false, &shading))) break;
          const ShadingPatternParams params{shading, 0, {}};
          if ((rc = pl_CreatePattern2(h_, &params, &pattern))) break;
          if (!op.body.empty()) rc = FillWithPattern(pattern, op.body[0]);
          break;
        }
        case OpKind::kTilingFill: rc = TilingFill(op); break;
      }
      if (rc) return Failed("a call", rc) + " at op " + std::to_string(&op - ops.data());
    }
    return {};
  }

  int PutImage(const ImageKind& kind, const std::vector<float>& v) {
    PL_IMAGE image = nullptr;
    const std::string file = images_ + "/" + kind.file;
    int rc = pl_InitImage(h_, &image);
    if (rc == 0) {
      rc = kind.mask ? pl_OpenImageWithMask(h_, file.c_str(), (images_ + "/" + kind.mask).c_str(), image)
                     : pl_OpenImage(h_, file.c_str(), image);
    }
    if (rc == 0) rc = pl_PutImage(h_, image, v[0], v[1], v[2], v[3]);
    if (rc == 0) rc = pl_CloseImage(h_, image);
    if (image) pl_FinishImage(h_, &image);
    return rc;
  }

  PL_HANDLE h_;
  std::string images_;
  bool y_down_ = false;
  int32_t pattern_space_ = 0;
  std::map<int, int32_t> forms_;
};

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct CairoPatternDestroy {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoPatternDestroy>;

// The state docforge keeps beside cairo's: the fill and stroke colours and alphas (cairo
// has one source) and the font in force.
struct CairoState {
  std::array<float, 3> fill{}, stroke{};
  float fill_alpha = 1, stroke_alpha = 1;
  bool font = false;
  int face = 0;
  float size = 0;
  std::array<float, 3> font_rgb{};
  bool keep_colors = false;
};

// A shading as a cairo gradient, in the space its coordinates are given in.
PatternPtr Gradient(const ShadingSpec& s) {
  const auto& c = s.coords;
  PatternPtr p(s.radial ? cairo_pattern_create_radial(c[0], c[1], c[2], c[3], c[4], c[5])
                        : cairo_pattern_create_linear(c[0], c[1], c[2], c[3]));
  cairo_pattern_add_color_stop_rgb(p.get(), 0, s.from[0], s.from[1], s.from[2]);
  cairo_pattern_add_color_stop_rgb(p.get(), 1, s.to[0], s.to[1], s.to[2]);
  cairo_pattern_set_extend(p.get(), s.extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  return p;
}

class CairoPlayer {
 public:
  explicit CairoPlayer(cairo_t* cr) : cr_(cr) {}

  void Page(const Scene& scene) {
    forms_.clear();
    cairo_save(cr_);
    // Patterns lie on the page's own space: y up from its bottom, whichever way the
    // scene's y runs.
    cairo_matrix_init(&page_space_, 1, 0, 0, -1, 0, kPageSize);
    // The page as PDF starts it: y up from the bottom unless the scene's y runs down,
    // a line 1 wide, solid, black.
    if (!scene.y_down) cairo_transform(cr_, &page_space_);
    cairo_set_line_width(cr_, 1);
    Play(scene.ops, CairoState{}, !scene.y_down, page_space_);
    cairo_restore(cr_);
    cairo_show_page(cr_);
  }

 private:
  void Source(const std::array<float, 3>& c, float alpha) { cairo_set_source_rgba(cr_, c[0], c[1], c[2], alpha); }

  // The path of a path op, as PDF draws it: a rectangle starts at its corner and runs
  // along its width first, up the page from (x, y) whichever way y runs. (cairo writes it
  // as "re" from a corner of its own, which would start a dash elsewhere: the scenes
  // stroke no rectangle under a dash.)
  void Path(const Op& op, bool y_up) {
    const std::vector<float>& v = op.values;
    switch (op.kind) {
      case OpKind::kRect: {
        const double up = y_up ? v[3] : -v[3];
        cairo_move_to(cr_, v[0], v[1]);
        cairo_line_to(cr_, v[0] + v[2], v[1]);
        cairo_line_to(cr_, v[0] + v[2], v[1] + up);
        cairo_line_to(cr_, v[0], v[1] + up);
        cairo_close_path(cr_);
        break;
      }
      case OpKind::kPolygon:
        cairo_move_to(cr_, v[0], v[1]);
        for (size_t i = 2; i + 1 < v.size(); i += 2) cairo_line_to(cr_, v[i], v[i + 1]);
        break;
      case OpKind::kCurve:
        cairo_move_to(cr_, v[0], v[1]);
        cairo_curve_to(cr_, v[2], v[3], v[4], v[5], v[6], v[7]);
        break;
      default: break;
    }
    if (op.close || Closes(op.paint)) cairo_close_path(cr_);
  }

  void Paint(const Op& op, const CairoState& s, bool y_up) {
    Path(op, y_up);
    if (Fills(op.paint)) {
      Source(s.fill, s.fill_alpha);
      cairo_set_fill_rule(cr_, EvenOdd(op.paint) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      if (Strokes(op.paint)) cairo_fill_preserve(cr_);
      else cairo_fill(cr_);
    }
    if (Strokes(op.paint)) {
      Source(s.stroke, s.stroke_alpha);
      cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
  }

  // Paints `pattern`, whose space is `space` (a pattern space to device matrix), inside
  // the path of `path` filled by its rule, at the fill alpha.
  void FillWithPattern(cairo_pattern_t* pattern, const cairo_matrix_t& space, const Op& path, const CairoState& s,
                       bool y_up) {
    cairo_save(cr_);
    // cairo's pattern matrix takes user space to pattern space.
    cairo_matrix_t user, to_pattern, inverse = space;
    cairo_get_matrix(cr_, &user);
    cairo_matrix_invert(&inverse);
    cairo_matrix_multiply(&to_pattern, &user, &inverse);
    cairo_pattern_set_matrix(pattern, &to_pattern);
    Path(path, y_up);
    cairo_set_fill_rule(cr_, EvenOdd(path.paint) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    cairo_set_source(cr_, pattern);
    cairo_paint_with_alpha(cr_, s.fill_alpha);
    cairo_restore(cr_);
  }

  // The cell drawn once into a recording surface and repeated every 20 units of its
  // matrix, in the space of the page or form.
  void TilingFill(const Op& op, const CairoState& s, bool y_up, const cairo_matrix_t& base) {
    cairo_rectangle_t extents{0, 0, 20, 20};
    std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> cell(
        cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    {
      std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(cell.get()));
      std::array<float, 3> colour{};
      for (const Op& c : op.cell) {
        if (c.kind == OpKind::kFillColor) {
          colour = c.rgb;
          continue;
        }
        const std::vector<float>& v = c.values;
        cairo_rectangle(cr.get(), v[0], v[1], v[2], v[3]);
        cairo_set_source_rgb(cr.get(), colour[0], colour[1], colour[2]);
        cairo_fill(cr.get());
      }
    }
    PatternPtr pattern(cairo_pattern_create_for_surface(cell.get()));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    const std::vector<float>& m = op.values;
    cairo_matrix_t cell_to_base, space;
    cairo_matrix_init(&cell_to_base, m[0], m[1], m[2], m[3], m[4], m[5]);
    cairo_matrix_multiply(&space, &cell_to_base, &base);
    if (!op.body.empty()) FillWithPattern(pattern.get(), space, op.body[0], s, y_up);
  }

  // The image drawn from (x, y) up the page, its first row at the top; its pixels are
  // drawn as they are, unsmoothed, as a PDF image without /Interpolate, hidden where
  // their alpha is 0 and blended where it lies between.
  void PutImage(const ImageKind& kind, const std::vector<float>& v, bool y_up, float alpha) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 2; ++col) {
        const uint32_t pixel = kind.pixels[row][col];
        const uint32_t a = pixel >> 24;
        // Premultiplied, as cairo keeps its pixels.
        auto channel = [&](int shift) { return (((pixel >> shift) & 0xFF) * a + 127) / 255; };
        const uint32_t premultiplied = a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
        std::memcpy(data + row * stride + col * 4, &premultiplied, 4);
      }
    }
    cairo_surface_mark_dirty(image);
    cairo_save(cr_);
    cairo_translate(cr_, v[0], y_up ? v[1] + v[3] : v[1] - v[3]);
    cairo_scale(cr_, v[2] / 2, (y_up ? -1 : 1) * v[3] / 2);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    // Painted, not filled: cairo then writes the image as an image drawn by Do, as
    // docforge does, and the renderers treat its edges alike.
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
    cairo_surface_destroy(image);
  }

  // The text's glyphs from (x, y), each advanced by its width in whole thousandths of an
  // em, as a PDF font's widths give it (cairo's own placement keeps the fractions, which
  // puts glyphs a fraction of a pixel elsewhere and changes how they are smoothed).
  void ShowText(float x, float y, const std::string& text, float size) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, x, y, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
      return;
    double pen = x;
    for (int i = 0; i < count; ++i) {
      glyphs[i].x = pen;
      glyphs[i].y = y;
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(font, &glyphs[i], 1, &extents);
      pen += std::lround(extents.x_advance * 1000 / size) * size / 1000.0;
    }
    cairo_show_glyphs(cr_, glyphs, count);
    cairo_glyph_free(glyphs);
  }

  // `y_up`: whether the space the ops are given in runs up (a y-up page, or any form);
  // `base`: the space patterns lie on (of the page, or of the form), to the device.
  void Play(const std::vector<Op>& ops, CairoState state, bool y_up, const cairo_matrix_t& base) {
    std::vector<CairoState> stack{state};
    for (const Op& op : ops) {
      CairoState& s = stack.back();
      const std::vector<float>& v = op.values;
      switch (op.kind) {
        case OpKind::kFillColor: s.fill = op.gray ? std::array<float, 3>{op.rgb[0], op.rgb[0], op.rgb[0]} : op.rgb; break;
        case OpKind::kStrokeColor:
          s.stroke = op.gray ? std::array<float, 3>{op.rgb[0], op.rgb[0], op.rgb[0]} : op.rgb;
          break;
        case OpKind::kLineWidth: cairo_set_line_width(cr_, v[0]); break;
        case OpKind::kDash: {
          const std::vector<double> lengths(v.begin(), v.end() - 1);
          cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), v.back());
          break;
        }
        case OpKind::kAlpha:
          s.fill_alpha = v[0];
          s.stroke_alpha = v[1];
          break;
        case OpKind::kRect:
        case OpKind::kPolygon:
        case OpKind::kCurve: Paint(op, s, y_up); break;
        case OpKind::kClipRect:
          cairo_move_to(cr_, v[0], v[1]);
          cairo_line_to(cr_, v[0] + v[2], v[1]);
          cairo_line_to(cr_, v[0] + v[2], v[1] + v[3]);
          cairo_line_to(cr_, v[0], v[1] + v[3]);
          cairo_close_path(cr_);
          cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
          cairo_clip(cr_);
          break;
        case OpKind::kPush:
          cairo_save(cr_);
          stack.push_back(s);
          break;
        case OpKind::kPop:
          if (stack.size() == 1) break;
          cairo_restore(cr_);
          stack.pop_back();
          break;
        case OpKind::kMatrix: {
          cairo_matrix_t m;
          cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
          cairo_transform(cr_, &m);
          break;
        }
        case OpKind::kFont:
          s.font = true;
          s.face = op.face;
          s.size = v[0];
          s.font_rgb = op.rgb;
          s.keep_colors = op.keep_colors;
          // The font's colour becomes the fill and stroke colour.
          if (!s.keep_colors) s.fill = s.stroke = s.font_rgb;
          break;
        case OpKind::kText: {
          if (!s.font) break;
          if (!s.keep_colors) s.fill = s.stroke = s.font_rgb;
          cairo_select_font_face(cr_, Faces()[static_cast<size_t>(s.face)].family, CAIRO_FONT_SLANT_NORMAL,
                                 CAIRO_FONT_WEIGHT_NORMAL);
          // Glyphs stand up the way the space's y runs up.
          cairo_matrix_t font;
          cairo_matrix_init(&font, s.size, 0, 0, y_up ? -s.size : s.size, 0, 0);
          cairo_set_font_matrix(cr_, &font);
          Source(s.fill, s.fill_alpha);
          ShowText(v[0], v[1], Utf8(op.text), s.size);
          break;
        }
        case OpKind::kFormDefinition: forms_[op.form] = &op; break;
        case OpKind::kImage: PutImage(ImageKinds()[static_cast<size_t>(op.image)], v, y_up, s.fill_alpha); break;
        case OpKind::kPlaceForm: {
          auto found = forms_.find(op.form);
          if (found == forms_.end()) break;
          const std::vector<float>& box = found->second->values;
          const float width = box[2] - box[0], height = box[3] - box[1];
          cairo_save(cr_);
          // The box fills the rectangle that rises from (x, y); its content runs up.
          cairo_translate(cr_, v[0], v[1]);
          cairo_scale(cr_, v[2] / width, (y_up ? 1 : -1) * v[3] / height);
          cairo_translate(cr_, -box[0], -box[1]);
          cairo_rectangle(cr_, box[0], box[1], width, height);
          cairo_clip(cr_);
          CairoState inside = s;
          inside.font = false;
          cairo_matrix_t form_space;
          cairo_get_matrix(cr_, &form_space);
          Play(found->second->body, inside, true, form_space);
          cairo_restore(cr_);
          break;
        }
        case OpKind::kShading: {
          cairo_save(cr_);
          cairo_rectangle(cr_, v[0], v[1], v[2], v[3]);
          cairo_clip(cr_);
          PatternPtr gradient = Gradient(op.shading);
          cairo_set_source(cr_, gradient.get());
          cairo_paint_with_alpha(cr_, s.fill_alpha);
          cairo_restore(cr_);
          break;
        }
        case OpKind::kShadingFill:
          if (!op.body.empty()) FillWithPattern(Gradient(op.shading).get(), base, op.body[0], s, y_up);
          break;
        case OpKind::kTilingFill: TilingFill(op, s, y_up, base); break;
      }
    }
    // What the ops left saved is restored, as the end of a form or page restores it.
    for (size_t open = stack.size(); open > 1; --open) cairo_restore(cr_);
  }

  cairo_t* cr_;
  cairo_matrix_t page_space_{};
  std::map<int, const Op*> forms_;
};

}  // namespace

std::string WriteWithDocforge(const std::vector<Scene>& scenes, bool y_down, const std::string& path,
                              const std::string& images) {
  PL_HANDLE h = nullptr;
  if (int rc = pl_Initial(&h, nullptr)) return "pl_Initial gave " + std::to_string(rc);
  // Every face embedded, as cairo embeds it: the renderers then draw the same outlines.
  EmbedOptions embed{};
  embed.mode = 1;
  pl_PutEmbOpt(h, &embed);
  std::string failure;
  if (int rc = pl_OpenPdf(h, path.c_str(), y_down ? PL_OPEN_Y_DOWN : 0, kPageSize, kPageSize)) {
    failure = "pl_OpenPdf gave " + std::to_string(rc);
  }
  DocforgePlayer player(h, images);
  for (size_t i = 0; failure.empty() && i < scenes.size(); ++i) {
    failure = player.Page(scenes[i]);
    if (!failure.empty()) failure = "seed " + std::to_string(scenes[i].seed) + ": " + failure;
  }
  if (int rc = pl_ClosePdf(h); rc && failure.empty()) failure = "pl_ClosePdf gave " + std::to_string(rc);
  pl_Finish(&h);
  return failure;
}

std::string WriteWithCairo(const std::vector<Scene>& scenes, const std::string& path) {
  // cairo keeps fonts and their glyphs' metrics from one document to the next, and the
  // text of a later file came out a fraction of a point apart from the same text written
  // first: each file starts from empty caches, so a scene is written the same in a batch
  // of any history and when played alone.
  cairo_debug_reset_static_data();
  std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> surface(
      cairo_pdf_surface_create(path.c_str(), kPageSize, kPageSize));
  {
    std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
    CairoPlayer player(cr.get());
    for (const Scene& scene : scenes) player.Page(scene);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(cairo_status(cr.get()));
  }
  cairo_surface_finish(surface.get());
  cairo_status_t status = cairo_surface_status(surface.get());
  return status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status);
}

}  // namespace difftest
