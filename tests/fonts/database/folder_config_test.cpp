/*
 * Checks CFS_FontFolderConfig's per-folder rules: case-insensitive file exclusion, AFM and PFM
 * skip names with their glyph-list files, and the alias list read through a cursor. The AFM and
 * PFM cases set folderPath first, because lookups take full paths and only files under that folder
 * match. Glyph-list names are stored bare and come back joined to the folder path.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "database/font_folder_config.h"
#include "temp_dir.h"
#include "unit_helpers.h"

namespace zuf {
namespace {

using unit_test::S;

TEST(FontFolderConfig, ExclusionIgnoresCase) {
  CFS_FontFolderConfig config;
  // Added in lower case. Both other spellings match, while a different extension does not, so the
  // whole name is compared.
  config.AddExcludedFile(S("arial.ttf"));
  EXPECT_TRUE(config.IsExcluded(S("ARIAL.TTF")));
  EXPECT_TRUE(config.IsExcluded(S("Arial.ttf")));
  EXPECT_FALSE(config.IsExcluded(S("arial.ttc")));
}

TEST(FontFolderConfig, AfmOptionsCombineSkipAndExistingGlyphList) {
  pptest::TempDir dir;
  // Only t.lst is written. missing.lst never exists, and that is what makes the two lookups below
  // differ.
  std::ofstream(dir.file("t.lst")) << "x";
  CFS_FontFolderConfig config;
  config.folderPath = S(dir.path() + "\\");
  config.AddAfmSkipName(S("TIMES.AFM"), false);
  config.AddAfmGlyphList({S("t.lst"), S("TIMES.AFM"), CFS_DualString()}, false);
  config.AddAfmGlyphList({S("other.lst"), S("TIMES.AFM"), CFS_DualString()}, false);  // first stays
  config.AddAfmSkipName(S("gone.afm"), false);
  config.AddAfmGlyphList({S("missing.lst"), S("gone.afm"), CFS_DualString()}, false);

  int32_t flags = -1;
  CFS_DualString list = config.FindAfmOptions(S(dir.path() + "\\times.afm"), &flags);
  // When a skip name and an existing glyph list both match, flags come out 17 and the list is the
  // folder path plus t.lst.
  EXPECT_EQ(flags, 17);
  EXPECT_EQ(std::string(list.GetNarrow()), dir.path() + "\\t.lst");

  list = config.FindAfmOptions(S(dir.path() + "\\GONE.afm"), &flags);
  // The skip name still matches regardless of case, but its glyph list names an absent file, so
  // flags are 16 and no list is returned.
  EXPECT_EQ(flags, 16);
  EXPECT_TRUE(list.IsEmpty());

  // Only files of this folder match.
  list = config.FindAfmOptions(S("/elsewhere\\times.afm"), &flags);
  EXPECT_EQ(flags, 0);
}

TEST(FontFolderConfig, PfmSkipAndGlyphList) {
  pptest::TempDir dir;
  std::ofstream(dir.file("p.lst")) << "x";
  CFS_FontFolderConfig config;
  config.folderPath = S(dir.path() + "/");
  config.AddPfmSkipName(S("A.PFM"), true);
  config.AddPfmGlyphList({S("p.lst"), CFS_DualString(), S("A.PFM")}, true);
  config.AddPfmGlyphList({S("q.lst"), CFS_DualString(), S("B.PFM")}, true);
  EXPECT_TRUE(config.IsPfmSkipName(S(dir.path() + "/a.pfm")));
  EXPECT_FALSE(config.IsPfmSkipName(S(dir.path() + "/b.pfm")));
  CFS_DualString out(u"unchanged");
  EXPECT_TRUE(config.FindPfmGlyphList(S(dir.path() + "/a.pfm"), out));
  EXPECT_EQ(std::string(out.GetNarrow()), dir.path() + "/p.lst");
  out = CFS_DualString(u"unchanged");
  EXPECT_FALSE(config.FindPfmGlyphList(S(dir.path() + "/b.pfm"), out));
  EXPECT_EQ(out.view(), u"unchanged");
}

TEST(FontFolderConfig, GetAliasFollowsTheCursor) {
  CFS_FontFolderConfig config;
  FontAliasRecord out;
  // With no aliases the call returns 1. The cursor indexes the list directly: 1 reads the second
  // alias, and 2 is one past the end and returns 1 again.
  EXPECT_EQ(config.GetAlias(out), 1);
  FontAliasRecord a;
  a.familyName = S("First");
  config.AddAlias(a);
  a.familyName = S("Second");
  config.AddAlias(a);
  config.aliasCursor = 1;
  EXPECT_EQ(config.GetAlias(out), 0);
  EXPECT_EQ(out.familyName.view(), u"Second");
  config.aliasCursor = 2;
  EXPECT_EQ(config.GetAlias(out), 1);
}

}  // namespace
}  // namespace zuf
