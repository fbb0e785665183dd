// Random drawing scenes said once and played twice, through the pl_* interface and
// through cairo's PDF surface, so that the two pages can be rendered and compared.
// A scene holds only what both can say: RGB and gray colours, line widths, paths with
// every paint mode and fill rule, rectangular clips, push and pop, matrices (small
// scales among them), text in two installed faces, a small image and forms placed once
// or more.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace difftest {

inline constexpr float kPageSize = 200;

enum class OpKind {
  kFillColor,    // rgb (gray when `gray`)
  kStrokeColor,
  kLineWidth,    // values[0]
  kRect,         // x y w h, `paint`
  kPolygon,      // points, `paint`, `close`
  kCurve,        // start and one curve segment (8 values), `paint`
  kClipRect,     // x y w h as a four-point polygon clip
  kPush,
  kPop,
  kMatrix,       // a b c d e f
  kFont,         // `face`, values[0] size, rgb, `keep_colors`
  kText,         // x y, `text`
  kFormDefinition,  // `form` (bbox in values[0..3]), `body`
  kPlaceForm,    // `form`, x y w h
  kImage,        // the two-by-two image (ImagePixels) in x y w h
};

struct Op {
  OpKind kind = OpKind::kPush;
  std::vector<float> values;
  std::array<float, 3> rgb{};
  bool gray = false;
  int32_t paint = 400;     // a pl_Paint mode
  bool close = false;
  int face = 0;            // index into Faces()
  bool keep_colors = false;
  std::u16string text;
  int form = 0;            // the scene's own number of a form
  std::vector<Op> body;    // a form's drawing
};

struct Scene {
  uint32_t seed = 0;
  bool y_down = false;
  std::vector<Op> ops;
};

struct Face {
  const char16_t* name;  // as pl_SetFont names it
  const char* family;    // as fontconfig names it
};
// The two installed faces the scenes draw text in.
const std::vector<Face>& Faces();

// The scene of a seed: the same on every machine (the generator draws its numbers from
// std::mt19937's raw output alone).
Scene MakeScene(uint32_t seed);

// The scene as a list of calls, a line each: what a failure names.
std::string Describe(const Scene& scene);

// Every scene with one op (or one op of a form's body) left out, in order: the
// candidates a shrinking step tries.
std::vector<Scene> SmallerScenes(const Scene& scene);

// The image the scenes place: a two-by-two BMP (pptest::WriteTwoByTwoBmp), its rows from
// the top as 0xRRGGBB values.
inline constexpr uint32_t kImagePixels[2][2] = {{0x0000FF, 0xFFFFFF}, {0xFF0000, 0x00FF00}};

// Plays the scenes into one PDF, a page each; "" on success, else what failed. `image`
// is the BMP file of kImagePixels.
std::string WriteWithDocforge(const std::vector<Scene>& scenes, bool y_down, const std::string& path,
                              const std::string& image);
std::string WriteWithCairo(const std::vector<Scene>& scenes, const std::string& path);

}  // namespace difftest
