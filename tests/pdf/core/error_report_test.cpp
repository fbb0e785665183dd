/*
 * Tests the error reporting: formatting of message layouts, lookup from error code to table entry
 * to text, and recording of library and memory failures into a DocumentContext. It then tests,
 * through the exported calls, the message a document carries after initialisation, a refused
 * version, failed opens and empty or overlong paths.
 */
#include "core/error_report.h"

#include <gtest/gtest.h>

#include "core/document_context.h"
#include "docforge.h"
#include "temp_dir.h"

namespace docforge {
namespace {

// A missing argument is not padded: the file-open layout with an empty fourth argument still ends
// in its newline.
TEST(ErrorMessages, FormatsEachLayout) {
  EXPECT_EQ(FormatMessageText(kFormatMessage, {u"Empty Pointer Error"}), u"Empty Pointer Error");
  EXPECT_EQ(FormatMessageText(kFormatDetail, {u"File Read Error", u"File name is : ", u"a.bmp"}),
            u"File Read Error\nFile name is : a.bmp");
  EXPECT_EQ(FormatMessageText(kFormatFileOpen, {u"File Open Error", u"File name is : ", u"/x", u""}),
            u"File Open Error\nFile name is : /x\n");
  // The last argument is an integer, and it is written in decimal with its sign.
  EXPECT_EQ(FormatMessageText(kFormatLibrary, {u"M", u"Font name is : ", u"Arial", u"Function name is : ",
                                               u"CFS_Truetype::GetTextWidth", u"Error location is : ", -7}),
            u"M\nFont name is : Arial\nFunction name is : CFS_Truetype::GetTextWidth\nError location is : -7");
  // A general formatter: literal text, %% and formats beyond the four layouts.
  EXPECT_EQ(FormatMessageText(u"%d%% of %ls (%d)", {50, u"pages", 3}), u"50% of pages (3)");
  // Literal text that follows a conversion, here "(InsState)", is kept as it stands.
  EXPECT_EQ(FormatMessageText(u"%ls\n%ls(InsState)", {u"Path Operator State Error", u"Parameter type is : "}),
            u"Path Operator State Error\nParameter type is : (InsState)");
}

TEST(ErrorMessages, LongMessagesAreCutTo1023Units) {
  std::u16string long_text(3000, u'x');
  // A 3000-unit text comes back as exactly 1023 units.
  EXPECT_EQ(FormatMessageText(kFormatMessage, {long_text}).size(), 1023u);
}

TEST(ErrorMessages, CodesReachTheirTableTexts) {
  // Codes are turned into texts in two steps: MessageEntryForCode gives an index into the table,
  // and ErrorMessage gives that index's text.
  const std::pair<ErrorCode, std::u16string_view> cases[] = {
      {3019, u"Memory Not Enough Error"},
      {3027, u"Empty Pointer Error"},
      {3029, u"Invalid PDF Version Error"},
      {3016, u"The pointer of page parameters is empty."},
      {1001, u"Font Module Error : Font Not Found"},
      {1027, u"Font Module Error : Style Not Found"},
      {2004, u"Unsupported Graphics Type Error"},
      {3061, u"Invalid ICC Color Profile Error"},
      {3062, u"Empty Form Error"},
      {3021, u"User password and master password are same, different passwords required."},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(ErrorMessage(MessageEntryForCode(code)), text) << code;
  // Codes without an entry map to -1 rather than to some other code's text.
  for (ErrorCode unused : {2005, 2006, 3005, 3007, 3009, 3011, 3017, 3039}) EXPECT_EQ(MessageEntryForCode(unused), -1);
  // Some indexes hold an empty text, and two indexes (26 and 30) share one text.
  EXPECT_TRUE(ErrorMessage(55).empty());
  EXPECT_TRUE(ErrorMessage(69).empty());
  EXPECT_EQ(ErrorMessage(26), ErrorMessage(30));
}

TEST(ErrorMessages, LibraryFailuresCarryNameFunctionAndLocation) {
  DocumentContext ctx;
  // The call returns the code it was given, so a caller can return its result directly. The stored
  // message is the code's text followed by the font name, function and location lines.
  EXPECT_EQ(RecordLibraryError(ctx, 1002, kMsgFontName, u"Arial", u"CFS_Truetype::GetTextWidth", 12), 1002);
  EXPECT_EQ(ctx.last_message,
            u"Font Module Error : Can't Get Character Width\nFont name is : Arial\n"
            u"Function name is : CFS_Truetype::GetTextWidth\nError location is : 12");
}

TEST(ErrorMessages, MemoryFailureGetsItsMessage) {
  DocumentContext ctx;
  // Both the code and the plain text of its entry are stored on the context.
  EXPECT_EQ(ReportMemoryError(ctx, kMemoryNotEnough), kMemoryNotEnough);
  EXPECT_EQ(ctx.last_error, kMemoryNotEnough);
  EXPECT_EQ(ctx.last_message, u"Memory Not Enough Error");
}

TEST(DocumentLifecycle, FreshDocumentHasAnEmptyMessage) {
  PL_HANDLE doc = nullptr;
  int32_t reserved = 77;
  // The reserved argument may point to a value or be null; both are accepted.
  ASSERT_EQ(pl_Initial(&doc, &reserved), 0);
  ASSERT_NE(doc, nullptr);
  const char16_t* message = pl_GetErrorMessage(doc);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message[0], u'\0');
  PL_HANDLE kept = doc;
  // pl_Finish succeeds for a live handle, a null handle and a null pointer, and it never clears
  // the caller's variable.
  EXPECT_EQ(pl_Finish(&doc), 0);
  EXPECT_EQ(doc, kept);  // the caller's variable is left as it is
  PL_HANDLE none = nullptr;
  EXPECT_EQ(pl_Finish(&none), 0);
  EXPECT_EQ(pl_Finish(nullptr), 0);
  PL_HANDLE other = nullptr;
  ASSERT_EQ(pl_Initial(&other, nullptr), 0);
  pl_Finish(&other);
}

TEST(DocumentLifecycle, InvalidVersionIsRefusedAndKept) {
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  EXPECT_EQ(pl_SetPdfVersion(doc, 2), 0);
  // The refused level does not replace the one set before, and the message adds the bad level and
  // the accepted values.
  EXPECT_EQ(pl_SetPdfVersion(doc, 3), 3029);
  EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc)),
            u"Invalid PDF Version Error\nthe level is 3: pl_SetPdfVersion takes 0 (PDF 1.3), 1 (PDF 1.4) or 2 (PDF 1.5)");
  EXPECT_EQ(reinterpret_cast<DocumentContext*>(doc)->version_level, 2);
  // A later failure replaces the message of the earlier one.
  EXPECT_EQ(pl_SetDocInfo(doc, nullptr), 3027);
  EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc)), u"Empty Pointer Error");
  EXPECT_EQ(pl_PutPageModeOpt(doc, 2), 0);
  EXPECT_EQ(pl_PutPageLayoutOpt(doc, 1), 0);
  EXPECT_EQ(pl_SetObjOpt(doc, 1), 0);
  EXPECT_EQ(pl_PutASCIIFilter(doc, 1), 0);
  pl_Finish(&doc);
}

TEST(DocumentLifecycle, OpenFailureReportsThePathAndLeavesNoFile) {
  pptest::TempDir dir;
  std::string path = dir.path() + "/missing/out.pdf";
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  // A folder that does not exist fails the open with 3001, and the message names the full path.
  EXPECT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 3001);
  std::u16string expected = u"File Open Error\nFile name is : ";
  // The path is widened one char at a time to match the UTF-16 message.
  for (char c : path) expected += char16_t(c);
  // The last line says why, and what to do.
  expected += u"\na folder on the path does not exist: make it first";
  EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc)), expected);
  // After a failed open there is no document to close, so the close reports an empty pointer.
  EXPECT_EQ(pl_ClosePdf(doc), 3027);
  pl_Finish(&doc);
  EXPECT_FALSE(pptest::FileExists(path));
}

// An empty name is refused as such; a long one is taken whole and, where the system
// cannot open it (a name of 300 bytes), fails as an open with the name in its message.
TEST(DocumentLifecycle, PathsAreRefusedWhenEmptyAndOpenedWholeWhenLong) {
  pptest::TempDir dir;
  std::string long_path = dir.path() + "/" + std::string(300, 'a') + ".pdf";
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  EXPECT_EQ(pl_OpenPdf(doc, nullptr, 0, 595, 842), 3018);
  EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc)), u"Empty File Name Error");
  EXPECT_EQ(pl_OpenPdf(doc, "", 0, 595, 842), 3018);
  EXPECT_EQ(pl_OpenPdf(doc, long_path.c_str(), 0, 595, 842), 3001);
  const std::string folder = dir.path();
  const std::u16string opening = u"File Open Error\nFile name is : " + std::u16string(folder.begin(), folder.end());
  // Checks only the message's start (the layout and the folder), since the rest is the long name.
  EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc)).rfind(opening, 0), 0u);
  pl_Finish(&doc);
}

}  // namespace
}  // namespace docforge
