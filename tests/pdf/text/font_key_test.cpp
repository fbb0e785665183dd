// The order of the per-document face caches: raw name bytes (low byte of each unit
// first), the shorter name first, then weight, then italic; lookups by a borrowed name
// find the owned keys.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "text/font_record.h"

namespace docforge {
namespace {

struct KeyOrderCase {
  FontKey a, b;
  bool a_first;
};

TEST(FontKeyOrder, ComparesNameBytesLowByteFirstThenLengthWeightAndItalic) {
  const KeyOrderCase cases[] = {
      {{u"Arial", 400, 0}, {u"Arial Bold", 400, 0}, true},           // shorter name first
      {{u"Arial", 700, 1}, {u"Arial Bold", 400, 0}, true},           // length before weight
      {{u"\u0143", 400, 0}, {u"\u0044", 400, 0}, true},              // 0x43 < 0x44 though U+0143 > U+0044
      {{u"\u0100", 400, 0}, {u"\u0001", 400, 0}, true},              // low bytes 00 < 01
      {{u"\u0241", 400, 0}, {u"\u0141", 400, 0}, false},             // equal low bytes: high byte decides
      {{u"Face\u0142x", 400, 0}, {u"Face\u0242a", 400, 0}, true},    // first differing unit decides
      {{u"Arial", 400, 0}, {u"Arial", 700, 0}, true},
      {{u"Arial", 400, 0}, {u"Arial", 400, 1}, true},
      {{u"Arial", 400, 1}, {u"Arial", 400, 1}, false},
      {{u"", 400, 0}, {u"A", 400, 0}, true},
  };
  for (const KeyOrderCase& c : cases) {
    SCOPED_TRACE(std::string(c.a.name.begin(), c.a.name.end()) + " / " + std::string(c.b.name.begin(), c.b.name.end()));
    EXPECT_EQ(FontKeyOrder{}(c.a, c.b), c.a_first);
    const bool equal = c.a.name == c.b.name && c.a.weight == c.b.weight && c.a.italic == c.b.italic;
    EXPECT_EQ(FontKeyOrder{}(c.b, c.a), !c.a_first && !equal);
  }
}

TEST(FontKeyOrder, BorrowedNameFindsTheOwnedKey) {
  std::map<FontKey, int, FontKeyOrder> faces{{{u"Liberation Sans", 400, 0}, 1}, {{u"Liberation Sans", 700, 0}, 2},
                                             {{u"Liberation Serif", 400, 1}, 3}};
  const std::u16string name = u"Liberation Sans";
  auto it = faces.find(FontKeyView{name, 700, 0});
  ASSERT_NE(it, faces.end());
  EXPECT_EQ(it->second, 2);
  EXPECT_EQ(faces.find(FontKeyView{u"Liberation Sans", 400, 1}), faces.end());
}

}  // namespace
}  // namespace docforge
