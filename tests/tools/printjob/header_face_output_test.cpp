// The page header's face follows the system's default locale: under a Japanese or
// Chinese locale the header text is set in an installed face of that language and comes
// back through pdftotext; under any other locale it is set in the Latin face.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
#include "settings_writer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

enum Slot : size_t { kPdfVersion = 0x008, kHeaderOn = 0x0BC, kHeaderTextOn = 0x0C0, kHeaderText = 0x0C4 };

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\f') out += c;
  return out;
}

// The PostScript names of the document's fonts, without their subset tags.
std::vector<std::string> FontNames(const std::string& pdf) {
  std::vector<std::string> names;
  const std::vector<std::string> rows = jobtest::Lines(pptest::RunCommand({"pdffonts", pdf}).out);
  for (size_t i = 2; i < rows.size(); ++i) {
    std::string name = rows[i].substr(0, rows[i].find(' '));
    if (name.size() > 7 && name[6] == '+') name = name.substr(7);
    names.push_back(name);
  }
  return names;
}

TEST(HeaderFaceOutput, HeaderTextIsSetInAFaceOfTheDefaultLocalesLanguage) {
  struct Case {
    const char* locale;
    std::u16string text;
    const char* expected;  // UTF-8
    const char* language;  // fontconfig language the face must cover
  } cases[] = {
      {"ja_JP.UTF-8", u"印刷された写し", "印刷された写し", "ja"},
      {"zh_CN.UTF-8", u"打印副本", "打印副本", "zh-cn"},
      {"zh_TW.UTF-8", u"列印副本", "列印副本", "zh-tw"},
      {"en_US.UTF-8", u"Printed copy", "Printedcopy", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    pptest::TempDir dir;
    drivertest::CurrentSettingsWriter w;
    w.Int(kPdfVersion, 1);
    w.Int(kHeaderOn, 1);
    w.Int(kHeaderTextOn, 1);
    w.Text(kHeaderText, c.text);
    const std::string product = jobtest::MakeProduct(dir, false);
    fs::create_directories(product + "Settings");
    drivertest::WriteFile(product + "Settings/job.set", w.Bytes());
    const std::string job = dir.file("page.job");
    std::ofstream(job) << "printer default\nsettings job.set\nenable\nstartdoc Header\nstartpage\n"
                          "sendpage\nenddoc\ndisable\n";
    const jobtest::JobRun run = jobtest::RunJob(dir, product, job, {{"LC_ALL", c.locale}});
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    pptest::ExpectValidPdf(run.pdf);
    EXPECT_EQ(WithoutBlanks(pptest::RunCommand({"pdftotext", run.pdf, "-"}).out), c.expected);
    // One font, and fontconfig knows it as a face of the locale's language.
    const std::vector<std::string> fonts = FontNames(run.pdf);
    ASSERT_EQ(fonts.size(), 1u);
    const std::string known =
        pptest::RunCommand({"fc-list", ":postscriptname=" + fonts[0] + ":lang=" + c.language, "family"}).out;
    EXPECT_FALSE(known.empty()) << fonts[0];
    if (std::string(c.language) == "en") {
      EXPECT_EQ(fonts[0], "LiberationSans");
    }
  }
}

}  // namespace
