// Every kind of installed face (TrueType, TrueType collection, OpenType CFF name-keyed and
// CID-keyed) in both embedding modes, across and down the column where the face allows:
// the text comes back exactly from poppler and mupdf, every reader renders it without a
// word, and every embedded program opens and draws in fontTools. Characters a face lacks
// are drawn as its .notdef and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// Opens every font program the file embeds and draws each of its glyphs; prints the
// count of programs and of descriptors without one, or fails with the reader's complaint.
constexpr const char* kOpenPrograms = R"(import io, sys, pikepdf
from fontTools.ttLib import TTFont
from fontTools.cffLib import CFFFontSet
from fontTools.pens.boundsPen import BoundsPen
pdf = pikepdf.open(sys.argv[1])
count = missing = 0
for obj in pdf.objects:
    if not isinstance(obj, pikepdf.Dictionary) or obj.get('/Type') != '/FontDescriptor':
        continue
    missing += not any(key in obj for key in ('/FontFile', '/FontFile2', '/FontFile3'))
    for key in ('/FontFile2', '/FontFile3'):
        if key not in obj:
            continue
        data = obj[key].read_bytes()
        if key == '/FontFile2' or obj[key].get('/Subtype') == '/OpenType':
            font = TTFont(io.BytesIO(data))
            glyphs = font.getGlyphSet()
            for name in font.getGlyphOrder():
                glyphs[name].draw(BoundsPen(glyphs))
        else:
            cff = CFFFontSet()
            cff.decompile(io.BytesIO(data), None)
            for name in cff.fontNames:
                strings = cff[name].CharStrings
                for glyph in strings.keys():
                    strings[glyph].draw(BoundsPen(None))
        count += 1
print(count, missing)
)";

// Dark pixels of a binary PGM image (P5, 8-bit; Ghostscript puts a comment line in the
// header).
size_t DarkPixels(const std::string& pgm) {
  std::istringstream in(pgm);
  std::vector<std::string> header;
  for (std::string token; header.size() < 4 && in >> token;) {
    if (token[0] == '#') {
      std::getline(in, token);
      continue;
    }
    header.push_back(token);
  }
  in.get();
  if (header.size() < 4 || header[0] != "P5") return 0;
  std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t dark = 0;
  for (char p : pixels) dark += static_cast<unsigned char>(p) < 128;
  return dark;
}

struct FaceCase {
  const char* label;
  const char16_t* face;
  const char16_t* text;
  const char* expected;  // the text as the readers give it back, without blanks
  bool vertical;
};

std::ostream& operator<<(std::ostream& out, const FaceCase& c) { return out << c.label; }

class FaceKindTest : public testing::TestWithParam<std::tuple<FaceCase, int32_t>> {};

TEST_P(FaceKindTest, TextComesBackAndEveryProgramOpens) {
  const auto& [c, mode] = GetParam();
  TextDocumentFile doc(mode);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, c.face, 16, c.text, c.vertical ? 300 : 72, 760, c.vertical));
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), c.expected) << doc.PdfFonts();
  std::string mutool = pptest::RunCommand({"mutool", "draw", "-F", "txt", doc.path()}).out;
  EXPECT_EQ(WithoutBlanks(mutool), c.expected) << mutool;
  // Each renderer draws the text: a font it could not use would leave the page blank
  // without a word.
  const std::vector<std::vector<std::string>> renderers = {
      {"pdftoppm", "-r", "72", "-gray", doc.path()},
      {"mutool", "draw", "-q", "-r", "72", "-F", "pgm", "-o", "-", doc.path()},
      {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw", "-r72", "-sOutputFile=-", doc.path()}};
  for (const std::vector<std::string>& argv : renderers)
    EXPECT_GT(DarkPixels(pptest::RunCommand(argv).out), 20u) << argv[0];
  pptest::CommandResult programs = pptest::RunCommand({"/usr/bin/python3", "-c", kOpenPrograms, doc.path()});
  EXPECT_EQ(programs.exit_code, 0) << programs.err;
  std::istringstream counts(programs.out);
  int embedded = -1, without = -1;
  counts >> embedded >> without;
  EXPECT_GE(embedded, 0) << programs.out;
  // Embedding mode 1 embeds every face listed here.
  if (mode == 1) {
    EXPECT_GT(embedded, 0) << doc.PdfFonts();
    EXPECT_EQ(without, 0) << doc.PdfFonts();
  }
}

// Latin, kana, kanji and the punctuation that has vertical forms.
const FaceCase kFaces[] = {
    {"TrueType", u"DejaVu Sans", u"Kinds of faces", "Kindsoffaces", false},
    {"TrueTypeCjk", u"IPAGothic", u"日本語のテキスト、「ー」。", "日本語のテキスト、「ー」。", false},
    {"TrueTypeCjkVertical", u"IPAGothic", u"縦書き、「ー」。", "縦書き、「ー」。", true},
    {"TrueTypeCollection", u"WenQuanYi Zen Hei", u"简体中文测试", "简体中文测试", false},
    {"CffNameKeyed", u"Nimbus Sans", u"Compact fonts", "Compactfonts", false},
    {"CffCidKeyed", u"Noto Sans CJK JP", u"日本語のテキストです。", "日本語のテキストです。", false},
    {"CffCidKeyedVertical", u"Noto Sans CJK JP", u"縦書き、「ー」。", "縦書き、「ー」。", true},
    {"CffCidKeyedSerifChinese", u"Noto Serif CJK SC", u"简体中文测试", "简体中文测试", false},
};

INSTANTIATE_TEST_SUITE_P(InstalledFaces, FaceKindTest,
                         testing::Combine(testing::ValuesIn(kFaces), testing::Values(0, 1)),
                         [](const testing::TestParamInfo<std::tuple<FaceCase, int32_t>>& info) {
                           return std::string(std::get<0>(info.param).label) + "Mode" +
                                  std::to_string(std::get<1>(info.param));
                         });

// A face lacks characters of the text: each is drawn where it stands as the face's glyph
// 0 (in a simple font, a copy of it under its own name), and every character reads back.
struct LackingCase {
  const char* label;
  const char16_t* face;
  const char16_t* text;
  const char* expected;              // the text as pdftotext gives it back, without blanks
  std::vector<std::string> lacking;  // what mupdf draws for the characters the face lacks
};

std::ostream& operator<<(std::ostream& out, const LackingCase& c) { return out << c.label; }

class LackingCharacterTest : public testing::TestWithParam<std::tuple<LackingCase, int32_t>> {};

TEST_P(LackingCharacterTest, IsDrawnAsTheFacesNotdefAndReadsBack) {
  const auto& [c, mode] = GetParam();
  TextDocumentFile doc(mode);
  FontRequest r = Request(c.face, 24);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, c.text), 0);
  uint16_t missing = 0;
  ASSERT_EQ(pl_GetMissGlyphChar(doc.h, &missing), 0);
  EXPECT_NE(missing, 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdfShowing(doc.path(), c.text);
  EXPECT_EQ(WithoutBlanks(doc.Run({"pdftotext"})), c.expected);
  // With the program embedded, mupdf draws glyph 0 for each; a simple font's copy of it
  // is glyph 0's charstring.
  if (mode == 1) {
    const std::vector<std::string> drawn = DrawnGlyphs(doc.path());
    for (const std::string& glyph : c.lacking)
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), glyph), drawn.end())
          << glyph << " in " << testing::PrintToString(drawn);
    const bool simple = c.lacking[0].find("notdef.missing") != std::string::npos;
    pptest::CommandResult copies = pptest::RunCommand({"/usr/bin/python3", "-c", kMissingGlyphCopies, doc.path()});
    EXPECT_EQ(copies.out, simple ? "same\n" : "") << copies.err;
  }
}

// mupdf names a glyph of a TrueType or CID-keyed face by its index, and a CID the
// program lacks (the code of a second lacking character, reading back as itself) as
// 65535, which readers draw as CID 0.
const LackingCase kLacking[] = {
    {"TrueType", u"DejaVu Sans", u"A日本語B C", "A日本語BC", {"日 0", "本 0", "語 0"}},
    {"CffNameKeyed", u"Nimbus Sans", u"A日本語B \u0F40\u0F41 C", "A日本語BཀཁC",
     {"日 notdef.missing", "語 notdef.missing", "ཀ notdef.missing", "ཁ notdef.missing"}},
    {"CffCidKeyed", u"Noto Sans CJK JP", u"日本A\u0F40\u0F41B", "日本AཀཁB", {"ཀ 0", "ཁ 65535"}},
};

INSTANTIATE_TEST_SUITE_P(InstalledFaces, LackingCharacterTest,
                         testing::Combine(testing::ValuesIn(kLacking), testing::Values(0, 1)),
                         [](const testing::TestParamInfo<std::tuple<LackingCase, int32_t>>& info) {
                           return std::string(std::get<0>(info.param).label) + "Mode" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace docforge::test
