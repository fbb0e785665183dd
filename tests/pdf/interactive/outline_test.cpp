/*
 * Builds PDFs with outlines, named destinations and links through the pl_ calls, then reads each
 * file back with qpdf, pikepdf or pdfinfo run as child processes and compares what they print.
 * Each test opens a document in a temporary directory, makes pages, adds items while a page is
 * open, and closes the document. The refusal tests check the codes: 3027 for null arguments, 3030
 * to 3033 for page and name checks, and 3031 for a duplicate name. Some targets may name pages
 * that do not exist yet. These are accepted when added and checked only when the PDF is closed.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "docforge.h"
#include "interactive_doc.h"

namespace {

using namespace pptest::interactive;

// The outline as qpdf reads it: one line per item, indented by depth, with its title,
// target page and whether it is open, and the root's and each item's /Count.
constexpr const char* kOutlineScript = R"(
import json, subprocess, sys, pikepdf
out = subprocess.run(['qpdf', '--json', '--json-key=outlines', '--password=' + sys.argv[2], sys.argv[1]],
                     capture_output=True, text=True).stdout
def walk(items, depth):
    for it in items:
        print('  ' * depth + '%s -> %s' % (it['title'], it['destpageposfrom1']))
        walk(it['kids'], depth + 1)
walk(json.loads(out)['outlines'], 0)
with pikepdf.open(sys.argv[1], password=sys.argv[2]) as p:
    root = p.Root.Outlines
    def counts(node, depth):
        item = node.First if '/First' in node else None
        while item is not None:
            print('count', str(item.Title), int(item.Count) if '/Count' in item else '-')
            counts(item, depth + 1)
            item = item.Next if '/Next' in item else None
    print('root count', int(root.Count))
    counts(root, 0)
)";

// The path and password become argv[1] and argv[2]. stderr is appended to stdout so that a Python
// traceback shows up in the failed comparison.
std::string OutlineDump(const Doc& doc, const std::string& password = "") {
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", kOutlineScript, doc.path(), password});
  return r.out + r.err;
}

// Page 0 targets the page being built: A is added on page 1 and D on page 2, and they dump as "->
// 1" and "-> 2". A kind of 2 with zero coordinates writes a /Fit target, as the gotor item in the
// actions test shows.
DestParams Page(int page) { return DestParams{2, {0, 0, 0, 0}, page}; }

// The first level call starts the top level with A, and B joins it. A level call then opens a
// level under the last item, so C goes under B. The last argument is the open flag: B is closed,
// so its /Count is -3. The root counts the visible items A, B, F and G, which makes 4.
TEST(Outline, LevelsItemsAndClosesBuildTheTreeWithPdfCounts) {
  pptest::TempDir dir;
  Doc doc(dir, "tree.pdf");
  for (int p = 1; p <= 3; ++p) {
    doc.NewPage();
    DestParams here = Page(0);
    if (p == 1) {
      ASSERT_EQ(pl_AddOutlineLevel(doc.h(), &here, u"A", 1), 0);
      ASSERT_EQ(pl_AddOutline(doc.h(), &here, u"B", 0), 0);
      ASSERT_EQ(pl_AddOutlineLevel(doc.h(), &here, u"C", 1), 0);
    }
    if (p == 2) {
      ASSERT_EQ(pl_AddOutline(doc.h(), &here, u"D", 1), 0);
      // The close returns the current level to the top. E's level then reopens under B rather than
      // starting a new item.
      ASSERT_EQ(pl_CloseOutlineLevel(doc.h()), 0);
      // A level opened after a closed one continues B's children.
      ASSERT_EQ(pl_AddOutlineLevel(doc.h(), &here, u"E", 1), 0);
      ASSERT_EQ(pl_CloseOutlineLevel(doc.h()), 0);
    }
    if (p == 3) {
      DestParams first = Page(1);
      // Page(1) from page 3 targets an earlier page, which the dump shows as "-> 1". The title
      // checks that non-ASCII UTF-16 round-trips.
      ASSERT_EQ(pl_AddOutline(doc.h(), &first, u"F \u00e9t\u00e9 \u6f22", 1), 0);
      // A null target writes no destination, which qpdf reports as None.
      ASSERT_EQ(pl_AddOutlineLevel(doc.h(), nullptr, u"G", 0), 0);
    }
    doc.ClosePage();
  }
  doc.CloseAndDump();
  EXPECT_EQ(OutlineDump(doc),
            "A -> 1\n"
            "B -> 1\n"
            "  C -> 1\n"
            "  D -> 2\n"
            "  E -> 2\n"
            "F \u00e9t\u00e9 \u6f22 -> 1\n"
            "  G -> None\n"
            "root count 4\n"
            "count A -\n"
            "count B -3\n"
            "count C -\n"
            "count D -\n"
            "count E -\n"
            "count F \u00e9t\u00e9 \u6f22 1\n"
            "count G -\n");
  std::string bytes = pptest::ReadFileBytes(doc.path());
  // The catalogue is expected to open the document with its outline pane shown.
  EXPECT_NE(bytes.find("/PageMode /UseOutlines"), std::string::npos);
}

// An outline nested thousands of levels deep closes on a thread with a small stack: its
// counts are taken without recursion.
TEST(Outline, DeepNestingClosesOnASmallStack) {
  // Each level call nests the next item under the previous one, which gives a chain 3000 deep.
  // Every item is open, so the top item's /Count is 2999, the number of its descendants.
  constexpr int kDepth = 3000;
  pptest::TempDir dir;
  Doc doc(dir, "deep.pdf");
  doc.NewPage();
  DestParams here = Page(0);
  for (int level = 0; level < kDepth; ++level) ASSERT_EQ(pl_AddOutlineLevel(doc.h(), &here, u"level", 1), 0);
  // The page is closed here, so only pl_ClosePdf runs on the small stack.
  ASSERT_EQ(pl_ClosePage(doc.h(), 0), 0);
  struct Close {
    PL_HANDLE doc;
    // The -1 makes the assert fail if the thread never stores a result.
    int rc = -1;
  } close{doc.h()};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // A 128 KiB stack allows only a small frame per level at 3000 levels deep.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  auto* c = static_cast<Close*>(arg);
                  c->rc = pl_ClosePdf(c->doc);
                  return nullptr;
                },
                &close),
            0);
  // The join comes before rc is read. It also makes the thread's write to rc visible here.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(close.rc, 0);
  pptest::ExpectValidPdf(doc.path(), "");
  const std::string bytes = pptest::ReadFileBytes(doc.path());
  EXPECT_NE(bytes.find("/Count " + std::to_string(kDepth - 1)), std::string::npos);
}

TEST(Outline, AnItemBeforeAnyLevelStartsTheFirstLevel) {
  pptest::TempDir dir;
  Doc doc(dir, "first.pdf", {.user_password = "pw"});
  doc.NewPage();
  DestParams here = Page(0);
  // No level has been opened, so this first item starts the top level. The encrypted file is
  // dumped with the same user password.
  ASSERT_EQ(pl_AddOutline(doc.h(), &here, u"One", 0), 0);
  ASSERT_EQ(pl_AddOutline(doc.h(), &here, u"Two", 0), 0);
  doc.ClosePage();
  doc.CloseAndDump();
  EXPECT_EQ(OutlineDump(doc, "pw"), "One -> 1\nTwo -> 1\nroot count 2\ncount One -\ncount Two -\n");
}

TEST(Outline, LocalAndRemoteItemsWriteTheirActions) {
  pptest::TempDir dir;
  Doc doc(dir, "actions.pdf", {.level = PL_PDF15});
  doc.NewPage();
  // Kind 1 writes /XYZ with left 72 and top 720. Its zoom comes out null, printed as "None".
  DestParams xyz{1, {72, 720, 0, 0}, 1};
  DestParams remote{2, {0, 0, 0, 0}, 3};
  // A name is given, so the GoTo targets the named destination "Intro" rather than the page. The
  // colour and flag arguments come back as /C "1 0 0" and /F 2.
  ASSERT_EQ(pl_AddOutlineLevel_Local(doc.h(), u"named", 0, 1, 0, 0, 0, 2, "Intro", &xyz, 0), 0);
  ASSERT_EQ(pl_AddOutline_Local(doc.h(), u"xyz", 0, 0, 0, 1, 0, 0, nullptr, &xyz, 0), 0);
  // Action kind 1 is a GoToR. Its backslashed path is written with forward slashes, and remote
  // page 3 is written as index 2 with /Fit.
  ASSERT_EQ(pl_AddOutline_Remote(doc.h(), u"gotor", 0, 0, 0, 0, 0, 0, 1, u"C:\\dir\\b.pdf", nullptr, &remote,
                                 0, 1), 0);
  // Kinds 2 and 3 write /Launch and /URI actions. The last argument is written to /NewWindow,
  // which the expected output shows as False for 1 and True for 2.
  ASSERT_EQ(pl_AddOutline_Remote(doc.h(), u"launch", 0, 0, 0, 0, 0, 0, 2, u"run.exe", nullptr, nullptr, 0, 2),
            0);
  ASSERT_EQ(pl_AddOutline_Remote(doc.h(), u"uri", 0, 0, 0, 0, 0, 0, 3, u"https://a.example/", nullptr,
                                 nullptr, 0, 0), 0);
  // Registers the name that the first item's GoTo refers to.
  ASSERT_EQ(pl_SetNames(doc.h(), "Intro", &xyz), 0);
  doc.ClosePage();
  doc.CloseAndDump();
  auto out = PythonOut(R"(
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as p:
    it = p.Root.Outlines.First
    while True:
        a = it.get('/A')
        c = ' '.join('%g' % float(x) for x in it.C)
        f = int(it.F) if '/F' in it else 0
        if a is None: print(str(it.Title), c, f, 'none')
        elif a.S == '/GoTo':
            d = a.D
            print(str(it.Title), c, f, 'GoTo', str(d) if isinstance(d, pikepdf.String) else
                  ('page%d' % (p.pages.index(pikepdf.Page(d[0])) + 1)) + ' ' + ' '.join(str(x) for x in list(d)[1:]))
        elif a.S == '/GoToR':
            print(str(it.Title), c, f, 'GoToR', str(a.F.F), ' '.join(str(x) for x in a.D), bool(a.NewWindow))
        elif a.S == '/Launch':
            print(str(it.Title), c, f, 'Launch', str(a.F.F), bool(a.NewWindow))
        else:
            print(str(it.Title), c, f, 'URI', str(a.URI))
        if '/Next' not in it: break
        it = it.Next
)", doc.path());
  EXPECT_EQ(out,
            "named 1 0 0 2 GoTo Intro\n"
            "xyz 0 0 1 0 GoTo page1 /XYZ 72.000 720.000 None\n"
            "gotor 0 0 0 0 GoToR C:/dir/b.pdf 2 /Fit False\n"
            "launch 0 0 0 0 Launch run.exe True\n"
            "uri 0 0 0 0 URI https://a.example/\n");
}

TEST(Outline, PageChecksRefuseCallsAndFailTheClose) {
  pptest::TempDir dir;
  // OpenUnchecked gives a raw handle, so each refusal code can be seen directly.
  PL_HANDLE h = OpenUnchecked(dir, "refused.pdf");
  DestParams here = Page(0);
  DestParams negative = Page(-2);
  // No page is open yet, so the item is refused with 3030.
  EXPECT_EQ(pl_AddOutline(h, &here, u"no page open", 0), 3030);
  ASSERT_EQ(pl_CreatePage(h), 0);
  // A negative page is refused with 3030 when the item is added.
  EXPECT_EQ(pl_AddOutlineLevel_Local(h, u"negative", 0, 0, 0, 0, 0, 0, nullptr, &negative, 0), 3030);
  DestParams later = Page(5);
  // A page beyond the current one is accepted for now and checked when the document closes.
  EXPECT_EQ(pl_AddOutline(h, &later, u"page 5", 0), 0);
  ASSERT_EQ(pl_ClosePage(h, 0), 0);
  // Page 5 never came: its reference would point at a free object.
  EXPECT_EQ(pl_ClosePdf(h), 3030);
  // The handle is released even though the close failed.
  pl_Finish(&h);
}

// Byte order puts "B" (0x42) before "a" (0x61) before "n000"–"n064" (0x6e), which makes 67 names.
// The first leaf takes 64 of them, B, a and n000–n061, and the second takes n062–n064. The root
// holds only Kids, with no Limits.
TEST(NamedDestinations, NameTreeLeavesHold64NamesInByteOrder) {
  pptest::TempDir dir;
  Doc doc(dir, "names.pdf", {.user_password = "u"});
  doc.NewPage();
  doc.ClosePage();
  doc.NewPage();
  // Kind 1 with left 10 and top 500 shows in pdfinfo as "XYZ 10 500 null". Page 0 resolves to page
  // 2, the page being built.
  DestParams here{1, {10, 500, 0, 0}, 0};
  for (int i = 0; i < 65; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%03d", i);
    ASSERT_EQ(pl_SetNames(doc.h(), name, &here), 0);
  }
  DestParams first = Page(1);
  ASSERT_EQ(pl_SetNames(doc.h(), "B", &first), 0);
  ASSERT_EQ(pl_SetNames(doc.h(), "a", &first), 0);
  doc.ClosePage();
  doc.CloseAndDump();
  auto dests = pptest::RunCommand({"pdfinfo", "-upw", "u", "-dests", doc.path()});
  EXPECT_NE(dests.out.find("   1 [ Fit                     ] \"B\""), std::string::npos) << dests.out;
  EXPECT_NE(dests.out.find("   2 [ XYZ   10  500 null      ] \"n064\""), std::string::npos)
      << dests.out;
  auto tree = PythonOut(R"(
import sys, pikepdf
with pikepdf.open(sys.argv[1], password='u') as p:
    root = p.Root.Names.Dests
    print('root limits' if '/Limits' in root else 'root', len(root.Kids))
    for leaf in root.Kids:
        print(len(leaf.Names) // 2, str(leaf.Limits[0]), str(leaf.Limits[1]))
)", doc.path());
  EXPECT_EQ(tree, "root 2\n64 B n061\n3 n062 n064\n");
}

TEST(NamedDestinations, RefusedNamesAndAMissingPageFailTheClose) {
  pptest::TempDir dir;
  PL_HANDLE h = OpenUnchecked(dir, "names.pdf");
  DestParams here = Page(0);
  // No page is open yet, so the name is refused with 3032.
  EXPECT_EQ(pl_SetNames(h, "early", &here), 3032);
  EXPECT_EQ(pl_SetNames(h, nullptr, &here), 3027);
  EXPECT_EQ(pl_SetNames(h, "x", nullptr), 3027);
  ASSERT_EQ(pl_CreatePage(h), 0);
  EXPECT_EQ(pl_SetNames(h, "a", &here), 0);
  // Registering the same name again is refused with 3031.
  EXPECT_EQ(pl_SetNames(h, "a", &here), 3031);
  DestParams later = Page(2);
  // Page 2 is accepted here but never created, so the close fails with 3032.
  EXPECT_EQ(pl_SetNames(h, "later", &later), 0);
  ASSERT_EQ(pl_ClosePage(h, 0), 0);
  EXPECT_EQ(pl_ClosePdf(h), 3032);
  pl_Finish(&h);
}

TEST(LinkPages, ALinkToAPageThatNeverCameFailsTheClose) {
  pptest::TempDir dir;
  PL_HANDLE h = OpenUnchecked(dir, "link.pdf");
  ASSERT_EQ(pl_CreatePage(h), 0);
  ASSERT_EQ(pl_Annot_Bgn(h, 0, 0), 0);
  AnnotCommonParams common = Rect(10, 10, 50, 50);
  ASSERT_EQ(pl_Annot_SetCommData(h, &common), 0);
  DestParams later{2, {0, 0, 0, 0}, 3};
  // The link targets page 3, which never comes, so pl_ClosePdf reports 3033.
  ASSERT_EQ(pl_Annot_SetLocalLink(h, nullptr, &later), 0);
  pl_Annot_End(h);
  ASSERT_EQ(pl_ClosePage(h, 0), 0);
  EXPECT_EQ(pl_ClosePdf(h), 3033);
  pl_Finish(&h);
}

}  // namespace
