// Form text fields: the field calls, the field's appearance drawn in its font, the widget
// dictionary written with the page's annotations and the document's /AcroForm.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "interactive/annot_record.h"

namespace docforge {

struct DocumentContext;

enum TextFieldFlag : uint32_t {
  kFieldReadOnly = 1,
  kFieldRequired = 2,
  kFieldNoExport = 4,
  kFieldMultiline = 4096,
  kFieldPassword = 8192,
};

// The lines of a field's text in a box `width` wide, measured by `measure`: a multiline
// field breaks at CR, LF and CR LF and wraps between words, cutting a word wider than
// the box, always with at least one character per line and never inside a surrogate
// pair; a single-line field is one line without its line breaks.
std::vector<std::u16string> LayoutFieldLines(std::u16string_view text, bool multiline, float width,
                                             const std::function<float(std::u16string_view)>& measure);

// The widget and field dictionary of a text field (the annotation writer's callback).
ErrorCode WriteTextField(DocumentContext& ctx, const AnnotRecord& record, ObjectRef self);

// "/AcroForm n 0 R" and its dictionary when the document has fields.
ErrorCode WriteAcroFormEntry(DocumentContext& ctx);

}  // namespace docforge
