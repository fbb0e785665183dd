// Registration and preparation of font forms.
#include <cmath>
#include <cstring>

#include "cmapstore.h"
#include "core/document_context.h"
#include "core/error_report.h"
#include "core/text_encoding.h"
#include "text/font_forms.h"
#include "text/font_names.h"
#include "text/font_service.h"
#include "text/text_document.h"

namespace docforge {
namespace {

constexpr int32_t kFlagFixedPitch = 1;
constexpr int32_t kFlagItalic = 64;

bool IsTrueTypeKind(int32_t type) { return type == zuf::FS_KIND_TRUETYPE || type == zuf::FS_KIND_CID_CFF; }
bool IsType1Kind(int32_t type) { return type == zuf::FS_KIND_TYPE1 || type == zuf::FS_KIND_CFF; }

void FillDescriptor(FontDescriptorRecord& d, const zuf::FS_OUTLINETEXTMETRIC& m, int32_t flags,
                    const std::string& name) {
  d.type = "FontDescriptor";
  d.ascent = d.cap_height = m.ascent;
  d.descent = -m.descent;
  d.flags |= flags;
  d.bbox = {static_cast<float>(m.bboxXMin), static_cast<float>(m.bboxYMin), static_cast<float>(m.bboxXMax),
            static_cast<float>(m.bboxYMax)};
  d.font_name = name;
  d.italic_angle = static_cast<float>(m.italicAngle);
  d.stem_v = 0;
}

// The face's own design values where its tables or metrics file have them: the italic
// angle from post, cap and x height from OS/2 version 2 and later, the box from head
// (for Type 1 faces all of these and the ascent and descent from the AFM or PFM), each
// scaled to 1000 units. A face without such values keeps the outline metrics' ones.
// `vertical_origin` (may be null) gets the face's origin of upright glyphs in vertical
// text, 0 when it gives none.
void ApplyDesignMetrics(FontDescriptorRecord& d, zuf::CFS_FontInfo& info, int32_t* vertical_origin = nullptr) {
  zuf::FS_DESIGN_METRICS design{};
  if (info.FS_GetDesignMetrics(&design) != 0 || design.unitsPerEm <= 0) return;
  double scale = 1000.0 / design.unitsPerEm;
  d.italic_angle = static_cast<float>(design.italicAngle);
  if (design.capHeight > 0) d.cap_height = static_cast<int32_t>(std::lround(design.capHeight * scale));
  if (design.xHeight > 0) d.x_height = static_cast<int32_t>(std::lround(design.xHeight * scale));
  d.bbox = {static_cast<float>(design.xMin * scale), static_cast<float>(design.yMin * scale),
            static_cast<float>(design.xMax * scale), static_cast<float>(design.yMax * scale)};
  if (design.ascent != 0) d.ascent = static_cast<int32_t>(std::lround(design.ascent * scale));
  if (design.descent != 0) d.descent = static_cast<int32_t>(std::lround(design.descent * scale));
  if (vertical_origin) *vertical_origin = static_cast<int32_t>(std::lround(design.verticalOrigin * scale));
}

ErrorCode PrepareSimpleFont(DocumentContext& ctx, FontRecord& r, const FontForm& form, zuf::CFS_FontInfo& info,
                            const zuf::FS_OUTLINETEXTMETRIC& m) {
  int32_t type = 0, flags = 0;
  if (ErrorCode rc = QueryFontType(ctx, info, form.name, &type)) return rc;
  if (ErrorCode rc = ComputeDescriptorFlags(ctx, info, form.name, &flags, &r.charset_class)) return rc;
  r.font_type = "Font";
  r.base_font = form.base_font;
  r.font_type_code = type;
  if (IsTrueTypeKind(type)) {
    r.subtype = "TrueType";
    r.encoding.name = LookupCMapName(0, form.language, form.cmap_kind);
    uint16_t dw = 0;
    if (ErrorCode rc = QueryDefaultWidth(ctx, info, form.name, &dw)) return rc;
    r.default_width = dw;
  } else {
    // A CFF face's widths come from its hmtx table as a TrueType face's do: one that
    // cannot give them is refused here, as a TrueType face is, not at its first text.
    if (type == zuf::FS_KIND_CFF) {
      uint16_t dw = 0;
      if (ErrorCode rc = QueryDefaultWidth(ctx, info, form.name, &dw)) return rc;
    }
    int16_t kind = 0, scheme = 0;
    if (ErrorCode rc = QueryEncodingScheme(ctx, info, form.name, &kind, &scheme)) return rc;
    r.subtype = "Type1";
    static constexpr const char* kSchemes[] = {"WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding"};
    if (!(flags & kFlagSymbolic) && scheme >= 5 && scheme <= 7) r.encoding.name = kSchemes[scheme - 5];
  }
  FontDescriptorRecord& d = r.descriptor;
  FillDescriptor(d, m, flags, form.base_font);
  ApplyDesignMetrics(d, info);
  d.avg_width = m.avgCharWidth;
  d.max_width = m.maxCharWidth;
  d.missing_width = r.default_width & 0xFFFF;
  r.language = form.language;
  r.font_key = FontKey{form.name, form.weight, form.italic};
  return kOk;
}

ErrorCode PrepareCompositeFont(DocumentContext& ctx, FontRecord& r, const FontForm& form, zuf::CFS_FontInfo& info,
                               const zuf::FS_OUTLINETEXTMETRIC& m) {
  int32_t flags = 0;
  if (ErrorCode rc = ComputeDescriptorFlags(ctx, info, form.name, &flags, &r.charset_class)) return rc;
  bool vertical = !form.base_font.empty() && form.base_font[0] == '@';
  int32_t block = (flags & kFlagFixedPitch) ? (vertical ? 1 : 0) : (vertical ? 3 : 2);
  const char* cmap = LookupCMapName(block, form.language, form.cmap_kind);
  if (!cmap || pr_FindCmap(cmap, 1 << ctx.version_level, &r.cmap_info) != 0) {
    std::string narrow = cmap ? std::string(cmap).substr(0, 19) : std::string();
    return RecordError(ctx, kFindCmap, u"%ls%ls",
                       {ErrorMessage(MessageEntryForCode(kFindCmap)), std::u16string(narrow.begin(), narrow.end())});
  }
  r.font_type = "Font";
  r.base_font = form.base_font;
  r.subtype = "Type0";
  r.encoding.name = cmap;
  CidFontRecord& cid = r.descendant;
  cid.font_type = "Font";
  int32_t type = 0;
  if (ErrorCode rc = QueryFontType(ctx, info, form.name, &type)) return rc;
  r.font_type_code = type;
  cid.base_font = form.base_font;
  uint16_t dw = 0;
  if (ErrorCode rc = QueryDefaultWidth(ctx, info, form.name, &dw)) return rc;
  r.default_width = dw;
  cid.default_width = dw;
  cid.subtype = CidFontSubtype(type);
  // Under a CMap of a character collection the CIDs are that collection's, whatever the
  // face's own: a reader takes its glyphs by them when the program is not in the file.
  // Only an Identity CMap passes the program's own CIDs, which its registry names.
  if (type == zuf::FS_KIND_CID_CFF && IsIdentityCollection(r.cmap_info)) {
    if (ErrorCode rc = QueryCidSystemInfo(ctx, info, form.name, &cid.system_info)) return rc;
  } else {
    cid.system_info = {r.cmap_info.registry, r.cmap_info.ordering, r.cmap_info.supplement};
  }
  static constexpr std::pair<const char*, int32_t> kCollections[] = {
      {"Japan1", 1}, {"GB1", 2}, {"CNS1", 4}, {"Korea1", 8}};
  for (const auto& [ordering, bit] : kCollections) {
    if (cid.system_info.ordering == ordering) {
      r.collection_flags = bit;
      break;
    }
  }
  FillDescriptor(cid.descriptor, m, flags, form.base_font);
  ApplyDesignMetrics(cid.descriptor, info, &cid.vertical_origin);
  r.language = form.language;
  r.font_key = FontKey{form.name, form.weight, form.italic};
  return kOk;
}

// Search of an existing form: 1 in the target's list, 2 in the document (added to the
// target), 3/4 a Type 1 form of another group, 5/6 a form of another text mode.
ErrorCode FindFontForm(DocumentContext& ctx, const std::string& base_font, const FontForm& form, int32_t* result,
                       int32_t* position) {
  TextDocument& doc = Text(ctx);
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, form.name, form.weight, form.italic, &info)) return rc;
  int32_t type = 0;
  if (ErrorCode rc = QueryFontType(ctx, *info, form.name, &type)) return rc;
  ContentTarget& target = *ctx.current_target();
  *result = 0;
  for (int pass = 0; pass < 2; ++pass) {
    size_t count = pass == 0 ? target.resources.fonts.size() : doc.resources.size();
    for (size_t i = 0; i < count; ++i) {
      int32_t res = pass == 0 ? target.resources.fonts[i].font_index : static_cast<int32_t>(i);
      const FontRecord& r = doc.fonts[static_cast<size_t>(doc.resources[static_cast<size_t>(res)].index)];
      if (r.base_font != base_font) continue;
      if (r.subtype == "Type1" && !IsType1Kind(type)) continue;
      if (r.subtype == "TrueType" && !IsTrueTypeKind(type)) continue;
      if (r.language != form.language) return RecordCodeError(ctx, kInvalidLanguageType);
      bool same = false;
      if (r.subtype == "Type1") {
        if (r.type1_group == form.group) {
          same = true;
        } else if (pass == 0 || *result == 0) {
          *result = pass == 0 ? 3 : 4;
          *position = res;
        }
      } else if (MatchesCMapName(r.encoding.name, form.language, form.cmap_kind)) {
        if (r.text_mode == form.text_mode) {
          same = true;
        } else {
          *result = pass == 0 ? 5 : 6;
          *position = res;
        }
      }
      if (!same) continue;
      if (pass == 0) {
        *result = 1;
        *position = static_cast<int32_t>(i);
      } else {
        target.resources.fonts.push_back({doc.resources[i].object, res});
        *position = static_cast<int32_t>(target.resources.fonts.size() - 1);
        *result = 2;
      }
      return kOk;
    }
  }
  return kOk;
}

// A new form of a face already used: names, descriptor and descendant are shared.
void CopyFontForm(FontRecord& to, const FontRecord& from) {
  to.collection_flags = from.collection_flags;
  to.font_type = from.font_type;
  to.base_font = from.base_font;
  to.subtype = from.subtype;
  to.encoding.name = from.encoding.name;
  to.encoding.base_encoding = from.encoding.base_encoding;
  to.descriptor = from.descriptor;
  to.descriptor.object = {};
  to.descendant = from.descendant;
  to.descendant.descriptor.object = {};
  to.descendant.w.clear();
  to.cmap_info = from.cmap_info;
  to.font_kind = from.font_kind;
  to.default_width = from.default_width;
  to.font_key = from.font_key;
  to.language = from.language;
  to.font_type_code = from.font_type_code;
  to.charset_class = from.charset_class;
}

}  // namespace

ErrorCode ClassifyFontCharset(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              int32_t* charset_class) {
  int32_t type = 0;
  *charset_class = 0;
  if (ErrorCode rc = QueryFontType(ctx, info, name, &type)) return rc;
  if (IsType1Kind(type)) {
    int16_t kind = 0, scheme = 0;
    if (ErrorCode rc = QueryEncodingScheme(ctx, info, name, &kind, &scheme)) return rc;
    if (kind == 2 && info.FS_Type1PFBEncodingScheme(&scheme) != 0)
      return ReportFontError(ctx, kFontPfmEncoding, name, info);
    if (scheme == 8) *charset_class = 1;
  } else if (type == zuf::FS_KIND_TRUETYPE) {
    zuf::FS_FONTSIGNATURE sig{};
    if (ErrorCode rc = QuerySignature(ctx, info, name, &sig)) return rc;
    bool latin = sig.unicodeRange[0] <= 3 && sig.unicodeRange[1] == 0 && sig.unicodeRange[2] == 0 &&
                 sig.unicodeRange[3] == 0 && sig.codePageRange[1] == 0 && sig.codePageRange[0] <= 3;
    if (!latin) {
      uint32_t cp = sig.codePageRange[0];
      bool japanese_only = (cp & (1u << 17)) && !(cp & (0xFu << 18));
      *charset_class = (cp & 0x80000000u) && !japanese_only ? 2 : 1;
    }
  } else if (type == zuf::FS_KIND_CID_CFF) {
    *charset_class = 2;
  }
  return kOk;
}

ErrorCode ComputeDescriptorFlags(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                                 int32_t* flags, int32_t* charset_class) {
  *flags = info.FS_IsFixedWidthFont() ? kFlagFixedPitch : 0;
  if (ErrorCode rc = ClassifyFontCharset(ctx, info, name, charset_class)) return rc;
  *flags |= *charset_class == 0 ? kFlagNonsymbolic : kFlagSymbolic;
  int weight = 0;
  bool italic = false;
  int rc = info.FS_GetFontStyle(&weight, &italic);
  if (italic) *flags |= kFlagItalic;
  // Serif and Script stay clear: nothing here knows the face's design class.
  return rc;
}

ErrorCode PrepareFontForm(DocumentContext& ctx, FontRecord& record, const FontForm& form) {
  zuf::CFS_FontInfo* info = nullptr;
  ErrorCode rc = GetCachedFontInfo(ctx, form.name, form.weight, form.italic, &info);
  if (rc == kOk) {
    record.font_key = FontKey{form.name, form.weight, form.italic};
    zuf::FS_OUTLINETEXTMETRIC m{};
    rc = QueryOutlineMetrics(ctx, *info, form.name, &m);
    if (rc == kOk) rc = form.language == kWestern ? PrepareSimpleFont(ctx, record, form, *info, m)
                                                  : PrepareCompositeFont(ctx, record, form, *info, m);
  }
  record.text_mode = form.text_mode;
  return rc;
}

ErrorCode RegisterFontForm(DocumentContext& ctx, SelectedFont& selected, bool vertical, const FontForm& form,
                           int32_t* record_index) {
  TextDocument& doc = Text(ctx);
  ContentTarget& target = *ctx.current_target();
  int32_t result = 0, position = 0;
  if (ErrorCode rc = FindFontForm(ctx, form.base_font, form, &result, &position)) return rc;
  int32_t& slot = vertical ? selected.slot_v : selected.slot_h;
  if (result == 1 || result == 2) {
    slot = position;
    *record_index = doc.resources[static_cast<size_t>(target.resources.fonts[static_cast<size_t>(position)].font_index)].index;
    return kOk;
  }
  FontRecord record;
  if (result == 0) {
    doc.fonts.push_back(FontRecord{});
    if (ErrorCode rc = PrepareFontForm(ctx, doc.fonts.back(), form)) return rc;
  } else {
    const FontRecord& source = doc.fonts[static_cast<size_t>(doc.resources[static_cast<size_t>(position)].index)];
    CopyFontForm(record, source);
    doc.fonts.push_back(std::move(record));
    if (result <= 4) doc.fonts.back().type1_group = form.group;
    else doc.fonts.back().text_mode = form.text_mode;
  }
  FontRecord& r = doc.fonts.back();
  r.vertical = vertical ? 1 : 0;
  int32_t res = static_cast<int32_t>(doc.resources.size());
  r.resource_index = res;
  *record_index = static_cast<int32_t>(doc.fonts.size() - 1);
  doc.resources.push_back({{NewObjectNumber(ctx), 0}, *record_index});
  target.resources.fonts.push_back({doc.resources.back().object, res});
  slot = static_cast<int32_t>(target.resources.fonts.size() - 1);
  SetNameListEntry(doc.font_names, static_cast<uint32_t>(res), form.base_font, selected.forced);
  return kOk;
}

RegistrationMark MarkRegistrations(DocumentContext& ctx) {
  const TextDocument& doc = Text(ctx);
  const ContentTarget* target = ctx.current_target();
  return {doc.fonts.size(), doc.resources.size(), doc.font_names.size(),
          target ? target->resources.fonts.size() : 0, ObjectCount(ctx)};
}

void TakeBackRegistrations(DocumentContext& ctx, const RegistrationMark& mark) {
  TextDocument& doc = Text(ctx);
  // Nothing was written between the mark and now: the numbers taken for the new
  // resources are referred to by nothing.
  if (doc.fonts.size() > mark.fonts) doc.fonts.resize(mark.fonts);
  if (doc.resources.size() > mark.resources) doc.resources.resize(mark.resources);
  if (doc.font_names.size() > mark.names) doc.font_names.resize(mark.names);
  if (ContentTarget* target = ctx.current_target(); target && target->resources.fonts.size() > mark.target_fonts)
    target->resources.fonts.resize(mark.target_fonts);
  ReleaseObjectNumbers(ctx, mark.objects);
  // A record position given back may be taken by another face's record.
  if (doc.known_facts_record >= 0 && static_cast<size_t>(doc.known_facts_record) >= mark.fonts) {
    doc.known_facts_record = -1;
    doc.known_facts = nullptr;
  }
}

ErrorCode QueryFaceStyle(DocumentContext& ctx, std::u16string_view name, bool italic, int32_t weight,
                         uint32_t* style_flags) {
  TextDocument& doc = Text(ctx);
  FontKey key{std::u16string(name), weight, static_cast<uint8_t>(italic)};
  auto it = doc.face_styles.find(key);
  if (it == doc.face_styles.end()) {
    zuf::CFS_FontInfo* info = nullptr;
    if (ErrorCode rc = GetCachedFontInfo(ctx, name, weight, italic, &info)) return rc;
    int w = 0;
    bool i = false;
    if (int rc = info->FS_GetFontStyle(&w, &i)) return rc;
    it = doc.face_styles.emplace(key, FaceStyle{static_cast<uint8_t>(i), w}).first;
  }
  *style_flags |= it->second.weight < 501 ? kStyleRegular : kStyleBold;
  *style_flags |= it->second.italic ? kStyleItalic : kStyleUpright;
  return kOk;
}

ErrorCode QueryVerticalGlyphs(DocumentContext& ctx, std::u16string_view name, bool italic, int32_t weight,
                              bool* has) {
  TextDocument& doc = Text(ctx);
  FontKey key{std::u16string(name), weight, static_cast<uint8_t>(italic)};
  if (doc.no_vertical_glyphs.count(key)) {
    *has = false;
    return kOk;
  }
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, name, weight, italic, &info)) return rc;
  // A table the system could not read is no face without vertical forms.
  int error = 0;
  *has = info->FS_HasVerticalGlyph(&error);
  if (error) return ReportFontError(ctx, kFontFileNotFound, name, *info);
  if (!*has) doc.no_vertical_glyphs.emplace(key, 0);
  return kOk;
}

namespace {

// Collects the CJK languages of the character sets the family's records list, one bit
// per language index.
int32_t LanguageCallback(zuf::FS_LOGFONT* lf, zuf::FS_NEWTEXTMETRICEX*, int32_t, intptr_t user) {
  uint32_t& found = *reinterpret_cast<uint32_t*>(user);
  switch (lf->charset) {
    case 128: found |= 1u << kJapanese; break;
    case 129: found |= 1u << kKorean; break;
    case 134: found |= 1u << kSimplifiedChinese; break;
    case 136: found |= 1u << kTraditionalChinese; break;
    default: break;
  }
  return 0;
}

// The bits of the face's language mask (the languages of its name records) that name a
// CJK language, by language index.
constexpr std::pair<int, int32_t> kLanguageBits[] = {
    {13, kJapanese}, {26, kSimplifiedChinese}, {2, kTraditionalChinese}, {14, kKorean}};

}  // namespace

ErrorCode DetectFontLanguage(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                             int32_t* language) {
  *language = kWestern;
  if (ErrorCode rc = StartFontService(ctx, name)) return rc;
  std::u16string family(name);
  uint32_t charsets = 0;
  FS_EnumFontFamilies(family.c_str(), LanguageCallback, reinterpret_cast<intptr_t>(&charsets));
  for (int32_t lang : {kJapanese, kKorean, kSimplifiedChinese, kTraditionalChinese})
    if (charsets == 1u << lang) *language = lang;
  if (*language != kWestern) return kOk;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, name, weight, italic, &info)) {
    // Several CJK character sets without the face to tell them apart: Japanese.
    if (charsets == 0) return rc;
    *language = kJapanese;
    return kOk;
  }
  long mask = info->FS_GetFontLanType();
  uint32_t named = 0;
  for (const auto& [bit, lang] : kLanguageBits)
    if (mask & (1L << bit)) named |= 1u << lang;
  if (charsets != 0) {
    // A face that serves several CJK character sets (as pan-CJK faces list them all)
    // is written for the one its names are in; one named in both Chinese scripts, for
    // Simplified Chinese, whose character collection holds the Traditional characters
    // too; one that says nothing more, for Japanese.
    const uint32_t both = charsets & named;
    const uint32_t chinese = 1u << kSimplifiedChinese | 1u << kTraditionalChinese;
    *language = kJapanese;
    for (int32_t lang : {kJapanese, kKorean, kSimplifiedChinese, kTraditionalChinese})
      if (both == 1u << lang) *language = lang;
    if (both == chinese) *language = kSimplifiedChinese;
    return kOk;
  }
  for (int32_t lang : {kJapanese, kKorean, kSimplifiedChinese, kTraditionalChinese})
    if (named == 1u << lang) *language = lang;
  return kOk;
}

bool WritesByCharacterCode(const TextDocument& doc, const FontRecord& r, char16_t unit) {
  switch (SubtypeOf(r)) {
    case FontSubtype::kTrueType: {
      uint8_t byte = 0;
      return ToWinAnsi(unit, &byte);
    }
    case FontSubtype::kType0:
      if (doc.encode_option && ((unit == u'~' && r.language == kJapanese) ||
                                (unit == u'\\' && (r.language == kJapanese || r.language == kKorean))))
        return false;
      return pr_FindCid(r.cmap_info.id, unit) != 0;
    default:
      return true;
  }
}

}  // namespace docforge
