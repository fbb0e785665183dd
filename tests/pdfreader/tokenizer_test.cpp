// The lexer and the object parser on the syntax cases that matter for hostile files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "object_copier.h"
#include "object_parser.h"
#include "syntax_tokenizer.h"

namespace {

using namespace FOLIANT;

// Turns each token into text marked by its kind: names get '/', literal strings parentheses, hex
// strings angle brackets, and bad tokens '?'. Numbers and keywords appear as their own text.
// Strings are shown decoded, so "<48656C>" comes out as "<Hel>".
std::vector<std::string> Tokens(const std::string& text) {
  Tokenizer tok(text);
  std::vector<std::string> out;
  Token t;
  // Next() returns false only at the end of data; a bad token is returned and the loop goes on,
  // which is why ") >" gives two '?'.
  while (tok.Next(t)) {
    switch (t.kind) {
      case TokenKind::kName: out.push_back("/" + t.text); break;
      case TokenKind::kString: out.push_back("(" + t.text + ")"); break;
      case TokenKind::kHexString: out.push_back("<" + t.text + ">"); break;
      case TokenKind::kArrayOpen: out.push_back("["); break;
      case TokenKind::kArrayClose: out.push_back("]"); break;
      case TokenKind::kDictOpen: out.push_back("<<"); break;
      case TokenKind::kDictClose: out.push_back(">>"); break;
      case TokenKind::kBad: out.push_back("?"); break;
      default: out.push_back(t.text);
    }
  }
  return out;
}

// Worked cases: blanks inside hex are ignored and an odd last digit is padded with 0, so "6" gives
// 0x60, '`'. Octal \101 is 'A' and \53 is '+'. Backslash-newline vanishes. A comment runs to the
// line end, parenthesis and all. #20 in a name is a space.
TEST(TokenizerTest, SplitsTokensAsThePdfSyntaxDefines) {
  const struct {
    std::string text;
    std::vector<std::string> tokens;
  } kCases[] = {
      {"<</Type/Page>>", {"<<", "/Type", "/Page", ">>"}},
      {"[0 0 612 792]", {"[", "0", "0", "612", "792", "]"}},
      {"<48656C>", {"<Hel>"}},
      {"<48 65 6>", {"<He`>"}},
      {"(Hi)", {"(Hi)"}},
      {"(a(b)c) d", {"(a(b)c)", "d"}},
      {"(a\\)b)", {"(a)b)"}},
      {"(\\101\\53x)", {"(A+x)"}},
      {"(line\\\ncont)", {"(linecont)"}},
      {"1 % a comment (with paren\n2", {"1", "2"}},
      {"/A#20B/C", {"/A B", "/C"}},
      {"612]", {"612", "]"}},
      {"-.5 +3 4. 12 0 R", {"-.5", "+3", "4.", "12", "0", "R"}},
      {") >", {"?", "?"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(TokenizerTest, UnterminatedStringsEndAtTheEndOfData) {
  EXPECT_EQ(Tokens("(abc"), std::vector<std::string>{"(abc)"});
  // Six '(' with no close: the first opens the string and the other five are its text, since
  // nesting is only counted.
  EXPECT_EQ(Tokens("(((((("), std::vector<std::string>{"(((((()"});
  EXPECT_EQ(Tokens("<4142"), std::vector<std::string>{"<AB>"});
}

TEST(TokenizerTest, LongWordsAreReadWhole) {
  // A 100000-byte word must come back as one token, not cut at some buffer size.
  const std::string word(100000, 'x');
  EXPECT_EQ(Tokens(word + " y"), (std::vector<std::string>{word, "y"}));
}

// Only integer, integer, R makes a reference. "obj" inside an array is no value, so that parse
// fails. Three integers with no R stay three items.
TEST(ObjectParserTest, ReadsReferencesOnlyWithTwoIntegersAndR) {
  PdfObject o;
  ObjectParser a("12 0 R");
  ASSERT_TRUE(a.ParseObject(o));
  EXPECT_EQ(o.kind, ObjKind::kRef);
  EXPECT_EQ(o.ref, (ObjectId{12, 0}));
  ObjectParser b("[12 0 obj]");
  EXPECT_FALSE(b.ParseObject(o));
  ObjectParser c("[1 2 3]");
  ASSERT_TRUE(c.ParseObject(o));
  EXPECT_EQ(o.array->size(), 3u);
}

// 100000 '[' and 2500 "<<" must both fail, while 50 levels pass, so the depth limit lies above 50.
TEST(ObjectParserTest, DeepNestingFailsInsteadOfRecursingWithoutEnd) {
  const std::string brackets(100000, '[');
  const std::string nested_dicts = std::string(5000, '<') + std::string(5000, '>');
  const std::string shallow = std::string(50, '[') + std::string(50, ']');
  ObjectParser deep(brackets);
  PdfObject o;
  EXPECT_FALSE(deep.ParseObject(o));
  ObjectParser dicts(nested_dicts);
  EXPECT_FALSE(dicts.ParseObject(o));
  ObjectParser fine(shallow);
  EXPECT_TRUE(fine.ParseObject(o));
}

TEST(ObjectParserTest, StreamDataUseLengthWhenItEndsAtEndstream) {
  // Offset 6 is just past "stream"; the CR LF puts the data at 8.
  const std::string text = "stream\r\nabc\nendstream";
  std::size_t start = 0, size = 0;
  // A length of 3 is used because it ends right at the line end before "endstream".
  ASSERT_TRUE(LocateStreamData(text, 6, 3, start, size));
  EXPECT_EQ(text.substr(start, size), "abc");
  // A wrong or huge length falls back to the keyword.
  ASSERT_TRUE(LocateStreamData(text, 6, 1LL << 40, start, size));
  EXPECT_EQ(text.substr(start, size), "abc");
  ASSERT_TRUE(LocateStreamData(text, 6, 1, start, size));
  EXPECT_EQ(text.substr(start, size), "abc");
  // With no "endstream" and a length running past the end, the data cannot be located.
  EXPECT_FALSE(LocateStreamData("stream\nabc", 6, 100, start, size));
}

// Some writers put spaces or tabs between "stream" and its line end; the data begin after
// the line end all the same, and /Length counts from there.
TEST(ObjectParserTest, StreamDataBeginAfterTheBlanksAndLineEndAfterTheKeyword) {
  const struct {
    const char* name;
    std::string after_keyword;
    std::string data;
  } kCases[] = {
      {"LF", "\n", "\x01\x02"},
      {"CR LF", "\r\n", "\x01\x02"},
      {"lone CR", "\r", "\x01\x02"},
      {"space LF", " \n", "\x01\x02"},
      {"space CR LF", " \r\n", "\x01\x02"},
      {"tab and spaces CR LF", "\t  \r\n", "\x01\x02"},
      {"data beginning with a space after the line end", "\n", " \x01"},
      // Blanks not followed by a line end are the data's own.
      {"blanks and no line end", "", "  \x01\x02"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = "stream" + c.after_keyword + c.data + "\nendstream";
    // Blanks after the keyword are skipped only when a line end follows them; in the last case the
    // data start at 6 itself.
    EXPECT_EQ(StreamDataStart(text, 6), 6 + c.after_keyword.size());
    // Both the exact length and -1 must give the same data.
    for (std::int64_t length : {std::int64_t(c.data.size()), std::int64_t(-1)}) {
      std::size_t start = 0, size = 0;
      ASSERT_TRUE(LocateStreamData(text, 6, length, start, size));
      EXPECT_EQ(text.substr(start, size), c.data) << length;
    }
  }
}

// Parentheses and backslashes are escaped, and CR and LF are written as \r and \n. The hex form is
// lowercase pairs. Each output must tokenize back to the original bytes.
TEST(ObjectCopierTest, WritesNamesAndStringsThatReadBackTheSame) {
  const struct {
    std::string bytes;
    bool hex;
    std::string written;
  } kStrings[] = {{"a(b)c\\", false, "(a\\(b\\)c\\\\)"},
                  {"x\r\ny", false, "(x\\r\\ny)"},
                  {"\x01\xff", true, "<01ff>"}};
  for (const auto& c : kStrings) {
    std::string out;
    WriteString(c.bytes, c.hex, out);
    EXPECT_EQ(out, c.written);
    Tokenizer tok(out);
    Token t;
    ASSERT_TRUE(tok.Next(t));
    EXPECT_EQ(t.text, c.bytes);
  }
  std::string name;
  // Space, '#' and '(' become #20, #23 and #28.
  WriteName("A B#(", name);
  EXPECT_EQ(name, "/A#20B#23#28");
}

}  // namespace

namespace {

TEST(ObjectParserTest, TheFirstOfDuplicateKeysWinsInSmallAndLargeDictionaries) {
  for (int extra : {0, 40}) {
    // With extra = 40, each pass adds /Ki and a repeated /K0 9; only the first /K0, holding 0, is
    // kept.
    std::string text = "<< /A 1 /B 2 /A 3 ";
    for (int i = 0; i < extra; ++i) text += "/K" + std::to_string(i) + " " + std::to_string(i) + " /K0 9 ";
    text += "/C null >>";
    FOLIANT::ObjectParser parser(text);
    FOLIANT::PdfObject o;
    ASSERT_TRUE(parser.ParseObject(o));
    EXPECT_EQ(o.Get("A").integer, 1);
    // /C null is not stored, so the entries are A, B and the extra keys: 2 + 40 = 42, or 2 with
    // none.
    EXPECT_EQ(o.dict->entries.size(), std::size_t(2 + extra));
    if (extra) {
      EXPECT_EQ(o.Get("K0").integer, 0);
    }
    EXPECT_TRUE(o.Get("C").IsNull());
  }
}

// References are kept apart from whole values while an array holds nothing else; the
// items read back the same, in order, whichever way the array is held.
TEST(ObjectParserTest, ArraysKeepEveryItemInOrderWhateverTheirMix) {
  // The last case shows a reference missing from the renumbering map written as null.
  const struct {
    std::string text;
    std::string written;
  } kCases[] = {
      {"[]", "[]"},
      {"[1 0 R 2 0 R]", "[1 0 R 2 0 R]"},
      {"[1 0 R 2 0 R 7 /N 3 0 R]", "[1 0 R 2 0 R 7 /N 3 0 R]"},
      {"[/N 1 0 R 2 0 R]", "[/N 1 0 R 2 0 R]"},
      {"[1 0 R [2 0 R (s)] 3 0 R]", "[1 0 R [2 0 R (s)] 3 0 R]"},
      {"[1 0 R 9 0 R]", "[1 0 R null]"},
  };
  // Maps objects 1 to 3 to themselves; any other object has no new number.
  const std::map<FOLIANT::ObjectId, FOLIANT::ObjectId> same = {{{1, 0}, {1, 0}}, {{2, 0}, {2, 0}}, {{3, 0}, {3, 0}}};
  FOLIANT::CopyTarget target;
  target.renumbering = &same;
  for (const auto& c : kCases) {
    FOLIANT::ObjectParser parser(c.text);
    FOLIANT::PdfObject o;
    ASSERT_TRUE(parser.ParseObject(o)) << c.text;
    ASSERT_EQ(o.kind, FOLIANT::ObjKind::kArray);
    std::string written;
    FOLIANT::WriteValue(o, target, written);
    EXPECT_EQ(written, c.written);
    // Item by item gives the same as the whole array.
    std::string one_by_one = "[";
    // at(i) must give each item exactly as the whole-array write does, for either way the array is
    // held.
    for (std::size_t i = 0; i < o.array->size(); ++i) {
      if (i) one_by_one += ' ';
      FOLIANT::WriteValue(o.array->at(i), target, one_by_one);
    }
    EXPECT_EQ(one_by_one + "]", c.written);
  }
}

TEST(ObjectParserTest, AnArrayOfManyReferencesHoldsEightBytesPerItem) {
  constexpr std::size_t kCount = 100000;
  std::string text = "[";
  for (std::size_t i = 0; i < kCount; ++i) text += std::to_string(i + 1) + " 0 R ";
  // mixed_text ends in a name, so that array cannot stay references only.
  const std::string refs = text + "]", mixed_text = text + "/Last]";
  FOLIANT::ObjectParser parser(refs);
  FOLIANT::PdfObject o;
  ASSERT_TRUE(parser.ParseObject(o));
  ASSERT_EQ(o.array->size(), kCount);
  // 100000 items may take at most 1,200,000 bytes: 8 per item plus half again for growth.
  EXPECT_LE(o.array->held_bytes(), kCount * 8 + kCount * 8 / 2);
  EXPECT_EQ(o.array->at(kCount - 1).ref, (FOLIANT::ObjectId{std::uint32_t(kCount), 0}));
  // One value among them turns them all into values, still in order.
  FOLIANT::ObjectParser mixed(mixed_text);
  ASSERT_TRUE(mixed.ParseObject(o));
  ASSERT_EQ(o.array->size(), kCount + 1);
  // After the switch to values, the reference just before the name keeps its number and place.
  EXPECT_EQ(o.array->at(kCount - 1).ref, (FOLIANT::ObjectId{std::uint32_t(kCount), 0}));
  EXPECT_TRUE(o.array->at(kCount).IsName("Last"));
}

}  // namespace
