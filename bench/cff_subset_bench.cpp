// Subsetting a CID-keyed CFF face (Noto Sans CJK JP, face 0 of the installed
// collection) to 100 and 1,000 glyphs through fontwell's CFF subset writer and through
// HarfBuzz's hb-subset library, in one run; prints the mean time of each.
#include <hb-subset.h>
#include <hb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "programs/cff/ps_outline_font.h"

namespace {

constexpr const char* kFace = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr uint32_t kFaceOffset = 52;  // face 0
constexpr int kRounds = 20;

template <class F>
double MeanMilliseconds(F&& work) {
  work();  // warm up
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) work();
  std::chrono::duration<double, std::milli> total = std::chrono::steady_clock::now() - start;
  return total.count() / kRounds;
}

// Glyph ids spread over the face, as the characters of a long CJK document fall.
std::vector<uint16_t> SpreadGlyphs(int count, int glyphCount) {
  std::vector<uint16_t> glyphs;
  for (int i = 1; i <= count; ++i) glyphs.push_back(static_cast<uint16_t>(int64_t(i) * (glyphCount - 1) / (count + 1)));
  return glyphs;
}

}  // namespace

int main() {
  zuf::CFS_PsOutline master;
  master.InitTables();
  master.SetFaceOffset(kFaceOffset);
  master.OpenFontFile(kFace);
  zuf::FS_FACEINFO info;
  info.fontType = zuf::FS_RECORD_OPENTYPE_CFF;
  if (master.GetFontInfo(&info) != 0 || !master.IsCIDKeyed()) {
    std::fprintf(stderr, "cannot load %s\n", kFace);
    return 1;
  }
  master.CloseFontFile();
  std::unique_ptr<zuf::CFS_BaseFont> font = master.Clone();

  hb_blob_t* blob = hb_blob_create_from_file(kFace);
  hb_face_t* face = hb_face_create(blob, 0);
  std::printf("CID-keyed CFF subset of %s (%d glyphs), mean of %d runs\n", kFace, master.GetGlyphCount(), kRounds);
  std::printf("%8s %14s %14s %12s %12s\n", "glyphs", "fontwell ms", "hb-subset ms", "fontwell B", "hb-subset B");
  for (int count : {100, 1000}) {
    std::vector<uint16_t> glyphs = SpreadGlyphs(count, master.GetGlyphCount());
    uint32_t ourBytes = 0;
    double ours = MeanMilliseconds([&] {
      zuf::FS_CMemBlock block{0, 0, 0, nullptr};
      if (font->GetFontEmbInfo(glyphs.data(), static_cast<int>(glyphs.size()), &block) != 0) std::abort();
      ourBytes = block.length;
      zuf::FreeBlock(&block);
    });
    unsigned int theirBytes = 0;
    double theirs = MeanMilliseconds([&] {
      hb_subset_input_t* input = hb_subset_input_create_or_fail();
      hb_set_t* set = hb_subset_input_glyph_set(input);
      for (uint16_t g : glyphs) hb_set_add(set, g);
      hb_face_t* subset = hb_subset_or_fail(face, input);
      if (!subset) std::abort();
      hb_blob_t* result = hb_face_reference_blob(subset);
      theirBytes = hb_blob_get_length(result);
      hb_blob_destroy(result);
      hb_face_destroy(subset);
      hb_subset_input_destroy(input);
    });
    std::printf("%8d %14.2f %14.2f %12u %12u\n", count, ours, theirs, ourBytes, theirBytes);
  }
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return 0;
}
