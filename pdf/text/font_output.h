// What is written for the fonts at document close: subset tags, ToUnicode CMaps, width
// arrays, and the font dictionaries with their descendants, descriptors and programs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "text/font_record.h"

namespace docforge {

struct DocumentContext;

// The next tag of the process ("ABCDEF+"): six capitals counted up as a base-26 number
// from a random start, so every embedded program gets its own.
std::string NextSubsetTag();
// The tag after `tag` ("ABCDEZ+" -> "ABCDFA+", "ZZZZZZ+" -> "AAAAAA+").
std::string IncrementSubsetTag(const std::string& tag);

// A code and the Unicode text it stands for.
struct CodeText {
  uint32_t code;
  std::u16string text;
};
// The CMap text mapping `entries` (ascending codes) for resource position n; one-byte
// codes for Type 1 forms, two-byte codes otherwise.
std::string ToUnicodeCMapText(const std::vector<CodeText>& entries, int32_t n, bool one_byte);
// The record's ToUnicode stream from its code-to-Unicode (or cluster) maps; empty when
// the record has no codes.
ErrorCode BuildToUnicode(DocumentContext& ctx, FontRecord& record, int32_t n);

// A two-byte code of a predefined CMap and its CID.
struct CodeCid {
  uint32_t code;
  uint32_t cid;
};
// The text of the CMap `name` that gives each code of `entries` (ascending codes) its
// CID, over a two-byte codespace, with writing mode `wmode`.
std::string EncodingCMapText(const std::vector<CodeCid>& entries, const std::string& name,
                             const CidSystemInfo& info, int32_t wmode);
// Whether the composite font of a predefined CMap is written with a CMap of its own (the
// CIDs of its shown codes) in place of the CMap's name: when it carries a ToUnicode.
bool NeedsEncodingCMap(const FontRecord& record);
// That CMap's stream for resource position n, named "F<n>-" and the predefined CMap's
// name, its dictionary entries with it.
ErrorCode BuildEncodingCMap(DocumentContext& ctx, const FontRecord& record, int32_t n, StreamRecord* stream);

// /Widths of a simple font over [first, last]; the real width of every code.
void BuildSimpleWidths(const std::map<uint32_t, UsedCode>& used, int32_t fallback_width,
                       const std::map<uint32_t, int32_t>& real_widths, std::vector<int32_t>* widths,
                       uint8_t* first, uint8_t* last);
// The W list of a CIDFont from its used codes in ascending order.
std::vector<WidthEntry> BuildWArray(const std::map<uint32_t, UsedCode>& used);

// The W2 list of a vertical CIDFont: for every code whose advance is not one em, the
// advance (negative, downwards) and the origin (half the code's width, `origin_y`).
std::vector<WidthEntry> BuildW2Array(const std::map<uint32_t, int32_t>& vertical_advances,
                                     const std::map<uint32_t, UsedCode>& used, int32_t default_width,
                                     int32_t origin_y);
// DW2 and W2 of a vertical form from its ascent and the advances recorded while shown.
void FillVerticalMetrics(FontRecord& record);

// A one-byte code of a Type 1 group and the glyph it shows.
struct GlyphCode {
  uint8_t code;
  std::string name;
};
// The /Differences array of `entries` in ascending code order: "[first /name /name
// code /name ...]", a code written only where it does not follow the previous one;
// names escaped as PDF names.
std::string DifferencesText(std::vector<GlyphCode> entries);
// With at least one entry the encoding becomes a dictionary: its former name turns into
// the base encoding, and the Differences follow.
void SetDifferences(EncodingRecord& encoding, const std::vector<GlyphCode>& entries);

// Writer of a font dictionary object (kind 1600) for resource position `position`.
ErrorCode WriteFontDict(DocumentContext& ctx, int32_t position);

// A byte block compressed for a stream record (Flate, and ASCII85 with the ASCII option).
ErrorCode CompressIntoStream(DocumentContext& ctx, const std::vector<uint8_t>& data, StreamRecord* stream);

}  // namespace docforge
