// The routes of faces to the PDF: for each outline kind (fontwell's FS_FontKind) and each
// form a font takes (a simple font, or a composite font whose codes are glyph ids under
// an Identity CMap), the font dictionary's subtype, the descendant CIDFont's subtype, the
// descriptor entry and stream subtype of the embedded program, and how a code above the
// face's glyph ids (a further code of a glyph shown for several texts) reaches its glyph.
// Every face kind takes its one row; a kind without a row has no program to embed.
#pragma once

#include <cstdint>

#include "fontwell.h"

namespace docforge {

enum class RouteForm : uint8_t { kSimple, kComposite };

// Where the program goes in the font descriptor.
enum class ProgramEntry : uint8_t { kFontFile, kFontFile2, kFontFile3 };

// How a code that is not the glyph id reaches its glyph: it cannot (the code is the
// glyph id or a one-byte code), through the descendant's /CIDToGIDMap (TrueType
// outlines), or through the embedded program's charset (CID-keyed CFF: the code is a
// CID the program draws).
enum class FurtherCodes : uint8_t { kNone, kCidToGidMap, kProgramCharset };

struct FontRoute {
  int32_t outline_kind;
  RouteForm form;
  const char* subtype;          // of the font dictionary
  const char* cid_subtype;      // of the descendant CIDFont; null for a simple font
  ProgramEntry entry;
  const char* program_subtype;  // of a /FontFile3 stream; null otherwise
  FurtherCodes further_codes;
};

inline constexpr FontRoute kFontRoutes[] = {
    {zuf::FS_KIND_TRUETYPE, RouteForm::kSimple, "TrueType", nullptr, ProgramEntry::kFontFile2, nullptr,
     FurtherCodes::kNone},
    {zuf::FS_KIND_TRUETYPE, RouteForm::kComposite, "Type0", "CIDFontType2", ProgramEntry::kFontFile2, nullptr,
     FurtherCodes::kCidToGidMap},
    // A name-keyed CFF program: Type 1C in a simple font; on the glyph-id route it is
    // written as a CID-keyed program whose CIDs are the codes.
    {zuf::FS_KIND_CFF, RouteForm::kSimple, "Type1", nullptr, ProgramEntry::kFontFile3, "Type1C", FurtherCodes::kNone},
    {zuf::FS_KIND_CFF, RouteForm::kComposite, "Type0", "CIDFontType0", ProgramEntry::kFontFile3, "CIDFontType0C",
     FurtherCodes::kProgramCharset},
    // A CID-keyed CFF program is written with the codes as its CIDs, whatever its own.
    {zuf::FS_KIND_CID_CFF, RouteForm::kComposite, "Type0", "CIDFontType0", ProgramEntry::kFontFile3,
     "CIDFontType0C", FurtherCodes::kProgramCharset},
    {zuf::FS_KIND_TYPE1, RouteForm::kSimple, "Type1", nullptr, ProgramEntry::kFontFile, nullptr, FurtherCodes::kNone},
};

// The row of a kind and form; null when the kind has none.
inline const FontRoute* FindFontRoute(int32_t outline_kind, RouteForm form) {
  for (const FontRoute& route : kFontRoutes)
    if (route.outline_kind == outline_kind && route.form == form) return &route;
  return nullptr;
}

// How further codes of a composite font of the kind reach their glyph.
inline FurtherCodes FurtherCodesOf(int32_t outline_kind) {
  const FontRoute* route = FindFontRoute(outline_kind, RouteForm::kComposite);
  return route ? route->further_codes : FurtherCodes::kNone;
}

}  // namespace docforge
