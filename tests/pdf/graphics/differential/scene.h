// Random drawing scenes said once and played twice, through the pl_* interface and
// through cairo's PDF surface, so that the two pages can be rendered and compared.
// A scene holds only what both can say: RGB and gray colours, line widths and dashes,
// constant alpha, paths with every paint mode and fill rule, rectangular clips, push and
// pop, matrices (from a scale of 0.0004 to 100,000 among them), text in two installed
// faces, small images of six kinds with their masks, axial and radial shadings painted
// and as pattern fills, tiling patterns, and forms placed once or more, also inside
// other forms.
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
  kDash,         // values: the lengths, then the phase (a solid line when the phase alone)
  kAlpha,        // values[0] the fill (and text, image, shading) alpha, values[1] the stroke alpha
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
  kImage,        // image kind `image` (ImageKinds()) in x y w h
  kShading,      // `shading` painted (pl_Shading) inside the clip rectangle x y w h
  kShadingFill,  // the path body[0] filled with `shading` as a shading pattern
  kTilingFill,   // the path body[0] filled with a tiling pattern: cell box 0 0 20 20 (also
                 // the steps), its drawing `cell`, its matrix values[0..5]
};

// An axial or radial shading from one colour to another. Painted with pl_Shading its
// coordinates are those of the scene's user space (on a y-down page counted down, as
// the scene's paths are); as a pattern they are those of the space of the page (up from
// its bottom) or of the form it fills in.
struct ShadingSpec {
  bool radial = false;
  std::array<float, 6> coords{};  // x0 y0 x1 y1 (axial), x0 y0 r0 x1 y1 r1 (radial)
  std::array<float, 3> from{}, to{};
  bool extend = false;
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
  std::vector<Op> body;    // a form's drawing; the path a pattern fills
  std::vector<Op> cell;    // a tiling pattern's cell
  int image = 0;           // index into ImageKinds()
  ShadingSpec shading;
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

// The images the scenes place: two by two pixels, rows from the top, as 0xAARRGGBB (alpha
// 0 where a mask hides the pixel), and the files that hold them.
struct ImageKind {
  const char* name;
  uint32_t pixels[2][2];
  const char* file;  // in the folder of MakeImageFiles
  const char* mask;  // a one-bit mask file (1 hides) for pl_OpenImageWithMask, or null
};
const std::vector<ImageKind>& ImageKinds();
// Writes every kind's files into `folder`; "" on success, else what failed.
std::string MakeImageFiles(const std::string& folder);

// Plays the scenes into one PDF, a page each; "" on success, else what failed. `images`
// is the folder of MakeImageFiles.
std::string WriteWithDocforge(const std::vector<Scene>& scenes, bool y_down, const std::string& path,
                              const std::string& images);
std::string WriteWithCairo(const std::vector<Scene>& scenes, const std::string& path);

}  // namespace difftest
