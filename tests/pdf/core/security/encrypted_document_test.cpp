// Whole documents written through the flat interface with encryption, judged by qpdf,
// poppler, mupdf, Ghostscript and pikepdf.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/handle.h"
#include "docforge.h"
#include "encrypt_options_fixture.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace {

// Narrows each UTF-16 unit to one char, so only ASCII messages come through unchanged; the loop
// stops at the first zero unit.
std::string Message(PL_HANDLE doc) {
  std::string text;
  for (const char16_t* p = pl_GetErrorMessage(doc); *p; ++p) text += char(*p);
  return text;
}

EncryptOptions Options(const char* user, const char* owner, int32_t p, int32_t keyLength,
                       int32_t revision) {
  return pptest::MakeEncryptOptions(user, owner, p, keyLength, revision);
}

struct DocumentSpec {
  int level = PL_PDF14;
  // Null means the document is written without encryption; the tests write a plain twin this way.
  const EncryptOptions* options = nullptr;
  bool ascii = false;
  bool objectStreams = false;
  bool compressed = false;  // Flate for content and object streams
  std::u16string title = u"Encrypted (test) \\ title";
};

// Two pages with a little content, the title in the information dictionary.
void WriteDocument(const std::string& path, const DocumentSpec& spec) {
  // ASSERT failures in this void helper return only from the helper, so the calling test goes on
  // to check a file that may be incomplete.
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_SetPdfVersion(doc, spec.level), 0);
  if (spec.options) {
    // Options are given before pl_OpenPdf; the options test below expects the same call after
    // opening to be refused with 3029.
    ASSERT_EQ(pl_PutEncryptOpt(doc, spec.options), 0) << Message(doc);
  }
  PL_DocInfo info{u"docforge tests", nullptr, spec.title.c_str(), nullptr, nullptr};
  ASSERT_EQ(pl_SetDocInfo(doc, &info), 0);
  pl_PutASCIIFilter(doc, spec.ascii);
  pl_SetObjOpt(doc, spec.objectStreams);
  // The compression option's setter belongs to the image options; the mode is set directly.
  if (spec.compressed) docforge::Context(doc).compression_mode = 1;
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 300, 200), 0) << Message(doc);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(pl_CreatePage(doc), 0) << Message(doc);
    ASSERT_EQ(pl_SetPagePaper(doc, 300, 200), 0);
    // Page 0 gets one push/pop pair and page 1 gets two, so the two pages' content streams differ.
    for (int i = 0; i <= page; ++i) {
      ASSERT_EQ(pl_PushState(doc), 0);
      ASSERT_EQ(pl_PopState(doc), 0);
    }
    ASSERT_EQ(pl_ClosePage(doc, 0), 0) << Message(doc);
  }
  ASSERT_EQ(pl_ClosePdf(doc), 0) << Message(doc);
  pl_Finish(&doc);
}

// Page contents and the title as pikepdf reads them.
std::string Readable(const std::string& path, const std::string& password) {
  // The script writes each page's decoded content bytes followed by "|page", then the title's
  // bytes in hex. Output from an encrypted file therefore equals the plain twin's only if every
  // stream and the title string decrypt exactly.
  const std::string script =
      "import pikepdf,sys\n"
      "pdf = pikepdf.open(sys.argv[1], password=sys.argv[2])\n"
      "for page in pdf.pages:\n"
      "  c = page.obj.get('/Contents')\n"
      "  for s in ([] if c is None else c if isinstance(c, pikepdf.Array) else [c]):\n"
      "    sys.stdout.buffer.write(s.read_bytes())\n"
      "  print('|page')\n"
      "print(bytes(pdf.docinfo['/Title']).hex())\n";
  return pptest::RunCommand({"/usr/bin/python3", "-c", script, path, password}).out;
}

std::string ShowEncryption(const std::string& path, const std::string& password) {
  return pptest::RunCommand({"qpdf", "--show-encryption", "--show-encryption-key",
                             "--password=" + password, path}).out;
}

struct MatrixCase {
  int level;
  int32_t revision, keyLength;
  const char* user;
  const char* owner;
  int32_t permissions;
  bool ascii, objectStreams;
  int32_t wantRevision, wantP, wantKeyBytes;
};

TEST(EncryptedDocumentTest, EveryLevelRevisionKeyAndPasswordSetReadsBack) {
  // Worked rows: PDF 1.3 with revision 3 and 128 bits falls back to revision 2 and 5 key bytes;
  // PDF 1.5 with revision 0 and 120 bits gives revision 3 and 120 / 8 = 15 bytes; ~(4 | 2048)
  // gives -4 - 4 - 2048 = -2056.
  const MatrixCase cases[] = {
      {PL_PDF13, 2, 40, "user", "owner", -4, false, false, 2, -4, 5},
      {PL_PDF13, 3, 128, "", "owner", ~4, true, false, 2, -8, 5},
      {PL_PDF13, 2, 40, "user", "", ~16, false, false, 2, -20, 5},
      {PL_PDF13, 0, 128, "", "", ~4, true, false, 2, -8, 5},
      {PL_PDF14, 2, 40, "", "owner", -4, false, false, 2, -4, 5},
      {PL_PDF14, 3, 40, "user", "owner", ~8, true, false, 3, -12, 5},
      {PL_PDF14, 3, 48, "user", "", -4, false, false, 3, -4, 6},
      {PL_PDF14, 3, 128, "", "", ~(4 | 2048), false, false, 3, -2056, 16},
      {PL_PDF15, 3, 128, "user", "owner", 0, false, true, 3, -3904, 16},
      {PL_PDF15, 3, 48, "", "owner", -4, true, true, 3, -4, 6},
      {PL_PDF15, 2, 40, "user", "", ~4, true, false, 2, -8, 5},
      {PL_PDF15, 0, 120, "", "", ~32, false, true, 3, -36, 15},
  };
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " R " + std::to_string(c.revision) +
                 " len " + std::to_string(c.keyLength) + " user '" + c.user + "' owner '" +
                 c.owner + "' ascii " + std::to_string(c.ascii) + " objstm " +
                 std::to_string(c.objectStreams));
    pptest::TempDir dir;
    const EncryptOptions options = Options(c.user, c.owner, c.permissions, c.keyLength, c.revision);
    DocumentSpec spec{c.level, &options, c.ascii, c.objectStreams};
    const std::string encrypted = dir.file("encrypted.pdf");
    WriteDocument(encrypted, spec);
    // The same spec without options writes the plain twin, whose reading is the expected one.
    spec.options = nullptr;
    const std::string plain = dir.file("plain.pdf");
    WriteDocument(plain, spec);

    const std::string user = c.user;
    // With an empty owner password, the user password stands in wherever the owner password is
    // needed.
    const std::string owner = *c.owner ? c.owner : c.user;
    pptest::ExpectValidPdf(encrypted, user);
    const std::string asUser = ShowEncryption(encrypted, user);
    // rfind at position 0 only matches at the start, so this checks that qpdf's output begins with
    // the R and P lines.
    EXPECT_EQ(asUser.rfind("R = " + std::to_string(c.wantRevision) + "\nP = " +
                               std::to_string(c.wantP) + "\n", 0),
              0u)
        << asUser;
    const auto key = asUser.find("Encryption key = ");
    ASSERT_NE(key, std::string::npos) << asUser;
    // 17 is the length of "Encryption key = ", so the rest of that line is the hex key at two
    // digits per byte; 16 bytes give 32 digits.
    EXPECT_EQ(asUser.find('\n', key) - key - 17, std::size_t(2 * c.wantKeyBytes)) << asUser;
    // The owner password must let qpdf recover the user password.
    EXPECT_NE(ShowEncryption(encrypted, owner).find("User password = " + user + "\n"),
              std::string::npos);
    // Skipped when the user password is empty, because any password then opens the file, and when
    // it equals the owner password, which is the fallback for an empty one. qpdf's exit code 2
    // means it failed.
    if (!user.empty() && user != owner) {
      EXPECT_EQ(pptest::RunCommand({"qpdf", "--check", "--password=" + owner + "x", encrypted}).exit_code, 2);
    }
    // Requiring a page marker keeps an empty reading from making the equalities below pass
    // trivially.
    const std::string readable = Readable(plain, "");
    EXPECT_NE(readable.find("|page"), std::string::npos);
    EXPECT_EQ(Readable(encrypted, user), readable);
    EXPECT_EQ(Readable(encrypted, owner), readable);
  }
}

TEST(EncryptedDocumentTest, CompressedAsciiStreamsAndObjectStreamsDecryptToThePlainDocument) {
  const EncryptOptions options = Options("user", "owner", ~4, 128, 3);
  for (const bool ascii : {false, true}) {
    for (const int level : {PL_PDF14, PL_PDF15}) {
      SCOPED_TRACE("ascii " + std::to_string(ascii) + " level " + std::to_string(level));
      pptest::TempDir dir;
      DocumentSpec spec{level, &options, ascii, true};
      spec.compressed = true;
      const std::string encrypted = dir.file("encrypted.pdf");
      WriteDocument(encrypted, spec);
      spec.options = nullptr;
      const std::string plain = dir.file("plain.pdf");
      WriteDocument(plain, spec);
      pptest::ExpectValidPdf(encrypted, "user");
      pptest::ExpectValidPdf(plain);
      EXPECT_EQ(Readable(encrypted, "user"), Readable(plain, ""));
      // The plain twin must really contain the filter, so the decrypted comparison covers filtered
      // streams and object streams.
      EXPECT_NE(pptest::ReadFileBytes(plain).find(ascii ? "/ASCII85Decode" : "/FlateDecode"),
                std::string::npos);
    }
  }
}

TEST(EncryptedDocumentTest, NoOptionsMeansNoEncryptionButAnIdentifier) {
  pptest::TempDir dir;
  const std::string path = dir.file("plain.pdf");
  WriteDocument(path, {});
  pptest::ExpectValidPdf(path);
  EXPECT_NE(ShowEncryption(path, "").find("File is not encrypted"), std::string::npos);
  // Even an unencrypted document carries a file identifier.
  EXPECT_NE(pptest::ReadFileBytes(path).find("/ID"), std::string::npos);
}

TEST(EncryptedDocumentTest, DocumentsOfTheSameSecondGetTheirOwnKeys) {
  pptest::TempDir dir;
  const EncryptOptions options = Options("user", "owner", -4, 128, 3);
  // Both files are written one after the other, usually within the same second, with identical
  // options, yet their keys must differ.
  WriteDocument(dir.file("a.pdf"), {PL_PDF14, &options});
  WriteDocument(dir.file("b.pdf"), {PL_PDF14, &options});
  auto keyOf = [](const std::string& text) {
    const auto at = text.find("Encryption key = ");
    // Gives the whole key line, or an empty string when it is missing; the check that the first
    // result is not empty keeps two missing keys from counting as different.
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  const std::string a = keyOf(ShowEncryption(dir.file("a.pdf"), "user"));
  EXPECT_FALSE(a.empty());
  EXPECT_NE(a, keyOf(ShowEncryption(dir.file("b.pdf"), "user")));
}

TEST(EncryptedDocumentTest, TitlesWithDelimitersReadBackExactly) {
  // The fixed seed gives the same titles on every run, so a failure can be reproduced.
  std::mt19937 random(5);
  const std::string alphabet = "()\\ abcXYZ019~!";
  for (int n = 0; n < 12; ++n) {
    std::u16string title;
    for (int i = 0; i < 24; ++i) title += char16_t(alphabet[random() % alphabet.size()]);
    pptest::TempDir dir;
    const std::string path = dir.file("title.pdf");
    // Odd n take 40 bits at revision 2; even n take 40 + 8n bits at revision 3, e.g. n = 0 gives
    // 40, n = 4 gives 72 and n = 10 gives 120; ASCII output is used when n is a multiple of 3.
    const EncryptOptions options = Options("user", "", -4, n % 2 ? 40 : 40 + 8 * n, n % 2 ? 2 : 3);
    DocumentSpec spec{PL_PDF14, &options, n % 3 == 0};
    spec.title = title;
    WriteDocument(path, spec);
    // pdfinfo pads "Title:" to a fixed column, and the decrypted title must match the random one
    // character for character.
    const std::string info = pptest::RunCommand({"pdfinfo", "-upw", "user", path}).out;
    EXPECT_NE(info.find("Title:           " + std::string(title.begin(), title.end()) + "\n"),
              std::string::npos)
        << info;
    // Full validation runs only for n = 0 (revision 3) and n = 1 (revision 2), one of each
    // revision.
    if (n < 2) pptest::ExpectValidPdf(path, "user");
  }
}

TEST(EncryptedDocumentTest, OptionsAreCheckedAndKeptAcrossVersionChanges) {
  pptest::TempDir dir;
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  // Each refused record gives its own code: 3027 for a null pointer, 3021 for equal passwords,
  // 3022 for a bad user password, 3023 for a bad owner password, 3029 for revision 4.
  EXPECT_EQ(pl_PutEncryptOpt(doc, nullptr), 3027);
  EXPECT_EQ(Message(doc), "Empty Pointer Error");
  EncryptOptions same = Options("pw", "pw", -4, 128, 3);
  EXPECT_EQ(pl_PutEncryptOpt(doc, &same), 3021);
  EXPECT_EQ(Message(doc),
            "User password and master password are same, different passwords required.\nwhoever opens the document "
            "with the user password would have the owner's rights: give another owner password, or leave it empty");
  EncryptOptions tab = Options("a\tb", "", -4, 128, 3);
  EXPECT_EQ(pl_PutEncryptOpt(doc, &tab), 3022);
  EncryptOptions high = Options("", "caf\xC3\xA9", -4, 128, 3);
  EXPECT_EQ(pl_PutEncryptOpt(doc, &high), 3023);
  EncryptOptions revision4 = Options("u", "o", -4, 128, 4);
  EXPECT_EQ(pl_PutEncryptOpt(doc, &revision4), 3029);
  // A key length RC4 cannot have here is refused, never written as another one.
  const std::pair<int32_t, int32_t> lengths[] = {{0, 3}, {32, 3}, {44, 3}, {129, 3}, {136, 0}, {256, 3}, {56, 2}, {128, 2}};
  for (const auto& [bits, revision] : lengths) {
    EncryptOptions odd = Options("u", "o", -4, bits, revision);
    EXPECT_EQ(pl_PutEncryptOpt(doc, &odd), 3046) << bits << " bits, revision " << revision;
  }

  // Options for PDF 1.4, then the level drops to PDF 1.3: revision 2, 40 bits.
  EncryptOptions good = Options("user", "owner", ~4, 128, 3);
  ASSERT_EQ(pl_PutEncryptOpt(doc, &good), 0);
  // Lowering the level after the options are accepted is allowed; the kept options are derived
  // again for PDF 1.3.
  ASSERT_EQ(pl_SetPdfVersion(doc, PL_PDF13), 0);
  const std::string path = dir.file("rechecked.pdf");
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 100, 100), 0);
  EXPECT_EQ(pl_PutEncryptOpt(doc, &good), 3029);  // too late: the keys are made
  ASSERT_EQ(pl_CreatePage(doc), 0);
  ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  // The refused calls were recorded, so the file is removed at close, which gives the
  // first of them.
  EXPECT_EQ(pl_ClosePdf(doc), 3027);
  pl_Finish(&doc);
  EXPECT_FALSE(pptest::FileExists(path));

  // A fresh handle with no refused calls makes the same sequence succeed; ~4 at revision 2 reads
  // back as P = -8.
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  ASSERT_EQ(pl_PutEncryptOpt(doc, &good), 0);
  ASSERT_EQ(pl_SetPdfVersion(doc, PL_PDF13), 0);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 100, 100), 0);
  ASSERT_EQ(pl_CreatePage(doc), 0);
  ASSERT_EQ(pl_SetPagePaper(doc, 100, 100), 0);
  ASSERT_EQ(pl_ClosePage(doc, 0), 0);
  ASSERT_EQ(pl_ClosePdf(doc), 0) << Message(doc);
  pl_Finish(&doc);
  EXPECT_EQ(ShowEncryption(path, "user").rfind("R = 2\nP = -8\n", 0), 0u);
  pptest::ExpectValidPdf(path, "user");
}

}  // namespace
