// Page selection, renumbering and copying: what setStartObjNo, getPageRes and
// getPageContents hand to the importing document.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "reader_fixtures.h"
#include "process.h"
#include "source_security.h"

namespace {

using FOLIANT::CFoliantPage;
using pptest::NumberedObject;

// Two pages; page 1 has indirect resources naming 12 0, 15 0 and 40 2, and two content
// streams listed out of number order; page 2 inherits its resources from the tree.
std::string TwoPageSource() {
  // Font 12 points at page 3 and at 77 0, which does not exist; form 15 names resources dictionary
  // 5 again; page 1's /Rotate -90 overrides the inherited 90, and page 2 has no resources,
  // rotation or boxes of its own.
  return pptest::BuildNumberedPdf({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 /MediaBox [0 0 300 400] "
             "/Resources << /Font << /F9 12 0 R >> >> /Rotate 90 >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents [7 0 R 6 0 R] /Rotate -90 "
             "/CropBox [350 10 20 390] /Annots [9 0 R] >>"},
      {5, 0, "<< /Font << /F1 12 0 R >> /XObject << /X 15 0 R >> /ExtGState << /G 40 2 R >> >>"},
      {6, 0, "<< /Length 6 >>\nstream\nsecond\nendstream"},
      {7, 0, "<< /Length 5 >>\nstream\nfirst\nendstream"},
      {8, 0, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"},
      {9, 0, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"},
      {12, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Note (Hello) /Page 3 0 R /Gone 77 0 R >>"},
      {15, 0, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 4 /Resources 5 0 R >>\nstream\n0 g\n\nendstream"},
      {40, 2, "<< /Type /ExtGState /CA 0.5 >>"},
  });
}

// TwoPageSource() encrypted by qpdf with RC4 128-bit under the owner password "owner" and
// the given user password; the encrypted file's path.
std::string EncryptedTwoPageSource(const pptest::TempDir& dir, const std::string& user_password) {
  const std::string plain = pptest::WriteFileBytes(dir, "two.pdf", TwoPageSource());
  const std::string locked = dir.file("locked.pdf");
  // --use-aes=n keeps the 128-bit key on RC4, which newer qpdf writes only with
  // --allow-weak-crypto; "--" ends the encryption options before the two file names.
  const auto r = pptest::RunCommand({"qpdf", "--allow-weak-crypto", "--encrypt", user_password, "owner", "128",
                                     "--use-aes=n", "--", plain, locked});
  // qpdf exits with 3 when it succeeded with warnings; EXPECT rather than ASSERT lets the caller
  // test HasFailure before using the path.
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 3) << r.err;
  return locked;
}

TEST(CopyTest, DependenciesAreRenumberedInKeyOrderKeepingGenerations) {
  pptest::TempDir dir;
  CFoliantPage reader(pptest::WriteFileBytes(dir, "two.pdf", TwoPageSource()).c_str());
  ASSERT_EQ(reader.init(), 0);
  ASSERT_EQ(reader.getPageCount(), 2u);
  EXPECT_STREQ(reader.getVersion(), "%PDF-1.4");
  ASSERT_EQ(reader.setPageNo(1), 0);
  ASSERT_EQ(reader.setStartObjNo(100), 0);
  // 5 0 (resources) is renumbered too, because form 15 names it.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
  for (const auto& [key, text] : reader) keys.push_back(key);
  // Source keys 5 0, 12 0, 15 0 and 40 2 are numbered upward from 100 in that order: 100 0, 101 0,
  // 102 0 and 103 2, the generation carried over unchanged.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{{100, 0}, {101, 0}, {102, 0}, {103, 2}};
  EXPECT_EQ(keys, expected);
  const std::string& font = reader.at({101, 0});
  EXPECT_NE(font.find("/BaseFont /Helvetica"), std::string::npos) << font;
  // A page and a missing object are never copied; they read as null.
  EXPECT_NE(font.find("/Page null"), std::string::npos) << font;
  EXPECT_NE(font.find("/Gone null"), std::string::npos) << font;
  const std::string& form = reader.at({102, 0});
  // Form 15's reference to 5 0 is rewritten to 5 0's new number.
  EXPECT_NE(form.find("/Resources 100 0 R"), std::string::npos) << form;
  // A copied stream's dictionary is followed by "stream" and CR LF, and its data by a newline
  // before "endstream"; /Length still counts only the four data bytes.
  EXPECT_NE(form.find(">>\nstream\r\n0 g\n\nendstream\n"), std::string::npos) << form;
  EXPECT_NE(form.find("/Length 4"), std::string::npos) << form;

  const std::string* res = nullptr;
  ASSERT_EQ(reader.getPageRes(&res), 0);
  // The resources come back as a direct dictionary with renumbered references, although 5 0 is
  // also copied as object 100 because the form names it.
  EXPECT_EQ(*res, "<</Font <</F1 101 0 R>>/XObject <</X 102 0 R>>/ExtGState <</G 103 2 R>>>>");
  const std::string* contents = nullptr;
  ASSERT_EQ(reader.getPageContents(&contents), 0);
  // Streams are joined in /Contents order, 7 before 6, each ended by one carriage return.
  EXPECT_EQ(*contents, "first\rsecond\r");
}

TEST(CopyTest, InheritedAttributesComeFromThePagesOwnAncestors) {
  pptest::TempDir dir;
  CFoliantPage reader(pptest::WriteFileBytes(dir, "two.pdf", TwoPageSource()).c_str());
  ASSERT_EQ(reader.init(), 0);
  ASSERT_EQ(reader.setPageNo(1), 0);
  float x1, y1, x2, y2;
  ASSERT_EQ(reader.getPageBox(CFoliantPage::CROP_BOX, x1, y1, x2, y2), 0);
  // Normalised, then clipped to the inherited MediaBox.
  EXPECT_EQ(std::vector<float>({x1, y1, x2, y2}), std::vector<float>({20, 10, 300, 390}));
  ASSERT_EQ(reader.getPageBox(CFoliantPage::TRIM_BOX, x1, y1, x2, y2), 0);
  // The page has no /TrimBox, so the result equals the CropBox.
  EXPECT_EQ(std::vector<float>({x1, y1, x2, y2}), std::vector<float>({20, 10, 300, 390}));
  int rotate = 0;
  reader.getPageRotate(rotate);
  // -90 is reported as 270.
  EXPECT_EQ(rotate, 270);
  float w, h;
  reader.getPageSize(w, h);
  // The crop box is 280 wide and 380 high; a quarter turn swaps them.
  EXPECT_EQ(std::vector<float>({w, h}), std::vector<float>({380, 280}));

  ASSERT_EQ(reader.setPageNo(2), 0);
  // Selecting a page leaves the map empty until setStartObjNo renumbers its objects.
  EXPECT_TRUE(reader.empty());
  reader.getPageRotate(rotate);
  // Page 2 has no /Rotate, so the 90 inherited from the pages node applies.
  EXPECT_EQ(rotate, 90);
  ASSERT_EQ(reader.getPageBox(CFoliantPage::MEDIA_BOX, x1, y1, x2, y2), 0);
  EXPECT_EQ(std::vector<float>({x1, y1, x2, y2}), std::vector<float>({0, 0, 300, 400}));
  ASSERT_EQ(reader.setStartObjNo(50), 0);
  const std::string* res = nullptr;
  ASSERT_EQ(reader.getPageRes(&res), 0);
  // Page 2's inherited font 12 0 becomes 50 0 under start number 50.
  EXPECT_EQ(*res, "<</Font <</F9 50 0 R>>>>");
  // Page 2's maps hold only its own objects: the font, nothing of page 1.
  EXPECT_EQ(reader.size(), 1u);
}

TEST(CopyTest, PageNumbersAndKeyLengthsAreChecked) {
  pptest::TempDir dir;
  CFoliantPage reader(pptest::WriteFileBytes(dir, "two.pdf", TwoPageSource()).c_str());
  ASSERT_EQ(reader.init(), 0);
  // Only 1 and 2 are valid page numbers in a two-page file.
  EXPECT_EQ(reader.setPageNo(0), FOLIANT::kReaderBadPageNo);
  EXPECT_EQ(reader.setPageNo(3), FOLIANT::kReaderBadPageNo);
  const std::string* out = nullptr;
  // No valid page has been selected yet, so contents are refused.
  EXPECT_EQ(reader.getPageContents(&out), FOLIANT::kReaderBadPageNo);
  ASSERT_EQ(reader.setPageNo(1), 0);
  ASSERT_EQ(reader.setStartObjNo(10), 0);
  EXPECT_EQ(reader.setPageNo(1), 0);
  EXPECT_EQ(reader.size(), 4u);  // the same page keeps its map
  const unsigned char key[17] = {};
  // Keys shorter than 5 or longer than 16 bytes are refused; both bounds are accepted.
  EXPECT_EQ(reader.setEncryptKey(key, 4), FOLIANT::kReaderBadKeyLength);
  EXPECT_EQ(reader.setEncryptKey(key, 17), FOLIANT::kReaderBadKeyLength);
  EXPECT_EQ(reader.setEncryptKey(key, 5), 0);
  EXPECT_EQ(reader.setEncryptKey(key, 16), 0);
  FOLIANT::PASSWORD_TYPE type{};
  int p = 0;
  // The source itself is not encrypted, whatever key was set for the output.
  reader.getSecurity(type, p);
  EXPECT_EQ(type, FOLIANT::NO_PASSWORD);
  EXPECT_EQ(p, -4);
}

TEST(CopyTest, CopiedStringsAndStreamsAreEncryptedUnderTheirNewNumbers) {
  pptest::TempDir dir;
  CFoliantPage reader(pptest::WriteFileBytes(dir, "two.pdf", TwoPageSource()).c_str());
  ASSERT_EQ(reader.init(), 0);
  const unsigned char key[5] = {1, 2, 3, 4, 5};
  // The key is set before renumbering, so every copy is encrypted under its new object number.
  ASSERT_EQ(reader.setEncryptKey(key, 5), 0);
  ASSERT_EQ(reader.setPageNo(1), 0);
  ASSERT_EQ(reader.setStartObjNo(100), 0);
  const std::string& font = reader.at({101, 0});
  // 7 skips past "/Note (" to the first encrypted byte.
  const auto open = font.find("/Note (") + 7;
  const auto close = font.find(")", open);
  std::string note = font.substr(open, close - open);
  ASSERT_EQ(note.size(), 5u);  // RC4 output here holds no byte that needs escaping
  // RC4 is symmetric, so applying the key for 101 0 again recovers the plain string.
  FOLIANT::CryptWithObjectKey(std::string(reinterpret_cast<const char*>(key), 5), {101, 0}, note.data(), note.size());
  EXPECT_EQ(note, "Hello");
  const std::string& form = reader.at({102, 0});
  // 8 skips "stream\r\n" to the stream's first data byte.
  const auto data = form.find("stream\r\n") + 8;
  std::string bytes = form.substr(data, 4);
  FOLIANT::CryptWithObjectKey(std::string(reinterpret_cast<const char*>(key), 5), {102, 0}, bytes.data(), bytes.size());
  EXPECT_EQ(bytes, "0 g\n");
  // The page content handed back is never encrypted.
  const std::string* contents = nullptr;
  ASSERT_EQ(reader.getPageContents(&contents), 0);
  EXPECT_EQ(*contents, "first\rsecond\r");
}

TEST(CopyTest, EncryptedSourceIsDecryptedOnTheWayOut) {
  pptest::TempDir dir;
  // An empty user password lets the reader open the file with no password supplied.
  const std::string locked = EncryptedTwoPageSource(dir, "");
  ASSERT_FALSE(testing::Test::HasFailure());
  CFoliantPage reader(locked.c_str());
  ASSERT_EQ(reader.init(), 0);
  FOLIANT::PASSWORD_TYPE type{};
  int p = 0;
  reader.getSecurity(type, p);
  EXPECT_EQ(type, FOLIANT::USER_PASSWORD);
  ASSERT_EQ(reader.setPageNo(1), 0);
  ASSERT_EQ(reader.setStartObjNo(100), 0);
  bool found = false;
  // The decrypted note may be written either as a literal or as a hex string; any copied object
  // may hold it.
  for (const auto& [key, text] : reader) found |= text.find("/Note (Hello)") != std::string::npos || text.find("/Note <48656c6c6f>") != std::string::npos;
  EXPECT_TRUE(found);
  const std::string* contents = nullptr;
  ASSERT_EQ(reader.getPageContents(&contents), 0);
  EXPECT_EQ(*contents, "first\rsecond\r");
}

TEST(CopyTest, MissingSourceAndNoHeaderGive1000) {
  pptest::TempDir dir;
  CFoliantPage missing(dir.file("none.pdf").c_str());
  // A path that does not exist and a file without a PDF header both fail init with the same code.
  EXPECT_EQ(missing.init(), FOLIANT::kReaderNoSource);
  EXPECT_EQ(missing.getPageCount(), 0u);
  CFoliantPage text(pptest::WriteFileBytes(dir, "text.pdf", "just text\n").c_str());
  EXPECT_EQ(text.init(), FOLIANT::kReaderNoSource);
  // After a failed init, selecting a page reports a structure fault rather than a page-number
  // fault.
  EXPECT_EQ(text.setPageNo(1), FOLIANT::kReaderBadStructure);
}

}  // namespace

namespace {

TEST(CopyTest, CheckRefusesStreamsLengthObjectsAndOtherGenerations) {
  pptest::TempDir dir;
  CFoliantPage reader(pptest::WriteFileBytes(dir, "two.pdf", TwoPageSource()).c_str());
  ASSERT_EQ(reader.init(), 0);
  ASSERT_EQ(reader.setPageNo(1), 0);
  ASSERT_EQ(reader.setStartObjNo(100), 0);
  std::vector<bool> results;
  // Iteration goes through reader.next(it), not ++it.
  for (auto it = reader.begin(); it != reader.end(); reader.next(it)) results.push_back(reader.check(it));
  // 100 resources, 101 font, 102 form stream, 103 2 graphics state.
  EXPECT_EQ(results, (std::vector<bool>{true, true, false, false}));
  // A length object put into the map by a caller before the first check is recognised
  // (the length filter runs once per reader).
  CFoliantPage other(pptest::WriteFileBytes(dir, "other.pdf", TwoPageSource()).c_str());
  ASSERT_EQ(other.init(), 0);
  // Object 200's /Length names 201, so 201 is a length object; 202 is an equal plain number that
  // no /Length names.
  other.emplace(std::make_pair(200u, 0u), "<< /Length 201 0 R >>\nstream\r\nx\nendstream\n");
  other.emplace(std::make_pair(201u, 0u), "1\n");
  other.emplace(std::make_pair(202u, 0u), "2\n");
  EXPECT_FALSE(other.check(other.find({201, 0})));
  EXPECT_TRUE(other.check(other.find({202, 0})));
}

TEST(CopyTest, PageSizeTakesTheCropBoxAndSwapsForQuarterTurns) {
  pptest::TempDir dir;
  CFoliantPage reader(pptest::WriteFileBytes(dir, "two.pdf", TwoPageSource()).c_str());
  ASSERT_EQ(reader.init(), 0);
  ASSERT_EQ(reader.setPageNo(1), 0);
  float x, y, w, h;
  ASSERT_EQ(reader.getPageSizeEx(x, y, w, h), 0);
  // getPageSizeEx gives the crop box's origin and its unturned width and height, even on page 1's
  // 270-degree page.
  EXPECT_EQ(std::vector<float>({x, y, w, h}), std::vector<float>({20, 10, 280, 380}));
  ASSERT_EQ(reader.setPageNo(2), 0);
  ASSERT_EQ(reader.getPageSize(w, h), 0);
  // Page 2's 300 by 400 MediaBox with its inherited 90-degree turn gives 400 by 300.
  EXPECT_EQ(std::vector<float>({w, h}), std::vector<float>({400, 300}));
}

TEST(CopyTest, ContentsArraysInsideContentsArraysKeepEveryStream) {
  pptest::TempDir dir;
  const struct {
    const char* name;
    std::string contents;  // the page's /Contents
    int contents_rc;  // the contents alone are refused: the rest of the page copies
    std::string expected;
  } kCases[] = {
      {"direct array naming an array", "[10 0 R 13 0 R]", 0, "a\rb\rc\r"},
      {"indirect array naming an array", "20 0 R", 0, "a\rb\rc\r"},
      {"array naming itself", "[21 0 R]", 0, "a\r"},
      {"nesting no writer produces", "30 0 R", FOLIANT::kReaderBadObject, ""},
  };
  // Array 10 holds streams 11 and 12, array 20 holds 10 and 13, array 21 holds 11 and itself, and
  // 30 to 39 form a chain ending at stream 40.
  std::vector<pptest::NumberedObject> objects{
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] >>"},
      {10, 0, "[11 0 R 12 0 R]"},
      {11, 0, "<< /Length 1 >>\nstream\na\nendstream"},
      {12, 0, "<< /Length 1 >>\nstream\nb\nendstream"},
      {13, 0, "<< /Length 1 >>\nstream\nc\nendstream"},
      {20, 0, "[10 0 R 13 0 R]"},
      {21, 0, "[11 0 R 21 0 R]"},
  };
  // 30 0 R down to 39 0 R: arrays inside arrays ten levels deep.
  for (unsigned level = 30; level < 40; ++level)
    objects.push_back({level, 0, "[" + std::to_string(level + 1) + " 0 R]"});
  objects.push_back({40, 0, "<< /Length 1 >>\nstream\nd\nendstream"});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto page_objects = objects;
    // Inserted at position 2, the page object follows objects 1 and 2 in number order.
    page_objects.insert(page_objects.begin() + 2, {3, 0, "<< /Type /Page /Parent 2 0 R /Contents " + c.contents + " >>"});
    CFoliantPage reader(pptest::WriteFileBytes(dir, "nested.pdf", pptest::BuildNumberedPdf(page_objects)).c_str());
    ASSERT_EQ(reader.init(), 0);
    ASSERT_EQ(reader.setPageNo(1), 0);
    // EXPECT, not ASSERT: the renumbering must still succeed in the case whose contents are
    // refused.
    EXPECT_EQ(reader.setStartObjNo(100), 0);
    const std::string* contents = nullptr;
    EXPECT_EQ(reader.getPageContents(&contents), c.contents_rc);
    if (c.contents_rc == 0) {
      ASSERT_NE(contents, nullptr);
      EXPECT_EQ(*contents, c.expected);
    } else {
      // Ten arrays from 30 down to 39 pass the limit of 8, so no part of stream 40 is handed out.
      EXPECT_EQ(reader.getPageFaultDetail(), "its /Contents nest arrays deeper than 8");
    }
  }
}

// White space after a stream's last token separates nothing; each stream ends in one
// carriage return right after it, so a reader looking past a final EI for the next
// operator meets the end of the contents, not more white space.
TEST(CopyTest, EachContentStreamEndsInOneCarriageReturnAfterItsLastToken) {
  pptest::TempDir dir;
  // The image's one data byte is not ASCII, and EI follows it directly.
  const std::string image = "BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI";
  const struct {
    const char* name;
    std::string first, second, expected;
  } kCases[] = {
      {"inline image last", "q", image + "\n", "q\r" + image + "\r"},
      {"inline image ending each", image + " \r\n", image + std::string("\n\t\f\0 ", 5), image + "\r" + image + "\r"},
      {"comment last", "0 g", "% done\n", "0 g\r% done\r"},
      {"white space only", " \n", "", "\r\r"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto stream = [](const std::string& data) {
      // /Length counts only the data; the newline before endstream lies outside it.
      return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::string pdf = pptest::BuildNumberedPdf({
        {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 10 10] >>"},
        {3, 0, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] >>"},
        {4, 0, stream(c.first)},
        {5, 0, stream(c.second)},
    });
    CFoliantPage reader(pptest::WriteFileBytes(dir, "ends.pdf", pdf).c_str());
    ASSERT_EQ(reader.init(), 0);
    ASSERT_EQ(reader.setPageNo(1), 0);
    const std::string* contents = nullptr;
    ASSERT_EQ(reader.getPageContents(&contents), 0);
    // Trailing white space of any kind is dropped before the single carriage return; a stream of
    // white space only still yields one.
    EXPECT_EQ(*contents, c.expected);
  }
}

TEST(CopyTest, EncryptedSourceWithoutItsKeyHandsOutNothing) {
  // A user password other than the empty one: neither password path finds the key.
  pptest::TempDir dir;
  const std::string locked = EncryptedTwoPageSource(dir, "user");
  ASSERT_FALSE(testing::Test::HasFailure());
  CFoliantPage reader(locked.c_str());
  ASSERT_EQ(reader.init(), 0);
  ASSERT_EQ(reader.setPageNo(1), 0);
  const std::string* out = nullptr;
  // init succeeded, but without a key nothing can be copied: each call fails and out is left null.
  EXPECT_EQ(reader.setStartObjNo(100), FOLIANT::kReaderBadStructure);
  EXPECT_EQ(reader.getPageRes(&out), FOLIANT::kReaderBadStructure);
  EXPECT_EQ(reader.getPageContents(&out), FOLIANT::kReaderBadStructure);
  EXPECT_EQ(out, nullptr);
}

TEST(CopyTest, RevisionTwoKeysOfEitherLengthOpen) {
  pptest::TempDir dir;
  for (int key_bytes : {5, 16}) {
    SCOPED_TRACE(key_bytes);
    const std::string path = dir.file("r2-" + std::to_string(key_bytes) + ".pdf");
    // WriteRevision2File writes a revision 2 file with a key of the given byte length.
    ASSERT_TRUE(pptest::WriteRevision2File(path, key_bytes));
    // qpdf takes /Length at its word and reads the 16-byte file; the 5-byte one follows
    // the standard's rule for revision 2.
    if (key_bytes == 16) {
      const auto check = pptest::RunCommand({"qpdf", "--check", path});
      EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    }
    CFoliantPage reader(path.c_str());
    ASSERT_EQ(reader.init(), 0);
    FOLIANT::PASSWORD_TYPE type{};
    int p = 0;
    reader.getSecurity(type, p);
    // Both files open with the empty user password.
    EXPECT_EQ(type, FOLIANT::USER_PASSWORD);
    ASSERT_EQ(reader.setPageNo(1), 0);
    const std::string* contents = nullptr;
    ASSERT_EQ(reader.getPageContents(&contents), 0);
    EXPECT_EQ(*contents, "0 0 1 rg 10 10 100 100 re f\r");
  }
}

TEST(CopyTest, SourcePathsAreTakenAsGivenBeforeBackslashesAreRead) {
  pptest::TempDir dir;
  const std::string pdf = TwoPageSource();
  // Written under its literal name, containing a backslash, not into a subdirectory.
  pptest::WriteFileBytes(dir, "back\\slash.pdf", pdf);  // a legal Linux name
  ASSERT_TRUE(std::filesystem::create_directories(dir.file("sub")));
  pptest::WriteFileBytes(dir, "sub/inner.pdf", pdf);
  const struct {
    std::string path;
    int rc;
  } kCases[] = {
      {dir.file("back\\slash.pdf"), 0},
      {dir.file("sub\\inner.pdf"), 0},
      {dir.file("sub"), FOLIANT::kReaderNoSource},
      {dir.file("none\\inner.pdf"), FOLIANT::kReaderNoSource},
  };
  for (const auto& c : kCases) {
    CFoliantPage reader(c.path.c_str());
    EXPECT_EQ(reader.init(), c.rc) << c.path;
  }
}

}  // namespace
