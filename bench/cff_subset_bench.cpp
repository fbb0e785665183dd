// Subsetting a CID-keyed CFF face (Noto Sans CJK JP, face 0 of the installed
// collection) to the glyphs of one 22-character Japanese line and to 100 and 1,000
// glyphs, and a name-keyed one (Nimbus Sans) to the glyphs of "Hello world fi" (the
// ligature included), to 100 glyphs and to all of them, through fontwell's CFF subset
// writer and through HarfBuzz's hb-subset library, in one run; prints the mean time of
// each and the size of each CFF program (hb-subset's "CFF " table; it also renumbers the
// subroutines, where fontwell keeps their numbers and leaves the unused ones empty), raw
// and deflated as a PDF stream carries it. The name-keyed rows also give the size of
// fontTools' subset of the same glyphs (its "CFF " table, untimed).
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "programs/cff/cff_subset.h"
#include "programs/cff/ps_outline_font.h"

namespace {

constexpr const char* kFace = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr uint32_t kFaceOffset = 52;  // face 0
constexpr const char* kNameKeyedFace = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr int kRounds = 20;

// Bytes of `data` after zlib's default compression, as a Flate stream holds them.
unsigned long Deflated(const uint8_t* data, unsigned long length) {
  std::vector<uint8_t> out(compressBound(length));
  uLongf size = out.size();
  if (compress(out.data(), &size, data, length) != Z_OK) std::abort();
  return size;
}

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

// Bytes of the "CFF " table fontTools' subsetter writes for the glyphs; 0 when it fails.
unsigned long FontToolsSize(const char* face, const std::vector<uint16_t>& glyphs) {
  std::string list;
  for (uint16_t g : glyphs) list += (list.empty() ? "" : ",") + std::to_string(g);
  std::string command = std::string("/usr/bin/python3 -c \"import sys\nfrom fontTools import subset\n"
                                    "from fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                                    "s=subset.Subsetter(subset.Options())\n"
                                    "s.populate(gids=[int(g) for g in sys.argv[2].split(',')])\ns.subset(f)\n"
                                    "print(len(f['CFF '].compile(f)))\" ") +
                        face + " " + list;
  std::fflush(stdout);  // the child must not inherit lines still buffered
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  unsigned long size = 0;
  if (std::fscanf(pipe, "%lu", &size) != 1) size = 0;
  pclose(pipe);
  return size;
}

// One row: fontwell's writer (`ours`, returning the program) beside hb-subset on the
// same glyphs; with `fontTools` also fontTools' size.
void PrintRow(hb_face_t* face, const std::vector<uint16_t>& glyphs,
              const std::function<std::vector<uint8_t>()>& ours, const char* fontTools) {
  std::vector<uint8_t> program;
  double ourMs = MeanMilliseconds([&] { program = ours(); });
  unsigned long ourDeflated = Deflated(program.data(), program.size());
  unsigned int theirBytes = 0;
  unsigned long theirDeflated = 0;
  bool measureSize = false;  // the compression is left out of the timed runs
  auto theirWork = [&] {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_set_t* set = hb_subset_input_glyph_set(input);
    for (uint16_t g : glyphs) hb_set_add(set, g);
    hb_face_t* subset = hb_subset_or_fail(face, input);
    if (!subset) std::abort();
    hb_blob_t* result = hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' '));
    theirBytes = hb_blob_get_length(result);
    if (measureSize)
      theirDeflated = Deflated(reinterpret_cast<const uint8_t*>(hb_blob_get_data(result, nullptr)), theirBytes);
    hb_blob_destroy(result);
    hb_face_destroy(subset);
    hb_subset_input_destroy(input);
  };
  double theirMs = MeanMilliseconds(theirWork);
  measureSize = true;
  theirWork();
  std::printf("%8zu %14.2f %14.2f %12zu %12u %12lu %12lu", glyphs.size(), ourMs, theirMs, program.size(), theirBytes,
              ourDeflated, theirDeflated);
  if (fontTools) std::printf(" %12lu", FontToolsSize(fontTools, glyphs));
  std::printf("\n");
}

// The name-keyed rows: Nimbus Sans through fontwell's name-keyed writer.
int NameKeyedRows() {
  zuf::CFS_PsOutline master;
  master.InitTables();
  master.OpenFontFile(kNameKeyedFace);
  zuf::FS_FACEINFO info;
  info.fontType = zuf::FS_RECORD_OPENTYPE_CFF;
  if (master.GetFontInfo(&info) != 0 || master.IsCIDKeyed() || !master.Program()) {
    std::fprintf(stderr, "cannot load %s\n", kNameKeyedFace);
    return 1;
  }
  master.CloseFontFile();
  const zuf::CffProgram& program = *master.Program();
  hb_blob_t* blob = hb_blob_create_from_file(kNameKeyedFace);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hbFont = hb_font_create(face);
  std::vector<uint16_t> line;
  for (char32_t c : std::u32string(U"Helo wrdfi")) {
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(hbFont, c, &glyph)) line.push_back(static_cast<uint16_t>(glyph));
  }
  hb_codepoint_t ligature = 0;
  if (hb_font_get_glyph_from_name(hbFont, "fi", -1, &ligature)) line.push_back(static_cast<uint16_t>(ligature));
  hb_font_destroy(hbFont);
  std::printf("\nName-keyed CFF subset of %s (%u glyphs), mean of %d runs\n", kNameKeyedFace, program.GlyphCount(),
              kRounds);
  std::printf("%8s %14s %14s %12s %12s %12s %12s %12s\n", "glyphs", "fontwell ms", "hb-subset ms", "fontwell B",
              "hb-subset B", "fontwell zB", "hb-subset zB", "fontTools B");
  for (int count : {0, 100, -1}) {
    // 0 stands for the line's glyphs, -1 for every glyph.
    std::vector<uint16_t> glyphs = count > 0 ? SpreadGlyphs(count, static_cast<int>(program.GlyphCount())) : line;
    if (count < 0) {
      glyphs.clear();
      for (uint32_t g = 1; g < program.GlyphCount(); ++g) glyphs.push_back(static_cast<uint16_t>(g));
    }
    PrintRow(face, glyphs, [&] {
      std::vector<uint8_t> out;
      if (zuf::WriteNameCffSubset(program, glyphs.data(), static_cast<int>(glyphs.size()), out) != 0) std::abort();
      return out;
    }, kNameKeyedFace);
  }
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    // It takes no options: every row is measured in one run.
    const bool help = argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help");
    std::fprintf(help ? stdout : stderr, "usage: %s\n", argv[0]);
    return help ? 0 : 2;
  }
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
  std::printf("%8s %14s %14s %12s %12s %12s %12s\n", "glyphs", "fontwell ms", "hb-subset ms", "fontwell B",
              "hb-subset B", "fontwell zB", "hb-subset zB");
  hb_font_t* hbFont = hb_font_create(face);
  std::vector<uint16_t> line;
  for (char32_t c : std::u32string(U"日本語のテキストとLatin文字を混ぜた行。")) {
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(hbFont, c, &glyph)) line.push_back(static_cast<uint16_t>(glyph));
  }
  hb_font_destroy(hbFont);
  for (int count : {0, 100, 1000}) {
    // 0 stands for the line's glyphs.
    std::vector<uint16_t> glyphs = count ? SpreadGlyphs(count, master.GetGlyphCount()) : line;
    PrintRow(
        face, glyphs,
        [&] {
          zuf::FS_CMemBlock block{0, 0, 0, nullptr};
          if (font->GetFontEmbInfo(glyphs.data(), static_cast<int>(glyphs.size()), &block) != 0) std::abort();
          std::vector<uint8_t> program(block.data, block.data + block.length);
          zuf::FreeBlock(&block);
          return program;
        },
        nullptr);
  }
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return NameKeyedRows();
}
