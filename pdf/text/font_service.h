// The font-service layer: the document's cache of CFS_FontInfo handles, one per face,
// and one thin wrapper per fontwell call that turns fontwell's results into docforge
// codes and messages.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/error_codes.h"
#include "fontwell.h"
#include "text/char_facts.h"
#include "text/font_record.h"

namespace docforge {

struct DocumentContext;

// The face's handle from the cache, created on a miss; 1001-1027 when fontwell cannot
// give the face (the handle is then not kept): 1001 for a family it does not list, 1025
// for a listed face whose file it cannot use.
ErrorCode GetCachedFontInfo(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                            zuf::CFS_FontInfo** out);
// True when the font service lists a face of the family.
bool FaceListed(std::u16string_view family);
// The font service starts on the first call that needs it. A start the system failed (a
// file it could not open or read) fails the call selecting `name`, naming the file and the
// reason, before any empty answer of the service is taken for the fonts installed; the
// next call starts it again. kOk when it runs, or failed for a reason of its own (which the
// face's creation reports).
ErrorCode StartFontService(DocumentContext& ctx, std::u16string_view name);
// What the handle of font record `record` has answered so far, for a run to read
// without a lookup per character; null when no handle of the face is open yet or there
// is no memory. Opens no handle and reports nothing.
const CharFactsTable* KnownFacts(DocumentContext& ctx, int32_t record);
// Records `code` with the message of `entry` and fontwell's own message and index; a font
// file the system could not open or read is named instead, with the system's reason on the
// last line (and kept in TextDocument::font_file_error).
ErrorCode ReportFontError(DocumentContext& ctx, ErrorCode code, std::u16string_view font_name,
                          zuf::CFS_FontInfo& info);

// FS_FontKind of the face: 2, 3, 4 or 5; 1016 when none.
ErrorCode QueryFontType(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, int32_t* type);
// 0 with the width; -1 when the face has no glyph; 1002 on failure.
ErrorCode QueryCharWidth(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, char16_t c,
                         bool vertical, uint16_t* width);
ErrorCode QueryGlyphWidth(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, uint16_t glyph,
                          uint16_t* width);
// 0 with the glyph (its vertical form where the face has one when `vertical` is set); a
// missing glyph records the last missing character and gives 0 with *missing set; 1003 on
// failure.
ErrorCode QueryGlyphIndex(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, char16_t c,
                          bool vertical, uint16_t* glyph, bool* missing);
// `code` with "Font name is : " and the name, then a line that says what was wrong and
// what to do, in place of the font service's internal function name and location.
ErrorCode ReportFontReason(DocumentContext& ctx, ErrorCode code, std::u16string_view font_name,
                           std::u16string_view reason);
// Glyph presence: 0 present, 1 served by an end-user-defined-character font (its face in
// *eudc), 2 absent; 1005 for an absent one when `refuse_missing`, or on failure.
struct EudcFace {
  std::u16string name;
  int32_t weight = 0;
  bool italic = false;
};
// `whole`, when not 0, is the character `c` begins (a pair's first half): what a refusal names.
ErrorCode QueryGlyphPresence(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, char16_t c,
                             int* presence, EudcFace* eudc, bool refuse_missing, char32_t whole = 0);
ErrorCode QueryDefaultWidth(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, uint16_t* width);
ErrorCode QuerySignature(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                         zuf::FS_FONTSIGNATURE* signature);
ErrorCode QueryOutlineMetrics(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              zuf::FS_OUTLINETEXTMETRIC* metrics);
// The licence value (fsType); 1017 on failure.
ErrorCode QueryEmbedPermission(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               uint16_t* permission, int* status);
ErrorCode QueryTrueTypeProgram(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               const std::vector<uint16_t>& glyphs, std::vector<uint8_t>* program);
// The face's whole program as its file holds it; empty when the face is not alone in its
// file (a collection's), whose program is then gathered by glyph.
ErrorCode QueryWholeTrueTypeProgram(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                                    std::vector<uint8_t>* program);
ErrorCode QueryPostScriptName(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              std::string* ps_name);
ErrorCode QueryFamilyName(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                          std::u16string* family);
ErrorCode QueryCidSystemInfo(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                             CidSystemInfo* out);
ErrorCode QueryEncodingScheme(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              int16_t* kind, int16_t* scheme);
// The one-byte code and group of a character in a Type 1 or name-keyed CFF face. For a
// character the face lacks, *missing (and the character recorded as missing) and the
// code that draws the face's .notdef for it (QueryType1NotdefCode); code 0 for half of
// a surrogate pair and the replacement character, which stand for characters beyond the
// Basic Multilingual Plane and are left out.
ErrorCode QueryType1Code(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name, char16_t c,
                         uint8_t* code, uint8_t* group, bool* missing);
// A code of its own that draws the face's .notdef (glyph 0) and reads back as `text`,
// which the face lacks, as a missing glyph of a glyph font does; code 0 when no code is
// left in the face's groups, and the text is left out.
ErrorCode QueryType1NotdefCode(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               std::u16string_view text, uint8_t* code, uint8_t* group);
// The character whose one-byte code shows glyph index `glyph` of a Type 1 or name-keyed
// CFF face; *missing when no character reaches it.
ErrorCode QueryGlyphCharacter(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              uint16_t glyph, char16_t* c, bool* missing);
// The one-byte code and group of a glyph index that no character reaches, given by the
// glyph's name; *missing (and the glyph recorded as missing) when the face lacks it or
// cannot name it.
ErrorCode QueryType1GlyphCode(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                              uint16_t glyph, uint8_t* code, uint8_t* group, bool* missing);
// Records glyph index `glyph` as missing, as a Type 1 glyph the face lacks is, when a
// TrueType or OpenType face lacks it or cannot read its outline; 1003 on failure.
ErrorCode QueryGlyphIdPresence(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               uint16_t glyph);
// The text a glyph's name stands for; empty when it stands for none or has no name.
ErrorCode QueryGlyphText(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                         uint16_t glyph, std::u16string* text);

// The (code, glyph name) pairs of one code group of the face's Type 1 code map (empty
// when the face has no map); 1014 without a map answer, 1015 for a group it lacks.
ErrorCode QueryType1GroupNames(DocumentContext& ctx, zuf::CFS_FontInfo& info, std::u16string_view name,
                               uint8_t group, std::map<uint8_t, std::string>* names);
// ReportFontError with the code map's own message and index.
ErrorCode ReportCharMapError(DocumentContext& ctx, ErrorCode code, std::u16string_view font_name,
                             zuf::CFS_Type1CharCodeMap& map);

// Records `c` as the last character missing from the font `font_name`.
void RecordMissingGlyph(DocumentContext& ctx, char16_t c, std::u16string_view font_name);

}  // namespace docforge
