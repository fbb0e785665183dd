// Colour spaces and ICC profiles through the pl_* interface: profile ids and checks at
// each PDF version, and one page per colour-space kind rendered to its expected colour.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <fstream>
#include <string>

#include "../document_fixture.h"
#include "../paint/raster_probe.h"
#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge {
namespace {

// An sRGB profile with its header version word (and optionally device class) patched.
std::string WriteProfile(const pptest::TempDir& dir, const std::string& name, uint32_t version,
                         const char* device_class = nullptr) {
  // lcms's built-in sRGB profile is saved at version 2.1 first, so every file starts from the same
  // bytes before its header is patched.
  std::string path = dir.file(name);
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsSetProfileVersion(p, 2.1);
  cmsSaveProfileToFile(p, path.c_str());
  cmsCloseProfile(p);
  // Opening with both in and out keeps the saved contents, so only the bytes written below change.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // The ICC header stores the version at byte 8 and the device class at byte 12, big-endian. So
  // the word is written high byte first: 0x02100000 becomes 02 10 00 00.
  const char word[4] = {char(version >> 24), char(version >> 16), char(version >> 8), char(version)};
  f.seekp(8);
  f.write(word, 4);
  if (device_class) {
    f.seekp(12);
    f.write(device_class, 4);
  }
  return path;
}

using Doc = test::Document;

TEST(IccProfiles, IdsAndChecksFollowTheProfileAndTheVersion) {
  pptest::TempDir dir;
  std::string v21 = WriteProfile(dir, "v21.icc", 0x02100000);
  std::string copy = dir.file("copy.icc");
  std::ofstream(copy, std::ios::binary) << pptest::ReadFileBytes(v21);
  struct Case {
    std::string path;
    int expected[3];  // pl_CheckColorProfile at PDF 1.3, 1.4, 1.5
  };
  const Case cases[] = {
      {v21, {0, 0, 0}},
      {WriteProfile(dir, "v22.icc", 0x02200000), {3049, 0, 0}},
      {WriteProfile(dir, "v24.icc", 0x02400000), {0, 0, 0}},
      {WriteProfile(dir, "v40.icc", 0x04000000), {3049, 3049, 0}},
      {WriteProfile(dir, "link.icc", 0x02100000, "link"), {3050, 3050, 3050}},
  };
  // At each level every profile is checked in a fresh document. Then the same path loaded twice
  // and the byte-identical copy all give the first id, 1, so an equal profile at another path
  // shares that id.
  for (int32_t level : {PL_PDF13, PL_PDF14, PL_PDF15}) {
    for (const Case& c : cases) {
      Doc doc(dir.file("p.pdf"), level);
      EXPECT_EQ(pl_CheckColorProfile(doc.h, c.path.c_str()), c.expected[level]) << c.path << " level " << level;
    }
    Doc doc(dir.file("p.pdf"), level);
    int first = pl_LoadColorProfile(doc.h, v21.c_str());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(pl_LoadColorProfile(doc.h, v21.c_str()), first);
    EXPECT_EQ(pl_LoadColorProfile(doc.h, copy.c_str()), first);
  }
  std::string text = dir.file("not.icc");
  std::ofstream(text) << "this is not a colour profile, only some words of text";
  Doc doc(dir.file("p.pdf"), PL_PDF14);
  EXPECT_EQ(pl_CheckColorProfile(doc.h, text.c_str()), 3055);
  // Unlike the check, a failed load returns 0 rather than a code and leaves its message on the
  // document.
  EXPECT_EQ(pl_LoadColorProfile(doc.h, text.c_str()), 0);
  EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc.h)), u"Load ICC Color Profile Error");
}

// Asking whether a file is a usable profile answers the caller without costing the
// document: a file that is missing or no profile gives 3055 and leaves nothing recorded,
// so the close keeps the file. Loading such a file records the same code.
TEST(IccProfiles, CheckingAMissingOrForeignFileKeepsTheDocument) {
  pptest::TempDir dir;
  std::string text = dir.file("not.icc");
  std::ofstream(text) << "this is not a colour profile, only some words of text";
  // A missing path and a text file take the same route, and kept.pdf is overwritten on each pass.
  for (const std::string& path : {dir.file("missing.icc"), text}) {
    SCOPED_TRACE(path);
    const std::string pdf = dir.file("kept.pdf");
    PL_HANDLE h = nullptr;
    ASSERT_EQ(pl_Initial(&h, nullptr), 0);
    ASSERT_EQ(pl_OpenPdf(h, pdf.c_str(), 0, 100, 100), 0);
    ASSERT_EQ(pl_CreatePage(h), 0);
    EXPECT_EQ(pl_CheckColorProfile(h, path.c_str()), 3055);
    EXPECT_EQ(std::u16string(pl_GetErrorMessage(h)), u"");
    ASSERT_EQ(pl_Rect(h, 10, 10, 50, 50), 0);
    ASSERT_EQ(pl_Paint(h, PL_PAINT_FILL), 0);
    ASSERT_EQ(pl_ClosePage(h, 0), 0);
    EXPECT_EQ(pl_ClosePdf(h), 0);
    pl_Finish(&h);
    pptest::ExpectValidPdf(pdf);

    // A separate document takes the failing load, so the file checked above is written before any
    // load fails.
    Doc doc(dir.file("p.pdf"), PL_PDF14);
    EXPECT_EQ(pl_LoadColorProfile(doc.h, path.c_str()), 0);
    EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc.h)), u"Load ICC Color Profile Error");
  }
}

// One page per entry: a space definition, the components passed to pl_SetColor, and the RGB
// expected at the page centre.
struct SpacePage {
  const char* name;
  ColorSpaceParams params;
  float c[4];
  test::Rgb expected;
};

// All other fields start zeroed, so each definition sets only what its kind reads. A zero CalGray
// white point is refused below with 3043.
ColorSpaceParams Kind(int32_t kind) {
  ColorSpaceParams p{};
  p.kind = kind;
  return p;
}

TEST(ColorSpaces, EveryKindRendersItsColourAndNamesItsResources) {
  pptest::TempDir dir;
  std::string profile = WriteProfile(dir, "srgb.icc", 0x02100000);
  std::string pdf = dir.file("spaces.pdf");
  std::vector<SpacePage> pages;
  {
    ColorSpaceParams cal_rgb = Kind(PL_CS_CALRGB);
    const float d65[3] = {0.9505f, 1, 1.089f};
    std::copy(d65, d65 + 3, cal_rgb.calRgbWhite);
    cal_rgb.calRgbGamma[0] = cal_rgb.calRgbGamma[1] = cal_rgb.calRgbGamma[2] = 1;
    // With gamma 1, the colour (1, 0, 0) takes only the first triple, X 0.4124, Y 0.2126, Z
    // 0.0193, which the readers must show as red.
    const float identity[9] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
    std::copy(identity, identity + 9, cal_rgb.calRgbMatrix);
    ColorSpaceParams cal_gray = Kind(PL_CS_CALGRAY);
    std::copy(d65, d65 + 3, cal_gray.calGrayWhite);
    cal_gray.calGrayGamma = 1;
    ColorSpaceParams lab = Kind(PL_CS_LAB);
    lab.labFlags = 1;
    ColorSpaceParams separation = Kind(PL_CS_SEPARATION);
    separation.colorant = u"Spot Red";
    separation.alternateKind = PL_CS_DEVICE_RGB;
    separation.tint[0] = 1;
    // The tint runs from C0 [1 1 1] to C1 [1 0 0], as the script's output confirms, so tint 0.5
    // gives (1, 0.5, 0.5), about (255, 128, 128).
    pages = {
        {"CalRGB", cal_rgb, {1, 0, 0, 0}, {255, 0, 0}},
        {"CalGray", cal_gray, {1, 0, 0, 0}, {255, 255, 255}},
        {"Lab", lab, {100, 0, 0, 0}, {255, 255, 255}},
        {"ICCBased", Kind(PL_CS_ICCBASED), {0, 0, 1, 0}, {0, 0, 255}},
        {"Separation tint 0", separation, {0, 0, 0, 0}, {255, 255, 255}},
        {"Separation tint 0.5", separation, {0.5f, 0, 0, 0}, {255, 128, 128}},
        {"Separation tint 1", separation, {1, 0, 0, 0}, {255, 0, 0}},
        {"DeviceCMYK by id", Kind(PL_CS_DEVICE_CMYK), {0, 0, 0, 1}, {35, 31, 32}},
    };
    Doc doc(pdf, PL_PDF14);
    int profile_id = pl_LoadColorProfile(doc.h, profile.c_str());
    // The first profile a document loads gets id 1.
    ASSERT_EQ(profile_id, 1);
    for (SpacePage& page : pages) {
      // ICCBased names its profile by the id from the load above, so it is filled in here, before
      // the space is loaded.
      if (page.params.kind == PL_CS_ICCBASED) page.params.iccProfile = profile_id;
      int32_t id = 0;
      ASSERT_EQ(pl_LoadColorSpace(doc.h, &page.params, &id), 0) << page.name;
      ASSERT_EQ(pl_CreatePage(doc.h), 0);
      pl_SetPagePaper(doc.h, 100, 100);
      ASSERT_EQ(pl_SetColorSpace(doc.h, id, 18), 0) << page.name;
      ASSERT_EQ(pl_SetColor(doc.h, 14, page.c[0], page.c[1], page.c[2], page.c[3]), 0) << page.name;
      pl_Rect(doc.h, 0, 0, 100, 100);
      pl_Paint(doc.h, PL_PAINT_FILL);
      ASSERT_EQ(pl_ClosePage(doc.h, 0), 0);
    }
    // A space loaded but never selected is not written.
    ColorSpaceParams unused = Kind(PL_CS_CALGRAY);
    // This white point and gamma differ from page 2's CalGray, so the script's final count of 1
    // shows that only the selected CalGray reached the file.
    unused.calGrayWhite[0] = 0.9f, unused.calGrayWhite[1] = 1, unused.calGrayWhite[2] = 0.9f;
    unused.calGrayGamma = 2;
    int32_t unused_id = 0;
    ASSERT_EQ(pl_LoadColorSpace(doc.h, &unused, &unused_id), 0);
    ASSERT_EQ(pl_ClosePdf(doc.h), 0);
  }
  pptest::ExpectValidPdf(pdf);
  // Each page is rendered by pdftoppm and by mutool and sampled at its centre, within 40 of the
  // expected colour.
  auto renders = test::RenderPages(pdf, static_cast<int>(pages.size()), dir);
  for (size_t i = 0; i < pages.size(); ++i) {
    for (const auto* set : {&renders.poppler, &renders.mupdf}) {
      test::Rgb got = (*set)[i].At(50, 50);
      EXPECT_TRUE(test::Near(got, pages[i].expected, 40))
          << pages[i].name << ": " << test::ToText(got) << (set == &renders.poppler ? " pdftoppm" : " mutool");
    }
  }
  // The script prints a line for each cs or CS operand whose name is missing from its page's
  // resources, so the expected output has none. It then prints page 5's Separation name and tint
  // endpoints, whether page 4's ICC stream matches the profile file and has 3 components, and the
  // count of CalGray arrays.
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for n, page in enumerate(pdf.pages, 1):
    spaces = page.Resources.get('/ColorSpace', {})
    for operands, op in pikepdf.parse_content_stream(page):
        if str(op) in ('cs', 'CS') and str(operands[0]) not in spaces:
            print('page', n, 'names', operands[0])
sep = pdf.pages[4].Resources.ColorSpace
cs = sep[list(sep.keys())[0]]
print(str(cs[0]), str(cs[1]), list(cs[3].C0), list(cs[3].C1))
icc = pdf.pages[3].Resources.ColorSpace
stream = icc[list(icc.keys())[0]][1]
print(stream.read_bytes() == open(sys.argv[2], 'rb').read(), int(stream.N))
print(sum(1 for o in pdf.objects if isinstance(o, pikepdf.Array) and len(o) and str(o[0]) == '/CalGray'))
)", pdf, profile});
  EXPECT_EQ(r.out, "/Separation /Spot Red [1, 1, 1] [1, 0, 0]\nTrue 3\n1\n") << r.err;
}

// Each refused definition or selection answers with its own code, and later valid loads on the
// same document still succeed.
TEST(ColorSpaces, RefusedDefinitionsAndSelections) {
  pptest::TempDir dir;
  Doc doc(dir.file("refused.pdf"), PL_PDF14);
  ASSERT_EQ(pl_CreatePage(doc.h), 0);
  int32_t id = 0;
  ColorSpaceParams bad_white = Kind(PL_CS_CALGRAY);
  bad_white.calGrayGamma = 1;
  EXPECT_EQ(pl_LoadColorSpace(doc.h, &bad_white, &id), 3043);
  ColorSpaceParams pattern_of_pattern = Kind(PL_CS_PATTERN);
  pattern_of_pattern.patternBaseKind = PL_CS_PATTERN;
  EXPECT_EQ(pl_LoadColorSpace(doc.h, &pattern_of_pattern, &id), 3052);
  EXPECT_EQ(pl_LoadColorSpace(doc.h, nullptr, &id), 3027);
  ColorSpaceParams unknown = Kind(4200);
  EXPECT_EQ(pl_LoadColorSpace(doc.h, &unknown, &id), 3056);
  // No load here returned id 0, so selecting it is refused.
  EXPECT_EQ(pl_SetColorSpace(doc.h, 0, 18), 3047);
  ColorSpaceParams gray = Kind(PL_CS_CALGRAY);
  gray.calGrayWhite[0] = 0.95f, gray.calGrayWhite[1] = 1, gray.calGrayWhite[2] = 1.09f;
  gray.calGrayGamma = 1;
  ASSERT_EQ(pl_LoadColorSpace(doc.h, &gray, &id), 0);
  int32_t again = 0;
  // An equal definition loaded again gives back the same id.
  ASSERT_EQ(pl_LoadColorSpace(doc.h, &gray, &again), 0);
  EXPECT_EQ(again, id);
  // Whether this space may be a default depends on the second argument: 1 is refused with 3052,
  // and 0 is taken.
  EXPECT_EQ(pl_SetDefaultColorSpace(doc.h, 1, id), 3052);
  EXPECT_EQ(pl_SetDefaultColorSpace(doc.h, 0, id), 0);
}

}  // namespace
}  // namespace docforge
