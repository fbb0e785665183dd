/*
 * Tests the job settings. ReadCurrentLayout and ReadOlderLayout parse a settings file into
 * JobSettings, and LoadSettingsFile reads either layout or falls back to the defaults. The
 * location functions turn registry names into a path under the product's Settings or
 * CustomSettings folder. The reader tests build files with CurrentSettingsWriter, which places
 * each value or text reference at a field offset. The location tests run against the fixture's
 * private registry and product folder, and the last ones go through DrvStartDoc to see which file
 * a document loads.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "driver_fixture.h"
#include "job_settings.h"
#include "pdev.h"
#include "registry_values.h"
#include "settings_writer.h"

namespace {

using drivertest::CurrentSettingsWriter;
using drivertest::DriverFixture;
using printbridge::JobSettings;

// Each offset names a field of the current layout. formatVersion is not written by the test, yet
// it reads as 0x20000.
TEST(JobSettingsFile, CurrentLayoutLoadsItsFields) {
  CurrentSettingsWriter w;
  w.Int(0x004, 1200);
  w.Int(0x008, 2);
  w.Text(0x00C, u"210");
  w.Text(0x014, u"297");
  w.Int(0x01C, 1);
  w.Int(0x04C, 0);
  w.Int(0x05C, 300);
  w.Int(0x090, 1);
  w.Text(0x094, u"");       // an empty title is an empty text
  w.Text(0x09C, u"Subject");
  w.Text(0x0C4, u"");       // an empty header is no header
  w.Text(0x0D8, u"secret");
  w.Int(0x108, 2);
  w.FontNames({u"Arial", u"DejaVu Sans"});
  w.Text(0x138, u"CONFIDENTIAL");
  w.Int(0x178, 40);
  w.Int(0x1A0, 0);
  w.Int(0x1BC, 3);
  w.Int(0x1C0, 2);
  JobSettings s;
  ASSERT_EQ(printbridge::ReadCurrentLayout(w.Bytes(), s), printbridge::kSettingsLoaded);
  EXPECT_EQ(s.formatVersion, 0x20000);
  EXPECT_EQ(s.resolution, 1200);
  EXPECT_EQ(s.pdfVersion, 2);
  EXPECT_EQ(s.paperWidthText.text, u"210");
  EXPECT_EQ(s.openWhenDone, 1);
  EXPECT_EQ(s.colourTargetDpi, 300);
  EXPECT_EQ(s.objectStreams, 1);
  // An empty title is kept as an empty but present value, while an empty header leaves headerText
  // unset; the two optional texts differ on empty input.
  ASSERT_TRUE(s.docTitle.has_value());
  EXPECT_EQ(*s.docTitle, u"");
  EXPECT_EQ(*s.docSubject, u"Subject");
  EXPECT_FALSE(s.headerText.has_value());
  EXPECT_EQ(s.userPassword.text, u"secret");
  EXPECT_EQ(s.printingAllowed, 2);
  // embedFontCount follows the two names written.
  EXPECT_EQ(s.embedFontCount, 2);
  EXPECT_EQ(s.embedFontNames, (std::vector<std::u16string>{u"Arial", u"DejaVu Sans"}));
  EXPECT_EQ(s.watermarkText.text, u"CONFIDENTIAL");
  EXPECT_EQ(s.watermarkTransparency, 40);
  EXPECT_EQ(s.detectLinks, 0);
  EXPECT_EQ(s.openActionPage, 3);
  EXPECT_EQ(s.openActionView, 2);
}

// The paper width text field holds 7 characters and the password 32, so inputs of 10 and 100
// characters are cut to those lengths. The read still succeeds.
TEST(JobSettingsFile, TextsLongerThanTheirFieldAreCut) {
  CurrentSettingsWriter w;
  w.Text(0x00C, u"1234567890");
  w.Text(0x0D8, std::u16string(100, u'p'));
  JobSettings s;
  ASSERT_EQ(printbridge::ReadCurrentLayout(w.Bytes(), s), printbridge::kSettingsLoaded);
  EXPECT_EQ(s.paperWidthText.text, u"1234567");
  EXPECT_EQ(s.userPassword.text.size(), 32u);
}

TEST(JobSettingsFile, ReferencesOutsideTheFileStopTheRead) {
  // Each reference in the title field points outside the file: an offset past the end, a length
  // past the end, or a length that wraps when added to its offset.
  struct Case { const char* what; uint32_t length, offset; } cases[] = {
      {"offset past the end", 3, 0x7FFFFFF0u},
      {"length past the end", 0x40000000u, 0x1C4},
      {"huge length wraps", 0xFFFFFFFFu, 0x10},
  };
  for (const Case& c : cases) {
    CurrentSettingsWriter w;
    w.Int(0x004, 600);
    w.Int(0x1BC, 9);
    w.RawReference(0x094, c.length, c.offset);
    JobSettings s;
    // Set before the read to show that fields after the bad reference are not touched.
    s.openActionPage = 5;
    EXPECT_EQ(printbridge::ReadCurrentLayout(w.Bytes(), s), printbridge::kSettingsShort) << c.what;
    EXPECT_EQ(s.resolution, 600) << c.what;    // read before the bad reference
    EXPECT_EQ(s.openActionPage, 5) << c.what;  // after it: kept as it was
  }
}

// A count of 0x7FFFFFFF font names starting at 0x1C4 cannot fit in the file, so the read is short
// and no names are kept.
TEST(JobSettingsFile, FontCountBeyondTheFileIsAShortRead) {
  CurrentSettingsWriter w;
  w.Int(0x118, 0x7FFFFFFF);
  w.Int(0x11C, 0x1C4);
  JobSettings s;
  EXPECT_EQ(printbridge::ReadCurrentLayout(w.Bytes(), s), printbridge::kSettingsShort);
  EXPECT_TRUE(s.embedFontNames.empty());
}

// The current file cut to 0x100 bytes and the older file cut to 40 bytes both give a short read.
// Each still yields its resolution, which lies before the cut.
TEST(JobSettingsFile, TruncatedFileGivesItsCode) {
  CurrentSettingsWriter w;
  w.Int(0x004, 600);
  std::vector<uint8_t> bytes = w.Bytes();
  bytes.resize(0x100);
  JobSettings s;
  EXPECT_EQ(printbridge::ReadCurrentLayout(bytes, s), printbridge::kSettingsShort);
  EXPECT_EQ(s.resolution, 600);

  std::vector<uint8_t> older = drivertest::OlderSettingsFile(300, u"Title");
  older.resize(40);
  JobSettings t;
  EXPECT_EQ(printbridge::ReadOlderLayout(older, t), printbridge::kSettingsShort);
  EXPECT_EQ(t.resolution, 300);
}

// LoadSettingsFile reads a file in the older layout. Fields that layout lacks take fixed values
// that replace what the caller had: colourDownsampleMode 7 becomes 2 and embedFlagD 1 becomes 0.
// The second font name keeps 31 characters.
TEST(JobSettingsFile, OlderLayoutLoadsAndFillsWhatItLacks) {
  pptest::TempDir dir;
  drivertest::WriteFile(dir.file("old.set"), drivertest::OlderSettingsFile(300, u"Report"));
  JobSettings s;
  s.colourDownsampleMode = 7;
  s.embedFlagD = 1;
  ASSERT_EQ(printbridge::LoadSettingsFile(dir.file("old.set"), s), printbridge::kSettingsLoaded);
  EXPECT_EQ(s.resolution, 300);
  EXPECT_EQ(s.colourMethod, 3);
  EXPECT_EQ(s.pdfVersion, 1);
  EXPECT_EQ(*s.docTitle, u"Report");
  EXPECT_EQ(*s.docKeywords, u"");
  EXPECT_EQ(s.headerOn, 1);
  EXPECT_EQ(s.headerTextOn, 0);
  EXPECT_FALSE(s.headerText.has_value());
  EXPECT_EQ(s.changesAllowed, 6);
  ASSERT_EQ(s.embedFontNames.size(), 2u);
  EXPECT_EQ(s.embedFontNames[1].size(), 31u);
  EXPECT_EQ(s.openWhenDone, 1);
  EXPECT_EQ(s.watermarkFile.text, u"C:\\mark.bmp");
  EXPECT_EQ(s.watermarkColour, 0xFF);
  EXPECT_EQ(s.colourDownsampleMode, 2);
  EXPECT_EQ(s.embedFlagD, 0);
  EXPECT_EQ(s.openActionView, 0);
  EXPECT_EQ(s.detectLinks, 1);
  EXPECT_EQ(s.asciiFilter, 1);
}

// A missing file sets the default members and returns kSettingsMissing. Members outside the
// defaults, such as pdfVersion, keep the caller's value.
TEST(JobSettingsFile, MissingFileGivesTheDefaults) {
  JobSettings s;
  s.pdfVersion = 2;  // not among the defaults: kept
  EXPECT_EQ(printbridge::LoadSettingsFile("/nonexistent/settings", s),
            printbridge::kSettingsMissing);
  EXPECT_EQ(s.resolution, 72);
  EXPECT_EQ(s.paperWidthText.text, u"210");
  EXPECT_EQ(s.openActionView, 1);
  EXPECT_EQ(s.embedFlagD, 1);
  EXPECT_EQ(s.watermarkTransparency, 70);
  EXPECT_EQ(s.pdfVersion, 2);
}

// A path ending in a backslash that names a folder is treated like a missing file and gives the
// same defaults.
TEST(JobSettingsFile, AFolderInPlaceOfTheFileGivesTheDefaults) {
  pptest::TempDir dir;
  std::filesystem::create_directories(dir.file("Settings"));
  JobSettings s;
  EXPECT_EQ(printbridge::LoadSettingsFile(dir.file("Settings") + "\\", s), printbridge::kSettingsMissing);
  EXPECT_EQ(s.openActionView, 1);
  EXPECT_EQ(s.compressTextAndArt, 1);
  EXPECT_EQ(s.embedAllFonts, 1);
  EXPECT_EQ(s.noOverwritePrompt, 1);
  EXPECT_EQ(s.detectLinks, 1);
}

// Freeing unsets both optional texts and empties the font list.
TEST(JobSettingsFile, FreeingClearsTheHeapTexts) {
  JobSettings s;
  s.docTitle = u"x";
  s.headerText = u"y";
  s.embedFontNames = {u"Arial"};
  printbridge::FreeJobSettingsStrings(s);
  EXPECT_FALSE(s.docTitle || s.headerText);
  EXPECT_TRUE(s.embedFontNames.empty());
}

// Runs against the fixture's registry file and product folder, so registry values set here are
// seen by the driver's lookups.
class SettingsLocation : public DriverFixture {};

// With the user's temporary name empty, committing copies the machine's PDFSettingFN into it,
// while the user's own PDFSettingFN stays empty. No file of that name is in Settings, so the path
// falls back to CustomSettings.
TEST_F(SettingsLocation, MachineNameIsCopiedWhenTheUserHasNone) {
  SetRegistry(win::Hive::kLocalMachine, u"PDFSettingFN", u"machine.set");
  SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"");
  printbridge::CommitSettingsName();
  const std::u16string path = printbridge::GetSettingsFilePath();
  EXPECT_EQ(GetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN"), u"machine.set");
  EXPECT_EQ(GetRegistry(win::Hive::kCurrentUser, u"PDFSettingFN"), u"");
  EXPECT_EQ(path, win::ToUtf16(product_) + u"CustomSettings\\machine.set");
}

// The same name in both folders resolves to Settings; once that copy is removed, it resolves to
// CustomSettings.
TEST_F(SettingsLocation, SettingsFolderWinsOverCustomSettings) {
  SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"job.set");
  drivertest::WriteFile(product_ + "Settings/job.set", drivertest::OlderSettingsFile(1, u"a"));
  drivertest::WriteFile(product_ + "CustomSettings/job.set", drivertest::OlderSettingsFile(2, u"b"));
  EXPECT_EQ(printbridge::GetSettingsFilePath(), win::ToUtf16(product_) + u"Settings\\job.set");
  std::remove((product_ + "Settings/job.set").c_str());
  EXPECT_EQ(printbridge::GetSettingsFilePath(), win::ToUtf16(product_) + u"CustomSettings\\job.set");
}

// An installed product has a Settings folder: with no name chosen, the folder itself is
// no settings file, and the job starts with the defaults.
TEST_F(SettingsLocation, NoNameChosenStartsWithTheDefaults) {
  // With no name chosen, the path is the CustomSettings folder itself. Loading treats that as
  // missing, so the document starts on the defaults checked below.
  EXPECT_EQ(printbridge::GetSettingsFilePath(), win::ToUtf16(product_) + u"CustomSettings\\");
  DHPDEV pdev = EnablePdev();
  HSURF surface = DrvEnableSurface(pdev);
  SURFOBJ* so = EngLockSurface(surface);
  std::u16string doc = u"doc";
  ASSERT_TRUE(DrvStartDoc(so, doc.data(), 1));
  const auto* p = static_cast<printbridge::PDEV*>(pdev);
  EXPECT_EQ(p->jobSettings.openActionView, 1);
  EXPECT_EQ(p->jobSettings.openActionPage, 1);
  EXPECT_EQ(p->jobSettings.compressTextAndArt, 1);
  EXPECT_EQ(p->jobSettings.embedAllFonts, 1);
  EXPECT_EQ(p->jobSettings.detectLinks, 1);
  EXPECT_TRUE(DrvEndDoc(so, 0));
  EngUnlockSurface(so);
  DrvDisableSurface(pdev);
  DrvDisablePDEV(pdev);
}

// A settings file named for the job, by the user or by the machine, that is in neither
// settings folder (a misspelt or removed file, which may have held a password) stops the
// document before any file is named, saying the name and where it was looked for; the
// device keeps the settings it had.
TEST_F(SettingsLocation, NamedFileInNeitherFolderStopsTheDocument) {
  // Each case sets one registry name to a file that matches no file exactly; the Settings folder
  // holds only the lower-case secret.set.
  struct Case {
    const char* name;
    win::Hive hive;
    const char16_t* value;
    std::u16string named;  // Settings/ holds secret.set
  } cases[] = {
      {"the job's name, differing in case", win::Hive::kCurrentUser, u"PDFSettingTempFN", u"Secret.set"},
      {"the machine's name of a removed file", win::Hive::kLocalMachine, u"PDFSettingFN", u"removed.set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string& named = c.named;
    // Both user names are cleared first so a value from the previous case cannot be chosen.
    SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"");
    SetRegistry(win::Hive::kCurrentUser, u"PDFSettingFN", u"");
    SetRegistry(c.hive, c.value, named);
    CurrentSettingsWriter w;
    w.Text(0x0D8, u"secret");
    drivertest::WriteFile(product_ + "Settings/secret.set", w.Bytes());
    DHPDEV pdev = EnablePdev();
    HSURF surface = DrvEnableSurface(pdev);
    SURFOBJ* so = EngLockSurface(surface);
    auto* p = static_cast<printbridge::PDEV*>(pdev);
    // Set after enabling to check that the failed start leaves the device's settings untouched.
    p->jobSettings.resolution = 4321;  // what the device had
    std::u16string doc = u"doc";
    EXPECT_FALSE(DrvStartDoc(so, doc.data(), 1));
    char path[1024] = {}, reason[1024] = {};
    // The document result is 3, with a reason that names the file, both folders and the case rule.
    EXPECT_EQ(PbGetDocumentResult(path, sizeof path, reason, sizeof reason), 3);
    EXPECT_EQ(std::string(reason), "the settings file cannot be read: there is no settings file " +
                                        win::ToUtf8(named) + " in " + product_ + "Settings/ or " + product_ +
                                        "CustomSettings/ (names are case-sensitive)");
    EXPECT_EQ(p->jobSettings.resolution, 4321);
    EXPECT_FALSE(pptest::FileExists(dir_.file("out.pdf")));
    EngUnlockSurface(so);
    DrvDisableSurface(pdev);
    DrvDisablePDEV(pdev);
    // Disabling the device after the failed start writes no output either.
    EXPECT_FALSE(pptest::FileExists(dir_.file("out.pdf")));
  }
}

// Committing copies PDFSettingTempFN into the user's PDFSettingFN.
TEST_F(SettingsLocation, CommitMakesTheTemporaryNameTheLastChosen) {
  SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"next.set");
  printbridge::CommitSettingsName();
  EXPECT_EQ(GetRegistry(win::Hive::kCurrentUser, u"PDFSettingFN"), u"next.set");
}

// A 300-character value reads back as empty, while 256 characters come back whole.
TEST_F(SettingsLocation, OverlongValueReadsAsEmpty) {
  SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", std::u16string(300, u'x'));
  EXPECT_EQ(printbridge::ReadRegistryValue(u"PDFSettingTempFN"), u"");
  SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", std::u16string(256, u'x'));
  EXPECT_EQ(printbridge::ReadRegistryValue(u"PDFSettingTempFN").size(), 256u);
}

// Starting a document loads the named file from Settings and records its path. DrvEndDoc frees the
// title, so it is unset afterwards.
TEST_F(SettingsLocation, StartOfDocumentLoadsTheChosenFile) {
  SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"job.set");
  CurrentSettingsWriter w;
  w.Int(0x004, 1200);
  w.Text(0x094, u"Quarterly");
  drivertest::WriteFile(product_ + "Settings/job.set", w.Bytes());
  DHPDEV pdev = EnablePdev();
  HSURF surface = DrvEnableSurface(pdev);
  SURFOBJ* so = EngLockSurface(surface);
  std::u16string doc = u"doc";
  ASSERT_TRUE(DrvStartDoc(so, doc.data(), 1));
  auto* p = static_cast<printbridge::PDEV*>(pdev);
  EXPECT_EQ(p->jobSettings.resolution, 1200);
  EXPECT_EQ(*p->jobSettings.docTitle, u"Quarterly");
  EXPECT_EQ(p->jobSettings.settingsPath.text, win::ToUtf16(product_) + u"Settings\\job.set");
  EXPECT_TRUE(DrvEndDoc(so, 0));
  EXPECT_FALSE(p->jobSettings.docTitle.has_value());
  EngUnlockSurface(so);
  DrvDisableSurface(pdev);
  DrvDisablePDEV(pdev);
}

}  // namespace
