/*
 * Exercises the library's link annotations from the caller's side and checks what lands in the
 * written file. Most tests open a Doc, create a page, run the sequence pl_Annot_Bgn,
 * pl_Annot_SetCommData, one link call and pl_Annot_End, close the page and the document, and
 * compare the dump of one line per annotation with the expected text. Some tests also read the raw
 * file bytes or ask pikepdf or pdfinfo about the file. The rest check refusals, meaning the codes
 * and messages for calls out of order, missing text or a missing rectangle, and the block counting
 * of LinkTable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "docforge.h"
#include "core/handle.h"
#include "interactive/interactive_document.h"
#include "interactive_doc.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

using namespace pptest::interactive;

// The address holds '&' and parentheses, which delimit PDF literal strings, so the dump and
// pdfinfo both have to show it exactly as given.
TEST(LinkAnnotation, UriLinkOfTheDriverIsAValidLinkAnnotation) {
  pptest::TempDir dir;
  Doc doc(dir, "uri.pdf");
  doc.NewPage();
  doc.AddUri(u"http://example.com/a?b=1&c=(2)", Rect(10, 20, 110, 70));
  doc.ClosePage();
  EXPECT_EQ(doc.CloseAndDump(), "p1 Link [10 20 110 70] URI http://example.com/a?b=1&c=(2)\n");
  auto info = pptest::RunCommand({"pdfinfo", "-url", doc.path()});
  EXPECT_NE(info.out.find("http://example.com/a?b=1&c=(2)"), std::string::npos) << info.out;
  // The bytes a reader sees for the plain driver link: no /BS, an invisible border.
  std::string bytes = pptest::ReadFileBytes(doc.path());
  EXPECT_NE(bytes.find("/Border [ 0 0 0 ]"), std::string::npos);
  EXPECT_EQ(bytes.find("/BS"), std::string::npos);
}

// In a y-down document each y is measured from the top of the 800-point page, so 20 becomes 780
// and 70 becomes 730. The mapped values keep their order, giving [10 780 110 730], and are not
// sorted.
TEST(LinkAnnotation, TopDownRectangleIsFlipped) {
  pptest::TempDir dir;
  Doc doc(dir, "flip.pdf", {.top_down = true});
  doc.NewPage();
  doc.AddUri(u"www.example.org", Rect(10, 20, 110, 70));
  doc.ClosePage();
  EXPECT_EQ(doc.CloseAndDump(), "p1 Link [10 780 110 730] URI www.example.org\n");
}

// Every link kind the link calls select, each on its page of one document.
TEST(LinkAnnotation, EachLinkKindWritesItsAction) {
  // Each case names the link call made after the common data, and gives the tail of the dump line
  // it should produce.
  struct Case {
    const char* name;
    std::function<int(PL_HANDLE)> set;
    const char* expected;  // the dump line after "pN Link [rect] "
  };
  // The DestParams values read as a destination kind, four numbers and a page. Kind 1 is /XYZ, and
  // kNull in a slot is written as null. Kind 2 is /Fit, and kind 5 is /FitR with all four numbers.
  // Page 0 means the open page.
  DestParams xyz{1, {50, 700, kNull, 0}, 2};
  DestParams page0_fit{2, {0, 0, 0, 0}, 0};
  DestParams remote_fitr{5, {1, 2, 3, 4}, 0};
  // In pl_Annot_SetLinkOther, kind 1 or 3 makes a URI and kind 2 makes a Launch. For Launch, a
  // flag of 1 gives NewWindow=false, 2 gives true, and 7 gives no entry. In
  // pl_Annot_SetRemoteLink, the last argument behaves the same way: 0 gives no entry, 1 gives
  // false and 5 gives true. A remote page is written as a zero-based index, so page 2 becomes
  // index1. A remote file with no destination, or an empty file name, writes no action at all.
  const Case cases[] = {
      {"uri kind 1", [](PL_HANDLE h) { return pl_Annot_SetLinkOther(h, u"https://a.example/", 1, 0); },
       "URI https://a.example/"},
      {"launch new window false",
       [](PL_HANDLE h) { return pl_Annot_SetLinkOther(h, u"C:\\tools\\run.exe", 2, 1); },
       "Launch F=C:\\tools\\run.exe NewWindow=false"},
      {"launch new window true", [](PL_HANDLE h) { return pl_Annot_SetLinkOther(h, u"notes.txt", 2, 2); },
       "Launch F=notes.txt NewWindow=true"},
      {"launch other flag", [](PL_HANDLE h) { return pl_Annot_SetLinkOther(h, u"notes.txt", 2, 7); },
       "Launch F=notes.txt"},
      {"explicit destination", [&](PL_HANDLE h) { return pl_Annot_SetLocalLink(h, "", &xyz); },
       "GoTo page2 /XYZ 50 700 null"},
      {"page 0 is the open page", [&](PL_HANDLE h) { return pl_Annot_SetLocalLink(h, nullptr, &page0_fit); },
       "GoTo page%d /Fit"},
      {"no action", [](PL_HANDLE h) { return pl_Annot_SetLocalLink(h, nullptr, nullptr); }, "none"},
      {"remote explicit, no new-window entry",
       [&](PL_HANDLE h) { return pl_Annot_SetRemoteLink(h, u"C:\\dir\\a.pdf", nullptr, &remote_fitr, 0); },
       "GoToR F=C:/dir/a.pdf index0 /FitR 1 2 3 4"},
      {"remote named, new window false",
       [](PL_HANDLE h) { return pl_Annot_SetRemoteLink(h, u"b.pdf", "Intro", nullptr, 1); },
       "GoToR F=b.pdf name=Intro NewWindow=false"},
      {"remote explicit, new window true",
       [&](PL_HANDLE h) { return pl_Annot_SetRemoteLink(h, u"b.pdf", nullptr, &xyz, 5); },
       "GoToR F=b.pdf index1 /XYZ 50 700 null NewWindow=true"},
      {"remote file alone has no action",
       [](PL_HANDLE h) { return pl_Annot_SetRemoteLink(h, u"b.pdf", nullptr, nullptr, 0); }, "none"},
      {"empty remote file has no action",
       [&](PL_HANDLE h) { return pl_Annot_SetRemoteLink(h, u"", "Intro", &xyz, 1); }, "none"},
  };
  // The whole set runs at PDF 1.3 and again at 1.5 with object streams turned on, so each action
  // is written under both file layouts.
  for (int level : {PL_PDF13, PL_PDF15}) {
    pptest::TempDir dir;
    Doc doc(dir, "kinds.pdf", {.level = level, .object_streams = level == PL_PDF15});
    std::string expected;
    // Pages are counted from 1 as they are created, because page 0 in a destination stands for the
    // open page and has to be replaced by this number in the expected text.
    int page = 0;
    for (const Case& c : cases) {
      doc.NewPage();
      ++page;
      // Kind 0 is a link, and page 0 puts it on the page just created.
      ASSERT_EQ(pl_Annot_Bgn(doc.h(), 0, 0), 0);
      AnnotCommonParams common = Rect(100, 100, 200, 120);
      ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &common), 0);
      ASSERT_EQ(c.set(doc.h()), 0) << c.name << ": " << Message(doc.h());
      pl_Annot_End(doc.h());
      doc.ClosePage();
      std::string line = c.expected;
      // The "page 0 is the open page" case is the sixth, so on page 6 "GoTo page%d /Fit" becomes
      // "GoTo page6 /Fit".
      if (auto at = line.find("%d"); at != std::string::npos) line.replace(at, 2, std::to_string(page));
      expected += "p" + std::to_string(page) + " Link [100 100 200 120] " + line + "\n";
    }
    EXPECT_EQ(doc.CloseAndDump(), expected) << "level " << level;
  }
}

// A named destination needs the document's name tree to resolve, so the record is
// checked rather than a file: the name is kept to its first 255 bytes.
TEST(LinkAnnotation, LocalLinkByNameKeepsTheName) {
  pptest::TempDir dir;
  PL_HANDLE h = OpenUnchecked(dir, "named.pdf");
  ASSERT_EQ(pl_CreatePage(h), 0);
  ASSERT_EQ(pl_Annot_Bgn(h, 0, 0), 0);
  DestParams ignored{2, {0, 0, 0, 0}, 1};
  std::string long_name(300, 'n');
  // A non-empty name takes precedence over the DestParams passed with it, so the record is of the
  // named kind even though an explicit destination was given.
  ASSERT_EQ(pl_Annot_SetLocalLink(h, long_name.c_str(), &ignored), 0);
  // The record is read from the handle's interactive state. back() is the annotation that
  // pl_Annot_Bgn just added.
  const docforge::LinkRecord& link =
      *docforge::Interactive(docforge::Context(h)).page_annots.back().link;
  EXPECT_EQ(link.type, docforge::kLinkNamedDest);
  EXPECT_EQ(link.name, std::string(255, 'n'));
  pl_Finish(&h);
}

// PDF 1.3 and 1.4 are both run, because /Contents is written only from 1.4 onward.
TEST(LinkAnnotation, CommonEntriesColourBorderFlagsAndContents) {
  pptest::TempDir dir;
  for (int level : {PL_PDF13, PL_PDF14}) {
    Doc doc(dir, "common" + std::to_string(level) + ".pdf", {.level = level});
    doc.NewPage();
    float dashes[] = {3, 2};
    AnnotCommonParams c = Rect(10, 10, 60, 30);
    c.mask = 3;
    c.color[2] = 1;
    c.border = {1, 2.4f, 2, dashes, 0};
    c.contents = u"Link to the index";
    c.flags = 4;
    c.highlight = 2;
    ASSERT_EQ(pl_Annot_Bgn(doc.h(), 0, 0), 0);
    ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &c), 0);
    ASSERT_EQ(pl_Annot_SetLinkOther(doc.h(), u"http://x.example", 3, 2), 0);
    doc.ClosePage();
    doc.CloseAndDump();
    // The script prints, in order: /C, /F, /H, the /BS style, width and dash array, the first
    // three /Border numbers, the /Border dash array, /Contents or '-', and the first two
    // characters of /M. A PDF date string always begins with "D:".
    std::string out = PythonOut(
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "a = pdf.pages[0].Annots[0]\n"
        "f = lambda xs: ' '.join('%g' % float(x) for x in xs)\n"
        "print(f(a.C), int(a.F), a.H, a.BS.S, f([a.BS.W]), f(a.BS.D), f(list(a.Border)[:3]),\n"
        "      f(a.Border[3]), str(a.get('/Contents', '-')), str(a.M)[:2])\n",
        doc.path());
    // Links carry no /Contents at PDF 1.3.
    std::string contents = level == PL_PDF13 ? "-" : "Link to the index";
    EXPECT_EQ(out, "0 0 1 4 /O /D 2.4 3 2 0 0 2 3 2 " + contents + " D:\n");
  }
}

// Keyed sources and destination ends are matched by key. A source whose key never receives a
// destination points at its own page with /XYZ null null null, as C does on page 1.
TEST(LinkAnnotation, KeyedLinksMeetAtPageCloseOrLeadToTheirOwnPage) {
  pptest::TempDir dir;
  Doc doc(dir, "keyed.pdf");
  auto source = [&](const char16_t* key, float y) {
    ASSERT_EQ(pl_Annot_Bgn(doc.h(), 0, 0), 0);
    AnnotCommonParams c = Rect(10, y, 50, y + 10);
    ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &c), 0);
    ASSERT_EQ(pl_Annot_SetLinkSrc(doc.h(), key), 0);
    pl_Annot_End(doc.h());
  };
  auto destination = [&](const char16_t* key, float top) {
    ASSERT_EQ(pl_Annot_Bgn(doc.h(), 0, 0), 0);
    // The destination end is kind 1 (/XYZ) with only the top set, on the open page. It is dumped
    // as /XYZ 0 top null.
    LinkDestParams d{key, {1, {0, top, 0, 0}, 0}};
    ASSERT_EQ(pl_Annot_SetLinkDest(doc.h(), &d), 0);
    pl_Annot_End(doc.h());
  };
  doc.NewPage();
  source(u"A", 100);  // destination on a later page
  source(u"A", 120);  // a second source before the destination
  destination(u"B", 500);
  source(u"C", 140);  // no destination ever comes
  doc.ClosePage();
  doc.NewPage();
  destination(u"A", 600);
  destination(u"A", 700);  // a second destination of a key: the first one holds
  source(u"B", 160);  // its destination closed earlier
  source(u"A", 180);  // after the destination, on the same page
  doc.ClosePage();
  // Both A sources on page 1 resolve to the first A destination (page 2, top 600), and the second
  // A destination at 700 is ignored. B on page 2 finds the destination that was closed with page 1
  // at 500.
  EXPECT_EQ(doc.CloseAndDump(),
            "p1 Link [10 100 50 110] GoTo page2 /XYZ 0 600 null\n"
            "p1 Link [10 120 50 130] GoTo page2 /XYZ 0 600 null\n"
            "p1 Link [10 140 50 150] GoTo page1 /XYZ null null null\n"
            "p2 Link [10 160 50 170] GoTo page1 /XYZ 0 500 null\n"
            "p2 Link [10 180 50 190] GoTo page2 /XYZ 0 600 null\n");
  // Each source's object is written once, however many destinations met it.
  EXPECT_EQ(PythonOut("import re, sys\n"
                      "n = re.findall(rb'\\n(\\d+) 0 obj', open(sys.argv[1], 'rb').read())\n"
                      "print(len(n) - len(set(n)))\n",
                      doc.path()),
            "0\n");
}

TEST(LinkAnnotation, LinksAddedToAKeptPageAreWrittenAtClose) {
  pptest::TempDir dir;
  Doc doc(dir, "kept.pdf");
  doc.NewPage();
  doc.AddUri(u"http://first.example", Rect(1, 1, 20, 20));
  // A keep value of 1 leaves page 1 open to annotations after it closes. Its links are written
  // when the document closes.
  doc.ClosePage(1);
  doc.NewPage();
  doc.AddUri(u"http://second.example", Rect(2, 2, 20, 20));
  // A link to page 1 while page 2 is open; page 0 in its destination is the open page.
  ASSERT_EQ(pl_Annot_Bgn(doc.h(), 0, 1), 0) << Message(doc.h());
  AnnotCommonParams c = Rect(3, 3, 30, 30);
  ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &c), 0);
  DestParams to_open{2, {0, 0, 0, 0}, 0};
  ASSERT_EQ(pl_Annot_SetLocalLink(doc.h(), nullptr, &to_open), 0);
  pl_Annot_End(doc.h());
  doc.ClosePage();
  // Without an open page, page 0 is the kept page being annotated.
  ASSERT_EQ(pl_Annot_Bgn(doc.h(), 0, 1), 0);
  ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &c), 0);
  // The remote link is replaced by the local link that follows on the same annotation, so the dump
  // shows only GoTo page1 /Fit for it.
  ASSERT_EQ(pl_Annot_SetRemoteLink(doc.h(), u"other.pdf", "Top", nullptr, 0), 0);
  ASSERT_EQ(pl_Annot_SetLocalLink(doc.h(), nullptr, &to_open), 0);
  pl_Annot_End(doc.h());
  // Page 1 lists its own URI first, then the two links added to it later, in the order they were
  // ended.
  EXPECT_EQ(doc.CloseAndDump(),
            "p1 Link [1 1 20 20] URI http://first.example\n"
            "p1 Link [3 3 30 30] GoTo page2 /Fit\n"
            "p1 Link [3 3 30 30] GoTo page1 /Fit\n"
            "p2 Link [2 2 20 20] URI http://second.example\n");
  // The kept page's /Annots is an array object of its own.
  EXPECT_EQ(PythonOut("import sys, pikepdf\n"
                      "pdf = pikepdf.open(sys.argv[1])\n"
                      "print(pdf.pages[0].obj.Annots.is_indirect)\n",
                      doc.path()),
            "True\n");
}

// Sixty links get the suffixes a0 to z0, a1 to z1 and a2 to h2. For example, i = 27 gives "b1" and
// the rectangle [10 334 100 344].
TEST(LinkAnnotation, FiftyLinksOnAPageAreAllListed) {
  pptest::TempDir dir;
  Doc doc(dir, "many.pdf", {.level = PL_PDF15, .object_streams = true});
  doc.NewPage();
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    std::u16string url = u"http://e.example/";
    url += char16_t(u'a' + i % 26);
    url += char16_t(u'0' + i / 26);
    doc.AddUri(url.c_str(), Rect(10, float(10 + 12 * i), 100, float(20 + 12 * i)));
    expected += "p1 Link [10 " + std::to_string(10 + 12 * i) + " 100 " + std::to_string(20 + 12 * i) +
                "] URI http://e.example/" + char('a' + i % 26) + char('0' + i / 26) + "\n";
  }
  doc.ClosePage();
  EXPECT_EQ(doc.CloseAndDump(), expected);
}

// Take hands out one record slot at a time. BlockCount shows when a new block is opened.
TEST(LinkTable, BlockServesFortyNineLinksAndTheNextOpensABlock) {
  docforge::LinkTable table;
  std::vector<docforge::LinkRecord*> slots;
  for (int i = 0; i < 49; ++i) slots.push_back(table.Take());
  EXPECT_EQ(table.BlockCount(), 1u);
  docforge::LinkRecord* fiftieth = table.Take();
  EXPECT_EQ(table.BlockCount(), 2u);
  EXPECT_NE(fiftieth, slots.back() + 1);  // the block's last slot stays unused
  // Block 2 holds the fiftieth record plus these 48, which is 49 in all, so the count stays at 2
  // and the next Take opens a third block.
  for (int i = 0; i < 48; ++i) table.Take();
  EXPECT_EQ(table.BlockCount(), 2u);
  table.Take();
  EXPECT_EQ(table.BlockCount(), 3u);
}

TEST(LinkAnnotation, EncryptedDocumentEncryptsTheUri) {
  // PDF 1.5 is run with object streams, so the encrypted strings are also checked when they are
  // held inside compressed streams.
  for (int level : {PL_PDF14, PL_PDF15}) {
    pptest::TempDir dir;
    Doc doc(dir, "secret.pdf",
            {.level = level, .user_password = "user", .object_streams = level == PL_PDF15});
    doc.NewPage();
    doc.AddUri(u"https://hidden.example/path", Rect(10, 10, 200, 30));
    ASSERT_EQ(pl_Annot_Bgn(doc.h(), 0, 0), 0);
    AnnotCommonParams c = Rect(10, 40, 200, 60);
    ASSERT_EQ(pl_Annot_SetCommData(doc.h(), &c), 0);
    // Backslashes in the remote file name are written as forward slashes, so the dump reads
    // C:/hidden/file.pdf.
    ASSERT_EQ(pl_Annot_SetRemoteLink(doc.h(), u"C:\\hidden\\file.pdf", "Secret", nullptr, 0), 0);
    doc.ClosePage();
    // The dump opens the file with the user password, so it sees the decrypted text.
    EXPECT_EQ(doc.CloseAndDump(),
              "p1 Link [10 10 200 30] URI https://hidden.example/path\n"
              "p1 Link [10 40 200 60] GoToR F=C:/hidden/file.pdf name=Secret\n");
    std::string bytes = pptest::ReadFileBytes(doc.path());
    // "hidden" appears in both the URI and the remote path, so this check passes only if both are
    // encrypted. "Secret" covers the named destination.
    EXPECT_EQ(bytes.find("hidden"), std::string::npos) << "level " << level;
    EXPECT_EQ(bytes.find("Secret"), std::string::npos) << "level " << level;
  }
}

// The URI is taken as UTF-8 of at most 255 bytes, cut between characters, and written
// in the 7-bit ASCII PDF requires: every byte outside 0x21..0x7E percent-encoded.
TEST(LinkAnnotation, LongUriIsCutBetweenCharactersAndPercentEncoded) {
  pptest::TempDir dir;
  Doc doc(dir, "long.pdf");
  doc.NewPage();
  // The 200 characters take two bytes each in UTF-8, so the address is 417 bytes, well past the
  // 255-byte limit.
  std::u16string url = u"http://e.example/" + std::u16string(200, u'\u00E9');
  doc.AddUri(url.c_str(), Rect(10, 10, 200, 30));
  doc.ClosePage();
  std::string cut = "http://e.example/";
  for (int i = 0; i < 119; ++i) cut += "%C3%A9";  // 17 + 2 x 119 = 255 bytes before encoding
  EXPECT_EQ(doc.CloseAndDump(), "p1 Link [10 10 200 30] URI " + cut + "\n");
}

// Addresses with characters outside ASCII, spaces or controls reach the reader as the
// percent-encoded UTF-8 a browser sends; ASCII addresses, '%' escapes among them, stay
// as given. Every /URI of the file is 7-bit.
TEST(LinkAnnotation, NonAsciiUriIsPercentEncoded) {
  struct Case {
    const char16_t* given;
    const char* written;
  };
  // A space (0x20) and a tab fall outside 0x21..0x7E and become %20 and %09. The emoji is a
  // surrogate pair in UTF-16 and is written as its four UTF-8 bytes. The last case keeps its '%'
  // escape as given instead of encoding it to %25.
  const Case cases[] = {
      {u"https://example.com/gr\u00FC\u00DFe?q=\u65E5\u672C", "https://example.com/gr%C3%BC%C3%9Fe?q=%E6%97%A5%E6%9C%AC"},
      {u"https://example.com/a file.pdf", "https://example.com/a%20file.pdf"},
      {u"https://example.com/tab\there", "https://example.com/tab%09here"},
      {u"https://example.com/\U0001F600", "https://example.com/%F0%9F%98%80"},
      {u"https://example.com/already%20done?a=1&b=~x", "https://example.com/already%20done?a=1&b=~x"},
  };
  pptest::TempDir dir;
  Doc doc(dir, "encoded.pdf");
  doc.NewPage();
  std::string expected;
  // Each rectangle is 20 high and the next one starts 30 higher. The values are whole numbers, so
  // int(y) prints them exactly.
  float y = 10;
  for (const Case& c : cases) {
    doc.AddUri(c.given, Rect(10, y, 200, y + 20));
    expected += "p1 Link [10 " + std::to_string(int(y)) + " 200 " + std::to_string(int(y) + 20) + "] URI " +
                c.written + "\n";
    y += 30;
  }
  doc.ClosePage();
  EXPECT_EQ(doc.CloseAndDump(), expected);
  const std::string bytes = pptest::ReadFileBytes(doc.path());
  // Each /URI up to the next ">>" is scanned byte by byte, so a raw UTF-8 byte in any URI
  // dictionary fails the test even if the dump text matched.
  for (size_t at = bytes.find("/URI"); at != std::string::npos; at = bytes.find("/URI", at + 1)) {
    const size_t end = bytes.find(">>", at);
    for (size_t i = at; i < end; ++i) EXPECT_LT(uint8_t(bytes[i]), 0x80u) << "byte " << i;
  }
}

// before sets up state on a fresh handle, and call is the one expected to fail. The message is
// matched whole, or as a prefix when it ends in ": ".
struct RefusedCall {
  const char* name;
  std::function<void(PL_HANDLE)> before;
  std::function<int(PL_HANDLE)> call;
  int code;
  const char* message;
};

TEST(LinkAnnotation, CallsOutOfOrderAreRefused) {
  // The LinkStr text ends in ": " because the rest of it depends on the call that refused.
  const char* kLinkStr = "Invalid Annotation Parameter Error\nParameter type is : LinkStr: ";
  const char* kOrder = "Annotation function call is out of order.";
  auto page = [](PL_HANDLE h) { pl_CreatePage(h); };
  auto kept_page_then_link = [](PL_HANDLE h) {
    pl_CreatePage(h);
    pl_ClosePage(h, 1);
    pl_Annot_Bgn(h, 0, 1);
  };
  auto link_begun = [](PL_HANDLE h) {
    pl_CreatePage(h);
    pl_Annot_Bgn(h, 0, 0);
  };
  // Codes seen here: 3015 for a bad parameter, 3034 for a call out of order, and 3033 for a bad
  // destination page. Beginning before any page is a parameter error, not an order error. On a
  // kept page, a note, a URI and a keyed source are all refused, while the earlier test shows
  // local and remote links being accepted there.
  const RefusedCall cases[] = {
      {"begin before any page", [](PL_HANDLE) {}, [](PL_HANDLE h) { return pl_Annot_Bgn(h, 0, 0); }, 3015,
       kLinkStr},
      {"begin on a page closed without keep",
       [](PL_HANDLE h) {
         pl_CreatePage(h);
         pl_ClosePage(h, 0);
       },
       [](PL_HANDLE h) { return pl_Annot_Bgn(h, 0, 1); }, 3034, kOrder},
      {"a note on a kept page",
       [](PL_HANDLE h) {
         pl_CreatePage(h);
         pl_ClosePage(h, 1);
       },
       [](PL_HANDLE h) { return pl_Annot_Bgn(h, 1, 1); }, 3034, kOrder},
      {"an unknown kind", page, [](PL_HANDLE h) { return pl_Annot_Bgn(h, -1, 0); }, 3015,
       "Invalid Annotation Parameter Error\nParameter type is : AnnotKind"},
      {"common data without an annotation", page,
       [](PL_HANDLE h) {
         AnnotCommonParams c{};
         return pl_Annot_SetCommData(h, &c);
       },
       3034, kOrder},
      {"uri on a kept page", kept_page_then_link,
       [](PL_HANDLE h) { return pl_Annot_SetLinkOther(h, u"http://x", 3, 2); }, 3034, kOrder},
      {"keyed source on a kept page", kept_page_then_link,
       [](PL_HANDLE h) { return pl_Annot_SetLinkSrc(h, u"k"); }, 3034, kOrder},
      {"empty uri", link_begun, [](PL_HANDLE h) { return pl_Annot_SetLinkOther(h, u"", 3, 2); }, 3015,
       kLinkStr},
      {"null source key", link_begun, [](PL_HANDLE h) { return pl_Annot_SetLinkSrc(h, nullptr); }, 3015,
       kLinkStr},
      {"empty destination key", link_begun,
       [](PL_HANDLE h) {
         LinkDestParams d{u"", {2, {0, 0, 0, 0}, 1}};
         return pl_Annot_SetLinkDest(h, &d);
       },
       3015, kLinkStr},
      {"negative local page", link_begun,
       [](PL_HANDLE h) {
         DestParams d{2, {0, 0, 0, 0}, -1};
         return pl_Annot_SetLocalLink(h, nullptr, &d);
       },
       3033, "Invalid page number for internal destination link\nthe link leads to page -1: "},
      {"link call after the page closed",
       [](PL_HANDLE h) {
         pl_CreatePage(h);
         pl_Annot_Bgn(h, 0, 0);
         pl_Annot_End(h);
         pl_ClosePage(h, 0);
       },
       [](PL_HANDLE h) { return pl_Annot_SetLocalLink(h, "x", nullptr); }, 3034, kOrder},
  };
  // Each case gets its own directory and handle, so a refusal cannot leave state behind for the
  // next case.
  for (const RefusedCall& c : cases) {
    pptest::TempDir dir;
    PL_HANDLE h = OpenUnchecked(dir, "refused.pdf");
    c.before(h);
    EXPECT_EQ(c.call(h), c.code) << c.name;
    // A refusal of a missing text goes on to say which call missed it and what to give.
    const std::string message(c.message);
    // rfind(message, 0) returning 0 means the error text starts with the expected message.
    if (message.ends_with(": ")) EXPECT_EQ(Message(h).rfind(message, 0), 0u) << c.name << ": " << Message(h);
    else EXPECT_EQ(Message(h), message) << c.name;
    pl_Finish(&h);
  }
}

// Links that cannot be written fail the close of their page, and the file goes; the
// message names what the link lacks and the call that gives it.
TEST(LinkAnnotation, UnfinishedLinksFailThePageClose) {
  struct Case {
    const char* name;
    bool rect;  // pl_Annot_SetCommData gave a rectangle
    std::function<void(PL_HANDLE)> define;
    const char* detail;  // the second line begins so
    const char* advice;  // and names this call
  };
  // An empty source key is accepted by pl_Annot_SetLinkSrc itself and refused only when the page
  // closes. Two cases skip the common data entirely, so no rectangle is ever set.
  const Case cases[] = {
      {"no link call", true, [](PL_HANDLE) {}, "LinkType: a link was begun with pl_Annot_Bgn and given no action",
       "pl_Annot_SetLinkOther"},
      {"empty source key", true, [](PL_HANDLE h) { EXPECT_EQ(pl_Annot_SetLinkSrc(h, u""), 0); },
       "LinkStr: a link's source key (pl_Annot_SetLinkSrc) is empty", "key of its destination end"},
      // A link nobody can click: no rectangle was ever given.
      {"no rectangle", false, [](PL_HANDLE h) { EXPECT_EQ(pl_Annot_SetLinkOther(h, u"https://a.example/", 3, 2), 0); },
       "Rect: a link has no rectangle", "pl_Annot_SetCommData"},
      {"keyed source without a rectangle", false, [](PL_HANDLE h) { EXPECT_EQ(pl_Annot_SetLinkSrc(h, u"k"), 0); },
       "Rect: a link has no rectangle", "pl_Annot_SetCommData"},
  };
  for (const Case& c : cases) {
    pptest::TempDir dir;
    PL_HANDLE h = OpenUnchecked(dir, "unfinished.pdf");
    std::string path = dir.file("unfinished.pdf");
    ASSERT_EQ(pl_CreatePage(h), 0);
    ASSERT_EQ(pl_Annot_Bgn(h, 0, 0), 0);
    if (c.rect) {
      AnnotCommonParams common = Rect(10, 10, 100, 30);
      ASSERT_EQ(pl_Annot_SetCommData(h, &common), 0);
    }
    c.define(h);
    // The links are checked when the page closes, not at pl_Annot_End.
    EXPECT_EQ(pl_ClosePage(h, 0), 3015) << c.name;
    const std::string message = Message(h);
    EXPECT_EQ(message.rfind(std::string("Invalid Annotation Parameter Error\nParameter type is : ") + c.detail, 0), 0u)
        << c.name << ": " << message;
    EXPECT_NE(message.find(c.advice), std::string::npos) << c.name << ": " << message;
    // The failure is remembered, so closing the document reports the same code and leaves no file
    // at the path.
    EXPECT_EQ(pl_ClosePdf(h), 3015) << c.name;
    pl_Finish(&h);
    EXPECT_FALSE(pptest::FileExists(path)) << c.name;
  }
}

// A link given the rectangle 0 0 0 0 is refused at pl_Annot_SetCommData, before it
// changes anything, and counted: the close fails and leaves no file. A keyed destination
// end, which is no annotation of its own, needs none; in a y-down document the zeros are
// judged as given.
TEST(LinkAnnotation, LinkWithoutRectangleIsRefusedAtTheCall) {
  struct Case {
    const char* name;
    bool top_down;
    std::function<void(PL_HANDLE)> before;  // after pl_Annot_Bgn
    int code;
  };
  // A zero rectangle is refused even before a link call picks a kind. In the y-down case the zeros
  // are not flipped to 800 before they are judged. Only the keyed destination end accepts them.
  const Case cases[] = {
      {"uri link", false, [](PL_HANDLE h) { pl_Annot_SetLinkOther(h, u"https://a.example/", 3, 2); }, 3015},
      {"link call not yet made", false, [](PL_HANDLE) {}, 3015},
      {"y-down document", true, [](PL_HANDLE) {}, 3015},
      {"keyed destination end", false,
       [](PL_HANDLE h) {
         LinkDestParams d{u"k", {2, {0, 0, 0, 0}, 0}};
         pl_Annot_SetLinkDest(h, &d);
       },
       0},
  };
  for (const Case& c : cases) {
    pptest::TempDir dir;
    PL_HANDLE h = nullptr;
    ASSERT_EQ(pl_Initial(&h, nullptr), 0);
    // The handle is opened by hand rather than with OpenUnchecked so the y-down flag can be chosen
    // per case.
    ASSERT_EQ(pl_OpenPdf(h, dir.file("zero.pdf").c_str(), c.top_down ? PL_OPEN_Y_DOWN : 0, 600, 800), 0);
    ASSERT_EQ(pl_CreatePage(h), 0);
    ASSERT_EQ(pl_Annot_Bgn(h, 0, 0), 0);
    c.before(h);
    AnnotCommonParams zero = Rect(0, 0, 0, 0);
    EXPECT_EQ(pl_Annot_SetCommData(h, &zero), c.code) << c.name;
    if (c.code) {
      EXPECT_EQ(Message(h).rfind("Invalid Annotation Parameter Error\nParameter type is : Rect: a link has no rectangle", 0), 0u)
          << c.name << ": " << Message(h);
    }
    pl_Annot_End(h);
    // For a refused rectangle, the page close and the document close both repeat 3015. The keyed
    // destination end gets 0 from every call and a file that passes the checks.
    EXPECT_EQ(pl_ClosePage(h, 0), c.code) << c.name;
    EXPECT_EQ(pl_ClosePdf(h), c.code) << c.name;
    pl_Finish(&h);
    if (c.code) EXPECT_FALSE(pptest::FileExists(dir.file("zero.pdf"))) << c.name;
    else pptest::ExpectValidPdf(dir.file("zero.pdf"));
  }
}

}  // namespace
