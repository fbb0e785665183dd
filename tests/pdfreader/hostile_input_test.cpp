// Crafted and damaged sources: every one gives a code or an empty result, never a
// crash, a hang or a huge allocation (the sanitizers judge the rest).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "reader_fixtures.h"
#include "source_file.h"
#include "win/private_folder.h"

namespace {

using FOLIANT::CFoliantPage;
using FOLIANT::CSourFile;
using pptest::BuildPdf;

// These three objects fill slots 1 to 3 of nearly every file built here. The catalog points at
// page tree 2, whose single kid is page 3. The page's contents are object 4, which each case
// supplies itself along with anything it numbers after it. Error texts such as "object 4 0" show
// that BuildPdf numbers objects in the order it is given them.
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>";

// Opens the bytes, selects every page and asks for everything; the codes it met.
std::vector<int> Exercise(const std::string& bytes) {
  // Codes are kept in call order, so front() is always the OpenData result, and the tests compare
  // only that. The later entries exist so the decoder still runs on every page stream without a
  // test having to inspect each code.
  std::vector<int> codes;
  CSourFile source("memory");
  // OpenData parses the bytes in memory, with no file involved. A nonzero result returns at once,
  // so pages() and Resolve are never called on a source that failed to open.
  codes.push_back(source.OpenData(bytes));
  if (codes.back() != 0) return codes;
  // The exported class reads files; the same steps run here on the parsed source.
  for (std::size_t i = 0; i < source.pages().size() && i < 50; ++i) {
    // Resolve turns a reference into the object it names. With at most 50 pages visited, a page
    // tree claiming a million kids stays cheap.
    FOLIANT::PdfObject contents = source.Resolve(source.pages()[i].dict().Get("Contents"));
    std::string decoded;
    // Only a stream is decoded. A contents array, such as the cycle case's [4 0 R 5 0 R 4 0 R],
    // adds no code here, so this path exercises the parser and the single-stream decoder alone.
    if (contents.kind == FOLIANT::ObjKind::kStream) codes.push_back(source.DecodeStream(contents, decoded));
  }
  return codes;
}

// What the exported class made of a file: the first code met (0 when every call
// succeeded), the page count, and the contents of the last page read.
struct Outcome {
  // rc holds the first nonzero code, because ReadAll returns the moment a call fails. A zero means
  // every call on every page visited succeeded.
  int rc = 0;
  // pages stays 0 when init fails, since the count is asked only after a successful init.
  unsigned pages = 0;
  // contents is overwritten on each page, so it holds the last page's decoded contents only,
  // including the CR the reader appends to each stream.
  std::string contents;
};

Outcome ReadAll(const std::string& bytes, const pptest::TempDir& dir) {
  // Every call writes the same name inside dir, so each case replaces the last one's file. If
  // fopen fails, nothing is written and the previous bytes stay in place.
  const std::string path = dir.file("crafted.pdf");
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  Outcome outcome;
  CFoliantPage reader(path.c_str());
  // The assignment inside each condition both records the code and decides the early return. The
  // outcome then carries exactly the call that failed.
  if ((outcome.rc = reader.init()) != 0) return outcome;
  outcome.pages = reader.getPageCount();
  // getPageCount is asked on each round, and the loop stops at page 50 even if the file claims
  // more pages.
  for (unsigned page = 1; page <= reader.getPageCount() && page <= 50; ++page) {
    if ((outcome.rc = reader.setPageNo(page)) != 0) return outcome;
    const std::string* out = nullptr;
    // Calls run in the same order ContentsRefusal uses: select the page, set the start object
    // number, take the resources, then the contents.
    if ((outcome.rc = reader.setStartObjNo(100)) != 0) return outcome;
    if ((outcome.rc = reader.getPageRes(&out)) != 0) return outcome;
    if ((outcome.rc = reader.getPageContents(&out)) != 0) return outcome;
    // out is dereferenced only after getPageContents returned 0. On any failure the function has
    // already returned.
    outcome.contents = *out;
  }
  return outcome;
}

// Only the code is kept, for cases that never look at pages or contents.
int OpenAndRead(const std::string& bytes, const pptest::TempDir& dir) { return ReadAll(bytes, dir).rc; }

// What getPageContents of page 1 answered, and the reason the reader gave, once the page
// was selected and the rest of it copied; {-1, why} when a step before it failed.
using Refusal = std::pair<int, std::string>;
// A fresh reader is made on each call, so the fault detail read back belongs to this file alone.
Refusal ContentsRefusal(const std::string& path) {
  CFoliantPage reader(path.c_str());
  const std::string* out = nullptr;
  // The || chain short-circuits at the first failing step. getPageFaultDetail then reports that
  // step's reason, and -1 marks that getPageContents was never reached.
  if (reader.init() != 0 || reader.setPageNo(1) != 0 || reader.setStartObjNo(100) != 0 ||
      reader.getPageRes(&out) != 0)
    return {-1, "the page was refused before its contents: " + reader.getPageFaultDetail()};
  // A braced list evaluates left to right, so the detail is read after getPageContents has had the
  // chance to set it.
  return {reader.getPageContents(&out), reader.getPageFaultDetail()};
}

TEST(HostileInputTest, WellFormedBaselineReadsItsPage) {
  pptest::TempDir dir;
  // /Length 8 counts exactly "0 0 m S\n": seven characters and the newline. The stream's declared
  // and real sizes therefore agree.
  const std::string pdf = BuildPdf({kCatalog, kPages, kPage, "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream"});
  EXPECT_EQ(OpenAndRead(pdf, dir), 0);
}

TEST(HostileInputTest, CyclesEndWithACode) {
  // Each cycle is cut where it closes: the page is read with what the cut leaves, as
  // other readers do, and the result says so.
  pptest::TempDir dir;
  // The expected contents end in "\r" whenever a stream was read. An empty string means no
  // contents stream was read at all, as for the array cycle and the pages without /Contents.
  const struct {
    const char* name;
    std::vector<std::string> objects;
    std::string trailer;
    unsigned pages;
    std::string contents;
  } kCases[] = {
      {"length cycle", {kCatalog, kPages, kPage, "<< /Length 5 0 R >>\nstream\nq Q\nendstream", "4 0 R"}, "", 1, "q Q\r"},
      {"length self", {kCatalog, kPages, kPage, "<< /Length 4 0 R >>\nstream\nq Q\nendstream"}, "", 1, "q Q\r"},
      {"contents cycle", {kCatalog, kPages, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", "[4 0 R 5 0 R 4 0 R]", "5 0 R"}, "", 1, ""},
      {"resources chain", {kCatalog, kPages, "<< /Type /Page /Parent 2 0 R /Resources 4 0 R >>", "5 0 R", "4 0 R"}, "", 1, ""},
      {"dependency cycle", {kCatalog, kPages, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /X 4 0 R >> >> >>", "<< /A 5 0 R >>", "<< /B 4 0 R /P 3 0 R >>"}, "", 1, ""},
      {"prev self", {kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream"}, "/Prev 0", 1, "\r"},
      {"huge prev", {kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream"}, "/Prev 99999999999", 1, "\r"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The second argument to BuildPdf adds entries to the trailer; here it carries the /Prev
    // cases.
    const std::string pdf = BuildPdf(c.objects, c.trailer);
    const Outcome outcome = ReadAll(pdf, dir);
    EXPECT_EQ(outcome.rc, 0);
    EXPECT_EQ(outcome.pages, c.pages);
    EXPECT_EQ(outcome.contents, c.contents);
    // The in-memory parse must accept every cycle too, not only the exported class.
    EXPECT_EQ(Exercise(pdf).front(), 0);
  }
}

TEST(HostileInputTest, PrevChainThatReturnsToItselfIsReadOnce) {
  std::string pdf = BuildPdf({kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream"});
  // Point /Prev at the section itself.
  const std::size_t xref = pdf.rfind("xref\n");
  // Inserting just before the ">>" that precedes startxref puts /Prev inside the trailer
  // dictionary. OpenData must then stop following the chain instead of looping, and still find the
  // single page.
  pdf.insert(pdf.rfind(">>\nstartxref"), "/Prev " + std::to_string(xref) + " ");
  CSourFile source("memory");
  EXPECT_EQ(source.OpenData(pdf), 0);
  EXPECT_EQ(source.pages().size(), 1u);
}

TEST(HostileInputTest, HugeSizesAreCheckedAgainstTheData) {
  pptest::TempDir dir;
  // This prefix holds the header and the catalog as object 1. Each xref-stream case appends object
  // 2 right after it, so startxref, set to the prefix's size, lands exactly on that stream.
  const std::string xref_stream_head = "%PDF-1.5\n1 0 obj\n" + kCatalog + "\nendobj\n";
  using FOLIANT::kReaderBadFilterData;
  using FOLIANT::kReaderBadObject;
  using FOLIANT::kReaderBadStructure;
  // A huge or negative /Length still yields "q Q": the stream is read from its data, not from the
  // claimed size. The objstm case swaps BuildPdf's nine-byte "%PDF-1.4\n" for a 1.5 header. The
  // deep-nesting cases must end with a code rather than exhaust the stack.
  const struct {
    const char* name;
    std::string bytes;
    int rc;                // of the exported class, the first code met
    std::string contents;  // when rc is 0
  } kCases[] = {
      {"huge length", BuildPdf({kCatalog, kPages, kPage, "<< /Length 9999999999999 >>\nstream\nq Q\nendstream"}), 0, "q Q\r"},
      {"negative length", BuildPdf({kCatalog, kPages, kPage, "<< /Length -5 >>\nstream\nq Q\nendstream"}), 0, "q Q\r"},
      {"huge xref count", "%PDF-1.4\nxref\n0 4000000000\n0000000000 65535 f \ntrailer\n<< /Root 1 0 R >>\nstartxref\n9\n%%EOF", kReaderBadStructure, ""},
      // Numbered from 2^63 - 1: the check of first + count cannot itself overflow.
      {"xref subsection from 2^63", "%PDF-1.4\nxref\n9223372036854775807 1\n0000000010 00000 n \ntrailer\n<< /Root 1 0 R >>\nstartxref\n9\n%%EOF", kReaderBadStructure, ""},
      {"huge W", xref_stream_head + "2 0 obj\n<< /Type /XRef /W [1 99 1] /Size 3 /Root 1 0 R /Length 3 >>\nstream\nabc\nendstream\nendobj\nstartxref\n" + std::to_string(xref_stream_head.size()) + "\n%%EOF", kReaderBadStructure, ""},
      {"zero W", xref_stream_head + "2 0 obj\n<< /Type /XRef /W [0 0 0] /Size 3 /Root 1 0 R /Length 3 >>\nstream\nabc\nendstream\nendobj\nstartxref\n" + std::to_string(xref_stream_head.size()) + "\n%%EOF", kReaderBadStructure, ""},
      {"xref stream subsection from 2^63", xref_stream_head + "2 0 obj\n<< /Type /XRef /W [1 2 1] /Size 3 /Index [9223372036854775807 2] /Root 1 0 R /Length 8 >>\nstream\n\x01\x00\x09\x00\x01\x00\x11\x00\nendstream\nendobj\nstartxref\n" + std::to_string(xref_stream_head.size()) + "\n%%EOF", kReaderBadStructure, ""},
      {"huge Size and Index", xref_stream_head + "2 0 obj\n<< /Type /XRef /W [1 2 1] /Size 4000000000 /Index [0 4000000000 5 999999999] /Root 1 0 R /Length 8 >>\nstream\n\x01\x00\x09\x00\x01\x00\x11\x00\nendstream\nendobj\nstartxref\n" + std::to_string(xref_stream_head.size()) + "\n%%EOF", kReaderBadStructure, ""},
      {"huge objstm N", "%PDF-1.5\n" + BuildPdf({kCatalog, kPages, kPage, "<< /Type /ObjStm /N 2000000000 /First 2000000000 /Length 3 >>\nstream\n1 0\nendstream"}).substr(9), 0, "1 0\r"},
      {"deep nesting", BuildPdf({kCatalog, kPages, "<< /Type /Page /Parent 2 0 R /Resources " + std::string(200000, '[') + " >>", "<< /Length 0 >>\nstream\n\nendstream"}), kReaderBadStructure, ""},
      {"deep dictionaries", BuildPdf({kCatalog, kPages, "<< /Type /Page /Parent 2 0 R /Resources 4 0 R >>", [] { std::string s; for (int i = 0; i < 20000; ++i) s += "<< /A "; return s; }()}), kReaderBadObject, ""},
      {"huge predictor columns", BuildPdf({kCatalog, kPages, kPage, "<< /Length 3 /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2147483647 /Colors 32 /BitsPerComponent 16 >> >>\nstream\nabc\nendstream"}), kReaderBadFilterData, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = ReadAll(c.bytes, dir);
    EXPECT_EQ(outcome.rc, c.rc);
    // Contents are compared only for cases the reader accepts. A refused case leaves them empty.
    if (c.rc == 0) {
      EXPECT_EQ(outcome.contents, c.contents);
    }
    // The parse alone fails exactly when the class's init does.
    EXPECT_EQ(Exercise(c.bytes).front(), c.rc == kReaderBadStructure ? c.rc : 0);
  }
}

// Deflated zeros, compressed piece by piece so that making the bomb costs no memory.
std::string DeflatedZeros(std::size_t size) {
  // Zero-initialising the z_stream leaves zalloc, zfree and opaque null, which makes zlib use its
  // default allocator. The init code goes unchecked.
  z_stream z{};
  deflateInit(&z, 9);
  // The same 1 MiB of zeros is fed as every piece of input. Memory therefore stays at that buffer
  // plus the compressed output, however large size is.
  const std::string zeros(1 << 20, '\0');
  std::string out;
  unsigned char block[1 << 16];
  // left counts the zeros still to feed. For 200 MiB that gives 200 pieces of 1 MiB, the last one
  // sent with Z_FINISH.
  for (std::size_t left = size; ; ) {
    const std::size_t piece = std::min(left, zeros.size());
    // zlib's next_in is not const in its default interface. deflate only reads through it, so the
    // const_cast does not change the shared buffer.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = uInt(piece);
    left -= piece;
    // Earlier pieces use Z_NO_FLUSH so deflate can keep compressing across pieces. Only the last
    // piece ends the stream.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    // Output is drained 64 KiB at a time. A full block (avail_out 0) means deflate may hold more,
    // so it is called again with the same flush.
    do {
      z.next_out = block;
      z.avail_out = sizeof block;
      rc = deflate(&z, flush);
      // Only the bytes deflate wrote are appended: the block size minus what is left in avail_out.
      out.append(reinterpret_cast<const char*>(block), sizeof block - z.avail_out);
    } while (z.avail_out == 0);
    // The outer loop ends after the final piece. With size 0 the first piece is empty and Z_FINISH
    // runs at once, yielding an empty deflate stream.
    if (rc == Z_STREAM_END || left == 0) break;
  }
  // deflateEnd releases zlib's internal state. The returned string is all that survives.
  deflateEnd(&z);
  return out;
}

TEST(HostileInputTest, DecodedDataStopAtAnAbsoluteCeiling) {
  // 200 MiB of zeros in about 200 KB: within the ratio to the file's size, beyond the
  // ceiling every file shares.
  pptest::TempDir dir;
  // 200 << 20 is 209,715,200 zero bytes, which decode far beyond the ceiling asserted below.
  const std::string bomb = DeflatedZeros(std::size_t(200) << 20);
  const std::string pdf = BuildPdf({kCatalog, kPages, kPage,
                                    "<< /Length " + std::to_string(bomb.size()) + " /Filter /FlateDecode >>\nstream\n" +
                                        bomb + "\nendstream"});
  CSourFile source("memory");
  ASSERT_EQ(source.OpenData(pdf), 0);
  // 128 << 20 is 134,217,728 bytes, the same limit the next test's refusal text names.
  EXPECT_LE(source.decode_cap(), std::size_t(128) << 20);
  // Opening succeeds, since decoding is not part of OpenData. The exported class meets the bomb
  // when it asks for the page's contents.
  EXPECT_EQ(OpenAndRead(pdf, dir), FOLIANT::kReaderBadFilterData);
}

// Contents that decode past the ceiling are refused at getPageContents alone, which says
// which object, which filter and what limit.
TEST(HostileInputTest, ContentsPastTheCeilingNameTheirObjectFilterAndLimit) {
  pptest::TempDir dir;
  std::string runs;
  // Runs of 128 zeros, two bytes each: 134 MiB from a file of about 2 MiB.
  for (std::size_t i = 0; i < (std::size_t(134) << 20) / 128; ++i) runs += std::string("\x81\x00", 2);
  const struct {
    const char* filter;
    std::string data;
  } kCases[] = {{"FlateDecode", DeflatedZeros(std::size_t(200) << 20)}, {"RunLengthDecode", runs}};
  // Both filters must hit the same ceiling. The RunLength data end without the 0x80 marker, which
  // the decoder accepts as the end of the data.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.filter);
    const std::string pdf =
        BuildPdf({kCatalog, kPages, kPage,
                  "<< /Length " + std::to_string(c.data.size()) + " /Filter /" + c.filter + " >>\nstream\n" + c.data +
                      "\nendstream"});
    // In each "\x81\x00" pair, 0x81 repeats the next byte 257 - 129 = 128 times. So 1,097,728
    // pairs (2,195,456 bytes) decode to 140,509,184 bytes, past 134,217,728. Matching the whole
    // pair also proves that no earlier step returned -1.
    EXPECT_EQ(ContentsRefusal(pptest::WriteFileBytes(dir, "bomb.pdf", pdf)),
              Refusal({FOLIANT::kReaderBadFilterData, "object 4 0: its /" + std::string(c.filter) +
                                                          " data decode past the reader's limit of 134217728 bytes"}));
  }
}

TEST(HostileInputTest, AMillionKidsOpenWithoutACopyPerKid) {
  // One page named a million times is a million pages sharing one dictionary.
  std::string kids;
  // Each "3 0 R " is six bytes, so a million of them fill exactly the 6,000,000 reserved.
  kids.reserve(6000000);
  for (int i = 0; i < 1000000; ++i) kids += "3 0 R ";
  // The /MediaBox sits on the /Pages node, so the shared page inherits it.
  const std::string pdf = BuildPdf({kCatalog, "<< /Type /Pages /Kids [" + kids + "] /Count 1000000 /MediaBox [0 0 10 10] >>",
                                    kPage, "<< /Length 0 >>\nstream\n\nendstream"});
  CSourFile source("memory");
  ASSERT_EQ(source.OpenData(pdf), 0);
  // pages() holds one entry per kid listed, even though every entry names object 3.
  ASSERT_EQ(source.pages().size(), 1000000u);
  EXPECT_EQ(source.pages().back().id, (FOLIANT::ObjectId{3, 0}));
  // The first and last entries compare equal in their object field, so all million share what was
  // parsed for object 3.
  EXPECT_EQ(source.pages().front().object, source.pages().back().object);
}

// A one-page file whose /Encrypt dictionary holds `entries`.
std::string EncryptedPdf(const std::string& entries) {
  // The /Encrypt dictionary is object 5. The trailer's /ID gives a 16-byte first identifier and a
  // one-byte second one.
  return BuildPdf({kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream", "<< " + entries + " >>"},
                  "/Encrypt 5 0 R /ID [<00112233445566778899aabbccddeeff> <00>]");
}

// /O and /U are the 32-byte strings the standard handler uses for revisions 2 to 4. Cases append
// /Filter, /V, /R and any lengths or crypt filters.
const std::string kSoundKeys = "/O (" + std::string(32, 'o') + ") /U (" + std::string(32, 'u') + ") /P -4 ";

TEST(HostileInputTest, BadEncryptLengthsAreRefused) {
  const std::string o(32, 'o'), u(32, 'u');
  const std::string ok_keys = "/Filter /Standard " + kSoundKeys;
  // Lengths 39 and 41 bracket the 40-bit minimum, 4096 is far above 128, and a negative value is
  // no key length at all. Every case must fail OpenData with kReaderBadStructure.
  const struct {
    const char* name;
    std::string entries;
  } kCases[] = {
      {"length 39", ok_keys + "/V 2 /R 3 /Length 39"},
      {"length 41", ok_keys + "/V 2 /R 3 /Length 41"},
      {"length 4096", ok_keys + "/V 2 /R 3 /Length 4096"},
      {"length negative", ok_keys + "/V 2 /R 3 /Length -128"},
      {"short O", "/Filter /Standard /O (short) /U (" + u + ") /P -4 /V 1 /R 2"},
      {"no U", "/Filter /Standard /O (" + o + ") /P -4 /V 1 /R 2"},
      {"revision 6", ok_keys + "/V 5 /R 6"},
      // Values from the file are checked before they are narrowed or multiplied.
      {"revision past 32 bits", ok_keys + "/V 1 /R 4294967298"},
      {"crypt filter length near -2^63", ok_keys + "/V 4 /R 4 /CF << /StdCF << /CFM /V2 /Length -9223372036854775807 >> >> "
                                                  "/StmF /StdCF /StrF /StdCF"},
      {"other handler", "/Filter /Other /O (" + o + ") /U (" + u + ") /P -4 /V 1 /R 2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSourFile source("memory");
    EXPECT_EQ(source.OpenData(EncryptedPdf(c.entries)), FOLIANT::kReaderBadStructure);
  }
}

// A source the reader refuses says why: the fault, and what was found where it looked.
TEST(HostileInputTest, EachRefusalNamesItsFaultAndWhatWasFound) {
  pptest::TempDir dir;
  // files numbers each written file case1.pdf, case2.pdf and so on, so no case overwrites
  // another's file.
  int files = 0;
  auto file = [&](const std::string& bytes) {
    return pptest::WriteFileBytes(dir, "case" + std::to_string(++files) + ".pdf", bytes);
  };
  auto encrypted = [&](const std::string& entries) { return file(EncryptedPdf(kSoundKeys + entries)); };
  const std::string good = BuildPdf({kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream"});
  std::string v17 = good, unknown = good;
  // Byte 7 of "%PDF-1.4" is the minor version digit. '7' makes a 1.7 header, and 'x' a header
  // naming no version.
  v17[7] = '7';
  unknown[7] = 'x';
  // The file is cut just before its last "startxref", keeping the body and the table.
  const std::string no_startxref = good.substr(0, good.rfind("startxref"));
  const std::string loop = dir.file("loop.pdf");
  // A link to itself cannot be opened, failing with ELOOP. The detail is expected to quote
  // strerror's text for that error.
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const std::string startxref_outside = no_startxref + "startxref\n99999\n%%EOF\n";
  // The catalog's /Names object listed past the end of the file.
  std::string names_outside =
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R /Names 5 0 R >>", kPages, kPage,
                "<< /Length 0 >>\nstream\n\nendstream", "<< /JavaScript << /Names [(a) 4 0 R] >> >>"});
  // Table entries are 20 bytes each, so object 5's entry starts 5 * 20 bytes after "xref\n0 6\n".
  // Its first ten bytes, the offset, become 9999999.
  names_outside.replace(names_outside.find("xref\n") + std::string("xref\n0 6\n").size() + 5 * 20, 10,
                        "0009999999");
  using FOLIANT::kReaderBadObject;
  using FOLIANT::kReaderBadStructure;
  using FOLIANT::kReaderNoSource;
  using FOLIANT::SourceFault;
  const struct {
    const char* name;
    std::string path;  // the file, or where none is
    int rc;
    SourceFault fault;
    std::string detail;
  } kCases[] = {
      {"no file", dir.file("none.pdf"), kReaderNoSource, SourceFault::kNoFile, "nothing exists at this path"},
      {"a folder", dir.path(), kReaderNoSource, SourceFault::kNoFile, "a folder is there, not a file"},
      {"a link to itself", loop, kReaderNoSource, SourceFault::kNoFile,
       "it cannot be reached (" + std::string(std::strerror(ELOOP)) + ")"},
      {"an empty file", file(""), kReaderNoSource, SourceFault::kNotPdf, "it is empty"},
      {"a text file", file("just text\n"), kReaderNoSource, SourceFault::kNotPdf,
       "it begins with \"just text\\n\" and holds no \"%PDF-\" header"},
      {"binary bytes", file(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), kReaderNoSource, SourceFault::kNotPdf,
       "it begins with \"\\x89PNG\\r\\n\\x1A\\n\\x00\\x00\\x00\\rIHDR\" and holds no \"%PDF-\" header"},
      {"header on line 14", file(std::string(13, '\n') + good), kReaderNoSource, SourceFault::kHeaderTooDeep,
       "\"%PDF-1.4\" begins on line 14, at byte 13"},
      {"header past a long first line", file(std::string(2000, 'j') + good), kReaderNoSource,
       SourceFault::kHeaderTooDeep,
       "\"%PDF-1.4\" begins on line 1, at byte 2000, 2000 characters into its line, of which the first 1023 are "
       "looked at"},
      {"PDF 1.7", file(v17), kReaderBadStructure, SourceFault::kLaterVersion, "1.7"},
      {"no version", file(unknown), kReaderBadStructure, SourceFault::kDamaged,
       "its header \"%PDF-1.x\" names no PDF version"},
      {"no startxref", file(no_startxref), kReaderBadStructure, SourceFault::kDamaged,
       "it has no \"startxref\", which says where its cross-reference data lie"},
      {"startxref outside the file", file(startxref_outside), kReaderBadStructure, SourceFault::kDamaged,
       "its \"startxref\" points at byte 99999, outside its " + std::to_string(startxref_outside.size()) + " bytes"},
      {"startxref at no cross-reference data", file(no_startxref + "startxref\n9\n%%EOF\n"), kReaderBadStructure,
       SourceFault::kDamaged,
       "the cross-reference data its \"startxref\" points at (byte 9) cannot be read; they begin with "
       "\"%\\xE2\\xE3\\xCF\\xD3\\n1 0 obj\\n<< /Type /\"..."},
      {"cross-reference stream with two widths",
       file(no_startxref + "9 0 obj\n<< /Type /XRef /W [1 2] /Size 1 /Length 0 >>\nstream\n\nendstream\nendobj\n" +
            "startxref\n" + std::to_string(no_startxref.size()) + "\n%%EOF\n"),
       kReaderBadStructure, SourceFault::kDamaged,
       "the cross-reference data its \"startxref\" points at (byte " + std::to_string(no_startxref.size()) +
           ") cannot be read; its cross-reference stream, object 9 0: its /W is no array of three widths"},
      {"cut inside an update", file(good + "5 0 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj\nxr"),
       kReaderBadStructure, SourceFault::kDamaged,
       "it was cut inside an update: objects (\"5 0 obj\\n<< /\"... at byte " + std::to_string(good.size()) +
           ") follow its last \"startxref\" (byte " + std::to_string(good.rfind("startxref")) +
           "), and no cross-reference data after them say where they lie"},
      {"names behind a damaged entry", file(names_outside), kReaderBadStructure, SourceFault::kDamaged,
       "its catalog's /AcroForm or /Names cannot be read: object 5 0: its cross-reference entry gives byte 9999999, "
       "past the end of the file (" + std::to_string(names_outside.size()) + " bytes)"},
      {"catalog no dictionary", file(BuildPdf({"7", kPages})), kReaderBadObject, SourceFault::kDamaged,
       "its catalog, object 1 0, is no dictionary"},
      {"page tree of nothing", file(BuildPdf({kCatalog, "<< >>"})), kReaderBadStructure, SourceFault::kDamaged,
       "object 2 0 of its page tree is neither a page nor a /Pages node"},
      {"AES-128",
       encrypted("/Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF"),
       kReaderBadStructure, SourceFault::kEncrypted, "AES-128 (crypt filter /AESV2)"},
      {"AES-128 for streams alone",
       encrypted("/Filter /Standard /V 4 /R 4 /CF << /AES << /CFM /AESV2 >> >> /StmF /AES /StrF /Identity"),
       kReaderBadStructure, SourceFault::kEncrypted, "AES-128 (crypt filter /AESV2)"},
      {"AES-256",
       encrypted("/Filter /Standard /V 5 /R 6 /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> /StmF /StdCF /StrF /StdCF"),
       kReaderBadStructure, SourceFault::kEncrypted, "AES-256 (crypt filter /AESV3)"},
      {"AES-256 without crypt filters", encrypted("/Filter /Standard /V 5 /R 5"), kReaderBadStructure,
       SourceFault::kEncrypted, "AES-256 (/V 5, crypt filter /AESV3)"},
      {"public-key handler", encrypted("/Filter /Adobe.PubSec /V 4 /R 4"), kReaderBadStructure,
       SourceFault::kEncrypted, "the security handler /Adobe.PubSec (not /Standard)"},
      {"RC4 strings left in the clear",
       encrypted("/Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /V2 >> >> /StmF /StdCF /StrF /Identity"),
       kReaderBadStructure, SourceFault::kEncrypted,
       "crypt filters other than /StdCF with RC4 for strings and streams alike"},
      {"RC4 without a revision", encrypted("/Filter /Standard /V 2"), kReaderBadStructure, SourceFault::kDamaged,
       "its encryption dictionary lacks /R, /P, /O or /U, or holds them out of range"},
  };
  // Each case uses a new reader. A failed init must leave the page count at 0 and set both the
  // fault kind and its exact detail.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CFoliantPage reader(c.path.c_str());
    EXPECT_EQ(reader.init(), c.rc);
    EXPECT_EQ(reader.getSourceFault(), c.fault);
    EXPECT_EQ(reader.getSourceFaultDetail(), c.detail);
    EXPECT_EQ(reader.getPageCount(), 0u);
    if (c.fault == SourceFault::kLaterVersion) {
      // The refused reader still reports the header it found.
      EXPECT_STREQ(reader.getVersion(), "%PDF-1.7");
    }
  }
  // The same reader opened again once its file is sound keeps no fault behind.
  const std::string path = file("just text\n");
  CFoliantPage reader(path.c_str());
  ASSERT_EQ(reader.init(), kReaderNoSource);
  // The same reader's init runs again on sound bytes at the path that just failed.
  pptest::WriteFileBytes(dir, "case" + std::to_string(files) + ".pdf", good);
  ASSERT_EQ(reader.init(), 0);
  // A successful init clears both the fault kind and the detail left by the earlier refusal.
  EXPECT_EQ(reader.getSourceFault(), SourceFault::kNone);
  EXPECT_EQ(reader.getSourceFaultDetail(), "");
}

// A source reached by a name passes the gate every named file passes: another user's file
// (uid 65534) in a folder others may write, and another user's link to this user's own
// PDF, are refused with the name, owner and mode, never read; the user's own file there is.
TEST(HostileInputTest, SourceOfAnotherUserInASharedFolderIsRefusedWithItsOwner) {
  // lchown to another user's uid needs root, so the test is skipped otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  constexpr uid_t kOther = 65534;
  pptest::TempDir dir;
  const std::string good = BuildPdf({kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream"});
  const std::string shared = dir.file("shared");
  // mkdir's mode is masked by the umask. chmod then sets 01777 exactly: writable by all, with the
  // sticky bit.
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string mine = pptest::WriteFileBytes(dir, "private.pdf", good);
  const std::string theirs = pptest::WriteFileBytes(dir, "shared/theirs.pdf", good);
  const std::string own = pptest::WriteFileBytes(dir, "shared/own.pdf", good);
  // Mode 644 is set explicitly because the expected detail quotes it.
  ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
  // lchown changes the path itself. For the link below, that leaves the target, this user's
  // private.pdf, with its owner.
  ASSERT_EQ(lchown(theirs.c_str(), kOther, kOther), 0);
  const std::string link = shared + "/link.pdf";
  // The link's target lies outside the shared folder, so only the link's owner can be the reason
  // for a refusal.
  ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), kOther, kOther), 0);
  const struct {
    const char* name;
    std::string path;
    std::string detail;  // a part of the refusal; empty when read
  } kCases[] = {
      {"another user's file", theirs, theirs + " is another user's file (" + win::NameOfUser(kOther) + "'s, mode 644)"},
      {"another user's link", link, link + " is another user's link"},
      {"the user's own file", own, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CFoliantPage reader(c.path.c_str());
    // An empty detail marks the case that must open; on failure the reader's reason is printed.
    if (c.detail.empty()) {
      EXPECT_EQ(reader.init(), 0) << reader.getSourceFaultDetail();
      continue;
    }
    EXPECT_EQ(reader.init(), FOLIANT::kReaderNoSource);
    EXPECT_EQ(reader.getSourceFault(), FOLIANT::SourceFault::kNoFile);
    // The detail need only contain the expected words, which give the path, owner and mode.
    EXPECT_NE(reader.getSourceFaultDetail().find(c.detail), std::string::npos) << reader.getSourceFaultDetail();
  }
}

TEST(HostileInputTest, TruncationAtEveryObjectGivesACode) {
  pptest::TempDir dir;
  ASSERT_TRUE(pptest::WriteDocforgeFile(dir.file("source.pdf"), 2, true, false, 2));
  const std::string bytes = pptest::ReadFileBytes(dir.file("source.pdf"));
  ASSERT_FALSE(bytes.empty());
  std::size_t cuts = 0;
  // Each " obj" marks an object header. The file is cut there and ten bytes later, inside the
  // object.
  for (std::size_t at = bytes.find(" obj"); at != std::string::npos; at = bytes.find(" obj", at + 1)) {
    for (std::size_t cut : {at, at + 10}) {
      // Cuts past the end are skipped, since substr would then keep the whole file.
      if (cut >= bytes.size()) continue;
      SCOPED_TRACE(cut);
      // Without its end the file has no startxref: nothing can be found.
      EXPECT_EQ(ReadAll(bytes.substr(0, cut), dir).rc, FOLIANT::kReaderBadStructure);
      EXPECT_EQ(Exercise(bytes.substr(0, cut)).front(), FOLIANT::kReaderBadStructure);
      // The tail alone: every offset points at the wrong place, so no catalog is found.
      const int tail = ReadAll(bytes.substr(0, 9) + bytes.substr(cut), dir).rc;
      EXPECT_TRUE(tail == FOLIANT::kReaderBadStructure || tail == FOLIANT::kReaderBadObject) << tail;
      ++cuts;
    }
  }
  // More than four cuts show that the loop reached several objects.
  EXPECT_GT(cuts, 4u);
}

TEST(HostileInputTest, MissingAndFreeReferencesReadAsNull) {
  const std::string pdf = BuildPdf({kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream"});
  CSourFile source("memory");
  ASSERT_EQ(source.OpenData(pdf), 0);
  FOLIANT::PdfObject value;
  // Object 0 is the head of the free list. Like an unlisted number or an unlisted generation, it
  // loads successfully as null.
  EXPECT_TRUE(source.LoadObject({0, 0}, value));
  EXPECT_TRUE(value.IsNull());
  EXPECT_TRUE(source.LoadObject({77, 0}, value));
  EXPECT_TRUE(value.IsNull());
  EXPECT_TRUE(source.LoadObject({3, 1}, value));  // another generation
  EXPECT_TRUE(value.IsNull());
  EXPECT_TRUE(source.LoadObject({3, 0}, value));
  // Object 3 is the page, so a listed entry loads as a dictionary.
  EXPECT_EQ(value.kind, FOLIANT::ObjKind::kDict);
}

// An entry is checked where it is used: one that points past the end, at another object
// or into an object stream that does not hold its object is damage, never an empty
// object; the reason names the object and what was found where its entry points.
TEST(HostileInputTest, AnEntryThatDoesNotHoldIsDamageNamedWithWhatWasFound) {
  const std::string pdf = BuildPdf({kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream"});
  // After "xref\n0 5\n", entries are 20 bytes each, so index 4 is object 4's entry.
  const std::size_t fourth_entry = pdf.find("xref\n") + std::string("xref\n0 5\n").size() + 4 * 20;
  // Each call copies pdf before replacing, so every case starts from the sound file.
  auto with_entry = [&](const std::string& entry) { return std::string(pdf).replace(fourth_entry, 20, entry); };
  // The buffer holds 20 characters plus the terminator: a ten-digit offset, space, five-digit
  // generation, space, 'n' and CR LF.
  char at_third[21];
  std::snprintf(at_third, sizeof at_third, "%010zu 00000 n\r\n", pdf.find("3 0 obj"));
  char other_generation[21];
  std::snprintf(other_generation, sizeof other_generation, "%010zu 00001 n\r\n", pdf.find("4 0 obj"));
  const struct {
    const char* name;
    std::string bytes;
    std::string fault;
  } kCases[] = {
      {"another object", with_entry(at_third),
       "its cross-reference entry gives byte " + std::to_string(pdf.find("3 0 obj")) +
           ", where the file holds \"3 0 obj\\n<< /Type\"... instead of \"4 0 obj\""},
      {"past the end", with_entry("0009999999 00000 n\r\n"),
       "its cross-reference entry gives byte 9999999, past the end of the file (" + std::to_string(pdf.size()) +
           " bytes)"},
      {"another generation than the object's", with_entry(other_generation),
       "its cross-reference entry gives byte " + std::to_string(pdf.find("4 0 obj")) +
           ", where the file holds \"4 0 obj\\n<< /Leng\"... instead of \"4 1 obj\""},
  };
  pptest::TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSourFile source("memory");
    // OpenData accepts each file. The damage shows only when object 4 is loaded.
    ASSERT_EQ(source.OpenData(c.bytes), 0);
    FOLIANT::PdfObject value;
    EXPECT_FALSE(source.LoadObject({4, 0}, value));
    // Without an id, read_fault gives the last fault prefixed by its object. With {4, 0} it gives
    // that object's fault alone.
    EXPECT_EQ(source.read_fault(), "object 4 0: " + c.fault);
    EXPECT_EQ(source.read_fault({4, 0}), c.fault);
    // The page that uses it as its contents is refused there alone, with the same words.
    EXPECT_EQ(ContentsRefusal(pptest::WriteFileBytes(dir, "twin.pdf", c.bytes)),
              Refusal({FOLIANT::kReaderBadObject, "object 4 0: " + c.fault}));
  }
}

// A box read through a damaged entry would give the page another shape: the page is not
// selected, and the reason names the box's object.
TEST(HostileInputTest, ABoxBehindADamagedEntryRefusesThePageSelection) {
  std::string pdf =
      BuildPdf({kCatalog, kPages, "<< /Type /Page /Parent 2 0 R /MediaBox 5 0 R /Contents 4 0 R >>",
                "<< /Length 0 >>\nstream\n\nendstream", "[0 0 300 300]"});
  // Object 5's entry is the sixth in the table, at 5 * 20 bytes, and only its ten-digit offset is
  // replaced.
  const std::size_t fifth_entry = pdf.find("xref\n") + std::string("xref\n0 6\n").size() + 5 * 20;
  pdf.replace(fifth_entry, 10, "0009999999");
  pptest::TempDir dir;
  CFoliantPage reader(pptest::WriteFileBytes(dir, "box.pdf", pdf).c_str());
  ASSERT_EQ(reader.init(), 0);
  EXPECT_EQ(reader.setPageNo(1), FOLIANT::kReaderBadObject);
  EXPECT_EQ(reader.getPageFaultDetail(), "object 5 0: its cross-reference entry gives byte 9999999, past the end of "
                                         "the file (" + std::to_string(pdf.size()) + " bytes)");
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // No page is selected after the failed setPageNo, so asking for a box answers kReaderBadPageNo.
  EXPECT_EQ(reader.getPageBox(CFoliantPage::MEDIA_BOX, x1, y1, x2, y2), FOLIANT::kReaderBadPageNo);
}

TEST(HostileInputTest, HeaderAndStartxrefRules) {
  const std::string good = BuildPdf({kCatalog, kPages, kPage, "<< /Length 0 >>\nstream\n\nendstream"});
  CSourFile shifted("memory");
  // A hundred junk bytes on the first line before the header are accepted.
  EXPECT_EQ(shifted.OpenData(std::string(100, 'j') + good), 0);
  CSourFile late("memory");
  EXPECT_EQ(late.OpenData(std::string(13, '\n') + good), FOLIANT::kReaderNoSource);
  std::string v16 = good;
  v16[7] = '6';
  CSourFile newer("memory");
  // A 1.6 header is refused with kReaderBadStructure, while HybridFile's 1.5 header is read below.
  EXPECT_EQ(newer.OpenData(v16), FOLIANT::kReaderBadStructure);
  CSourFile none("memory");
  EXPECT_EQ(none.OpenData(good.substr(0, good.rfind("startxref"))), FOLIANT::kReaderBadStructure);
}

}  // namespace

namespace {

// An object stream holding object 4 (the page's content array) and a cross-reference
// stream listing it, appended to a classic file as a hybrid file does.
std::string HybridFile(bool type_field) {
  std::string pdf = "%PDF-1.5\n";
  // offsets holds the byte positions of objects 1 to 3 for the classic table.
  std::vector<std::size_t> offsets;
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>"};
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // The object stream's header "4 0 " pairs object 4 with offset 0. It is four bytes long, so
  // /First 4 lands on "[6 0 R]".
  const std::string stm_body = "4 0 [6 0 R]";
  const std::size_t objstm = pdf.size();
  pdf += "5 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(stm_body.size()) +
         " >>\nstream\n" + stm_body + "\nendstream\nendobj\n";
  const std::size_t content = pdf.size();
  pdf += "6 0 obj\n<< /Length 3 >>\nstream\nq Q\nendstream\nendobj\n";
  // Entries for object 4 only: type 2 in stream 5 at index 0 (or, without a type field,
  // the same bytes read as an in-use entry would be wrong, so that case lists object 6).
  std::string entries;
  if (type_field) {
    // With /W [1 2 1], the entry means type 2, object stream 5 in two big-endian bytes, and index
    // 0.
    entries = std::string("\x02\x00\x05\x00", 4);
  } else {
    // With /W [0 2 1] there is no type field. The two bytes give object 6's offset big-endian and
    // the last byte its generation, 0.
    entries = std::string(1, char((content >> 8) & 0xFF)) + char(content & 0xFF) + std::string("\x00", 1);
  }
  const std::size_t xref_stream = pdf.size();
  // /Index [4 1] or [6 1] ties the stream's single entry to that object. /Size 8 matches the table
  // below.
  pdf += "7 0 obj\n<< /Type /XRef /Size 8 /Index [" + std::string(type_field ? "4" : "6") + " 1] /W [" +
         (type_field ? "1 2 1" : "0 2 1") + "] /Length " + std::to_string(entries.size()) + " >>\nstream\n" +
         entries + "\nendstream\nendobj\n";
  const std::size_t table = pdf.size();
  // The table lists eight entries: 0 free, 1 to 3 at their offsets, 4 free, 5 the object stream, 6
  // the content stream or free, and 7 the cross-reference stream.
  pdf += "xref\n0 8\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t off : offsets) {
    // Each formatted line is exactly 20 bytes, the fixed width of table entries.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "0000000000 00000 f \n";  // object 4: only the cross-reference stream knows it
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", objstm);
  pdf += line;
  if (type_field) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", content);
    pdf += line;
  } else {
    // Here object 6 is free in the table, so its place can only come from the stream's entry.
    pdf += "0000000000 00000 f \n";
  }
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", xref_stream);
  pdf += line;
  // /XRefStm gives the cross-reference stream's offset. Object 4's location, or object 6's, can
  // only come from there.
  pdf += "trailer\n<< /Size 8 /Root 1 0 R /XRefStm " + std::to_string(xref_stream) + " >>\nstartxref\n" +
         std::to_string(table) + "\n%%EOF\n";
  return pdf;
}

TEST(XrefTest, HybridFileReadsTheObjectsOfItsXRefStm) {
  CSourFile source("memory");
  ASSERT_EQ(source.OpenData(HybridFile(true)), 0);
  const auto& xref = source.xref();
  ASSERT_TRUE(xref.count(4));
  EXPECT_EQ(xref.at(4).type, FOLIANT::XrefType::kCompressed);
  // For a compressed entry, offset holds the number of the object stream, 5, not a byte position.
  EXPECT_EQ(xref.at(4).offset, 5u);
  FOLIANT::PdfObject contents;
  ASSERT_TRUE(source.LoadObject({4, 0}, contents));
  ASSERT_EQ(contents.kind, FOLIANT::ObjKind::kArray);
  // Object 4 loads from inside the stream as the array [6 0 R].
  EXPECT_EQ(contents.array->at(0).ref, (FOLIANT::ObjectId{6, 0}));
}

TEST(XrefTest, AnObjectStreamThatDoesNotHoldTheObjectIsDamage) {
  std::string pdf = HybridFile(true);
  // Object stream 5 made to hold object 8 where its entry places object 4.
  pdf.replace(pdf.find("4 0 [6 0 R]"), 1, "8");
  CSourFile source("memory");
  ASSERT_EQ(source.OpenData(pdf), 0);
  FOLIANT::PdfObject contents;
  EXPECT_FALSE(source.LoadObject({4, 0}, contents));
  EXPECT_EQ(source.read_fault(),
            "object 4 0: its cross-reference entry places it in object stream 5 0, which does not hold it");
}

// With a zero-width type field every entry defaults to type 1, in use.
TEST(XrefTest, AZeroWidthTypeFieldMeansInUse) {
  CSourFile source("memory");
  ASSERT_EQ(source.OpenData(HybridFile(false)), 0);
  ASSERT_TRUE(source.xref().count(6));
  EXPECT_EQ(source.xref().at(6).type, FOLIANT::XrefType::kInUse);
  FOLIANT::PdfObject stream;
  ASSERT_TRUE(source.LoadObject({6, 0}, stream));
  EXPECT_EQ(stream.kind, FOLIANT::ObjKind::kStream);
}

}  // namespace
