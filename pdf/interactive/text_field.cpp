/*
 * Builds form text fields. pl_AcroForm_Bgn appends a text-field record to the page's annotations
 * and makes it current. The SetWCommData and SetTextField calls then fill that record's rectangle,
 * colours, names, value, flags and font, and pl_AcroForm_End clears the current index. When the
 * page closes, DrawTextFieldAppearance lays out the value, shown as bullets for passwords, as a
 * form once per field. WriteTextField emits the widget and field dictionary and adds the object to
 * the document's field list, from which WriteAcroFormEntry builds /Fields, together with /DR,
 * which merges the font entries gathered in form_fonts.
 */
#include "interactive/text_field.h"

#include <algorithm>

#include "core/handle.h"
#include "core/number_range.h"
#include "core/output_sink.h"
#include "core/pdf_date.h"
#include "core/serializer.h"
#include "interactive/annot_common_writer.h"
#include "interactive/annot_entries.h"
#include "interactive/annot_kind_writer.h"
#include "interactive/border_style.h"
#include "interactive/fixed_number.h"
#include "interactive/interactive_document.h"
#include "interactive/text_box.h"

namespace docforge {
namespace {

// Every setter starts here. A null parameter block fails with kEmptyPointer. A closed page, or a
// current index outside page_annots (such as the -1 left by pl_AcroForm_End), fails with
// kAnnotOutOfOrder. After this succeeds, FieldRecord may index without checks.
ErrorCode CurrentField(DocumentContext& ctx, const void* params, AnnotKindData** out) {
  if (!params) return RecordCodeError(ctx, kEmptyPointer);
  InteractiveDocument& doc = Interactive(ctx);
  if (!ctx.page_open || doc.current_field < 0 || size_t(doc.current_field) >= doc.page_annots.size())
    return RecordCodeError(ctx, kAnnotOutOfOrder);
  *out = doc.page_annots[size_t(doc.current_field)].data.get();
  return kOk;
}

// Valid only after CurrentField has succeeded: it indexes page_annots with no range check.
AnnotRecord& FieldRecord(DocumentContext& ctx) {
  InteractiveDocument& doc = Interactive(ctx);
  return doc.page_annots[size_t(doc.current_field)];
}

// Only kind 0 starts a text field. Any other kind returns kOk and leaves the current field as it
// was, so later setters still fill whichever field was current.
ErrorCode BeginField(DocumentContext& ctx, int32_t kind) {
  if (kind != 0) return kOk;
  if (!ctx.page_open) return RecordCodeError(ctx, kAnnotOutOfOrder);
  InteractiveDocument& doc = Interactive(ctx);
  AnnotRecord record;
  record.kind = kAnnotTextField;
  record.data = std::make_unique<AnnotKindData>();
  doc.page_annots.push_back(std::move(record));
  // The new record is the last one pushed, so its index is size - 1.
  doc.current_field = int32_t(doc.page_annots.size()) - 1;
  return kOk;
}

// Setting given is what makes WriteTextField emit the colour under /MK; all three components are
// copied.
void CopyColor(OptionalColor& dst, const AnnotColor& src) {
  dst.given = true;
  for (int i = 0; i < 3; ++i) dst.c[i] = src.c[i];
}

ErrorCode SetWidget(DocumentContext& ctx, const WidgetCommonData* params) {
  AnnotKindData* d = nullptr;
  if (ErrorCode rc = CurrentField(ctx, params, &d)) return rc;
  // A rectangle a reader cannot take would leave the widget, and the field, unreadable.
  const float* r = params->rect;
  // All four coordinates are checked before any is stored, so a refused rectangle leaves the
  // record untouched.
  if (ErrorCode rc = CheckNumbers(ctx, {r[0], r[1], r[2], r[3]}, kInvalidRange)) return rc;
  AnnotCommon& common = FieldRecord(ctx).common;
  std::copy(params->rect, params->rect + 4, common.rect.begin());
  // Bits 1, 2 and 4 of flags select the border colour, the background and the border. A clear bit
  // keeps the earlier value; for example, flags 3 sets both colours but not the border.
  if (params->flags & 1) CopyColor(d->border_color, params->borderColor);
  if (params->flags & 2) CopyColor(d->background_color, params->backgroundColor);
  common.highlight = params->highlight;
  common.flags = params->annotFlags;
  if (params->flags & 4) CopyBorder(common.border, params->border);
  // A null string keeps the earlier name or value. Field flags are only ever added here, never
  // cleared, so a second call cannot undo readOnly.
  if (params->name) d->field_name = params->name;
  if (params->userName) d->user_name = params->userName;
  if (params->mappingName) d->mapping_name = params->mappingName;
  if (params->value) d->value = params->value;
  if (params->readOnly) d->field_flags |= kFieldReadOnly;
  if (params->required) d->field_flags |= kFieldRequired;
  if (params->noExport) d->field_flags |= kFieldNoExport;
  return kOk;
}

ErrorCode SetTextField(DocumentContext& ctx, const TextFieldData* params) {
  AnnotKindData* d = nullptr;
  if (ErrorCode rc = CurrentField(ctx, params, &d)) return rc;
  // The test is written as !(size > 0), so a NaN size is refused along with 0 and negatives;
  // nothing is stored when it is refused.
  if (!(params->font.size > 0)) return RecordDetailError(ctx, kInvalidAnnotParameter, kMsgParameterType, u"Size");
  d->quadding = params->quadding;
  d->max_length = params->maxLength;
  if (params->multiline) d->field_flags |= kFieldMultiline;
  if (params->password) d->field_flags |= kFieldPassword;
  d->font = params->font;
  // DrawTextFieldAppearance skips any field whose data was never set.
  d->data_set = true;
  return kOk;
}

// Writes the three components at three decimals, as the PDF array /MK uses.
std::string ColorArray(const OptionalColor& c) {
  return "[ " + FixedText(c.c[0], 3) + " " + FixedText(c.c[1], 3) + " " + FixedText(c.c[2], 3) + " ]";
}

}  // namespace

ErrorCode DrawTextFieldAppearance(DocumentContext& ctx, AnnotRecord& record) {
  AnnotKindData* d = record.data.get();
  // A form number other than 0 means the appearance was already drawn, so each field is drawn at
  // most once. Records of other kinds, and fields without text data, return kOk untouched.
  if (record.kind != kAnnotTextField || !d || !d->data_set || d->look.form.number != 0) return kOk;
  const AnnotCommon& common = record.common;
  const FontRequest& font = d->font;
  std::u16string shown = d->value;
  // A password is never shown: one bullet per character.
  if (d->field_flags & kFieldPassword) {
    std::u16string bullets;
    // CharLength steps over a surrogate pair as one character, so "a" followed by one emoji (three
    // units) gives two bullets.
    for (size_t i = 0; i < shown.size(); i += CharLength(shown, i)) bullets += u'\u2022';
    shown = bullets;
  }
  // BoxOfRect accepts the corners in either order. The field's border, colours, quadding and
  // multiline flag then complete the layout.
  TextBoxLayout layout = BoxOfRect(common.rect);
  layout.border = common.border;
  layout.border_color = d->border_color;
  layout.background = d->background_color;
  layout.alignment = d->quadding;
  layout.multiline = (d->field_flags & kFieldMultiline) != 0;
  return DrawTextBoxAppearance(ctx, layout, font, shown, &d->look);
}

ErrorCode WriteTextField(DocumentContext& ctx, const AnnotRecord& record, ObjectRef self) {
  const AnnotKindData& d = *record.data;
  const AnnotCommon& c = record.common;
  // The object is registered before anything is written, so it is listed in /Fields even if
  // writing this dictionary fails partway.
  Interactive(ctx).form_fields.push_back(self);
  std::string text = "<<\n/Type /Annot /Subtype /Widget /FT /Tx\n/Rect [ " + FixedText(c.rect[0], 3) + " " +
                     FixedText(c.rect[1], 3) + " " + FixedText(c.rect[2], 3) + " " + FixedText(c.rect[3], 3) +
                     " ]\n";
  // /MK is written only when at least one colour was given, and it holds only the colours that
  // were given.
  if (d.border_color.given || d.background_color.given) {
    text += "/MK <<";
    if (d.border_color.given) text += " /BC " + ColorArray(d.border_color);
    if (d.background_color.given) text += " /BG " + ColorArray(d.background_color) + " ";
    text += ">>\n";
  }
  if (ErrorCode rc = PutEntry(ctx, text)) return rc;
  const std::pair<const char*, const std::u16string*> names[] = {
      {"T", &d.field_name}, {"TU", &d.user_name}, {"TM", &d.mapping_name}};
  for (const auto& [key, value] : names) {
    // Empty names are left out, not written as empty strings.
    if (value->empty()) continue;
    if (ErrorCode rc = WriteTextEntry(ctx, key, *value)) return rc;
  }
  // Readers know a field by its name: one given none is named after its object, which no
  // other field of the document shares.
  if (d.field_name.empty()) {
    std::u16string name = u"Field";
    // The object number's decimal digits are appended; for example, object 42 gives the name
    // Field42.
    for (char digit : std::to_string(self.number)) name += char16_t(digit);
    if (ErrorCode rc = WriteTextEntry(ctx, "T", name)) return rc;
  }
  // A password's value stays out of the file.
  if (!d.value.empty() && !(d.field_flags & kFieldPassword)) {
    // The same value is written as both the default and the current value.
    if (ErrorCode rc = WriteTextEntry(ctx, "DV", d.value)) return rc;
    if (ErrorCode rc = WriteTextEntry(ctx, "V", d.value)) return rc;
  }
  if (ErrorCode rc = PutName(ctx, "M")) return rc;
  if (ErrorCode rc = PutTextString(ctx, PdfDateString())) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  std::string flags;
  if (c.flags != 0) flags += "/F " + std::to_string(c.flags) + "\n";
  if (d.field_flags != 0) flags += "/Ff " + std::to_string(d.field_flags) + "\n";
  // highlight indexes the string "INOP": 1 gives /H /N, 2 gives /O and 3 gives /P. A value of 0,
  // or any value outside 1..3, writes no /H.
  if (c.highlight >= 1 && c.highlight <= 3) flags += std::string("/H /") + "INOP"[c.highlight] + "\n";
  if (ErrorCode rc = PutEntry(ctx, flags)) return rc;
  if (ErrorCode rc = WriteBorderStyleDict(ctx, c.border)) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  if (ErrorCode rc = WriteBorderArray(ctx, c.border)) return rc;
  // /Q is always written, even when it is 0, while /MaxLen is left out when it is 0.
  std::string tail = "/Q " + std::to_string(d.quadding) + "\n";
  if (d.max_length != 0) tail += "/MaxLen " + std::to_string(d.max_length) + "\n";
  if (ErrorCode rc = PutEntry(ctx, tail)) return rc;
  if (ErrorCode rc = WriteDefaultAppearance(ctx, d.look, d.font)) return rc;
  // /AP is written only when an appearance form was drawn; otherwise the dictionary carries only
  // the /DA.
  if (d.look.form.number != 0) {
    if (ErrorCode rc = OutPrintf(ctx, "/AP << /N %u %u R >>\n", d.look.form.number, d.look.form.generation))
      return rc;
  }
  ErrorCode rc = OutPrintf(ctx, ">>\n");
  // The closing ">>" line ends with a newline, so the column is reset to 0 to match.
  ctx.column = 0;
  return rc;
}

ErrorCode WriteAcroFormEntry(DocumentContext& ctx) {
  InteractiveDocument& doc = Interactive(ctx);
  // Free text names its font in the /DR too, so a document with free text and no fields
  // still gets a form dictionary.
  if (doc.form_fields.empty() && doc.form_fonts.empty()) return kOk;
  // The number is taken first, so the printed reference and the WriteObject call below name the
  // same object.
  uint32_t number = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "/AcroForm %u 0 R\n", number)) return rc;
  std::string text = "<<\n/Fields [ ";
  for (const ObjectRef& r : doc.form_fields) text += std::to_string(r.number) + " " + std::to_string(r.generation) + " R ";
  text += "]\n/DR << ";
  // Every field's font under its own key; the keys of one document never clash.
  std::vector<std::string> entries;
  for (const std::string& fonts : doc.form_fonts) {
    // Each form_fonts string is read as a dictionary whose body lies between the first "<<\n" and
    // the last ">>". A string lacking either marker, or whose ">>" starts before the body could
    // begin, is skipped.
    size_t open = fonts.find("<<\n"), close = fonts.rfind(">>");
    if (open == std::string::npos || close == std::string::npos || close < open + 3) continue;
    std::string body = fonts.substr(open + 3, close - open - 3);
    for (size_t at = 0; at < body.size();) {
      size_t eol = body.find('\n', at);
      std::string line = body.substr(at, eol - at);
      // Each distinct line is kept once, in first-seen order. For example, two strings that each
      // hold "/F1 7 0 R" give a single entry.
      if (!line.empty() && std::find(entries.begin(), entries.end(), line) == entries.end()) entries.push_back(line);
      at = eol == std::string::npos ? body.size() : eol + 1;
    }
  }
  // With no font entries, /DR stays an empty dictionary.
  if (!entries.empty()) {
    text += "/Font << ";
    for (const std::string& e : entries) text += e + " ";
    text += ">> ";
  }
  text += ">>\n";
  std::string default_font = doc.form_default_font;
  // text and default_font are captured by value, so the callback holds its own copies of both.
  return WriteObject(ctx, kKindAcroForm, number, [text, default_font](DocumentContext& c) -> ErrorCode {
    if (ErrorCode rc = OutPrintf(c, "%s", text.c_str())) return rc;
    c.column = 0;
    // The form's default appearance names a font of its /DR, or is left out.
    if (!default_font.empty()) {
      if (ErrorCode rc = PutName(c, "DA")) return rc;
      // A font size of 0 together with gray 0 (black) as the text colour.
      if (ErrorCode rc = PutTextString(c, default_font + " 0 Tf 0 g")) return rc;
      if (ErrorCode rc = PutNewline(c)) return rc;
    }
    return OutPrintf(c, ">>\n");
  });
}

}  // namespace docforge

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_AcroForm_Bgn(PL_HANDLE handle, int32_t kind) {
  // Each export first lets Admit refuse the handle and returns the refusal code unchanged.
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return BeginField(ctx, kind); });
}

DOCFORGE_API int pl_AcroForm_SetWCommData(PL_HANDLE handle, const WidgetCommonData* params) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetWidget(ctx, params); });
}

DOCFORGE_API int pl_AcroForm_SetTextField(PL_HANDLE handle, const TextFieldData* params) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetTextField(ctx, params); });
}

DOCFORGE_API int pl_AcroForm_End(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  // The record stays in page_annots. Only the index is cleared, so the setters fail with
  // kAnnotOutOfOrder until the next pl_AcroForm_Bgn.
  Interactive(Context(handle)).current_field = -1;
  return kOk;
}

}  // extern "C"
