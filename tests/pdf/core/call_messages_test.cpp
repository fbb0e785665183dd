// The messages of a developer's mistakes: each keeps its code and first line, and its
// second line says what was wrong and what to do. A document whose calls asked for
// something it cannot hold is never closed as a success.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace {

std::u16string Message(PL_HANDLE doc) { return pl_GetErrorMessage(doc); }

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

// One row of the table: the calls that make the mistake, the code they must return, the exact text
// before the message's first newline, and fragments that the text after it must contain.
struct Mistake {
  const char* name;
  // Runs on a new document that will be written at `path`; returns the code of the
  // mistaken call.
  std::function<int(PL_HANDLE, const std::string& path)> calls;
  int code;
  const char16_t* first_line;
  std::vector<const char16_t*> second_line;  // fragments the second line holds
  // A failed pl_ClosePdf: a third line says that no file was written.
  bool at_close = false;
};

// Only this many characters are compared at the start of the close's last line, so whatever
// follows the colon can vary.
constexpr std::u16string_view kNoFileLine = u"no file was written: ";

// Opens a 300 by 300 document and a page in it. A nonzero return is the open's code if the open
// failed, and the page's code otherwise.
int OpenWithPage(PL_HANDLE doc, const std::string& path) {
  if (int rc = pl_OpenPdf(doc, path.c_str(), 0, 300, 300)) return rc;
  return pl_CreatePage(doc);
}

// A one-page document with a link inside it to `name` or `dest`, closed.
int CloseWithLocalLink(PL_HANDLE doc, const std::string& path, const char* name, const DestParams* dest) {
  // The setup calls' codes are ignored and only the close's code is returned, so the refusal under
  // test is the one the close gives for the link's destination.
  OpenWithPage(doc, path);
  pl_Annot_Bgn(doc, 0, 0);
  AnnotCommonParams common{};
  // The value-initialised record leaves every other rect entry 0, and this gives the link a 50 by
  // 50 area. An all-zero rectangle is refused with 3015 instead, as the last test shows.
  common.rect[2] = common.rect[3] = 50;
  pl_Annot_SetCommData(doc, &common);
  pl_Annot_SetLocalLink(doc, name, dest);
  pl_Annot_End(doc);
  pl_ClosePage(doc, 0);
  return pl_ClosePdf(doc);
}

// snprintf bounds each copy by the field's size and always terminates it, so a long password is
// cut rather than overrunning the record.
EncryptOptions Passwords(const char* user, const char* owner) {
  EncryptOptions e{};
  std::snprintf(e.userPassword, sizeof e.userPassword, "%s", user);
  std::snprintf(e.ownerPassword, sizeof e.ownerPassword, "%s", owner);
  e.permissions = -4;
  e.keyLength = 128;
  return e;
}

TEST(CallMessages, EachMistakeSaysWhatWasWrongAndWhatToDo) {
  // Mistakes refused at once leave at_close false. Destinations checked only when the document
  // closes set it true, and their message gains a third line.
  const Mistake mistakes[] = {
      {"line without a start",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         return pl_LineTo(d, 10, 10);
       },
       3004, u"Path Operator State Error", {u"pl_LineTo", u"no path is begun", u"pl_GraphicTo"}},
      {"curve after the path was painted",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         // GraphicTo begins a path, LineTo extends it, and Paint ends it, so the curve that
         // follows finds no path, as its fragments say.
         pl_GraphicTo(d, 1, 1);
         pl_LineTo(d, 5, 5);
         pl_Paint(d, PL_PAINT_STROKE);
         return pl_CurveTo_v(d, 1, 2, 3, 4);
       },
       3004, u"Path Operator State Error", {u"pl_CurveTo_v", u"painting or clipping ends one", u"pl_GraphicTo"}},
      {"outline entry to page 9 of 1",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         pl_ClosePage(d, 0);
         // Only the last field differs: entry 1 leads to page 1, which exists, and entry 2 to page
         // 9. The message counts entries from 1, so it names entry 2 with its title.
         DestParams first{2, {0, 0, 0, 0}, 1}, ninth{2, {0, 0, 0, 0}, 9};
         pl_AddOutline(d, &first, u"Summary", 0);
         pl_AddOutline(d, &ninth, u"Appendix", 0);
         return pl_ClosePdf(d);
       },
       3030, u"Invalid Outline Page No Error",
       {u"outline entry 2 (\"Appendix\")", u"leads to page 9", u"has 1 page(s)", u"from 1 to the last"}, true},
      {"outline entry to a name never defined",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         pl_ClosePage(d, 0);
         const float c[4] = {0, 0, 0, 0};
         // The outline entry names "idx", which no pl_SetNames call defines. This is detected at
         // the close and reported with the outline code 3030.
         pl_AddOutline_Local(d, u"Index", 0, c[0], c[1], c[2], c[3], 0, "idx", nullptr, 0);
         return pl_ClosePdf(d);
       },
       3030, u"Invalid Outline Page No Error", {u"outline entry 1 (\"Index\")", u"\"idx\"", u"pl_SetNames"}, true},
      {"link to a name never defined",
       [](PL_HANDLE d, const std::string& p) { return CloseWithLocalLink(d, p, "chapter-2", nullptr); },
       3033, u"Invalid page number for internal destination link",
       {u"a link leads to the destination name \"chapter-2\"", u"no pl_SetNames call defined", u"define the name"},
       true},
      {"link to page 4 of 1",
       [](PL_HANDLE d, const std::string& p) {
         const DestParams fourth{2, {0, 0, 0, 0}, 4};
         // The name is empty and a destination record is given, so the message speaks of page 4
         // rather than of a name.
         return CloseWithLocalLink(d, p, "", &fourth);
       },
       3033, u"Invalid page number for internal destination link",
       {u"a link leads to page 4", u"has 1 page(s)", u"from 1 to the last"}, true},
      {"open action to page 5 of 1",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         DestParams fifth{2, {0, 0, 0, 0}, 5};
         // The open action is accepted while the page is open. Its page 5 is only refused when the
         // close counts one page.
         pl_PutOpenAction(d, &fifth);
         pl_ClosePage(d, 0);
         return pl_ClosePdf(d);
       },
       3033, u"Invalid page number for internal destination link",
       {u"pl_PutOpenAction leads to page 5", u"has 1 page(s)"}, true},
      {"named destination to page 7 of 1",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         DestParams seventh{2, {0, 0, 0, 0}, 7};
         pl_SetNames(d, "appendix", &seventh);
         pl_ClosePage(d, 0);
         return pl_ClosePdf(d);
       },
       3032, u"Invalid page number for named destination",
       {u"the destination \"appendix\" leads to page 7", u"has 1 page(s)", u"from 1 to the last"}, true},
      {"named destination to page 0 with no page open",
       [](PL_HANDLE d, const std::string& p) {
         // With no page open, page 0 has nothing to mean, so pl_SetNames refuses it at once and
         // at_close stays false.
         pl_OpenPdf(d, p.c_str(), 0, 300, 300);
         DestParams here{2, {0, 0, 0, 0}, 0};
         return pl_SetNames(d, "here", &here);
       },
       3032, u"Invalid page number for named destination", {u"\"here\"", u"page 0", u"no page is open"}},
      {"page size of 0",
       [](PL_HANDLE d, const std::string& p) { return pl_OpenPdf(d, p.c_str(), 0, 0, 842); },
       3046, u"Invalid Range Value Error", {u"pl_OpenPdf's width is 0 and height 842", u"above 0"}},
      {"line cap 3",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         return pl_SetLineCap(d, 3);
       },
       3046, u"Invalid Range Value Error", {u"the cap is 3", u"0 (butt), 1 (round) or 2 (square)"}},
      // Text on a page that set no font: a font set on the page before is not this one's.
      {"text on a second page with the first page's font",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         FontRequest f{};
         // copy writes no terminator. The zeroed request supplies it after the name's 11 units.
         std::u16string(u"DejaVu Sans").copy(f.face, 79);
         f.size = 12;
         f.weight = 400;
         pl_SetFont(d, &f);
         pl_ShowTextU(d, u"first");
         pl_ClosePage(d, 0);
         // The second page starts with no font, although the first page had one, so the text that
         // follows is refused.
         pl_CreatePage(d);
         return pl_ShowTextU(d, u"second");
       },
       3014, u"Empty Font Name Error", {u"no font is selected on this page", u"starts without a font", u"pl_SetFont"}},
      {"font set before the page",
       [](PL_HANDLE d, const std::string& p) {
         pl_OpenPdf(d, p.c_str(), 0, 300, 300);
         FontRequest f{};
         std::u16string(u"DejaVu Sans").copy(f.face, 79);
         f.size = 12;
         f.weight = 400;
         // The document is open, but no page, form or cell is, so the font is set on nothing and
         // refused with 3016.
         return pl_SetFont(d, &f);
       },
       3016, u"The pointer of page parameters is empty.",
       {u"no font was set", u"each page starts without a font", u"after pl_CreatePage"}},
      {"outline entry to page 0 with no page open",
       [](PL_HANDLE d, const std::string& p) {
         pl_OpenPdf(d, p.c_str(), 0, 300, 300);
         DestParams open_page{2, {0, 0, 0, 0}, 0};
         return pl_AddOutline(d, &open_page, u"Here", 0);
       },
       3030, u"Invalid Outline Page No Error", {u"page 0", u"no page is open", u"from 1"}},
      {"link with no action",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         pl_Annot_Bgn(d, 0, 0);
         AnnotCommonParams c{};
         c.rect[2] = c.rect[3] = 50;
         pl_Annot_SetCommData(d, &c);
         pl_Annot_End(d);
         // The link has a rectangle but no action. Its refusal comes from pl_ClosePage, not from
         // pl_Annot_End.
         return pl_ClosePage(d, 0);
       },
       3015, u"Invalid Annotation Parameter Error", {u"LinkType", u"no action", u"pl_Annot_SetLocalLink"}},
      {"annotation with no page open",
       [](PL_HANDLE d, const std::string& p) {
         pl_OpenPdf(d, p.c_str(), 0, 300, 300);
         // Annotations need an open page. The fragment names the LinkStr parameter.
         return pl_Annot_Bgn(d, 1, 0);
       },
       3015, u"Invalid Annotation Parameter Error", {u"LinkStr", u"no page is open", u"pl_CreatePage"}},
      {"link with no rectangle",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         pl_Annot_Bgn(d, 0, 0);
         // No pl_Annot_SetCommData call is made, so the link has an action but no rectangle.
         pl_Annot_SetLinkOther(d, u"https://example.com/", 3, 2);
         pl_Annot_End(d);
         return pl_ClosePage(d, 0);
       },
       3015, u"Invalid Annotation Parameter Error", {u"Rect", u"no rectangle", u"pl_Annot_SetCommData"}},
      {"image never opened",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         PL_IMAGE image = nullptr;
         pl_InitImage(d, &image);
         // The code is kept before the image is freed, so pl_FinishImage cannot replace the result
         // being checked.
         const int rc = pl_PutImage(d, image, 0, 0, 10, 10);
         pl_FinishImage(d, &image);
         return rc;
       },
       2003, u"Image Data Processing Error : Load", {u"never opened", u"pl_OpenImage"}},
      {"image whose open failed",
       [](PL_HANDLE d, const std::string& p) {
         OpenWithPage(d, p);
         PL_IMAGE image = nullptr;
         pl_InitImage(d, &image);
         // A path next to the output that no step creates, so the open fails and the next put
         // names that failure.
         pl_OpenImage(d, (p + ".missing.png").c_str(), image);
         const int rc = pl_PutImage(d, image, 0, 0, 10, 10);
         pl_FinishImage(d, &image);
         return rc;
       },
       2003, u"Image Data Processing Error : Load", {u"last pl_OpenImage failed", u"returned 0"}},
      {"non-ASCII user password",
       [](PL_HANDLE d, const std::string&) {
         // The literal is split because 'e' is a hex digit. Written "\x9Fe", the compiler would
         // read the three characters as one escape.
         EncryptOptions e = Passwords("gr\xC3\xBC\xC3\x9F" "e", "owner");
         return pl_PutEncryptOpt(d, &e);
       },
       3022, u"Invalid User Password Error", {u"userPassword", u"outside 32..126", u"would not open", u"printable ASCII"}},
      {"owner password with a tab",
       [](PL_HANDLE d, const std::string&) {
         // A tab is byte 9, below the 32..126 range the fragment names.
         EncryptOptions e = Passwords("user", "a\tb");
         return pl_PutEncryptOpt(d, &e);
       },
       3023, u"Invalid Master Password Error", {u"ownerPassword", u"outside 32..126"}},
      {"equal passwords",
       [](PL_HANDLE d, const std::string&) {
         EncryptOptions e = Passwords("same", "same");
         return pl_PutEncryptOpt(d, &e);
       },
       3021, u"User password and master password are same, different passwords required.",
       {u"owner's rights", u"another owner password"}},
      {"version level 5",
       [](PL_HANDLE d, const std::string&) { return pl_SetPdfVersion(d, 5); },
       3029, u"Invalid PDF Version Error", {u"the level is 5", u"0 (PDF 1.3), 1 (PDF 1.4) or 2 (PDF 1.5)"}},
      {"encryption after the open",
       [](PL_HANDLE d, const std::string& p) {
         pl_OpenPdf(d, p.c_str(), 0, 300, 300);
         EncryptOptions e = Passwords("user", "owner");
         // Encryption is accepted only before pl_OpenPdf. After it the refusal uses the version
         // code 3029.
         return pl_PutEncryptOpt(d, &e);
       },
       3029, u"Invalid PDF Version Error", {u"already open", u"unencrypted", u"before pl_OpenPdf"}},
      // Phase refusals keep their code and first line; no pointer was null, and the
      // second line says so by naming what is open and what closes it.
      {"close with a page open",
       [](PL_HANDLE d, const std::string& p) {
         // The open page is not closed first, so the close is refused with a phase message and not
         // a null pointer.
         OpenWithPage(d, p);
         return pl_ClosePdf(d);
       },
       3027, u"Empty Pointer Error", {u"a page is still open", u"pl_ClosePage"}},
      {"page before the open",
       [](PL_HANDLE d, const std::string&) { return pl_CreatePage(d); },
       3027, u"Empty Pointer Error", {u"not open", u"pl_OpenPdf"}},
      {"colour with nothing to draw into",
       [](PL_HANDLE d, const std::string& p) {
         pl_OpenPdf(d, p.c_str(), 0, 300, 300);
         return pl_SetColor(d, 12, 1, 0, 0, 0);
       },
       3016, u"The pointer of page parameters is empty.", {u"open to draw into", u"pl_CreatePage"}},
  };
  // Each mistake targets the same file name in one temporary folder, each time on a new handle.
  pptest::TempDir dir;
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.name);
    PL_HANDLE doc = nullptr;
    // Each mistake gets a fresh document, so no refusal carries over to the next row.
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    EXPECT_EQ(m.calls(doc, dir.file("mistake.pdf")), m.code);
    const std::u16string message = Message(doc);
    // Every message needs a newline. Without one there is no second line, and the rest of the row
    // cannot be checked.
    const size_t line_end = message.find(u'\n');
    ASSERT_NE(line_end, std::u16string::npos) << Narrow(message);
    EXPECT_EQ(message.substr(0, line_end), m.first_line);
    std::u16string second = message.substr(line_end + 1);
    // For "Appendix" the message runs "Invalid Outline Page No Error\noutline entry 2 …\nno file
    // was written: …". The last newline splits off the third line, which is checked by its prefix
    // and then cut away.
    if (m.at_close) {
      const size_t last = second.rfind(u'\n');
      ASSERT_NE(last, std::u16string::npos) << Narrow(message);
      EXPECT_EQ(second.substr(last + 1, kNoFileLine.size()), kNoFileLine) << Narrow(message);
      second.resize(last);
    }
    // What remains after the first line must be exactly one line: two lines in all, or three for a
    // close.
    EXPECT_EQ(second.find(u'\n'), std::u16string::npos) << Narrow(message);
    for (const char16_t* fragment : m.second_line)
      EXPECT_NE(second.find(fragment), std::u16string::npos) << Narrow(message) << " lacks " << Narrow(fragment);
    // Fonts are finished before the handle is destroyed, whatever phase the mistake left the
    // document in.
    pl_FinishFonts(doc);
    pl_Finish(&doc);
  }
}

// The same request the first test builds inline, kept here for the face that no system has.
FontRequest Face(const char16_t* name) {
  FontRequest f{};
  std::u16string(name).copy(f.face, 79);
  f.size = 12;
  f.weight = 400;
  return f;
}

// A failed close gives the failure counted first and says it in that failure's own words
// (its call and what to do), whatever was answered after it, then that no file was
// written.
TEST(CallMessages, AFailedCloseSaysItsCountedFailureAndThatNoFileWasWritten) {
  struct Case {
    const char* name;
    std::function<int(PL_HANDLE)> counted;  // on an open page; gives the counted code
    std::function<int(PL_HANDLE)> later;    // answered with another message, not counted
    int code;
  };
  // In each case the later call fails with its own message after the counted one, so the close
  // must look past the latest message to the first counted failure.
  const Case cases[] = {
      {"encryption, then the version, after the open",
       [](PL_HANDLE d) {
         EncryptOptions e = Passwords("user", "owner");
         return pl_PutEncryptOpt(d, &e);
       },
       [](PL_HANDLE d) { return pl_SetPdfVersion(d, 2); }, 3029},
      {"text without a font, then a face nobody has",
       [](PL_HANDLE d) { return pl_ShowTextU(d, u"Total"); },
       [](PL_HANDLE d) {
         FontRequest f = Face(u"No Such Face Anywhere");
         return pl_SetFont(d, &f);
       },
       3014},
      {"a line cap of 7, then a page inside the page",
       [](PL_HANDLE d) { return pl_SetLineCap(d, 7); }, [](PL_HANDLE d) { return pl_CreatePage(d); }, 3046},
  };
  pptest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("counted.pdf");
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    // The counted call is made on an open page, so every case starts from a working document.
    ASSERT_EQ(OpenWithPage(doc, path), 0);
    ASSERT_EQ(c.counted(doc), c.code);
    const std::u16string own = Message(doc);
    // The later call must be refused and must replace the message. Otherwise the check below could
    // not tell the counted message from the latest one.
    EXPECT_NE(c.later(doc), 0);
    EXPECT_NE(Message(doc), own);
    // Refusals do not stop the page from closing normally. Only the document's close reports the
    // counted failure.
    ASSERT_EQ(pl_ClosePage(doc, 0), 0);
    EXPECT_EQ(pl_ClosePdf(doc), c.code);
    const std::u16string closed = Message(doc);
    // If own is n units long, the close's message must repeat own exactly, put a newline at unit
    // n, and begin the no-file line at n+1. No newline may follow n+1, so exactly one line is
    // added to own.
    EXPECT_EQ(closed.substr(0, own.size() + 1), own + u"\n") << Narrow(closed);
    EXPECT_EQ(closed.substr(own.size() + 1, kNoFileLine.size()), kNoFileLine) << Narrow(closed);
    EXPECT_EQ(closed.find(u'\n', own.size() + 1), std::u16string::npos) << Narrow(closed);
    pl_Finish(&doc);
    // The close failed, so no file may be left at the path.
    EXPECT_FALSE(pptest::FileExists(path));
  }
}

// A close whose own writing fails (here the finished file cannot be put where a folder
// now stands) reports that failure's message, and that no file was written; the folder
// stays.
TEST(CallMessages, ACloseThatCannotPlaceItsFileSaysSoAndThatNoFileWasWritten) {
  pptest::TempDir dir;
  const std::string path = dir.file("taken.pdf");
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(OpenWithPage(doc, path), 0);
  ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  // The folder is made only after the open and the page have succeeded. Only the close's final
  // placement meets it.
  ASSERT_TRUE(std::filesystem::create_directories(path + "/inside"));
  EXPECT_EQ(pl_ClosePdf(doc), 3003);
  const std::u16string closed = Message(doc);
  // The first line names the write failure, and the message also carries the file name.
  EXPECT_EQ(closed.substr(0, closed.find(u'\n')), u"File Write Error") << Narrow(closed);
  EXPECT_NE(closed.find(u"File name is : "), std::u16string::npos) << Narrow(closed);
  EXPECT_EQ(closed.substr(closed.rfind(u'\n') + 1, kNoFileLine.size()), kNoFileLine) << Narrow(closed);
  pl_Finish(&doc);
  // The failed close leaves what stood at the path untouched.
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
}

// A document whose calls asked for what it does not hold closes with the first refusal's
// code and leaves no file, however the caller goes on: above all a document that asked to
// be encrypted is never written in the clear.
TEST(CallMessages, DocumentsLackingWhatTheirCallsAskedNeverCloseAsSuccess) {
  // Either hook may be empty. The mistake is made before the open, on the page, or both.
  struct Case {
    const char* name;
    std::function<void(PL_HANDLE)> before_open;
    std::function<void(PL_HANDLE)> on_page;
    int code;
  };
  // The refusal's code is ignored here. The close must still give it.
  const auto encrypt = [](PL_HANDLE d) {
    EncryptOptions e = Passwords("user", "owner");
    pl_PutEncryptOpt(d, &e);
  };
  const Case cases[] = {
      {"encryption asked on a page", nullptr, encrypt, 3029},
      {"non-ASCII password", [](PL_HANDLE d) {
         EncryptOptions e = Passwords("caf\xC3\xA9", "");
         pl_PutEncryptOpt(d, &e);
       },
       nullptr, 3022},
      {"version 5", [](PL_HANDLE d) { pl_SetPdfVersion(d, 5); }, nullptr, 3029},
      {"link without a rectangle", nullptr,
       [](PL_HANDLE d) {
         // A cleared record sets a rectangle of zeros, and the link's action comes after it. The
         // refusal is counted and returned by the close as 3015.
         pl_Annot_Bgn(d, 0, 0);
         AnnotCommonParams zero{};
         pl_Annot_SetCommData(d, &zero);
         pl_Annot_SetLinkOther(d, u"https://example.com/", 3, 2);
         pl_Annot_End(d);
       },
       3015},
  };
  pptest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name, spaces included, names the file, so each case checks its own path.
    const std::string path = dir.file(std::string(c.name) + ".pdf");
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    // A refused call before the open must not stop the open, the page or the fill that follow, as
    // the asserts check.
    if (c.before_open) c.before_open(doc);
    ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 300, 300), 0);
    ASSERT_EQ(pl_CreatePage(doc), 0);
    ASSERT_EQ(pl_Rect(doc, 10, 10, 100, 100), 0);
    ASSERT_EQ(pl_Paint(doc, PL_PAINT_FILL), 0);
    if (c.on_page) c.on_page(doc);
    // The page close's code is not checked. For the link case the first test shows this call can
    // itself give 3015.
    pl_ClosePage(doc, 0);
    EXPECT_EQ(pl_ClosePdf(doc), c.code);
    pl_Finish(&doc);
    // However the caller went on, the first refusal leaves no file behind.
    EXPECT_FALSE(pptest::FileExists(path));
  }
  // The same document with its encryption asked in time is written, and encrypted.
  const std::string path = dir.file("in_time.pdf");
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  // Encryption asked before the open, unlike the first case, is kept.
  encrypt(doc);
  ASSERT_EQ(OpenWithPage(doc, path), 0);
  ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  EXPECT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
  // The raw bytes must hold an /Encrypt key, and the file must open with the user password.
  EXPECT_NE(pptest::ReadFileBytes(path).find("/Encrypt"), std::string::npos);
  pptest::ExpectValidPdf(path, "user");
}

}  // namespace
