// The embedded encoding CMap of a CJK font whose codes a predefined Unicode CMap gives
// CIDs: readers that build their ToUnicode map over a predefined CMap's own ranges find
// no codespace in some built-in copies of them (mupdf warns "CMap is missing codespace
// range" for every such font that carries a ToUnicode), so the font carries the CIDs of
// the codes it shows in a CMap of its own, codespace included.
#include <algorithm>
#include <cstdio>

#include "core/serializer.h"
#include "text/cmap_text.h"
#include "text/font_output.h"

namespace docforge {
namespace {

std::string Code(uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "<%04X>", code & 0xFFFFu);
  return buffer;
}

// A PDF string of plain ASCII letters and digits, as CMap names and orderings are.
bool PlainText(const std::string& text) {
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return !text.empty();
}

}  // namespace

std::string EncodingCMapText(const std::vector<CodeCid>& entries, const std::string& name, const CidSystemInfo& info,
                             int32_t wmode) {
  // Runs of consecutive codes with consecutive CIDs; a run never crosses a change of the
  // code's first byte.
  std::vector<CMapRun> chars, ranges;
  CMapRuns(
      entries,
      [](const CodeCid& prev, const CodeCid& cur) {
        return cur.code == prev.code + 1 && cur.cid == prev.cid + 1 && (cur.code >> 8) == (prev.code >> 8);
      },
      &chars, &ranges);
  std::string out = CMapHead(info.registry, info.ordering, info.supplement, name, 1);
  if (wmode != 0) out += "/WMode 1 def\n";
  out += "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  out += CMapSections("cidchar", chars, [&](const CMapRun& r) {
    return Code(entries[r.first].code) + " " + std::to_string(entries[r.first].cid);
  });
  out += CMapSections("cidrange", ranges, [&](const CMapRun& r) {
    return Code(entries[r.first].code) + " " + Code(entries[r.last].code) + " " + std::to_string(entries[r.first].cid);
  });
  out += CMapTail();
  return out;
}

bool NeedsEncodingCMap(const FontRecord& r) {
  // Only a ToUnicode beside a predefined CMap trips the readers; the CMap's registry and
  // ordering go into the program text, which holds no escapes.
  return r.subtype == "Type0" && r.has_to_unicode && r.encoding.name.rfind("Identity-", 0) != 0 &&
         r.encoding.base_encoding.empty() && r.encoding.differences.empty() && !r.code_to_unicode.empty() &&
         PlainText(r.descendant.system_info.registry) && PlainText(r.descendant.system_info.ordering);
}

ErrorCode BuildEncodingCMap(DocumentContext& ctx, const FontRecord& r, int32_t n, StreamRecord* stream) {
  std::vector<CodeCid> entries;
  for (const auto& [code, unit] : r.code_to_unicode) {
    int32_t cid = pr_FindCid(r.cmap_info.id, static_cast<int32_t>(code));
    if (cid > 0) entries.push_back({code, static_cast<uint32_t>(cid)});
  }
  const std::string name = "F" + std::to_string(n) + "-" + r.encoding.name;
  const CidSystemInfo info = r.descendant.system_info;
  const int32_t wmode = r.cmap_info.wmode;
  std::string text = EncodingCMapText(entries, name, info, wmode);
  if (ErrorCode rc = CompressIntoStream(ctx, std::vector<uint8_t>(text.begin(), text.end()), stream)) return rc;
  stream->entries = [name, info, wmode](DocumentContext& c) -> ErrorCode {
    if (ErrorCode rc = PutName(c, "Type")) return rc;
    if (ErrorCode rc = PutName(c, "CMap")) return rc;
    if (ErrorCode rc = PutName(c, "CMapName")) return rc;
    if (ErrorCode rc = PutName(c, name)) return rc;
    if (ErrorCode rc = PutName(c, "CIDSystemInfo")) return rc;
    if (ErrorCode rc = PutKeyword(c, "<<", KeywordMode::kSeparated)) return rc;
    if (ErrorCode rc = PutName(c, "Registry")) return rc;
    if (ErrorCode rc = PutTextString(c, info.registry)) return rc;
    if (ErrorCode rc = PutName(c, "Ordering")) return rc;
    if (ErrorCode rc = PutTextString(c, info.ordering)) return rc;
    if (ErrorCode rc = PutName(c, "Supplement")) return rc;
    if (ErrorCode rc = PutInteger(c, info.supplement)) return rc;
    if (ErrorCode rc = PutKeyword(c, ">>", KeywordMode::kSeparatedLine)) return rc;
    if (wmode == 0) return kOk;
    if (ErrorCode rc = PutName(c, "WMode")) return rc;
    if (ErrorCode rc = PutInteger(c, 1)) return rc;
    return PutNewline(c);
  };
  return kOk;
}

}  // namespace docforge
