// The embedding licence of a face (its OS/2 fsType) decides how it is embedded: a face
// that may not be subset is embedded whole under its plain name, one that allows only
// bitmaps is not embedded. The fixture faces are copies of a Debian font with the
// licence bits and names changed, put into the fonts folder before the font service
// builds its database, so this program makes them before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

constexpr const char* kSource = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kCffSource = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// One fixture face per licence value, named "Licence" and the value in hex.
constexpr uint16_t kLicences[] = {0x0000, 0x0100, 0x0200, 0x0108, 0x0001, 0x0101, 0x0003};

class LicenceFaces : public testing::Environment {
 public:
  void SetUp() override {
    for (uint16_t fs : kLicences) MakeFace(kSource, "Licence", fs, ".ttf");
    // Name-keyed CFF faces under two of the licences.
    for (uint16_t fs : {0x0000, 0x0100}) MakeFace(kCffSource, "LicenceCff", fs, ".otf");
    setenv("FONTWELL_FONTS_FOLDER", dir_.path().c_str(), 1);
  }

 private:
  // A copy of `source` with the licence `fs` and every name set to the prefix and the
  // licence in hex.
  void MakeFace(const char* source, const char* prefix, uint16_t fs, const char* extension) {
    char name[24];
    std::snprintf(name, sizeof name, "%s%04X", prefix, fs);
    pptest::RunCommand({"/usr/bin/python3", "-c",
                        "import sys\nfrom fontTools.ttLib import TTFont\n"
                        "f=TTFont(sys.argv[1])\nf['OS/2'].fsType=int(sys.argv[3])\n"
                        "for r in f['name'].names:\n"
                        "  if r.nameID in (1,3,4,6,16): r.string=sys.argv[4]\n"
                        "f.save(sys.argv[2])",
                        source, dir_.file(std::string(name) + extension), std::to_string(fs), name});
  }

  pptest::TempDir dir_;
};
const testing::Environment* const kFaces = testing::AddGlobalTestEnvironment(new LicenceFaces);

struct LicenceCase {
  const char16_t* face;
  const char* pdffonts_row;  // name, embedded and subset columns as pdffonts shows them
  bool whole_program;
};

class LicenceTest : public testing::TestWithParam<LicenceCase> {};

TEST_P(LicenceTest, LicenceBitsDecideWholeSubsetOrNoProgram) {
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, GetParam().face, 14, u"Licence", 72, 700));
  EXPECT_NE(doc.PdfToText().find("Licence"), std::string::npos);
  std::string fonts = doc.PdfFonts();
  std::string row = GetParam().pdffonts_row;
  EXPECT_NE(FontRow(fonts, row.substr(0, row.find(' '))).find(row.substr(row.find(' '))), std::string::npos)
      << fonts;
  if (GetParam().whole_program) {
    // Every glyph of the face is in the program, outlines included.
    std::string counts = pptest::RunCommand({"/usr/bin/python3", "-c",
                                             "import sys,io,pikepdf\nfrom fontTools.ttLib import TTFont\n"
                                             "pdf=pikepdf.open(sys.argv[1])\n"
                                             "for k,f in pdf.pages[0].Resources.Font.items():\n"
                                             "  d=f.DescendantFonts[0].FontDescriptor\n"
                                             "  t=TTFont(io.BytesIO(d.FontFile2.read_bytes()))\n"
                                             "  o=TTFont(sys.argv[2])\n"
                                             "  print(t['maxp'].numGlyphs==o['maxp'].numGlyphs, "
                                             "sum(1 for g in t.getGlyphOrder() if t['glyf'][g].numberOfContours)"
                                             "==sum(1 for g in o.getGlyphOrder() if o['glyf'][g].numberOfContours))",
                                             doc.path(), kSource})
                             .out;
    EXPECT_EQ(counts, "True True\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    FsType, LicenceTest,
    testing::Values(LicenceCase{u"Licence0000", "+Licence0000 yes yes", false},
                    LicenceCase{u"Licence0100", "Licence0100 yes no", true},
                    LicenceCase{u"Licence0108", "Licence0108 yes no", true},
                    LicenceCase{u"Licence0200", "Licence0200 no  no", false},
                    // The reserved bit 0, as released colour faces set it, forbids nothing.
                    LicenceCase{u"Licence0001", "+Licence0001 yes yes", false},
                    LicenceCase{u"Licence0101", "Licence0101 yes no", true},
                    LicenceCase{u"LicenceCff0000", "+LicenceCff0000 yes yes", false},
                    LicenceCase{u"LicenceCff0100", "LicenceCff0100 yes no", false}));

// Strict embedding refuses only the faces whose defined bits forbid embedding; the
// reserved bits forbid nothing, beside a restriction or without one.
TEST(Licence, StrictEmbeddingRefusesOnlyFacesTheDefinedBitsForbid) {
  const struct {
    const char16_t* face;
    int refused;
  } cases[] = {{u"Licence0200", 3026}, {u"Licence0003", 3025}, {u"Licence0100", 0},
               {u"Licence0001", 0},    {u"Licence0101", 0}};
  for (const auto& c : cases) {
    TextDocumentFile doc(1);
    EmbedOptions options{};
    options.mode = 1;
    options.strict = 1;
    ASSERT_EQ(pl_PutEmbOpt(doc.h, &options), 0);
    FontRequest r = Request(c.face, 14);
    ASSERT_EQ(pl_SetFont(doc.h, &r), c.refused);
    if (c.refused) continue;  // the failure spoils the document, which its close reports
    ASSERT_EQ(pl_TextTo(doc.h, 72, 700), 0);
    ASSERT_EQ(pl_ShowTextU(doc.h, u"Whole"), 0);
    ASSERT_EQ(doc.Close(), 0);
    pptest::ExpectValidPdf(doc.path());
  }
}

}  // namespace
}  // namespace docforge::test
