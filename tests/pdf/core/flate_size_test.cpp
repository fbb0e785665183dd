// Every Flate stream docforge writes is an ordinary zlib stream, and none is longer than
// zlib's own level 9 makes of the same bytes, but for content placed glyph by glyph, which
// may be longer by less than what the shorter compressor's time is worth: checked on blocks
// of each kind of stream docforge compresses, and on every stream of written documents.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/content_pipeline.h"
#include "core/flate_encoder.h"
#include "core/handle.h"
#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"
#include "text_calls.h"

namespace docforge {
namespace {

// Deterministic pseudo-random numbers, so every run compresses the same bytes.
struct Lcg {
  uint32_t x = 12345;
  uint32_t Next(uint32_t below) {
    x = x * 1103515245u + 12345u;
    return (x >> 16) % below;
  }
};

std::string Hex4(uint32_t v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04x", v & 0xFFFFu);
  return s;
}

// Page content as a line a call writes it: a hex string of two-byte codes per line.
std::string LineContent(size_t lines) {
  Lcg r;
  std::string s = "BT /F0 12 Tf 56 790 Td\n";
  for (size_t i = 0; i < lines; ++i) {
    s += "0 -14 Td <";
    for (uint32_t c = 0, n = 40 + r.Next(30); c < n; ++c) s += Hex4(r.Next(7) == 0 ? 3 : 0x44 + r.Next(40));
    s += ">\nTj\n";
  }
  return s + "ET\n";
}

// Page content as a driver showing each character at its own place writes it: TJ arrays
// whose small adjustments carry the rounding to the device grid.
std::string PerCharacterContent(size_t lines) {
  Lcg r;
  std::string s = "0 0 0 rg\nBT /F0 12 Tf 72 774.8 Td\n";
  for (size_t i = 0; i < lines; ++i) {
    s += "0 -14.4 Td [";
    for (uint32_t c = 0, n = 50 + r.Next(20); c < n; ++c) {
      s += " <" + Hex4(r.Next(7) == 0 ? 3 : 0x44 + r.Next(40)) + "> ";
      s += std::to_string(int(r.Next(9)) - 4);
      if (c % 9 == 8) s += "\n";
    }
    s += " ] TJ\n";
  }
  return s + "ET\n";
}

// Page content of filled and stroked paths in many colours.
std::string PathContent(size_t paths) {
  Lcg r;
  auto coordinate = [&r](uint32_t limit) { return std::to_string(r.Next(limit)) + "." + std::to_string(r.Next(100)); };
  std::string s;
  for (size_t i = 0; i < paths; ++i) {
    s += "0." + std::to_string(r.Next(1000)) + " 0." + std::to_string(r.Next(1000)) + " 0." +
         std::to_string(r.Next(1000)) + " rg ";
    s += coordinate(595) + " " + coordinate(842) + " m " + coordinate(595) + " " + coordinate(842) + " l " +
         coordinate(595) + " " + coordinate(842) + " l h f*\n";
    if (i % 7 == 0)
      s += "q 0.72 w " + coordinate(500) + " " + coordinate(800) + " " + coordinate(90) + " " + coordinate(90) +
           " re S Q\n";
  }
  return s;
}

// An object stream: the numbers and offsets, then page dictionaries.
std::string ObjectStream(int objects) {
  std::string head, body;
  for (int i = 0; i < objects; ++i) {
    head += std::to_string(10 + i) + " " + std::to_string(body.size()) + " ";
    body += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(40 + i) +
            " 0 R /Resources << /Font << /F0 7 0 R >> >> >>\n";
  }
  return head + "\n" + body;
}

// RGB samples of a smooth picture with a little noise, as a photograph gives.
std::string SmoothImage(int width, int height) {
  Lcg r;
  std::string s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s += char(int(128 + 100 * std::sin(x / 23.0)) + int(r.Next(6)) - 3);
      s += char(x * 255 / width);
      s += char(int(y * 255 / height + r.Next(3)) & 0xFF);
    }
  return s;
}

// One-bit samples of black marks on white, as a scanned page of text gives.
std::string MonoImage(int width_bytes, int height) {
  Lcg r;
  std::string s(size_t(width_bytes) * size_t(height), '\xFF');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width_bytes; ++x)
      if ((y / 12) % 2 == 0 && r.Next(3) == 0) s[size_t(y * width_bytes + x)] = char(r.Next(256));
  return s;
}

// A CIDToGIDMap: two bytes a CID, glyph ids rising with gaps.
std::string CidToGidMap(int cids) {
  Lcg r;
  std::string s;
  uint32_t gid = 0;
  for (int i = 0; i < cids; ++i) {
    gid = r.Next(4) == 0 ? 0 : gid + 1 + r.Next(3);
    s += char(gid >> 8);
    s += char(gid);
  }
  return s;
}

// A ToUnicode CMap's ranges.
std::string ToUnicode() {
  std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n100 beginbfchar\n";
  for (int i = 0; i < 100; ++i) s += "<" + Hex4(3 + i) + "> <" + Hex4(0x20 + i) + ">\n";
  return s + "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Rows of a cross-reference stream: type, three offset bytes, generation.
std::string XrefRows(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const uint32_t offset = 15 + uint32_t(i) * 211;
    s += char(1);
    s += char(offset >> 16);
    s += char(offset >> 8);
    s += char(offset);
    s += char(0);
  }
  return s;
}

std::string ReadFile(const char* path) {
  std::string s;
  if (FILE* f = std::fopen(path, "rb")) {
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) s.append(block, n);
    std::fclose(f);
  }
  return s;
}

size_t ZlibLevel9Size(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<Bytef> out(size);
  if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 9) != Z_OK)
    return 0;
  return size;
}

std::string Inflated(const std::vector<uint8_t>& stream, size_t expected) {
  std::string out(expected + 1, '\0');
  uLongf size = uLongf(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, stream.data(), uLong(stream.size())) != Z_OK)
    return "(no zlib stream)";
  out.resize(size);
  return out;
}

TEST(FlateSize, EveryKindOfBlockInflatesWithZlibAndIsNoLongerThanZlibLevel9) {
  struct Case {
    const char* kind;
    std::string data;
    FlateBy by;  // as docforge compresses the kind
    uint64_t longer_percent = 0;  // by how much it may be longer than zlib's level 9
  };
  const std::string font = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(font.empty()) << "fonts-dejavu-core";
  // A CFF face that compresses only to four fifths of its size: libdeflate's level 9 makes
  // it longer than zlib's level 9 does.
  const std::string dense_font = ReadFile("/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf");
  ASSERT_FALSE(dense_font.empty()) << "fonts-urw-base35";
  const Case cases[] = {
      {"empty", "", FlateBy::kOnePass},
      {"one byte", "q", FlateBy::kOnePass},
      {"page content, a line a call, one line", LineContent(1), FlateBy::kOnePass},
      {"page content, a line a call, a page", LineContent(60), FlateBy::kOnePass},
      {"page content, a line a call, a long page", LineContent(600), FlateBy::kOnePass},
      {"page content, paths, a short page", PathContent(60), FlateBy::kOnePass},
      {"page content, paths, a long page", PathContent(1500), FlateBy::kOnePass},
      {"object stream of 4 objects", ObjectStream(4), FlateBy::kOnePass},
      {"object stream of 200 objects", ObjectStream(200), FlateBy::kOnePass},
      {"font program", font, FlateBy::kOnePass},
      {"font program, first 6,000 bytes", font.substr(0, 6000), FlateBy::kOnePass},
      {"font program that compresses little", dense_font, FlateBy::kOnePass},
      {"page content placed glyph by glyph", PerCharacterContent(60), FlateBy::kOnePass, kShorterWorthPercent},
      {"page content placed glyph by glyph, the faster level", PerCharacterContent(60), FlateBy::kGlyphPlaced,
       kShorterWorthPercent},
      {"a short page placed glyph by glyph, the faster level", PerCharacterContent(3), FlateBy::kGlyphPlaced},
      {"CIDToGIDMap", CidToGidMap(20000), FlateBy::kOnePass},
      {"ToUnicode CMap", ToUnicode(), FlateBy::kOnePass},
      {"cross-reference stream", XrefRows(3000), FlateBy::kOnePass},
      {"RGB image with noise", SmoothImage(300, 200), FlateBy::kZlib},
      {"one-bit image", MonoImage(75, 600), FlateBy::kZlib},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out = {'x'};  // appended to, never replaced
    ASSERT_EQ(FlateCompress(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), &out, c.by), kEncoderOk)
        << c.kind;
    ASSERT_EQ(out.front(), 'x') << c.kind;
    out.erase(out.begin());
    EXPECT_EQ(Inflated(out, c.data.size()), c.data) << c.kind;
    EXPECT_LE(out.size() * 100, ZlibLevel9Size(c.data) * (100 + c.longer_percent))
        << c.kind << ", " << c.data.size() << " bytes";
  }
}

// The one-pass compressor makes some kinds longer than zlib's level 9. Samples with noise in
// them compress little, so the one-pass route compresses them with zlib as well and keeps
// zlib's stream, at twice the time. Content placed glyph by glyph on a coarse grid comes
// out a little longer, by libdeflate's level 8 a little longer again, both by less than
// the shorter one's time is worth, and keeps the faster level's.
TEST(FlateSize, TheOnePassCompressorLengthensSomeKindsByLessThanZlibIsWorth) {
  struct Case {
    std::string data;
    bool longer;
  };
  for (const Case& c : {Case{PerCharacterContent(60), true}, Case{SmoothImage(300, 200), false}}) {
    std::vector<uint8_t> out;
    ASSERT_EQ(FlateCompress(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), &out), kEncoderOk);
    EXPECT_EQ(Inflated(out, c.data.size()), c.data);
    const size_t zlib = ZlibLevel9Size(c.data);
    if (c.longer) {
      std::vector<uint8_t> faster;
      ASSERT_EQ(FlateCompress(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), &faster,
                              FlateBy::kGlyphPlaced),
                kEncoderOk);
      EXPECT_EQ(Inflated(faster, c.data.size()), c.data);
      EXPECT_GT(out.size(), zlib) << c.data.size() << " bytes";
      EXPECT_GT(faster.size(), out.size());
      const GlyphTrialBytes trials{faster.size(), out.size(), zlib};
      EXPECT_EQ(ChooseGlyphCompressor(trials, false), FlateBy::kGlyphPlaced)
          << faster.size() << " / " << out.size() << " / " << zlib;
      EXPECT_EQ(ChooseGlyphCompressor(trials, true), FlateBy::kZlib);
    } else {
      EXPECT_EQ(out.size(), zlib) << c.data.size() << " bytes";
    }
  }
}

// Content placed glyph by glyph goes to the fastest compressor whose trial streams are at
// most kShorterWorthPercent longer than the shortest: libdeflate's level 8, then its level
// 9, then zlib. With the shorter rule (the benchmarks' switch) the trials weigh libdeflate's
// level 9 against zlib alone, and zlib is taken where it is shorter at all.
TEST(FlateSize, GlyphContentTakesTheFastestCompressorWithinItsWorthOfTheShortest) {
  struct Case {
    const char* name;
    GlyphTrialBytes trials;  // libdeflate 8, libdeflate 9, zlib
    bool shorter_wins;
    FlateBy by;
  };
  const uint64_t worth = 1000 * (100 + kShorterWorthPercent);  // of 100,000 bytes
  const Case cases[] = {
      {"all alike", {100000, 100000, 100000}, false, FlateBy::kGlyphPlaced},
      {"level 8 at the margin", {worth, 100500, 100000}, false, FlateBy::kGlyphPlaced},
      {"level 8 the shortest", {99000, 100000, 100000}, false, FlateBy::kGlyphPlaced},
      {"level 8 past the margin, level 9 within", {worth + 1, 101000, 100000}, false, FlateBy::kOnePass},
      {"level 9 at the margin", {104000, worth, 100000}, false, FlateBy::kOnePass},
      {"the margin counted from level 9, the shortest", {worth + 1, 100000, 101000}, false, FlateBy::kOnePass},
      {"zlib alone within", {104000, worth + 1, 100000}, false, FlateBy::kZlib},
      {"no bytes", {0, 0, 0}, false, FlateBy::kGlyphPlaced},
      {"shorter wins: alike", {0, 100000, 100000}, true, FlateBy::kOnePass},
      {"shorter wins: zlib a byte shorter", {0, 100001, 100000}, true, FlateBy::kZlib},
      {"shorter wins: level 9 shorter", {0, 99000, 100000}, true, FlateBy::kOnePass},
      {"shorter wins: level 8 not weighed", {90000, 100001, 100000}, true, FlateBy::kZlib},
      {"shorter wins: no bytes", {0, 0, 0}, true, FlateBy::kOnePass},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseGlyphCompressor(c.trials, c.shorter_wins), c.by) << c.name;
}

// Every Flate stream of a written document (after its ASCII85 step, where it has one),
// checked in pikepdf against zlib's level 9 of its decoded bytes.
constexpr char kStreamCheck[] = R"(
import sys, zlib, base64, pikepdf
pdf = pikepdf.open(sys.argv[1])
kinds = {}
for obj in pdf.objects:
    if not isinstance(obj, pikepdf.Stream):
        continue
    f = obj.get('/Filter')
    filters = [str(x) for x in f] if isinstance(f, pikepdf.Array) else ([str(f)] if f is not None else [])
    raw = obj.read_raw_bytes()
    if filters == ['/ASCII85Decode', '/FlateDecode']:
        raw = base64.a85decode(raw.strip(), adobe=True)
    elif filters != ['/FlateDecode']:
        continue
    data = zlib.decompress(raw)
    kind = str(obj.get('/Subtype', obj.get('/Type', '/FontFile' if '/Length1' in obj else '/Content')))
    if len(raw) > len(zlib.compress(data, 9)):
        print('longer than zlib level 9:', kind, len(raw), len(zlib.compress(data, 9)))
    kinds[kind] = kinds.get(kind, 0) + 1
print(' '.join(sorted(kinds)))
)";

// A page of lines a call, a page of the same lines a character a call on a 600 dpi grid,
// and a page with an RGB picture and a one-bit picture.
void WriteDocument(const std::string& path, bool driver_form, const std::string& rgb_png,
                   const std::string& mono_png) {
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_SetPdfVersion(doc, driver_form ? PL_PDF13 : PL_PDF15), 0);
  ASSERT_EQ(pl_SetObjOpt(doc, driver_form ? 0 : 1), 0);
  ASSERT_EQ(pl_PutASCIIFilter(doc, driver_form ? 1 : 0), 0);
  const CompressOptions compress{2, 1, 75};
  pl_PutCompressOpt(doc, &compress);
  EmbedOptions embed{};
  embed.mode = 1;
  ASSERT_EQ(pl_PutEmbOpt(doc, &embed), 0);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 0);
  const FontRequest font = pptest::Face(u"DejaVu Sans", 10);
  const std::u16string words[] = {u"Flate ", u"streams ", u"of ", u"every ", u"kind ", u"compress ", u"well, ",
                                  u"docforge ", u"writes ", u"them. "};
  for (bool per_char : {false, true}) {
    ASSERT_EQ(pl_CreatePage(doc), 0);
    ASSERT_EQ(pl_SetFont(doc, &font), 0);
    Lcg r;
    for (int line = 0; line < 60; ++line) {
      std::u16string text;
      while (text.size() < 70) text += words[r.Next(10)];
      const float y = 800 - 13 * float(line);
      if (!per_char) {
        ASSERT_EQ(pl_TextTo(doc, 40, y), 0);
        ASSERT_EQ(pl_ShowTextU(doc, text.c_str()), 0);
        continue;
      }
      ASSERT_NO_FATAL_FAILURE(pptest::ShowCharByChar(doc, text, y));
    }
    ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  }
  ASSERT_EQ(pl_CreatePage(doc), 0);
  for (const std::string& png : {rgb_png, mono_png}) {
    PL_IMAGE image = nullptr;
    ASSERT_EQ(pl_InitImage(doc, &image), 0);
    ASSERT_EQ(pl_OpenImage(doc, png.c_str(), image), 0) << png;
    ASSERT_EQ(pl_PutImage(doc, image, 50, png == rgb_png ? 400 : 50, 300, 300), 0);
    ASSERT_EQ(pl_CloseImage(doc, image), 0);
    pl_FinishImage(doc, &image);
  }
  ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  ASSERT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
}

TEST(FlateSize, NoStreamOfAWrittenDocumentIsLongerThanZlibLevel9) {
  pptest::TempDir dir;
  const std::string rgb = dir.file("rgb.png"), mono = dir.file("mono.png");
  const auto made = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys, math\nfrom PIL import Image\n"
       "im = Image.new('RGB', (300, 200))\n"
       "im.putdata([(int(128 + 100 * math.sin(x / 23)), x * 255 // 300, y * 255 // 200) "
       "for y in range(200) for x in range(300)])\n"
       "im.save(sys.argv[1])\n"
       "m = Image.new('1', (600, 600), 1)\n"
       "m.putdata([0 if (y // 12) % 2 == 0 and (x * 7 + y * 13) % 5 == 0 else 1 "
       "for y in range(600) for x in range(600)])\n"
       "m.save(sys.argv[2])\n",
       rgb, mono});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  struct Case {
    const char* name;
    bool driver_form;
    const char* kinds;
  };
  const Case cases[] = {
      {"PDF 1.5 with object streams", false, "/Content /FontFile /Image /ObjStm /XRef\n"},
      {"PDF 1.3, ASCII85 over Flate", true, "/Content /FontFile /Image\n"},
  };
  for (const Case& c : cases) {
    const std::string pdf = dir.file(std::string(c.driver_form ? "driver" : "plain") + ".pdf");
    WriteDocument(pdf, c.driver_form, rgb, mono);
    pptest::ExpectValidPdf(pdf);
    const auto checked = pptest::RunCommand({"/usr/bin/python3", "-c", kStreamCheck, pdf});
    EXPECT_EQ(checked.exit_code, 0) << checked.err;
    EXPECT_EQ(checked.out, c.kinds) << c.name;
  }
}

}  // namespace
}  // namespace docforge

namespace docforge {
namespace {

// Each page's content stream (one, in an array), decoded and raw, into the folder argv[2]
// (N.data, N.raw for page N from 0), and the number of pages.
constexpr char kContentStreams[] = R"(
import sys, os, pikepdf
pdf = pikepdf.open(sys.argv[1])
for n, page in enumerate(pdf.pages):
    contents = page.obj.Contents
    [s] = list(contents) if isinstance(contents, pikepdf.Array) else [contents]
    open(os.path.join(sys.argv[2], '%d.data' % n), 'wb').write(s.read_bytes())
    open(os.path.join(sys.argv[2], '%d.raw' % n), 'wb').write(s.read_raw_bytes())
print(len(pdf.pages))
)";

// The compressor of each page's content, in page order: '8' libdeflate's level 8, '9' its
// level 9, 'z' zlib's level 9, whichever makes the stream of the page's decoded bytes; the
// streams' raw bytes, one after another, in `raw_streams`.
std::string ContentCompressors(const std::string& pdf, const std::string& folder, int pages, std::string* raw_streams) {
  const auto dumped = pptest::RunCommand({"/usr/bin/python3", "-c", kContentStreams, pdf, folder});
  if (dumped.exit_code != 0 || dumped.out != std::to_string(pages) + "\n") return "(not read: " + dumped.err + ")";
  std::string kinds;
  for (int page = 0; page < pages; ++page) {
    const std::string data = ReadFile((folder + "/" + std::to_string(page) + ".data").c_str());
    const std::string raw = ReadFile((folder + "/" + std::to_string(page) + ".raw").c_str());
    char kind = '?';
    for (auto [by, letter] : {std::pair{FlateBy::kGlyphPlaced, '8'}, {FlateBy::kOnePass, '9'}, {FlateBy::kZlib, 'z'}}) {
      std::vector<uint8_t> out;
      if (FlateCompress(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &out, by) == kEncoderOk &&
          std::string(out.begin(), out.end()) == raw) {
        kind = letter;
        break;
      }
    }
    kinds += kind;
    *raw_streams += raw;
  }
  return kinds;
}

// Pages of words of random letters shown a character a call: on the driver's 600 dpi grid
// with its rounded advances, or at the face's own advances rounded to a fiftieth of a
// point, as a program that lays out text itself may place it.
void WriteGlyphPlacedPages(const std::string& path, bool fine, int workers, int pages) {
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  Context(doc).content_worker_limit = workers;
  const CompressOptions compress{2, 1, 75};
  pl_PutCompressOpt(doc, &compress);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 0);
  const FontRequest font = pptest::Face(u"DejaVu Sans", 10);
  Lcg r;
  for (int page = 0; page < pages; ++page) {
    ASSERT_EQ(pl_CreatePage(doc), 0);
    ASSERT_EQ(pl_SetFont(doc, &font), 0);
    for (int line = 0; line < 55; ++line) {
      std::u16string text;
      while (text.size() < 80) {
        for (uint32_t n = 2 + r.Next(8); n > 0; --n) text += char16_t(u'a' + r.Next(26));
        text += u' ';
      }
      const float y = 790 - 14 * float(line);
      if (!fine) {
        ASSERT_NO_FATAL_FAILURE(pptest::ShowCharByChar(doc, text, y));
        continue;
      }
      double x = 40;
      for (char16_t c : text) {
        const char16_t shown[2] = {c, u'\0'};
        ASSERT_EQ(pl_TextTo(doc, float(std::lround(x * 50) / 50.0), y), 0);
        ASSERT_EQ(pl_ShowTextU(doc, shown), 0);
        float width = 0;
        ASSERT_EQ(pl_GetCharWidth(doc, c, &width), 0);
        x += width;
      }
    }
    ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  }
  ASSERT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
}

// Such content goes to the fastest compressor within kShorterWorthPercent of the shortest
// on it: the document's first four pages of it are compressed by libdeflate's levels 8 and
// 9 and by zlib and the shortest kept, and the sizes over them give the later pages
// libdeflate's level 8 (on the driver's grid its streams are a little longer than zlib's,
// at finer places shorter), whatever the number of workers. Pages 1 to 11 are trials: the
// fourth is written when the twelfth closes.
struct GlyphPlacedCase {
  const char* name;
  bool fine;
  char later;  // the compressor of pages 12 on (ContentCompressors)
};

// Each case is a test of its own, so that ctest spreads their readers' work over its cores.
class FlateSizeTable : public testing::TestWithParam<GlyphPlacedCase> {};

TEST_P(FlateSizeTable, ContentPlacedGlyphByGlyphTakesTheFastestWorthyCompressorAfterTheFirstSuchPages) {
  pptest::TempDir dir;
  const GlyphPlacedCase& c = GetParam();
  constexpr int kPages = 14;
  std::string first_kinds, first_streams;
  for (int workers : {0, 3}) {
    const std::string name = std::string(c.fine ? "fine" : "grid") + std::to_string(workers);
    const std::string pdf = dir.file(name + ".pdf");
    ASSERT_NO_FATAL_FAILURE(WriteGlyphPlacedPages(pdf, c.fine, workers, kPages));
    pptest::ExpectValidPdf(pdf);
    const std::string streams = dir.file(name);
    ASSERT_TRUE(std::filesystem::create_directory(streams));
    std::string raw_streams;
    const std::string kinds = ContentCompressors(pdf, streams, kPages, &raw_streams);
    ASSERT_EQ(kinds.size(), size_t(kPages)) << kinds;
    EXPECT_EQ(kinds.find('?'), std::string::npos) << c.name << ": " << kinds;
    EXPECT_EQ(kinds.substr(11), std::string(kPages - 11, c.later)) << c.name << ": " << kinds;
    if (first_kinds.empty()) {
      first_kinds = kinds;
      first_streams = raw_streams;
    } else {
      EXPECT_EQ(kinds, first_kinds) << c.name << ", " << workers << " workers";
      EXPECT_TRUE(raw_streams == first_streams) << c.name << ", " << workers << " workers";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Each, FlateSizeTable,
                         testing::Values(GlyphPlacedCase{"driver_grid_600_dpi", false, '8'},
                                         GlyphPlacedCase{"fiftieth_of_a_point", true, '8'}),
                         [](const testing::TestParamInfo<GlyphPlacedCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace docforge
