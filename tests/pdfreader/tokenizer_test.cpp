// The lexer and the object parser on the syntax cases that matter for hostile files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_copier.h"
#include "object_parser.h"
#include "syntax_tokenizer.h"

namespace {

using namespace FOLIANT;

std::vector<std::string> Tokens(const std::string& text) {
  Tokenizer tok(text);
  std::vector<std::string> out;
  Token t;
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
  EXPECT_EQ(Tokens("(((((("), std::vector<std::string>{"(((((()"});
  EXPECT_EQ(Tokens("<4142"), std::vector<std::string>{"<AB>"});
}

TEST(TokenizerTest, LongWordsAreReadWhole) {
  const std::string word(100000, 'x');
  EXPECT_EQ(Tokens(word + " y"), (std::vector<std::string>{word, "y"}));
}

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
  EXPECT_EQ(o.array->items.size(), 3u);
}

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
  const std::string text = "stream\r\nabc\nendstream";
  std::size_t start = 0, size = 0;
  ASSERT_TRUE(LocateStreamData(text, 6, 3, start, size));
  EXPECT_EQ(text.substr(start, size), "abc");
  // A wrong or huge length falls back to the keyword.
  ASSERT_TRUE(LocateStreamData(text, 6, 1LL << 40, start, size));
  EXPECT_EQ(text.substr(start, size), "abc");
  ASSERT_TRUE(LocateStreamData(text, 6, 1, start, size));
  EXPECT_EQ(text.substr(start, size), "abc");
  EXPECT_FALSE(LocateStreamData("stream\nabc", 6, 100, start, size));
}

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
  WriteName("A B#(", name);
  EXPECT_EQ(name, "/A#20B#23#28");
}

}  // namespace

namespace {

TEST(ObjectParserTest, TheFirstOfDuplicateKeysWinsInSmallAndLargeDictionaries) {
  for (int extra : {0, 40}) {
    std::string text = "<< /A 1 /B 2 /A 3 ";
    for (int i = 0; i < extra; ++i) text += "/K" + std::to_string(i) + " " + std::to_string(i) + " /K0 9 ";
    text += "/C null >>";
    FOLIANT::ObjectParser parser(text);
    FOLIANT::PdfObject o;
    ASSERT_TRUE(parser.ParseObject(o));
    EXPECT_EQ(o.Get("A").integer, 1);
    EXPECT_EQ(o.dict->entries.size(), std::size_t(2 + extra));
    if (extra) {
      EXPECT_EQ(o.Get("K0").integer, 0);
    }
    EXPECT_TRUE(o.Get("C").IsNull());
  }
}

}  // namespace
