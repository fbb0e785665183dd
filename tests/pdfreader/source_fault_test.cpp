// A source the reader refuses says why: the fault, and what was found where it looked.
#include <gtest/gtest.h>

#include <string>

#include "foliant_page.h"
#include "reader_fixtures.h"
#include "temp_dir.h"

namespace source_fault {

using FOLIANT::CFoliantPage;
using FOLIANT::SourceFault;
using pptest::BuildPdf;

// BuildPdf numbers these objects 1 to 4, so /Pages 2 0 R, /Kids [3 0 R] and /Contents 4 0 R point
// at kPages, kPage and kContents.
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>";
const std::string kContents = "<< /Length 0 >>\nstream\n\nendstream";

// A file whose /Encrypt dictionary holds `entries` after sound /O, /U and /P.
std::string Encrypted(const std::string& entries) {
  // /O and /U are fixed at 32 bytes each, so each encrypted case differs only in `entries`.
  const std::string o(32, 'o'), u(32, 'u');
  // The encryption dictionary becomes object 5; the trailer points at it and carries a two-part
  // /ID.
  return BuildPdf({kCatalog, kPages, kPage, kContents, "<< /O (" + o + ") /U (" + u + ") /P -4 " + entries + " >>"},
                  "/Encrypt 5 0 R /ID [<00112233445566778899aabbccddeeff> <00>]");
}

TEST(SourceFaultTest, EachRefusalNamesItsFaultAndWhatWasFound) {
  pptest::TempDir dir;
  // Every damaged variant below is cut from this file, and the last check opens it unchanged.
  const std::string good = BuildPdf({kCatalog, kPages, kPage, kContents});
  std::string v17 = good;
  // BuildPdf's header is "%PDF-1.4", so byte 7 is the minor version digit and this yields
  // "%PDF-1.7".
  v17[7] = '7';
  std::string unknown = good;
  // "%PDF-1.x" keeps the header's shape but names no version.
  unknown[7] = 'x';
  // Cutting at the last "startxref" drops the keyword, its offset and the end marker, but keeps
  // the table and the trailer.
  const std::string no_startxref = good.substr(0, good.rfind("startxref"));
  // Offset 99999 lies past the end of this short file; the expected detail quotes the file's real
  // size.
  std::string startxref_outside = no_startxref + "startxref\n99999\n%%EOF\n";
  // "%PDF-1.4\n" is nine bytes long, so byte 9 is the start of the binary comment line, not of a
  // table.
  std::string startxref_at_text = no_startxref + "startxref\n9\n%%EOF\n";
  using FOLIANT::kReaderBadObject;
  using FOLIANT::kReaderBadStructure;
  using FOLIANT::kReaderNoSource;
  const struct {
    const char* name;
    std::string path;  // the file, or where none is
    // The code init() must return.
    int rc;
    SourceFault fault;
    // The exact text getSourceFaultDetail() must give, quotes and escapes included.
    std::string detail;
  } kCases[] = {
      {"no file", dir.file("none.pdf"), kReaderNoSource, SourceFault::kNoFile, "nothing exists at this path"},
      {"a folder", dir.path(), kReaderNoSource, SourceFault::kNoFile, "a folder is there, not a file"},
      {"an empty file", pptest::WriteFileBytes(dir, "empty.pdf", ""), kReaderNoSource, SourceFault::kNotPdf,
       "it is empty"},
      {"a text file", pptest::WriteFileBytes(dir, "text.pdf", "just text\n"), kReaderNoSource, SourceFault::kNotPdf,
       "it begins with \"just text\\n\" and holds no \"%PDF-\" header"},
      {"binary bytes", pptest::WriteFileBytes(dir, "binary.pdf", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
       kReaderNoSource, SourceFault::kNotPdf,
       "it begins with \"\\x89PNG\\r\\n\\x1A\\n\\x00\\x00\\x00\\rIHDR\" and holds no \"%PDF-\" header"},
      {"header on line 14", pptest::WriteFileBytes(dir, "deep.pdf", std::string(13, '\n') + good), kReaderNoSource,
       SourceFault::kHeaderTooDeep, "\"%PDF-1.4\" begins on line 14, at byte 13"},
      {"header past a long first line", pptest::WriteFileBytes(dir, "long.pdf", std::string(2000, 'j') + good),
       kReaderNoSource, SourceFault::kHeaderTooDeep,
       "\"%PDF-1.4\" begins on line 1, at byte 2000, 2000 characters into its line, of which the first 1023 are "
       "looked at"},
      {"PDF 1.7", pptest::WriteFileBytes(dir, "v17.pdf", v17), kReaderBadStructure, SourceFault::kLaterVersion,
       "1.7"},
      {"no version", pptest::WriteFileBytes(dir, "vx.pdf", unknown), kReaderBadStructure, SourceFault::kDamaged,
       "its header \"%PDF-1.x\" names no PDF version"},
      {"no startxref", pptest::WriteFileBytes(dir, "nostartxref.pdf", no_startxref), kReaderBadStructure,
       SourceFault::kDamaged, "it has no \"startxref\", which says where its cross-reference data lie"},
      {"startxref outside the file", pptest::WriteFileBytes(dir, "outside.pdf", startxref_outside),
       kReaderBadStructure, SourceFault::kDamaged,
       "its \"startxref\" points at byte 99999, outside its " + std::to_string(startxref_outside.size()) + " bytes"},
      {"startxref at no cross-reference data", pptest::WriteFileBytes(dir, "attext.pdf", startxref_at_text),
       kReaderBadStructure, SourceFault::kDamaged,
       "the cross-reference data its \"startxref\" points at (byte 9) cannot be read; they begin with "
       "\"%\\xE2\\xE3\\xCF\\xD3\\n1 0 obj\\n<< /Type /\"..."},
      {"catalog no dictionary", pptest::WriteFileBytes(dir, "catalog.pdf", BuildPdf({"7", kPages})),
       kReaderBadObject, SourceFault::kDamaged, "its catalog, object 1 0, is no dictionary"},
      {"page tree of nothing", pptest::WriteFileBytes(dir, "tree.pdf", BuildPdf({kCatalog, "<< >>"})),
       kReaderBadStructure, SourceFault::kDamaged,
       "object 2 0 of its page tree is neither a page nor a /Pages node"},
      {"AES-128", pptest::WriteFileBytes(dir, "aes128.pdf",
                                         Encrypted("/Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 "
                                                   "/Length 16 >> >> /StmF /StdCF /StrF /StdCF")),
       kReaderBadStructure, SourceFault::kEncrypted, "AES-128 (crypt filter /AESV2)"},
      {"AES-128 for streams alone", pptest::WriteFileBytes(dir, "aes128s.pdf",
                                                           Encrypted("/Filter /Standard /V 4 /R 4 /CF << /AES "
                                                                     "<< /CFM /AESV2 >> >> /StmF /AES /StrF /Identity")),
       kReaderBadStructure, SourceFault::kEncrypted, "AES-128 (crypt filter /AESV2)"},
      {"AES-256", pptest::WriteFileBytes(dir, "aes256.pdf",
                                         Encrypted("/Filter /Standard /V 5 /R 6 /CF << /StdCF << /CFM /AESV3 "
                                                   "/Length 32 >> >> /StmF /StdCF /StrF /StdCF")),
       kReaderBadStructure, SourceFault::kEncrypted, "AES-256 (crypt filter /AESV3)"},
      {"AES-256 without crypt filters", pptest::WriteFileBytes(dir, "aes256v.pdf", Encrypted("/Filter /Standard /V 5 /R 5")),
       kReaderBadStructure, SourceFault::kEncrypted, "AES-256 (/V 5, crypt filter /AESV3)"},
      {"public-key handler", pptest::WriteFileBytes(dir, "pubsec.pdf", Encrypted("/Filter /Adobe.PubSec /V 4 /R 4")),
       kReaderBadStructure, SourceFault::kEncrypted, "the security handler /Adobe.PubSec (not /Standard)"},
      {"RC4 without a revision", pptest::WriteFileBytes(dir, "rc4.pdf", Encrypted("/Filter /Standard /V 2")),
       kReaderBadStructure, SourceFault::kDamaged,
       "its encryption dictionary lacks /R, /P, /O or /U, or holds them out of range"},
  };
  // Each case builds a fresh reader; SCOPED_TRACE labels any failure with the case name.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CFoliantPage reader(c.path.c_str());
    EXPECT_EQ(reader.init(), c.rc);
    EXPECT_EQ(reader.getSourceFault(), c.fault);
    EXPECT_EQ(reader.getSourceFaultDetail(), c.detail);
    // A refused source must report no pages.
    EXPECT_EQ(reader.getPageCount(), 0u);
    // Only for a later version does getVersion() still report the header that was read.
    if (c.fault == SourceFault::kLaterVersion) {
      EXPECT_STREQ(reader.getVersion(), "%PDF-1.7");
    }
  }
  // A later init that succeeds leaves no fault behind.
  CFoliantPage reader(pptest::WriteFileBytes(dir, "good.pdf", good).c_str());
  // ASSERT because the fault checks below mean nothing if this init fails.
  ASSERT_EQ(reader.init(), 0);
  EXPECT_EQ(reader.getSourceFault(), SourceFault::kNone);
  EXPECT_EQ(reader.getSourceFaultDetail(), "");
}

}  // namespace source_fault
