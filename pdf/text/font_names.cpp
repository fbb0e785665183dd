/*
 * Holds fixed tables of predefined CMap names and standard 14 font names, and turns face names
 * into PDF font names. CMap lookups check every index before reading, and the match function tests
 * one (language, kind) cell in each of the four blocks. The name builders keep the allowed ASCII
 * characters, write any other UTF-16 unit as four hex digits, and drop spaces.
 */
#include "text/font_names.h"

#include <array>

namespace docforge {
namespace {

using Row = std::array<const char*, 3>;  // native, Unicode, Identity
using Block = std::array<Row, 5>;        // by language

// Indexed [block][language][kind]. The Western row has WinAnsiEncoding for both the native and
// Unicode kinds, so only its Identity entry differs between directions.
constexpr std::array<Block, 4> kCMapNames = {{
    {{{"90ms-RKSJ-H", "UniJIS-UCS2-HW-H", "Identity-H"},
      {"WinAnsiEncoding", "WinAnsiEncoding", "Identity-H"},
      {"GBK-EUC-H", "UniGB-UCS2-H", "Identity-H"},
      {"ETen-B5-H", "UniCNS-UCS2-H", "Identity-H"},
      {"KSCms-UHC-H", "UniKS-UCS2-H", "Identity-H"}}},
    {{{"90ms-RKSJ-V", "UniJIS-UCS2-HW-V", "Identity-V"},
      {"WinAnsiEncoding", "WinAnsiEncoding", "Identity-V"},
      {"GBK-EUC-V", "UniGB-UCS2-V", "Identity-V"},
      {"ETen-B5-V", "UniCNS-UCS2-V", "Identity-V"},
      {"KSCms-UHC-V", "UniKS-UCS2-V", "Identity-V"}}},
    {{{"90msp-RKSJ-H", "UniJIS-UCS2-H", "Identity-H"},
      {"WinAnsiEncoding", "WinAnsiEncoding", "Identity-H"},
      {"GBK-EUC-H", "UniGB-UCS2-H", "Identity-H"},
      {"ETenms-B5-H", "UniCNS-UCS2-H", "Identity-H"},
      {"KSCms-UHC-HW-H", "UniKS-UCS2-H", "Identity-H"}}},
    {{{"90msp-RKSJ-V", "UniJIS-UCS2-V", "Identity-V"},
      {"WinAnsiEncoding", "WinAnsiEncoding", "Identity-V"},
      {"GBK-EUC-V", "UniGB-UCS2-V", "Identity-V"},
      {"ETenms-B5-V", "UniCNS-UCS2-V", "Identity-V"},
      {"KSCms-UHC-HW-V", "UniKS-UCS2-V", "Identity-V"}}},
}};

// There are 15 entries because "Times" is added to the 14.
constexpr std::array<std::string_view, 15> kStandard14 = {
    "Courier",   "Courier-Bold",   "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats", "Times"};

}  // namespace

const char* LookupCMapName(int32_t block, int32_t language, int32_t kind) {
  // Any out-of-range index returns null instead of reading outside the arrays.
  if (block < 0 || block > 3 || language < 0 || language > 4 || kind < 0 || kind > 2) return nullptr;
  return kCMapNames[block][language][kind];
}

bool MatchesCMapName(std::string_view name, int32_t language, int32_t kind) {
  for (int32_t block = 0; block < 4; ++block) {
    const char* entry = LookupCMapName(block, language, kind);
    if (entry && name == entry) return true;
  }
  return false;
}

bool IsStandard14Font(std::string_view ps_name) {
  for (std::string_view s : kStandard14) {
    if (s == ps_name) return true;
  }
  return false;
}

void AppendStyleSuffix(std::string& name, int32_t weight, bool italic) {
  if (weight > 500) name += ",Bold";
  // Weight 700 with italic gives ",BoldItalic", and weight 400 with italic gives ",Italic". A
  // weight of exactly 500 is not bold.
  if (italic) name += weight > 500 ? "Italic" : ",Italic";
}

std::string AsciiFontName(std::u16string_view family) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char16_t c : family) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-') {
      out += static_cast<char>(c);
    } else if (c != u' ') {
      out += 'u';
      // Writes four hex digits from the high nibble down, so U+00E9 becomes "u00E9".
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
  }
  // A family made only of spaces falls back to "Font".
  return out.empty() ? "Font" : out;
}

std::string SanitizePdfFontName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Only the first byte is checked for '@', so a later '@' is kept.
    if (c == ' ' || (i == 0 && c == '@')) continue;
    out += c;
  }
  return out;
}

}  // namespace docforge
