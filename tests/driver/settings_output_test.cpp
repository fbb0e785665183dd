// A job's settings file becomes the document's information, viewer preferences and
// security, as independent readers see them in the finished PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "document_asks.h"
#include "document_control.h"
#include "document_result.h"
#include "driver_exports.h"
#include "driver_fixture.h"
#include "pdf_calls.h"
#include "pdf_output_context.h"
#include "process.h"
#include "settings_writer.h"

namespace {

using drivertest::CurrentSettingsWriter;

class SettingsOutput : public drivertest::DriverFixture {
 protected:
  // Prints one empty page with the settings file and gives the PDF's path.
  std::string PrintWith(const CurrentSettingsWriter& settings) {
    SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"job.set");
    drivertest::WriteFile(product_ + "Settings/job.set", settings.Bytes());
    DHPDEV pdev = EnablePdev();
    HSURF surface = DrvEnableSurface(pdev);
    SURFOBJ* so = EngLockSurface(surface);
    std::u16string doc = u"report.doc";
    EXPECT_TRUE(DrvStartDoc(so, doc.data(), 1));
    EXPECT_TRUE(DrvStartPage(so));
    EXPECT_TRUE(DrvSendPage(so));
    EXPECT_TRUE(DrvEndDoc(so, 0));
    EngUnlockSurface(so);
    DrvDisableSurface(pdev);
    DrvDisablePDEV(pdev);
    return dir_.file("out.pdf");
  }

  static std::string Json(const std::string& pdf) {
    return pptest::RunCommand({"qpdf", "--json", "--json-key=qpdf", pdf}).out;
  }
  static std::string Encryption(const std::string& pdf) {
    return pptest::RunCommand({"qpdf", "--show-encryption", pdf}).out;
  }
};

TEST_F(SettingsOutput, InformationAndViewerPreferencesAppearAsSet) {
  CurrentSettingsWriter w;
  w.Int(0x008, 1);  // PDF 1.4
  w.Text(0x094, u"Quarterly report");
  w.Text(0x09C, u"Sales");
  w.Text(0x0A4, u"north, south");
  w.Text(0x0AC, u"Ana Lima");
  w.Int(0x17C, 3);  // two columns, odd pages right
  w.Int(0x180, 3);  // thumbnails
  for (size_t flag : {0x184, 0x188, 0x18C, 0x190, 0x194, 0x198}) w.Int(flag, 1);
  w.Int(0x1A4, 1);  // right to left
  const std::string pdf = PrintWith(w);
  ASSERT_TRUE(pptest::FileExists(pdf));
  const std::string json = Json(pdf);
  for (const char* entry :
       {"\"/Title\": \"u:Quarterly report\"", "\"/Subject\": \"u:Sales\"",
        "\"/Keywords\": \"u:north, south\"", "\"/Author\": \"u:Ana Lima\"",
        "\"/PageLayout\": \"/TwoColumnRight\"", "\"/PageMode\": \"/UseThumbs\"",
        "\"/HideToolbar\": true", "\"/HideMenubar\": true", "\"/HideWindowUI\": true",
        "\"/FitWindow\": true", "\"/CenterWindow\": true", "\"/DisplayDocTitle\": true",
        "\"/Direction\": \"/R2L\""})
    EXPECT_NE(json.find(entry), std::string::npos) << entry << "\n" << json;
  EXPECT_NE(Encryption(pdf).find("File is not encrypted"), std::string::npos);
}

TEST_F(SettingsOutput, SecuritySettingsGiveTheirPermissions) {
  struct Case {
    const char* name;
    int32_t pdf_version;
    std::vector<std::pair<size_t, int32_t>> fields;
    std::vector<std::string> shown;
  } cases[] = {
      {"PDF 1.3 with printing and copying forbidden", 0, {{0x0EC, 1}, {0x0F4, 1}},
       {"R = 2", "print low resolution: not allowed", "extract for any purpose: not allowed",
        "modify other: allowed", "modify annotations: allowed"}},
      {"PDF 1.4 with form filling, low-resolution printing and accessibility", 1,
       {{0x104, 1}, {0x108, 1}, {0x0FC, 1}},
       {"R = 3", "print low resolution: allowed", "print high resolution: not allowed",
        "extract for any purpose: not allowed", "extract for accessibility: allowed",
        "modify forms: allowed", "modify annotations: not allowed", "modify other: not allowed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentSettingsWriter w;
    w.Int(0x008, c.pdf_version);
    w.Text(0x0E0, u"owner-secret");
    w.Int(0x0E8, 1);  // the job asks for security
    for (const auto& [slot, value] : c.fields) w.Int(slot, value);
    const std::string pdf = PrintWith(w);
    ASSERT_TRUE(pptest::FileExists(pdf));
    pptest::ExpectValidPdf(pdf);
    const std::string shown = Encryption(pdf);
    for (const std::string& line : c.shown)
      EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    std::remove(pdf.c_str());
  }
}

// A password asks for encryption whatever the unused security flag says; without a
// password or the flag the document stays open to everyone.
TEST_F(SettingsOutput, APasswordOrTheFlagAsksForEncryption) {
  struct Case {
    const char* name;
    std::u16string user, owner;
    int32_t flag;
    bool encrypted;
  } cases[] = {
      {"user password, flag clear", u"user-secret", u"", 0, true},
      {"owner password, flag clear", u"", u"owner-secret", 0, true},
      {"flag set, no password", u"", u"", 1, true},
      {"neither", u"", u"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentSettingsWriter w;
    w.Int(0x008, 1);
    if (!c.user.empty()) w.Text(0x0D8, c.user);
    if (!c.owner.empty()) w.Text(0x0E0, c.owner);
    w.Int(0x0E8, c.flag);
    const std::string pdf = PrintWith(w);
    ASSERT_TRUE(pptest::FileExists(pdf));
    const std::string password = c.user.empty() ? "" : "user-secret";
    pptest::ExpectValidPdf(pdf, password);
    const std::string shown =
        pptest::RunCommand({"qpdf", "--password=" + password, "--show-encryption", pdf}).out;
    EXPECT_EQ(shown.find("File is not encrypted") == std::string::npos, c.encrypted) << shown;
    if (!c.user.empty()) {
      EXPECT_NE(pptest::RunCommand({"qpdf", "--check", pdf}).exit_code, 0);  // locked without it
    }
    std::remove(pdf.c_str());
  }
}

TEST_F(SettingsOutput, UserPasswordIsNeededToOpenTheDocument) {
  CurrentSettingsWriter w;
  w.Int(0x008, 1);
  w.Text(0x0D8, u"user-secret");
  w.Text(0x0E0, u"owner-secret");
  w.Int(0x0E8, 1);
  const std::string pdf = PrintWith(w);
  ASSERT_TRUE(pptest::FileExists(pdf));
  EXPECT_NE(pptest::RunCommand({"qpdf", "--check", pdf}).exit_code, 0);
  const std::string shown =
      pptest::RunCommand({"qpdf", "--password=user-secret", "--show-encryption", pdf}).out;
  EXPECT_NE(shown.find("Supplied password is user password"), std::string::npos) << shown;
  EXPECT_NE(pptest::RunCommand({"qpdf", "--password=owner-secret", "--show-encryption", pdf})
                .out.find("Supplied password is owner password"),
            std::string::npos);
  pptest::ExpectValidPdf(pdf, "user-secret");
  std::remove(pdf.c_str());
}

// A password with a character outside printable ASCII would not open the document in a
// reader: the document stops before any file is made, and every report carries docforge's
// reason, not the operation's name alone.
TEST_F(SettingsOutput, PasswordThatIsNotPrintableAsciiStopsTheDocumentWithDocforgesReason) {
  CurrentSettingsWriter w;
  w.Int(0x008, 1);
  w.Text(0x0D8, u"p\u00e4ssword");
  SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"job.set");
  drivertest::WriteFile(product_ + "Settings/job.set", w.Bytes());
  DHPDEV pdev = EnablePdev();
  HSURF surface = DrvEnableSurface(pdev);
  SURFOBJ* so = EngLockSurface(surface);
  std::u16string doc = u"report.doc";
  EXPECT_FALSE(DrvStartDoc(so, doc.data(), 1));
  char reason[1024] = "";
  EXPECT_EQ(PbGetDocumentResult(nullptr, 0, reason, sizeof reason), printbridge::kDocumentNotWritten);
  const std::string expected = "Error occured when trying PutEncryptOpt: ";
  EXPECT_EQ(std::string(reason).rfind(expected, 0), 0u) << reason;
  EXPECT_NE(std::string(reason).find("use printable ASCII characters only"), std::string::npos) << reason;
  EngUnlockSurface(so);
  DrvDisableSurface(pdev);
  DrvDisablePDEV(pdev);
  EXPECT_NE(LogText().find(reason), std::string::npos) << LogText();
  EXPECT_FALSE(pptest::FileExists(dir_.file("out.pdf")));
}

// Each option the settings ask for is in the finished PDF as a reader sees it, or the
// document is not written and says which option it lacks. A text watermark of characters
// without width draws nothing without failing: the document's close catches it.
TEST_F(SettingsOutput, EachOptionAskedIsInThePdfOrTheDocumentFails) {
  enum class Probe { kHeader, kEncryption, kText };
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, int32_t>> fields;
    std::vector<std::pair<size_t, std::u16string>> texts;
    Probe probe;
    std::string shown;   // what the probe finds in the PDF; empty when the document fails
    std::string reason;  // the failed document's reason
  } cases[] = {
      {"PDF 1.4", {{0x008, 1}}, {}, Probe::kHeader, "%PDF-1.4", ""},
      {"a user password", {{0x008, 1}}, {{0x0D8, u"user-secret"}}, Probe::kEncryption, "R = 3", ""},
      {"a text watermark over the page",
       {{0x134, 1}, {0x158, 1}},
       {{0x138, u"DRAFTCOPY"}, {0x140, u"DejaVu Sans"}},
       Probe::kText,
       "DRAFTCOPY",
       ""},
      {"a page header", {{0x0BC, 1}, {0x0C0, 1}}, {{0x0C4, u"Ledger 2026"}}, Probe::kText, "Ledger 2026", ""},
      {"a text watermark of characters without width",
       {{0x134, 1}, {0x15C, 1}},
       {{0x138, u"\u200B\u200B"}, {0x140, u"DejaVu Sans"}},
       Probe::kText,
       "",
       "Error occured when trying DrawWatermark: the settings ask for the text watermark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentSettingsWriter w;
    for (const auto& [slot, value] : c.fields) w.Int(slot, value);
    for (const auto& [slot, text] : c.texts) w.Text(slot, text);
    SetRegistry(win::Hive::kCurrentUser, u"PDFSettingTempFN", u"job.set");
    drivertest::WriteFile(product_ + "Settings/job.set", w.Bytes());
    DHPDEV pdev = EnablePdev();
    SURFOBJ* so = EngLockSurface(DrvEnableSurface(pdev));
    std::u16string doc = u"report.doc";
    EXPECT_TRUE(DrvStartDoc(so, doc.data(), 1));
    DrvStartPage(so);
    DrvSendPage(so);
    EXPECT_EQ(DrvEndDoc(so, 0) != 0, c.reason.empty());
    EngUnlockSurface(so);
    DrvDisableSurface(pdev);
    DrvDisablePDEV(pdev);
    const std::string pdf = dir_.file("out.pdf");
    if (!c.reason.empty()) {
      char reason[1024] = "";
      EXPECT_EQ(PbGetDocumentResult(nullptr, 0, reason, sizeof reason), printbridge::kDocumentNotWritten);
      EXPECT_EQ(std::string(reason).rfind(c.reason, 0), 0u) << reason;
      EXPECT_NE(LogText().find(reason), std::string::npos) << LogText();
      EXPECT_FALSE(pptest::FileExists(pdf));
      continue;
    }
    ASSERT_TRUE(pptest::FileExists(pdf));
    pptest::ExpectValidPdf(pdf, c.probe == Probe::kEncryption ? "user-secret" : "");
    const std::string shown =
        c.probe == Probe::kHeader ? pptest::ReadFileBytes(pdf).substr(0, 8)
        : c.probe == Probe::kEncryption
            ? pptest::RunCommand({"qpdf", "--password=user-secret", "--show-encryption", pdf}).out
            : pptest::RunCommand({"pdftotext", pdf, "-"}).out;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    std::remove(pdf.c_str());
  }
}

// The close decides from the record alone: an option asked whose step never marked it (a
// step skipped or doing nothing) fails the document with the option's code, and a per-page
// option must be drawn on every page begun.
TEST_F(SettingsOutput, AnOptionAskedAndNotAppliedFailsTheDocumentAtItsClose) {
  using printbridge::Option;
  constexpr Option kDocumentOptions[] = {Option::kVersion, Option::kEmbedding, Option::kCompression,
                                         Option::kDocumentInfo, Option::kViewer};
  struct Case {
    const char* name;
    std::vector<Option> skipped;
    int watermark_draws;  // of the two pages' file watermarks
    int code;
    std::string reason;
  } cases[] = {
      {"everything applied", {}, 2, 0, ""},
      {"the encryption skipped", {Option::kEncryption}, 2, printbridge::kErrInitiatePdfDevice,
       "PutEncryptOpt: the settings ask for the encryption and its passwords"},
      {"the compression skipped", {Option::kCompression}, 2, printbridge::kErrInitiatePdfDevice,
       "PutCompressOpt2: the settings ask for the image compression"},
      {"the watermark missing from one page", {}, 1, printbridge::kErrDrawWatermark,
       "DrawWatermark: the settings ask for the file watermark, and the document does not hold it (drawn 1 of 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printbridge::JobSettings s;
    s.ownerPassword.assign(u"owner-secret");
    s.fileWatermark = 1;
    s.watermarkUnder = 1;
    printbridge::PdfOutputContext context;
    context.asks = printbridge::AsksOf(s);
    context.pagesBegun = 2;
    for (Option option : kDocumentOptions)
      if (std::find(c.skipped.begin(), c.skipped.end(), option) == c.skipped.end())
        printbridge::MarkApplied(&context, option);
    if (std::find(c.skipped.begin(), c.skipped.end(), Option::kEncryption) == c.skipped.end())
      printbridge::MarkApplied(&context, Option::kEncryption);
    for (int i = 0; i < c.watermark_draws; ++i) printbridge::MarkApplied(&context, Option::kFileWatermark);
    EXPECT_EQ(printbridge::DecideDocumentOptions(&context), c.code);
    EXPECT_EQ(context.errorCode, c.code);
    if (c.code) {
      const std::string text = win::ToUtf8(context.errorText);
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
}

// The proposed file name takes the text after the last dot for an extension only when it
// looks like one, so names that hold a dot of their own keep all of it.
TEST(DefaultPdfName, ReplacesAnExtensionAndKeepsADotThatIsPartOfTheName) {
  struct Case {
    std::u16string document;
    std::string proposed;
  } cases[] = {
      {u"report.doc", "report.pdf"},
      {u"C:\\letters\\draft.v2.docx", "draft.v2.pdf"},
      {u"Untitled", "Untitled.pdf"},
      {u"Invoice No. 42", "Invoice No. 42.pdf"},
      {u"Minutes 16.12.2026", "Minutes 16.12.2026.pdf"},
      {u"Report v1.2 final", "Report v1.2 final.pdf"},
      {u"photo.jpeg", "photo.pdf"},
      {u"notes.markdown", "notes.markdown.pdf"},     // too long for an extension
      {u"Grüße.ändern", "Grüße.ändern.pdf"},          // not letters an extension uses
      {u"Draft.", "Draft.pdf"},                        // a closing dot ends the name as before
      {u"C:\\v1.5\\plan", "plan.pdf"},               // a dot in the folder is no extension
      {u"", ".pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    EXPECT_EQ(printbridge::MakeDefaultPdfName(c.document), c.proposed);
  }
}

}  // namespace
