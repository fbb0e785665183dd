/*
 * Checks how CFS_FontDatabase registers font files: collection face locators, refusal of
 * oversized, truncated or unknown files, case-insensitive pattern scans, and EUDC settings read
 * from values stored with winfonts::RegistrySetValue. Several tests use fonts installed under
 * /usr/share/fonts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "database/font_database.h"
#include "temp_dir.h"
#include "unit_helpers.h"
#include "winfonts.h"

namespace zuf {
namespace {

using unit_test::kWqy;

using unit_test::S;

// Reads four bytes at `at` as a big-endian value. Each char goes through uint8_t first so bytes
// above 0x7F are not sign-extended. For example, bytes 00 00 00 03 give 3.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// The faceLocator of every variant of every family; equal locators merge in the set.
std::set<int> Locators(CFS_FontDatabase& db) {
  std::set<int> out;
  for (const auto& [name, family] : db.families)
    for (int i = 0; i < family->VariantCount(); ++i) out.insert(family->GetVariant(i)->faceLocator);
  return out;
}

// A collection header holds its face count at byte 8 and one four-byte offset per face from byte
// 12. The registered locators must be exactly those offsets.
TEST(FontDiscovery, CollectionFacesUseTheOffsetsOfItsHeader) {
  std::string header = pptest::ReadFileBytes(kWqy).substr(0, 64);
  uint32_t count = BigEndian32(header, 8);
  ASSERT_EQ(count, 3u);
  CFS_FontDatabase db{CFS_DualString()};
  EXPECT_EQ(db.RegisterFontFile(S("/usr/share/fonts/truetype/wqy/"), S("wqy-zenhei.ttc"), false), 0);
  std::set<int> expected;
  for (uint32_t i = 0; i < count; ++i) expected.insert(static_cast<int>(BigEndian32(header, 12 + 4 * i)));
  EXPECT_EQ(Locators(db), expected);
  EXPECT_EQ(db.families.size(), 3u);
}

TEST(FontDiscovery, CollectionOfMoreThanTwentyFacesIsSkipped) {
  pptest::TempDir dir;
  std::string bytes = pptest::ReadFileBytes(kWqy).substr(0, 4096);
  // Sets the face count to 21. Neither this file nor the file holding only the tag registers a
  // family or sets errorCode.
  bytes[8] = 0, bytes[9] = 0, bytes[10] = 0, bytes[11] = 21;
  std::ofstream(dir.file("many.ttc"), std::ios::binary) << bytes;
  std::ofstream(dir.file("short.ttc"), std::ios::binary) << "ttcf";
  CFS_FontDatabase db{CFS_DualString()};
  db.RegisterFontFile(S(dir.path() + "/"), S("many.ttc"), false);
  db.RegisterFontFile(S(dir.path() + "/"), S("short.ttc"), false);
  EXPECT_TRUE(db.families.empty());
  EXPECT_EQ(db.errorCode, 0);
}

TEST(FontDiscovery, UnknownNamesAreRefusedUnlessAccepted) {
  pptest::TempDir dir;
  std::ofstream(dir.file("font.txt")) << "not a font";
  CFS_FontDatabase db{CFS_DualString()};
  // A .txt name is refused with -1 unless the last argument accepts it. Then the call returns 0
  // but adds no family.
  EXPECT_EQ(db.RegisterFontFile(S(dir.path() + "/"), S("font.txt"), false), -1);
  EXPECT_EQ(db.RegisterFontFile(S(dir.path() + "/"), S("font.txt"), true), 0);
  EXPECT_TRUE(db.families.empty());
}

TEST(FontDiscovery, PatternScanIgnoresCaseAndCountsFoundFiles) {
  pptest::TempDir dir;
  std::string target = dir.file("DEJAVU.TTF");
  ASSERT_EQ(symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", target.c_str()), 0);
  CFS_FontDatabase db{CFS_DualString()};
  // noFontFileFound starts at 1 and drops to 0 once the scan finds a file; the uppercase
  // DEJAVU.TTF matches *.ttf.
  EXPECT_EQ(db.noFontFileFound, 1);
  db.ScanPattern(S(dir.path() + "\\"), "*.ttf");
  EXPECT_EQ(db.noFontFileFound, 0);
  EXPECT_NE(db.FindFamily(CFS_DualString(u"DejaVu Sans")), nullptr);
}

// The value holds comma-separated hexadecimal start-end pairs. A piece without a dash is skipped
// and a trailing comma is harmless.
TEST(FontDiscovery, EudcCodeRangesComeFromTheRegistryValue) {
  struct Case {
    const char* value;
    std::vector<std::pair<int32_t, int32_t>> ranges;
  } cases[] = {
      {"E000-E0FF,F000-F0ff", {{0xE000, 0xE0FF}, {0xF000, 0xF0FF}}},
      {"E000", {}},
      {"E000-E7FF,junk,", {{0xE000, 0xE7FF}}},
  };
  for (const Case& c : cases) {
    winfonts::RegistryClear();
    winfonts::RegistrySetValue(winfonts::kEudcCodeRangeKey, "Unicode", c.value);
    CFS_FontDatabase db{CFS_DualString()};
    db.ReadEudcCodeRange();
    EXPECT_EQ(db.eudcRanges, c.ranges) << c.value;
  }
  winfonts::RegistryClear();
}

TEST(FontDiscovery, SystemEudcFontIsRegisteredUnderAFreeName) {
  pptest::TempDir dir;
  std::string eudc = dir.file("EUDC.TTE");
  ASSERT_EQ(symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", eudc.c_str()), 0);
  winfonts::RegistryClear();
  winfonts::RegistrySetValue(std::string(winfonts::kUserEudcKey) + "932", "SystemDefaultEUDCFont", "EUDC.TTE");
  CFS_FontDatabase db{CFS_DualString()};
  db.RegisterFontFile(S("/usr/share/fonts/truetype/dejavu/"), S("DejaVuSans.ttf"), false);
  db.ReadSystemEudcFontSetting(S(dir.path()));
  EXPECT_EQ(std::string(db.systemDefaultEudcFont.GetNarrow()), dir.path() + "\\EUDC.TTE");
  db.RegisterEudcFonts();
  const EudcFont* system = db.GetSystemEudcFont();
  ASSERT_NE(system, nullptr);
  // This EUDC font is DejaVu Sans, which is already registered, so it is entered under the name
  // with 1 appended.
  EXPECT_EQ(system->family.view(), u"DejaVu Sans1");
  EXPECT_NE(db.FindFamily(CFS_DualString(u"DejaVu Sans1")), nullptr);
  winfonts::RegistryClear();
}

}  // namespace
}  // namespace zuf
