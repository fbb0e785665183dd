// One FontRecord per form in which a document uses a font (one face in one encoding,
// writing direction and text mode), with the font dictionary, descendant CIDFont and
// descriptor values prepared at selection and completed at close.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmapstore.h"
#include "core/object_writer.h"
#include "core/content_target.h"
#include "text/unit_table.h"

namespace docforge {

// How a font form is written.
enum FontKind : int32_t {
  kKindUndecided = 0,
  kKindNotEmbedded = 1,       // embeddable face that is not embedded
  kKindToSubset = 2,          // becomes 5 at the first encoded character
  kKindRestricted = 3,        // restricted-licence embedding only
  kKindNotEmbeddable = 4,     // standard 14, unsupported Type 1 embedding, or otherwise
  kKindSubset = 5,            // embedded subset with its tag
  kKindIdentityRequested = 6, // becomes 8
  kKindIdentityUnicode = 7,   // becomes 8
  kKindEncodedNoProgram = 8,  // encoded like 5, written without font program
  kKindSymbolicType1 = 9,
  kKindSubsetRequested = 10,  // becomes 5
  kKindUnsupportedBits = 11,
};

// Languages of the text side.
enum Language : int32_t {
  kJapanese = 0, kWestern = 1, kSimplifiedChinese = 2, kTraditionalChinese = 3, kKorean = 4,
};

// Text modes of the showing operations and font forms.
enum TextMode : int32_t { kTextUnicode = 0, kTextClusters = 1, kTextGlyphs = 2 };

// A face's key over a borrowed name, so that a cache lookup builds no string.
struct FontKeyView {
  std::u16string_view name;
  int32_t weight = 0;
  uint8_t italic = 0;
};
// The face a CFS_FontInfo serves.
struct FontKey {
  std::u16string name;
  int32_t weight = 0;
  uint8_t italic = 0;
  operator FontKeyView() const { return {name, weight, italic}; }
};
bool FontKeyLess(FontKeyView a, FontKeyView b);
struct FontKeyOrder {
  using is_transparent = void;
  bool operator()(FontKeyView a, FontKeyView b) const { return FontKeyLess(a, b); }
};

struct EncodingRecord {
  std::string name;           // base encoding, CMap name, or "Encoding" with a dictionary
  std::string base_encoding;
  std::string differences;
};

struct FontDescriptorRecord {
  std::string type;
  int32_t ascent = 0, cap_height = 0, descent = 0, flags = 0;
  std::array<float, 4> bbox{};  // left bottom right top
  std::string font_name;
  float italic_angle = 0;  // degrees, as the face's post table gives it
  int32_t stem_v = 0, avg_width = 0;
  StreamRecord font_file, font_file2, font_file3;
  int32_t leading = 0, max_width = 0, missing_width = 0, stem_h = 0, x_height = 0;
  ObjectRef object;  // 0 until first written
};

struct CidSystemInfo {
  std::string registry;
  std::string ordering;
  int32_t supplement = 0;
};

// One entry of a W list: a range (last != 0) or a list of widths from `first`.
struct WidthEntry {
  int32_t first = 0;
  int32_t last = 0;
  std::vector<int32_t> widths;
};

struct CidFontRecord {
  int32_t resource_index = 0;
  std::string font_type, subtype, base_font;
  StreamRecord cid_to_gid;
  CidSystemInfo system_info;
  FontDescriptorRecord descriptor;
  int32_t default_width = 0;
  std::vector<WidthEntry> w;
  std::array<int32_t, 2> dw2{};  // vertical origin y and advance; written when set
  int32_t vertical_origin = 0;    // the face's own, in 1000 units; 0 when it gives none
  std::vector<WidthEntry> w2;     // list entries of [advance origin-x origin-y] triples
};

// A code written in the content, with its character and width.
struct UsedCode {
  char16_t unicode = 0;
  uint32_t code = 0;
  int32_t width = 0;
};

struct FontRecord {
  int32_t resource_index = 0;
  int32_t collection_flags = 0;  // 1 Japan1, 2 GB1, 4 CNS1, 8 Korea1
  std::string font_type;
  std::string subtype;           // "Type1", "TrueType" or "Type0"
  std::string base_font;         // a leading "@" marks the vertical form
  uint8_t first_char = 0, last_char = 0;
  std::vector<int32_t> widths;
  EncodingRecord encoding;
  FontDescriptorRecord descriptor;
  CidFontRecord descendant;
  StreamRecord to_unicode;       // empty: none
  bool has_to_unicode = false;
  CmapInfo cmap_info{};
  int32_t font_kind = kKindUndecided;
  int32_t default_width = 0;
  std::map<uint32_t, UsedCode> used_codes;    // code -> entry, widths other than default
  std::map<char16_t, UsedCode> used_widths;   // character -> entry
  std::map<uint32_t, char16_t> code_to_unicode;
  // Glyphs shown for a further character: (glyph, character) -> code above the glyph
  // ids, the code's glyph, and the next such code (0 until the glyph count is known).
  std::map<std::pair<uint16_t, char16_t>, uint32_t> further_codes;
  std::map<uint32_t, uint16_t> further_glyphs;
  // Glyphs shown for a further cluster text in glyph or cluster text: (glyph, text) -> code.
  std::map<std::pair<uint16_t, std::u16string>, uint32_t> further_text_codes;
  uint32_t next_further_code = 0;
  // Once no code is left above the glyph ids (a face of nearly 65,536 glyphs): the code
  // below which further codes are sought among the glyph ids no code has taken (0 until
  // then).
  uint32_t next_free_below = 0;
  // The code a character of Unicode text was written with, plus one (0: not yet), once
  // its glyph and width were found and recorded above: writing it again changes nothing.
  UnitTable<uint32_t> unicode_codes;
  std::map<uint32_t, int32_t> vertical_advances;
  std::map<uint8_t, std::string> type1_glyph_names;  // the Type 1 group's code -> glyph name  // vertical form: code -> advance other than one em
  uint8_t used = 0;
  FontKey font_key;
  uint8_t type1_group = 0;
  uint8_t vertical = 0;
  int32_t language = kWestern;
  std::map<uint16_t, std::u16string> clusters;  // glyph -> cluster text
  // A code written with a cluster text (a Type 1 code for a glyph index or a character,
  // a glyph-id code) -> the text its cluster stands for.
  std::map<uint32_t, std::u16string> code_texts;
  int32_t text_mode = kTextUnicode;
  int32_t font_type_code = 0;  // the face's FS_FontKind
  int32_t charset_class = 0;
};

// The record's subtype as a value, to decide a run's writing once instead of per character.
enum class FontSubtype { kOther, kType1, kTrueType, kType0 };
// Kinds whose codes are glyph ids of the face (with or without its program).
inline bool IsGlyphFormKind(int32_t kind) {
  // One test of a bit: text asks for every character it writes.
  constexpr uint32_t kGlyphForms = 1u << kKindToSubset | 1u << kKindSubset | 1u << kKindIdentityRequested |
                                   1u << kKindEncodedNoProgram | 1u << kKindSubsetRequested |
                                   1u << kKindIdentityUnicode;
  return kind >= 0 && kind < 32 && (kGlyphForms >> kind & 1u) != 0;
}

inline FontSubtype SubtypeOf(const FontRecord& r) {
  // By length first: text asks on every call.
  const std::string& s = r.subtype;
  if (s.size() == 5 && s.compare(0, 4, "Type") == 0) {
    if (s[4] == '1') return FontSubtype::kType1;
    if (s[4] == '0') return FontSubtype::kType0;
  } else if (s.size() == 8 && s == "TrueType") {
    return FontSubtype::kTrueType;
  }
  return FontSubtype::kOther;
}

// One font resource of the document.
struct FontResourceEntry {
  ObjectRef object;
  int32_t index = 0;  // FontRecord index; its own position while written at close
};

// What a selection hands to the registration of a font form.
struct FontForm {
  int32_t language = kWestern;
  int32_t cmap_kind = 0;  // 0 native, 1 Unicode, 2 Identity
  std::u16string name;
  std::string base_font;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t group = 0;
  int32_t text_mode = kTextUnicode;
};

}  // namespace docforge
