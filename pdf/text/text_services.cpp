// The text subsystem's hooks into the writer core.
#include <cmath>

#include "core/document_context.h"
#include "core/serializer.h"
#include "text/font_output.h"
#include "text/font_selection.h"
#include "text/text_document.h"
#include "text/text_run.h"
#include "text/text_state_ops.h"

namespace docforge {


std::unique_ptr<TextServices> MakeTextServices() { return std::make_unique<TextSubsystem>(); }

bool TextSubsystem::HasPendingText(DocumentContext&) { return !doc.run.text.empty(); }

namespace {

// Within the 0.01 the colour emitters skip by, over the components the kind has.
bool NearColor(const ColorValue& a, int32_t kind, const float* c) {
  if (a.kind != kind) return false;
  const size_t count = kind == kDeviceGray ? 1 : kind == kDeviceRGB ? 3 : 4;
  for (size_t i = 0; i < count; ++i) {
    if (std::fabs(a.components[i] - c[i]) > 0.01f) return false;
  }
  return true;
}

}  // namespace

bool TextSubsystem::PendingTextChanges(DocumentContext& ctx, PendingTextSetting what, const ColorValue* wanted) {
  if (doc.run.text.empty() || !doc.run.run.has_request) return false;
  const FontRequest& r = doc.run.run.request;
  // Decorations and simulated bold stroke with their own colour, width and dash; bold
  // with kept colours strokes in the fill colour in force when the run is written.
  constexpr uint32_t kLines = PL_FONT_UNDERLINE | PL_FONT_OVERLINE | PL_FONT_STRIKEOUT;
  const bool bold = r.weight > 500;
  const bool strokes = (r.flags & kLines) || bold;
  if (what == PendingTextSetting::kLineStyle || (what == PendingTextSetting::kStrokeColor && strokes))
    return strokes;
  if (!wanted || (what != PendingTextSetting::kFillColor && (r.flags & PL_FONT_KEEP_COLORS))) return false;
  if (r.flags & PL_FONT_KEEP_COLORS) {
    const GraphicsStateRecord* gs = CurrentTextState(ctx);
    return bold && (!gs || !NearColor(gs->fill, wanted->kind, wanted->components.data()));
  }
  // The run writes its request's colour on both sides (see EmitTextColor).
  const int32_t kind = r.colorMode == kDeviceRGB || r.colorMode == kDeviceCMYK ? r.colorMode : kDeviceGray;
  return !NearColor(*wanted, kind, r.color);
}

ErrorCode TextSubsystem::FlushTextRun(DocumentContext& ctx) { return FlushRun(ctx); }

ErrorCode TextSubsystem::StartNextTextRun(DocumentContext& ctx) { return StartNextRun(ctx); }

ErrorCode TextSubsystem::BeginTextObject(DocumentContext& ctx) {
  return WriteBeginText(ctx, [](GraphicsStateRecord& gs) {
    // A new text object starts at the identity: the font and the full position are
    // written again before the next string.
    TextStateRecord& t = gs.text;
    t.font_index_emitted = -1;
    t.font_size_emitted = 0;
    t.matrix_emitted = {1, 0, 0, 1, 0, 0};
    t.displacement = {0, 0};
    t.flags |= kTextMatrixPending;
  });
}

void TextSubsystem::RestoreTextState(DocumentContext&, const GraphicsStateRecord& gs) {
  doc.run.incoming.char_spacing = gs.text.char_spacing.requested;
  doc.run.incoming.word_spacing = gs.text.word_spacing.requested;
  doc.run.incoming.horizontal_scaling = gs.text.horizontal_scaling.requested;
  doc.run.incoming.rise = gs.text.rise.requested;
  doc.run.incoming.leading = gs.text.leading.requested;
  doc.run.incoming.render_mode = gs.text.render_mode_requested;
  doc.run.incoming.placed = gs.text.placed;
  doc.run.incoming.text_matrix = gs.text.matrix;
  doc.run.incoming.direction = gs.text.writing_direction;
  doc.run.incoming.flipped = gs.text.flipped;
  // The font of the restored level, or none: a font set after its push ends with the pop.
  doc.run.incoming.request = gs.font_request;
  doc.run.incoming.request_serial = gs.font_request_serial;
  doc.run.incoming.has_request = gs.text.has_request;
}

namespace {

// The run of new content: nothing pending, the position at the origin and the default
// parameters; the font request carries over. The writing direction starts horizontal and
// upright, as the content's first graphics state does: a direction carried over would
// turn or mirror text placed by positions that were not converted for it.
void StartFreshRun(TextDocument& doc) {
  doc.run.pieces.clear();
  doc.run.pieces.emplace_back();
  doc.run.text.clear();
  doc.run.extras.clear();
  doc.run.next = TextRunPiece{};
  RunSnapshot fresh;
  fresh.request = doc.run.incoming.request;
  fresh.request_serial = doc.run.incoming.request_serial;
  fresh.has_request = doc.run.incoming.has_request;
  doc.direction = 0;
  doc.flipped = false;
  doc.run.incoming = fresh;
  doc.run.run = fresh;
}

}  // namespace

void TextSubsystem::BeginPage(DocumentContext&) { StartFreshRun(doc); }

ErrorCode TextSubsystem::WriteTextParamsForPlacement(DocumentContext& ctx) {
  return docforge::WriteTextParamsForPlacement(ctx);
}

void TextSubsystem::EnterDefinition(DocumentContext& ctx) {
  doc.interrupted.push_back({doc.run, doc.direction, doc.flipped});
  StartFreshRun(doc);
  // A placed form's text leaves to its placement the parameters it does not set.
  if (const GraphicsStateRecord* gs = CurrentTextState(ctx)) doc.run.incoming.placed = doc.run.run.placed = gs->text.placed;
}

void TextSubsystem::LeaveDefinition(DocumentContext&) {
  if (doc.interrupted.empty()) return;
  InterruptedText& saved = doc.interrupted.back();
  doc.run = std::move(saved.run);
  doc.direction = saved.direction;
  doc.flipped = saved.flipped;
  doc.interrupted.pop_back();
}

void TextSubsystem::EndPage(DocumentContext&) {
  doc.run.pieces.clear();
  doc.run.pieces.emplace_back();
  doc.run.text.clear();
  doc.run.extras.clear();
}

ErrorCode TextSubsystem::WriteFontResourceEntries(DocumentContext& ctx, const ResourceSet& resources) {
  std::string entries;
  for (const FontResourceRef& ref : resources.fonts) {
    size_t pos = static_cast<size_t>(ref.font_index);
    if (pos >= doc.resources.size()) continue;
    const FontRecord& r = doc.fonts[static_cast<size_t>(doc.resources[pos].index)];
    if (!r.used) continue;
    const NameListEntry* listed = pos < doc.font_names.size() ? &doc.font_names[pos] : nullptr;
    std::string name = listed && listed->flag ? EscapeName(listed->name) : "/F" + std::to_string(pos);
    entries += name + " " + std::to_string(ref.object.number) + " " + std::to_string(ref.object.generation) + " R\n";
  }
  if (entries.empty()) return kOk;
  std::string text = "/Font <<\n" + entries + ">>\n";
  return PutRawBytes(ctx, text.data(), text.size());
}

ErrorCode TextSubsystem::WriteFontResources(DocumentContext& ctx) {
  for (size_t i = 0; i < doc.resources.size(); ++i) {
    FontResourceEntry& entry = doc.resources[i];
    if (!doc.fonts[static_cast<size_t>(entry.index)].used) continue;
    int32_t position = static_cast<int32_t>(i);
    ErrorCode rc = WriteObject(ctx, 1600, entry.object.number,
                               [position](DocumentContext& c) { return WriteFontDict(c, position); },
                               entry.object.generation);
    if (rc) return rc;
  }
  return kOk;
}

void TextSubsystem::ReleaseFontRecords(DocumentContext&) {
  // Records and the resources that name them go together, so nothing refers to a freed record.
  doc.fonts.clear();
  doc.known_facts_record = -1;
  doc.known_facts = nullptr;
  doc.resources.clear();
  doc.font_names.clear();
  doc.finish_at_close = false;
}

void TextSubsystem::FinishFonts(DocumentContext& ctx) {
  // The open document's graphics states, text runs, fields and pages closed with their
  // annotations kept still name these records, and the close writes them.
  if (ctx.output) {
    doc.finish_at_close = true;
    return;
  }
  ReleaseFontRecords(ctx);
}

void TextSubsystem::DocumentClosed(DocumentContext& ctx) {
  if (doc.finish_at_close) ReleaseFontRecords(ctx);
  // The file a face held to judge its glyphs goes with the document.
  if (doc.judged_file_holder) doc.judged_file_holder->FS_EndGlyphJudging();
  doc.judged_file_holder = nullptr;
}

}  // namespace docforge
