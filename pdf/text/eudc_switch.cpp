/*
 * Decides, character by character, whether an EUDC font serves a glyph, and swaps the current font
 * request to that face and back. CheckGlyph asks the font service about the face of the given
 * record. SelectEudcFont saves the current request and selects a copy naming the EUDC face.
 * SelectRequestAgain restores the saved copy, so the two are called as a pair.
 */
#include "text/eudc_switch.h"

#include <algorithm>
#include <iterator>

#include "core/document_context.h"
#include "text/font_selection.h"
#include "text/text_document.h"
#include "text/text_state_ops.h"

namespace docforge {

ErrorCode CheckGlyph(DocumentContext& ctx, int32_t record, char16_t c, bool* served_by_eudc, EudcFace* face,
                     bool at_show, char32_t whole) {
  *served_by_eudc = false;
  // A negative record means no font record, so the character counts as shown by the face.
  if (record < 0) return kOk;
  // The font service calls below add no font record, so the key stays in place.
  const FontKey& key = Text(ctx).fonts[static_cast<size_t>(record)].font_key;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic, &info)) return rc;
  int presence = 0;
  if (ErrorCode rc = QueryGlyphPresence(ctx, *info, key.name, c, &presence, face,
                                        at_show && Text(ctx).missing_glyph_error, whole)) return rc;
  *served_by_eudc = presence == 1;
  return kOk;
}

ErrorCode SelectEudcFont(DocumentContext& ctx, const EudcFace& face, FontRequest* saved) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  *saved = gs->font_request;
  FontRequest eudc = *saved;
  // Zeroing the buffer first means a shorter EUDC name leaves no tail of the previous face, and
  // copying at most size-1 units keeps the last unit as terminator.
  std::fill(std::begin(eudc.face), std::end(eudc.face), u'\0');
  face.name.copy(eudc.face, std::size(eudc.face) - 1);
  eudc.weight = face.weight;
  // The italic flag follows the EUDC face, cleared when the face is upright.
  eudc.flags = face.italic ? (eudc.flags | PL_FONT_ITALIC) : (eudc.flags & ~PL_FONT_ITALIC);
  bool forced = gs->text.selected.forced != 0;
  if (ErrorCode rc = SetCurrentFont(ctx, eudc, kTextUnicode, forced, false)) return rc;
  return SelectFont(ctx, false, 1, 0, kTextUnicode, forced);
}

ErrorCode SelectRequestAgain(DocumentContext& ctx, const FontRequest& saved, int32_t text_mode) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  // Without a text state SelectEudcFont saved nothing, so there is nothing to restore.
  if (!gs) return kOk;
  return SetCurrentFont(ctx, saved, text_mode, gs->text.selected.forced != 0, false);
}

}  // namespace docforge
