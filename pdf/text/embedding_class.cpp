// Embedding classes: whether and how a face is embedded, decided once per face and
// document from its licence, type, the standard 14 names and its character-set class.
#include "core/document_context.h"
#include "core/error_report.h"
#include "text/font_forms.h"
#include "text/font_names.h"
#include "text/font_service.h"
#include "text/text_document.h"

namespace docforge {
namespace {

// At most this many styles of a listed family are classified.
constexpr size_t kListedStyleLimit = 9;

// Bits that QueryEmbedFlags combines. kEmbeddable is joined only by kSymbolicClass; each of the
// other bits stands alone.
enum EmbedFlag : int32_t {
  kEmbeddable = 1,
  kRestrictedLicence = 2,
  kUnsupportedBits = 4,
  kType1NotEmbeddable = 8,
  kStandard14 = 16,
  kSymbolicClass = 32,
};

// Maps the licence to exactly one flag. Whole-only and subset licences both count as embeddable.
int32_t PermissionFlags(uint16_t permission) {
  switch (zuf::FS_EmbeddingOf(permission)) {
    // Only bitmaps may be embedded, and this library embeds outlines.
    case zuf::FS_Embedding::kBitmapsOnly: return kUnsupportedBits;
    case zuf::FS_Embedding::kRestricted: return kRestrictedLicence;
    // A licence that forbids subsetting alone still allows the program: it is embedded
    // whole at close.
    case zuf::FS_Embedding::kWhole:
    case zuf::FS_Embedding::kSubset: break;
  }
  return kEmbeddable;
}

// The key holds the type and text mode, then the family name for TrueType or the PostScript name
// for other types, then weight and italic. Two styles of one family therefore get distinct keys.
ErrorCode MakeFontDescKey(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, int32_t text_mode,
                          FontDescKey* key) {
  int32_t type = 0;
  if (ErrorCode rc = QueryFontType(ctx, info, name, &type)) return rc;
  key->font_type = type;
  key->text_mode = text_mode;
  if (type == zuf::FS_KIND_TRUETYPE) {
    if (ErrorCode rc = QueryFamilyName(ctx, info, name, &key->family)) return rc;
  } else {
    if (ErrorCode rc = QueryPostScriptName(ctx, info, name, &key->ps_name)) return rc;
  }
  int weight = 0;
  bool italic = false;
  info.FS_GetFontStyle(&weight, &italic);
  key->weight = weight;
  key->italic = italic ? 1 : 0;
  return kOk;
}

// A type outside the switch leaves flags at 0, which NotEmbeddedKind turns into
// kKindNotEmbeddable.
ErrorCode QueryEmbedFlags(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, int32_t* flags) {
  *flags = 0;
  int32_t type = 0;
  if (ErrorCode rc = QueryFontType(ctx, info, name, &type)) return rc;
  int32_t charset = 0;
  uint16_t permission = 0;
  int status = 0;
  switch (type) {
    case zuf::FS_KIND_TRUETYPE:
    case zuf::FS_KIND_CID_CFF:
    case zuf::FS_KIND_CFF:
      if (ErrorCode rc = QueryEmbedPermission(ctx, info, name, &permission, &status)) return rc;
      *flags = PermissionFlags(permission);
      if (ErrorCode rc = ClassifyFontCharset(ctx, info, name, &charset)) return rc;
      // CFF is symbolic for any charset class other than 0, while TrueType and CID CFF are
      // symbolic only for class 2.
      if (type == zuf::FS_KIND_CFF ? charset != 0 : charset == 2) *flags |= kSymbolicClass;
      return kOk;
    case zuf::FS_KIND_TYPE1: {
      std::string ps;
      if (ErrorCode rc = QueryPostScriptName(ctx, info, name, &ps)) return rc;
      // A standard 14 face is marked kStandard14 and never has its permission asked, unless
      // embedding of the standard 14 is switched on.
      if (IsStandard14Font(ps) && !Text(ctx).embedding.embed_standard14) {
        *flags = kStandard14;
        return kOk;
      }
      if (ErrorCode rc = QueryEmbedPermission(ctx, info, name, &permission, &status)) return rc;
      // For Type 1, the permission status decides, not the permission bits: status 5 means the
      // face is not embeddable, and anything else means it is.
      if (status == 5) {
        *flags = kType1NotEmbeddable;
        return kOk;
      }
      *flags = kEmbeddable;
      if (ErrorCode rc = ClassifyFontCharset(ctx, info, name, &charset)) return rc;
      if (charset != 0) *flags |= kSymbolicClass;
      return kOk;
    }
    default:
      return kOk;
  }
}

ErrorCode RefuseEmbedding(DocumentContext& ctx, int32_t flags, std::u16string_view name) {
  // The restricted-licence bit selects the licence error; every other refusal reports the
  // embedding as unsupported.
  ErrorCode code = (flags & kRestrictedLicence) ? kFontLicenseRestriction : kUnsupportedFontEmbedding;
  return RecordDetailError(ctx, code, kMsgFontName, name);
}

int32_t NotEmbeddedKind(int32_t flags, int32_t type) {
  // The symbolic class is checked first, then the restricted licence, then bitmap-only embedding.
  // For example, flags 2|32 on a TrueType face give kKindIdentityRequested.
  if (flags & kSymbolicClass) return (type == zuf::FS_KIND_TYPE1 || type == zuf::FS_KIND_CFF) ? kKindSymbolicType1
                                                                                                : kKindIdentityRequested;
  if (flags & kRestrictedLicence) return kKindRestricted;
  if (flags & kUnsupportedBits) return kKindUnsupportedBits;
  return kKindNotEmbeddable;
}

// A stored class adjusted for the selector r; the adjusted kind stays stored.
void AdjustForSelector(EmbedClass& value, bool embedded, int32_t r) {
  // Changes the stored entry itself, so later lookups see the new kind.
  if (embedded) {
    switch (r) {
      case 1: value.kind = kKindToSubset; break;
      // Glyph indices mean nothing without the program, so an embeddable face's Identity
      // form always carries its subset.
      case 2:
      case 3:
      case 4: value.kind = kKindSubsetRequested; break;
      // Any other selector demotes the entry to kKindNotEmbedded unless it is already
      // kKindToSubset or kKindIdentityRequested. A kind set by r 1 therefore survives later calls.
      default:
        if (value.kind != kKindToSubset && value.kind != kKindIdentityRequested) value.kind = kKindNotEmbedded;
    }
  } else if (value.kind == kKindRestricted || value.kind == kKindUnsupportedBits) {
    // After this change the kind is no longer restricted or bitmap-only, so a later call with
    // another selector leaves it as it is.
    if (r == 2) value.kind = kKindIdentityRequested;
    if (r == 3) value.kind = kKindIdentityUnicode;
  }
}

ErrorCode ClassifyFontEmbedding(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                                int32_t text_mode, int32_t r, EmbedClass* value, bool* embedded) {
  TextDocument& doc = Text(ctx);
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, name, weight, italic, &info)) return rc;
  FontDescKey key;
  if (ErrorCode rc = MakeFontDescKey(ctx, *info, name, text_mode, &key)) return rc;
  // The embedded map is searched before the not-embedded map; a key found in either returns its
  // stored, adjusted class without asking fontwell again.
  for (bool in_embedded : {true, false}) {
    auto& map = in_embedded ? doc.embedded : doc.not_embedded;
    auto it = map.find(key);
    if (it == map.end()) continue;
    AdjustForSelector(it->second, in_embedded, r);
    *value = it->second;
    *embedded = in_embedded;
    return kOk;
  }
  int32_t flags = 0;
  if (ErrorCode rc = QueryEmbedFlags(ctx, *info, name, &flags)) return rc;
  const EmbeddingOptions& opt = doc.embedding;
  if (flags & kEmbeddable) {
    int32_t kind = kKindNotEmbedded;
    // Embedding mode 1, or a set bit 22 of the face's language type, subsets every embeddable
    // face.
    if (opt.mode == 1 || (info->FS_GetFontLanType() & (1L << 22))) {
      kind = kKindToSubset;
    } else if (flags & kSymbolicClass) {
      // A symbolic face is subsetted only when symbolic subsetting is on and the face is not CID
      // CFF. Otherwise it gets kKindSymbolicType1 for Type 1 and CFF, or kKindIdentityRequested.
      if (opt.symbolic_subset && key.font_type != zuf::FS_KIND_CID_CFF) kind = kKindToSubset;
      else kind = NotEmbeddedKind(kSymbolicClass, key.font_type);
    } else if (r == 1) {
      kind = kKindToSubset;
    }
    *value = EmbedClass{kind, 0, 0};
    doc.embedded[key] = *value;
    *embedded = true;
    return kOk;
  }
  // Strict mode 1 refuses the face before anything is stored, so the next call asks fontwell again
  // and refuses again.
  if (opt.mode == 1 && opt.strict && (flags & (kRestrictedLicence | kUnsupportedBits | kType1NotEmbeddable)))
    return RefuseEmbedding(ctx, flags, name);
  *value = EmbedClass{NotEmbeddedKind(flags, key.font_type), flags & ~kSymbolicClass, 0};
  doc.not_embedded[key] = *value;
  *embedded = false;
  return kOk;
}

std::vector<FaceStyle> ListedStyles(std::u16string_view family) {
  std::vector<FaceStyle> styles;
  // fontwell hands out one record per face and character set; a face's records follow
  // each other, so a style equal to the last one kept is the same face again.
  auto keep = [](zuf::FS_LOGFONT* face, zuf::FS_NEWTEXTMETRICEX*, int32_t, intptr_t user) -> int32_t {
    auto* out = reinterpret_cast<std::vector<FaceStyle>*>(user);
    FaceStyle style{face->keyItalic, face->keyWeight};
    // Only a style equal to the one just kept is skipped; a repeat that is not adjacent is kept
    // again.
    if (!out->empty() && out->back().italic == style.italic && out->back().weight == style.weight) return 0;
    out->push_back(style);
    // The callback answers 1 once kListedStyleLimit styles are kept, and 0 otherwise.
    return out->size() >= kListedStyleLimit ? 1 : 0;
  };
  std::u16string name(family);
  FS_EnumFontFamilies(name.c_str(), keep, reinterpret_cast<intptr_t>(&styles));
  return styles;
}

ErrorCode ClassifyListedFont(DocumentContext& ctx, const FontSpec& spec) {
  TextDocument& doc = Text(ctx);
  for (const FaceStyle& style : ListedStyles(spec.name)) {
    zuf::CFS_FontInfo* info = nullptr;
    // A listed face fontwell cannot give is no error of the document.
    const ErrorCode first_before = ctx.first_error;
    // A face that cannot be fetched ends the listing early with kOk, so any later styles of the
    // family are not classified.
    if (ErrorCode rc = GetCachedFontInfo(ctx, spec.name, style.weight, style.italic, &info)) {
      // Unless its file could not be read: that fails the call, as any file does.
      if (doc.font_file_error != 0) return rc;
      ctx.last_error = kOk;
      // The error is erased, both the last error and the count since this call began, so the
      // document does not record it.
      UncountSince(ctx, first_before);
      return kOk;
    }
    FontDescKey key;
    if (ErrorCode rc = MakeFontDescKey(ctx, *info, spec.name, spec.text_mode, &key)) return rc;
    // A face already classified, whether listed earlier or classified on demand, keeps its class
    // and its listed mark.
    if (doc.embedded.count(key) || doc.not_embedded.count(key)) continue;
    int32_t flags = 0;
    if (ErrorCode rc = QueryEmbedFlags(ctx, *info, spec.name, &flags)) return rc;
    if (flags & kEmbeddable) {
      // Listed faces carry listed 1, which makes strict refusal apply to them in ResolveFontKind.
      doc.embedded[key] = EmbedClass{kKindToSubset, 0, 1};
    } else {
      doc.not_embedded[key] = EmbedClass{NotEmbeddedKind(flags, key.font_type), flags & ~kSymbolicClass, 1};
    }
  }
  return kOk;
}

}  // namespace

ErrorCode ResolveFontKind(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                          int32_t text_mode, int32_t r, int32_t* kind) {
  EmbedClass value;
  bool embedded = false;
  if (ErrorCode rc = ClassifyFontEmbedding(ctx, name, weight, italic, text_mode, r, &value, &embedded)) return rc;
  // Only listed faces are refused here, and only in strict mode, when their stored flag is exactly
  // a restricted licence, bitmap-only embedding or a non-embeddable Type 1.
  if (!embedded && value.listed && Text(ctx).embedding.strict &&
      (value.flags == kRestrictedLicence || value.flags == kUnsupportedBits || value.flags == kType1NotEmbeddable))
    return RefuseEmbedding(ctx, value.flags, name);
  *kind = value.kind;
  return kOk;
}

// Reports a refusal through *refusal without recording it; the return value carries only failures
// of the queries themselves.
ErrorCode LicenceRefusal(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                         ErrorCode* refusal) {
  *refusal = kOk;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, name, weight, italic, &info)) return rc;
  int32_t type = 0;
  if (ErrorCode rc = QueryFontType(ctx, *info, name, &type)) return rc;
  // Faces that are not TrueType, CID CFF or CFF, Type 1 among them, are never refused here.
  if (type != zuf::FS_KIND_TRUETYPE && type != zuf::FS_KIND_CID_CFF && type != zuf::FS_KIND_CFF) return kOk;
  uint16_t permission = 0;
  int status = 0;
  if (ErrorCode rc = QueryEmbedPermission(ctx, *info, name, &permission, &status)) return rc;
  const int32_t flags = PermissionFlags(permission);
  if (flags & kRestrictedLicence) *refusal = kFontLicenseRestriction;
  else if (flags & kUnsupportedBits) *refusal = kUnsupportedFontEmbedding;
  return kOk;
}

ErrorCode InitEmbedFontList(DocumentContext& ctx) {
  TextDocument& doc = Text(ctx);
  // Under mode 1 nothing is classified ahead of use. Otherwise each listed family is classified
  // now, before any face is used, so on-demand classification cannot take a listed face first.
  if (doc.embedding.mode == 1) return kOk;
  for (const FontSpec& spec : doc.embedding.specs) {
    if (ErrorCode rc = ClassifyListedFont(ctx, spec)) return rc;
  }
  return kOk;
}

}  // namespace docforge
