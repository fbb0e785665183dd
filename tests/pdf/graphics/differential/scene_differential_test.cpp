// Random scenes drawn through docforge and through cairo's PDF surface, both files
// rendered by poppler and by MuPDF: the pages must match but for anti-aliasing. A scene
// that differs is shrunk to the fewest calls that still differ, and the failure names
// them. PP_DIFFERENTIAL_SEEDS=first:count plays other seeds (scripts/differential).
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../paint/raster_probe.h"
#include "pdf_check.h"
#include "process.h"
#include "scene.h"
#include "temp_dir.h"

namespace difftest {
namespace {

using docforge::test::Raster;

// A pixel matches when each of its channels lies within the range the other page's
// pixels around its place span: an edge that the two files put a fraction of a pixel
// apart, or smooth a little differently, mixes the colours on either side of it. The
// small tolerance beyond the range is for the renderers' rounding.
constexpr int kChannelTolerance = 24;
constexpr int kReach = 1;
// Glyph edges that poppler smooths differently in the two files' embeddings of a face
// (a CID-keyed font against a simple one) leave up to a score of single pixels apart on
// a page; any fault the test is for (a box or a text in the wrong place or colour, a
// glyph lost, a scale rounded) leaves hundreds.
constexpr int kStrayPixels = 24;

bool MatchesNear(const Raster& a, const Raster& b, int x, int y) {
  const uint8_t* p = &a.data[(static_cast<size_t>(y) * a.width + x) * 3];
  for (int c = 0; c < 3; ++c) {
    int low = 255, high = 0;
    for (int dy = -kReach; dy <= kReach; ++dy) {
      for (int dx = -kReach; dx <= kReach; ++dx) {
        const int qx = x + dx, qy = y + dy;
        if (qx < 0 || qy < 0 || qx >= b.width || qy >= b.height) continue;
        const int v = b.data[(static_cast<size_t>(qy) * b.width + qx) * 3 + c];
        low = std::min(low, v);
        high = std::max(high, v);
      }
    }
    if (p[c] < low - kChannelTolerance || p[c] > high + kChannelTolerance) return false;
  }
  return true;
}

// "" when the pages match, else how many pixels do not and where the first is (in PDF
// points from the bottom left).
std::string Compare(const Raster& ours, const Raster& theirs) {
  if (ours.width == 0 || ours.width != theirs.width || ours.height != theirs.height) return "the pages differ in size";
  int bad = 0;
  std::string first;
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width; ++x) {
      if (MatchesNear(ours, theirs, x, y) && MatchesNear(theirs, ours, x, y)) continue;
      if (bad++ == 0) {
        first = " first at (" + std::to_string(x) + ", " + std::to_string(ours.height - 1 - y) + ") docforge " +
                docforge::test::ToText(ours.At(x, ours.height - 1 - y)) + " cairo " +
                docforge::test::ToText(theirs.At(x, ours.height - 1 - y));
      }
    }
  }
  return bad <= kStrayPixels ? "" : std::to_string(bad) + " pixels differ," + first;
}

using Pages = docforge::test::Renders;

Pages Render(const std::string& pdf, int pages, const pptest::TempDir& dir, const std::string& stem) {
  return docforge::test::RenderPages(pdf, pages, dir, stem);
}

// How the scenes' pages differ, a line per differing scene ("" when none does); the
// written files are checked by the project's readers when `check`.
std::vector<std::string> Differences(const std::vector<Scene>& scenes, bool check, bool keep_files = false) {
  pptest::TempDir dir;
  std::vector<Scene> up, down;
  for (const Scene& s : scenes) (s.y_down ? down : up).push_back(s);
  std::vector<std::string> out(scenes.size());
  const std::string cairo_pdf = dir.file("cairo.pdf");
  const std::string images = dir.path();
  if (std::string failed = MakeImageFiles(images); !failed.empty()) {
    out[0] = failed;
    return out;
  }
  if (std::string failed = WriteWithCairo(scenes, cairo_pdf); !failed.empty()) {
    out[0] = "cairo: " + failed;
    return out;
  }
  if (check) pptest::ExpectValidPdf(cairo_pdf);
  Pages theirs = Render(cairo_pdf, static_cast<int>(scenes.size()), dir, "cairo");
  Pages ours_up, ours_down;
  for (bool y_down : {false, true}) {
    const std::vector<Scene>& group = y_down ? down : up;
    if (group.empty()) continue;
    const std::string pdf = dir.file(y_down ? "down.pdf" : "up.pdf");
    if (std::string failed = WriteWithDocforge(group, y_down, pdf, images); !failed.empty()) {
      out[0] = "docforge: " + failed;
      return out;
    }
    if (check) pptest::ExpectValidPdf(pdf);
    (y_down ? ours_down : ours_up) = Render(pdf, static_cast<int>(group.size()), dir, y_down ? "down" : "up");
  }
  // PP_DIFFERENTIAL_KEEP names a folder that keeps the files of each batch, named after
  // its first seed, and the calls of its scenes.
  if (const char* keep = std::getenv("PP_DIFFERENTIAL_KEEP"); keep && keep_files) {
    const std::string stem = std::string(keep) + "/seed" + std::to_string(scenes.front().seed) + "-";
    for (const char* name : {"cairo.pdf", "up.pdf", "down.pdf"}) {
      if (pptest::FileExists(dir.file(name))) pptest::RunCommand({"cp", dir.file(name), stem + name});
    }
    std::ofstream described(stem + "scenes.txt");
    for (const Scene& s : scenes) described << Describe(s) << "\n";
  }
  size_t next_up = 0, next_down = 0;
  for (size_t i = 0; i < scenes.size(); ++i) {
    const Pages& ours = scenes[i].y_down ? ours_down : ours_up;
    const size_t page = scenes[i].y_down ? next_down++ : next_up++;
    for (bool mupdf : {false, true}) {
      const Raster& a = (mupdf ? ours.mupdf : ours.poppler)[page];
      const Raster& b = (mupdf ? theirs.mupdf : theirs.poppler)[i];
      if (std::string diff = Compare(a, b); !diff.empty()) {
        out[i] = (mupdf ? "mupdf: " : "poppler: ") + diff;
        break;
      }
    }
  }
  return out;
}

std::string Difference(const Scene& scene) { return Differences({scene}, false)[0]; }

// Drops one call at a time while the scene still differs; bounded, as each try renders.
Scene Shrink(Scene scene) {
  int tries = 0;
  for (bool smaller = true; smaller && tries < 200;) {
    smaller = false;
    for (const Scene& candidate : SmallerScenes(scene)) {
      if (++tries >= 200) break;
      if (!Difference(candidate).empty()) {
        scene = candidate;
        smaller = true;
        break;
      }
    }
  }
  return scene;
}

// The seeds a run plays unless told others: enough for every kind of call to be drawn
// (SeedsCoverEveryCallKind), some 15 seconds with the sanitizers.
constexpr uint32_t kDefaultSeeds = 32;

std::vector<uint32_t> Seeds() {
  uint32_t first = 1, count = kDefaultSeeds;
  if (const char* asked = std::getenv("PP_DIFFERENTIAL_SEEDS")) {
    std::istringstream in(asked);
    char colon = 0;
    in >> first >> colon >> count;
  }
  std::vector<uint32_t> seeds;
  for (uint32_t i = 0; i < count; ++i) seeds.push_back(first + i);
  return seeds;
}

// cairo's font caches go before the leak check, which would count them.
class CairoCaches : public ::testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};
const auto* const kCairoCaches = ::testing::AddGlobalTestEnvironment(new CairoCaches);

TEST(SceneDifferential, DocforgeDrawsEachSceneAsCairoDoes) {
  std::vector<Scene> scenes;
  for (uint32_t seed : Seeds()) scenes.push_back(MakeScene(seed));
  // Large runs go in batches, so a file stays small and a failure names its seeds.
  constexpr size_t kBatch = 40;
  for (size_t start = 0; start < scenes.size(); start += kBatch) {
    std::vector<Scene> batch(scenes.begin() + static_cast<std::ptrdiff_t>(start),
                             scenes.begin() + static_cast<std::ptrdiff_t>(std::min(scenes.size(), start + kBatch)));
    const std::vector<std::string> diffs = Differences(batch, start == 0, true);
    for (size_t i = 0; i < batch.size(); ++i) {
      if (diffs[i].empty()) continue;
      const Scene shrunk = Shrink(batch[i]);
      ADD_FAILURE() << diffs[i] << "\nshrunk to: " << Difference(shrunk) << "\n" << Describe(shrunk);
    }
  }
}

// The scenes are what they say: a seed names one scene, and the generator reaches every
// kind of call, small and large scales and both y directions among them.
TEST(SceneDifferential, SeedsCoverEveryCallKind) {
  std::string all;
  for (uint32_t seed = 1; seed <= kDefaultSeeds; ++seed) all += Describe(MakeScene(seed));
  EXPECT_EQ(Describe(MakeScene(7)), Describe(MakeScene(7)));
  for (const char* call : {"pl_SetColor(12", "pl_SetColor(8", "pl_SetColor(13", "pl_SetLineWidth", "pl_Rect",
                           "polygon", "CurveTo", "pl_PathClip", "pl_PushState", "pl_PopState", "pl_SetCm(0.0004",
                           "pl_SetCm(1000,", "pl_SetCm(100000,", "pl_SetFont(Liberation Sans",
                           "pl_SetFont(DejaVu Serif", "PL_FONT_KEEP_COLORS", "pl_ShowTextU", "pl_BgnForm", "pl_PutForm",
                           "y-down", "y-up", "pl_Paint(402", "pl_Paint(409", "pl_PutImage", "pl_SetLineType",
                           "(solid)", "pl_SetGraphState(fill alpha", "pl_Shading(axial", "pl_Shading(radial",
                           "shading pattern fill (axial", "shading pattern fill (radial", "tiling pattern fill",
                           "extended"})
    EXPECT_NE(all.find(call), std::string::npos) << call;
  for (const ImageKind& kind : ImageKinds()) EXPECT_NE(all.find(kind.name), std::string::npos) << kind.name;
  EXPECT_NE(all.find("    pl_PutForm(form "), std::string::npos) << "a form placed inside a form";
}

}  // namespace
}  // namespace difftest
