// Text in Type 1 faces registered through AFM metrics: characters beyond one group of
// 255 codes open a second font per group, each with its /Differences, subset program and
// ToUnicode, judged by pdffonts, pdftotext, fontTools and the check helper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

constexpr const char* kUrw = "/usr/share/fonts/type1/urw-base35/";

class Type1Folder : public testing::Environment {
 public:
  void SetUp() override {
    std::string folder = dir_.file("fonts");
    pptest::RunCommand({"mkdir", "-p", folder});
    for (const char* ext : {".afm", ".t1"})
      pptest::RunCommand({"ln", "-s", std::string(kUrw) + "NimbusSans-Regular" + ext, folder + "/"});
    std::string config = dir_.file("font-config.xml");
    std::ofstream(config) << "<?xml version='1.0' encoding='UTF-8'?>\n<font-config>"
                          << "<windows-registry reference='disable'/><font-folder path='" << folder
                          << "'/></font-config>\n";
    setenv("ZU_FONT_CONFIGFILE", config.c_str(), 1);
  }

 private:
  pptest::TempDir dir_;
};

const testing::Environment* const kFolder = testing::AddGlobalTestEnvironment(new Type1Folder);

// Latin text, then the Latin Extended-A and Cyrillic letters: more characters beyond the
// Standard Encoding than the first group has codes for.
std::u16string TwoGroupText() {
  std::u16string text = u"Hello World ";
  for (char16_t c = 0x100; c < 0x180; ++c) text += c;
  for (char16_t c = 0x410; c < 0x450; ++c) text += c;
  return text;
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void CheckTwoGroups(TextDocumentFile& doc, const std::u16string& text) {
  // Both groups: Type 1, embedded, subset, with ToUnicode.
  std::string fonts = doc.PdfFonts();
  int rows = 0;
  for (size_t at = fonts.find("+NimbusSans-Regular"); at != std::string::npos;
       at = fonts.find("+NimbusSans-Regular", at + 1)) {
    std::string row = FontRow(fonts.substr(at - 7), "+NimbusSans-Regular");
    EXPECT_NE(row.find("Type 1 "), std::string::npos) << row;
    EXPECT_NE(row.find("yes yes yes"), std::string::npos) << row;
    ++rows;
  }
  EXPECT_EQ(rows, 2) << fonts;
  std::string extracted = WithoutBlanks(doc.Run({"pdftotext"}));
  std::u16string expected;
  for (char16_t c : text)
    if (c != u' ') expected += c;
  EXPECT_EQ(extracted, Utf8(expected));
}

TEST(Type1Text, CharacterByCharacterTextOpensASecondGroup) {
  TextDocumentFile doc(1);
  std::u16string text = TwoGroupText();
  FontRequest r = Request(u"Nimbus Sans", 6);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ShowByCharacter(doc.h, text.substr(0, 80), 36, 700);
  ShowByCharacter(doc.h, text.substr(80), 36, 680);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  CheckTwoGroups(doc, text);
}

TEST(Type1Text, OneStringIsSplitWhereTheGroupChanges) {
  TextDocumentFile doc(1);
  std::u16string text = TwoGroupText();
  FontRequest r = Request(u"Nimbus Sans", 3.5f);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 20, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, text.c_str()), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  CheckTwoGroups(doc, text);
  // Poppler and MuPDF draw the page alike.
  std::string png1 = doc.path() + "-poppler", png2 = doc.path() + "-mupdf.pgm";
  pptest::RunCommand({"pdftoppm", "-r", "200", "-gray", "-singlefile", doc.path(), png1});
  pptest::RunCommand({"mutool", "draw", "-q", "-r", "200", "-c", "gray", "-o", png2, doc.path(), "1"});
  pptest::CommandResult diff = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "def pgm(p):\n"
       "  d=open(p,'rb').read().split(b'\\n',3)\n"
       "  w,h=map(int,d[1].split()); return w,h,d[3]\n"
       "a=pgm(sys.argv[1]); b=pgm(sys.argv[2])\n"
       "assert a[:2]==b[:2], (a[:2], b[:2])\n"
       "ink=lambda x: sum(1 for v in x if v<128)\n"
       "ia,ib=ink(a[2]),ink(b[2])\n"
       "print(ia,ib); assert ia>500 and abs(ia-ib)<=0.15*max(ia,ib)\n",
       png1 + ".pgm", png2});
  EXPECT_EQ(diff.exit_code, 0) << diff.out << diff.err;
}

TEST(Type1Text, SecondValuesOfDoublyNamedGlyphsAreShownInTheFace) {
  // No-break space, soft hyphen, Greek mu, division slash and bullet operator share the
  // glyphs space, hyphen, mu, fraction and periodcentered of the face.
  TextDocumentFile doc(1);
  const std::u16string text = u"a\u00A0b\u00ADc\u03BCd\u2215e\u2219f";
  FontRequest r = Request(u"Nimbus Sans", 12);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  ASSERT_EQ(pl_TextTo(doc.h, 36, 700), 0);
  ASSERT_EQ(pl_ShowTextU(doc.h, text.c_str()), 0);
  ASSERT_EQ(doc.Close(), 0);
  pptest::ExpectValidPdf(doc.path());
  // Every character in the one Type 1 font, none in a stand-in face.
  std::string fonts = doc.PdfFonts();
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 3) << fonts;  // two heading lines and one row
  EXPECT_NE(fonts.find("+NimbusSans-Regular"), std::string::npos) << fonts;
  // Readers give the no-break space as a space.
  std::u16string read = text;
  read[1] = u' ';
  EXPECT_EQ(pptest::RunCommand({"pdftotext", doc.path(), "-"}).out.substr(0, Utf8(read).size()), Utf8(read));
  // Each shared glyph's code carries the character shown.
  pptest::CommandResult names = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import pikepdf,re,sys\n"
       "pdf=pikepdf.open(sys.argv[1])\n"
       "fonts=pdf.pages[0].Resources.Font\n"
       "f=fonts[list(fonts.keys())[0]]\n"
       "uni={int(c,16):u for c,u in re.findall(r'<([0-9A-F]{2})> <([0-9A-F]{4})>',f.ToUnicode.read_bytes().decode())}\n"
       "code=0\n"
       "for d in f.Encoding.Differences:\n"
       "  if isinstance(d,int): code=d; continue\n"
       "  if code in uni: print(str(d)[1:], uni[code])\n"
       "  code+=1\n",
       doc.path()});
  EXPECT_EQ(names.out, "mu 03BC\nspace 00A0\nhyphen 00AD\nfraction 2215\nperiodcentered 2219\n") << names.err;
}

}  // namespace
}  // namespace docforge::test
