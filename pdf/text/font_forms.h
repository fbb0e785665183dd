// Font forms: the registration that finds or makes a document's FontRecord for a form,
// the preparation of its dictionaries from the face, the embedding classes that decide
// its FontKind, and the small per-face queries that selection uses.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error_codes.h"
#include "fontwell.h"
#include "text/font_record.h"
#include "text/font_routes.h"

namespace docforge {

struct DocumentContext;
struct SelectedFont;
struct TextDocument;

// The font descriptor's Symbolic and Nonsymbolic flags.
constexpr int32_t kFlagSymbolic = 4;
constexpr int32_t kFlagNonsymbolic = 32;

// The descendant CIDFont subtype of a face from its route: CFF outlines sit under
// CIDFontType0, TrueType outlines under CIDFontType2.
inline const char* CidFontSubtype(int32_t font_type_code) {
  const FontRoute* route = FindFontRoute(font_type_code, RouteForm::kComposite);
  return route ? route->cid_subtype : "CIDFontType2";
}
// Whether a CMap passes codes through as CIDs (Identity-H and Identity-V) instead of
// mapping them into a character collection.
inline bool IsIdentityCollection(const CmapInfo& cmap) { return std::string_view(cmap.ordering) == "Identity"; }

// Whether the record writes the unit by its own code: in a simple TrueType font a WinAnsi
// character, in a Type0 font a character its CMap maps (not the '~' and '\' that the
// encode option sends to the Identity form), and any unit in other fonts. Characters it
// cannot write go to the face's Identity form.
bool WritesByCharacterCode(const TextDocument& doc, const FontRecord& r, char16_t unit);

// Finds the form's record (or makes one) and sets the selected font's horizontal slot, or
// its vertical slot when `vertical` is set, to the form's position in the current target.
ErrorCode RegisterFontForm(DocumentContext& ctx, SelectedFont& selected, bool vertical, const FontForm& form,
                           int32_t* record_index);

// What registrations have added to the document up to a moment: font records, font
// resources with their object numbers and name-list entries, and the current target's
// font slots. A selection that is refused gives back what it registered, so the document
// is as it was before the call.
struct RegistrationMark {
  size_t fonts = 0, resources = 0, names = 0, target_fonts = 0;
  uint32_t objects = 0;
};
RegistrationMark MarkRegistrations(DocumentContext& ctx);
void TakeBackRegistrations(DocumentContext& ctx, const RegistrationMark& mark);

// Fills a new record from the face (simple font for Western forms, Type0 otherwise).
ErrorCode PrepareFontForm(DocumentContext& ctx, FontRecord& record, const FontForm& form);
// PDF descriptor flags: 1 FixedPitch, 4 Symbolic or 32 Nonsymbolic, 64 Italic.
ErrorCode ComputeDescriptorFlags(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                                 int32_t* flags, int32_t* charset_class);
// 0 Latin text face, 1 non-Latin or symbolic, 2 symbol character set or CID-keyed.
ErrorCode ClassifyFontCharset(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              int32_t* charset_class);

// Style flags of the face fontwell found for (name, weight, italic): 2 or 4, 8 or 16.
ErrorCode QueryFaceStyle(DocumentContext& ctx, std::u16string_view name, bool italic, int32_t weight,
                         uint32_t* style_flags);
ErrorCode QueryVerticalGlyphs(DocumentContext& ctx, std::u16string_view name, bool italic, int32_t weight,
                              bool* has);
// Language index 0-4 of a family.
ErrorCode DetectFontLanguage(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                             int32_t* language);

// FontKind of a face for CMap selector r (0-4).
ErrorCode ResolveFontKind(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                          int32_t text_mode, int32_t r, int32_t* kind);
// The refusal a face's licence gives to embedding its program: 3025 restricted, 3026
// bitmaps only or no known use; kOk when the licence allows it (or the face is no sfnt).
ErrorCode LicenceRefusal(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                         ErrorCode* refusal);
// pl_InitFonts: the listed faces are classified before any text.
ErrorCode InitEmbedFontList(DocumentContext& ctx);

}  // namespace docforge
