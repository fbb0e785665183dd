#include "text/font_service.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/file_io.h"
#include "core/u16_string.h"
#include "text/text_document.h"

namespace docforge {
namespace {

// fontwell's creation results and the codes they become.
struct CreateFailure {
  int fontwell;
  ErrorCode code;
};
constexpr CreateFailure kCreateFailures[] = {
    {8, kFontNotFound},         {20, kFontLanguageSetting}, {21, kFontConfigInvalid},
    {22, kFontWeightSetting},   {23, kFontAliasDuplicate},  {24, kFontConfigNotFound},
    {25, kFontFileNotFound},    {26, kFontFolderNotFound},  {27, kFontStyleNotFound},
    // A font configuration file fontwell could not read or accept.
    {0x1800, kFontConfigInvalid},
    // A font file the system could not read (the face's own, or one the font scan met).
    {zuf::FS_ERR_READ, kFontFileNotFound},
};

ErrorCode Fail(DocumentContext& ctx, ErrorCode code, std::u16string_view name, zuf::CFS_FontInfo& info) {
  return ReportFontError(ctx, code, name, info);
}

// The kept answers of `info`; null when there is no memory for them.
CharFactsTable* FactsTableOf(DocumentContext& ctx, const zuf::CFS_FontInfo& info) {
  TextDocument& doc = Text(ctx);
  if (doc.last_facts_info != &info) {
    try {
      doc.last_facts = &doc.char_facts[&info];
    } catch (const std::bad_alloc&) {
      doc.last_facts_info = nullptr;
      doc.last_facts = nullptr;
      return nullptr;
    }
    doc.last_facts_info = &info;
  }
  return doc.last_facts;
}

// The kept answers of `info` for `c`; null when there is no memory for them.
CharFacts* FactsOf(DocumentContext& ctx, const zuf::CFS_FontInfo& info, char16_t c) {
  CharFactsTable* table = FactsTableOf(ctx, info);
  return table ? table->At(c) : nullptr;
}

bool SameKey(const FontKey& a, FontKeyView b) {
  // One block compare of the names: the traits' unit-by-unit compare costs more on
  // every character of a run.
  return a.weight == b.weight && a.italic == b.italic && a.name.size() == b.name.size() &&
         std::memcmp(a.name.data(), b.name.data(), b.name.size() * sizeof(char16_t)) == 0;
}

// The same for two keys in place: no view is built (its fields stored and read back at
// once) on every character's lookup.
bool SameKey(const FontKey& a, const FontKey& b) {
  return a.weight == b.weight && a.italic == b.italic && a.name.size() == b.name.size() &&
         std::memcmp(a.name.data(), b.name.data(), b.name.size() * sizeof(char16_t)) == 0;
}

}  // namespace

bool FontKeyLess(FontKeyView a, FontKeyView b) {
  // Raw bytes of the names over the shorter length, the shorter name first; only the
  // first differing unit decides, and equal names (the usual case) are skipped at once.
  size_t n = std::min(a.name.size(), b.name.size());
  if (n > 0 && std::memcmp(a.name.data(), b.name.data(), n * sizeof(char16_t)) != 0) {
    auto [ia, ib] = std::mismatch(a.name.begin(), a.name.begin() + static_cast<std::ptrdiff_t>(n), b.name.begin());
    uint8_t al = *ia & 0xFF, bl = *ib & 0xFF;
    if (al != bl) return al < bl;
    return (*ia >> 8) < (*ib >> 8);
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  if (a.weight != b.weight) return a.weight < b.weight;
  return a.italic < b.italic;
}

namespace {

// The message of `code` with the font service's own message and index.
ErrorCode ReportLibraryError(DocumentContext& ctx, ErrorCode code, std::u16string_view font_name,
                             const char16_t* fs_message, int index) {
  FormatErrorMessage(ctx, kFormatLibrary,
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(kMsgFontName), font_name,
                      ErrorMessage(kMsgFunctionName), fs_message ? fs_message : u"",
                      ErrorMessage(kMsgErrorLocation), index});
  SetErrorCode(ctx, code);
  return code;
}

// Style words a face's full name ends with, and the weight each stands for (0: italic).
struct StyleWord {
  std::u16string_view word;
  int32_t weight;
};
constexpr StyleWord kStyleWords[] = {
    {u"Thin", 100},     {u"ExtraLight", 200}, {u"Light", 300},      {u"Regular", 400}, {u"Book", 400},
    {u"Medium", 500},   {u"SemiBold", 600},   {u"Semibold", 600},   {u"DemiBold", 600}, {u"Bold", 700},
    {u"ExtraBold", 800}, {u"Black", 900},     {u"Heavy", 900},      {u"Italic", 0},    {u"Oblique", 0},
};

// 1001: no face has the name. A name with a style word at its end is most likely a full
// face name, where the family and the weight are asked for.
ErrorCode ReportFaceNotFound(DocumentContext& ctx, std::u16string_view name) {
  std::u16string reason =
      u"no installed face has this family name: FontRequest.face takes the family alone, with the style in weight "
      u"and PL_FONT_ITALIC";
  std::u16string_view family = name;
  int32_t weight = 400;
  bool italic = false, styled = false;
  for (bool found = true; found;) {
    found = false;
    for (const StyleWord& w : kStyleWords) {
      if (family.size() > w.word.size() + 1 && family.substr(family.size() - w.word.size()) == w.word &&
          family[family.size() - w.word.size() - 1] == u' ') {
        family.remove_suffix(w.word.size() + 1);
        if (w.weight) weight = w.weight;
        else italic = true;
        styled = found = true;
        break;
      }
    }
  }
  if (styled) {
    reason += u" (\"" + std::u16string(family) + u"\" with weight " + FormatMessageText(u"%d", {weight}) +
              (italic ? u" and PL_FONT_ITALIC" : u"") + u" for \"" + std::u16string(name) + u"\")";
  }
  return ReportFontReason(ctx, kFontNotFound, name, reason);
}

}  // namespace

ErrorCode ReportFontReason(DocumentContext& ctx, ErrorCode code, std::u16string_view font_name,
                           std::u16string_view reason) {
  Text(ctx).font_file_error = 0;
  return RecordError(ctx, code, u"%ls\n%ls%ls\n%ls",
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(kMsgFontName), font_name, reason});
}

ErrorCode ReportFontError(DocumentContext& ctx, ErrorCode code, std::u16string_view font_name,
                          zuf::CFS_FontInfo& info) {
  // A file the system could not open or read is no damaged face: the file and the reason
  // say what to mend.
  if (const int error = info.FS_GetSystemError()) {
    // Memory that ran out while the face was read is no fault of the face: the call fails
    // with 3019, and no other face is chosen in its place.
    if (error == ENOMEM) {
      Text(ctx).font_file_error = error;
      return RecordCodeError(ctx, kMemoryNotEnough);
    }
    const std::u16string file = MbsToU16(info.FS_GetSystemErrorPath());
    ReportFontReason(ctx, code, font_name, u"the font file " + file + u" cannot be read: " + SystemErrorText(error));
    Text(ctx).font_file_error = error;
    return code;
  }
  Text(ctx).font_file_error = 0;
  return ReportLibraryError(ctx, code, font_name, info.FS_GetErrMsg(), info.FS_GetErrIndex());
}

ErrorCode ReportCharMapError(DocumentContext& ctx, ErrorCode code, std::u16string_view font_name,
                             zuf::CFS_Type1CharCodeMap& map) {
  return ReportLibraryError(ctx, code, font_name, map.FS_GetErrMsg(), map.FS_GetErrIndex());
}

ErrorCode QueryType1GroupNames(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               uint8_t group, std::map<uint8_t, std::string>* names) {
  names->clear();
  zuf::CFS_Type1CharCodeMap* map = nullptr;
  if (info.FS_GetType1CharacterCodeAssignMap(&map) != 0) return ReportFontError(ctx, kFontType1CodeMap, name, info);
  if (!map) return kOk;
  if (!map->FS_SetGroupNumber(group)) return ReportCharMapError(ctx, kFontGroupNumber, name, *map);
  zuf::MAPINFO* entries = nullptr;
  map->FS_GetCharMap(&entries);
  if (!entries) return kOk;
  for (int32_t i = 0; i < entries->count && i < 255; ++i) {
    // Names are kept in 80-byte fields.
    std::string glyph = entries->names[i] ? entries->names[i] : "";
    if (glyph.size() > 79) glyph.resize(79);
    names->emplace(entries->codes[i], std::move(glyph));
  }
  return kOk;
}

ErrorCode GetCachedFontInfo(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                            zuf::CFS_FontInfo** out) {
  TextDocument& doc = Text(ctx);
  const FontKeyView view{name, weight, static_cast<uint8_t>(italic ? 1 : 0)};
  if (doc.last_info_key && SameKey(*doc.last_info_key, view)) {
    *out = doc.last_info;
    return kOk;
  }
  auto it = doc.font_infos.find(view);
  if (it != doc.font_infos.end()) {
    doc.last_info_key = &it->first;
    doc.last_info = it->second.get();
    *out = it->second.get();
    return kOk;
  }
  FontKey key{std::u16string(name), weight, static_cast<uint8_t>(italic ? 1 : 0)};
  FontInfoPtr info(new (std::nothrow) zuf::CFS_FontInfo(nullptr));
  if (!info) return kMemoryNotEnough;
  int rc = info->FS_CreateFont(key.name.c_str(), weight, italic);
  if (rc < 1) {
    *out = info.get();
    doc.font_infos.emplace(std::move(key), std::move(info));
    return kOk;
  }
  if (rc == zuf::FS_ERR_CFF2_OUTLINES)
    return ReportFontReason(ctx, kFontNotFound, name, u"the family's faces have CFF2 outlines: CFF2 outlines are not read");
  // A file the system could not open or read fails the call naming it, listed face or not:
  // asking whether the face is listed would start the font system again.
  if (info->FS_GetSystemError() != 0) {
    for (const CreateFailure& f : kCreateFailures)
      if (f.fontwell == rc) return Fail(ctx, f.code, name, *info);
  }
  // The family is listed and has a face of the style: its file is what failed, which the
  // handle names (it can no longer be read, or its tables are not what the face needs).
  if (rc != zuf::FS_ERR_NO_MATCHING_FACE && FaceListed(name)) return Fail(ctx, kFontFileNotFound, name, *info);
  for (const CreateFailure& f : kCreateFailures) {
    if (f.fontwell == rc) return f.code == kFontNotFound ? ReportFaceNotFound(ctx, name) : Fail(ctx, f.code, name, *info);
  }
  return ReportFaceNotFound(ctx, name);
}

ErrorCode StartFontService(DocumentContext& ctx, std::u16string_view name) {
  zuf::CFS_FontInfo probe(nullptr);
  if (probe.FS_FontLoaded() || probe.FS_GetSystemError() == 0) return kOk;
  for (const CreateFailure& f : kCreateFailures)
    if (f.fontwell == probe.FS_GetErrCode()) return Fail(ctx, f.code, name, probe);
  return Fail(ctx, kFontFileNotFound, name, probe);
}

bool FaceListed(std::u16string_view family) {
  bool listed = false;
  auto stop = [](zuf::FS_LOGFONT*, zuf::FS_NEWTEXTMETRICEX*, int32_t, intptr_t user) -> int32_t {
    *reinterpret_cast<bool*>(user) = true;
    return 1;
  };
  const std::u16string name(family);
  FS_EnumFontFamilies(name.c_str(), stop, reinterpret_cast<intptr_t>(&listed));
  return listed;
}

const CharFactsTable* KnownFacts(DocumentContext& ctx, int32_t record) {
  TextDocument& doc = Text(ctx);
  if (record < 0 || static_cast<size_t>(record) >= doc.fonts.size()) return nullptr;
  if (record == doc.known_facts_record) return doc.known_facts;
  const FontKey& key = doc.fonts[static_cast<size_t>(record)].font_key;
  zuf::CFS_FontInfo* info = nullptr;
  if (doc.last_info_key && SameKey(*doc.last_info_key, key)) {
    info = doc.last_info;
  } else {
    auto it = doc.font_infos.find(FontKeyView(key));
    if (it == doc.font_infos.end()) return nullptr;
    info = it->second.get();
  }
  const CharFactsTable* table = FactsTableOf(ctx, *info);
  // The face's handle stays until the document ends; a table that could not be made is
  // asked for again.
  if (table) {
    doc.known_facts_record = record;
    doc.known_facts = table;
  }
  return table;
}

ErrorCode QueryFontType(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, int32_t* type) {
  int t = info.FS_GetFontType();
  if (t < 2 || t > 5) return Fail(ctx, kFontType, name, info);
  *type = t;
  return kOk;
}

ErrorCode QueryCharWidth(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, char16_t c,
                         bool vertical, uint16_t* width) {
  CharFacts* facts = FactsOf(ctx, info, c);
  const uint8_t known = vertical ? CharFacts::kVerticalWidth : CharFacts::kWidth;
  if (facts && (facts->known & known)) {
    *width = facts->width[vertical ? 1 : 0];
    return kOk;
  }
  uint16_t missing = 0;
  int rc = info.FS_GetCharWidth(&c, 1, true, &missing, -1000, width, vertical);
  if (rc == 0) {
    if (facts) {
      facts->width[vertical ? 1 : 0] = *width;
      facts->known |= known;
    }
    return kOk;
  }
  if (rc == zuf::FS_ERR_MISSING_GLYPH || rc == -1) return -1;
  return Fail(ctx, kFontCharWidth, name, info);
}

ErrorCode QueryGlyphWidth(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, uint16_t glyph,
                          uint16_t* width) {
  CharFacts* facts = FactsOf(ctx, info, glyph);
  if (facts && (facts->known & CharFacts::kGlyphWidth)) {
    *width = facts->glyph_width;
    return kOk;
  }
  if (info.FS_GetGlyphWidth(&glyph, 1, -1000, width) != 0) return Fail(ctx, kFontCharWidth, name, info);
  if (facts) {
    facts->glyph_width = *width;
    facts->known |= CharFacts::kGlyphWidth;
  }
  return kOk;
}

void RecordMissingGlyph(DocumentContext& ctx, char16_t c, std::u16string_view font_name) {
  TextDocument& doc = Text(ctx);
  doc.missing_char = c;
  doc.missing_font.assign(font_name);
}

ErrorCode QueryGlyphIndex(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, char16_t c,
                          bool vertical, uint16_t* glyph, bool* missing) {
  *missing = false;
  CharFacts* facts = FactsOf(ctx, info, c);
  // The horizontal and the vertical form of a face share its facts, so each keeps its own glyph.
  const uint8_t known = vertical ? CharFacts::kVerticalGlyph : CharFacts::kGlyph;
  uint16_t CharFacts::*slot = vertical ? &CharFacts::vertical_glyph : &CharFacts::glyph;
  if (facts && (facts->known & known)) {
    *glyph = facts->*slot;
    return kOk;
  }
  int rc = info.FS_GetTrueTypeGlyphIndex(&c, 1, true, nullptr, vertical, glyph);
  if (rc == 0) {
    if (facts) {
      facts->*slot = *glyph;
      facts->known |= known;
    }
    return kOk;
  }
  RecordMissingGlyph(ctx, c, name);
  if (rc == -1 || rc == zuf::FS_ERR_MISSING_GLYPH) {
    *missing = true;
    *glyph = 0;
    return kOk;
  }
  return Fail(ctx, kFontGlyphIndex, name, info);
}

ErrorCode QueryType1Code(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, char16_t c,
                         uint8_t* code, uint8_t* group, bool* missing) {
  *missing = false;
  CharFacts* facts = FactsOf(ctx, info, c);
  if (facts && (facts->known & CharFacts::kType1Code)) {
    *code = facts->type1_code;
    *group = facts->type1_group;
    return kOk;
  }
  uint16_t first = 0;
  int rc = info.FS_GetType1CharacterCode(&c, 1, true, &first, code, group);
  if (rc == 0) {
    if (facts) {
      facts->type1_code = *code;
      facts->type1_group = *group;
      facts->known |= CharFacts::kType1Code;
    }
    return kOk;
  }
  if (rc == -1 || rc == zuf::FS_ERR_MISSING_GLYPH) {
    RecordMissingGlyph(ctx, c, name);
    *missing = true;
    *code = 0;
    *group = 0;
    // A character beyond the Basic Multilingual Plane, which reaches a single-byte code as
    // its surrogate halves or as the replacement character, has no code that could read
    // back as it: it is left out.
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFD) return kOk;
    return QueryType1NotdefCode(ctx, info, name, std::u16string_view(&c, 1), code, group);
  }
  return Fail(ctx, kFontType1CharCode, name, info);
}

ErrorCode QueryType1NotdefCode(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               std::u16string_view text, uint8_t* code, uint8_t* group) {
  const int rc = info.FS_GetType1GlyphTextCode(0, text.data(), static_cast<int>(text.size()), code, group);
  if (rc == 0) return kOk;
  *code = 0;
  *group = 0;
  if (rc == zuf::FS_ERR_MISSING_GLYPH) return kOk;
  return Fail(ctx, kFontType1CharCode, name, info);
}

ErrorCode QueryGlyphPresence(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, char16_t c,
                             int* presence, EudcFace* eudc, bool refuse_missing, char32_t whole) {
  CharFacts* facts = FactsOf(ctx, info, c);
  if (facts && (facts->known & CharFacts::kPresent)) {
    *presence = 0;
    return kOk;
  }
  int rc = info.FS_QueryGlyphExists(c);
  if (rc == -4) {
    if (facts) facts->known |= CharFacts::kPresent;
    *presence = 0;
    return kOk;
  }
  // A font file the system could not read says nothing of the glyph: the call fails.
  if (rc == 1 || (rc == zuf::FS_ERR_READ && info.FS_GetSystemError() != 0))
    return Fail(ctx, kFontCodeExistence, name, info);
  char16_t face[81] = {};
  int weight = 0;
  bool italic = false;
  if (info.FS_GetEudcFontName(c, face, weight, italic, 80) == 0 && face[0]) {
    eudc->name = face;
    eudc->weight = weight;
    eudc->italic = italic;
    *presence = 1;
    return kOk;
  }
  *presence = 2;
  if (refuse_missing) {
    RecordMissingGlyph(ctx, c, name);
    const char32_t named = whole ? whole : c;
    std::u16string reason = u"the face has no glyph for " + CharacterName(named);
    // The character itself, unless it is a control or half of a pair.
    if (named >= 0x20 && named != 0x7F && (named < 0xD800 || named > 0xDFFF)) reason += u" \"" + U16Of(named) + u"\"";
    reason += u": show it in a face that has it, or let pl_PutMissGlyphOpt(0) write it as glyph 0";
    return ReportFontReason(ctx, kFontCodeExistence, name, reason);
  }
  return kOk;
}

ErrorCode QueryDefaultWidth(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, uint16_t* width) {
  if (info.FS_GetTrueTypeDefaultCharWidth(-1000, width) != 0) return Fail(ctx, kFontDefaultWidth, name, info);
  return kOk;
}

ErrorCode QuerySignature(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                         zuf::FS_FONTSIGNATURE* signature) {
  if (info.FS_GetTrueTypeFontSignature(signature) != 0) return Fail(ctx, kFontTrueTypeSignature, name, info);
  return kOk;
}

ErrorCode QueryOutlineMetrics(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              zuf::FS_OUTLINETEXTMETRIC* metrics) {
  if (info.FS_GetOutlineTextMetrics(metrics, -1000) != 0) return Fail(ctx, kFontOutlineMetrics, name, info);
  return kOk;
}

ErrorCode QueryEmbedPermission(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               uint16_t* permission, int* status) {
  *permission = 0;
  int rc = info.FS_QueryEmbedStatus(*permission);
  if (rc == 1) return Fail(ctx, kFontEmbeddingStatus, name, info);
  *status = rc < 0 ? 0 : rc;
  return kOk;
}

ErrorCode QueryTrueTypeProgram(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               const std::vector<uint16_t>& glyphs, std::vector<uint8_t>* program) {
  zuf::FS_CMemBlock block{0, 0, 0, nullptr};
  // The block's bytes stay with the handle; they are copied out at once.
  if (info.FS_GetTrueTypeEmbInfo(glyphs.data(), static_cast<int>(glyphs.size()), &block) != 0 || !block.data)
    return Fail(ctx, kFontTrueTypeEmbedInfo, name, info);
  program->assign(block.data, block.data + block.length);
  return kOk;
}

ErrorCode QueryWholeTrueTypeProgram(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                                    std::vector<uint8_t>* program) {
  program->clear();
  zuf::FS_CMemBlock block{0, 0, 0, nullptr};
  const int rc = info.FS_GetTrueTypeWholeEmbInfo(&block);
  if (rc == zuf::FS_ERR_NOT_OFFERED) return kOk;
  if (rc != 0 || !block.data) return Fail(ctx, kFontTrueTypeEmbedInfo, name, info);
  program->assign(block.data, block.data + block.length);
  return kOk;
}

ErrorCode QueryPostScriptName(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              std::string* ps_name) {
  char buffer[81] = {};
  if (info.FS_GetPSName(buffer, 80) != 0) return Fail(ctx, kFontPostScriptName, name, info);
  *ps_name = buffer;
  return kOk;
}

ErrorCode QueryFamilyName(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                          std::u16string* family) {
  char16_t buffer[81] = {};
  if (info.FS_GetFamilyName(buffer, 80) != 0) return Fail(ctx, kFontFamilyName, name, info);
  *family = buffer;
  return kOk;
}

ErrorCode QueryCidSystemInfo(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                             CidSystemInfo* out) {
  const char* registry = nullptr;
  const char* ordering = nullptr;
  int supplement = 0;
  if (info.FS_GetCIDSystemInfo(&registry, &ordering, &supplement) != 0)
    return Fail(ctx, kFontCidSystemInfo, name, info);
  out->registry = registry ? registry : "";
  out->ordering = ordering ? ordering : "";
  out->supplement = supplement;
  return kOk;
}

ErrorCode QueryEncodingScheme(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              int16_t* kind, int16_t* scheme) {
  if (info.FS_Type1EncodingScheme(kind, scheme) != 0) return Fail(ctx, kFontEncodingScheme, name, info);
  return kOk;
}

ErrorCode QueryGlyphCharacter(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              uint16_t glyph, char16_t* c, bool* missing) {
  *missing = false;
  *c = 0;
  int rc = info.FS_GetGlyphCharacter(glyph, c);
  if (rc == 0) return kOk;
  if (rc == zuf::FS_ERR_MISSING_GLYPH) {
    *missing = true;
    return kOk;
  }
  return Fail(ctx, kFontType1CharCode, name, info);
}

ErrorCode QueryType1GlyphCode(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              uint16_t glyph, uint8_t* code, uint8_t* group, bool* missing) {
  *missing = false;
  *code = 0;
  *group = 0;
  int rc = info.FS_GetType1GlyphCode(glyph, code, group);
  if (rc == 0) return kOk;
  if (rc == zuf::FS_ERR_MISSING_GLYPH) {
    RecordMissingGlyph(ctx, glyph, name);
    *missing = true;
    *code = 0;
    *group = 0;
    return kOk;
  }
  return Fail(ctx, kFontType1CharCode, name, info);
}

ErrorCode QueryGlyphIdPresence(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               uint16_t glyph) {
  const int rc = info.FS_QueryGlyphIndexExists(glyph);
  // Faces without glyph indices of their own are not judged here.
  if (rc == 0 || rc == zuf::FS_ERR_NOT_OFFERED) return kOk;
  if (rc != zuf::FS_ERR_MISSING_GLYPH) return Fail(ctx, kFontGlyphIndex, name, info);
  RecordMissingGlyph(ctx, glyph, name);
  return kOk;
}

ErrorCode QueryGlyphText(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                         uint16_t glyph, std::u16string* text) {
  text->clear();
  char16_t buffer[64] = {};
  int length = 0;
  int rc = info.FS_GetGlyphText(glyph, buffer, 64, &length);
  if (rc == zuf::FS_ERR_MISSING_GLYPH) return kOk;
  if (rc != 0) return Fail(ctx, kFontType1CharCode, name, info);
  text->assign(buffer, static_cast<size_t>(length));
  return kOk;
}

}  // namespace docforge
