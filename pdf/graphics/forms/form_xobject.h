// Form XObjects: content recorded between BeginForm and EndForm into a capture buffer,
// written as one stream object when the form ends, and placed with PutForm. Also the
// output-flag stack that every form, pattern or appearance definition pushes.
#pragma once

#include <cstdint>

#include "core/error_codes.h"
#include "core/object_writer.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

// Output flags of a form or pattern definition: output into the capture buffer, inside
// a definition (no y conversion).
inline constexpr uint32_t kDefinitionOutputFlags = 0x18000;

// Starts a form or pattern definition into `target`: the target gets its first graphics
// state (knowing no colour: kColorUnknown) and becomes current, and output goes into its
// capture buffer. A form the caller places takes the state of its placement, of which
// its content knows no value (`placed`); a pattern cell and an annotation's appearance
// start from the initial state.
ErrorCode OpenDefinition(DocumentContext& ctx, ContentTarget& target, bool placed);
// Ends the definition on top; the content it interrupted leaves its text object or
// inline image.
ErrorCode CloseDefinition(DocumentContext& ctx);

void PushOutputFlags(DocumentContext& ctx, uint32_t flags);
void PopOutputFlags(DocumentContext& ctx, uint32_t flags);

// Refused (nothing changes) without a page or target, while another form is open, or
// for a box without width or height. An appearance is drawn by viewers in the initial
// graphics state; any other form where pl_PutForm places it.
enum class FormUse : uint8_t { kPlaced, kAppearance };
ErrorCode BeginForm(DocumentContext& ctx, float llx, float lly, float urx, float ury, FormUse use = FormUse::kPlaced);
// Writes the form object; *form_number receives its number (1, 2, ...).
ErrorCode EndForm(DocumentContext& ctx, int32_t* form_number);
// q, w 0 0 h x y cm, /Fm<n> Do, Q.
ErrorCode PutForm(DocumentContext& ctx, int32_t number, float x, float y, float width, float height);

// Enters form n into the document-level map or the current target's map, and into the
// registry; an existing entry stays.
void AddFormResource(DocumentContext& ctx, ObjectRef object, int32_t number, bool document_level);
// Makes form n usable by the current content (3062 for an unknown form); `out` receives
// the form's object for document-level use.
ErrorCode UseForm(DocumentContext& ctx, int32_t number, bool document_level, ObjectRef* out);

}  // namespace docforge
