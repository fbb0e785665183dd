/*
 * Tests the standard security pieces (MD5, RC4, password padding, per-object keys and the /Encrypt
 * text), then whole encrypted documents. The matrix test passes each option set through
 * CheckEncryptOptions, ApplyEncryptOptions and MakeEncryptionState. It writes a page whose content
 * stream and Info title are encrypted, then has qpdf, pdfinfo and ExpectValidPdf open it. The
 * table records what the settings turn into, which is not always what was asked.
 */
#include "core/security/standard_security.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/security/encrypted_string.h"
#include "core/security/md5_digest.h"
#include "core/security/rc4_cipher.h"
#include "encrypt_options_fixture.h"
#include "mini_pdf.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using pptest::Bytes;

// Drops the first and last characters, the angle brackets.
std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string token = HexStringToken(bytes);
  return token.substr(1, token.size() - 2);
}

TEST(StandardSecurityTest, Md5MatchesPublishedDigests) {
  EXPECT_EQ(Hex(Md5Digest(Bytes(""))), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Hex(Md5Digest(Bytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
  std::uint8_t five[5];
  // A shorter buffer takes the leading bytes of the full digest: five bytes give the first ten hex
  // digits.
  Md5Digest(Bytes("abc"), five, sizeof five);
  EXPECT_EQ(Hex(five), "900150983c");
}

TEST(StandardSecurityTest, Rc4MatchesPublishedVectorsAndIsItsOwnInverse) {
  auto data = Bytes("Plaintext");
  Rc4Crypt(Bytes("Key"), data);
  EXPECT_EQ(Hex(data), "bbf316e8d940af0ad3");
  // Applying RC4 again with the same key restores the input.
  Rc4Crypt(Bytes("Key"), data);
  EXPECT_EQ(std::string(data.begin(), data.end()), "Plaintext");
}

TEST(StandardSecurityTest, PaddingFillsPasswordsTo32Bytes) {
  // An empty password becomes the padding itself. Shorter ones are followed by the padding's first
  // bytes, and a 32-byte password stays unchanged.
  EXPECT_EQ(PadPassword(""), kPasswordPadding);
  const PasswordEntry abc = PadPassword("abc");
  EXPECT_EQ(std::string(abc.begin(), abc.begin() + 3), "abc");
  EXPECT_TRUE(std::equal(abc.begin() + 3, abc.end(), kPasswordPadding.begin()));
  const std::string full = "0123456789abcdef0123456789ABCDEF";
  const PasswordEntry padded = PadPassword(full);
  EXPECT_EQ(std::string(padded.begin(), padded.end()), full);
}

TEST(StandardSecurityTest, ObjectKeyLengthIsFileKeyPlusFiveUpTo16) {
  CipherKey fileKey;
  fileKey.length = 5;
  // The length is the file key length plus five, capped at 16: 5 gives 10, while 11 and 16 both
  // give 16.
  EXPECT_EQ(ObjectKey(fileKey, 1, 0).length, 10u);
  fileKey.length = 16;
  EXPECT_EQ(ObjectKey(fileKey, 1, 0).length, 16u);
  fileKey.length = 11;
  EXPECT_EQ(ObjectKey(fileKey, 1, 0).length, 16u);
  // Object numbers count only with their low three bytes.
  EXPECT_EQ(ObjectKey(fileKey, 0x01000007, 0).bytes, ObjectKey(fileKey, 7, 0).bytes);
  EXPECT_NE(ObjectKey(fileKey, 7, 1).bytes, ObjectKey(fileKey, 7, 0).bytes);
}

TEST(StandardSecurityTest, NoPasswordsAndNoRestrictionsMeansNoEncryption) {
  EncryptSettings s;
  ResetEncryptOptions(s, 1);
  FileIdentifier id{};
  id[0] = 7;
  const EncryptionState state = MakeEncryptionState(s, id);
  // With no passwords and no restrictions, the state stays off but keeps the identifier, and the
  // data passes through unchanged.
  EXPECT_FALSE(state.on);
  EXPECT_EQ(state.fileId, id);
  auto data = Bytes("plain");
  EncryptObjectData(state, 3, 0, data);
  EXPECT_EQ(std::string(data.begin(), data.end()), "plain");
}

TEST(StandardSecurityTest, EncryptDictionaryListsEntriesOnePerLine) {
  EncryptionState state;
  state.revision = 3;
  state.version = 2;
  state.permissions = -3904;
  state.keyLengthBits = 128;
  // Filling /U with '(' shows that entries are escaped literal strings: each '(' becomes "\(".
  state.ownerEntry.fill('A');
  state.userEntry.fill('(');
  std::string escapedU;
  for (int i = 0; i < 32; ++i) escapedU += "\\(";
  EXPECT_EQ(EncryptDictionaryText(state),
            "<< /Filter /Standard\n/R 3\n/O (" + std::string(32, 'A') + ")\n/U (" + escapedU +
                ")\n/P -3904\n/V 2\n/Length 128\n>>");
  state.version = 1;
  EXPECT_EQ(EncryptDictionaryText(state).find("/Length"), std::string::npos);
}

// One encrypted document, judged by qpdf, poppler, mupdf and Ghostscript.
struct MatrixCase {
  int level;
  std::int32_t revision;
  std::int32_t keyLength;
  const char* user;
  const char* owner;
  std::int32_t permissions;
  std::int32_t wantRevision;
  std::int32_t wantP;
};

std::string Describe(const MatrixCase& c) {
  return "level " + std::to_string(c.level) + " R " + std::to_string(c.revision) + " len " +
         std::to_string(c.keyLength) + " user '" + c.user + "' owner '" + c.owner + "'";
}

const char kContent[] = "0 0 1 rg 20 20 100 100 re f\n1 0 0 RG 5 w 30 30 m 170 170 l S\n";

// Writes a one-page document whose content stream and Info title are encrypted.
void WriteEncryptedDocument(const std::string& path, const EncryptionState& state,
                            const std::string& title) {
  pptest::MiniPdf pdf;
  // All three numbers are reserved before anything is encrypted, because each object's key depends
  // on its number.
  const int content = pdf.Reserve();
  const int info = pdf.Reserve();
  const int encrypt = pdf.Reserve();
  auto data = Bytes(kContent);
  EncryptObjectData(state, content, 0, data);
  pdf.Set(content, pptest::StreamBody("", std::string(data.begin(), data.end())));
  pdf.Set(info, "<< /Title " + EncryptedStringToken(state, info, 0, Bytes(title), false) + " >>");
  pdf.Set(encrypt, EncryptDictionaryText(state));
  const int root = pdf.AddOnePage(content, "<< >>");
  const std::string id = HexStringToken(state.fileId);
  pdf.Write(path, root,
            "/Info " + std::to_string(info) + " 0 R /Encrypt " + std::to_string(encrypt) +
                " 0 R /ID [" + id + id + "]");
}

TEST(StandardSecurityTest, IndependentReadersDecryptEveryRevisionAndKeyLength) {
  // Requests are not always kept. Level 0 asking for revision 3 gets 2, and revision 0 at level 2
  // gets 3. Permissions ~4, ~8 and 0 come back as -8, -12 and -3904.
  const MatrixCase cases[] = {
      {0, 3, 128, "user", "owner", -4, 2, -4},
      {0, 2, 40, "", "owner", ~4, 2, -8},
      {0, 2, 40, "user", "", -4, 2, -4},
      {1, 2, 40, "user", "owner", -4, 2, -4},
      {1, 3, 40, "user", "owner", ~8, 3, -12},
      {1, 3, 48, "", "owner", -4, 3, -4},
      {1, 3, 48, "user", "", ~16, 3, -20},
      {1, 3, 128, "user", "owner", 0, 3, -3904},
      {2, 3, 128, "", "", ~4, 3, -8},
      {2, 0, 96, "01234567890123456789012345678901", "owner", -4, 3, -4},
      {2, 2, 40, "", "", 0, 2, -64},
  };
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    EncryptSettings settings;
    ResetEncryptOptions(settings, c.level);
    const EncryptOptions options =
        pptest::MakeEncryptOptions(c.user, c.owner, c.permissions, c.keyLength, c.revision);
    ASSERT_EQ(CheckEncryptOptions(&options), 0);
    ApplyEncryptOptions(settings, options, c.level);

    FileIdentifier id;
    // The bytes are i × 37 + keyLength cut to eight bits. At 128 they start 128, 165, 202, 239,
    // 20, so rows with other lengths get other identifiers.
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = std::uint8_t(i * 37 + c.keyLength);
    const EncryptionState state = MakeEncryptionState(settings, id);
    ASSERT_TRUE(state.on);
    EXPECT_EQ(state.revision, c.wantRevision);
    EXPECT_EQ(state.permissions, c.wantP);

    pptest::TempDir dir;
    const std::string path = dir.file("encrypted.pdf");
    WriteEncryptedDocument(path, state, "Quarterly (draft) \\ report");

    const std::string user = c.user;
    // An empty owner password makes the user password the owner password too.
    const std::string owner = *c.owner ? c.owner : c.user;
    const std::string expectedHead = "R = " + std::to_string(c.wantRevision) +
                                     "\nP = " + std::to_string(c.wantP) + "\n";
    // With the owner password qpdf recovers the user password from /O.
    const std::string asOwner =
        pptest::Run({"qpdf", "--show-encryption", "--password=" + owner, path});
    // rfind at position 0 matches only at the start, so the report must open with R, P and the
    // user password recovered from /O.
    EXPECT_EQ(asOwner.rfind(expectedHead + "User password = " + user + "\n", 0), 0u) << asOwner;
    {
      EXPECT_NE(asOwner.find("Supplied password is owner password"), std::string::npos) << asOwner;
    }
    // A user password can be told apart from the owner password only when it is non-empty and
    // distinct. In that case a wrong password must make qpdf exit with 2.
    if (!user.empty() && user != owner) {
      const std::string asUser =
          pptest::Run({"qpdf", "--show-encryption", "--password=" + user, path});
      EXPECT_NE(asUser.find("Supplied password is user password"), std::string::npos) << asUser;
      EXPECT_EQ(pptest::RunCommand({"qpdf", "--check", "--password=wrong", path}).exit_code, 2);
    }

    // Object 1 is the content stream, the first number reserved on the fresh MiniPdf, and it must
    // decrypt to kContent byte for byte.
    EXPECT_EQ(pptest::Run({"qpdf", "--password=" + user, "--show-object=1",
                           "--filtered-stream-data", path}),
              kContent);
    // The title holds parentheses and a backslash, so pdfinfo must both decrypt and unescape it.
    EXPECT_NE(pptest::Run({"pdfinfo", "-upw", user, path})
                  .find("Title:           Quarterly (draft) \\ report\n"),
              std::string::npos);
    pptest::ExpectValidPdf(path, user);
  }
}

TEST(StandardSecurityTest, SameOptionsWithAnotherIdentifierGiveAnotherFileKey) {
  EncryptSettings settings;
  ResetEncryptOptions(settings, 1);
  EncryptOptions options{};
  std::strcpy(options.userPassword, "user");
  options.permissions = -4;
  ApplyEncryptOptions(settings, options, 1);
  FileIdentifier a{}, b{};
  b[15] = 1;
  EXPECT_NE(MakeEncryptionState(settings, a).fileKey.bytes,
            MakeEncryptionState(settings, b).fileKey.bytes);
  EXPECT_EQ(MakeEncryptionState(settings, a).ownerEntry, MakeEncryptionState(settings, b).ownerEntry);
}

}  // namespace
}  // namespace docforge
