// Subset tags and ToUnicode CMaps.
#include <mutex>
#include <cstdio>
#include <random>

#include "core/ascii85_encoder.h"
#include "core/document_context.h"
#include "core/flate_encoder.h"
#include "text/font_output.h"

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

struct Run {
  size_t first, last;  // indexes into the entries
};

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
  std::vector<Run> runs;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!runs.empty()) {
      const CodeText& prev = entries[runs.back().last];
      const CodeText& cur = entries[i];
      bool next_code = cur.code == prev.code + 1 && (one_byte || (cur.code >> 8) == (prev.code >> 8));
      bool singles = prev.text.size() == 1 && cur.text.size() == 1 && cur.text[0] == prev.text[0] + 1;
      bool multis = prev.text.size() > 1 && cur.text.size() > 1;
      if (next_code && (singles || multis)) {
        runs.back().last = i;
        continue;
      }
    }
    runs.push_back({i, i});
  }
  std::vector<const Run*> chars, ranges;
  for (const Run& r : runs) (r.first == r.last ? chars : ranges).push_back(&r);
  std::string out = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap \n";
  std::string id = "F" + std::to_string(n);
  out += "/CIDSystemInfo <</Registry (" + id + "+0) /Ordering (" + id + ") /Supplement 0>> def\n";
  out += "/CMapName /" + id + "+0 def\n/CMapType 2 def\n";
  out += "1 begincodespacerange " + std::string(one_byte ? "<00> <FF>" : "<0000> <FFFF>") + " endcodespacerange\n";
  auto text_of = [&](const CodeText& e) {
    return e.text.size() == 1 ? Hex(e.text[0], false) : "< " + Units(e.text) + " >";
  };
  for (size_t at = 0; at < chars.size(); at += 100) {
    size_t count = std::min<size_t>(100, chars.size() - at);
    out += std::to_string(count) + " beginbfchar\n";
    for (size_t k = at; k < at + count; ++k) {
      const CodeText& e = entries[chars[k]->first];
      out += Hex(e.code, one_byte) + " " + text_of(e) + "\n";
    }
    out += "endbfchar\n";
  }
  for (size_t at = 0; at < ranges.size(); at += 100) {
    size_t count = std::min<size_t>(100, ranges.size() - at);
    out += std::to_string(count) + " beginbfrange\n";
    for (size_t k = at; k < at + count; ++k) {
      const Run& r = *ranges[k];
      out += Hex(entries[r.first].code, one_byte) + " " + Hex(entries[r.last].code, one_byte) + " [";
      for (size_t i = r.first; i <= r.last; ++i) out += " " + text_of(entries[i]);
      out += " ]\n";
    }
    out += "endbfrange\n";
  }
  out += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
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

ErrorCode BuildToUnicode(DocumentContext& ctx, FontRecord& record, int32_t n) {
  std::vector<CodeText> entries;
  // A Type 1 face shows glyph indices through characters: its codes map to those, or to
  // the cluster text kept for them.
  if (record.text_mode == kTextUnicode || record.subtype == "Type1") {
    for (const auto& [code, unit] : record.code_to_unicode) {
      auto text = record.code_texts.find(code);
      if (text != record.code_texts.end()) entries.push_back({code, text->second});
      // A glyph whose name stands for no text is shown but maps to nothing.
      else if (unit != 0) entries.push_back({code, std::u16string(1, unit)});
    }
  } else {
    // A code keeps the cluster text it was written for; codes whose glyph has no cluster
    // text get no entry.
    for (const auto& [code, glyph] : record.code_to_unicode) {
      const std::u16string* text = nullptr;
      if (auto own = record.code_texts.find(code); own != record.code_texts.end()) text = &own->second;
      else if (auto it = record.clusters.find(glyph); it != record.clusters.end()) text = &it->second;
      if (text && !text->empty()) entries.push_back({code, *text});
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
