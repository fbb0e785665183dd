/*
 * Checks a registry built as keys under separate hives. Creating a key makes its parents, and key
 * names ignore case and empty parts. String values round-trip in UTF-16 and UTF-8, and a short
 * buffer returns more-data along with the needed length. Values can be deleted, stay visible
 * across processes, and survive concurrent writers. Each test first constructs a
 * wintest::WinSandbox, and the cross-process tests drive REGISTRY_TOOL as a second program.
 */
#include <gtest/gtest.h>

#include "process.h"
#include "temp_dir.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/text.h"
#include "win_sandbox.h"

namespace {

// The trailing backslash leaves an empty last part, and other opens omit it to show that it is
// ignored.
constexpr char16_t kKey[] = u"SOFTWARE\\NORVANE\\Foliant\\2.0\\";

std::u16string Query(win::RegKey* key, const char16_t* name) {
  char16_t buffer[600];
  size_t length = 0;
  if (win::RegQueryString(key, name, buffer, 600, &length) != win::kErrorSuccess) return u"<none>";
  return std::u16string(buffer, length);
}

TEST(Registry, OpenFailsForMissingKeyAndCreateMakesIt) {
  wintest::WinSandbox sandbox;
  win::RegKeyHolder key;
  EXPECT_EQ(win::RegOpenKey(win::Hive::kCurrentUser, kKey, key.out()), win::kErrorFileNotFound);
  // After a failed open, the holder stays null.
  EXPECT_EQ(key.get(), nullptr);
  ASSERT_EQ(win::RegCreateKey(win::Hive::kCurrentUser, kKey, key.out()), win::kErrorSuccess);
  // The keys above a created key exist too, and names ignore case and empty parts.
  win::RegKeyHolder parent, again;
  EXPECT_EQ(win::RegOpenKey(win::Hive::kCurrentUser, u"software\\norvane", parent.out()), 0u);
  EXPECT_EQ(win::RegOpenKey(win::Hive::kCurrentUser, u"\\Software\\Norvane\\FOLIANT\\2.0", again.out()), 0u);
  win::RegKeyHolder other_hive;
  // Hives are separate, so the key made under the current user is absent under the local machine.
  EXPECT_EQ(win::RegOpenKey(win::Hive::kLocalMachine, kKey, other_hive.out()), win::kErrorFileNotFound);
}

TEST(Registry, StringValuesRoundTripWithAwkwardCharacters) {
  wintest::WinSandbox sandbox;
  win::RegKeyHolder key;
  ASSERT_EQ(win::RegCreateKey(win::Hive::kLocalMachine, kKey, key.out()), 0u);
  // The values include an empty string, a trailing backslash, quotes, line breaks, non-ASCII text,
  // and text shaped like a section or an assignment. Each must come back unchanged.
  const std::u16string values[] = {u"", u"C:\\Program Files\\Foliant\\", u"say \"hi\"\nnext\r\n",
                                   u"設定ファイル.dat", u"[not a key]", u"\"a\"=\"b\""};
  for (const auto& v : values) {
    ASSERT_EQ(win::RegSetString(key.get(), u"PdfDllPath", v.c_str()), 0u);
    // The lowercase name finds "PdfDllPath", so value names ignore case.
    EXPECT_EQ(Query(key.get(), u"pdfdllpath"), v);
  }
  EXPECT_EQ(Query(key.get(), u"PDFSettingFN"), u"<none>");
}

TEST(Registry, ShortBufferReportsMoreDataAndLength) {
  wintest::WinSandbox sandbox;
  win::RegKeyHolder key;
  ASSERT_EQ(win::RegCreateKey(win::Hive::kCurrentUser, kKey, key.out()), 0u);
  ASSERT_EQ(win::RegSetString(key.get(), u"PDFSavePath", u"/out/folder/"), 0u);
  char16_t small[4] = {u'x', u'x', u'x', u'x'};
  size_t length = 0;
  EXPECT_EQ(win::RegQueryString(key.get(), u"PDFSavePath", small, 4, &length), win::kErrorMoreData);
  // "/out/folder/" is 12 units, so the 4-unit buffer fails and length reports the 12 needed.
  EXPECT_EQ(length, 12u);
  // The unchanged first unit shows that nothing partial is copied on failure.
  EXPECT_EQ(small[0], u'x');
  // 13 bytes hold the 12 characters plus a terminator, enough for the narrow query to succeed.
  char utf8[13];
  EXPECT_EQ(win::RegQueryStringA(key.get(), "PDFSavePath", utf8, sizeof utf8, &length), 0u);
  EXPECT_STREQ(utf8, "/out/folder/");
}

TEST(Registry, DeletedValueIsGone) {
  wintest::WinSandbox sandbox;
  win::RegKeyHolder key;
  ASSERT_EQ(win::RegCreateKey(win::Hive::kCurrentUser, kKey, key.out()), 0u);
  ASSERT_EQ(win::RegSetString(key.get(), u"PDFSettingTempFN", u"a.dat"), 0u);
  EXPECT_EQ(win::RegDeleteValue(key.get(), u"PDFSettingTempFN"), 0u);
  // A second delete of the same value reports not-found.
  EXPECT_EQ(win::RegDeleteValue(key.get(), u"PDFSettingTempFN"), win::kErrorFileNotFound);
  EXPECT_EQ(Query(key.get(), u"PDFSettingTempFN"), u"<none>");
}

TEST(Registry, ValuesPersistAcrossProcesses) {
  wintest::WinSandbox sandbox;
  // The tool sets the value in its own process using the key with a trailing backslash, and it is
  // then read here.
  auto set = pptest::RunCommand({REGISTRY_TOOL, "set", "HKCU", "SOFTWARE\\NORVANE\\Foliant\\2.0\\",
                                 "PDFSettingFN", "job settings.dat"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  win::RegKeyHolder key;
  ASSERT_EQ(win::RegOpenKey(win::Hive::kCurrentUser, kKey, key.out()), 0u);
  EXPECT_EQ(Query(key.get(), u"PDFSettingFN"), u"job settings.dat");

  ASSERT_EQ(win::RegSetString(key.get(), u"PDFSettingFN", u"日本語.dat"), 0u);
  // This read uses lowercase names and no trailing backslash, so the other process must match
  // names the same way.
  auto get = pptest::RunCommand({REGISTRY_TOOL, "get", "HKCU", "software\\norvane\\foliant\\2.0",
                                 "pdfsettingfn"});
  EXPECT_EQ(get.exit_code, 0) << get.err;
  // The tool prints UTF-8, so the UTF-16 value written here must come back converted.
  EXPECT_EQ(get.out, "日本語.dat");
}

TEST(Registry, ConcurrentWritersLoseNoValue) {
  wintest::WinSandbox sandbox;
  // Several processes writing different values at once: each read-modify-write holds
  // the writer lock, so every value survives.
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) names.push_back("Value" + std::to_string(i));
  std::vector<std::string> script_args;
  std::string script;
  for (const auto& n : names)
    script += "\"$0\" set HKCU Key " + n + " " + n + " & ";
  // Waiting for every background writer keeps the reads below from starting before all writes have
  // ended.
  script += "wait";
  auto run = pptest::RunCommand({"sh", "-c", script, REGISTRY_TOOL});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  win::RegKeyHolder key;
  ASSERT_EQ(win::RegOpenKey(win::Hive::kCurrentUser, u"Key", key.out()), 0u);
  for (const auto& n : names)
    EXPECT_EQ(Query(key.get(), win::ToUtf16(n).c_str()), win::ToUtf16(n));
}

}  // namespace
