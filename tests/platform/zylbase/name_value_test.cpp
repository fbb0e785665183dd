/*
 * Tests zylbase value types: interned names shared by UTF-16 and UTF-8 text, integer detection in
 * ZLValue::parse, ZLError's code and texts, and ZLCStr's UTF-8 copy.
 */
#include <gtest/gtest.h>

#include "zylbase.h"

namespace {

TEST(ZLNameTable, SameTextSameNameAcrossForms) {
  ZLNameEnum a = ZLNameTable::getSharedNameEnum(u"font-folder");
  EXPECT_NE(a, 0);
  EXPECT_EQ(a, ZLNameTable::getSharedNameEnum(std::string_view("font-folder")));
  // Interning is case-sensitive.
  EXPECT_NE(a, ZLNameTable::getSharedNameEnum(u"Font-Folder"));
  EXPECT_EQ(ZLNameTable::getSharedNameString(a), u"font-folder");
  // 0, and an id that was never handed out, both give an empty string.
  EXPECT_EQ(ZLNameTable::getSharedNameString(0), u"");
  EXPECT_EQ(ZLNameTable::getSharedNameString(1 << 30), u"");
  EXPECT_EQ(ZLName(a), ZLName(ZLNameTable::getSharedNameEnum(u"font-folder")));
  EXPECT_NE(ZLName(a), ZLName());
}

TEST(ZLValue, DetectsIntegersOnly) {
  // A sign followed by ASCII digits, spaces around allowed, is an integer. A decimal point, or
  // digits too many for int64, make a real, and empty text is null. A doubled sign, a trailing
  // letter or a non-ASCII digit leaves a string.
  struct Case {
    const char16_t* text;
    ZLValue::Type type;
    int64_t integer;
  } cases[] = {
      {u"700", ZLValue::TYPE_INTEGER, 700},   {u" -2 ", ZLValue::TYPE_INTEGER, -2},
      {u"+5", ZLValue::TYPE_INTEGER, 5},      {u"0", ZLValue::TYPE_INTEGER, 0},
      {u"450", ZLValue::TYPE_INTEGER, 450},   {u"two", ZLValue::TYPE_STRING, 0},
      {u"DemiBold", ZLValue::TYPE_STRING, 0}, {u"1.5", ZLValue::TYPE_REAL, 0},
      {u"", ZLValue::TYPE_NULL, 0},           {u"+-5", ZLValue::TYPE_STRING, 0},
      {u"7a", ZLValue::TYPE_STRING, 0},       {u"\u0667", ZLValue::TYPE_STRING, 0},
      {u"99999999999999999999", ZLValue::TYPE_REAL, 0},
  };
  for (const auto& c : cases) {
    ZLValue v = ZLValue::parse(c.text);
    EXPECT_EQ(v.getType(), c.type) << ZLToUtf8(c.text);
    if (c.type == ZLValue::TYPE_INTEGER) {
      EXPECT_EQ(v.getIntegerValue(), c.integer);
    }
  }
}

TEST(ZLError, CarriesCodeAndTexts) {
  try {
    throw ZLError(0x1800, u"Empty attribute : <font-folder path>");
  } catch (const ZLError& e) {
    EXPECT_EQ(e.getCode(), 0x1800);
    EXPECT_EQ(e.getMessage(), u"Empty attribute : <font-folder path>");
    // When no detail is given, the detail is the shared empty value.
    EXPECT_EQ(e.getDetail(), ZLEmptyString::EMPTY_VALUE);
  }
}

TEST(ZLCStr, NarrowCopyIsUtf8) {
  ZLCStr s(u"caf\u00e9");
  EXPECT_STREQ(s.c_str(), "caf\xc3\xa9");
}

}  // namespace
