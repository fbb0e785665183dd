// Font dictionaries at document close: the record is completed from what text showing
// recorded (subset program, widths, ToUnicode) and written with the objects it refers to.
#include <algorithm>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/serializer.h"
#include "core/text_encoding.h"
#include "text/font_forms.h"
#include "text/font_names.h"
#include "text/font_output.h"
#include "text/font_routes.h"
#include "text/font_service.h"
#include "text/shared_glyph_codes.h"
#include "text/text_document.h"

namespace docforge {
namespace {

constexpr int32_t kKindCidFont = 1601;
constexpr int32_t kKindDescriptor = 1602;

std::string WithoutAt(const std::string& name) { return !name.empty() && name[0] == '@' ? name.substr(1) : name; }

ErrorCode Key(DocumentContext& ctx, const char* key) { return PutName(ctx, key); }

ErrorCode NameEntry(DocumentContext& ctx, const char* key, const std::string& value) {
  if (ErrorCode rc = PutName(ctx, key)) return rc;
  if (ErrorCode rc = PutName(ctx, value)) return rc;
  return PutNewline(ctx);
}

ErrorCode IntEntry(DocumentContext& ctx, const char* key, int64_t value) {
  if (ErrorCode rc = PutName(ctx, key)) return rc;
  if (ErrorCode rc = PutInteger(ctx, value)) return rc;
  return PutNewline(ctx);
}

// A new object for `writer`, referred to here.
ErrorCode RefEntry(DocumentContext& ctx, const char* key, int32_t kind, ObjectBodyWriter writer, ObjectRef* ref) {
  if (key) {
    if (ErrorCode rc = Key(ctx, key)) return rc;
  }
  ObjectRef local{};
  ObjectRef& r = ref ? *ref : local;
  bool fresh = r.number == 0;
  if (fresh) r = {NewObjectNumber(ctx), 0};
  if (ErrorCode rc = PutReference(ctx, r.number, r.generation)) return rc;
  if (key) {
    if (ErrorCode rc = PutNewline(ctx)) return rc;
  }
  if (!fresh) return kOk;
  return WriteObject(ctx, kind, r.number, std::move(writer), r.generation);
}

ErrorCode StreamEntry(DocumentContext& ctx, const char* key, const StreamRecord& stream) {
  auto copy = std::make_shared<StreamRecord>();
  copy->length = stream.length;
  copy->length1 = stream.length1;
  copy->length2 = stream.length2;
  copy->length3 = stream.length3;
  copy->subtype = stream.subtype;
  copy->filters = stream.filters;
  copy->data = stream.data;
  return RefEntry(ctx, key, kKindFontFile, [copy](DocumentContext& c) { return WriteStreamRecord(c, *copy); },
                  nullptr);
}

ErrorCode WriteFontDescriptor(DocumentContext& ctx, const FontDescriptorRecord& d) {
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = NameEntry(ctx, "Type", "FontDescriptor")) return rc;
  if (ErrorCode rc = IntEntry(ctx, "Ascent", d.ascent)) return rc;
  if (ErrorCode rc = IntEntry(ctx, "CapHeight", d.cap_height)) return rc;
  if (ErrorCode rc = IntEntry(ctx, "Descent", d.descent)) return rc;
  if (ErrorCode rc = IntEntry(ctx, "Flags", d.flags)) return rc;
  if (ErrorCode rc = Key(ctx, "FontBBox")) return rc;
  if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kSeparated)) return rc;
  for (float v : d.bbox) {
    if (ErrorCode rc = PutReal(ctx, v, 3)) return rc;
  }
  if (ErrorCode rc = PutKeyword(ctx, "]", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = NameEntry(ctx, "FontName", WithoutAt(d.font_name))) return rc;
  if (ErrorCode rc = Key(ctx, "ItalicAngle")) return rc;
  if (ErrorCode rc = PutReal(ctx, d.italic_angle, 3)) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  if (ErrorCode rc = IntEntry(ctx, "StemV", d.stem_v)) return rc;
  if (d.avg_width) {
    if (ErrorCode rc = IntEntry(ctx, "AvgWidth", d.avg_width)) return rc;
  }
  if (!d.font_file.data.empty()) {
    if (ErrorCode rc = StreamEntry(ctx, "FontFile", d.font_file)) return rc;
  }
  if (!d.font_file2.data.empty()) {
    if (ErrorCode rc = StreamEntry(ctx, "FontFile2", d.font_file2)) return rc;
  }
  if (!d.font_file3.data.empty()) {
    if (ErrorCode rc = StreamEntry(ctx, "FontFile3", d.font_file3)) return rc;
  }
  const std::pair<const char*, int32_t> optional[] = {
      {"Leading", d.leading}, {"MaxWidth", d.max_width}, {"StemH", d.stem_h}, {"XHeight", d.x_height}};
  for (const auto& [key, value] : optional) {
    if (value) {
      if (ErrorCode rc = IntEntry(ctx, key, value)) return rc;
    }
  }
  return PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine);
}

ErrorCode DescriptorEntry(DocumentContext& ctx, FontDescriptorRecord& d) {
  auto copy = std::make_shared<FontDescriptorRecord>(d);
  return RefEntry(ctx, "FontDescriptor", kKindDescriptor,
                  [copy](DocumentContext& c) { return WriteFontDescriptor(c, *copy); }, &d.object);
}

ErrorCode WriteWArray(DocumentContext& ctx, const std::vector<WidthEntry>& w) {
  if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kSeparated)) return rc;
  for (const WidthEntry& e : w) {
    if (ErrorCode rc = PutInteger(ctx, e.first)) return rc;
    if (e.last != 0) {
      if (ErrorCode rc = PutInteger(ctx, e.last)) return rc;
      if (ErrorCode rc = PutInteger(ctx, e.widths[0])) return rc;
    } else {
      if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kSeparated)) return rc;
      for (int32_t v : e.widths) {
        if (ErrorCode rc = PutInteger(ctx, v)) return rc;
      }
      if (ErrorCode rc = PutKeyword(ctx, "]", KeywordMode::kSeparated)) return rc;
    }
    if (ErrorCode rc = PutNewline(ctx)) return rc;
  }
  return PutKeyword(ctx, "]", KeywordMode::kSeparatedLine);
}

ErrorCode WriteCidFont(DocumentContext& ctx, CidFontRecord& cid) {
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = NameEntry(ctx, "Type", cid.font_type)) return rc;
  if (ErrorCode rc = NameEntry(ctx, "Subtype", cid.subtype)) return rc;
  if (ErrorCode rc = NameEntry(ctx, "BaseFont", WithoutAt(cid.base_font))) return rc;
  if (!cid.cid_to_gid.data.empty()) {
    if (ErrorCode rc = StreamEntry(ctx, "CIDToGIDMap", cid.cid_to_gid)) return rc;
  }
  if (ErrorCode rc = DescriptorEntry(ctx, cid.descriptor)) return rc;
  if (ErrorCode rc = IntEntry(ctx, "DW", cid.default_width)) return rc;
  if (!cid.w.empty()) {
    if (ErrorCode rc = Key(ctx, "W")) return rc;
    if (ErrorCode rc = WriteWArray(ctx, cid.w)) return rc;
  }
  if (cid.dw2 != std::array<int32_t, 2>{}) {
    if (ErrorCode rc = Key(ctx, "DW2")) return rc;
    if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kSeparated)) return rc;
    for (int32_t v : cid.dw2) {
      if (ErrorCode rc = PutInteger(ctx, v)) return rc;
    }
    if (ErrorCode rc = PutKeyword(ctx, "]", KeywordMode::kSeparatedLine)) return rc;
  }
  if (!cid.w2.empty()) {
    if (ErrorCode rc = Key(ctx, "W2")) return rc;
    if (ErrorCode rc = WriteWArray(ctx, cid.w2)) return rc;
  }
  if (ErrorCode rc = Key(ctx, "CIDSystemInfo")) return rc;
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparated)) return rc;
  if (ErrorCode rc = Key(ctx, "Ordering")) return rc;
  if (ErrorCode rc = PutTextString(ctx, cid.system_info.ordering)) return rc;
  if (ErrorCode rc = Key(ctx, "Registry")) return rc;
  if (ErrorCode rc = PutTextString(ctx, cid.system_info.registry)) return rc;
  if (ErrorCode rc = Key(ctx, "Supplement")) return rc;
  if (ErrorCode rc = PutInteger(ctx, cid.system_info.supplement)) return rc;
  if (ErrorCode rc = PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine)) return rc;
  return PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine);
}

ErrorCode WriteEncodingDict(DocumentContext& ctx, const EncodingRecord& e) {
  if (e.base_encoding.empty() && e.differences.empty()) {
    if (e.name.empty()) return kOk;
    return NameEntry(ctx, "Encoding", e.name);
  }
  if (ErrorCode rc = Key(ctx, "Encoding")) return rc;
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparated)) return rc;
  if (ErrorCode rc = NameEntry(ctx, "Type", "Encoding")) return rc;
  if (!e.base_encoding.empty()) {
    if (ErrorCode rc = NameEntry(ctx, "BaseEncoding", e.base_encoding)) return rc;
  }
  if (!e.differences.empty()) {
    if (ErrorCode rc = Key(ctx, "Differences")) return rc;
    if (ErrorCode rc = PutKeyword(ctx, e.differences, KeywordMode::kSeparatedLine)) return rc;
  }
  return PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine);
}

// The real width of every code of a simple TrueType font's range, from fontwell.
ErrorCode RealWidths(DocumentContext& ctx, const FontRecord& r, std::map<uint32_t, int32_t>* widths) {
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, r.font_key.name, r.font_key.weight, r.font_key.italic, &info)) return rc;
  for (const CodePair& p : WinAnsiTable()) {
    uint16_t w = 0;
    ErrorCode rc = QueryCharWidth(ctx, *info, r.font_key.name, p.unicode, false, &w);
    if (rc == kOk) (*widths)[p.byte] = w;
    else if (rc != -1) return rc;
  }
  return kOk;
}

// Whether the face's licence forbids subsetting (fsType 0x0100), so that its program is
// embedded whole under its plain name.
ErrorCode ForbidsSubsetting(DocumentContext& ctx, const FontRecord& r, bool* whole) {
  *whole = false;
  if (r.font_type_code != zuf::FS_KIND_TRUETYPE && r.font_type_code != zuf::FS_KIND_CID_CFF &&
      r.font_type_code != zuf::FS_KIND_CFF)
    return kOk;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, r.font_key.name, r.font_key.weight, r.font_key.italic, &info)) return rc;
  uint16_t permission = 0;
  int status = 0;
  if (ErrorCode rc = QueryEmbedPermission(ctx, *info, r.font_key.name, &permission, &status)) return rc;
  *whole = zuf::FS_EmbeddingOf(permission) == zuf::FS_Embedding::kWhole;
  return kOk;
}

// The CID-keyed CFF program of a composite font with CFF outlines: each code the record
// wrote is a CID drawing its glyph (a further code the glyph it stands for), and with
// `whole` every glyph is there under its own id as well. Codes beyond the face's glyphs
// draw .notdef.
ErrorCode EmbedCffProgram(DocumentContext& ctx, FontRecord& r, zuf::CFS_FontInfo& info, bool whole,
                          std::vector<uint8_t>* program) {
  int count = info.FS_GetGlyphCount();
  if (count <= 0) return ReportFontError(ctx, kFontTrueTypeEmbedInfo, r.font_key.name, info);
  std::vector<uint16_t> cids, glyphs;
  for (int g = 1; whole && g < count; ++g) {
    cids.push_back(static_cast<uint16_t>(g));
    glyphs.push_back(static_cast<uint16_t>(g));
  }
  for (const auto& [code, unicode] : r.code_to_unicode) {
    auto further = r.further_glyphs.find(code);
    uint32_t glyph = further != r.further_glyphs.end() ? further->second : code;
    if (code == 0 || code > 0xFFFF || glyph >= static_cast<uint32_t>(count)) continue;
    cids.push_back(static_cast<uint16_t>(code));
    glyphs.push_back(static_cast<uint16_t>(glyph));
  }
  zuf::FS_CMemBlock block{0, 0, 0, nullptr};
  if (info.FS_GetCidKeyedEmbInfo(cids.data(), glyphs.data(), static_cast<int>(cids.size()), &block) != 0 ||
      !block.data)
    return ReportFontError(ctx, kFontTrueTypeEmbedInfo, r.font_key.name, info);
  program->assign(block.data, block.data + block.length);
  // The program's CIDs are the codes, which no character collection numbers.
  r.descendant.system_info = {"Adobe", "Identity", 0};
  return kOk;
}

// The subset of `glyphs`; when the face's file no longer gives it (changed or removed
// since the face was first selected), the program of .notdef made then, in which the
// other glyphs draw nothing: the text keeps its place and its Unicode values, and no
// reader is left to draw the codes in a face of its own choosing.
ErrorCode TrueTypeProgramOrNotdef(DocumentContext& ctx, const FontRecord& r, zuf::CFS_FontInfo& info,
                                  const std::vector<uint16_t>& glyphs, std::vector<uint8_t>* program) {
  const ErrorCode first_before = ctx.first_error;
  const ErrorCode rc = QueryTrueTypeProgram(ctx, info, r.font_key.name, glyphs, program);
  // A file the system could not read is no changed face: the close fails, naming it.
  if (rc != kFontTrueTypeEmbedInfo || Text(ctx).font_file_error != 0) return rc;
  const TextDocument& doc = Text(ctx);
  auto kept = doc.notdef_programs.find(r.font_key);
  if (kept == doc.notdef_programs.end()) return rc;
  UncountSince(ctx, first_before);
  *program = kept->second;
  return kOk;
}

ErrorCode EmbedCidFont(DocumentContext& ctx, FontRecord& r, bool whole) {
  std::string name = WithoutAt(r.base_font);
  if (r.font_kind == kKindEncodedNoProgram) {
    r.base_font = name;
    return kOk;
  }
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, r.font_key.name, r.font_key.weight, r.font_key.italic, &info)) return rc;
  const FontRoute* route = FindFontRoute(r.font_type_code, RouteForm::kComposite);
  if (route && route->further_codes == FurtherCodes::kProgramCharset) {
    std::vector<uint8_t> program;
    if (ErrorCode rc = EmbedCffProgram(ctx, r, *info, whole, &program)) return rc;
    StreamRecord& file = r.descendant.descriptor.font_file3;
    if (ErrorCode rc = CompressIntoStream(ctx, program, &file)) return rc;
    file.subtype = route->program_subtype;
    r.descendant.subtype = route->cid_subtype;
    return kOk;
  }
  std::vector<uint16_t> glyphs{0};
  if (whole) {
    // A face that may not be subset is embedded as its file holds it, not written again
    // glyph by glyph; a collection's face has its tables gathered.
    std::vector<uint8_t> program;
    if (ErrorCode rc = QueryWholeTrueTypeProgram(ctx, *info, r.font_key.name, &program)) return rc;
    if (!program.empty()) {
      StreamRecord& file = r.descendant.descriptor.font_file2;
      if (ErrorCode rc = CompressIntoStream(ctx, program, &file)) return rc;
      file.length1 = static_cast<int32_t>(program.size());
      return kOk;
    }
    int count = info->FS_GetGlyphCount();
    if (count <= 0) return ReportFontError(ctx, kFontTrueTypeEmbedInfo, r.font_key.name, *info);
    for (int g = 1; g < count; ++g) glyphs.push_back(static_cast<uint16_t>(g));
  } else {
    for (uint16_t g : GlyphsOfCodes(r)) {
      if (g != 0) glyphs.push_back(g);
    }
  }
  std::vector<uint8_t> program;
  if (ErrorCode rc = TrueTypeProgramOrNotdef(ctx, r, *info, glyphs, &program)) return rc;
  StreamRecord& file = r.descendant.descriptor.font_file2;
  if (ErrorCode rc = CompressIntoStream(ctx, program, &file)) return rc;
  file.length1 = static_cast<int32_t>(program.size());
  return kOk;
}

// The three parts of a Type 1 program in segment form (each behind a six-byte marker,
// the file closed by 80 03) joined without their markers, as a /FontFile stream holds
// them; false when the markers or lengths do not describe the block exactly.
bool BareType1Segments(const uint8_t* data, size_t size, int l1, int l2, int l3, std::vector<uint8_t>* out) {
  const int lengths[3] = {l1, l2, l3};
  const uint8_t kinds[3] = {1, 2, 1};
  out->clear();
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (lengths[i] < 0 || size - at < 6 || data[at] != 0x80 || data[at + 1] != kinds[i]) return false;
    uint32_t stored = uint32_t(data[at + 2]) | uint32_t(data[at + 3]) << 8 | uint32_t(data[at + 4]) << 16 |
                      uint32_t(data[at + 5]) << 24;
    if (stored != static_cast<uint32_t>(lengths[i]) || size - at - 6 < stored) return false;
    out->insert(out->end(), data + at + 6, data + at + 6 + stored);
    at += 6 + stored;
  }
  return size - at == 2 && data[at] == 0x80 && data[at + 1] == 0x03;
}

// A simple font's program: Type 1 restricted to the group's codes as /FontFile, or a
// name-keyed CFF subset as /FontFile3 /Type1C.
ErrorCode EmbedSimpleFont(DocumentContext& ctx, FontRecord& r) {
  std::string name = WithoutAt(r.base_font);
  r.base_font = name;
  if (r.font_kind == kKindEncodedNoProgram) return kOk;
  // A name-keyed CFF face whose licence forbids subsetting keeps its plain name: its
  // whole program is embedded.
  bool whole = false;
  if (ErrorCode rc = ForbidsSubsetting(ctx, r, &whole)) return rc;
  r.base_font = whole ? name : NextSubsetTag() + name;
  r.descriptor.font_name = r.base_font;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, r.font_key.name, r.font_key.weight, r.font_key.italic, &info)) return rc;
  if (r.font_type_code == zuf::FS_KIND_TYPE1) {
    std::vector<uint8_t> codes;
    for (const auto& [code, unicode] : r.code_to_unicode) codes.push_back(static_cast<uint8_t>(code & 0xFF));
    zuf::FS_CMemBlock block{0, 0, 0, nullptr};
    int l1 = 0, l2 = 0, l3 = 0;
    if (info->FS_GetType1EmbInfo(r.type1_group, codes.data(), static_cast<int>(codes.size()), &block, &l1, &l2,
                                 &l3) >= 1 || !block.data)
      return ReportFontError(ctx, kFontType1EmbedInfo, r.font_key.name, *info);
    std::vector<uint8_t> program;
    if (!BareType1Segments(block.data, block.length, l1, l2, l3, &program))
      return ReportFontError(ctx, kFontType1EmbedInfo, r.font_key.name, *info);
    StreamRecord& file = r.descriptor.font_file;
    if (ErrorCode rc = CompressIntoStream(ctx, program, &file)) return rc;
    file.length1 = l1;
    file.length2 = l2;
    file.length3 = l3;
    return kOk;
  }
  // A name-keyed CFF program: the subset of the glyphs the group's codes show, or the
  // whole program when the licence forbids subsetting.
  std::vector<uint8_t> program;
  if (whole) {
    if (ErrorCode rc = QueryTrueTypeProgram(ctx, *info, r.font_key.name, {}, &program)) return rc;
  } else {
    std::vector<uint8_t> codes;
    for (const auto& [code, unicode] : r.code_to_unicode) codes.push_back(static_cast<uint8_t>(code & 0xFF));
    zuf::FS_CMemBlock block{0, 0, 0, nullptr};
    int l1 = 0, l2 = 0, l3 = 0;
    if (info->FS_GetType1EmbInfo(r.type1_group, codes.data(), static_cast<int>(codes.size()), &block, &l1, &l2,
                                 &l3) != 0 || !block.data)
      return ReportFontError(ctx, kFontType1EmbedInfo, r.font_key.name, *info);
    program.assign(block.data, block.data + block.length);
  }
  if (ErrorCode rc = CompressIntoStream(ctx, program, &r.descriptor.font_file3)) return rc;
  const FontRoute* route = FindFontRoute(r.font_type_code, RouteForm::kSimple);
  r.descriptor.font_file3.subtype = route && route->program_subtype ? route->program_subtype : "Type1C";
  return kOk;
}

ErrorCode BuildCidDescendant(FontRecord& r, const std::string& tag) {
  CidFontRecord& cid = r.descendant;
  cid.resource_index = r.resource_index;
  cid.font_type = r.font_type;
  cid.subtype = CidFontSubtype(r.font_type_code);
  std::string name = WithoutAt(r.base_font);
  bool program = r.font_kind != kKindEncodedNoProgram;
  cid.base_font = program ? tag + name : name;
  if (cid.system_info.registry.empty()) cid.system_info.registry = "Adobe";
  if (cid.system_info.ordering.empty()) cid.system_info.ordering = "Identity";
  if (r.subtype == "TrueType") {
    cid.descriptor = r.descriptor;
    cid.descriptor.object = {};
    cid.descriptor.flags = (cid.descriptor.flags & ~kFlagNonsymbolic) | kFlagSymbolic;
  }
  cid.descriptor.font_name = cid.base_font;
  cid.default_width = r.default_width;
  cid.w = BuildWArray(r.used_codes);
  return kOk;
}

}  // namespace

void BuildSimpleWidths(const std::map<uint32_t, UsedCode>& used, int32_t fallback_width,
                       const std::map<uint32_t, int32_t>& real_widths, std::vector<int32_t>* widths,
                       uint8_t* first, uint8_t* last) {
  widths->clear();
  uint32_t lo = 32, hi = 32;
  if (!used.empty()) {
    lo = std::min<uint32_t>(used.begin()->first, 255);
    hi = std::min<uint32_t>(used.rbegin()->first, 255);
  }
  *first = static_cast<uint8_t>(lo);
  *last = static_cast<uint8_t>(hi);
  for (uint32_t c = lo; c <= hi; ++c) {
    auto u = used.find(c);
    if (u != used.end()) {
      widths->push_back(u->second.width);
      continue;
    }
    auto r = real_widths.find(c);
    widths->push_back(r != real_widths.end() ? r->second : fallback_width);
  }
}

std::vector<WidthEntry> BuildWArray(const std::map<uint32_t, UsedCode>& used) {
  enum class State { kSingle, kRange, kList };
  std::vector<WidthEntry> out;
  WidthEntry cur;
  State state = State::kSingle;
  bool open = false;
  uint32_t prev = 0;
  int32_t prev_width = 0;
  for (const auto& [code, entry] : used) {
    int32_t width = entry.width;
    if (!open) {
      cur = {static_cast<int32_t>(code), 0, {width}};
      state = State::kSingle;
      open = true;
    } else if (code != prev + 1) {
      out.push_back(cur);
      cur = {static_cast<int32_t>(code), 0, {width}};
      state = State::kSingle;
    } else if (width != prev_width) {
      if (state == State::kRange) {
        out.push_back(cur);
        cur = {static_cast<int32_t>(code), 0, {width}};
        state = State::kSingle;
      } else {
        cur.widths.push_back(width);
        state = State::kList;
      }
    } else if (state == State::kList) {
      out.push_back(cur);
      cur = {static_cast<int32_t>(code), 0, {width}};
      state = State::kSingle;
    } else {
      cur.last = static_cast<int32_t>(code);
      state = State::kRange;
    }
    prev = code;
    prev_width = width;
  }
  if (open) out.push_back(cur);
  return out;
}

std::vector<WidthEntry> BuildW2Array(const std::map<uint32_t, int32_t>& vertical_advances,
                                     const std::map<uint32_t, UsedCode>& used, int32_t default_width,
                                     int32_t origin_y) {
  std::vector<WidthEntry> out;
  uint32_t prev = 0;
  for (const auto& [code, advance] : vertical_advances) {
    auto u = used.find(code);
    int32_t width = u != used.end() ? u->second.width : default_width;
    if (out.empty() || code != prev + 1) out.push_back(WidthEntry{static_cast<int32_t>(code), 0, {}});
    out.back().widths.insert(out.back().widths.end(), {-advance, width / 2, origin_y});
    prev = code;
  }
  return out;
}

std::string DifferencesText(std::vector<GlyphCode> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const GlyphCode& a, const GlyphCode& b) { return a.code < b.code; });
  std::string out = "[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || entries[i].code != entries[i - 1].code + 1) {
      if (i > 0) out += ' ';
      out += std::to_string(entries[i].code);
    }
    out += ' ';
    out += EscapeName(entries[i].name);
  }
  return out + "]";
}

void SetDifferences(EncodingRecord& encoding, const std::vector<GlyphCode>& entries) {
  if (entries.empty()) return;
  encoding.base_encoding = encoding.name;
  encoding.name = "Encoding";
  encoding.differences = DifferencesText(entries);
}

void FillVerticalMetrics(FontRecord& r) {
  if (!r.vertical || r.subtype != "Type0") return;
  CidFontRecord& cid = r.descendant;
  // The vertical origin sits where the face puts it (not at its horizontal ascent, which
  // may reach far above the em box), else at its ascent above the baseline; one em per
  // character down the column unless the character was shown with another advance.
  int32_t origin_y = cid.vertical_origin;
  if (origin_y <= 0) origin_y = cid.descriptor.ascent > 0 ? cid.descriptor.ascent : 880;
  cid.dw2 = {origin_y, -1000};
  cid.w2 = BuildW2Array(r.vertical_advances, r.used_codes, cid.default_width, origin_y);
}

namespace {

// An embedded form (kinds 5 and 8) completed: its program (none for kind 8), and the
// names, widths and descendant that go with it.
ErrorCode CompleteEmbeddedForm(DocumentContext& ctx, FontRecord& r) {
  if (r.subtype == "Type1") {
    if (ErrorCode rc = EmbedSimpleFont(ctx, r)) return rc;
    BuildSimpleWidths(r.used_codes, r.default_width, {}, &r.widths, &r.first_char, &r.last_char);
    return kOk;
  }
  bool whole = false;
  if (r.font_kind == kKindSubset) {
    if (ErrorCode rc = ForbidsSubsetting(ctx, r, &whole)) return rc;
  }
  std::string tag = r.font_kind == kKindSubset && !whole ? NextSubsetTag() : std::string();
  if (ErrorCode rc = BuildCidDescendant(r, tag)) return rc;
  if (FurtherCodesOf(r.font_type_code) == FurtherCodes::kCidToGidMap) {
    if (ErrorCode rc = BuildCidToGidMap(ctx, r)) return rc;
  }
  r.subtype = "Type0";
  r.collection_flags = 0;
  r.base_font = tag + WithoutAt(r.base_font);
  if (r.font_kind == kKindSubset) return EmbedCidFont(ctx, r, whole);
  return kOk;
}

// What the record's dictionary takes from the font service: the embedded form's program
// and names, a simple TrueType font's real widths; then the vertical metrics and the
// ToUnicode CMap. `without_face` leaves the face out: an embedded form is written without
// its program, as faces that are not embedded are, and a simple font with the widths its
// text was shown with.
ErrorCode CompleteFontRecord(DocumentContext& ctx, FontRecord& r, int32_t position, bool without_face) {
  if (r.font_kind == kKindSubset || r.font_kind == kKindEncodedNoProgram) {
    if (without_face) r.font_kind = kKindEncodedNoProgram;
    if (ErrorCode rc = CompleteEmbeddedForm(ctx, r)) return rc;
  } else if (r.subtype == "Type0") {
    r.descendant.w = BuildWArray(r.used_codes);
  } else {
    std::map<uint32_t, int32_t> real;
    if (r.subtype == "TrueType" && !without_face) {
      if (ErrorCode rc = RealWidths(ctx, r, &real)) return rc;
    }
    BuildSimpleWidths(r.used_codes, r.default_width, real, &r.widths, &r.first_char, &r.last_char);
  }
  FillVerticalMetrics(r);
  // A predefined CJK CMap carries a ToUnicode too, so that extraction does not depend on
  // the reader's tables of the character collection.
  if (r.text_mode != kTextUnicode || r.subtype != "TrueType") return BuildToUnicode(ctx, r, position);
  return kOk;
}

// A used face the font service cannot serve at the close (a file changed, cut short or
// removed since its text was drawn, a table it could not read whole) costs its glyphs,
// not the document: the record is written without the face, its text keeping its codes,
// widths and Unicode values. The message of what failed, which names the face and the
// font service's reason, stays the last one; only a failure of the output counts.
ErrorCode CompleteFontRecordOrWithoutFace(DocumentContext& ctx, FontRecord& r, int32_t position) {
  // What completing the record changes, to start again from.
  const std::string base_font = r.base_font, subtype = r.subtype;
  const int32_t collection_flags = r.collection_flags, font_kind = r.font_kind;
  const FontDescriptorRecord descriptor = r.descriptor;
  const CidFontRecord descendant = r.descendant;
  const ErrorCode first_before = ctx.first_error;
  const ErrorCode rc = CompleteFontRecord(ctx, r, position, false);
  // A font file the system could not read fails the close: its glyphs are not given up.
  if (rc < kFontNotFound || rc > kFontStyleNotFound || Text(ctx).font_file_error != 0) return rc;
  UncountSince(ctx, first_before);
  const std::u16string reason = ctx.last_message;
  r.base_font = base_font;
  r.subtype = subtype;
  r.collection_flags = collection_flags;
  r.font_kind = font_kind;
  r.descriptor = descriptor;
  r.descendant = descendant;
  if (ErrorCode again = CompleteFontRecord(ctx, r, position, true)) return again;
  ctx.last_message = reason;
  return kOk;
}

}  // namespace

ErrorCode WriteFontDict(DocumentContext& ctx, int32_t position) {
  TextDocument& doc = Text(ctx);
  FontRecord& r = doc.fonts[static_cast<size_t>(doc.resources[static_cast<size_t>(position)].index)];
  if (ErrorCode rc = CompleteFontRecordOrWithoutFace(ctx, r, position)) return rc;
  const NameListEntry* listed =
      static_cast<size_t>(position) < doc.font_names.size() ? &doc.font_names[static_cast<size_t>(position)] : nullptr;
  std::string resource = listed && listed->flag ? listed->name : "F" + std::to_string(position);
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = NameEntry(ctx, "Type", "Font")) return rc;
  if (r.subtype != "Type1") {
    if (ErrorCode rc = NameEntry(ctx, "Name", resource)) return rc;
  }
  if (ErrorCode rc = NameEntry(ctx, "Subtype", r.subtype)) return rc;
  if (ErrorCode rc = NameEntry(ctx, "BaseFont", WithoutAt(r.base_font))) return rc;
  if (r.subtype == "Type1") {
    zuf::CFS_FontInfo* info = nullptr;
    if (ErrorCode rc = GetCachedFontInfo(ctx, r.font_key.name, r.font_key.weight, r.font_key.italic, &info)) return rc;
    if (ErrorCode rc = QueryType1GroupNames(ctx, *info, r.font_key.name, r.type1_group, &r.type1_glyph_names)) return rc;
  }
  if (r.subtype == "Type1") {
    std::vector<GlyphCode> assigned;
    for (const auto& [code, name] : r.type1_glyph_names) assigned.push_back({code, name});
    SetDifferences(r.encoding, assigned);
  }
  bool standard = r.subtype == "Type1" && IsStandard14Font(r.base_font) && !doc.embedding.embed_standard14 &&
                  r.encoding.differences.empty();
  if (r.subtype == "Type1") {
    if (ErrorCode rc = WriteEncodingDict(ctx, r.encoding)) return rc;
    if (standard) return PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine);
  }
  if (r.subtype != "Type0") {
    if (ErrorCode rc = IntEntry(ctx, "FirstChar", r.first_char)) return rc;
    if (ErrorCode rc = IntEntry(ctx, "LastChar", r.last_char)) return rc;
  }
  if (!r.widths.empty()) {
    if (ErrorCode rc = Key(ctx, "Widths")) return rc;
    if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kSeparated)) return rc;
    for (int32_t w : r.widths) {
      if (ErrorCode rc = PutInteger(ctx, w)) return rc;
    }
    if (ErrorCode rc = PutKeyword(ctx, "]", KeywordMode::kSeparatedLine)) return rc;
  }
  if (NeedsEncodingCMap(r)) {
    auto cmap = std::make_shared<StreamRecord>();
    if (ErrorCode rc = BuildEncodingCMap(ctx, r, position, cmap.get())) return rc;
    if (ErrorCode rc = RefEntry(ctx, "Encoding", kKindFontFile,
                                [cmap](DocumentContext& c) { return WriteStreamRecord(c, *cmap); }, nullptr))
      return rc;
  } else if (r.subtype != "Type1") {
    if (ErrorCode rc = WriteEncodingDict(ctx, r.encoding)) return rc;
  }
  if (r.subtype == "TrueType") {
    if (r.encoding.name == "WinAnsiEncoding") r.descriptor.flags = (r.descriptor.flags & ~kFlagSymbolic) | kFlagNonsymbolic;
  }
  if (r.subtype != "Type0") {
    if (ErrorCode rc = DescriptorEntry(ctx, r.descriptor)) return rc;
  } else {
    if (ErrorCode rc = Key(ctx, "DescendantFonts")) return rc;
    if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kSeparated)) return rc;
    auto cid = std::make_shared<CidFontRecord>(r.descendant);
    if (ErrorCode rc = RefEntry(ctx, nullptr, kKindCidFont, [cid](DocumentContext& c) { return WriteCidFont(c, *cid); },
                                nullptr))
      return rc;
    if (ErrorCode rc = PutKeyword(ctx, "]", KeywordMode::kSeparatedLine)) return rc;
  }
  if (r.has_to_unicode) {
    if (ErrorCode rc = StreamEntry(ctx, "ToUnicode", r.to_unicode)) return rc;
  }
  return PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine);
}

}  // namespace docforge
