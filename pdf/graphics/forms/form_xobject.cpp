#include "graphics/forms/form_xobject.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/page_tree.h"
#include "core/serializer.h"
#include "graphics/graphics_state_stack.h"
#include "graphics/paint/state_operators.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

// The matrix that maps the box onto the unit square.
Matrix UnitSquareMatrix(const std::array<float, 4>& box) {
  float a = 1.0f / (box[2] - box[0]);
  float d = 1.0f / (box[3] - box[1]);
  return {a, 0, 0, d, -a * box[0], -d * box[1]};
}

// The form's object with `resources` and `data`: its own, or a copy's.
ErrorCode WriteFormXObject(DocumentContext& ctx, const ContentTarget& form, const ResourceSet& resources,
                           const std::vector<uint8_t>& data) {
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Type /XObject\n/Subtype /Form\n/Resources ")) return rc;
  ctx.column = 0;
  if (ErrorCode rc = WriteResources(ctx, resources)) return rc;
  if (ErrorCode rc = OutPrintf(ctx, "/BBox ")) return rc;
  if (ErrorCode rc = PutBoxArray(ctx, Box{form.bbox})) return rc;
  Matrix m = UnitSquareMatrix(form.bbox);
  // Every value keeps six significant digits: the unit square is scaled up again by the
  // placement, so the shift is as much a scale of the content as the factors are.
  std::string matrix = "/Matrix [";
  for (int i = 0; i < 6; ++i) matrix += (i ? " " : "") + FormatScale(m[i]);
  matrix += "]\n";
  if (ErrorCode rc = OutPrintf(ctx, "%s", matrix.c_str())) return rc;
  return WriteStreamObject(ctx, data.data(), data.size(), ContentFilters(ctx));
}

// A form is drawn in the graphics state of the place where it is put, which its content
// cannot know: every value the writer compares before writing starts unknown, so each
// value set inside the form is written there and the form draws the same wherever it
// goes. A text parameter the form does not set is its placement's, as a stamped label
// takes the spacing, scaling and mode of the page. (A pattern cell starts from the
// initial state of its parent content, whose defaults it may take as they are.)
void ForgetPlacementState(GraphicsStateRecord& gs) {
  gs.line_width = kUnknownValue;
  gs.dash.known = false;
  TextStateRecord& t = gs.text;
  for (TextParam* p : {&t.char_spacing, &t.word_spacing, &t.horizontal_scaling, &t.rise, &t.leading})
    p->emitted = kUnknownValue;
  t.render_mode_emitted = -1;
  t.placed = kEveryTextParam;
  gs.translucent = true;
}

}  // namespace

ErrorCode OpenDefinition(DocumentContext& ctx, ContentTarget& target, bool placed) {
  InitTargetGraphicsState(target);
  GraphicsStateRecord& start = *target.current();
  start.fill_space = start.stroke_space = start.fill.kind = start.stroke.kind = kColorUnknown;
  if (placed) ForgetPlacementState(start);
  ContentTarget* outer = ctx.current_target();
  if (outer && outer->current()) {
    if (ErrorCode rc = BeginContentCapture(ctx, &target.capture)) return rc;
  } else {
    // Without content around the definition there is no pending text to flush first.
    PushCapture(ctx, &target.capture);
  }
  PushContentTarget(ctx, &target);
  PushOutputFlags(ctx, kDefinitionOutputFlags);
  ctx.text->EnterDefinition(ctx);
  return kOk;
}

// The one place a definition ends: its capture, target, output flags and text state are
// unwound whatever fails, so no stack keeps a definition its owner is about to free.
ErrorCode CloseDefinition(DocumentContext& ctx) {
  ErrorCode captured = EndContentCapture(ctx);
  PopContentTarget(ctx);
  PopOutputFlags(ctx, kDefinitionOutputFlags);
  ctx.text->LeaveDefinition(ctx);
  if (captured) return captured;
  if (ContentTarget* outer = ctx.current_target()) {
    if (outer->insertion == InsertionState::kInText || outer->insertion == InsertionState::kInInlineImage) {
      const char* end = outer->insertion == InsertionState::kInText ? "ET" : "EI";
      if (ErrorCode rc = PutKeyword(ctx, end, KeywordMode::kSeparatedLine)) return rc;
    }
    outer->insertion = InsertionState::kPageLevel;
  }
  return kOk;
}

void PushOutputFlags(DocumentContext& ctx, uint32_t flags) {
  ctx.flags |= flags;
  Store(ctx).forms.output_flags.push_back(flags);
}

void PopOutputFlags(DocumentContext& ctx, uint32_t flags) {
  auto& stack = Store(ctx).forms.output_flags;
  ctx.flags &= ~flags;
  if (!stack.empty()) stack.pop_back();
  if (!stack.empty()) ctx.flags |= stack.back();
}

ErrorCode BeginForm(DocumentContext& ctx, float llx, float lly, float urx, float ury, FormUse use) {
  FormRegistry& forms = Store(ctx).forms;
  // Like a pattern cell, a form may be defined outside a page and placed on pages later.
  // The form's number is fixed now, so one form cannot be defined inside another
  // (patterns can: they are numbered when they end); /Matrix divides by the box's width
  // and height.
  if (forms.defining || !(urx - llx != 0) || !(ury - lly != 0)) return RecordCodeError(ctx, kEmptyForm);
  auto target = std::make_unique<ContentTarget>();
  target->kind = TargetKind::kForm;
  target->bbox = {llx, lly, urx, ury};
  if (ErrorCode rc = OpenDefinition(ctx, *target, use == FormUse::kPlaced)) return rc;
  int32_t number = static_cast<int32_t>(forms.registry.size()) + 1;
  forms.targets[number] = std::move(target);
  forms.defining = true;
  return kOk;
}

ErrorCode EndForm(DocumentContext& ctx, int32_t* form_number) {
  FormRegistry& forms = Store(ctx).forms;
  int32_t number = static_cast<int32_t>(forms.registry.size()) + 1;
  auto it = forms.targets.find(number);
  if (!forms.defining || it == forms.targets.end() || ctx.current_target() != it->second.get())
    return RecordCodeError(ctx, kEmptyForm);
  ErrorCode closed = CloseDefinition(ctx);
  forms.defining = false;
  if (closed) return closed;
  ObjectRef object{NewObjectNumber(ctx), 0};
  if (form_number) *form_number = number;
  AddFormResource(ctx, object, number, false);
  ContentTarget* form = it->second.get();
  // A form ended inside a pattern cell goes to the file, never into the cell's content.
  const ErrorCode written = WriteOutsideCapture(ctx, [&] {
    return WriteObject(
        ctx, kKindFormXObject, object.number,
        [form](DocumentContext& c) { return WriteFormXObject(c, *form, form->resources, form->capture.data); },
        object.generation);
  });
  // A form ended is drawn from what was written: its graphics states are done with, and
  // its content is kept only for the copies its placements' word spacings may ask for.
  std::vector<GraphicsStateRecord>().swap(form->states);
  if (form->widening_slots.empty()) std::vector<uint8_t>().swap(form->capture.data);
  return written;
}

namespace {

ErrorCode PlacedFormName(DocumentContext& ctx, int32_t number, float tw, ResourceSet& resources, std::string* name);

// The content of the form's copy for word spacing `tw` (not 0), whose resources are `resources`:
// each space the form's text leaves to the placement widened as `tw` widens it, each form
// it puts so taking its own copy for `tw` (written now, if it was not before).
ErrorCode WidenedContent(DocumentContext& ctx, const ContentTarget& form, float tw, ResourceSet& resources,
                         std::vector<uint8_t>* out) {
  const std::vector<uint8_t>& data = form.capture.data;
  out->reserve(data.size() + 12 * form.widening_slots.size());
  size_t from = 0;
  for (const WideningSlot& slot : form.widening_slots) {
    if (slot.offset < from || slot.offset > data.size()) continue;
    out->insert(out->end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                data.begin() + static_cast<std::ptrdiff_t>(slot.offset));
    from = slot.offset;
    std::string added;
    if (slot.form != 0) {
      // The copy's name is the form's with its copy number after it.
      if (ErrorCode rc = PlacedFormName(ctx, slot.form, tw, resources, &added)) return rc;
      added.erase(0, ("Fm" + std::to_string(slot.form)).size());
    } else if (const int32_t n = SpaceWidening(tw, slot.size)) {
      added = " " + std::to_string(slot.vertical ? n : -n);
    }
    out->insert(out->end(), added.begin(), added.end());
  }
  out->insert(out->end(), data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
  return kOk;
}

// The name under which form `number` is drawn where word spacing `tw` is in force, entered
// into `resources`. Two-byte codes take no word spacing from Tw, so where the form's text
// leaves its spacing to the placement and the placement has one, a copy of the form with
// those spaces widened is drawn instead, one copy for each spacing, written when it is
// first placed.
ErrorCode PlacedFormName(DocumentContext& ctx, int32_t number, float tw, ResourceSet& resources, std::string* name) {
  *name = "Fm" + std::to_string(number);
  FormRegistry& forms = Store(ctx).forms;
  auto target = forms.targets.find(number);
  if (tw == 0 || target == forms.targets.end() || target->second->widening_slots.empty()) return kOk;
  const ContentTarget* form = target->second.get();
  // Found by form and spacing, so a form put with many spacings costs no walk of its copies.
  const auto known = forms.widened_index.find({number, tw});
  size_t copy = known == forms.widened_index.end() ? 0 : known->second;
  if (known == forms.widened_index.end()) {
    auto copy_resources = std::make_shared<ResourceSet>(form->resources);
    auto content = std::make_shared<std::vector<uint8_t>>();
    if (ErrorCode rc = WidenedContent(ctx, *form, tw, *copy_resources, content.get())) return rc;
    const ObjectRef object{NewObjectNumber(ctx), 0};
    ErrorCode rc = WriteOutsideCapture(ctx, [&] {
      return WriteObject(
          ctx, kKindFormXObject, object.number,
          [form, copy_resources, content](DocumentContext& c) {
            return WriteFormXObject(c, *form, *copy_resources, *content);
          },
          object.generation);
    });
    if (rc) return rc;
    std::vector<ObjectRef>& copies = forms.widened[number];
    copy = copies.size();
    copies.push_back(object);
    forms.widened_index.emplace(std::pair{number, tw}, copy);
  }
  const int32_t index = static_cast<int32_t>(copy) + 1;
  resources.widened_forms.emplace(std::pair{number, index}, forms.widened[number][copy]);
  *name += "_" + std::to_string(index);
  return kOk;
}

}  // namespace

void AddFormResource(DocumentContext& ctx, ObjectRef object, int32_t number, bool document_level) {
  FormRegistry& forms = Store(ctx).forms;
  FormEntry entry{object, false};
  if (document_level) {
    forms.document_forms.emplace(number, entry);
  } else if (ContentTarget* target = ctx.current_target()) {
    target->resources.forms.emplace(number, entry);
  }
  forms.registry.emplace(number, entry);
}

ErrorCode UseForm(DocumentContext& ctx, int32_t number, bool document_level, ObjectRef* out) {
  FormRegistry& forms = Store(ctx).forms;
  ContentTarget* target = ctx.current_target();
  if (!document_level && !target) return RecordCodeError(ctx, kEmptyPageParameters);
  auto& map = document_level ? forms.document_forms : target->resources.forms;
  auto found = map.find(number);
  if (found == map.end()) {
    auto registered = forms.registry.find(number);
    if (registered == forms.registry.end()) return RecordCodeError(ctx, kEmptyForm);
    registered->second.used = true;
    found = map.emplace(number, registered->second).first;
  }
  found->second.used = true;
  if (document_level && out) *out = found->second.object;
  return kOk;
}

ErrorCode PutForm(DocumentContext& ctx, int32_t number, float x, float y, float width, float height) {
  if (ErrorCode rc = UseForm(ctx, number, false, nullptr)) return rc;
  // The text parameters set here reach the form's text, also those no text here wrote.
  if (ErrorCode rc = ctx.text->WriteTextParamsForPlacement(ctx)) return rc;
  ContentTarget* placing = ctx.current_target();
  const GraphicsStateRecord* state = placing ? placing->current() : nullptr;
  // In a form whose content leaves word spacing to its placement (its text set none), the
  // form put takes that placement's spacing as well: the enclosing form's copy for a
  // spacing puts this form's copy for it.
  const bool inherited = state && placing->kind == TargetKind::kForm && (state->text.placed & kParamWordSpacing);
  const float tw = state && !inherited ? state->text.word_spacing.requested : 0;
  std::string name;
  if (ErrorCode rc = PlacedFormName(ctx, number, tw, placing->resources, &name)) return rc;
  if (ErrorCode rc = EmitSaveState(ctx)) return rc;
  if (ErrorCode rc = EmitConcatMatrix(ctx, {width, 0, 0, height, x, y})) return rc;
  const size_t before = placing->capture.data.size();
  if (ErrorCode rc = EmitXObject(ctx, name)) return rc;
  const std::vector<uint8_t>& data = placing->capture.data;
  const auto put = Store(ctx).forms.targets.find(number);
  if (inherited && put != Store(ctx).forms.targets.end() && !put->second->widening_slots.empty()) {
    // The name just written into the enclosing form's content ends the slot.
    const std::string written = "/" + name;
    auto at = std::search(data.begin() + static_cast<std::ptrdiff_t>(std::min(before, data.size())), data.end(),
                          written.begin(), written.end());
    if (at != data.end())
      placing->widening_slots.push_back(
          WideningSlot{static_cast<size_t>(at - data.begin()) + written.size(), 0, false, number});
  }
  if (ErrorCode rc = EmitRestoreState(ctx)) return rc;
  return PutKeyword(ctx, "", KeywordMode::kSeparated);
}

}  // namespace docforge
