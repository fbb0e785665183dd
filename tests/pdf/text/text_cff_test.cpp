// Text in OpenType CFF faces: a name-keyed URW face embedded as Type 1C with the
// face's own advances as /Widths, and a CID-keyed Noto CJK face embedded as a CIDFontType0
// subset, judged by poppler, mupdf, ghostscript and fontTools.
#include <gtest/gtest.h>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

TEST(CffText, NameKeyedFaceIsEmbeddedAsType1CWithItsAdvances) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Nimbus Sans", 14, u"Hello CFF", 72, 700));
  EXPECT_NE(WithoutBlanks(doc.PdfToText()).find("HelloCFF"), std::string::npos) << doc.PdfToText();
  std::string row = FontRow(doc.PdfFonts(), "NimbusSans-Regular");
  EXPECT_NE(row.find("Type 1C"), std::string::npos) << doc.PdfFonts();
  EXPECT_NE(row.find(" yes "), std::string::npos) << row;
  // Every /Widths entry of a shown code equals the advance fontTools reads from hmtx.
  std::string check = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys,pikepdf\nfrom fontTools.ttLib import TTFont\n"
       "pdf=pikepdf.open(sys.argv[1])\nt=TTFont(sys.argv[2])\ncmap=t.getBestCmap()\nbad=0\n"
       "for k,f in pdf.pages[0].Resources.Font.items():\n"
       "  first=int(f.FirstChar)\n"
       "  for ch in set(sys.argv[3]):\n"
       "    w=f.Widths[ord(ch)-first]\n"
       "    if int(w)!=t['hmtx'][cmap[ord(ch)]][0]: bad+=1\n"
       "print(bad)",
       doc.path(), "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "Hello CFF"}).out;
  EXPECT_EQ(check, "0\n");
}

// Characters outside the Standard Encoding take codes of their own whose glyph names the
// font's /Differences carry, so they are drawn and read back.
TEST(CffText, CharactersBeyondTheStandardEncodingReachTheDifferences) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Nimbus Sans", 14, u"caf\u00e9 \u00fcber", 72, 700));
  EXPECT_NE(WithoutBlanks(doc.PdfToText()).find("caf\xc3\xa9\xc3\xbc" "ber"), std::string::npos) << doc.PdfToText();
  std::string names = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys,pikepdf\npdf=pikepdf.open(sys.argv[1])\nout=[]\n"
       "for k,f in pdf.pages[0].Resources.Font.items():\n"
       "  e=f.get('/Encoding')\n"
       "  if isinstance(e,pikepdf.Dictionary): out+=[str(x) for x in e.Differences if isinstance(x,pikepdf.Name)]\n"
       "print(' '.join(sorted(out)))",
       doc.path()}).out;
  EXPECT_NE(names.find("/eacute"), std::string::npos) << names;
  EXPECT_NE(names.find("/udieresis"), std::string::npos) << names;
}

TEST(CffText, CidKeyedFaceIsEmbeddedAsACidFontType0Subset) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Noto Sans CJK JP", 16, u"日本語のテキスト", 72, 700));
  EXPECT_NE(WithoutBlanks(doc.PdfToText()).find("日本語のテキスト"), std::string::npos) << doc.PdfToText();
  std::string fonts = doc.PdfFonts();
  std::string row = FontRow(fonts, "NotoSansCJK");
  EXPECT_NE(row.find("CID Type 0C"), std::string::npos) << fonts;
  EXPECT_NE(row.find(" yes "), std::string::npos) << row;
  // mupdf and ghostscript extract the same text.
  std::string mutool = pptest::RunCommand({"mutool", "draw", "-F", "txt", doc.path()}).out;
  EXPECT_NE(WithoutBlanks(mutool).find("日本語のテキスト"), std::string::npos) << mutool;
  std::string gs = doc.Run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=-"});
  EXPECT_NE(WithoutBlanks(gs).find("日本語のテキスト"), std::string::npos) << gs;
}

// The descendants of the file's composite fonts: encoding, subtype, collection and
// whether the program is embedded, one line each.
std::string Descendants(const std::string& pdf) {
  return pptest::RunCommand({"/usr/bin/python3", "-c",
                             "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
                             "for k,f in sorted(pdf.pages[0].Resources.Font.items()):\n"
                             "  if '/DescendantFonts' not in f: continue\n"
                             "  d=f.DescendantFonts[0]\n"
                             "  i=d.CIDSystemInfo\n"
                             "  e=any(x in d.FontDescriptor for x in ('/FontFile','/FontFile2','/FontFile3'))\n"
                             "  n=f.Encoding.CMapName if isinstance(f.Encoding,pikepdf.Stream) else f.Encoding\n"
                             "  print(n, d.Subtype, str(i.Registry)+'-'+str(i.Ordering), e)",
                             pdf})
      .out;
}

// Mode 0 embeds a CID-keyed face for the first selection; selected again after another
// face, it is written under the language's Unicode CMap without its program. Readers then
// take the glyphs by the CMap's collection, so the descendant names that collection.
class CidKeyedWithoutProgramTest : public testing::TestWithParam<bool> {};

TEST_P(CidKeyedWithoutProgramTest, DescendantTakesTheCollectionOfItsCMap) {
  const bool vertical = GetParam();
  TextDocumentFile doc(0);
  FontRequest japanese = Request(u"Noto Sans CJK JP", 16);
  FontRequest latin = Request(u"DejaVu Sans", 16);
  if (vertical) {
    ASSERT_EQ(pl_SetWriteDirect(doc.h, 1, 0), 0);
  }
  ASSERT_EQ(pl_SetFont(doc.h, &japanese), 0);
  ShowByCharacter(doc.h, u"日本", 300, 760, vertical);
  ASSERT_EQ(pl_SetFont(doc.h, &latin), 0);
  ShowByCharacter(doc.h, u"AB", 300, 720, vertical);
  ASSERT_EQ(pl_SetFont(doc.h, &japanese), 0);
  ShowByCharacter(doc.h, u"語です", 300, 690, vertical);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  std::string descendants = Descendants(doc.path());
  // The CMap of the codes shown, named after the predefined CMap its CIDs come from.
  const std::string cmap = vertical ? "-UniJIS-UCS2-V" : "-UniJIS-UCS2-H";
  EXPECT_NE(descendants.find(cmap + " /CIDFontType0 Adobe-Japan1 False"), std::string::npos) << descendants;
  EXPECT_EQ(descendants.find("UCS2-H /CIDFontType0 Adobe-Identity"), std::string::npos) << descendants;
  EXPECT_EQ(descendants.find("UCS2-V /CIDFontType0 Adobe-Identity"), std::string::npos) << descendants;
  EXPECT_EQ(WithoutBlanks(doc.PdfToText()), "日本AB語です");
  std::string mutool = pptest::RunCommand({"mutool", "draw", "-F", "txt", doc.path()}).out;
  EXPECT_EQ(WithoutBlanks(mutool), "日本AB語です") << mutool;
}

INSTANTIATE_TEST_SUITE_P(AcrossAndDown, CidKeyedWithoutProgramTest, testing::Bool());

}  // namespace
}  // namespace docforge::test
