// Subset tags and ToUnicode CMaps.
#include <mutex>
#include <cstdio>
#include <random>

#include "core/ascii85_encoder.h"
#include "core/document_context.h"
#include "core/error_report.h"
#include "core/flate_encoder.h"
#include "core/u16_string.h"
#include "text/cmap_text.h"
#include "text/font_output.h"
#include "text/font_service.h"

namespace docforge {
namespace {

std::string RandomTag() {
  std::random_device device;
  std::uniform_int_distribution<int> letter(0, 25);
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += static_cast<char>('A' + letter(device));
  return tag + "+";
}

std::string Hex(uint32_t code, bool one_byte) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, one_byte ? "<%02X>" : "<%04X>", code & (one_byte ? 0xFFu : 0xFFFFu));
  return buffer;
}

std::string Units(const std::u16string& text) {
  std::string out;
  char buffer[8];
  for (char16_t u : text) {
    std::snprintf(buffer, sizeof buffer, "%04x", static_cast<unsigned>(u));
    out += buffer;
  }
  return out;
}

// The text a code reads back as. A glyph drawn for a control character (C0 but tab, line
// feed and carriage return, and DEL) reads back as the character's picture in the
// Control Pictures block: as the control itself it is a character no reader shows, and
// pdf.js warns of it.
std::u16string ReadBackText(std::u16string text) {
  for (char16_t& u : text) {
    if (u == 0x7F) u = 0x2421;
    else if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') u = static_cast<char16_t>(0x2400 + u);
  }
  return text;
}

}  // namespace

std::string IncrementSubsetTag(const std::string& tag) {
  std::string next = tag;
  for (int i = 5; i >= 0; --i) {
    if (next[static_cast<size_t>(i)] != 'Z') {
      ++next[static_cast<size_t>(i)];
      return next;
    }
    next[static_cast<size_t>(i)] = 'A';
  }
  return next;
}

std::string NextSubsetTag() {
  static std::mutex lock;
  static std::string current;
  std::lock_guard<std::mutex> guard(lock);
  if (current.empty()) current = RandomTag();
  current = IncrementSubsetTag(current);
  return current;
}

std::string ToUnicodeCMapText(const std::vector<CodeText>& entries, int32_t n, bool one_byte) {
  // Runs of consecutive codes with consecutive single units, or with multi-unit texts;
  // a run never crosses a change of the code's first byte.
  std::vector<CMapRun> chars, ranges;
  CMapRuns(
      entries,
      [one_byte](const CodeText& prev, const CodeText& cur) {
        bool next_code = cur.code == prev.code + 1 && (one_byte || (cur.code >> 8) == (prev.code >> 8));
        bool singles = prev.text.size() == 1 && cur.text.size() == 1 && cur.text[0] == prev.text[0] + 1;
        bool multis = prev.text.size() > 1 && cur.text.size() > 1;
        return next_code && (singles || multis);
      },
      &chars, &ranges);
  std::string id = "F" + std::to_string(n);
  std::string out = CMapHead(id + "+0", id, 0, id + "+0", 2);
  out += "1 begincodespacerange " + std::string(one_byte ? "<00> <FF>" : "<0000> <FFFF>") + " endcodespacerange\n";
  auto text_of = [&](const CodeText& e) {
    return e.text.size() == 1 ? Hex(e.text[0], false) : "< " + Units(e.text) + " >";
  };
  out += CMapSections("bfchar", chars, [&](const CMapRun& r) {
    return Hex(entries[r.first].code, one_byte) + " " + text_of(entries[r.first]);
  });
  out += CMapSections("bfrange", ranges, [&](const CMapRun& r) {
    std::string line = Hex(entries[r.first].code, one_byte) + " " + Hex(entries[r.last].code, one_byte) + " [";
    for (size_t i = r.first; i <= r.last; ++i) line += " " + text_of(entries[i]);
    return line + " ]";
  });
  out += CMapTail();
  return out;
}

ErrorCode CompressIntoStream(DocumentContext& ctx, const std::vector<uint8_t>& data, StreamRecord* stream) {
  std::vector<uint8_t> packed;
  if (FlateCompress(data.data(), data.size(), &packed) != 0) return kFlateCompression;
  stream->filters = {StreamFilter::kFlate};
  if (ctx.ascii_filter) {
    std::string text;
    Ascii85Encode(packed.data(), packed.size(), Ascii85End::kEndOfData, &text);
    packed.assign(text.begin(), text.end());
    stream->filters.push_back(StreamFilter::kASCII85);
  }
  stream->data = std::move(packed);
  stream->length = static_cast<int64_t>(stream->data.size());
  return kOk;
}

namespace {

// The character the record's face maps to `glyph`, as UTF-16; false when it maps none or
// cannot be asked (the text then keeps what the caller gave).
bool FaceCharacterOf(DocumentContext& ctx, const FontRecord& record, uint32_t glyph, std::u16string* out) {
  if (glyph == 0 || glyph > 0xFFFF) return false;
  const ErrorCode last_before = ctx.last_error, first_before = ctx.first_error;
  const std::u16string message_before = ctx.last_message;
  zuf::CFS_FontInfo* info = nullptr;
  uint32_t c = 0;
  const bool found = GetCachedFontInfo(ctx, record.font_key.name, record.font_key.weight, record.font_key.italic,
                                       &info) == kOk &&
                     info->FS_GetGlyphUnicode(static_cast<uint16_t>(glyph), &c) == 0 && c != 0 && c <= 0x10FFFF;
  // Asking is no failure of the document's.
  ctx.last_error = last_before;
  ctx.last_message = message_before;
  UncountSince(ctx, first_before);
  if (!found) return false;
  *out = U16Of(c);
  return true;
}

}  // namespace

ErrorCode BuildToUnicode(DocumentContext& ctx, FontRecord& record, int32_t n) {
  std::vector<CodeText> entries;
  // A Type 1 face shows glyph indices through characters: its codes map to those, or to
  // the cluster text kept for them.
  if (record.text_mode == kTextUnicode || record.subtype == "Type1") {
    for (const auto& [code, unit] : record.code_to_unicode) {
      auto text = record.code_texts.find(code);
      if (text != record.code_texts.end()) entries.push_back({code, ReadBackText(text->second)});
      // A glyph whose name stands for no text is shown but maps to nothing.
      else if (unit != 0) entries.push_back({code, ReadBackText(std::u16string(1, unit))});
    }
  } else {
    // A code keeps the cluster text it was written for; codes whose glyph has no cluster
    // text get no entry. A glyph given as U+FFFD, which its caller had no character for,
    // reads back as the character the face maps to it where the face maps one.
    for (const auto& [code, glyph] : record.code_to_unicode) {
      const std::u16string* text = nullptr;
      if (auto own = record.code_texts.find(code); own != record.code_texts.end()) text = &own->second;
      else if (auto it = record.clusters.find(glyph); it != record.clusters.end()) text = &it->second;
      if (!text || text->empty()) continue;
      std::u16string own_character;
      if (*text == u"\uFFFD" && FaceCharacterOf(ctx, record, glyph, &own_character)) text = &own_character;
      entries.push_back({code, ReadBackText(*text)});
    }
  }
  if (entries.empty()) return kOk;
  std::string text = ToUnicodeCMapText(entries, n, record.subtype == "Type1");
  if (ErrorCode rc = CompressIntoStream(ctx, std::vector<uint8_t>(text.begin(), text.end()), &record.to_unicode))
    return rc;
  record.has_to_unicode = true;
  return kOk;
}

}  // namespace docforge
