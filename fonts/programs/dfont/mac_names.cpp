// Macintosh name records of the name table.
#include "programs/dfont/mac_names.h"

#include <unicode/ucnv.h>

#include "rktlink.h"

namespace zuf {

namespace {

struct MacLanguage {
  uint16_t code;
  uint8_t bit;
};

// Macintosh language codes and the bit of the Windows language of the same tongue.
constexpr MacLanguage kMacLanguages[] = {
    {12, 0},  {130, 1}, {19, 2},  {7, 3},   {2, 4},   {148, 5}, {0, 6},   {6, 7},   {13, 8},
    {1, 9},   {10, 10}, {15, 11}, {3, 12},  {11, 13}, {23, 14}, {4, 15},  {9, 16},  {25, 17},
    {8, 18},  {37, 19}, {32, 20}, {5, 21},  {22, 22}, {17, 23}, {45, 24}, {129, 25}, {33, 26},
};

// The output buffer holds two bytes per input byte plus two. Each output byte pair, low byte
// first, becomes one UTF-16 unit. Any failure in setup or conversion gives an empty string.
std::u16string ViaFileLayer(const char* encoding, const std::vector<uint8_t>& bytes) {
  rk_converter conv{};
  if (rk_conv_open(&conv, 0, "UTF-16") != 0) return {};
  std::u16string out;
  if (rk_conv_set_input(&conv, 0, encoding) == 0) {
    std::vector<uint8_t> buffer(bytes.size() * 2 + 2);
    conv.in = bytes.data();
    conv.in_len = bytes.size();
    conv.out = buffer.data();
    conv.out_cap = buffer.size();
    if (rk_conv_convert(&conv) == 0)
      for (size_t i = 0; i + 1 < conv.out_len; i += 2)
        out.push_back(static_cast<char16_t>(buffer[i] | buffer[i + 1] << 8));
  }
  rk_conv_close(&conv);
  return out;
}

std::u16string MacRoman(const std::vector<uint8_t>& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  // Mac Roman uses one byte per character, so one UTF-16 unit per input byte is enough. ICU
  // returns the number of bytes written, which is halved to get the unit count.
  std::u16string out(bytes.size(), u'\0');
  int32_t n = ucnv_convert("UTF-16LE", "macintosh", reinterpret_cast<char*>(out.data()),
                           static_cast<int32_t>(out.size() * 2), reinterpret_cast<const char*>(bytes.data()),
                           static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(n) / 2);
  return out;
}

}  // namespace

int MacLanguageBit(uint16_t language) {
  // A linear search of kMacLanguages: code 12 gives bit 0, and a code not in the table, such as
  // 99, gives -1.
  for (const MacLanguage& l : kMacLanguages)
    if (l.code == language) return l.bit;
  return -1;
}

std::u16string DecodeMacName(uint16_t script, const std::vector<uint8_t>& bytes) {
  switch (script) {
    case 0: return MacRoman(bytes);
    case 2: return ViaFileLayer("ChineseBIG5", bytes);
    case 3: return ViaFileLayer("KoreanKSC", bytes);
    case 25: return ViaFileLayer("ChineseGBK", bytes);
    // Every other script, script 1 included, is converted through WINDOWS31J.
    default: return ViaFileLayer("WINDOWS31J", bytes);
  }
}

void ReadMacNameTable(CFS_FontFile& f, const TableEntry& table, NameRecords& names) {
  uint16_t stringOffset = 0;
  for (const NameRecord& r : ReadNameRecords(f, table, stringOffset)) {
    // Language bits are collected from every accepted record, including records whose names are
    // never decoded.
    if (r.platform != 1 || !(r.encoding <= 3 || r.encoding == 25)) continue;
    if (int bit = MacLanguageBit(r.language); bit >= 0) names.languageMask |= 1u << bit;
    if (r.nameId != 1 && r.nameId != 4 && r.nameId != 6) continue;
    std::vector<uint8_t> bytes;
    if (!ReadNameBytes(f, table, stringOffset, r, bytes)) continue;
    std::u16string text = DecodeMacName(r.encoding, bytes);
    bool english = r.language == 0;
    if (r.nameId == 1) {
      (english ? names.family : names.localFamily) = text;
    } else if (r.nameId == 4) {
      if (english) names.fullName = text;
    } else if (english || names.postScriptName.empty()) {
      names.postScriptName = text;
    }
  }
}

}  // namespace zuf
