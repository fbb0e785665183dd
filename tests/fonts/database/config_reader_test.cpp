/*
 * Checks how CFS_FontDatabase::ReadFontConfig turns a font configuration XML document into
 * database state and how it reports bad input. Each test writes its text to font-config.xml in a
 * temporary folder through ReadConfig, which points configPath at that file, runs the reader and
 * captures the return value, errorCode and message. Malformed or unreadable documents must give
 * result 1 and code 6144. Good documents give 0 and fill folders, glyph lists, aliases and EUDC
 * settings in the normalised forms the later tests spell out.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "database/font_database.h"
#include "temp_dir.h"
#include "zylbase.h"

namespace zuf {
namespace {

// What one ReadFontConfig call leaves behind: its return value, the database's errorCode after it,
// and a copy of the GetMessage text.
struct Read {
  int result;
  int32_t code;
  std::u16string message;
};

// The file is opened with trunc on each call, so a short text never keeps the tail of a longer one
// written earlier to the same path. The temporary ofstream is destroyed, and so flushed and
// closed, before ReadFontConfig runs.
Read ReadConfig(CFS_FontDatabase& db, const pptest::TempDir& dir, const std::string& text) {
  std::string path = dir.file("font-config.xml");
  std::ofstream(path, std::ios::trunc) << text;
  db.configPath = CFS_DualString(path.c_str());
  int result = db.ReadFontConfig();
  return {result, db.errorCode, std::u16string(db.GetMessage().view())};
}

// Wraps a body in the font-config root element. The first malformed case has no such root, and its
// message shows that another root element is refused.
std::string Doc(const std::string& body) { return "<font-config>" + body + "</font-config>"; }

// Each case holds a document with one fault and the exact message it must produce. A missing
// attribute and an empty one read alike. entry must be a positive integer, so 0, -2 and two all
// fail. A weight of 450 is refused, and the bad italic value is quoted lowercased. An element is
// accepted only in its place: name-processing-mode after a folder or twice, alias outside
// font-alias and eudc-range outside eudc-processing are unexpected start tags.
TEST(FontConfigReader, EveryMalformedDocumentGivesItsMessageAndCode6144) {
  struct Case {
    std::string text;
    std::u16string message;
  } cases[] = {
      {"<other/>", u"Unexpected start tag : other"},
      {Doc("<font-folder/>"), u"Empty attribute : <font-folder path>"},
      {Doc("<font-folder path=''/>"), u"Empty attribute : <font-folder path>"},
      {Doc("<font-folder path='x'><glyph-list afm='a.afm'/></font-folder>"), u"Empty attribute : <glyph-list file>"},
      {Doc("<font-folder path='x'><glyph-list file='t.lst'/></font-folder>"), u"Empty attribute : <glyph-list afm>"},
      {Doc("<font-folder path='x'><skip-glyphname-mapping/></font-folder>"),
       u"Empty attribute : <skip-glyphname-mapping afm/pfm>"},
      {Doc("<font-folder path='x'><font-exclude/></font-folder>"), u"Empty attribute : <font-exclude file>"},
      {Doc("<font-folder path='x'><font-alias entry='1'/></font-folder>"), u"Empty attribute : <font-alias file>"},
      {Doc("<font-folder path='x'><font-alias file='a' entry='0'/></font-folder>"),
       u"Not an positive integer value : entry"},
      {Doc("<font-folder path='x'><font-alias file='a' entry='-2'/></font-folder>"),
       u"Not an positive integer value : entry"},
      {Doc("<font-folder path='x'><font-alias file='a' entry='two'/></font-folder>"),
       u"Not an positive integer value : entry"},
      {Doc("<font-folder path='x'><font-alias file='a'><alias weight='700'/></font-alias></font-folder>"),
       u"Empty attribute : <alias family-name>"},
      {Doc("<font-folder path='x'><font-alias file='a'><alias family-name='F' weight='450'/></font-alias></font-folder>"),
       u"Invalid <alias weight> value : 450"},
      {Doc("<font-folder path='x'><font-alias file='a'><alias family-name='F' italic='YES'/></font-alias></font-folder>"),
       u"Invalid <alias italic> value : yes"},
      {Doc("<name-processing-mode mode='windows'/>"), u"Invalid <name-processing-mode mode> value : windows"},
      {Doc("<windows-registry/>"), u"Empty attribute : <windows-registry reference>"},
      {Doc("<eudc-processing/>"), u"Empty attribute : <eudc-processing mapping>"},
      {Doc("<eudc-processing mapping='enable'><eudc-system-default/></eudc-processing>"),
       u"Empty attribute : <eudc-system-default file-path>"},
      {Doc("<eudc-processing mapping='enable'><eudc-map file-path='f'/></eudc-processing>"),
       u"Empty attribute : <eudc-map filepath>"},
      {Doc("<eudc-processing mapping='enable'><eudc-map family-name='F'/></eudc-processing>"),
       u"Empty attribute : <eudc-map file-path>"},
      {Doc("<font-folder path='x'/><name-processing-mode mode='default'/>"),
       u"Unexpected start tag : name-processing-mode"},
      {Doc("<name-processing-mode/><name-processing-mode/>"), u"Unexpected start tag : name-processing-mode"},
      {Doc("<font-folder path='x'><font-exclude file='a'><x/></font-exclude></font-folder>"),
       u"Unexpected start tag : x"},
      {Doc("<font-folder path='x'><alias family-name='F'/></font-folder>"), u"Unexpected start tag : alias"},
      {Doc("<eudc-range start='1' end='2'/>"), u"Unexpected start tag : eudc-range"},
  };
  pptest::TempDir dir;
  for (const Case& c : cases) {
    // A fresh database for each case, so state left by one document cannot affect the next.
    CFS_FontDatabase db{CFS_DualString()};
    Read r = ReadConfig(db, dir, c.text);
    EXPECT_EQ(r.result, 1) << c.text;
    EXPECT_EQ(r.code, 6144) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
}

// An error stops reading but does not undo what came before: the first folder stays, and its path
// a is stored with a backslash appended.
TEST(FontConfigReader, EarlierElementsStayAfterAnError) {
  pptest::TempDir dir;
  CFS_FontDatabase db{CFS_DualString()};
  Read r = ReadConfig(db, dir, Doc("<font-folder path='a'/><font-folder/>"));
  EXPECT_EQ(r.code, 6144);
  ASSERT_EQ(db.folders.size(), 1u);
  EXPECT_EQ(db.folders[0]->folderPath.view(), u"a\\");
}

// Text the XML parser itself cannot read gives result 1 and code 6144: an unclosed element, plain
// text, junk after a prolog, or binary bytes. Only the file name is checked in the message,
// because its wording comes from the parser.
TEST(FontConfigReader, UnreadableDocumentGivesCode6144WithTheParsersMessage) {
  pptest::TempDir dir;
  for (const char* text : {"<font-config><font-folder></font-config>", "fonts are in /usr/share/fonts\n",
                           "<?xml version='1.0'?>\nnot xml", "\x01\x02binary"}) {
    CFS_FontDatabase db{CFS_DualString()};
    Read r = ReadConfig(db, dir, text);
    EXPECT_EQ(r.result, 1) << text;
    EXPECT_EQ(r.code, 6144) << text;
    EXPECT_NE(std::u16string_view(r.message).find(u"font-config.xml"), std::u16string_view::npos) << text;
  }
}

// A prolog with no root element is not an error: result and code are both 0.
TEST(FontConfigReader, DocumentWithoutElementsReadsWithoutError) {
  pptest::TempDir dir;
  CFS_FontDatabase db{CFS_DualString()};
  Read r = ReadConfig(db, dir, "<?xml version='1.0'?>\n");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.code, 0);
}

// One document uses every accepted element, with name-processing-mode first, where it is allowed.
// A folder path gains a trailing backslash unless it already ends in one. EUDC mapping disable
// leaves useEudc at 0. The range with an empty start is dropped, and 57344 to 57500 is kept.
TEST(FontConfigReader, ReadsFoldersAndTheirSettings) {
  pptest::TempDir dir;
  CFS_FontDatabase db{CFS_DualString()};
  Read r = ReadConfig(db, dir,
                      Doc("<name-processing-mode mode='windows-name'/>"
                          "<font-folder path='C:\\Fonts'>"
                          "  <glyph-list file='T.LST' afm='TIMES.AFM'/>"
                          "  <glyph-list file='U.LST' afm='times.afm' pfm='ignored.pfm'/>"
                          "  <glyph-list file='V.LST' pfm='X.PFM'/>"
                          "  <skip-glyphname-mapping pfm='s.pfm'/>"
                          "  <font-exclude file='arial.ttf'/>"
                          "  <font-alias file='MSGothic.TTC' entry='2'>"
                          "    <alias family-name='A' weight='DemiBold' italic='TRUE'/>"
                          "    <alias family-name='B' weight='Light'/>"
                          "    <alias family-name='C'/>"
                          "  </font-alias>"
                          "</font-folder>"
                          "<font-folder path='/usr/share/fonts\\'/>"
                          "<windows-registry reference='Enable'/>"
                          "<windows-registry reference='enable'/>"
                          "<eudc-processing mapping='disable'>"
                          "  <eudc-range start='' end='5'/>"
                          "  <eudc-range start='57344' end='57500'/>"
                          "</eudc-processing>"));
  ASSERT_EQ(r.result, 0) << std::string(r.message.begin(), r.message.end());
  EXPECT_EQ(db.scanAfm, 0);
  EXPECT_EQ(db.useRegistryLists, 0);
  EXPECT_EQ(db.useEudc, 0);
  ASSERT_EQ(db.eudcRanges.size(), 1u);
  EXPECT_EQ(db.eudcRanges[0], std::make_pair(57344, 57500));
  ASSERT_EQ(db.folders.size(), 2u);
  const CFS_FontFolderConfig& f = *db.folders[0];
  EXPECT_EQ(f.folderPath.view(), u"C:\\Fonts\\");
  EXPECT_EQ(db.folders[1]->folderPath.view(), u"/usr/share/fonts\\");

  std::vector<std::u16string> afm, pfm;
  for (const auto& k : f.afmGlyphLists) afm.push_back(std::u16string(k.afmName.view()) + u"=" + std::u16string(k.glyphListFile.view()));
  for (const auto& k : f.pfmGlyphLists) pfm.push_back(std::u16string(k.pfmName.view()) + u"=" + std::u16string(k.glyphListFile.view()));
  // Each glyph-list yields both an AFM and a PFM entry. The given name is kept as written, and the
  // other is built from its stem with an uppercase extension, so times.afm also gives times.PFM.
  // When afm is present, pfm is ignored. Entries come out in ordinal order, uppercase before
  // lowercase.
  EXPECT_EQ(afm, (std::vector<std::u16string>{u"TIMES.AFM=T.LST", u"X.AFM=V.LST", u"times.afm=U.LST"}));
  EXPECT_EQ(pfm, (std::vector<std::u16string>{u"TIMES.PFM=T.LST", u"X.PFM=V.LST", u"times.PFM=U.LST"}));
  // skip-glyphname-mapping derives the other extension the same way, and exclusion matches
  // regardless of case.
  EXPECT_EQ(f.pfmSkipNames.count(CFS_DualString(u"s.pfm")), 1u);
  EXPECT_EQ(f.afmSkipNames.count(CFS_DualString(u"s.AFM")), 1u);
  EXPECT_TRUE(f.IsExcluded(CFS_DualString(u"ARIAL.TTF")));

  // Alias file names and italic values are stored lowercased, DemiBold gives 700, a missing italic
  // stays empty and a missing weight stays -1.
  ASSERT_EQ(f.aliases.size(), 3u);
  EXPECT_EQ(f.aliases[0].fontFile.view(), u"msgothic.ttc");
  EXPECT_EQ(f.aliases[0].entry, 2);
  EXPECT_EQ(f.aliases[0].weight, 700);
  EXPECT_EQ(f.aliases[0].italic.view(), u"true");
  EXPECT_EQ(f.aliases[1].weight, 400);
  EXPECT_TRUE(f.aliases[1].italic.IsEmpty());
  EXPECT_EQ(f.aliases[2].weight, -1);
}

// EUDC entries whose file is missing are dropped without an error, so the system default stays
// empty and G gets no entry. For F only the first mapping is kept, even though the second names an
// existing file.
TEST(FontConfigReader, EudcEntriesNeedExistingFiles) {
  pptest::TempDir dir;
  std::ofstream(dir.file("eudc.tte")) << "x";
  CFS_FontDatabase db{CFS_DualString()};
  Read r = ReadConfig(db, dir,
                      Doc("<eudc-processing mapping='enable'>"
                          "<eudc-system-default file-path='" + dir.file("none.tte") + "'/>"
                          "<eudc-map family-name='F' file-path='" + dir.file("eudc.tte") + "'/>"
                          "<eudc-map family-name='F' file-path='" + dir.file("font-config.xml") + "'/>"
                          "<eudc-map family-name='G' file-path='" + dir.file("none.tte") + "'/>"
                          "</eudc-processing>"));
  ASSERT_EQ(r.result, 0);
  EXPECT_TRUE(db.systemDefaultEudcFont.IsEmpty());
  ASSERT_EQ(db.eudcMap.size(), 1u);
  EXPECT_EQ(std::string(db.eudcMap.begin()->second.GetNarrow()), dir.file("eudc.tte"));
  EXPECT_EQ(db.useEudc, 1);
}

}  // namespace
}  // namespace zuf
