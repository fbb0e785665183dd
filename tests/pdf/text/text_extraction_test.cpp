// Text that readers give back exactly: characters that share a glyph, CJK text through a
// predefined CMap, judged by poppler and mupdf, also after qpdf rewrites the file with
// object streams.
#include <gtest/gtest.h>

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
  std::string fonts = doc.PdfFonts();
  EXPECT_NE(fonts.find("UniJIS-UCS2-H"), std::string::npos) << fonts;
  ExpectExact(doc, "\u2019\u2014\u300C\u65E5\u672C\u300D\u30FB\uFF5E");
}

}  // namespace
}  // namespace docforge::test
