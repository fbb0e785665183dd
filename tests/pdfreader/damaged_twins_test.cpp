// Twins of small sound files, each damaged in one way: the reader refuses the step that
// meets the damage with a reason naming it (the object, the key and what was there), or
// reads the twin as its original.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "reader_fixtures.h"

namespace damaged_twins {

using FOLIANT::CFoliantPage;
using pptest::BuildPdf;

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
// BuildPdf numbers these bodies from 1 in the order passed, as the expected reasons show (page
// tree 2, page 3), so the fixed references 2 0 R and 4 0 R only hold when the catalog, page tree,
// page and contents come in that order; /Length 15 is the byte count of "0 0 m 10 10 l S".
const std::string kContents = "<< /Length 15 >>\nstream\n0 0 m 10 10 l S\nendstream";
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Every page built here names object 2 as its /Parent, so a twin must keep its page tree at object
// 2.
std::string Page(const std::string& entries) { return "<< /Type /Page /Parent 2 0 R " + entries + " >>"; }

// /Length is taken from data.size(), so it always matches: Stream("0 0 m 20 20 l S") gives /Length
// 15, and the newline before endstream lies outside the counted bytes. `entries` is spliced in
// after the length.
std::string Stream(const std::string& data, const std::string& entries = "") {
  return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data + "\nendstream";
}

// `text` with its first `from` replaced by `to`; the test fails when `from` is not there.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // EXPECT_NE is not fatal: when `from` is missing the unchanged text is returned, so the case
  // also runs on an undamaged twin and fails a second time on its outcome.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// An object's number and its text; each is written with generation 0.
struct Numbered {
  unsigned num;
  std::string body;
};

// One row of a cross-reference stream whose /W is [1 4 2].
std::string Row(int type, std::uint64_t field2, unsigned field3) {
  // Seven bytes, 1 + 4 + 2, to match /W [1 4 2]; field2 is written big-endian and only its low 32
  // bits are kept, so an offset of 0x1234 becomes 00 00 12 34.
  std::string row(7, '\0');
  row[0] = char(type);
  for (int i = 0; i < 4; ++i) row[std::size_t(1 + i)] = char((field2 >> (24 - 8 * i)) & 0xFF);
  row[5] = char((field3 >> 8) & 0xFF);
  row[6] = char(field3 & 0xFF);
  return row;
}

// A PDF 1.5 whose objects `packed` lie, uncompressed, in object stream 20 (`edit` may
// change their offsets) and whose objects `plain` lie in the file. A cross-reference
// stream, object 21 (/W [1 4 2], /Index [0 22]), lists every object; `hybrid`: a classic
// table lists the plain ones and names that stream in its /XRefStm.
std::string PackedPdf(const std::vector<Numbered>& plain, const std::vector<Numbered>& packed, bool hybrid,
                      const std::function<void(std::vector<std::size_t>&)>& edit = nullptr) {
  // The comment line of high bytes follows the header line.
  std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  // Numbers that no object uses, 8 to 19 here, keep type-0 rows; object 0's row is the head of the
  // free list, with generation 65535.
  std::vector<std::string> rows(22, Row(0, 0, 0));
  rows[0] = Row(0, 0, 65535);
  // File offsets by object number; 0 marks an object not written as plain text in the file.
  std::vector<std::size_t> at(22, 0);
  for (const Numbered& o : plain) {
    at[o.num] = out.size();
    out += std::to_string(o.num) + " 0 obj\n" + o.body + "\nendobj\n";
  }
  std::vector<std::size_t> offsets;
  std::string members;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    // Offsets count from the start of the members' data, and a member's row gives stream 20 with
    // its index in the stream, not a byte offset.
    offsets.push_back(members.size());
    members += packed[i].body + "\n";
    rows[packed[i].num] = Row(2, 20, unsigned(i));
  }
  // `edit` runs after the members are laid out and before the header is written, so the header
  // states the edited offsets while the members stay where they really are.
  if (edit) edit(offsets);
  std::string header;
  for (std::size_t i = 0; i < packed.size(); ++i)
    header += std::to_string(packed[i].num) + " " + std::to_string(offsets[i]) + " ";
  at[20] = out.size();
  out += "20 0 obj\n" + Stream(header + members, "/Type /ObjStm /N " + std::to_string(packed.size()) + " /First " +
                                                     std::to_string(header.size())) +
         "\nendobj\n";
  // Object 21's offset is recorded before it is written because its own row must be in the data it
  // carries.
  at[21] = out.size();
  for (unsigned n : {20u, 21u}) rows[n] = Row(1, at[n], 0);
  for (const Numbered& o : plain) rows[o.num] = Row(1, at[o.num], 0);
  std::string data;
  for (const std::string& row : rows) data += row;
  // 22 rows of 7 bytes give 154 bytes of data, the count the /W [1 2 2] case expects in its
  // reason: rows of 5 bytes would need 110.
  out += "21 0 obj\n" + Stream(data, "/Type /XRef /Size 22 /Index [0 22] /W [1 4 2] /Root 1 0 R") + "\nendobj\n";
  // Without `hybrid`, startxref points straight at the cross-reference stream.
  if (!hybrid) return out + "startxref\n" + std::to_string(at[21]) + "\n%%EOF\n";
  // The classic table follows the stream; startxref names it, and the stream is reached only
  // through /XRefStm.
  const std::size_t table = out.size();
  out += "xref\n0 22\n0000000000 65535 f \n";
  for (unsigned n = 1; n < 22; ++n) {
    char line[32];
    // Packed objects (type 2 rows) get free entries here, so a reader that ignores /XRefStm cannot
    // find the catalog or the pages; only objects 20 and 21 and the plain ones are in use.
    if (at[n] != 0 && (n >= 20 || rows[n][0] == 1)) std::snprintf(line, sizeof line, "%010zu 00000 n \n", at[n]);
    else std::snprintf(line, sizeof line, "0000000000 00000 f \n");
    out += line;
  }
  // The trailer's /XRefStm is the stream's offset, the value the damaged hybrid case moves 5 bytes
  // back.
  return out + "trailer\n<< /Size 22 /Root 1 0 R /XRefStm " + std::to_string(at[21]) + " >>\nstartxref\n" +
         std::to_string(table) + "\n%%EOF\n";
}

// Plain objects: the two pages' contents and the font; they stay outside the object stream.
const std::vector<Numbered> kPlain = {
    {5, Stream("BT /F1 12 Tf (Page one) Tj ET")}, {6, Stream("BT /F1 12 Tf (Page two) Tj ET")}, {7, kFont}};
// Both pages get their font only through the resources of the page tree, object 2, so reading
// either page's resources goes through a packed object.
const std::vector<Numbered> kPacked = {
    {1, kCatalog},
    {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 7 0 R >> >> >>"},
    {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
    {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"}};

// A file of two revisions: the update gives object 4 new contents; `prev` is written as
// the update's /Prev (-1: the earlier table's offset, -2: the update table's own).
std::string UpdatedPdf(long prev) {
  // base_table is the offset of the last "xref" keyword in the base, the table the update's /Prev
  // is meant to name.
  const std::string base = BuildPdf({kCatalog, kPages, Page("/Contents 4 0 R"), kContents});
  const std::size_t base_table = base.rfind("\nxref\n") + 1;
  // The update starts right where the base ends, so the new object 4 lies at base.size().
  const std::size_t object = base.size();
  std::string update = "4 0 obj\n" + Stream("0 0 m 20 20 l S") + "\nendobj\n";
  // The update's table follows object 4; startxref names this offset.
  const std::size_t table = base.size() + update.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object);
  // Two subsections: object 0's free entry and object 4 alone.
  update += "xref\n0 1\n0000000000 65535 f \n4 1\n" + std::string(entry);
  // -1 and -2 select the earlier or the update's own table; any other value is written as it
  // stands.
  const long named = prev == -1 ? long(base_table) : prev == -2 ? long(table) : prev;
  update += "trailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(named) + " >>\nstartxref\n" +
            std::to_string(table) + "\n%%EOF\n";
  return base + update;
}

// The step that refused a file, its code and reason; step "" and the last page's
// contents when every step of every page succeeded.
struct Outcome {
  std::string step;
  int rc = 0;
  std::string detail;
};

// Steps run in order, page by page; the first nonzero code ends the read with its step name and
// the reader's detail: the source's for init, the page's for the rest. setStartObjNo and
// getPageRes both report as "resources". Only the last page's contents are kept, and a file with
// no pages returns step "" with empty contents.
Outcome ReadAll(const std::string& path) {
  CFoliantPage reader(path.c_str());
  if (int rc = reader.init()) return {"open", rc, reader.getSourceFaultDetail()};
  std::string contents;
  for (unsigned page = 1; page <= reader.getPageCount(); ++page) {
    // `out` is reused by getPageRes and getPageContents; only the contents result is read.
    const std::string* out = nullptr;
    if (int rc = reader.setPageNo(page)) return {"select", rc, reader.getPageFaultDetail()};
    if (int rc = reader.setStartObjNo(100)) return {"resources", rc, reader.getPageFaultDetail()};
    if (int rc = reader.getPageRes(&out)) return {"resources", rc, reader.getPageFaultDetail()};
    if (int rc = reader.getPageContents(&out)) return {"contents", rc, reader.getPageFaultDetail()};
    contents = *out;
  }
  return {"", 0, contents};
}

TEST(DamagedTwinsTest, EachDamageIsRefusedWhereItIsMetWithItsCauseOrReadAsTheOriginal) {
  using FOLIANT::kReaderBadObject;
  using FOLIANT::kReaderBadStructure;
  // Page two's contents as the reader returns them, with a trailing carriage return that the
  // stream data lacks.
  const std::string last_page = "BT /F1 12 Tf (Page two) Tj ET\r";
  const std::string packed = PackedPdf(kPlain, kPacked, false);
  const std::string hybrid = PackedPdf(kPlain, kPacked, true);
  // The first "21 0 obj" is the cross-reference stream, so this is the value hybrid's /XRefStm
  // holds.
  const std::size_t stm_at = hybrid.find("21 0 obj");
  // The last "xref" in an update file is the update's own table, whose offset the /Prev cases
  // expect in their reasons.
  const std::string update_table = std::to_string(UpdatedPdf(-1).rfind("\nxref\n") + 1);
  const std::string base = BuildPdf({kCatalog, kPages, Page("/Contents 4 0 R"), kContents});
  // 30 bytes past the start of the base's table keyword: a /Prev that lands inside the earlier
  // table rather than at a section's start.
  const std::string middle = std::to_string(base.rfind("\nxref\n") + 31);
  // For a refusal, `detail` need only occur in the reason, so it may stop mid-sentence before
  // values that the file's layout decides.
  const struct {
    const char* name;
    std::string bytes;
    std::string step;  // "" for a twin read as its original
    int rc;
    std::string detail;  // the reason holds this; the contents of the last page for a success
  } kCases[] = {
      // Resources and contents of the wrong kind.
      {"resources a number", BuildPdf({kCatalog, kPages, Page("/Resources 5 /Contents 4 0 R"), kContents}),
       "resources", kReaderBadObject, "object 3 0: its /Resources is the number 5, not a dictionary"},
      {"resources an array", BuildPdf({kCatalog, kPages, Page("/Resources [ /Font ] /Contents 4 0 R"), kContents}),
       "resources", kReaderBadObject, "object 3 0: its /Resources is the array [/Font], not a dictionary"},
      {"inherited resources a number",
       BuildPdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources 5 >>", Page("/Contents 4 0 R"),
                 kContents}),
       "resources", kReaderBadObject, "object 3 0: its inherited /Resources is the number 5, not a dictionary"},
      {"resources naming a stream", BuildPdf({kCatalog, kPages, Page("/Resources 4 0 R /Contents 4 0 R"), kContents}),
       "resources", kReaderBadObject, "object 3 0: its /Resources names object 4 0, a stream, not a dictionary"},
      {"font category a number",
       BuildPdf({kCatalog, kPages, Page("/Resources << /Font 7 >> /Contents 4 0 R"), kContents}),
       "resources", kReaderBadObject, "object 3 0: its /Resources /Font is the number 7, not a dictionary"},
      {"font a number",
       BuildPdf({kCatalog, kPages, Page("/Resources << /Font << /F1 7 >> >> /Contents 4 0 R"), kContents}),
       "resources", kReaderBadObject, "object 3 0: its /Resources /Font /F1 is the number 7, not a dictionary"},
      {"font a stream",
       BuildPdf({kCatalog, kPages, Page("/Resources << /Font << /F1 4 0 R >> >> /Contents 4 0 R"), kContents}),
       "resources", kReaderBadObject,
       "object 3 0: its /Resources /Font /F1 names object 4 0, a stream, not a dictionary"},
      {"font in an indirect category a number",
       BuildPdf({kCatalog, kPages, Page("/Resources 5 0 R /Contents 4 0 R"), kContents, "<< /Font 6 0 R >>",
                 "<< /F1 7 >>"}),
       "resources", kReaderBadObject, "object 6 0: its /F1 is the number 7, not a dictionary"},
      {"contents naming a font", BuildPdf({kCatalog, kPages, Page("/Contents 4 0 R"), kFont}), "contents",
       kReaderBadObject, "object 3 0: its /Contents names object 4 0, a /Font dictionary, not a stream"},
      {"contents naming the page", BuildPdf({kCatalog, kPages, Page("/Contents 3 0 R")}), "contents",
       kReaderBadObject, "object 3 0: its /Contents names object 3 0, a /Page dictionary, not a stream"},
      {"contents a number", BuildPdf({kCatalog, kPages, Page("/Contents 7")}), "contents", kReaderBadObject,
       "object 3 0: its /Contents is the number 7, not a stream"},
      {"contents a string", BuildPdf({kCatalog, kPages, Page("/Contents (0 0 m S)")}), "contents", kReaderBadObject,
       "object 3 0: its /Contents is a string, not a stream"},
      {"contents array naming a font", BuildPdf({kCatalog, kPages, Page("/Contents [5 0 R 4 0 R]"), kFont, kContents}),
       "contents", kReaderBadObject, "object 3 0: its /Contents names object 4 0, a /Font dictionary, not a stream"},
      // A name that is no text is shown as PDF writes it.
      {"contents naming a dictionary typed with a control byte",
       BuildPdf({kCatalog, kPages, Page("/Contents 4 0 R"), "<< /Type /Fo#01nt >>"}), "contents", kReaderBadObject,
       "object 3 0: its /Contents names object 4 0, a /Fo#01nt dictionary, not a stream"},
      {"font under a name of high bytes a number",
       BuildPdf({kCatalog, kPages, Page("/Resources << /Font << /F#C3#A9#20 7 >> >> /Contents 4 0 R"), kContents}),
       "resources", kReaderBadObject, "object 3 0: its /Resources /Font /F#C3#A9#20 is the number 7, not a dictionary"},
      // Kids without /Type.
      {"untyped catalog among the kids",
       BuildPdf({"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [1 0 R 3 0 R] /Count 2 >>", Page("/Contents 4 0 R"),
                 kContents}),
       "open", kReaderBadStructure, "object 1 0 of its page tree is neither a page nor a /Pages node"},
      {"untyped graphics state among the kids",
       BuildPdf({kCatalog, "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 2 >>", Page("/Contents 4 0 R"), kContents,
                 "<< /LW 2 >>"}),
       "open", kReaderBadStructure, "object 5 0 of its page tree is neither a page nor a /Pages node"},
      {"untyped kid with contents", BuildPdf({kCatalog, kPages, "<< /Contents 4 0 R >>", kContents}), "", 0,
       "0 0 m 10 10 l S\r"},
      // Object streams whose offsets do not hold.
      {"object stream sound", packed, "", 0, last_page},
      {"object stream members swapped",
       PackedPdf(kPlain, kPacked, false, [](std::vector<std::size_t>& o) { std::swap(o[2], o[3]); }), "open",
       kReaderBadObject, "which cannot be read: its offsets do not rise: its member 4 (object 4) lies at "},
      {"object stream offset past its data",
       PackedPdf(kPlain, kPacked, false, [](std::vector<std::size_t>& o) { o[3] = 9999; }), "open",
       kReaderBadObject, "the offset of its member 4 (object 4), 9999, lies past its members' data (/First "},
      // MediaBoxes that are there but malformed.
      {"media box of three numbers",
       BuildPdf({kCatalog, kPages, Page("/MediaBox [0 0 300] /Contents 4 0 R"), kContents}),
       "select", kReaderBadObject, "object 3 0: its /MediaBox is the array [0 0 300], not a rectangle of four numbers"},
      {"media box with names",
       BuildPdf({kCatalog, kPages, Page("/MediaBox [0 0 /A /B] /Contents 4 0 R"), kContents}), "select",
       kReaderBadObject, "object 3 0: its /MediaBox is the array [0 0 /A /B], not a rectangle of four numbers"},
      {"inherited media box damaged",
       BuildPdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300] >>", Page("/Contents 4 0 R"),
                 kContents}),
       "select", kReaderBadObject,
       "object 3 0: its inherited /MediaBox is the array [0 0 300], not a rectangle of four numbers"},
      // Cross-reference data that do not hold, named rather than their consequence.
      {"hybrid file sound", hybrid, "", 0, last_page},
      {"hybrid file's /XRefStm 5 bytes off",
       Replaced(hybrid, "/XRefStm " + std::to_string(stm_at), "/XRefStm " + std::to_string(stm_at - 5)), "open",
       kReaderBadObject,
       "its catalog, object 1 0, cannot be read: it has no cross-reference entry in use, as the cross-reference "
       "table at byte " + std::to_string(hybrid.rfind("\nxref\n") + 1) + " gives /XRefStm " +
           std::to_string(stm_at - 5) + ", where the file holds "},
      {"update sound", UpdatedPdf(-1), "", 0, "0 0 m 20 20 l S\r"},
      {"/Prev naming its own table", UpdatedPdf(-2), "open", kReaderBadObject,
       "its catalog, object 1 0, cannot be read: it has no cross-reference entry in use, as the cross-reference "
       "section at byte " + update_table + " gives /Prev " + update_table + ", a section read before"},
      {"/Prev naming the middle of the earlier table", UpdatedPdf(std::stol(middle)), "open", kReaderBadObject,
       "it has no cross-reference entry in use, as the cross-reference section at byte " + update_table +
           " gives /Prev " + middle + ", where the file holds "},
      {"xref stream /W [1 2 2]", Replaced(packed, "/W [1 4 2]", "/W [1 2 2]"), "open", kReaderBadObject,
       "its cross-reference stream, object 21 0: its /W, the array [1 2 2], gives rows of 5 bytes, and its 154 bytes "
       "of data are not the 22 rows its /Index names"},
      {"xref stream /W [0 4 2]", Replaced(packed, "/W [1 4 2]", "/W [0 4 2]"), "open", kReaderBadObject,
       "its cross-reference stream, object 21 0: its /W, the array [0 4 2], gives rows of 6 bytes"},
      {"xref stream /Index shifted", Replaced(packed, "/Index [0 22]", "/Index [1 22]"), "open", kReaderBadObject,
       "its cross-reference stream, object 21 0: its /Index starts a subsection at 1 with the head of its free "
       "list, object 0's entry"},
      {"table subsection from 1", Replaced(base, "xref\n0 5", "xref\n1 5"), "", 0, "0 0 m 10 10 l S\r"},
      // Filter data without their end marker end with the stream.
      {"ASCII85 without its end",
       BuildPdf({kCatalog, kPages, Page("/Contents 4 0 R"), Stream("0H`%lD'1Pe+>GPmC`lX", "/Filter /ASCII85Decode")}),
       "", 0, "0 0 m 10 10 l S\r"},
  };
  // Every case is written to the same path in one directory and read afresh.
  pptest::TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = ReadAll(pptest::WriteFileBytes(dir, "twin.pdf", c.bytes));
    // The reader's detail is printed on a mismatch, so a refusal at the wrong step shows its
    // reason.
    EXPECT_EQ(outcome.step, c.step) << outcome.detail;
    EXPECT_EQ(outcome.rc, c.rc) << outcome.detail;
    // A success compares the contents exactly; a refusal checks only that the expected text is
    // found within the reason.
    if (c.step.empty()) {
      EXPECT_EQ(outcome.detail, c.detail);
    } else {
      EXPECT_NE(outcome.detail.find(c.detail), std::string::npos) << outcome.detail;
    }
  }
}

}  // namespace
