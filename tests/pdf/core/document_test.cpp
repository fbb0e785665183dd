// Whole documents written through the pl_* interface, judged by the independent readers.
#include <gtest/gtest.h>

#include <functional>

#include "core/document_context.h"
#include "core/output_sink.h"
#include "core/page_tree.h"
#include "core/serializer.h"
#include "docforge.h"
#include "graphics/content_gate.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge {
namespace {

// One page of a row: its paper size in points, applied with pl_SetPagePaper right after
// pl_CreatePage, and a drawing callback run while the page is open. A null callback leaves the
// page blank.
struct PageSpec {
  float width = 595, height = 842;
  std::function<void(PL_HANDLE)> draw = nullptr;
};

// A whole document: the level passed to pl_SetPdfVersion, the pages in order, how many
// pl_CreatePages nodes wrap them, and an options callback run after the version is set and before
// pl_OpenPdf.
struct DocSpec {
  const char* name;
  int32_t level = PL_PDF14;
  std::vector<PageSpec> pages;
  int nesting = 0;  // pl_CreatePages levels around the pages
  std::function<void(PL_HANDLE)> options = nullptr;
};

// Writes the document and gives its path ("" when a call failed).
std::string WriteDocument(const pptest::TempDir& dir, const DocSpec& spec) {
  // The file is named after the spec. A name reused in one directory overwrites the earlier file,
  // which is fine only while each file is read before the next write, as the version loop does.
  std::string path = dir.file(std::string(spec.name) + ".pdf");
  PL_HANDLE doc = nullptr;
  // The function returns a value, so ASSERT cannot be used here. Each step uses EXPECT, and a
  // failure reaches the caller only as failed expectations or the empty path.
  EXPECT_EQ(pl_Initial(&doc, nullptr), 0);
  EXPECT_EQ(pl_SetPdfVersion(doc, spec.level), 0);
  if (spec.options) spec.options(doc);
  EXPECT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 0);
  // Every node opened before the first page is closed after the last, so the count must match.
  // pl_ClosePdf refuses a document with a node still open (see close_with_node_open).
  for (int i = 0; i < spec.nesting; ++i) EXPECT_EQ(pl_CreatePages(doc), 0);
  for (const PageSpec& page : spec.pages) {
    EXPECT_EQ(pl_CreatePage(doc), 0);
    EXPECT_EQ(pl_SetPagePaper(doc, page.width, page.height), 0);
    if (page.draw) page.draw(doc);
    EXPECT_EQ(pl_ClosePage(doc, 0), 0);
  }
  for (int i = 0; i < spec.nesting; ++i) EXPECT_EQ(pl_ClosePages(doc), 0);
  // Only pl_ClosePdf's code decides whether the path is returned; earlier calls can fail without
  // emptying it.
  int rc = pl_ClosePdf(doc);
  EXPECT_EQ(rc, 0) << spec.name;
  pl_Finish(&doc);
  return rc == 0 ? path : "";
}

// Writes a saved and restored blue rectangle through EmitOperator on the context behind the
// handle. BlankPageHasNoContentsAndDrawnPageHasOneStream expects exactly these operators as the
// page content.
void DrawSomething(PL_HANDLE doc) {
  EXPECT_EQ(pl_PushState(doc), 0);
  DocumentContext& ctx = *reinterpret_cast<DocumentContext*>(doc);
  EXPECT_EQ(EmitOperator(ctx, kOpFillRgb, {0.2f, 0.4f, 0.8f}), 0);
  EXPECT_EQ(EmitOperator(ctx, kOpRectangle, {10, 10, 50, 30}), 0);
  EXPECT_EQ(EmitOperator(ctx, kOpFill), 0);
  EXPECT_EQ(pl_PopState(doc), 0);
}

// Returns only pdfinfo's standard output. At most one extra option goes before the path.
std::string Pdfinfo(const std::string& path, const std::string& extra = {}) {
  std::vector<std::string> argv = {"pdfinfo"};
  if (!extra.empty()) argv.push_back(extra);
  argv.push_back(path);
  return pptest::RunCommand(argv).out;
}

// Title and author texts with characters beyond ASCII, for the row that writes the info dictionary
// without the ASCII filter.
const PL_DocInfo kLatinInfo = {u"Ann \u00C9l\u00E8ve", u"docforge tests", u"Caf\u00E9 \u2122", u"Subject",
                               u"one, two"};
// The null fields are left unset. InfoTextsReadBackInBothEncodings reads back the third field as
// /Title and the fourth, with its newline, as /Subject.
const PL_DocInfo kUnicodeInfo = {u"\u5C71\u7530", nullptr, u"\u65E5\u672C\u8A9E\u306E\u6587\u66F8",
                                 u"line\nbreak", nullptr};

// Shared by the three viewer rows. viewer_15 and EntriesNeedingALaterVersionAreLeftOut change
// copies, so this constant stays the same for every row.
const PL_ViewerPreferences kPrefs{1 | 2 | 4 | 8 | 16 | 32, 2, 1, 1, 2, 3, 4};

// Each document is a test of its own, so that the readers' slow work on the table's rows
// is spread over the cores ctest runs.
const DocSpec kDocuments[] = {
      {"zero_pages", PL_PDF14, {}},
      {"one_blank_page", PL_PDF14, {{}}},
      {"three_pages", PL_PDF14, {{}, {612, 792, DrawSomething}, {842, 595}}},
      {"tiny_and_huge", PL_PDF15, {{3, 3, DrawSomething}, {14400, 14400, DrawSomething}}},
      {"nested_two_levels", PL_PDF13, {{}, {300, 400, DrawSomething}}, 2},
      {"nested_as_deep_as_readers_walk", PL_PDF14, {{}, {300, 400, DrawSomething}}, kMaxPagesNesting},
      {"boxes_and_offsets", PL_PDF14, {{595, 842, [](PL_HANDLE d) {
         // The first page gets crop and bleed offsets and then an explicit crop box; the second
         // page gets only a bleed offset.
         pl_SetCropOffset(d, 10, 10, 10, 10);
         pl_SetBleedOffset(d, 5, -5, 5, 5);
         pl_SetCropBox(d, 20, 20, 500, 700, 0);
       }}, {595, 842, [](PL_HANDLE d) { pl_SetBleedOffset(d, 9, 9, 9, 9); }}}},
      {"page_labels", PL_PDF14, {{}, {}, {}, {}}, 0, [](PL_HANDLE d) {
         // Options run before pl_OpenPdf, so the labels are given before any page exists.
         pl_PutPageLabelOpt(d, 2, 2, u"App-", 1);
         pl_PutPageLabelOpt(d, 3, 5, u"\u4ED8\u9332", 4);
         pl_PutPageLabelOpt(d, 9, 1, nullptr, 1);  // beyond the last page: left out
       }},
      {"viewer_13", PL_PDF13, {{}}, 0, [](PL_HANDLE d) {
         // The same preferences, mode and layout are written at level 1.3, where the reader must
         // still accept the file with later entries left out.
         pl_PutViewPreferences(d, &kPrefs);
         pl_PutPageModeOpt(d, 4);
         pl_PutPageLayoutOpt(d, 6);
       }},
      {"viewer_14", PL_PDF14, {{}}, 0, [](PL_HANDLE d) {
         pl_PutViewPreferences(d, &kPrefs);
         pl_PutPageModeOpt(d, 3);
         pl_PutPageLayoutOpt(d, 4);
       }},
      {"viewer_15", PL_PDF15, {{}}, 0, [](PL_HANDLE d) {
         // Only the copy's nonFullScreenPageMode changes, with object streams turned on at 1.5.
         PL_ViewerPreferences oc = kPrefs;
         oc.nonFullScreenPageMode = 3;
         pl_PutViewPreferences(d, &oc);
         pl_PutPageModeOpt(d, 4);
         pl_PutPageLayoutOpt(d, 5);
         pl_SetObjOpt(d, 1);
       }},
      {"info_pdfdoc", PL_PDF14, {{}}, 0, [](PL_HANDLE d) {
         pl_SetDocInfo(d, &kLatinInfo);
         pl_SetBaseUri(d, "https://example.org/docs/");
       }},
      {"info_utf16", PL_PDF14, {{}}, 0, [](PL_HANDLE d) { pl_SetDocInfo(d, &kUnicodeInfo); }},
      {"info_utf16_hex", PL_PDF14, {{595, 842, DrawSomething}}, 0, [](PL_HANDLE d) {
         pl_SetDocInfo(d, &kUnicodeInfo);
         // With the ASCII filter on, the UTF-16 info texts go through the same path
         // InfoTextsReadBackInBothEncodings reads back in hex form.
         pl_PutASCIIFilter(d, 1);
       }},
      {"compressed_ascii85", PL_PDF14, {{595, 842, DrawSomething}}, 0, [](PL_HANDLE d) {
         // Sets the context's compression mode directly rather than through pl_PutCompressOpt,
         // together with ASCII85.
         reinterpret_cast<DocumentContext*>(d)->compression_mode = 1;
         pl_PutASCIIFilter(d, 1);
       }},
};

// Parameterised on pointers into kDocuments, so the rows and their std::function members are never
// copied.
class DocumentWriterTable : public testing::TestWithParam<const DocSpec*> {};

TEST_P(DocumentWriterTable, EveryDocumentOfTheTablePassesTheReaders) {
  const DocSpec& spec = *GetParam();
  pptest::TempDir dir;
  std::string path = WriteDocument(dir, spec);
  ASSERT_FALSE(path.empty()) << spec.name;
  pptest::ExpectValidPdf(path);
  std::string info = Pdfinfo(path);
  // Every document carries the same fixed Producer text, whatever its options.
  EXPECT_NE(info.find("Producer:        Zqf_Quillmark 2.3.0(Windows Driver)"), std::string::npos) << spec.name;
  // A document closed without pages gets one blank page.
  size_t pages = std::max<size_t>(spec.pages.size(), 1);
  // The trailing newline stops a count of 1 from matching a longer number that starts with 1.
  EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos)
      << spec.name << "\n" << info;
  // Indexing by spec.level ties PL_PDF13, PL_PDF14 and PL_PDF15 to 0, 1 and 2 in that order.
  const char* versions[] = {"1.3", "1.4", "1.5"};
  EXPECT_NE(info.find(std::string("PDF version:     ") + versions[spec.level]), std::string::npos) << spec.name;
}

// The pointers stay valid for the whole run because kDocuments is a namespace-level array.
std::vector<const DocSpec*> DocumentRows() {
  std::vector<const DocSpec*> rows;
  for (const DocSpec& spec : kDocuments) rows.push_back(&spec);
  return rows;
}

// Test names come from the row names, which gtest requires to be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Each, DocumentWriterTable, testing::ValuesIn(DocumentRows()),
                         [](const testing::TestParamInfo<const DocSpec*>& row) { return std::string(row.param->name); });

TEST(DocumentWriter, EntriesNeedingALaterVersionAreLeftOut) {
  pptest::TempDir dir;
  struct Case {
    int32_t level;
    std::vector<std::string> present, absent;
  };
  // Each level lists the text it must contain and the keys it must not. An absent key is searched
  // without a value, so it fails on any value.
  const Case cases[] = {
      {PL_PDF13,
       {"/HideToolbar true", "/NonFullScreenPageMode /UseThumbs", "/Direction /R2L", "/PageMode /FullScreen"},
       {"/DisplayDocTitle", "/ViewArea", "/PrintClip", "/PageLayout", "/UseOC"}},
      {PL_PDF14,
       {"/DisplayDocTitle true", "/ViewArea /MediaBox", "/ViewClip /BleedBox", "/PrintArea /TrimBox",
        "/PrintClip /ArtBox"},
       {"/PageLayout", "/UseOC"}},
      {PL_PDF15, {"/PageLayout /TwoPageRight", "/NonFullScreenPageMode /UseOC", "/DisplayDocTitle true"}, {}},
  };
  for (const Case& c : cases) {
    DocSpec spec{"versions", c.level, {{}}, 0, [&c](PL_HANDLE d) {
                   // The second field is 3 only at 1.5. That case expects /NonFullScreenPageMode
                   // /UseOC, while 1.3 expects /UseThumbs.
                   PL_ViewerPreferences prefs{1 | 32, c.level == PL_PDF15 ? 3 : 2, 1, 1, 2, 3, 4};
                   pl_PutViewPreferences(d, &prefs);
                   pl_PutPageModeOpt(d, 4);
                   pl_PutPageLayoutOpt(d, 6);
                 }};
    // Searched in the raw file bytes, so each key must appear there as plain text.
    std::string bytes = pptest::ReadFileBytes(WriteDocument(dir, spec));
    for (const auto& text : c.present) EXPECT_NE(bytes.find(text), std::string::npos) << c.level << " " << text;
    for (const auto& text : c.absent) EXPECT_EQ(bytes.find(text), std::string::npos) << c.level << " " << text;
  }
}

TEST(DocumentWriter, PdfinfoShowsEachPageSize) {
  pptest::TempDir dir;
  DocSpec spec{"sizes", PL_PDF14, {{3, 3}, {612, 792}, {14400, 14400}}};
  std::string path = WriteDocument(dir, spec);
  // "-l 3" makes pdfinfo print a size line for pages 1 through 3.
  auto r = pptest::RunCommand({"pdfinfo", "-l", "3", path});
  std::string sizes[] = {" 3 x 3 pts", " 612 x 792 pts", " 14400 x 14400 pts"};
  for (int i = 0; i < 3; ++i) {
    size_t at = r.out.find("Page    " + std::to_string(i + 1) + " size:");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Cutting out the line keeps a size from matching another page's line.
    std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_NE(line.find(sizes[i]), std::string::npos) << line;
  }
}

TEST(DocumentWriter, TopDownNodeCropBoxIsFlippedWithTheNodesHeight) {
  // A 400 x 300 document measured from the top: the root's crop box is set while a page
  // of another size is open, and holds for a later page of the root's size.
  for (const bool page_open : {true, false}) {
    SCOPED_TRACE(page_open);
    pptest::TempDir dir;
    const std::string path = dir.file("node_crop.pdf");
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    // A 400 x 300 document measured from the top, so boxes given here have their y values flipped
    // against a height.
    ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), PL_OPEN_Y_DOWN, 400, 300), 0);
    ASSERT_EQ(pl_CreatePage(doc), 0);
    // The open page gets another size, so flipping with the page's 792 instead of the node's 300
    // would show in the result.
    ASSERT_EQ(pl_SetPagePaper(doc, 612, 792), 0);
    if (!page_open) {
      ASSERT_EQ(pl_ClosePage(doc, 0), 0);
    }
    // 10 from the top and 20 from the bottom of a 300-point node.
    ASSERT_EQ(pl_SetCropBox(doc, 10, 10, 390, 280, 1), 0);
    if (page_open) {
      ASSERT_EQ(pl_ClosePage(doc, 0), 0);
    }
    // The second page takes the document's 400 x 300 size, and its crop box read back through
    // pikepdf is the inherited one.
    ASSERT_EQ(pl_CreatePage(doc), 0);
    ASSERT_EQ(pl_ClosePage(doc, 0), 0);
    ASSERT_EQ(pl_ClosePdf(doc), 0);
    pl_Finish(&doc);
    auto boxes = pptest::RunCommand(
        {"/usr/bin/python3", "-c",
         "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\np=pdf.pages[1]\n"
         "print([round(float(v)) for v in p.mediabox],[round(float(v)) for v in p.cropbox])",
         path});
    // Flipped with 300: a top of 10 becomes 300 - 10 = 290 and a bottom of 280 becomes 300 - 280 =
    // 20, while x stays 10 and 390.
    EXPECT_EQ(boxes.out, "[0, 0, 400, 300] [10, 290, 390, 20]\n") << boxes.err;
    pptest::ExpectValidPdf(path);
  }
}

TEST(DocumentWriter, InfoTextsReadBackInBothEncodings) {
  pptest::TempDir dir;
  for (bool hex : {false, true}) {
    DocSpec spec{hex ? "hex" : "literal", PL_PDF14, {{}}, 0, [hex](PL_HANDLE d) {
                   pl_SetDocInfo(d, &kUnicodeInfo);
                   // The bool becomes 1 or 0 for pl_PutASCIIFilter, so both encodings of the info
                   // strings are read back.
                   pl_PutASCIIFilter(d, hex);
                 }};
    std::string path = WriteDocument(dir, spec);
    auto r = pptest::RunCommand({"/usr/bin/python3", "-c",
                                 "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                 "print(str(p.docinfo['/Title']).encode('utf-8').hex(), str(p.docinfo['/Subject']) == 'line\\nbreak')",
                                 path});
    // The title is compared as hex of its UTF-8 bytes, so the output does not depend on the
    // terminal's encoding. The newline in the subject must survive.
    EXPECT_EQ(r.out, "e697a5e69cace8aa9ee381aee69687e69bb8 True\n") << r.err;
  }
}

TEST(DocumentWriter, ExactBytesOfHeaderCrossReferenceAndTrailer) {
  pptest::TempDir dir;
  std::string path = WriteDocument(dir, {"bytes", PL_PDF13, {{}}});
  std::string bytes = pptest::ReadFileBytes(path);
  // 16 bytes: the 9-byte version line, then a comment line of four bytes above 127 ended by CR LF.
  EXPECT_EQ(bytes.substr(0, 16), "%PDF-1.3\n%\xE2\xE3\xCF\xD3\r\n");
  // The last "\nxref\n": its "xref" starts at xref + 1, the offset startxref must give, and the
  // entries follow 6 bytes later.
  size_t xref = bytes.rfind("\nxref\n");
  ASSERT_NE(xref, std::string::npos);
  std::string section = bytes.substr(xref + 6);
  // A single subsection starting at object 0.
  ASSERT_EQ(section.substr(0, 2), "0 ");
  size_t header_end = section.find('\n');
  size_t count = std::stoul(section.substr(2, header_end - 2));
  // Each entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, n
  // or f, then space and LF.
  std::string lines = section.substr(header_end + 1, count * 20);
  EXPECT_EQ(lines.substr(0, 20), "0000000000 65535 f \n");
  auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
  for (size_t i = 0; i < count; ++i) {
    std::string line = lines.substr(i * 20, 20);
    EXPECT_TRUE(digits(line.substr(0, 10)) && line[10] == ' ' && digits(line.substr(11, 5)) &&
                line.substr(16, 1) == " " && (line[17] == 'n' || line[17] == 'f') && line.substr(18) == " \n")
        << line;
    // An in-use entry must point at its object's header. For example, entry 3 must find "3 " at
    // its offset.
    if (line[17] == 'n') {
      size_t offset = std::stoul(line.substr(0, 10));
      EXPECT_EQ(bytes.substr(offset, std::to_string(i).size() + 1), std::to_string(i) + " ") << i;
    }
  }
  // The file must end exactly with startxref, the offset of the xref keyword, and %%EOF followed
  // by CR LF.
  std::string tail = "startxref\n" + std::to_string(xref + 1) + "\n%%EOF\r\n";
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  // The trailer follows the entries, so the /ID array is looked for in the rest of the section.
  EXPECT_NE(section.find("/ID [<"), std::string::npos);
}

TEST(DocumentWriter, BlankPageHasNoContentsAndDrawnPageHasOneStream) {
  pptest::TempDir dir;
  std::string path = WriteDocument(dir, {"contents", PL_PDF14, {{}, {595, 842, DrawSomething}}});
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c",
                               "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                               "print(['/Contents' in pg.obj for pg in p.pages], bytes(p.pages[1].obj.Contents[0].read_bytes()))",
                               path});
  // The blank page has no /Contents key at all. The drawn page has a single stream with exactly
  // DrawSomething's operators.
  EXPECT_EQ(r.out, "[False, True] b'q 0.2 0.4 0.8 rg 10 10 50 30 re f Q'\n") << r.err;
}

// Drawing, a form XObject written mid-page (compressed and ASCII85-encoded), more
// drawing that places the form: two content streams.
// An object written while a page is drawn goes to the file whole, before the page's
// content, which stays one stream.
TEST(DocumentWriter, ObjectWrittenWhileDrawingLeavesThePageContentWhole) {
  pptest::TempDir dir;
  auto draw = [](PL_HANDLE d) {
    DocumentContext& ctx = *reinterpret_cast<DocumentContext*>(d);
    ASSERT_EQ(EmitOperator(ctx, kOpFillGray, {0.5f}), 0);
    ASSERT_EQ(EmitOperator(ctx, kOpRectangle, {0, 0, 100, 100}), 0);
    ASSERT_EQ(EmitOperator(ctx, kOpFill), 0);
    // The number is reserved before the form is written, so the page's resources can refer to it.
    uint32_t number = NewObjectNumber(ctx);
    // The callback opens the form's dictionary, and WriteStreamObject completes the stream with
    // the two filters while the page is still being drawn.
    ASSERT_EQ(WriteObject(ctx, kKindFormXObject, number, [](DocumentContext& c) {
      if (ErrorCode rc = OutPrintf(c, "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50]\n")) return rc;
      std::string body = "0 0 1 rg 0 0 50 50 re f";
      return WriteStreamObject(c, reinterpret_cast<const uint8_t*>(body.data()), body.size(),
                               {StreamFilter::kFlate, StreamFilter::kASCII85});
    }), 0);
    // Registers the form under index 1, which the page's resources show as /Fm1.
    ctx.page.target.resources.forms[1] = {{number, 0}, true};
    int32_t category;
    const char* name;
    // Writes "/Fm1 Do" by hand: OperatorName gives the keyword and its category, and
    // CheckInsertionState confirms the operator is allowed before the name and keyword go out.
    ASSERT_EQ(OperatorName(ctx, kOpXObject, &category, &name), 0);
    ASSERT_EQ(CheckInsertionState(ctx, category), 0);
    ASSERT_EQ(PutName(ctx, "Fm1"), 0);
    ASSERT_EQ(PutKeyword(ctx, name, KeywordMode::kSeparated), 0);
    ASSERT_EQ(EmitOperator(ctx, kOpRectangle, {200, 200, 100, 100}), 0);
    ASSERT_EQ(EmitOperator(ctx, kOpFill), 0);
  };
  std::string path = WriteDocument(dir, {"split", PL_PDF14, {{595, 842, draw}}, 0,
                                         [](PL_HANDLE d) { pl_PutASCIIFilter(d, 1); }});
  pptest::ExpectValidPdf(path);
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c",
                               "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\nc=p.pages[0].obj.Contents\n"
                               "f=p.pages[0].Resources.XObject.Fm1\n"
                               "print(len(c), [bytes(s.read_bytes()) for s in c], bytes(f.read_bytes()), [str(x) for x in f.Filter])",
                               path});
  // The content is one stream holding the drawing from before and after the form. The filters read
  // back in the reverse of the order they were applied: ASCII85 decodes first, then Flate.
  EXPECT_EQ(r.out, "1 [b'0.5 g 0 0 100 100 re f /Fm1 Do 200 200 100 100 re f'] b'0 0 1 rg 0 0 50 50 re f' "
                   "['/ASCII85Decode', '/FlateDecode']\n")
      << r.err;
}

TEST(DocumentWriter, RecordedFailureRemovesTheFileAndIsReturned) {
  pptest::TempDir dir;
  std::string path = dir.file("failed.pdf");
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 0);
  ASSERT_EQ(pl_CreatePage(doc), 0);
  // The call is refused with 3046, and the code is recorded on the document.
  EXPECT_EQ(pl_SetLineCap(doc, 7), 3046);
  // Closing the page still succeeds after the recorded failure.
  EXPECT_EQ(pl_ClosePage(doc, 0), 0);
  // pl_ClosePdf returns the recorded code and removes the file.
  EXPECT_EQ(pl_ClosePdf(doc), 3046);
  EXPECT_FALSE(pptest::FileExists(path));
  pl_Finish(&doc);

  // pl_Finish on a document that failed while open removes its file.
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 0);
  EXPECT_EQ(pl_PushState(doc), 3016);  // no page: nothing to draw into
  EXPECT_FALSE(pptest::FileExists(path));  // written beside the path until finished
  pl_Finish(&doc);
  EXPECT_FALSE(pptest::FileExists(path));
}

TEST(DocumentWriter, FailedOpenLeavesAnExistingPathAlone) {
  pptest::TempDir dir;
  std::string existing = dir.file("folder.pdf");
  // A directory at the path makes pl_OpenPdf fail with 3001.
  ASSERT_EQ(pptest::RunCommand({"mkdir", existing}).exit_code, 0);
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  EXPECT_EQ(pl_OpenPdf(doc, existing.c_str(), 0, 595, 842), 3001);
  // With nothing open, pl_ClosePdf returns 3027.
  EXPECT_EQ(pl_ClosePdf(doc), 3027);
  pl_Finish(&doc);
  // The directory is still there after the failed open and pl_Finish.
  EXPECT_EQ(pptest::RunCommand({"test", "-d", existing}).exit_code, 0);
}

// A pop with nothing to restore asks for nothing the file could hold: outside a page it
// does nothing, and an unmatched one on a page is refused without being recorded, so the
// document is still written whole.
TEST(DocumentWriter, PopWithNothingToRestoreKeepsTheDocument) {
  pptest::TempDir dir;
  const std::string path = dir.file("pop.pdf");
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 200, 200), 0);
  // Outside a page the pop returns 0.
  EXPECT_EQ(pl_PopState(doc), 0);
  ASSERT_EQ(pl_CreatePage(doc), 0);
  EXPECT_EQ(pl_PopState(doc), 3027);
  EXPECT_EQ(std::u16string(pl_GetErrorMessage(doc)), u"");
  DrawSomething(doc);
  // After DrawSomething's balanced q and Q, a further pop is unmatched and refused the same way.
  EXPECT_EQ(pl_PopState(doc), 3027);
  ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  EXPECT_EQ(pl_PopState(doc), 0);
  ASSERT_EQ(pl_ClosePdf(doc), 0);
  pl_Finish(&doc);
  pptest::ExpectValidPdf(path);
  const auto r = pptest::RunCommand({"/usr/bin/python3", "-c",
                                     "import pikepdf,sys\n"
                                     "p=pikepdf.open(sys.argv[1])\n"
                                     "ops=[str(o.operator) for o in pikepdf.parse_content_stream(p.pages[0])]\n"
                                     "print(ops.count('q'), ops.count('Q'), 'f' in ops)",
                                     path});
  // Exactly one q and one Q means the refused pops wrote nothing, and f shows the drawing was
  // kept.
  EXPECT_EQ(r.out, "1 1 True\n") << r.err;
}

// A 10 x 10 cell stepped every 10 points, for the cases that leave a pattern cell open.
TilingParams OneCellPattern() {
  TilingParams cell{};
  cell.paintType = 1;
  cell.tilingType = 1;
  cell.bbox[2] = cell.bbox[3] = cell.xStep = cell.yStep = 10;
  return cell;
}

TEST(DocumentWriter, MisuseGivesACodeAndNeverAWrongFile) {
  pptest::TempDir dir;
  struct Case {
    const char* name;
    std::function<int(PL_HANDLE)> misuse;
    int code;
    int close;  // 0: the misuse was refused without effect, and the file is written whole
  };
  // Each misuse returns its code. The close column shows whether it was recorded (3027 from
  // pl_ClosePdf and no file) or refused without effect (0 and a whole file).
  const Case cases[] = {
      {"page_twice", [](PL_HANDLE d) { pl_CreatePage(d); return pl_CreatePage(d); }, 3027, 3027},
      {"pop_without_push", [](PL_HANDLE d) { pl_CreatePage(d); return pl_PopState(d); }, 3027, 3027},
      {"push_without_page", [](PL_HANDLE d) { return pl_PushState(d); }, 3016, 0},
      {"close_root_pages", [](PL_HANDLE d) { return pl_ClosePages(d); }, 3027, 0},
      {"close_page_without_page", [](PL_HANDLE d) { return pl_ClosePage(d, 0); }, 3027, 0},
      {"close_with_page_open", [](PL_HANDLE d) { pl_CreatePage(d); return pl_ClosePdf(d); }, 3027, 3027},
      {"close_with_node_open", [](PL_HANDLE d) { pl_CreatePages(d); return pl_ClosePdf(d); }, 3027, 3027},
      {"pages_node_deeper_than_readers_walk",
       [](PL_HANDLE d) {
         // Opens nodes up to the limit, then one more is refused. All are closed again, so the
         // 3027 from pl_ClosePdf comes from the recorded refusal and not from an open node.
         for (int i = 0; i < kMaxPagesNesting; ++i) EXPECT_EQ(pl_CreatePages(d), 0);
         const int refused = pl_CreatePages(d);
         for (int i = 0; i < kMaxPagesNesting; ++i) EXPECT_EQ(pl_ClosePages(d), 0);
         return refused;
       },
       3027, 3027},
      {"close_page_in_form",
       [](PL_HANDLE d) {
         pl_CreatePage(d);
         pl_BgnForm(d, 0, 0, 50, 50);
         return pl_ClosePage(d, 0);
       },
       3027, 3027},
      {"close_page_in_pattern_cell",
       [](PL_HANDLE d) {
         pl_CreatePage(d);
         TilingParams cell = OneCellPattern();
         pl_BgnPattern1(d, &cell);
         return pl_ClosePage(d, 0);
       },
       3027, 3027},
      {"close_in_pattern_cell",
       [](PL_HANDLE d) {
         TilingParams cell = OneCellPattern();
         pl_BgnPattern1(d, &cell);
         return pl_ClosePdf(d);
       },
       3027, 3027},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(std::string(c.name) + ".pdf");
    PL_HANDLE doc = nullptr;
    ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
    ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 0);
    EXPECT_EQ(c.misuse(doc), c.code) << c.name;
    EXPECT_EQ(pl_ClosePdf(doc), c.close) << c.name;
    pl_Finish(&doc);
    // A nonzero close code means the file must not exist; a zero code means the file must pass the
    // readers.
    if (c.close == 0) pptest::ExpectValidPdf(path);
    else EXPECT_FALSE(pptest::FileExists(path)) << c.name;
  }
}

}  // namespace
}  // namespace docforge
