/*
 * Checks how strings are escaped, hex-encoded and encrypted for a secured document, and that
 * outside readers get the plaintext back. The third test draws 200 titles whose ciphertext holds
 * bytes needing escapes, stores each in its own MiniPdf object, and writes the encryption
 * dictionary and /ID from the same EncryptionState. pikepdf and pdfinfo must then decrypt every
 * title exactly.
 */
#include "core/security/encrypted_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "encrypt_options_fixture.h"
#include "mini_pdf.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using pptest::Bytes;

TEST(EncryptedStringTest, EscapesDelimitersBackslashAndLineEnds) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"(", "\\("},
      {")", "\\)"},
      {"\\", "\\\\"},
      {"\n", "\\n"},
      {"\r", "\\r"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\t\x80\xFF", "\t\x80\xFF"},
      {"(\r\n)", "\\(\\r\\n\\)"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeStringBytes(Bytes(c.in)), c.out);
}

TEST(EncryptedStringTest, HexTokenUsesLowerCaseDigits) {
  EXPECT_EQ(HexStringToken(Bytes("")), "<>");
  EXPECT_EQ(HexStringToken(std::vector<std::uint8_t>{0x00, 0xAB, 0xFF}), "<00abff>");
}

// Builds a level-1 state with owner password "owner" and permissions -4. The identifier bytes run
// 0xA0, 0xA1, and so on, so the file key is the same on every run.
EncryptionState TestState(const char* user) {
  EncryptSettings settings;
  ResetEncryptOptions(settings, 1);
  EncryptOptions options{};
  std::strcpy(options.userPassword, user);
  std::strcpy(options.ownerPassword, "owner");
  options.permissions = -4;
  ApplyEncryptOptions(settings, options, 1);
  FileIdentifier id;
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = std::uint8_t(0xA0 + i);
  return MakeEncryptionState(settings, id);
}

// Titles whose ciphertext holds the bytes that literal strings must escape.
TEST(EncryptedStringTest, CiphertextWithDelimitersReadsBackExactly) {
  const EncryptionState state = TestState("user");
  const std::set<std::uint8_t> specials = {0x28, 0x29, 0x5C, 0x0A, 0x0D};
  // A fixed seed keeps the drawn titles, and so the test, the same from run to run.
  std::mt19937 random(4);
  std::uniform_int_distribution<int> printable(32, 126), length(1, 40);

  pptest::MiniPdf pdf;
  const int first = 1;
  const int count = 200;
  std::vector<std::string> titles;
  std::set<std::uint8_t> seen;
  for (int object = first; object < first + count; ++object) {
    // Reserve must hand out 1, 2, 3 in step with the loop, because each title is encrypted under
    // its object number before it is stored there.
    EXPECT_EQ(pdf.Reserve(), object);
    // Draw titles until the ciphertext under this object's key holds a special byte.
    while (true) {
      std::string title(length(random), ' ');
      for (char& ch : title) ch = char(printable(random));
      auto data = Bytes(title);
      EncryptObjectData(state, object, 0, data);
      bool special = false;
      for (std::uint8_t b : data) {
        if (specials.count(b)) {
          special = true;
          seen.insert(b);
        }
      }
      if (!special) continue;
      titles.push_back(title);
      const bool ascii = object % 4 == 0;  // some as hex strings, as the ASCII option writes
      pdf.Set(object, "<< /Title " + EncryptedStringToken(state, object, 0, Bytes(title), ascii) +
                          " >>");
      break;
    }
  }
  // All five special bytes must have appeared in some ciphertext, so every escape is exercised.
  EXPECT_EQ(seen, specials);

  std::string kids;
  for (int object = first; object < first + count; ++object) kids += std::to_string(object) + " 0 R ";
  const int list = pdf.Add("[" + kids + "]");
  const int content = pdf.Add(pptest::StreamBody("", ""));
  const int encrypt = pdf.Add(EncryptDictionaryText(state));
  const int root = pdf.AddOnePage(content, "<< >>");
  pptest::TempDir dir;
  const std::string path = dir.file("titles.pdf");
  const std::string id = HexStringToken(state.fileId);
  // /Info points at object 5, so pdfinfo shows titles[4]. The /ID array repeats the identifier the
  // keys came from.
  pdf.Write(path, root,
            "/Info 5 0 R /Titles " + std::to_string(list) + " 0 R /Encrypt " +
                std::to_string(encrypt) + " 0 R /ID [" + id + id + "]");

  // pikepdf (over qpdf) prints every decrypted title, one a line, as hex.
  const std::string script =
      "import pikepdf,sys\n"
      "with pikepdf.open(sys.argv[1], password=sys.argv[2]) as pdf:\n"
      "  for d in pdf.trailer.Titles: print(bytes(d.Title).hex())\n";
  std::string expected;
  for (const std::string& title : titles) {
    // Taking 2 × size characters from index 1 strips the angle brackets, leaving the bare
    // lower-case digits that Python's hex() prints; "<4142>" gives "4142".
    expected += HexStringToken(Bytes(title)).substr(1, 2 * title.size()) + "\n";
  }
  EXPECT_EQ(pptest::Run({"/usr/bin/python3", "-c", script, path, "user"}), expected);
  EXPECT_NE(pptest::Run({"pdfinfo", "-upw", "user", path}).find("Title:           " + titles[4] + "\n"),
            std::string::npos);
  pptest::ExpectValidPdf(path, "user");
}

}  // namespace
}  // namespace docforge
