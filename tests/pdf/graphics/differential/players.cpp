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
  DocforgePlayer(PL_HANDLE h, const std::string& image) : h_(h), image_(image) {}

  std::string Page(const Scene& scene) {
    forms_.clear();
    if (int rc = pl_CreatePage(h_)) return Failed("pl_CreatePage", rc);
    if (int rc = pl_SetPagePaper(h_, kPageSize, kPageSize)) return Failed("pl_SetPagePaper", rc);
    std::string failure = Play(scene.ops);
    if (int rc = pl_ClosePage(h_, 0); rc && failure.empty()) return Failed("pl_ClosePage", rc);
    return failure;
  }

 private:
  std::string Failed(const char* call, int rc) {
    std::ostringstream out;
    out << call << " gave " << rc;
    return out.str();
  }

  std::string Paint(const Op& op) {
    if (op.close) pl_ClosePath(h_);
    if (int rc = pl_Paint(h_, op.paint)) return Failed("pl_Paint", rc);
    return {};
  }

  std::string Play(const std::vector<Op>& ops) {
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
        case OpKind::kRect:
          if ((rc = pl_Rect(h_, v[0], v[1], v[2], v[3]))) break;
          if (std::string failed = Paint(op); !failed.empty()) return failed;
          break;
        case OpKind::kPolygon:
          pl_GraphicTo(h_, v[0], v[1]);
          for (size_t i = 2; i + 1 < v.size(); i += 2) pl_LineTo(h_, v[i], v[i + 1]);
          if (std::string failed = Paint(op); !failed.empty()) return failed;
          break;
        case OpKind::kCurve:
          pl_GraphicTo(h_, v[0], v[1]);
          pl_CurveTo(h_, v[2], v[3], v[4], v[5], v[6], v[7]);
          if (std::string failed = Paint(op); !failed.empty()) return failed;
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
          if (std::string failed = Play(op.body); !failed.empty()) return failed;
          int32_t number = 0;
          if ((rc = pl_EndForm(h_, &number))) break;
          forms_[op.form] = number;
          break;
        }
        case OpKind::kImage: rc = PutImage(v); break;
        case OpKind::kPlaceForm: {
          auto found = forms_.find(op.form);
          if (found == forms_.end()) break;
          rc = pl_PutForm(h_, found->second, v[0], v[1], v[2], v[3]);
          break;
        }
      }
      if (rc) return Failed("a call", rc) + " at op " + std::to_string(&op - ops.data());
    }
    return {};
  }

  int PutImage(const std::vector<float>& v) {
    PL_IMAGE image = nullptr;
    int rc = pl_InitImage(h_, &image);
    if (rc == 0) rc = pl_OpenImage(h_, image_.c_str(), image);
    if (rc == 0) rc = pl_PutImage(h_, image, v[0], v[1], v[2], v[3]);
    if (rc == 0) rc = pl_CloseImage(h_, image);
    if (image) pl_FinishImage(h_, &image);
    return rc;
  }

  PL_HANDLE h_;
  std::string image_;
  std::map<int, int32_t> forms_;
};

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The state docforge keeps beside cairo's: the fill and stroke colours (cairo has one
// source) and the font in force.
struct CairoState {
  std::array<float, 3> fill{}, stroke{};
  bool font = false;
  int face = 0;
  float size = 0;
  std::array<float, 3> font_rgb{};
  bool keep_colors = false;
};

class CairoPlayer {
 public:
  explicit CairoPlayer(cairo_t* cr) : cr_(cr) {}

  void Page(const Scene& scene) {
    forms_.clear();
    cairo_save(cr_);
    // The page as PDF starts it: y up from the bottom unless the scene's y runs down,
    // a line 1 wide, black.
    if (!scene.y_down) {
      cairo_matrix_t flip;
      cairo_matrix_init(&flip, 1, 0, 0, -1, 0, kPageSize);
      cairo_transform(cr_, &flip);
    }
    cairo_set_line_width(cr_, 1);
    Play(scene.ops, CairoState{}, !scene.y_down);
    cairo_restore(cr_);
    cairo_show_page(cr_);
  }

 private:
  void Source(const std::array<float, 3>& c) { cairo_set_source_rgb(cr_, c[0], c[1], c[2]); }

  void Paint(const Op& op, const CairoState& s) {
    if (op.close || Closes(op.paint)) cairo_close_path(cr_);
    if (Fills(op.paint)) {
      Source(s.fill);
      cairo_set_fill_rule(cr_, EvenOdd(op.paint) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      if (Strokes(op.paint)) cairo_fill_preserve(cr_);
      else cairo_fill(cr_);
    }
    if (Strokes(op.paint)) {
      Source(s.stroke);
      cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
  }

  // The image rises from (x, y) with its first row at the top; its pixels are drawn as
  // they are, unsmoothed, as a PDF image without /Interpolate.
  void PutImage(const std::vector<float>& v, bool y_up) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 2; ++col) {
        uint32_t pixel = kImagePixels[row][col];
        std::memcpy(data + row * stride + col * 4, &pixel, 4);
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
    cairo_paint(cr_);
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

  // `y_up`: whether the space the ops are given in runs up (a y-up page, or any form).
  void Play(const std::vector<Op>& ops, CairoState state, bool y_up) {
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
        case OpKind::kRect:
          // A rectangle rises from its y up the page, whichever way y runs.
          cairo_rectangle(cr_, v[0], y_up ? v[1] : v[1] - v[3], v[2], v[3]);
          Paint(op, s);
          break;
        case OpKind::kPolygon:
          cairo_move_to(cr_, v[0], v[1]);
          for (size_t i = 2; i + 1 < v.size(); i += 2) cairo_line_to(cr_, v[i], v[i + 1]);
          Paint(op, s);
          break;
        case OpKind::kCurve:
          cairo_move_to(cr_, v[0], v[1]);
          cairo_curve_to(cr_, v[2], v[3], v[4], v[5], v[6], v[7]);
          Paint(op, s);
          break;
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
          Source(s.fill);
          ShowText(v[0], v[1], Utf8(op.text), s.size);
          break;
        }
        case OpKind::kFormDefinition: forms_[op.form] = &op; break;
        case OpKind::kImage: PutImage(v, y_up); break;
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
          Play(found->second->body, inside, true);
          cairo_restore(cr_);
          break;
        }
      }
    }
    // What the ops left saved is restored, as the end of a form or page restores it.
    for (size_t open = stack.size(); open > 1; --open) cairo_restore(cr_);
  }

  cairo_t* cr_;
  std::map<int, const Op*> forms_;
};

}  // namespace

std::string WriteWithDocforge(const std::vector<Scene>& scenes, bool y_down, const std::string& path,
                              const std::string& image) {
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
  DocforgePlayer player(h, image);
  for (size_t i = 0; failure.empty() && i < scenes.size(); ++i) {
    failure = player.Page(scenes[i]);
    if (!failure.empty()) failure = "seed " + std::to_string(scenes[i].seed) + ": " + failure;
  }
  if (int rc = pl_ClosePdf(h); rc && failure.empty()) failure = "pl_ClosePdf gave " + std::to_string(rc);
  pl_Finish(&h);
  return failure;
}

std::string WriteWithCairo(const std::vector<Scene>& scenes, const std::string& path) {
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
