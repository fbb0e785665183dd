// The Unicode text that a glyph name stands for, by the Adobe glyph list's rules: the
// part before the first period counts; its components, joined by underscores, map one by
// one through the glyph-name table, as "uni" with groups of four hexadecimal digits, or
// as "u" with four to six; a component that none of these names maps to nothing.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/glyph_names.h"

namespace zuf {
namespace {

// The Latin ligatures of the Standard Encoding and its expert set stand for their
// letters, so that text shown with them reads and searches as the letters typed.
struct LigatureRow {
  const char* name;
  const char16_t* text;
};
constexpr LigatureRow kLigatureTable[] = {
    {"ff", u"ff"}, {"ffi", u"ffi"}, {"ffl", u"ffl"}, {"fi", u"fi"}, {"fl", u"fl"},
};

// Uppercase hexadecimal digits only, as the list's rules ask: the value, or -1.
int64_t HexValue(std::string_view digits) {
  int64_t value = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

bool IsScalar(int64_t v) { return v >= 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

void AppendScalar(int64_t v, std::u16string* out) {
  if (v < 0x10000) {
    out->push_back(static_cast<char16_t>(v));
    return;
  }
  v -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

const GlyphNameEntry* ListedName(std::string_view name, const GlyphNameEntry* table, int count) {
  const GlyphNameEntry* end = table + count;
  // Rows are sorted by name and, within one name, by value: the first row wins.
  auto before = [](const GlyphNameEntry& e, std::string_view n) { return std::string_view(e.name) < n; };
  const GlyphNameEntry* it = std::lower_bound(table, end, name, before);
  return it != end && std::string_view(it->name) == name ? it : nullptr;
}

void AppendComponent(std::string_view c, bool dingbats, std::u16string* out) {
  for (const LigatureRow& row : kLigatureTable) {
    if (c == row.name) {
      out->append(row.text);
      return;
    }
  }
  const GlyphNameEntry* e = ListedName(c, kGlyphNameTable, kGlyphNameCount);
  if (!e && dingbats) e = ListedName(c, kDingbatNameTable, kDingbatNameCount);
  if (e) {
    out->push_back(static_cast<char16_t>(e->unicode));
    return;
  }
  if (c.size() >= 7 && c.substr(0, 3) == "uni" && (c.size() - 3) % 4 == 0) {
    std::u16string values;
    for (size_t at = 3; at < c.size(); at += 4) {
      int64_t v = HexValue(c.substr(at, 4));
      if (!IsScalar(v)) return;
      AppendScalar(v, &values);
    }
    out->append(values);
    return;
  }
  if (c.size() >= 5 && c.size() <= 7 && c[0] == 'u') {
    int64_t v = HexValue(c.substr(1));
    if (IsScalar(v)) AppendScalar(v, out);
  }
}

}  // namespace

std::u16string GlyphNameText(std::string_view name, bool dingbats) {
  name = name.substr(0, name.find('.'));
  std::u16string out;
  for (;;) {
    size_t at = name.find('_');
    AppendComponent(name.substr(0, at), dingbats, &out);
    if (at == std::string_view::npos) break;
    name.remove_prefix(at + 1);
  }
  return out;
}

std::string WrittenGlyphName(std::string_view name) {
  std::string written(name);
  const std::string_view base = name.substr(0, name.find('.'));
  if (base.find('_') == std::string_view::npos) return written;
  bool parts_stand_for_text = true;
  for (std::string_view rest = base;;) {
    const size_t at = rest.find('_');
    std::u16string text;
    AppendComponent(rest.substr(0, at), false, &text);
    parts_stand_for_text = parts_stand_for_text && !text.empty();
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  if (!parts_stand_for_text) std::replace(written.begin(), written.end(), '_', '-');
  return written;
}

}  // namespace zuf
