// Refusing text that a face without its program cannot carry.
#include "text/unembedded_text.h"

#include "core/document_context.h"
#include "core/error_report.h"
#include "text/font_forms.h"
#include "text/font_service.h"
#include "text/text_run.h"
#include "text/text_state_ops.h"

namespace docforge {
namespace {

bool IsGlyphIdForm(int32_t kind) {
  return kind == kKindIdentityRequested || kind == kKindIdentityUnicode || kind == kKindEncodedNoProgram;
}

// Whether the record writes the unit by a code a reader understands without the program:
// a WinAnsi byte of a simple TrueType font, or a CID of a predefined CMap.
bool NamedCode(const TextDocument& doc, const FontRecord& r, char16_t unit) {
  if (SubtypeOf(r) == FontSubtype::kType0 && IsIdentityCollection(r.cmap_info)) return false;
  return WritesByCharacterCode(doc, r, unit);
}

}  // namespace

ErrorCode CheckUnembeddedText(DocumentContext& ctx, std::u16string_view shown, int32_t text_mode) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  const TextDocument& doc = Text(ctx);
  const SelectedFont& sel = gs->text.selected;
  const bool vertical_run = InVerticalRun(sel);
  // Forms that carry their program take any text: when every form the units may go to
  // does, the units are not looked at one by one.
  auto carries_program = [&](int32_t ri) {
    if (ri < 0 || static_cast<size_t>(ri) >= doc.fonts.size()) return true;
    return TakesAnyText(doc.fonts[static_cast<size_t>(ri)]);
  };
  if (carries_program(sel.record_h) && (!vertical_run || carries_program(sel.record_v))) return kOk;
  for (char16_t unit : shown) {
    const bool vertical_form = vertical_run && (text_mode == kTextGlyphs || IsWideChar(unit));
    const int32_t ri = vertical_form && sel.record_v >= 0 ? sel.record_v : sel.record_h;
    if (ri < 0 || static_cast<size_t>(ri) >= doc.fonts.size()) continue;
    const FontRecord& r = doc.fonts[static_cast<size_t>(ri)];
    if (!WithoutProgram(r.font_kind) || SubtypeOf(r) == FontSubtype::kType1) continue;
    if (text_mode != kTextGlyphs && !IsGlyphIdForm(r.font_kind) && NamedCode(doc, r, unit)) continue;
    // A glyph-id form without a program also serves faces that are merely not embedded
    // (symbolic faces outside embedding); only a licence that forbids the program refuses.
    const FontKey key = r.font_key;
    ErrorCode code = kOk;
    if (ErrorCode rc = LicenceRefusal(ctx, key.name, key.weight, key.italic != 0, &code)) return rc;
    if (code != kOk) {
      // Nothing of the text was written: the document is as it was, and the caller may
      // show the text in another face without the close counting the refusal.
      const ErrorCode first_before = ctx.first_error;
      const ErrorCode rc = RecordDetailError(ctx, code, kMsgFontName, key.name);
      UncountSince(ctx, first_before);
      return rc;
    }
  }
  return kOk;
}

}  // namespace docforge
