// Form text fields: the field calls, the field's appearance drawn in its font, the widget
// dictionary written with the page's annotations and the document's /AcroForm.
#pragma once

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

// Draws the appearance of a text field whose text data was set, from the field's final
// data and a clean text state; called when its page closes, before any annotation is
// written.
ErrorCode DrawTextFieldAppearance(DocumentContext& ctx, AnnotRecord& record);

// The widget and field dictionary of a text field (the annotation writer's callback).
ErrorCode WriteTextField(DocumentContext& ctx, const AnnotRecord& record, ObjectRef self);

// "/AcroForm n 0 R" and its dictionary when the document has fields.
ErrorCode WriteAcroFormEntry(DocumentContext& ctx);

}  // namespace docforge
