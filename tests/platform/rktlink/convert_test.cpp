/*
 * Checks the encoding converter through a helper that opens a converter for the target encoding,
 * sets the source encoding, points it at input and output buffers, converts in one call and then
 * closes it. Each named encoding must round-trip through UTF-16, whose bytes U16 builds low byte
 * first. Separate tests check that UTF-16 output carries no byte order mark, that unmappable
 * input, malformed input and unknown names fail, and that a converter with no output buffer only
 * measures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rktlink.h"

namespace {

// Converts `in` from one named encoding to another; nullopt-like empty result with ok=false.
bool Convert(const std::string& from, const std::string& to, const std::string& in,
             std::string* out) {
  rk_converter c{};
  // A failed open returns before rk_conv_close, which is reached only once the converter is open.
  if (rk_conv_open(&c, 0, to.c_str()) != 0) return false;
  bool ok = rk_conv_set_input(&c, 0, from.c_str()) == 0;
  // Four output bytes per input byte plus slack leaves room for growth, as when one UTF-8 byte
  // becomes two UTF-16 bytes; output that does not fit makes the conversion fail.
  std::vector<char> buf(in.size() * 4 + 16);
  c.in = in.data();
  c.in_len = in.size();
  c.out = buf.data();
  c.out_cap = buf.size();
  ok = ok && rk_conv_convert(&c) == 0;
  if (ok) out->assign(buf.data(), c.out_len);
  rk_conv_close(&c);
  return ok;
}

// A character above U+FFFF already arrives as two char16_t units, and each unit is written as its
// own two bytes.
std::string U16(std::u16string s) {
  std::string bytes;
  for (char16_t u : s) {
    bytes += char(u & 0xFF);
    bytes += char(u >> 8);
  }
  return bytes;
}

struct Case {
  const char* encoding;
  std::string bytes;
  std::u16string text;
};

TEST(RktConvert, EachEncodingNameToAndFromUtf16) {
  const Case cases[] = {
      {"ISO8859-1", "caf\xE9", u"caf\u00E9"},
      {"Shift_JIS", "\x82\xA0\x93\xFA", u"\u3042\u65E5"},
      {"WINDOWS31J", "\x87\x40", u"\u2460"},  // NEC special row, CP932 only
      {"EUC-JP", "\xA4\xA2", u"\u3042"},
      {"EUC-JP-FIX", "\xA4\xA2", u"\u3042"},
      {"GBK-EUC-H", "\xC4\xE3\xBA\xC3", u"\u4F60\u597D"},
      {"ChineseGBK", "\x81\x40", u"\u4E02"},
      {"ETen-B5-H", "\xA7\xDA", u"\u6211"},
      {"ChineseBIG5", "\xA4\xA4", u"\u4E2D"},
      {"KSC-EUC-H", "\xC7\xD1", u"\uD55C"},
      {"KoreanKSC", "\x81\x41", u"\uAC02"},  // UHC extension, CP949 only
      {"UTF-8", "\xE2\x82\xAC", u"\u20AC"},
      {"ISO-10646-UCS-2", U16(u"A\u20AC"), u"A\u20AC"},
      {"UTF-16", U16(u"\U0001F600"), u"\U0001F600"},
      {"windows-1250", "\xA3", u"\u0141"},
      {"windows-1251", "\xC0", u"\u0410"},
      {"windows-1252", "\x80", u"\u20AC"},
      {"windows-1253", "\xC1", u"\u0391"},
      {"windows-1254", "\xD0", u"\u011E"},
      {"windows-1255", "\xE0", u"\u05D0"},
      {"windows-1256", "\xC7", u"\u0627"},
      {"windows-1257", "\xC0", u"\u0104"},
      {"windows-1258", "\xCC", u"\u0300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    std::string utf16, back;
    ASSERT_TRUE(Convert(c.encoding, "UTF-16", c.bytes, &utf16));
    EXPECT_EQ(utf16, U16(c.text));
    ASSERT_TRUE(Convert("UTF-16", c.encoding, utf16, &back));
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(RktConvert, Utf16HasNoByteOrderMark) {
  std::string out;
  ASSERT_TRUE(Convert("UTF-8", "UTF-16", "A", &out));
  EXPECT_EQ(out, std::string("A\0", 2));
}

TEST(RktConvert, UnmappableAndMalformedInputFail) {
  std::string out;
  EXPECT_FALSE(Convert("UTF-16", "ISO8859-1", U16(u"\u4E2D"), &out));
  EXPECT_FALSE(Convert("UTF-8", "UTF-16", "\xC3", &out));
  rk_converter c{};
  EXPECT_EQ(rk_conv_open(&c, 0, "no-such-encoding"), -1);
}

TEST(RktConvert, MeasuresWithoutOutput) {
  rk_converter c{};
  ASSERT_EQ(rk_conv_open(&c, 0, "UTF-16"), 0);
  ASSERT_EQ(rk_conv_set_input(&c, 0, "UTF-8"), 0);
  std::string big(10000, 'a');
  c.in = big.data();
  c.in_len = big.size();
  // c.out is still null from the zero-initialization, so this call only sets out_len: 10000 ASCII
  // bytes need 20000 UTF-16 bytes.
  ASSERT_EQ(rk_conv_convert(&c), 0);
  EXPECT_EQ(c.out_len, 20000u);
  std::vector<char> small(10);
  c.out = small.data();
  c.out_cap = small.size();
  EXPECT_EQ(rk_conv_convert(&c), -1) << "output that does not fit is a failure";
  rk_conv_close(&c);
}

}  // namespace
