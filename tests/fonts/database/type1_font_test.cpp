// Type 1 faces through AFM metrics: registration, widths against the AFM, code groups,
// and the subset programs judged by t1disasm, fontTools and FreeType.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "database/font_database.h"
#include "font_fixture.h"
#include "fontwell.h"
#include "process.h"
#include "programs/outline/ctype1_parser.h"
#include "programs/tables/standard_tables.h"
#include "programs/type1/afm_font.h"
#include "programs/type1/pfm_font.h"
#include "programs/type1/type1_font.h"
#include "programs/type1/type1_charstrings.h"
#include "programs/type1/type1_program.h"
#include "programs/type1/type1_subset.h"
#include "temp_dir.h"

namespace {

using fontdb_test::FontFixture;

// Font directories the tests read from. Every test that links or opens a file here relies on these
// packages being installed at exactly these paths on the host.
constexpr const char* kUrw = "/usr/share/fonts/type1/urw-base35/";
constexpr const char* kX11 = "/usr/share/fonts/X11/Type1/";
constexpr const char* kGroff = "/usr/share/groff/1.22.4/font/devps/";
// The four style members of one family. SetUp links each one's AFM and raw program, so
// FS_CreateFont can pick a variant by weight and italic.
constexpr const char* kNimbusSans[4] = {"NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic",
                                        "NimbusSans-BoldItalic"};

// Runs the Python helper beside this test with the given subcommand and arguments and returns its
// standard output. A nonzero exit is reported together with its standard error. The output is
// still returned, so the caller's own comparison fails as well.
std::string Oracle(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", pptest::SourcePath("tests/fonts/database/type1_oracle.py")};
  argv.insert(argv.end(), args.begin(), args.end());
  pptest::CommandResult r = pptest::RunCommand(argv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

std::string WriteFile(const std::string& path, const uint8_t* data, std::size_t n) {
  // The temporary stream is closed at the end of this statement. The bytes are therefore on disk
  // before the path is handed to an external program.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
  return path;
}

// Reads four bytes as a little-endian unsigned value, the length field of a segment header. For
// example, 0x10 0x00 0x00 0x00 gives 16.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The program's bytes belong to the handle.
struct Block {
  // FS_GetType1EmbInfo fills this with the subset's pointer and length. The tests read data and
  // length only after that call has returned 0.
  zuf::FS_CMemBlock block{0, 0, 0, nullptr};
};

// Builds a private font folder of Type 1 faces, some real and some deliberately damaged, and
// activates it before each test. Every TEST_F below sees the same set of families.
class Type1Faces : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNimbusSans) {
      // Each face is linked with both its AFM and its program under one base name.
      fixture.Link(std::string(kUrw) + name + ".afm");
      fixture.Link(std::string(kUrw) + name + ".t1");
    }
    // The binary segment form beside its metrics under another family name.
    fixture.Link(std::string(kX11) + "NimbusRoman-Regular.pfb");
    fixture.Link(std::string(kUrw) + "NimbusRoman-Regular.afm");
    // The euro face is a hexadecimal program. The glyph list in the config below is attached to
    // its AFM by name.
    fixture.Link(std::string(kGroff) + "freeeuro.pfa");
    fixture.Link(std::string(kGroff) + "freeeuro.afm");
    // A face whose program is cut short, and metrics without character metrics.
    std::string afm = pptest::ReadFileBytes(std::string(kUrw) + "NimbusSans-Regular.afm");
    std::string broken = afm;
    // The replaced span is 22 characters, exactly the length of "FamilyName Nimbus Sans". The new
    // family name takes its place and the rest of the line is kept.
    broken.replace(broken.find("FamilyName Nimbus Sans"), 22, "FamilyName Broken Sans");
    std::ofstream(fixture.folder + "/Broken.afm") << broken;
    std::string program = pptest::ReadFileBytes(std::string(kX11) + "NimbusSans-Regular.pfb");
    // Only the first 30000 bytes of the program are written. The face registers through its intact
    // AFM, but building a subset fails.
    std::ofstream(fixture.folder + "/Broken.pfb", std::ios::binary) << program.substr(0, 30000);
    // Cutting before StartCharMetrics leaves a header-only AFM. Its program is the whole file, so
    // only the metrics are at fault.
    std::string headless = afm.substr(0, afm.find("StartCharMetrics"));
    headless.replace(headless.find("FamilyName Nimbus Sans"), 22, "FamilyName Headless X");
    std::ofstream(fixture.folder + "/Headless.afm") << headless;
    std::ofstream(fixture.folder + "/Headless.pfb", std::ios::binary) << program;
    // The same metrics with the encoded glyph A listed last, out of code order.
    std::string shuffled = afm;
    shuffled.replace(shuffled.find("FamilyName Nimbus Sans"), 22, "FamilyName Shuffled Sans");
    // a is the position just after the newline that precedes A's metrics line. line holds that
    // whole line with its own newline, so it can be moved intact.
    size_t a = shuffled.find("\nC 65 ;") + 1;
    std::string line = shuffled.substr(a, shuffled.find('\n', a) + 1 - a);
    shuffled.erase(a, line.size());
    // Reinserted just before EndCharMetrics, A becomes the last entry of the character metrics and
    // keeps its code 65.
    shuffled.insert(shuffled.find("EndCharMetrics"), line);
    std::ofstream(fixture.folder + "/Shuffled.afm") << shuffled;
    // The shuffled metrics reuse the real raw program under the matching base name Shuffled.
    fixture.Link(std::string(kUrw) + "NimbusSans-Regular.t1", "Shuffled.t1");
    // The euro font names its glyphs in its own way; a glyph list gives them characters.
    std::ofstream(fixture.folder + "/euro.lst") << "# Unicode;glyph\n20AC;Euro.serif\n";
    // The Windows registry is disabled, so only this folder supplies faces. The glyph-list element
    // applies euro.lst to the metrics file named by its afm attribute.
    fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder +
                        "'><glyph-list file='euro.lst' afm='freeeuro.afm'/></font-folder>");
    fixture.Activate();
  }
  FontFixture fixture;
};

// Each weight and italic pair must resolve to a different program under one family name,
// identified by its PostScript name. The embed status and the 1000 units per em are checked to be
// the same for all four.
TEST_F(Type1Faces, NimbusSansGivesItsFourVariants) {
  const struct {
    int weight;
    bool italic;
    const char* ps;
  } cases[] = {{400, false, "NimbusSans-Regular"}, {700, false, "NimbusSans-Bold"},
               {400, true, "NimbusSans-Italic"}, {700, true, "NimbusSans-BoldItalic"}};
  for (const auto& c : cases) {
    zuf::CFS_FontInfo info;
    ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", c.weight, c.italic), 0) << c.ps;
    EXPECT_EQ(info.FS_GetFontType(), zuf::FS_KIND_TYPE1);
    // Zeroed first, so the string comparison stays well-defined even if the call writes fewer
    // bytes.
    char ps[80] = {};
    info.FS_GetPSName(ps, sizeof ps);
    EXPECT_STREQ(ps, c.ps);
    uint16_t bits = 0;
    EXPECT_EQ(info.FS_QueryEmbedStatus(bits), -3);
    EXPECT_EQ(info.FS_GetUnitsPerEm(), 1000);
  }
}

// Compares the width returned at size -1000 with the AFM's WX value. This is done for every
// character the database can name whose glyph the AFM lists.
TEST_F(Type1Faces, WidthsAtMinus1000EqualTheAfmWidthOfEveryNamedGlyph) {
  std::map<std::string, int> wx;
  // The helper prints name and width pairs separated by white space. The loop stops at the first
  // read that fails.
  std::istringstream lines(Oracle({"afm-widths", std::string(kUrw) + "NimbusSans-Regular.afm"}));
  std::string name;
  int width;
  while (lines >> name >> width) wx[name] = width;
  // Guards against empty or truncated helper output, which would otherwise let the checks below
  // pass on almost nothing.
  ASSERT_GT(wx.size(), 800u);
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", 400, false), 0);
  int checked = 0;
  // Walks the Basic Multilingual Plane from space upward. A character is skipped if the database
  // has no glyph name for it, or if the AFM lacks that name.
  for (uint32_t u = 0x20; u < 0xFFFF; ++u) {
    const char* glyph = zuf::DatabaseGlyphName(static_cast<uint16_t>(u));
    if (!glyph || !wx.count(glyph)) continue;
    char16_t c = static_cast<char16_t>(u);
    uint16_t w = 0;
    ASSERT_EQ(info.FS_GetCharWidth(&c, 1, true, nullptr, -1000, &w, false), 0) << glyph;
    EXPECT_EQ(w, wx[glyph]) << glyph;
    ++checked;
  }
  EXPECT_GT(checked, 500);
  // A positive size scales by the box height in floating point, not to zero.
  char16_t a = u'A';
  uint16_t w = 0;
  ASSERT_EQ(info.FS_GetCharWidth(&a, 1, true, nullptr, 12, &w, false), 0);
  EXPECT_GT(w, 0);
}

// Characters in the Standard Encoding keep its codes. Others take the lowest free codes from 1
// upward, all in group 0 here.
TEST_F(Type1Faces, CodesOfStandardGlyphsKeepTheirCodesAndOthersOpenGroups) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", 400, false), 0);
  // A and Lslash of the Standard Encoding, then characters beyond it.
  std::u16string text = u"A\u0141\u0107\u010D";
  std::vector<uint8_t> codes(text.size()), groups(text.size());
  ASSERT_EQ(info.FS_GetType1CharacterCode(text.data(), static_cast<int>(text.size()), true, nullptr, codes.data(),
                                          groups.data()),
            0);
  EXPECT_EQ(codes[0], 65);
  EXPECT_EQ(groups[0], 0);
  // 0xE8 is Lslash's code in the Standard Encoding, so this character needs no new code.
  EXPECT_EQ(codes[1], 0xE8);
  // cacute and ccaron are outside the Standard Encoding. They take codes 1 and 2 in the order they
  // first appear.
  EXPECT_EQ(codes[2], 1);
  EXPECT_EQ(codes[3], 2);
  // The same character again keeps its code.
  uint8_t again = 0, group = 9;
  // Asking for cacute alone must return the code it was given earlier, not open a new one. Codes
  // therefore stay stable across calls on one font.
  ASSERT_EQ(info.FS_GetType1CharacterCode(&text[2], 1, true, nullptr, &again, &group), 0);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(group, 0);
  zuf::CFS_Type1CharCodeMap* map = nullptr;
  ASSERT_EQ(info.FS_GetType1CharacterCodeAssignMap(&map), 0);
  ASSERT_NE(map, nullptr);
  // Group 0 is selected before its map is read, because FS_GetCharMap reads whichever group was
  // set last.
  ASSERT_TRUE(map->FS_SetGroupNumber(0));
  zuf::MAPINFO* group0 = nullptr;
  map->FS_GetCharMap(&group0);
  std::map<int, std::string> named;
  // Builds a code-to-name table from the parallel codes and names arrays, so the checks below do
  // not depend on entry order.
  for (int i = 0; i < group0->count; ++i) named[group0->codes[i]] = group0->names[i];
  EXPECT_EQ(named[65], "A");
  EXPECT_EQ(named[0xE8], "Lslash");
  EXPECT_EQ(named[1], "cacute");
  EXPECT_EQ(named[2], "ccaron");
  // Missing characters: without stop -1 and the first one's index; with stop 4.
  std::u16string missing = u"A\u4E00\u4E01";
  // 99 is a sentinel, so the check proves the call really wrote the index of the first missing
  // character.
  uint16_t first = 99;
  // With the stop flag false, the call returns -1 and reports the first missing character, U+4E00
  // at index 1. With the flag true, it returns 4 and sets error index 36.
  EXPECT_EQ(info.FS_GetType1CharacterCode(missing.data(), 3, false, &first, codes.data(), groups.data()), -1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(info.FS_GetType1CharacterCode(missing.data(), 3, true, &first, codes.data(), groups.data()), 4);
  EXPECT_EQ(info.FS_GetErrIndex(), 36);
}

TEST_F(Type1Faces, NewCodesSkipTheCodesTheAfmEncodes) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", 700, false), 0);
  // Amacron..gbreve: none is in the Standard Encoding; the AFM encodes 32..126 first.
  std::u16string text;
  for (char16_t c = 0x100; c < 0x120; ++c) text += c;
  std::vector<uint8_t> codes(text.size()), groups(text.size());
  ASSERT_EQ(info.FS_GetType1CharacterCode(text.data(), static_cast<int>(text.size()), true, nullptr, codes.data(),
                                          groups.data()),
            0);
  // Codes 1 to 31 go to the first 31 characters. The 32nd skips 32 to 126, which this AFM encodes,
  // and lands on 127.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(codes[static_cast<std::size_t>(i)], i + 1);
  EXPECT_EQ(codes[31], 127);
  for (uint8_t g : groups) EXPECT_EQ(g, 0);
}

// The shuffled AFM lists A last. If only codes before the last encoded entry were skipped, new
// characters could collide with codes encoded earlier.
TEST_F(Type1Faces, NewCodesSkipEveryCodeTheAfmEncodesWhateverItsOrder) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Shuffled Sans", 400, false), 0);
  // A at its own code 65, then more new characters than the codes 1..31 hold.
  std::u16string text = u"A";
  // 64 new characters, more than the 31 codes below 32, so assignment has to continue past the
  // AFM's encoded range.
  for (char16_t c = 0x100; c < 0x140; ++c) text += c;
  std::vector<uint8_t> codes(text.size()), groups(text.size());
  ASSERT_EQ(info.FS_GetType1CharacterCode(text.data(), static_cast<int>(text.size()), true, nullptr, codes.data(),
                                          groups.data()),
            0);
  EXPECT_EQ(codes[0], 65);
  std::map<int, size_t> owner;
  // Every character placed in group 0 must have a code no other group-0 character has. On a clash,
  // emplace exposes the earlier owner for the message.
  for (size_t i = 0; i < text.size(); ++i) {
    if (groups[i] != 0) continue;
    auto [it, fresh] = owner.emplace(codes[i], i);
    EXPECT_TRUE(fresh) << "code " << int(codes[i]) << " for characters " << it->second << " and " << i;
  }
}

TEST_F(Type1Faces, GlyphIndicesOfTheProgramLeadBackToTheirCharacters) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", 400, false), 0);
  // Opening the raw program through the parser gives the glyph indices that FS_GetGlyphCharacter
  // is asked about.
  zuf::CType1Parser program((std::string(kUrw) + "NimbusSans-Regular.t1").c_str(), nullptr);
  ASSERT_TRUE(program.HasFace());
  // The ligature fi has no character in the database's glyph-name table: no code
  // assignment can reach it.
  const struct {
    const char* name;
    int result;
    char16_t character;
  } cases[] = {{"H", 0, u'H'},           {"i", 0, u'i'},         {"Lslash", 0, u'\u0141'},
               {"Euro", 0, u'\u20AC'},   {"fi", 4, 0}};
  for (const auto& c : cases) {
    uint32_t glyph = program.GetNameIndex(c.name);
    // A zero index is treated as not found here, so each name must resolve to a nonzero index.
    ASSERT_NE(glyph, 0u) << c.name;
    char16_t found = 0;
    // For fi the call yields 4 and leaves found at 0.
    EXPECT_EQ(info.FS_GetGlyphCharacter(static_cast<uint16_t>(glyph), &found), c.result) << c.name;
    EXPECT_EQ(found, c.character) << c.name;
  }
  char16_t found = 0;
  // Index 0 and an index far past the glyph count are both reported as a missing glyph.
  EXPECT_EQ(info.FS_GetGlyphCharacter(0, &found), zuf::FS_ERR_MISSING_GLYPH);
  EXPECT_EQ(info.FS_GetGlyphCharacter(60000, &found), zuf::FS_ERR_MISSING_GLYPH);
}

TEST_F(Type1Faces, GlyphsNoCharacterReachesGetCodesByTheirNames) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", 400, false), 0);
  zuf::CType1Parser program((std::string(kUrw) + "NimbusSans-Regular.t1").c_str(), nullptr);
  ASSERT_TRUE(program.HasFace());
  // The database's glyph count must equal the program's, so that glyph indices mean the same in
  // both.
  EXPECT_EQ(info.FS_GetGlyphCount(), program.GetFaceGlyphCount());
  // fi keeps the code the AFM gives it in the Standard Encoding; the others take free
  // codes. The text is what the name stands for.
  const struct {
    const char* name;
    int code;  // -1: a code the AFM does not encode
    std::u16string text;
    uint16_t width;
  } cases[] = {
      {"fi", 174, u"fi", 500},
      {"ffi", -1, u"ffi", 778},
      {"uni0400", -1, u"\u0400", 667},
      {"onesuperior", -1, u"", 333},
  };
  std::set<int> codes;
  for (const auto& c : cases) {
    const uint16_t glyph = static_cast<uint16_t>(program.GetNameIndex(c.name));
    ASSERT_NE(glyph, 0) << c.name;
    uint8_t code = 0, group = 9;
    // fi's expected code 174 is its code in the Standard Encoding. The other three names have none
    // there and must take a new code.
    ASSERT_EQ(info.FS_GetType1GlyphCode(glyph, &code, &group), 0) << c.name;
    EXPECT_EQ(group, 0) << c.name;
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code) << c.name;
    } else {
      EXPECT_NE(code, 0) << c.name;
      // StandardEncodingName returns null for a code the Standard Encoding leaves empty. A new
      // code must never take a code that names a standard glyph.
      EXPECT_EQ(zuf::StandardEncodingName(code), nullptr) << c.name << " " << int(code);
    }
    // insert fails on a duplicate, so the four glyphs must all receive different codes.
    EXPECT_TRUE(codes.insert(code).second) << c.name;
    // Asked again, the glyph keeps its code.
    uint8_t again = 0, again_group = 9;
    ASSERT_EQ(info.FS_GetType1GlyphCode(glyph, &again, &again_group), 0);
    EXPECT_EQ(again, code);
    EXPECT_EQ(again_group, group);
    char16_t text[16] = {};
    int length = -1;
    ASSERT_EQ(info.FS_GetGlyphText(glyph, text, 16, &length), 0) << c.name;
    // The text is what the glyph name stands for. uni0400 gives U+0400, ffi gives three letters,
    // and onesuperior gives an empty text of length 0.
    EXPECT_EQ(std::u16string(text, static_cast<size_t>(length)), c.text) << c.name;
    uint16_t width = 0;
    // At size -1000 the widths are the AFM's WX values, for example 500 for fi and 778 for ffi.
    ASSERT_EQ(info.FS_GetGlyphWidth(&glyph, 1, -1000, &width), 0) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
  }
  // Each code is named in group 0 of the code map, so the font's /Differences shows it.
  zuf::CFS_Type1CharCodeMap* map = nullptr;
  ASSERT_EQ(info.FS_GetType1CharacterCodeAssignMap(&map), 0);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->FS_SetGroupNumber(0));
  zuf::MAPINFO* entries = nullptr;
  map->FS_GetCharMap(&entries);
  ASSERT_NE(entries, nullptr);
  std::map<int, std::string> named;
  for (int32_t i = 0; i < entries->count; ++i) named[entries->codes[i]] = entries->names[i];
  // Looks up each glyph's code again and requires group 0's map to list that code under the
  // glyph's own name.
  for (const auto& c : cases) {
    const uint16_t glyph = static_cast<uint16_t>(program.GetNameIndex(c.name));
    uint8_t code = 0, group = 0;
    ASSERT_EQ(info.FS_GetType1GlyphCode(glyph, &code, &group), 0);
    EXPECT_EQ(named[code], c.name);
  }
  // .notdef and glyphs past the program have no code, text or width.
  for (uint16_t glyph : {uint16_t{0}, static_cast<uint16_t>(program.GetFaceGlyphCount()), uint16_t{60000}}) {
    uint8_t code = 0, group = 0;
    char16_t text[4] = {};
    int length = 0;
    uint16_t width = 0;
    EXPECT_EQ(info.FS_GetType1GlyphCode(glyph, &code, &group), zuf::FS_ERR_MISSING_GLYPH) << glyph;
    EXPECT_EQ(info.FS_GetGlyphText(glyph, text, 4, &length), zuf::FS_ERR_MISSING_GLYPH) << glyph;
    EXPECT_EQ(info.FS_GetGlyphWidth(&glyph, 1, -1000, &width), zuf::FS_ERR_MISSING_GLYPH) << glyph;
  }
}

// A glyph shown for text its own code does not stand for takes a further code, one per
// text, named like the glyph in the code map (.notdef as its copy); never the
// character's own code.
TEST_F(Type1Faces, GlyphShownForOtherTextTakesACodePerText) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", 400, false), 0);
  zuf::CType1Parser program((std::string(kUrw) + "NimbusSans-Regular.t1").c_str(), nullptr);
  ASSERT_TRUE(program.HasFace());
  const uint16_t space = static_cast<uint16_t>(program.GetNameIndex("space"));
  ASSERT_NE(space, 0);
  const char16_t blank = u' ';
  uint8_t own = 0, own_group = 9;
  // The space character itself keeps its Standard Encoding code 32.
  ASSERT_EQ(info.FS_GetType1CharacterCode(&blank, 1, true, nullptr, &own, &own_group), 0);
  EXPECT_EQ(own, 32);
  uint8_t c = 0, c_group = 9, c_again = 0, c_again_group = 9, d = 0, d_group = 9;
  // The same glyph with the same text, asked twice, must give the same code and group. A different
  // text, "Dd", must give another code.
  ASSERT_EQ(info.FS_GetType1GlyphTextCode(space, u"C", 1, &c, &c_group), 0);
  ASSERT_EQ(info.FS_GetType1GlyphTextCode(space, u"C", 1, &c_again, &c_again_group), 0);
  ASSERT_EQ(info.FS_GetType1GlyphTextCode(space, u"Dd", 2, &d, &d_group), 0);
  EXPECT_EQ(c_again, c);
  EXPECT_EQ(c_again_group, c_group);
  // Neither extra code may be 0 or the space character's own 32.
  for (uint8_t code : {c, d}) {
    EXPECT_NE(code, 0);
    EXPECT_NE(code, own);
  }
  EXPECT_NE(c, d);
  zuf::CFS_Type1CharCodeMap* map = nullptr;
  ASSERT_EQ(info.FS_GetType1CharacterCodeAssignMap(&map), 0);
  // The extra code may lie in any group, so the group returned with c is selected before its names
  // are read.
  ASSERT_TRUE(map->FS_SetGroupNumber(c_group));
  zuf::MAPINFO* entries = nullptr;
  map->FS_GetCharMap(&entries);
  ASSERT_NE(entries, nullptr);
  std::map<int, std::string> named;
  for (int32_t i = 0; i < entries->count; ++i) named[entries->codes[i]] = entries->names[i];
  EXPECT_EQ(named[c], "space");
  // .notdef takes a code per text too, named as the subset's copy of it.
  uint8_t notdef = 0, notdef_group = 9;
  // Glyph 0 is .notdef.
  ASSERT_EQ(info.FS_GetType1GlyphTextCode(0, u"C", 1, &notdef, &notdef_group), 0);
  EXPECT_NE(notdef, c);
  ASSERT_TRUE(map->FS_SetGroupNumber(notdef_group));
  map->FS_GetCharMap(&entries);
  ASSERT_NE(entries, nullptr);
  // Entries of notdef's group are added to the same table before its name is checked.
  for (int32_t i = 0; i < entries->count; ++i) named[entries->codes[i]] = entries->names[i];
  EXPECT_EQ(named[notdef], "notdef.missing");
}

// The subset of "Hello" from one program form, checked as a .pfb by three readers.
void CheckHelloSubset(const std::u16string& family, const std::string& source) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(family.c_str(), 400, false), 0);
  std::u16string text = u"Hello";
  uint8_t codes[5], groups[5];
  // "Hello" gives five codes, one per character. Both l characters keep the Standard Encoding code
  // of l.
  ASSERT_EQ(info.FS_GetType1CharacterCode(text.data(), 5, true, nullptr, codes, groups), 0);
  Block out;
  int l1 = 0, l2 = 0, l3 = 0;
  // Group 0 and the five codes select the glyphs. l1, l2 and l3 receive the lengths of the
  // clear-text, binary and trailing text segments.
  ASSERT_EQ(info.FS_GetType1EmbInfo(0, codes, 5, &out.block, &l1, &l2, &l3), 0) << info.FS_GetErrIndex();
  const uint8_t* p = out.block.data;
  uint32_t n = out.block.length;
  ASSERT_GT(n, 24u);
  // The result is a PFB. Each segment starts with 0x80 and a type byte: 1 for text, 2 for binary,
  // 3 for end of file. Every segment except the end marker is followed by a four-byte
  // little-endian length.
  EXPECT_EQ(p[0], 0x80);
  EXPECT_EQ(p[1], 0x01);
  EXPECT_EQ(p[n - 2], 0x80);
  EXPECT_EQ(p[n - 1], 0x03);
  // The offsets follow from that layout. The binary header sits at 6 + l1, the trailing text
  // header at 12 + l1 + l2, and the end marker after 18 + l1 + l2 + l3 bytes, so n = 20 + l1 + l2
  // + l3. For example, with l1 = 100, l2 = 200 and l3 = 50, n is 370.
  EXPECT_EQ(Le32(p + 2), static_cast<uint32_t>(l1));
  ASSERT_LT(6u + l1 + 6, n);
  EXPECT_EQ(p[6 + l1], 0x80);
  EXPECT_EQ(p[7 + l1], 0x02);
  EXPECT_EQ(Le32(p + 8 + l1), static_cast<uint32_t>(l2));
  EXPECT_EQ(p[12 + l1 + l2], 0x80);
  EXPECT_EQ(p[13 + l1 + l2], 0x01);
  EXPECT_EQ(Le32(p + 14 + l1 + l2), static_cast<uint32_t>(l3));
  EXPECT_EQ(uint32_t(18 + l1 + l2 + l3 + 2), n);

  pptest::TempDir dir;
  std::string subset = WriteFile(dir.file("subset.pfb"), p, n);
  pptest::CommandResult disasm = pptest::RunCommand({"t1disasm", subset});
  ASSERT_EQ(disasm.exit_code, 0) << disasm.err;
  // Five entries: .notdef plus H, e, l and o. l is listed once however often it is used.
  EXPECT_NE(disasm.out.find("/CharStrings 5 dict dup begin"), std::string::npos);
  EXPECT_EQ(Oracle({"glyphs", subset}), ".notdef\nH\ne\nl\no\n");

  // FreeType draws the kept glyphs of the subset exactly as those of the source.
  zuf::CType1Parser original(source.c_str(), nullptr), kept(subset.c_str(), nullptr);
  ASSERT_TRUE(original.HasFace());
  ASSERT_TRUE(kept.HasFace());
  for (const char* name : {"H", "e", "l", "o"}) {
    // Indices are looked up in each program by name, and the subset's glyph must exist.
    uint32_t g1 = original.GetNameIndex(name), g2 = kept.GetNameIndex(name);
    ASSERT_NE(g2, 0u) << name;
    ASSERT_EQ(original.LoadGlyph(g1, false), 0);
    zuf::FS_TYPE1_GLYF_INFO a{}, b{};
    ASSERT_EQ(original.FillGlyfInfo(a), 0);
    ASSERT_EQ(kept.LoadGlyph(g2, false), 0);
    ASSERT_EQ(kept.FillGlyfInfo(b), 0);
    ASSERT_EQ(a.contourCount, b.contourCount) << name;
    for (int c = 0; c < a.contourCount; ++c) {
      ASSERT_EQ(a.contours[c].count, b.contours[c].count) << name;
      // Segments are compared byte for byte, so a difference of one unit in any coordinate fails.
      EXPECT_EQ(std::memcmp(a.contours[c].segments, b.contours[c].segments,
                            sizeof(zuf::FS_OUTLINE_SEGMENT) * static_cast<std::size_t>(a.contours[c].count)),
                0)
          << name;
    }
    // The outline arrays held by each info struct are released after each glyph.
    zuf::FreeType1GlyfInfo(&a);
    zuf::FreeType1GlyfInfo(&b);
  }
}

TEST_F(Type1Faces, HelloSubsetOfTheRawProgramReadsInThreeReaders) {
  CheckHelloSubset(u"Nimbus Sans", std::string(kUrw) + "NimbusSans-Regular.t1");
}

TEST_F(Type1Faces, HelloSubsetOfTheSegmentProgramReadsInThreeReaders) {
  // Nimbus Roman pairs the X11 .pfb program with the URW AFM, so the binary segment form is read.
  CheckHelloSubset(u"Nimbus Roman", std::string(kX11) + "NimbusRoman-Regular.pfb");
}

TEST_F(Type1Faces, FontSpecificPfaProgramGivesItsEuroInASubset) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"FreeEuro", 400, false), 0);
  int16_t kind = 0, scheme = 0;
  info.FS_Type1EncodingScheme(&kind, &scheme);
  // 8 is the scheme reported for this AFM, whose encoding is FontSpecific.
  EXPECT_EQ(scheme, 8);
  char16_t euro = 0x20AC;
  uint8_t code = 0, group = 0;
  // The euro character reaches Euro.serif only through the glyph list in the config, which maps
  // U+20AC to that name.
  ASSERT_EQ(info.FS_GetType1CharacterCode(&euro, 1, true, nullptr, &code, &group), 0);
  EXPECT_EQ(code, 4);  // the AFM's own code of Euro.serif
  EXPECT_EQ(group, 0);
  Block out;
  int l1 = 0, l2 = 0, l3 = 0;
  // The group returned with the code is passed back, since a subset covers the codes of one group.
  ASSERT_EQ(info.FS_GetType1EmbInfo(group, &code, 1, &out.block, &l1, &l2, &l3), 0) << info.FS_GetErrIndex();
  pptest::TempDir dir;
  std::string subset = WriteFile(dir.file("euro.pfb"), out.block.data, out.block.length);
  EXPECT_EQ(Oracle({"glyphs", subset}), ".notdef\nEuro.serif\n");
  // Every clear-text line of the converted form ends in a single carriage return.
  std::string clear(reinterpret_cast<const char*>(out.block.data) + 6, static_cast<std::size_t>(l1));
  EXPECT_EQ(clear.find('\n'), std::string::npos);
  EXPECT_EQ(clear.back(), '\r');
}

TEST_F(Type1Faces, MalformedFilesGiveCodesNotCrashes) {
  zuf::CFS_FontInfo headless;
  // Headless X fails at creation with 8. Broken Sans is created from its AFM, and fails with 19
  // only when its truncated program is read for embedding.
  EXPECT_EQ(headless.FS_CreateFont(u"Headless X", 400, false), 8);
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Broken Sans", 400, false), 0);
  uint8_t code = 0, group = 0;
  char16_t h = u'H';
  ASSERT_EQ(info.FS_GetType1CharacterCode(&h, 1, true, nullptr, &code, &group), 0);
  Block out;
  int l1 = 0, l2 = 0, l3 = 0;
  EXPECT_EQ(info.FS_GetType1EmbInfo(0, &code, 1, &out.block, &l1, &l2, &l3), 19);
  EXPECT_EQ(info.FS_GetErrIndex(), 70);
  // Besides the code, the failure records error index 70 and the name of the failing method as the
  // message.
  EXPECT_EQ(std::u16string(info.FS_GetErrMsg()), u"CFS_Type1::GetType1EmbInfo");
}

TEST_F(Type1Faces, OutlinesAndMetricsComeFromTheProgramAndTheAfm) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Nimbus Sans", 400, true), 0);
  zuf::FS_OUTLINETEXTMETRIC m{};
  ASSERT_EQ(info.FS_GetOutlineTextMetrics(&m, -1000), 0);
  // The italic AFM's angle, as an integer.
  EXPECT_EQ(m.italicAngle, -12);
  EXPECT_EQ(m.italic, 1);
  EXPECT_GT(m.ascent, 0);
  zuf::PfbBoundaryBox box{};
  zuf::PfbGlyphMetrics metrics{};
  zuf::FS_TYPE1_GLYF_INFO outline{};
  ASSERT_EQ(info.FS_GetCharFontInfo(u'O', box, metrics, outline, false), 0);
  // O is drawn as an outer and an inner contour.
  EXPECT_EQ(outline.contourCount, 2);
  EXPECT_EQ(metrics.horiAdvance, 778);
  // The bottom of O's box lies below the baseline.
  EXPECT_LT(box.yMin, 0);
  // An ordinary character is served by the face itself, not by an EUDC font.
  char16_t eudcName[80] = {u'x'};
  int weight = 0;
  bool italic = false;
  EXPECT_EQ(info.FS_GetEudcFontName(u'A', eudcName, weight, italic), 0);
  EXPECT_EQ(eudcName[0], 0);
}

TEST(Type1Parser, NamesAndEncodingOfARealProgram) {
  // Reads a program through the parser alone, without the font database.
  zuf::CType1Parser parser((std::string(kX11) + "NimbusSans-Regular.pfb").c_str(), nullptr);
  ASSERT_TRUE(parser.HasFace());
  EXPECT_EQ(parser.GetEncodingCount(), 149);  // the glyphs the Standard Encoding names
  std::vector<zuf::GlyphNameRecord> encoding(256);
  ASSERT_EQ(parser.GetEncoding(encoding.data(), 256), 0);
  // The Standard Encoding leaves codes below 32 empty, so the first record is at code 32.
  EXPECT_EQ(encoding[0].code, 32);
  EXPECT_STREQ(encoding[0].name, "space");
  uint32_t a = parser.GetNameIndex("A");
  ASSERT_NE(a, 0u);
  EXPECT_EQ(parser.GetGlyphOfCode(65), a);
  char name[64];
  ASSERT_EQ(parser.GetGlyphName(a, name), 0);
  EXPECT_STREQ(name, "A");
  // Sized from the glyph count, so GetGlyphNames fills one record per glyph.
  std::vector<zuf::GlyphNameRecord> names(static_cast<std::size_t>(parser.GetFaceGlyphCount()));
  ASSERT_EQ(parser.GetGlyphNames(names.data(), static_cast<int>(names.size())), 0);
  EXPECT_STREQ(names[0].name, ".notdef");
  EXPECT_EQ(parser.GetFaceGlyphCount(), 855);
}

TEST(Type1CharCodeMap, GroupsOpenOneAfterAnotherAndRefuseUnknownOnes) {
  zuf::CFS_Type1CharCodeMap map;
  // A fresh map has one empty group 0. Group 1 cannot be selected until codes spill into it.
  EXPECT_EQ(map.FS_GroupCount(), 1);
  EXPECT_TRUE(map.FS_SetGroupNumber(0));
  zuf::MAPINFO* g = nullptr;
  map.FS_GetCharMap(&g);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->count, 0);
  EXPECT_FALSE(map.FS_SetGroupNumber(1));
  // The refused selection records error index 63 and the method name, with error code 0.
  EXPECT_EQ(map.FS_GetErrIndex(), 63);
  EXPECT_EQ(map.FS_GetErrCode(), 0);
  EXPECT_EQ(std::u16string(map.FS_GetErrMsg()), u"CFS_Type1CharCodeMap::FS_SetGroupNumber");
  // i / 255 is the group and i % 255 + 1 the code. i from 0 to 254 fills codes 1 to 255 of group
  // 0, and i = 255 gives code 1 of group 1. A group thus holds 255 codes and code 0 is not used.
  for (int i = 0; i < 256; ++i) {
    std::string name = "g" + std::to_string(i);
    ASSERT_TRUE(zuf::CFS_BaseFont::AddCharCode(&map, static_cast<uint8_t>(i / 255),
                                               static_cast<uint8_t>(i % 255 + 1), name.c_str()));
  }
  // The 256th call opened group 1.
  EXPECT_EQ(map.FS_GroupCount(), 2);
  ASSERT_TRUE(map.FS_SetGroupNumber(1));
  map.FS_GetCharMap(&g);
  ASSERT_EQ(g->count, 1);
  EXPECT_EQ(g->codes[0], 1);
  EXPECT_STREQ(g->names[0], "g255");
  // A full group refuses more codes; a group beyond the next cannot be opened.
  EXPECT_FALSE(zuf::CFS_BaseFont::AddCharCode(&map, 0, 7, "x"));
  EXPECT_FALSE(zuf::CFS_BaseFont::AddCharCode(&map, 5, 7, "x"));
}

TEST(Type1Subset, EexecRoundTripReproducesTheEncryptedBytes) {
  std::vector<uint8_t> file;
  // 1 << 24, that is 16 MiB, caps the file size read.
  ASSERT_EQ(zuf::ReadProgramFile(zuf::CFS_DualString((std::string(kX11) + "NimbusSans-Regular.pfb").c_str()), file,
                                 1 << 24),
            0);
  zuf::Type1Program program;
  ASSERT_EQ(zuf::SplitProgram(file, program), 0);
  // private_ holds the encrypted eexec part. It is copied because DecryptType1 works in place.
  std::vector<uint8_t> plain = program.private_;
  zuf::DecryptType1(plain.data(), plain.size(), zuf::kEexecKey);
  std::vector<uint8_t> again;
  // The whole decrypted buffer, leading bytes included, is encrypted again into again. That must
  // reproduce the file's bytes exactly.
  zuf::EncryptType1(plain.data(), plain.size(), zuf::kEexecKey, again);
  EXPECT_EQ(again, program.private_);
}

// Builds a decrypted private part whose CharStrings hold the given (name, charstring).
// (With `subrs`, a Subrs array of those charstrings comes first.)
std::vector<uint8_t> PrivatePart(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& glyphs,
                                 const std::string& rd = "RD", const std::string& nd = "ND",
                                 const std::vector<std::vector<uint8_t>>& subrs = {}) {
  // The text begins with four bytes before the dictionary, as a decrypted eexec part does. /lenIV
  // 4 matches the four zero bytes put before each charstring.
  std::string text = "XXXX dup /Private 8 dict dup begin /lenIV 4 def\n";
  std::vector<uint8_t> out(text.begin(), text.end());
  // Writes one entry as head, encrypted length, rd token, encrypted bytes and tail token. The
  // length counts the four prefixed bytes, so the four-byte .notdef charstring is written as
  // "/.notdef 8 RD".
  auto put = [&](const std::string& head, const std::vector<uint8_t>& plain, const std::string& tail) {
    std::vector<uint8_t> enc;
    std::vector<uint8_t> withIv = {0, 0, 0, 0};
    withIv.insert(withIv.end(), plain.begin(), plain.end());
    zuf::EncryptType1(withIv.data(), withIv.size(), zuf::kCharStringKey, enc);
    std::string start = head + std::to_string(enc.size()) + " " + rd + " ", end = " " + tail + "\n";
    out.insert(out.end(), start.begin(), start.end());
    out.insert(out.end(), enc.begin(), enc.end());
    out.insert(out.end(), end.begin(), end.end());
  };
  // Subrs entries take the form "dup i length RD bytes NP". The array is closed with ND before
  // CharStrings begins.
  if (!subrs.empty()) {
    text = "/Subrs " + std::to_string(subrs.size()) + " array\n";
    out.insert(out.end(), text.begin(), text.end());
    for (size_t i = 0; i < subrs.size(); ++i) put("dup " + std::to_string(i) + " ", subrs[i], "NP");
    text = "ND\n";
    out.insert(out.end(), text.begin(), text.end());
  }
  // The dictionary's declared size is the number of glyphs given. The two end tokens close
  // CharStrings and Private.
  text = "2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
  out.insert(out.end(), text.begin(), text.end());
  for (const auto& [name, plain] : glyphs) put("/" + name + " ", plain, nd);
  std::string end = "end\nend\nmark currentfile closefile\n";
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

TEST(Type1Subset, SeacComponentsAreKeptWhereverTheyStand) {
  // 0 0 0 65 194 seac: base A (65), accent acute (194).
  std::vector<uint8_t> seac = {139, 139, 139, 65 + 139, 247, 194 - 108, 12, 6};
  std::vector<uint8_t> plainGlyph = {139, 139, 13, 14};  // 0 0 hsbw endchar
  // Three spellings of the charstring delimiters must all parse: RD with ND, -| with |-, and RD
  // with "noaccess def".
  for (const auto& [rd, nd] : std::vector<std::pair<std::string, std::string>>{{"RD", "ND"}, {"-|", "|-"}, {"RD", "noaccess def"}}) {
    auto part = PrivatePart({{".notdef", plainGlyph}, {"Aacute", seac}, {"B", plainGlyph}, {"A", plainGlyph},
                             {"acute", plainGlyph}}, rd, nd);
    std::vector<uint8_t> out;
    int kept = 0;
    // Only Aacute is asked for. Its base A and accent acute come with it, and .notdef is kept too,
    // 4 glyphs in all. B is dropped.
    ASSERT_EQ(zuf::SubsetCharStrings(part, {"Aacute"}, out, &kept), 0) << rd;
    EXPECT_EQ(kept, 4);
    zuf::CharStringsDict dict;
    ASSERT_EQ(zuf::ParseCharStrings(out, dict), 0);
    std::vector<std::string> names;
    for (const auto& e : dict.entries) names.push_back(e.name);
    // Entries keep the order they had in the source.
    EXPECT_EQ(names, (std::vector<std::string>{".notdef", "Aacute", "A", "acute"})) << rd;
  }
}

// A "seac" glyph whose accent the program lacks cannot be drawn: it is written as an
// empty glyph of its own width, its base still kept.
TEST(Type1Subset, SeacGlyphWithoutItsAccentBecomesAnEmptyGlyphOfItsWidth) {
  // 0 500 hsbw (500 is 248 136), then 0 0 0 65 194 seac; there is no "acute".
  std::vector<uint8_t> seac = {139, 248, 136, 13, 139, 139, 139, 65 + 139, 247, 194 - 108, 12, 6};
  std::vector<uint8_t> plainGlyph = {139, 139, 13, 14};
  for (const auto& [rd, nd] : std::vector<std::pair<std::string, std::string>>{{"RD", "ND"}, {"-|", "|-"}}) {
    auto part = PrivatePart({{".notdef", plainGlyph}, {"Aacute", seac}, {"A", plainGlyph}}, rd, nd);
    std::vector<uint8_t> out;
    int kept = 0;
    ASSERT_EQ(zuf::SubsetCharStrings(part, {"Aacute"}, out, &kept), 0) << rd;
    // .notdef, Aacute and its base A.
    EXPECT_EQ(kept, 3);
    zuf::CharStringsDict dict;
    ASSERT_EQ(zuf::ParseCharStrings(out, dict), 0) << rd;
    ASSERT_EQ(dict.entries.size(), 3u);
    const zuf::CharStringEntry& e = dict.entries[1];
    EXPECT_EQ(e.name, "Aacute");
    // e.data and e.length locate the still-encrypted charstring inside out.
    std::vector<uint8_t> plain(out.begin() + static_cast<std::ptrdiff_t>(e.data),
                               out.begin() + static_cast<std::ptrdiff_t>(e.data + e.length));
    zuf::DecryptType1(plain.data(), plain.size(), zuf::kCharStringKey);
    // lenIV bytes, then 0 500 hsbw endchar.
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 4, plain.end()),
              (std::vector<uint8_t>{139, 255, 0, 0, 1, 244, 13, 14})) << rd;
  }
}

// A charstring written as text: numbers and operator names, "?N" for the byte N.
std::vector<uint8_t> Charstring(const std::string& text) {
  // Operator codes of the Type 1 charstring format. Two-byte operators start with the escape byte
  // 12.
  static const std::map<std::string, std::vector<uint8_t>> kOperators = {
      {"hstem", {1}},          {"vstem", {3}},           {"vmoveto", {4}},     {"rlineto", {5}},
      {"hlineto", {6}},        {"vlineto", {7}},         {"rrcurveto", {8}},   {"closepath", {9}},
      {"callsubr", {10}},      {"return", {11}},         {"hsbw", {13}},       {"endchar", {14}},
      {"rmoveto", {21}},       {"hmoveto", {22}},        {"vhcurveto", {30}},  {"hvcurveto", {31}},
      {"dotsection", {12, 0}}, {"vstem3", {12, 1}},      {"hstem3", {12, 2}},  {"seac", {12, 6}},
      {"sbw", {12, 7}},        {"div", {12, 12}},        {"callothersubr", {12, 16}},
      {"pop", {12, 17}},       {"setcurrentpoint", {12, 33}}};
  std::vector<uint8_t> out;
  std::istringstream in(text);
  for (std::string token; in >> token;) {
    if (auto op = kOperators.find(token); op != kOperators.end()) {
      out.insert(out.end(), op->second.begin(), op->second.end());
    } else if (token[0] == '?') {
      out.push_back(static_cast<uint8_t>(std::stoi(token.substr(1))));
    } else {
      const int32_t v = std::stoi(token);
      // Values from -107 to 107 take one byte, v + 139, so 0 is 139 and 100 is 239. All other
      // values take 255 followed by four big-endian bytes, for example 500 as 255 0 0 1 244.
      if (v >= -107 && v <= 107) {
        out.push_back(static_cast<uint8_t>(v + 139));
      } else {
        out.push_back(255);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
      }
    }
  }
  return out;
}

// Each charstring run as readers run it: those they finish are drawable, those they stop
// on are not, and a composite only with two simple glyphs named by Standard Encoding codes.
TEST(Type1Charstrings, GlyphsAreDrawableOnlyWhereReadersFinishThem) {
  // Subrs 0, 1 and 2 follow the flex protocol through other subroutines 0, 1 and 2. Subrs 3 and 4
  // follow hint replacement through other subroutine 3.
  const std::vector<std::vector<uint8_t>> subrs = {
      Charstring("3 0 callothersubr pop pop setcurrentpoint return"),  // 0: flex end
      Charstring("0 1 callothersubr return"),                          // 1: flex start
      Charstring("0 2 callothersubr return"),                          // 2: flex point
      Charstring("return"),                                            // 3: hint replacement
      Charstring("3 1 3 callothersubr pop callsubr return"),           // 4: hint replacement call
      Charstring("5 callsubr return"),                                 // 5: calls itself
      Charstring("0 0 rlineto"),                                       // 6: no return
      Charstring("100 rlineto return"),                                // 7: one operand short
  };
  // A complete flex: subr 1 starts it, and seven rmoveto points are each followed by subr 2. Subr
  // 0 ends it with three operands before its own number.
  std::string flex = "0 0 hsbw 1 callsubr";
  for (int i = 0; i < 7; ++i) flex += " 10 0 rmoveto 2 callsubr";
  flex += " 50 70 0 0 callsubr endchar";
  // B's rlineto has one operand, and C never reaches endchar. D's 255 lacks its four bytes, and E
  // uses byte 2, which is no operator. F calls a subr past the eight defined, G's subr calls
  // itself, H's subr has no return, and I's subr is one operand short. J returns at top level, and
  // K divides by zero. L pops without an other-subroutine result. M ends and O continues a flex
  // never begun, and N pushes 25 operands.
  const struct {
    const char* name;
    std::string charstring;
    bool drawable;
  } cases[] = {
      {"A", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar", true},
      {"acute", "0 300 hsbw endchar", true},
      {"o", "0 500 hsbw 4 callsubr 10 20 30 40 50 60 rrcurveto 100 200 div 0 hstem endchar", true},
      {"p", flex, true},
      {"B", "0 500 hsbw 100 rlineto endchar", false},
      {"C", "0 500 hsbw 0 0 rmoveto", false},
      {"D", "0 500 hsbw ?255 ?0", false},
      {"E", "0 500 hsbw ?2 endchar", false},
      {"F", "0 500 hsbw 99 callsubr endchar", false},
      {"G", "0 500 hsbw 5 callsubr endchar", false},
      {"H", "0 500 hsbw 6 callsubr endchar", false},
      {"I", "0 500 hsbw 7 callsubr endchar", false},
      {"J", "0 500 hsbw return", false},
      {"K", "0 500 hsbw 1 0 div endchar", false},
      {"L", "0 500 hsbw pop endchar", false},
      {"M", "0 500 hsbw 50 70 0 0 callsubr endchar", false},
      {"N", "0 500 hsbw 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 endchar", false},
      {"O", "0 500 hsbw 2 callsubr endchar", false},
      {"Aacute", "0 500 hsbw 0 150 150 65 194 seac", true},
      {"Agrave", "0 500 hsbw 0 150 150 66 193 seac", false},     // base B is broken
      {"Acircumflex", "0 500 hsbw 0 150 150 65 0 seac", false},  // code 0 names no glyph
      {"Atilde", "0 500 hsbw 0 150 150 65 196 seac", false},     // no "tilde" in the program
      {"Aring", "0 500 hsbw 0 150 150 97 194 seac", false},      // "a" is itself a composite
      {"Adieresis", "0 500 hsbw 0 150 150 65 300 seac", false},
      {"a", "0 500 hsbw 0 0 0 111 194 seac", true},
      {"grave", "0 500 hsbw 150 150 65 193 seac", false},  // seac lacks an operand
  };
  // Aacute joins A (65) and acute (194), both simple and drawable, and a joins o (111) with acute.
  // Adieresis names 300, which is no byte code. The other failing composites are explained in
  // their notes.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> glyphs = {{".notdef", Charstring("0 0 hsbw endchar")}};
  for (const auto& c : cases) glyphs.emplace_back(c.name, Charstring(c.charstring));
  std::vector<uint8_t> part = PrivatePart(glyphs, "RD", "ND", subrs);
  zuf::Type1Charstrings program;
  // Load parses the same private-part text the subsetter reads.
  ASSERT_EQ(program.Load(part), 0);
  for (const auto& c : cases) {
    // EntryOf gives the glyph's position, or a negative value if the name is absent.
    const int entry = program.EntryOf(c.name);
    ASSERT_GE(entry, 0) << c.name;
    EXPECT_EQ(program.Drawable(static_cast<size_t>(entry)), c.drawable) << c.name << ": " << c.charstring;
  }
}

// The subset writes a glyph readers stop on as an empty glyph of its width, and a
// composite naming one as well; of a composite's components only simple drawable glyphs
// are kept, so every glyph kept draws and every glyph a composite kept names is there.
TEST(Type1Subset, UndrawableGlyphsAreWrittenEmptyAndNeverNamed) {
  auto part = PrivatePart({{".notdef", Charstring("0 0 hsbw endchar")},
                           {"B", Charstring("0 600 hsbw 100 rlineto endchar")},
                           {"Aacute", Charstring("0 700 hsbw 0 150 150 66 194 seac")},
                           {"acute", Charstring("0 300 hsbw endchar")},
                           {"a", Charstring("0 500 hsbw 0 0 0 111 194 seac")},
                           {"o", Charstring("0 500 hsbw endchar")},
                           {"Acircumflex", Charstring("0 800 hsbw 0 150 150 97 194 seac")}});
  std::vector<uint8_t> out;
  int kept = 0;
  // B is broken itself. Aacute's base is B, and Acircumflex's base a is itself a composite. So all
  // three are written empty, each with its own width.
  ASSERT_EQ(zuf::SubsetCharStrings(part, {"B", "Aacute", "Acircumflex"}, out, &kept), 0);
  // .notdef, B, Aacute, Acircumflex and acute, the simple accent both composites name. a and o are
  // not kept.
  EXPECT_EQ(kept, 5);
  zuf::CharStringsDict dict;
  ASSERT_EQ(zuf::ParseCharStrings(out, dict), 0);
  std::map<std::string, std::vector<uint8_t>> written;
  for (const auto& e : dict.entries) {
    std::vector<uint8_t> plain(out.begin() + static_cast<std::ptrdiff_t>(e.data),
                               out.begin() + static_cast<std::ptrdiff_t>(e.data + e.length));
    zuf::DecryptType1(plain.data(), plain.size(), zuf::kCharStringKey);
    written[e.name].assign(plain.begin() + 4, plain.end());
  }
  // "0 wx hsbw endchar", the width a five-byte number.
  auto empty = [](uint16_t width) { return std::vector<uint8_t>{139, 255, 0, 0, uint8_t(width >> 8), uint8_t(width), 13, 14}; };
  EXPECT_EQ(written["B"], empty(600));
  EXPECT_EQ(written["Aacute"], empty(700));
  EXPECT_EQ(written["Acircumflex"], empty(800));
  EXPECT_EQ(written["acute"], Charstring("0 300 hsbw endchar"));
  EXPECT_EQ(written.count("a"), 0u);
  EXPECT_EQ(written.count("o"), 0u);
  zuf::Type1Charstrings subset;
  ASSERT_EQ(subset.Load(out), 0);
  // Loading the output again checks that every glyph written runs to a finish.
  for (size_t k = 0; k < dict.entries.size(); ++k) EXPECT_TRUE(subset.Drawable(k)) << dict.entries[k].name;
}

TEST(Type1Subset, MalformedProgramsGiveCode19) {
  // Holds .notdef alone. Each case below damages one token of this valid text.
  std::vector<uint8_t> good = PrivatePart({{".notdef", {139, 139, 13, 14}}});
  std::vector<uint8_t> out;
  const struct {
    const char* what;
    std::string from, to;
  } cases[] = {
      {"no CharStrings", "/CharStrings", "/CharThings"},
      {"count not a number", "/CharStrings 1 dict", "/CharStrings x dict"},
      {"no dict begin", "1 dict dup begin", "1 dict dup begun"},
      {"length beyond the data", "/.notdef 8 RD", "/.notdef 99999 RD"},
      {"no end token", " ND\n", " XX\n"},
  };
  for (const auto& c : cases) {
    std::string text(good.begin(), good.end());
    std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    std::vector<uint8_t> bad(text.begin(), text.end());
    EXPECT_EQ(zuf::SubsetCharStrings(bad, {}, out, nullptr), 19) << c.what;
  }
  // Segment headers that lie about their lengths.
  std::vector<uint8_t> pfb = {0x80, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, '%', '!'};
  zuf::Type1Program program;
  EXPECT_EQ(zuf::SplitProgram(pfb, program), 19);
  // The binary segment claims 16 bytes but only two follow.
  pfb = {0x80, 0x01, 0x02, 0, 0, 0, '%', '!', 0x80, 0x02, 0x10, 0, 0, 0, 1, 2};
  EXPECT_EQ(zuf::SplitProgram(pfb, program), 19);
  // A segment marker with type 5 and no length.
  pfb = {0x80, 0x05};
  EXPECT_EQ(zuf::SplitProgram(pfb, program), 19);
  // Text form that never reaches eexec.
  std::vector<uint8_t> pfa = {'%', '!', '\n', 'c', 'u', 'r', 'r'};
  EXPECT_EQ(zuf::SplitProgram(pfa, program), 19);
}

TEST(Type1Subset, BinaryPartSplitOverSegmentsReadsAsOne) {
  // Two binary segments, 1 2 and then 3, follow the clear text. Then come a text segment "x" and
  // the end marker.
  std::vector<uint8_t> pfb = {0x80, 0x01, 2, 0, 0, 0, '%', '!', 0x80, 0x02, 2, 0, 0, 0, 1, 2,
                              0x80, 0x02, 1, 0, 0, 0, 3,   0x80, 0x01, 1, 0, 0, 0, 'x', 0x80, 0x03};
  zuf::Type1Program program;
  // The binary segments are joined into private_, and the last text segment becomes the trailer.
  ASSERT_EQ(zuf::SplitProgram(pfb, program), 0);
  EXPECT_EQ(program.private_, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(program.trailer, "x");
}

// The hexadecimal form of a program, as .pfa files hold it: the clear text, then the
// private part's hexadecimal digits beginning behind `eexec_end` (the text that ends the
// "currentfile eexec" line: a line end, or white space on the same line), 64 digits a
// line, then the trailer.
std::vector<uint8_t> PfaOf(const zuf::Type1Program& pfb, const std::string& eexec_end) {
  std::string text = pfb.clear;
  // rfind finds the last "eexec". resize keeps the text up to and including it and drops the
  // original line end.
  const std::size_t eexec = text.rfind("eexec");
  text.resize(eexec + 5);
  text += eexec_end;
  static const char* const kDigits = "0123456789abcdef";
  for (std::size_t i = 0; i < pfb.private_.size(); ++i) {
    text += kDigits[pfb.private_[i] >> 4];
    text += kDigits[pfb.private_[i] & 15];
    // A newline after every 32 bytes, which makes 64 hexadecimal digits per line.
    if (i % 32 == 31) text += '\n';
  }
  text += '\n' + pfb.trailer;
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Whether the hexadecimal data begins on the eexec line or on the next, the .pfa reads as
// the .pfb it was made from: the clear text ends at "eexec", the private part is the same.
TEST(Type1Subset, PfaReadsAsItsSegmentFormWhereverItsDataBegins) {
  const std::string bytes = pptest::ReadFileBytes(std::string(kX11) + "NimbusRoman-Regular.pfb");
  zuf::Type1Program pfb;
  ASSERT_EQ(zuf::SplitProgram(std::vector<uint8_t>(bytes.begin(), bytes.end()), pfb), 0);
  // A line feed, CR LF, a space, a tab with spaces, and a space before CR LF.
  for (const std::string eexec_end : {"\n", "\r\n", " ", "\t  ", " \r\n"}) {
    SCOPED_TRACE(testing::PrintToString(eexec_end));
    zuf::Type1Program pfa;
    ASSERT_EQ(zuf::SplitProgram(PfaOf(pfb, eexec_end), pfa), 0);
    EXPECT_EQ(pfa.private_, pfb.private_);
    ASSERT_GE(pfa.clear.size(), 18u);
    // "currentfile eexec\r" is 18 characters long. Whatever followed eexec, the clear text is
    // written ending in one carriage return.
    EXPECT_EQ(pfa.clear.substr(pfa.clear.size() - 18), "currentfile eexec\r");
    // The trailer copied from the .pfb starts with its line of zeros.
    EXPECT_EQ(pfa.trailer.substr(0, 64), std::string(64, '0'));
  }
  // A character that is not a hexadecimal digit in the data on the eexec line gives the
  // code of a malformed file.
  zuf::Type1Program bad;
  std::vector<uint8_t> spoiled = PfaOf(pfb, " ");
  const std::string marker = "currentfile eexec ";
  auto at = std::search(spoiled.begin(), spoiled.end(), marker.begin(), marker.end());
  ASSERT_NE(at, spoiled.end());
  // The marker ends at the space, so +6 lands on the seventh hexadecimal digit of the data on the
  // eexec line.
  at[static_cast<std::ptrdiff_t>(marker.size()) + 6] = 'x';
  EXPECT_EQ(zuf::SplitProgram(spoiled, bad), 19);
}

// A subset's clear text writes the program's own encoding again, a statement a line, with
// only the glyphs the subset keeps under their written names; other clear text is kept.
TEST(Type1Subset, SubsetClearTextWritesTheOwnEncodingPlainly) {
  const std::string head = "%!PS-AdobeFont-1.0: T 1\n/FontName /T def\n";
  const std::string tail = "\ncurrentdict end\ncurrentfile eexec\n";
  // The expected rewritten start of the vector: the array and the for loop each on a line of its
  // own.
  const std::string plain = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
  const struct {
    const char* what;
    std::string encoding;
    std::string written;  // empty: the clear text as it was
  } cases[] = {
      {"a vector without dup lines on one line", "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for def",
       plain + "readonly def"},
      {"entries of kept and dropped glyphs",
       "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put dup 66 /B put\n"
       "dup 185 /lam_meem_jeem put\nreadonly def",
       plain + "dup 65 /A put\ndup 185 /lam-meem-jeem put\nreadonly def"},
      {"the standard encoding", "/Encoding StandardEncoding def", ""},
      {"a vector that never ends", "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for", ""},
      {"unbalanced braces", "/Encoding 256 array 0 1 255 }1 index exch /.notdef put} for def", ""},
  };
  // An empty written field means the clear text must come back unchanged.
  for (const auto& c : cases) {
    const std::string clear = head + c.encoding + tail;
    const std::string want = c.written.empty() ? clear : head + c.written + tail;
    // Only .notdef, A and lam-meem-jeem are kept, so B's entry is dropped. The entry written
    // lam_meem_jeem comes out as lam-meem-jeem.
    EXPECT_EQ(zuf::SubsetClearText(clear, {".notdef", "A", "lam-meem-jeem"}), want) << c.what;
  }
}

// A raw program whose private part ends with "closefile" and a line end, then the zeros.
// The four leading bytes are chosen so that the line end's encrypted byte is the digit 0,
// which reads like the first of the zeros.
TEST(Type1Subset, RawProgramKeepsTheLineEndBehindCloseFileThatEncryptsToAZero) {
  const std::string body = "dup /Private 1 dict dup begin\nend\nmark currentfile closefile\n";
  std::vector<uint8_t> encrypted;
  // Tries up to 65536 values of the first two bytes. It stops when the last encrypted byte, that
  // of the final line end, is the character '0'.
  for (int seed = 0; seed < 65536; ++seed) {
    encrypted.clear();
    std::string plain = {char(seed & 0xFF), char(seed >> 8), 'x', 'x'};
    plain += body;
    zuf::EncryptType1(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), zuf::kEexecKey, encrypted);
    if (encrypted.back() == '0') break;
  }
  ASSERT_EQ(encrypted.back(), '0');
  // The clear text ends in a carriage return, with the encrypted bytes following at once.
  std::string text = "%!PS-AdobeFont-1.0: Test 1.0\n/FontName /Test def\ncurrentfile eexec\r";
  std::vector<uint8_t> file(text.begin(), text.end());
  file.insert(file.end(), encrypted.begin(), encrypted.end());
  // Eight lines of 64 zeros, then cleartomark, make the usual Type 1 trailer.
  for (int line = 0; line < 8; ++line) {
    const std::string zeros = std::string(64, '0') + "\r";
    file.insert(file.end(), zeros.begin(), zeros.end());
  }
  const std::string mark = "cleartomark\r";
  file.insert(file.end(), mark.begin(), mark.end());

  zuf::Type1Program program;
  ASSERT_EQ(zuf::SplitProgram(file, program), 0);
  // The split must end the private part at its own last byte and not count that '0' among the
  // zeros.
  EXPECT_EQ(program.private_, encrypted);
  std::vector<uint8_t> plain = program.private_;
  zuf::DecryptType1(plain.data(), plain.size(), zuf::kEexecKey);
  // After the four leading bytes, the decrypted text equals body, final line end included.
  EXPECT_EQ(std::string(plain.begin() + 4, plain.end()), body);
  EXPECT_EQ(program.trailer.substr(0, 64), std::string(64, '0'));
}

TEST(AfmReader, HeaderAndCharacterMetricsAsWritten) {
  std::string afm =
      "StartFontMetrics 4.1\nFontName Test-Demi\nFamilyName Test\nWeight Demibold\nItalicAngle -12.5\n"
      "EncodingScheme FontSpecific\nFontBBox -10 -200 900 800\nStartCharMetrics 3\n"
      "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\nC -1 ; WX 333 ; N dotlessi ; B 0 0 0 0 ;\n"
      "CH <41> ; WX 667 ; N A ;\nEndCharMetrics\nEndFontMetrics\n";
  zuf::AfmTables t;
  // false reads the character metrics too. true stops after the header.
  ASSERT_EQ(zuf::ParseAfmText(reinterpret_cast<const uint8_t*>(afm.data()), afm.size(), false, t), 0);
  // Demibold maps to weight 700, and the italic angle -12.5 marks the face italic.
  EXPECT_EQ(t.metrics.weight, 700);
  EXPECT_EQ(t.metrics.italic, 1);
  // FontBBox -10 -200 900 800 gives a height of 800 - (-200) = 1000.
  EXPECT_EQ(t.metrics.ury - t.metrics.lly, 1000);
  ASSERT_EQ(t.entries.size(), 3u);
  // The unencoded dotlessi, at code -1, is found by name only. byCode has no 0xFF entry, so -1 is
  // not stored as a byte value.
  EXPECT_TRUE(t.byName.count("dotlessi"));
  EXPECT_EQ(t.byCode.count(0xFF), 0u);
  // CH <41> gives the hexadecimal code 0x41, whose width is 667.
  EXPECT_EQ(t.entries[t.byCode.at(0x41)].width, 667);
  zuf::AfmTables header;
  ASSERT_EQ(zuf::ParseAfmText(reinterpret_cast<const uint8_t*>(afm.data()), afm.size(), true, header), 0);
  EXPECT_TRUE(header.entries.empty());
  std::string cut = afm.substr(0, afm.find("EndCharMetrics"));
  // Without EndCharMetrics the full read fails with 19. Without StartCharMetrics even a
  // header-only read fails.
  EXPECT_EQ(zuf::ParseAfmText(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), false, t), 19);
  std::string noStart = afm.substr(0, afm.find("StartCharMetrics"));
  EXPECT_EQ(zuf::ParseAfmText(reinterpret_cast<const uint8_t*>(noStart.data()), noStart.size(), true, t), 19);
}

TEST(AfmReader, NonNumbersInNumericFieldsReadAsZeroOrTheirLimit) {
  std::string afm =
      "StartFontMetrics 4.1\nItalicAngle nan\nFontBBox nan -inf inf 1e400\nStartCharMetrics 1\n"
      "C 32 ; WX nan ; N space ;\nEndCharMetrics\n";
  zuf::AfmTables t;
  ASSERT_EQ(zuf::ParseAfmText(reinterpret_cast<const uint8_t*>(afm.data()), afm.size(), false, t), 0);
  // The nan italic angle reads as 0, so the face is not italic.
  EXPECT_EQ(t.metrics.italic, 0);
  EXPECT_EQ(t.metrics.llx, 0);
  // -inf and inf clamp to -1000000 and 1000000. 1e400, beyond the range of double, also gives the
  // upper limit.
  EXPECT_EQ(t.metrics.lly, -1000000);
  EXPECT_EQ(t.metrics.urx, 1000000);
  EXPECT_EQ(t.metrics.ury, 1000000);
  EXPECT_EQ(zuf::RoundAway(std::nan("")), 0);
}

// A PFM at the documented layout: header, extension, extended metrics, the three names
// from offset 199 and the extent table for the codes 32..255 behind them.
std::vector<uint8_t> BuildPfm(uint8_t charSet, const std::string& face, const std::string& ps, uint16_t width,
                              std::map<uint8_t, uint16_t> widths) {
  // 199 bytes: the 117-byte header, the 30-byte extension from 117, and the 52-byte extended
  // metrics from 147.
  std::vector<uint8_t> d(199, 0);
  auto put16 = [&](std::size_t at, uint16_t v) {
    d[at] = static_cast<uint8_t>(v);
    d[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put16(0, 0x100);
  put16(66, 0x81);
  put16(74, 800);   // ascent
  put16(83, 700);   // weight
  // The character set at 85 selects the code page. BUILT.PFM uses 238, the Central European set.
  d[85] = charSet;
  d[90] = 0x21;
  put16(91, 500);
  put16(93, 1000);
  // First and last codes are 32 and 255, so the extent table below has 224 entries.
  d[95] = 32;
  d[96] = 255;
  d[98] = 0;  // the break character: code 32
  // The extension size, 30, and the offset of the extended metrics, 147.
  put16(117, 30);
  put32(119, 147);
  // The device, face and PostScript names, each followed by a zero byte.
  std::string names = std::string("PostScript") + '\0' + face + '\0' + ps + '\0';
  // The device name at 101 points to 199. The face name at 105 points to 199 + 11, since
  // "PostScript" with its zero byte is 11 bytes. The PostScript name at 139 follows the face name,
  // so for "Face" it starts at 215. The extent table offset at 123 points just past all three
  // names.
  put32(101, 199);
  put32(105, static_cast<uint32_t>(199 + 11));
  put32(139, static_cast<uint32_t>(199 + 11 + face.size() + 1));
  put32(123, static_cast<uint32_t>(199 + names.size()));
  d.insert(d.end(), names.begin(), names.end());
  for (int code = 32; code <= 255; ++code) {
    // Codes listed in widths get their own width. All others get the default width.
    uint16_t w = widths.count(static_cast<uint8_t>(code)) ? widths[static_cast<uint8_t>(code)] : width;
    d.push_back(static_cast<uint8_t>(w));
    d.push_back(static_cast<uint8_t>(w >> 8));
  }
  // The file size at offset 2 is written last, once the whole file is built.
  put32(2, static_cast<uint32_t>(d.size()));
  return d;
}

class Type1PfmFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    // FontForge writes a PFM beside the program it generates.
    pptest::CommandResult ff = pptest::RunCommand(
        {"fontforge", "-quiet", "-lang=ff", "-c", "Open($1); SetFontNames(\"PfmSans-Regular\", \"Pfm Sans\", \"Pfm Sans\"); Generate($2, \"\", 0x02)",
         std::string(kUrw) + "NimbusSans-Regular.t1", fixture.folder + "/PfmSans.pfb"});
    // The test stops here if FontForge produced no PFM, and shows FontForge's error output.
    ASSERT_TRUE(pptest::FileExists(fixture.folder + "/PfmSans.pfm")) << ff.err;
    // A PFM of the documented layout without a program, for the Central European set.
    std::vector<uint8_t> pfm = BuildPfm(238, "Built Face", "BuiltFace-Bold", 600, {{0x41, 667}, {0xA3, 556}});
    WriteFile(fixture.folder + "/BUILT.PFM", pfm.data(), pfm.size());
    fixture.WriteConfig("<windows-registry reference='disable'/><font-folder path='" + fixture.folder + "'/>");
    fixture.Activate();
  }
  FontFixture fixture;
};

TEST_F(Type1PfmFaces, FontForgePfmMeasuresAndEmbedsThroughItsProgram) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Pfm Sans", 400, false), 0);
  EXPECT_EQ(info.FS_GetFontType(), zuf::FS_KIND_TYPE1);
  char16_t a = u'A';
  uint16_t w = 0;
  ASSERT_EQ(info.FS_GetCharWidth(&a, 1, true, nullptr, -1000, &w, false), 0);
  EXPECT_EQ(w, 667);
  char16_t han = 0x4E00;
  uint16_t first = 9;
  // Without the stop flag, the missing character gives -1 and its index 0.
  EXPECT_EQ(info.FS_GetCharWidth(&han, 1, false, &first, -1000, &w, false), -1);
  EXPECT_EQ(first, 0);
  std::u16string text = u"Hello\u0107";
  uint8_t codes[6], groups[6];
  ASSERT_EQ(info.FS_GetType1CharacterCode(text.data(), 6, true, nullptr, codes, groups), 0);
  EXPECT_EQ(codes[0], 'H');
  EXPECT_EQ(codes[5], 1);  // the first code beyond the standard glyphs
  Block out;
  int l1 = 0, l2 = 0, l3 = 0;
  // The subset is built from the .pfb FontForge wrote beside the PFM.
  ASSERT_EQ(info.FS_GetType1EmbInfo(0, codes, 6, &out.block, &l1, &l2, &l3), 0) << info.FS_GetErrIndex();
  pptest::TempDir dir;
  std::string subset = WriteFile(dir.file("pfm.pfb"), out.block.data, out.block.length);
  // cacute enters the subset through its code 1.
  EXPECT_EQ(Oracle({"glyphs", subset}), ".notdef\nH\ncacute\ne\nl\no\n");
}

TEST_F(Type1PfmFaces, BuiltPfmWithoutProgramUsesItsCodePage) {
  zuf::CFS_FontInfo info;
  ASSERT_EQ(info.FS_CreateFont(u"Built Face", 700, false), 0);
  char ps[80] = {};
  info.FS_GetPSName(ps, sizeof ps);
  EXPECT_STREQ(ps, "BuiltFace-Bold");
  uint16_t bits = 0;
  EXPECT_EQ(info.FS_QueryEmbedStatus(bits), 5);
  // U+0141 is 0xA3 in windows-1250.
  std::u16string text = u"A\u0141";
  uint16_t widths[2] = {};
  // Widths come from the extent table: A at 0x41 is 667, and U+0141 at 0xA3 is 556.
  ASSERT_EQ(info.FS_GetCharWidth(text.data(), 2, true, nullptr, -1000, widths, false), 0);
  EXPECT_EQ(widths[0], 667);
  EXPECT_EQ(widths[1], 556);
  uint8_t codes[2], groups[2];
  ASSERT_EQ(info.FS_GetType1CharacterCode(text.data(), 2, true, nullptr, codes, groups), 0);
  // The code is the code page's byte, not a newly assigned one.
  EXPECT_EQ(codes[1], 0xA3);
  // A character the code page lacks takes the break character's width.
  char16_t han = 0x4E00;
  uint16_t first = 9, w = 0;
  EXPECT_EQ(info.FS_GetCharWidth(&han, 1, false, &first, -1000, &w, false), -1);
  // 600 is the default width BuildPfm gave code 32, the break character.
  EXPECT_EQ(w, 600);
  // With the stop flag, the same character gives 4 and error index 28.
  EXPECT_EQ(info.FS_GetCharWidth(&han, 1, true, &first, -1000, &w, false), 4);
  EXPECT_EQ(info.FS_GetErrIndex(), 28);
}

TEST(PfmReader, OffsetsBeyondTheFileGiveCode19) {
  std::vector<uint8_t> good = BuildPfm(0, "Face", "Face-Regular", 500, {});
  zuf::PfmMetrics m;
  ASSERT_EQ(zuf::ParsePfm(good.data(), good.size(), false, m), 0);
  EXPECT_EQ(m.faceName, "Face");
  EXPECT_EQ(m.postScriptName, "Face-Regular");
  // 224 widths, one for each code from 32 to 255.
  EXPECT_EQ(m.widths.size(), 224u);
  const struct {
    const char* what;
    std::size_t at;
    uint32_t value;
  } cases[] = {{"face name", 105, 0xFFFFFF}, {"extent table", 123, 0xFFFFFFF0}, {"driver info", 139, 100000},
               {"extent near the end", 123, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    // The last case points the extent table ten bytes before the end, too close for the 448 bytes
    // of widths.
    uint32_t value = c.at == 123 && c.value == 0 ? static_cast<uint32_t>(bad.size() - 10) : c.value;
    // Each case overwrites one little-endian offset in a copy of the good file.
    for (int i = 0; i < 4; ++i) bad[c.at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    EXPECT_EQ(zuf::ParsePfm(bad.data(), bad.size(), false, m), 19) << c.what;
  }
  // Truncated to 100 bytes, the file fails even when only its header is read.
  EXPECT_EQ(zuf::ParsePfm(good.data(), 100, true, m), 19);
  // Character set 2 maps to windows-1252 here, and 128 maps to no code page.
  EXPECT_STREQ(zuf::CharsetToCodePage(2), "windows-1252");
  EXPECT_EQ(zuf::CharsetToCodePage(128), nullptr);
}

}  // namespace
