// The pl_* entry points of text and fonts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/handle.h"
#include "core/number_range.h"
#include "core/page_geometry.h"
#include "core/serializer.h"
#include "core/u16_string.h"
#include "rktlink.h"
#include "text/font_forms.h"
#include "text/font_selection.h"
#include "text/text_document.h"
#include "text/text_run.h"
#include "text/text_state_ops.h"
#include "text/undrawn_glyphs.h"

using namespace docforge;

namespace {

// Records kInvalidTextParameter with a two-line message, the code's own entry and then the
// parameter-type text, and returns the code that RecordError gives back.
ErrorCode InvalidTextParameter(DocumentContext& ctx) {
  return RecordError(ctx, kInvalidTextParameter, u"%ls\n%ls(Text Instruction)",
                     {ErrorMessage(MessageEntryForCode(kInvalidTextParameter)), ErrorMessage(kMsgParameterType)});
}

// The same, with a line naming the argument and what it must be.
ErrorCode InvalidTextParameter(DocumentContext& ctx, std::u16string_view argument) {
  return RecordError(ctx, kInvalidTextParameter, u"%ls\n%ls(Text Instruction)\n%ls",
                     {ErrorMessage(MessageEntryForCode(kInvalidTextParameter)), ErrorMessage(kMsgParameterType),
                      argument});
}

// Accepts only the six text-state codes and a finite value, and for the render mode only 0 to 7
// after truncation. Validation comes before the state lookup, so a bad call is reported even where
// no text state exists.
ErrorCode SetTextParam(DocumentContext& ctx, int32_t code, float value) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  bool render = code == PL_TEXT_RENDER_MODE;
  // The finiteness test keeps a non-finite value out of the integer cast. A fractional mode
  // truncates toward zero: 2.9 gives 2, -0.5 gives 0, 7.5 gives 7, and 8.0 is refused below.
  int32_t mode = render && std::isfinite(value) ? static_cast<int32_t>(std::trunc(value)) : 0;
  bool known = code == PL_TEXT_CHAR_SPACING || code == PL_TEXT_LEADING || render || code == PL_TEXT_RISE ||
               code == PL_TEXT_WORD_SPACING || code == PL_TEXT_HORIZ_SCALING;
  if (!known || !std::isfinite(value) || (render && (mode < 0 || mode > 7))) return InvalidTextParameter(ctx);
  if (!gs) return kOk;
  TextStateRecord& t = gs->text;
  // The value is written both to the state and to the incoming snapshot, because RunAccepts
  // compares the incoming snapshot with the run's own. A changed parameter therefore keeps later
  // text out of the pending run.
  RunSnapshot& b = Text(ctx).run.incoming;
  // A value set in a form is the form's own, written there even where it equals PDF's
  // initial one.
  const auto own = static_cast<uint8_t>(~ParamBit(code));
  // Clearing the code's bit in both masks keeps them equal, which SameParams requires before text
  // can join a run.
  t.placed &= own;
  b.placed &= own;
  switch (code) {
    case PL_TEXT_CHAR_SPACING: t.char_spacing.requested = b.char_spacing = value; break;
    case PL_TEXT_LEADING: t.leading.requested = b.leading = value; break;
    case PL_TEXT_RENDER_MODE: t.render_mode_requested = b.render_mode = mode; break;
    case PL_TEXT_RISE: t.rise.requested = b.rise = value; break;
    case PL_TEXT_WORD_SPACING: t.word_spacing.requested = b.word_spacing = value; break;
    // Only horizontal scaling can reach this branch, because the known test above refused every
    // other code.
    default: t.horizontal_scaling.requested = b.horizontal_scaling = value; break;
  }
  return kOk;
}

// The 2x3 product a x b of row-vector matrices.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  // For example, a = translate(10, 0) and b = scale(2) give {2, 0, 0, 2, 20, 0}: the point is
  // moved first and then scaled, so the offset doubles.
  return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
          a[2] * b[1] + a[3] * b[3],        a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

// A non-identity matrix first writes the pending run, so text already collected keeps the matrix
// it was measured under. The state is then looked up again rather than reusing the earlier
// pointer.
ErrorCode ConcatMatrix(DocumentContext& ctx, const Matrix& m) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  TextDocument& doc = Text(ctx);
  if (m != kIdentityMatrix) {
    if (ErrorCode rc = FlushPendingRun(ctx)) return rc;
    gs = CurrentTextState(ctx);
    // pending_cm collects matrices until WriteRun emits them ahead of the next run's text, and
    // then resets it to identity.
    gs->pending_cm = Multiply(m, gs->pending_cm);
    // As PDF's cm: the new matrix applies first, then the one in force.
    gs->ctm = Multiply(m, gs->ctm);
    gs->decimals = LengthDecimals(gs->ctm);
  }
  // Even an identity matrix is counted and resets the text position. pl_SetCm uses a count of zero
  // to read the page height only once for each state.
  gs->cm_count += 1;
  // After a cm, text starts again from the origin of the new space.
  doc.run.next.start = doc.run.next.end = {0, 0};
  return kOk;
}

// Converts caller text to UCS-2 in the context's byte order and reports that output as encoding 5,
// the UCS-2 entry of kEncodings. A null out asks only for the buffer size in bytes, terminator
// included.
ErrorCode ConvertTextCode(DocumentContext& ctx, const void* text, const CodeConvParams& in, void* out,
                          CodeConvParams* result) {
  static constexpr const char* kEncodings[] = {"Shift_JIS", "WINDOWS31J", "EUC-JP", "EUC-JP-FIX", "ISO-2022-JP",
                                               "ISO-10646-UCS-2", "ISO-10646-UCS-4", "UTF-16", "UTF-8"};
  static constexpr const char* kNative[] = {nullptr, "ISO8859-1", "GBK-EUC-H", "ETen-B5-H", "KSC-EUC-H"};
  result->language = in.language;
  result->encoding = 5;
  result->byteOrder = ctx.byte_order;
  if (in.length < 0) return RecordCodeError(ctx, kInvalidEncoding);
  size_t length = static_cast<size_t>(in.length);
  // Input that is already UCS-2, UCS-4 or UTF-16 needs at most its own byte length, while other
  // input may double. For example, 10 bytes of Shift_JIS reserve 22 bytes, and 10 bytes of UTF-16
  // reserve 12.
  size_t needed = in.encoding >= 5 && in.encoding <= 7 ? length + 2 : length * 2 + 2;
  const char* source = nullptr;
  // Languages 1 to 4 accept encoding 0, which is their native table entry, or encodings 5 to 8.
  // Their encodings 1 to 4 leave source null and are refused. kNative[0] is never read, because
  // language 0 uses kEncodings.
  if (in.language >= 1 && in.language <= 4) {
    if (in.encoding == 0) source = kNative[in.language];
    else if (in.encoding >= 5 && in.encoding <= 8) source = kEncodings[in.encoding];
  } else if (in.language == 0 && in.encoding >= 0 && in.encoding <= 8) {
    // Any other language names no encoding: its text is refused, not read as Japanese.
    source = kEncodings[in.encoding];
  }
  if (!source) return RecordCodeError(ctx, kInvalidEncoding);
  if (!out) {
    result->length = static_cast<int32_t>(needed);
    return kOk;
  }
  // A null text is accepted only for zero length, where nothing is read.
  if (!text && length > 0) return RecordCodeError(ctx, kEmptyPointer);
  rk_converter conv{};
  if (rk_conv_open(&conv, ctx.byte_order, "ISO-10646-UCS-2") != 0) return RecordCodeError(ctx, kCodeConversion);
  conv.in = text;
  conv.in_len = length;
  conv.out = out;
  // Room is kept for the terminator.
  conv.out_cap = needed - 2;
  bool ok = rk_conv_set_input(&conv, in.byteOrder, source) == 0 && rk_conv_convert(&conv) == 0;
  rk_conv_close(&conv);
  if (!ok) return RecordCodeError(ctx, kCodeConversion);
  // The two zero bytes end the output at out_len, which is counted without them.
  std::memset(static_cast<char*>(out) + conv.out_len, 0, 2);
  result->length = static_cast<int32_t>(conv.out_len);
  return kOk;
}

std::u16string_view Bounded(const char16_t* text) { return U16View(text); }

}  // namespace

extern "C" {

// Admit checks the handle for the call class before the context is touched. RunExport then runs
// the body. A NaN size fails the !(size > 0) test.
DOCFORGE_API int pl_SetFont(PL_HANDLE handle, const FontRequest* request) {
  if (int refused = Admit(handle, CallClass::kSetFont)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    if (!request) return RecordCodeError(ctx, kEmptyPointer);
    if (!(request->size > 0) || !IsWritableNumber(request->size))
      return InvalidTextParameter(ctx, u"FontRequest.size must be a number greater than 0");
    const GraphicsStateRecord* gs = CurrentTextState(ctx);
    // Whether any face was in force is read before SetCurrentFont changes the state.
    const bool no_font = !gs || gs->font_request.face[0] == 0;
    const ErrorCode rc = SetCurrentFont(ctx, *request, kTextUnicode, false, true);
    // Remembered for text shown with no font in force (see ReportNoFace).
    TextDocument& doc = Text(ctx);
    // The face and result are recorded on success, or on failure when no face was in force before.
    // A failed request that replaces a working font leaves the earlier record. The face is copied
    // up to its first NUL, or at most 79 units.
    if (rc == kOk || no_font) {
      doc.refused_font_code = rc;
      doc.refused_face.assign(request->face, std::find(request->face, request->face + 79, u'\0'));
    }
    return rc;
  });
}

DOCFORGE_API int pl_SetTextParas(PL_HANDLE handle, int32_t code, float value) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    if (ErrorCode rc = CheckNumbers(ctx, {value}, kInvalidTextParameter)) return rc;
    return SetTextParam(ctx, code, value);
  });
}

// Only the template's place is set, and no run is flushed. The gap to the run's end becomes a TJ
// adjustment, or breaks the run, when text is next shown. The y value flips once for a downward
// page axis and again for flipped writing.
DOCFORGE_API int pl_TextTo(PL_HANDLE handle, float x, float y) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    if (!IsWritableNumber(x) || !IsWritableNumber(y)) return RecordCodeError(ctx, kInvalidTextParameter);
    GraphicsStateRecord* gs = CurrentTextState(ctx);
    if (!gs) return kOk;
    if (ctx.flags & kYAxisDown) FlipY(ctx, &y);
    if (gs->text.flipped) y = -y;
    TextRunPiece& next = Text(ctx).run.next;
    next.start = next.end = {x, y};
    return kOk;
  });
}

DOCFORGE_API int pl_NextLine(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return NextLine(ctx); });
}

DOCFORGE_API int pl_SetTm(PL_HANDLE handle, float a, float b, float c, float d, float e, float f) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    if (ErrorCode rc = CheckNumbers(ctx, {a, b, c, d, e, f}, kInvalidTextParameter)) return rc;
    GraphicsStateRecord* gs = CurrentTextState(ctx);
    if (!gs) return kOk;
    // The pending run is written under the old matrix before the new one takes effect.
    if (ErrorCode rc = FlushPendingRun(ctx)) return rc;
    if (ctx.flags & kYAxisDown) FlipY(ctx, &f);
    std::array<float, 6> m = {a, b, c, d, e, f};
    SetGsTextMatrix(*CurrentTextState(ctx), m);
    TextDocument& doc = Text(ctx);
    // Later text joins a run only if its matrix is byte-identical to the run's own (SameBytes),
    // and its position restarts at {0, 0}.
    doc.run.incoming.text_matrix = m;
    doc.run.next.start = doc.run.next.end = {0, 0};
    return kOk;
  });
}

DOCFORGE_API int pl_SetCm(PL_HANDLE handle, float a, float b, float c, float d, float e, float f) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // cm values are checked with kInvalidRange, whereas the other text calls use
    // kInvalidTextParameter.
    if (ErrorCode rc = CheckNumbers(ctx, {a, b, c, d, e, f}, kInvalidRange)) return rc;
    // A form's or pattern's coordinates run up whatever the page does (FlipY), and so
    // does its matrix.
    if ((ctx.flags & kYAxisDown) && !(ctx.flags & kInsideDefinition)) {
      // Negating b and c pairs the matrix with the page's y flip, so rotations keep their sense on
      // a downward axis.
      b = -b;
      c = -c;
      GraphicsStateRecord* gs = CurrentTextState(ctx);
      // The page height is read only before this state's first cm, and is kept in flip_height.
      if (gs && gs->cm_count == 0) {
        float width = 0;
        GetPageSize(ctx, &width, &gs->flip_height);
      }
      FlipY(ctx, &f);
    }
    return ConcatMatrix(ctx, {a, b, c, d, e, f});
  });
}

// Directions outside 0 to 2 are refused, and any nonzero flipped means flipped. The document and
// incoming snapshot change only after SetWriteDirection succeeds, so a failure leaves them as they
// were.
DOCFORGE_API int pl_SetWriteDirect(PL_HANDLE handle, int32_t direction, int32_t flipped) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    if (direction < 0 || direction > 2) return InvalidTextParameter(ctx);
    bool flip = flipped != 0;
    if (ErrorCode rc = SetWriteDirection(ctx, direction, flip)) return rc;
    TextDocument& doc = Text(ctx);
    doc.direction = direction;
    doc.flipped = flip;
    doc.run.incoming.direction = direction;
    doc.run.incoming.flipped = flip;
    return kOk;
  });
}

DOCFORGE_API int pl_ShowTextU(PL_HANDLE handle, const char16_t* text) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    if (!text) return RecordCodeError(ctx, kEmptyPointer);
    // The same view serves as both the source text and the shown units.
    const std::u16string_view view = Bounded(text);
    if (ErrorCode rc = RefuseUndrawnGlyphs(ctx, view, kTextUnicode)) return rc;
    return ShowText(ctx, view, view, kTextUnicode, nullptr, 0, {});
  });
}

DOCFORGE_API int pl_ShowTextU2(PL_HANDLE handle, const char16_t* text, const char16_t* shown, int32_t clusterCount,
                               const ClusterRecord* clusters) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // A null clusters pointer is accepted only when clusterCount is zero or less, and the negative
    // case is refused next.
    if (!text || !shown || (clusterCount > 0 && !clusters)) return RecordCodeError(ctx, kEmptyPointer);
    if (clusterCount < 0) return InvalidTextParameter(ctx);
    if (ErrorCode rc = RefuseUndrawnGlyphs(ctx, Bounded(shown), kTextClusters)) return rc;
    return ShowText(ctx, Bounded(text), Bounded(shown), kTextClusters, clusters, clusterCount, {});
  });
}

DOCFORGE_API int pl_ShowTextGI(PL_HANDLE handle, const char16_t* text, int32_t count, const uint32_t* glyphs,
                               int32_t clusterCount, const ClusterRecord* clusters) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    if (!text || !glyphs || (clusterCount > 0 && !clusters)) return RecordCodeError(ctx, kEmptyPointer);
    if (count < 0 || clusterCount < 0) return InvalidTextParameter(ctx);
    std::u16string_view source = Bounded(text);
    for (int32_t i = 0; i < clusterCount; ++i) {
      // Each cluster's starts must lie within the text and the glyph count. Ends are not checked
      // here, and AddTextToRun skips clusters whose ranges fall outside.
      if (clusters[i].textStart > source.size() || clusters[i].glyphStart > count) return InvalidTextParameter(ctx);
    }
    std::u16string ids(static_cast<size_t>(count), u'\0');
    std::vector<uint16_t> advances(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      // Each entry packs a glyph id in the low 16 bits and its advance in the high 16. For
      // example, 0x02580041 gives id 0x41 and advance 600.
      ids[static_cast<size_t>(i)] = static_cast<char16_t>(glyphs[i] & 0xFFFF);
      advances[static_cast<size_t>(i)] = static_cast<uint16_t>(glyphs[i] >> 16);
    }
    if (ErrorCode rc = RefuseUndrawnGlyphs(ctx, ids, kTextGlyphs)) return rc;
    return ShowText(ctx, source, ids, kTextGlyphs, clusters, clusterCount, advances);
  });
}

// Shared by both width exports, which call Admit themselves. The font is selected before the empty
// test, so empty text still selects it and leaves *width unchanged.
int GetStringWidth(PL_HANDLE handle, const char16_t* text, float* width, int32_t mode) {
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    GraphicsStateRecord* gs = CurrentTextState(ctx);
    if (!gs) return kOk;
    if (!text || !width) return RecordCodeError(ctx, kEmptyPointer);
    if (ErrorCode rc = SetCurrentFont(ctx, gs->font_request, mode, Text(ctx).run.incoming.forced, true)) return rc;
    std::u16string_view view = Bounded(text);
    if (view.empty()) return kOk;
    float w = 0;
    if (ErrorCode rc = MeasureText(ctx, view, mode, &w)) return rc;
    *width = w;
    return kOk;
  });
}

DOCFORGE_API int pl_GetStrWidthU(PL_HANDLE handle, const char16_t* text, float* width) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return GetStringWidth(handle, text, width, kTextUnicode);
}

DOCFORGE_API int pl_GetStrWidthU2(PL_HANDLE handle, const char16_t* text, float* width) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  return GetStringWidth(handle, text, width, kTextClusters);
}

DOCFORGE_API int pl_GetCharWidth(PL_HANDLE handle, uint32_t ch, float* width) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    GraphicsStateRecord* gs = CurrentTextState(ctx);
    if (!gs) return kOk;
    if (!width) return RecordCodeError(ctx, kEmptyPointer);
    const TextStateRecord& t = gs->text;
    // A negative horizontal record means no font was selected, and this is reported instead of
    // measuring.
    if (t.selected.record_h < 0) return ReportNoFontSelected(ctx);
    float size = t.font.size;
    float scaling = t.horizontal_scaling.requested;
    uint16_t w = 0;
    bool vertical = false;
    if (ErrorCode rc = MeasureCharAsShown(ctx, static_cast<char16_t>(ch & 0xFFFF), t.text_mode, &w, &vertical, true))
      return rc;
    // Widths are in thousandths of the font size. For example, w = 500 at size 12 gives 6, and 50%
    // scaling makes that 3. A vertical form ignores horizontal scaling.
    float result = w * size * 0.001f;
    if (!vertical) result *= scaling * 0.01f;
    *width = result;
    return kOk;
  });
}

DOCFORGE_API int pl_CodeConv(PL_HANDLE handle, const void* text, const CodeConvParams* params, void* out,
                             CodeConvParams* result) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  // A null out makes the body report only the byte count needed.
  int rc = RunExport(ctx, [&]() -> ErrorCode {
    if (!params || !result) return RecordCodeError(ctx, kEmptyPointer);
    return ConvertTextCode(ctx, text, *params, out, result);
  });
  // Bytes become UTF-16 units, also after a failure.
  if (result) result->length /= 2;
  return rc;
}

DOCFORGE_API int pl_PutEmbOpt(PL_HANDLE handle, const EmbedOptions* options) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // Font names are read only in mode 0 with a positive count, so other calls may pass a null
    // list.
    if (!options || (options->mode == 0 && options->count > 0 && !options->fonts))
      return RecordCodeError(ctx, kEmptyPointer);
    EmbeddingOptions& e = Text(ctx).embedding;
    e.mode = options->mode;
    e.strict = options->strict != 0;
    e.unicode_cmap_for_glyphs = options->unicodeCmapForGlyphs != 0;
    e.symbolic_subset = options->symbolicSubset != 0;
    e.embed_standard14 = options->embedStandard14 != 0;
    if (options->mode == 0) {
      for (int32_t i = 0; i < options->count; ++i) {
        const char16_t* name = options->fonts[i].name;
        size_t n = 0;
        while (n < 79 && name[n]) ++n;
        // Names are appended, so specs from earlier calls remain. Each name is cut at its NUL or
        // after 79 units.
        e.specs.push_back(FontSpec{std::u16string(name, n), 0, 0, 0});
      }
    }
    return kOk;
  });
}

DOCFORGE_API int pl_InitFonts(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return InitEmbedFontList(ctx); });
}

DOCFORGE_API int pl_FinishFonts(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  // This call bypasses RunExport and returns 0 once the handle is non-null.
  if (!handle) return kEmptyPointer;
  DocumentContext& ctx = Context(handle);
  ctx.text->FinishFonts(ctx);
  return 0;
}

DOCFORGE_API int pl_PutMissGlyphOpt(PL_HANDLE handle, int32_t on) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  // Any nonzero value turns the option on.
  Text(Context(handle)).missing_glyph_error = on != 0;
  return 0;
}

DOCFORGE_API int pl_PutEncodeOpt(PL_HANDLE handle, int32_t on) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  if (!handle) return kEmptyPointer;
  Text(Context(handle)).encode_option = on != 0;
  return 0;
}

DOCFORGE_API int pl_GetMissGlyphChar(PL_HANDLE handle, uint16_t* ch) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  // A null pointer is reported through RunExport so that the error is recorded.
  if (!ch) return RunExport(ctx, [&] { return RecordCodeError(ctx, kEmptyPointer); });
  *ch = Text(ctx).missing_char;
  return 0;
}

DOCFORGE_API int pl_GetCurAssignedFont(PL_HANDLE handle, char16_t* name) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  if (!name) return RunExport(ctx, [&] { return RecordCodeError(ctx, kEmptyPointer); });
  const std::u16string& font = Text(ctx).missing_font;
  // The caller's buffer must hold 80 units: up to 79 copied units plus the terminator.
  size_t n = std::min<size_t>(font.size(), 79);
  std::memcpy(name, font.data(), n * sizeof(char16_t));
  name[n] = 0;
  return 0;
}

}  // extern "C"
