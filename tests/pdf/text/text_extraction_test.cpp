// Text that readers give back exactly: characters that share a glyph, CJK text through a
// predefined CMap, judged by poppler and mupdf, also after qpdf rewrites the file with
// object streams.
#include <gtest/gtest.h>

#include <sstream>

#include "cmapstore.h"
#include "text_document_fixture.h"

namespace docforge::test {
namespace {

// What poppler and mupdf extract from `path`, and the same after qpdf put the objects
// into object streams.
struct Extracted {
  std::string poppler, mupdf, poppler_streams, mupdf_streams;
};

Extracted ExtractAll(TextDocumentFile& doc) {
  pptest::TempDir dir;
  std::string streams = dir.file("streams.pdf");
  pptest::RunCommand({"qpdf", "--object-streams=generate", doc.path(), streams});
  auto poppler = [](const std::string& path) {
    return WithoutBlanks(pptest::RunCommand({"pdftotext", "-raw", path, "-"}).out);
  };
  auto mupdf = [](const std::string& path) {
    return WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-q", "-F", "txt", path}).out);
  };
  return {poppler(doc.path()), mupdf(doc.path()), poppler(streams), mupdf(streams)};
}

void ExpectExact(TextDocumentFile& doc, const std::string& want) {
  Extracted e = ExtractAll(doc);
  EXPECT_EQ(e.poppler, want);
  EXPECT_EQ(e.mupdf, want);
  EXPECT_EQ(e.poppler_streams, want);
  EXPECT_EQ(e.mupdf_streams, want);
}

struct SharedCase {
  const char16_t* face;
  std::u16string text;
  std::string want;      // the text as UTF-8, without spaces, as the readers give it
  std::string mapped;    // a ToUnicode destination the readers turn into a space
};

class SharedGlyphTest : public testing::TestWithParam<SharedCase> {};

TEST_P(SharedGlyphTest, EveryCharacterOfASharedGlyphComesBackAsShown) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, GetParam().face, 12, GetParam().text, 72, 700));
  ExpectExact(doc, GetParam().want);
  // The further characters are written under codes a /CIDToGIDMap sends to the glyph.
  std::string map = pptest::RunCommand({"/usr/bin/python3", "-c",
                                        "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
                                        "fonts=pdf.pages[0].Resources.Font\n"
                                        "for f in [fonts[k] for k in fonts.keys()]:\n"
                                        "  d=f.DescendantFonts[0]\n"
                                        "  print('stream' if isinstance(d.get('/CIDToGIDMap'),pikepdf.Stream) else 'none')",
                                        doc.path()})
                        .out;
  EXPECT_EQ(map, "stream\n");
  if (!GetParam().mapped.empty()) {
    std::string tounicode = pptest::RunCommand({"/usr/bin/python3", "-c",
                                                "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
                                                "fonts=pdf.pages[0].Resources.Font\n"
                                                "for k in fonts.keys():\n"
                                                "  print(fonts[k].ToUnicode.read_bytes().decode())",
                                                doc.path()})
                                .out;
    EXPECT_NE(tounicode.find(GetParam().mapped), std::string::npos) << tounicode;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, SharedGlyphTest,
    // A soft hyphen before "well-known": every later hyphen must stay a hyphen. Both
    // readers give a no-break space back as a space, so its map entry is checked.
    testing::Values(SharedCase{u"Liberation Sans", u"a\u00ADb well-known x\u00A0y;\u037E\u00B7\u2219\u2044\u2215",
                               "a\u00ADbwell-knownxy;\u037E\u00B7\u2219\u2044\u2215", "<00A0>"},
                    SharedCase{u"IPAGothic", u"\u301C\uFF5E\u2014\u2015\u00A5\uFFE5\u301C\u2014",
                               "\u301C\uFF5E\u2014\u2015\u00A5\uFFE5\u301C\u2014", ""}));

TEST(SharedGlyphs, TextWithoutSharedGlyphsKeepsGlyphIdsAndNeedsNoMap) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Liberation Sans", 12, u"well-known", 72, 700));
  ExpectExact(doc, "well-known");
  std::string out = pptest::RunCommand({"/usr/bin/python3", "-c",
                                        "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
                                        "fonts=pdf.pages[0].Resources.Font\n"
                                        "for f in [fonts[k] for k in fonts.keys()]:\n"
                                        "  print('/CIDToGIDMap' in f.DescendantFonts[0])",
                                        doc.path()})
                        .out;
  EXPECT_EQ(out, "False\n");
  // The codes are the face's glyph ids: 'w' is glyph 90 in Liberation Sans.
  EXPECT_NE(doc.Content().find("<005a"), std::string::npos) << doc.Content();
}

TEST(PredefinedCMap, JapanesePunctuationComesBackThroughItsToUnicode) {
  TextDocumentFile doc(0);
  const std::u16string text = u"\u2019\u2014\u300C\u65E5\u672C\u300D\u30FB\uFF5E";
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"IPAGothic", 14, text, 72, 700));
  std::string encodings = doc.Encodings();
  EXPECT_NE(encodings.find("UniJIS-UCS2-H"), std::string::npos) << encodings;
  ExpectExact(doc, "\u2019\u2014\u300C\u65E5\u672C\u300D\u30FB\uFF5E");
}

// Prints, for each composite font of page 1 whose encoding is an embedded CMap, its name,
// writing mode and whether its collection is its descendant's, then "code cid" for every
// code the CMap maps.
constexpr const char* kEncodingCMaps = R"(import re, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for key, font in sorted(pdf.pages[0].Resources.Font.items()):
    e = font.get('/Encoding')
    if not isinstance(e, pikepdf.Stream):
        continue
    d, i = font.DescendantFonts[0].CIDSystemInfo, e.CIDSystemInfo
    same = [str(d.Registry), str(d.Ordering), int(d.Supplement)] == [str(i.Registry), str(i.Ordering), int(i.Supplement)]
    text = e.read_bytes().decode('latin-1')
    print(str(e.CMapName)[1:], int(e.get('/WMode', 0)), same, '<0000> <FFFF> endcodespacerange' in text)
    for block in re.findall(r'begincidchar(.*?)endcidchar', text, re.S):
        for code, cid in re.findall(r'<([0-9A-F]{4})> (\d+)', block):
            print(int(code, 16), cid)
    for block in re.findall(r'begincidrange(.*?)endcidrange', text, re.S):
        for lo, hi, cid in re.findall(r'<([0-9A-F]{4})> <([0-9A-F]{4})> (\d+)', block):
            for k in range(int(lo, 16), int(hi, 16) + 1):
                print(k, int(cid) + k - int(lo, 16))
)";

// Text through a predefined Unicode CMap is written with a CMap of the font's own that
// gives each code shown the CID the predefined CMap gives it, over a codespace of its
// own, so that readers building their ToUnicode map over it (mupdf) have one; the text
// still comes back exactly, across and down.
TEST(PredefinedCMap, FontCarriesTheCidsOfItsCodesInACMapOfItsOwn) {
  const std::u16string text = u"\u65E5\u672C\u8A9E\u3042\u3044\u3046\u300C\u30FC\u300D";
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "down" : "across");
    TextDocumentFile doc(0);
    ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"IPAGothic", 14, text, 300, 760, vertical));
    EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"mutool", "draw", "-q", "-F", "txt", doc.path()}).out),
              "\u65E5\u672C\u8A9E\u3042\u3044\u3046\u300C\u30FC\u300D");
    std::istringstream lines(pptest::RunCommand({"/usr/bin/python3", "-c", kEncodingCMaps, doc.path()}).out);
    std::string name, same, codespace;
    int wmode = -1;
    ASSERT_TRUE(lines >> name >> wmode >> same >> codespace);
    const std::string predefined = vertical ? "UniJIS-UCS2-HW-V" : "UniJIS-UCS2-HW-H";  // a fixed-pitch face
    EXPECT_EQ(name.substr(name.find('-') + 1), predefined);
    EXPECT_EQ(wmode, vertical ? 1 : 0);
    EXPECT_EQ(same, "True");
    EXPECT_EQ(codespace, "True");
    CmapInfo info{};
    ASSERT_EQ(pr_FindCmap(predefined.c_str(), 2, &info), 0);
    int codes = 0;
    for (int32_t code = 0, cid = 0; lines >> code >> cid; ++codes) EXPECT_EQ(cid, pr_FindCid(info.id, code)) << code;
    EXPECT_EQ(codes, 9);
  }
}

struct LanguageCase {
  const char16_t* face;
  const char* cmap;  // the predefined CMap the face's CJK text takes
};

class FaceLanguageTest : public testing::TestWithParam<LanguageCase> {};

// A face that lists several CJK character sets takes the CJK language of its names: a
// Chinese face named in both Chinese scripts Simplified Chinese, never Japanese. The face
// is shown again after another one, so that it is written by its CMap without program.
TEST_P(FaceLanguageTest, CjkTextTakesTheCMapOfTheFacesLanguage) {
  TextDocumentFile doc(0);
  FontRequest face = Request(GetParam().face, 16);
  FontRequest latin = Request(u"DejaVu Sans", 16);
  for (FontRequest* r : {&face, &latin, &face}) {
    ASSERT_EQ(pl_SetFont(doc.h, r), 0);
    ShowByCharacter(doc.h, r == &latin ? u"AB" : u"\u4E2D\u6587", 72, r == &latin ? 720 : 760);
  }
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string encodings = doc.Encodings();
  EXPECT_NE(encodings.find(GetParam().cmap), std::string::npos) << encodings;
  for (const char* other : {"UniJIS", "UniGB", "UniCNS", "UniKS"})
    if (std::string(GetParam().cmap).rfind(other, 0) != 0) EXPECT_EQ(encodings.find(other), std::string::npos) << encodings;
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceLanguageTest,
                         testing::Values(LanguageCase{u"WenQuanYi Zen Hei", "UniGB-UCS2-H"},
                                         LanguageCase{u"Noto Sans CJK SC", "UniGB-UCS2-H"},
                                         LanguageCase{u"Noto Sans CJK TC", "UniCNS-UCS2-H"},
                                         LanguageCase{u"Noto Sans CJK KR", "UniKS-UCS2-H"},
                                         LanguageCase{u"Noto Sans CJK JP", "UniJIS-UCS2-H"},
                                         LanguageCase{u"IPAGothic", "UniJIS-UCS2-H"}));

}  // namespace
}  // namespace docforge::test
