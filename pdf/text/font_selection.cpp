#include "text/font_selection.h"

#include <cstring>
#include <vector>

#include "core/document_context.h"
#include "core/error_report.h"
#include "graphics/content_gate.h"
#include "graphics/paint/color_emitters.h"
#include "rktlink.h"
#include "text/font_forms.h"
#include "text/font_names.h"
#include "text/font_service.h"
#include "text/text_document.h"
#include "text/text_state_ops.h"
#include "text/undrawn_glyphs.h"

namespace docforge {
namespace {

bool SameRequest(const FontRequest& a, const FontRequest& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Text with no font in force: a font set on an earlier page, or before this page was
// opened, is not this page's.
constexpr std::u16string_view kNoFontOnThisContent =
    u"no font is selected on this page: each page, form and pattern cell starts without a font, so call pl_SetFont "
    u"on this page (after pl_CreatePage), and after every pl_PopState that ended the font's level, before its text";

std::u16string FaceName(const FontRequest& r) {
  size_t n = 0;
  while (n < 80 && r.face[n]) ++n;
  return std::u16string(r.face, n);
}

// Dash array and width of a decoration line from its type and the font size.
void SetupDecoration(DecorationState& d, float size) {
  if (!d.dash.empty()) return;
  switch (d.type) {
    case 3: case 4: d.dash = {1.5f, 1.5f}; break;
    case 5: case 6: d.dash = {3.75f, 1.5f}; break;
    case 7: case 8: d.dash = {3.75f, 1.5f, 1.5f, 1.5f}; break;
    default: break;
  }
  bool thick = d.type == 4 || d.type == 6 || d.type == 8 || d.type == 10;
  d.width = (thick ? 0.1f : 0.05f) * size;
  d.phase = 0;
}

ErrorCode ApplyFontRequest(DocumentContext& ctx, GraphicsStateRecord& gs, const FontRequest& request) {
  FontState& f = gs.text.font;
  f.request = request;
  for (int i = 0; i < 3; ++i) {
    DecorationState& d = f.decorations[static_cast<size_t>(i)];
    const PL_Decoration& in = request.decorations[i];
    d.type = in.type;
    d.width = in.width;
    d.color_mode = in.colorMode;
    std::memcpy(d.color.data(), in.color, sizeof in.color);
  }
  f.size = request.size;
  f.encoding = 7;
  TextDocument& doc = Text(ctx);
  std::u16string name = FaceName(request);
  auto it = doc.languages.find(name);
  if (it != doc.languages.end()) {
    f.language = it->second;
    return kOk;
  }
  if (name.empty()) return kOk;  // SelectFont reports the empty name
  int32_t language = kWestern;
  if (ErrorCode rc = DetectFontLanguage(ctx, name, request.weight, request.flags & PL_FONT_ITALIC, &language))
    return rc;
  doc.languages[name] = language;
  CurrentTextState(ctx)->text.font.language = language;
  return kOk;
}

// A request without a face name: the caller's own (3014), or the state's when text is
// shown with no font selected, after a refused pl_SetFont with that refusal's code.
ErrorCode ReportNoFace(DocumentContext& ctx, bool for_text) {
  if (!for_text) return RecordReasonError(ctx, kEmptyFontName, u"FontRequest.face is empty: give a face's family name");
  const TextDocument& doc = Text(ctx);
  if (doc.refused_font_code != kOk)
    return RecordReasonError(ctx, doc.refused_font_code,
                             u"no font is selected: pl_SetFont refused \"" + doc.refused_face +
                                 u"\"; show text after a pl_SetFont that succeeds");
  return RecordReasonError(ctx, kEmptyFontName, kNoFontOnThisContent);
}

// What a listed face's refusal adds to the font service's message, which names the
// operation that failed.
constexpr std::u16string_view kListedFaceUnusable =
    u"the face is installed, but the font service cannot read what the face needs from its font file (damaged, "
    u"or changed since it was installed): nothing of the face was written. Show the text in another face, or "
    u"install the font again";

// Whether `rc`, a selection's failure, refuses the face itself: the font service cannot
// give it (not listed, its file unusable, a query on it failing) or it has no outlines.
// Such a refusal leaves the document as it was; a listed face's message gets the reason.
bool ExplainFaceRefusal(DocumentContext& ctx, ErrorCode rc, std::u16string_view name, bool cannot_draw) {
  if (cannot_draw) return true;
  // No face named: text shown with no font in force, which says so and counts.
  if (name.empty() || rc < kFontNotFound || rc > kFontStyleNotFound) return false;
  // A font file the system could not open or read fails the call like any file on the
  // way to the disk: another face would change the page.
  if (Text(ctx).font_file_error != 0) return false;
  if (!FaceListed(name)) return rc == kFontNotFound;
  if (rc != kFontStyleNotFound)
    ctx.last_message = FormatMessageText(u"%ls\n%ls", {ctx.last_message, kListedFaceUnusable});
  return true;
}

}  // namespace

ErrorCode ReportNoFontSelected(DocumentContext& ctx) { return ReportNoFace(ctx, true); }

namespace {

// A TrueType face's program is read from its file when the document closes: a face
// whose tables no subset can be made from (a loca table shorter than its glyph count)
// would fail there, with its text already on pages. So the first selection of a face
// that may be embedded makes its program of .notdef and its last glyph, which the font
// service reads from the same tables, and a face that cannot give it is refused now. The
// program, whose glyph-indexed tables keep every glyph's place, is kept for a file that
// changes or goes before the close.
ErrorCode CheckFaceProgram(DocumentContext& ctx, int32_t record) {
  TextDocument& doc = Text(ctx);
  if (record < 0 || static_cast<size_t>(record) >= doc.fonts.size()) return kOk;
  const FontRecord& r = doc.fonts[static_cast<size_t>(record)];
  const bool may_embed = r.font_kind == kKindNotEmbedded || r.font_kind == kKindToSubset ||
                         r.font_kind == kKindSubset || r.font_kind == kKindSubsetRequested;
  if (r.font_type_code != zuf::FS_KIND_TRUETYPE || !may_embed || doc.notdef_programs.count(r.font_key)) return kOk;
  const FontKey key = r.font_key;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic != 0, &info)) return rc;
  const int count = info->FS_GetGlyphCount();
  const std::vector<uint16_t> glyphs = {0, static_cast<uint16_t>(count > 1 && count <= 0x10000 ? count - 1 : 0)};
  std::vector<uint8_t> program;
  if (ErrorCode rc = QueryTrueTypeProgram(ctx, *info, key.name, glyphs, &program)) return rc;
  doc.notdef_programs.emplace(key, std::move(program));
  return kOk;
}

int32_t SelectorFor(DocumentContext& ctx, int32_t kind, int32_t text_mode, bool forced) {
  if (!forced && kind == kKindToSubset) return 1;
  if (!forced && kind == kKindIdentityRequested) return 2;
  if (text_mode == kTextGlyphs) return Text(ctx).embedding.unicode_cmap_for_glyphs ? 1 : 2;
  return 0;
}

// The request's colour modes: 4096 RGB, 4098 CMYK, anything else gray.
ErrorCode EmitColor(DocumentContext& ctx, bool fill, int32_t mode, const float* c) {
  if (!CurrentTextState(ctx)) return kOk;
  PaintSide side = fill ? PaintSide::kFill : PaintSide::kStroke;
  if (mode == kDeviceRGB) return EmitRGB(ctx, side, c[0], c[1], c[2]);
  if (mode == kDeviceCMYK) return EmitCMYK(ctx, side, c[0], c[1], c[2], c[3]);
  return EmitGray(ctx, side, c[0]);
}

}  // namespace

ErrorCode EmitTextColor(DocumentContext& ctx, int32_t mode, const float* c) {
  if (ErrorCode rc = EmitColor(ctx, true, mode, c)) return rc;
  return EmitColor(ctx, false, mode, c);
}

ErrorCode EmitStrokeColor(DocumentContext& ctx, int32_t mode, const float* c) { return EmitColor(ctx, false, mode, c); }

ErrorCode SetCurrentFont(DocumentContext& ctx, const FontRequest& request, int32_t text_mode, bool forced,
                         bool store, bool write_color) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  TextDocument& doc = Text(ctx);
  // Text shown passes the state's own request: equal to itself, and already the
  // incoming one when their numbers agree, so each character copies and compares nothing.
  const bool own = &request == &gs->font_request;
  // `equal_to_state`: the request is, byte for byte, the state's, so the state's number
  // names it too (a run begun from a copy of the request then still compares numbers).
  auto store_request = [&](bool equal_to_state) {
    if (!store) return;
    RunSnapshot& incoming = doc.run.incoming;
    const GraphicsStateRecord* now = CurrentTextState(ctx);
    const uint64_t serial =
        now && (&request == &now->font_request || equal_to_state) ? now->font_request_serial : 0;
    if (serial == 0 || !incoming.has_request || incoming.request_serial != serial) {
      incoming.request = request;
      incoming.request_serial = serial;
    }
    incoming.has_request = true;
    incoming.forced = forced ? 1 : 0;
  };
  if (gs->text.has_request && gs->text.text_mode == text_mode && (own || SameRequest(gs->font_request, request))) {
    store_request(true);
    if (request.flags & PL_FONT_KEEP_COLORS) return gs->text.last_selection;
    return write_color ? EmitTextColor(ctx, request.colorMode, request.color) : kOk;
  }
  // Text still pending was shown in the font in force until now: it is written before
  // this request takes the state, so that nothing written for the request (its colour)
  // writes that text and puts the earlier font back.
  if (ErrorCode rc = FlushPendingTextRun(ctx)) return rc;
  gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  // A request that selects no font leaves the font in force: later text is shown in it,
  // not refused again for a face the caller was already told is missing.
  const FontRequest kept_request = gs->font_request;
  const uint64_t kept_serial = gs->font_request_serial;
  const TextStateRecord kept_text = gs->text;
  const ErrorCode first_before = ctx.first_error;
  const RegistrationMark registered = MarkRegistrations(ctx);
  if (!own) gs->font_request = request;
  gs->font_request_serial = ++doc.last_request_serial;
  gs->text.has_request = true;
  gs->text.text_mode = text_mode;
  ErrorCode rc = ApplyFontRequest(ctx, *gs, request);
  int32_t kind = kKindNotEmbedded;
  std::u16string name = FaceName(request);
  if (rc == kOk && name.empty()) rc = ReportNoFace(ctx, own);
  bool cannot_draw = false;
  if (rc == kOk && !name.empty())
    rc = RefuseFaceWithoutOutlines(ctx, name, request.weight, request.flags & PL_FONT_ITALIC, &cannot_draw);
  if (rc == kOk && !name.empty() && !forced)
    rc = ResolveFontKind(ctx, name, request.weight, request.flags & PL_FONT_ITALIC, text_mode, 0, &kind);
  if (rc == kOk)
    rc = SelectFont(ctx, false, SelectorFor(ctx, forced ? kKindNotEmbeddable : kind, text_mode, forced), 0,
                    text_mode, forced);
  if (rc == kOk) {
    const SelectedFont& sel = CurrentTextState(ctx)->text.selected;
    rc = CheckFaceProgram(ctx, sel.record_h);
    if (rc == kOk) rc = CheckFaceProgram(ctx, sel.record_v);
  }
  // A selection refused gives back the forms it registered before the step that failed:
  // nothing of the face stays to be written at the close.
  if (rc) TakeBackRegistrations(ctx, registered);
  const bool face_refused = rc && ExplainFaceRefusal(ctx, rc, name, cannot_draw);
  if (rc == kOk) {
    // Only a request that selects a font reaches the pending run: a refused one would
    // fail every later flush of the run.
    store_request(false);
    if (write_color && !(request.flags & PL_FONT_KEEP_COLORS))
      rc = EmitTextColor(ctx, request.colorMode, request.color);
  }
  // A face refused has written nothing: the document is as it was, so the caller may
  // choose another face without the close counting the refusal against the file. The
  // code stays the last one, with its message.
  if (face_refused) UncountSince(ctx, first_before);
  if (GraphicsStateRecord* now = CurrentTextState(ctx)) {
    if (rc && !own) {
      now->font_request = kept_request;
      now->font_request_serial = kept_serial;
      now->text = kept_text;
    } else {
      now->text.last_selection = rc;
      // A failed selection is tried again by the next request, even an equal one.
      if (rc) now->text.has_request = false;
    }
  }
  return rc;
}

ErrorCode SelectFont(DocumentContext& ctx, bool emit, int32_t selector, uint8_t group, int32_t text_mode,
                     bool forced) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  FontState& f = gs->text.font;
  std::u16string name = FaceName(f.request);
  if (name.empty()) return RecordReasonError(ctx, kEmptyFontName, kNoFontOnThisContent);
  if (f.language < 0 || f.language > 4) return RecordCodeError(ctx, kInvalidLanguageType);
  int32_t cmap_kind;
  int32_t e = f.encoding;
  if (f.language != kJapanese ? (e >= 5 && e <= 8) : (e >= 2 && e <= 8)) cmap_kind = 1;
  else if (f.language != kJapanese ? e == 0 : (e == 0 || e == 1)) cmap_kind = 0;
  else return RecordCodeError(ctx, kInvalidEncoding);
  if (selector >= 1 && selector <= 4) cmap_kind = 2;
  for (DecorationState& d : f.decorations) SetupDecoration(d, f.request.size);
  bool italic = f.request.flags & PL_FONT_ITALIC;
  int32_t weight = f.request.weight;
  SelectedFont sel;
  sel.forced = forced ? 1 : 0;
  if (ErrorCode rc = QueryFaceStyle(ctx, name, italic, weight, &sel.style)) return rc;
  std::string base;
  if (ErrorCode rc = ConvertFontName(ctx, name, italic, weight, f.language, &base)) return rc;
  FontForm form{f.language, cmap_kind, name, base, weight, static_cast<uint8_t>(italic), group, text_mode};
  float size = f.request.size;
  if (f.request.flags & PL_FONT_SUPERSCRIPT) {
    size *= 0.656f;
    sel.rise = 0.26f * size;
  } else if (f.request.flags & PL_FONT_SUBSCRIPT) {
    size *= 0.656f;
    // Below the baseline: a subscript's rise is negative.
    sel.rise = -0.056f * size;
  }
  f.size = size;
  TextDocument& doc = Text(ctx);
  auto decide_kind = [&](int32_t record) -> ErrorCode {
    FontRecord& r = doc.fonts[static_cast<size_t>(record)];
    if (r.font_kind != kKindUndecided) return kOk;
    int32_t kind = kKindNotEmbeddable;
    if (!forced) {
      if (ErrorCode rc = ResolveFontKind(ctx, name, weight, italic, text_mode, selector, &kind)) return rc;
    }
    doc.fonts[static_cast<size_t>(record)].font_kind = kind;
    return kOk;
  };
  if (gs->text.writing_direction == 1) {
    bool vertical_glyphs = false;
    if (ErrorCode rc = QueryVerticalGlyphs(ctx, name, italic, weight, &vertical_glyphs)) return rc;
    if (vertical_glyphs && f.language != kWestern) {
      FontForm vform = form;
      vform.base_font = "@" + base;
      if (ErrorCode rc = RegisterFontForm(ctx, sel, true, vform, &sel.record_v)) return rc;
      if (ErrorCode rc = decide_kind(sel.record_v)) return rc;
      sel.flags |= kVerticalFormExists;
      sel.style |= kStyleVerticalRegistered;
    }
  }
  if (ErrorCode rc = RegisterFontForm(ctx, sel, false, form, &sel.record_h)) return rc;
  if (ErrorCode rc = decide_kind(sel.record_h)) return rc;
  sel.base_font = base;
  gs = CurrentTextState(ctx);
  gs->text.selected = sel;
  if (emit && !(sel.flags & kVerticalFormExists)) {
    if (ErrorCode rc = EmitFontSelection(ctx, false)) return rc;
  }
  return kOk;
}

ErrorCode EmitFontSelection(DocumentContext& ctx, bool vertical) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  SelectedFont& sel = gs->text.selected;
  int32_t slot = vertical ? sel.slot_v : sel.slot_h;
  int32_t record = vertical ? sel.record_v : sel.record_h;
  if (slot < 0 || record < 0) return kOk;
  if (vertical) sel.flags |= kVerticalFormInUse;
  else sel.flags &= ~kVerticalFormInUse;
  float rise = sel.rise;
  float size = gs->text.font.size;
  int32_t resource = ctx.current_target()->resources.fonts[static_cast<size_t>(slot)].font_index;
  // A form's text without a rise of its own (a superscript's shift is one) keeps its
  // placement's.
  if (rise != 0 || !PlacementGives(gs->text, kParamRise)) {
    if (ErrorCode rc = PutTextRise(ctx, rise)) return rc;
  }
  if (ErrorCode rc = PutFont(ctx, resource, size)) return rc;
  Text(ctx).fonts[static_cast<size_t>(record)].used = 1;
  return kOk;
}

ErrorCode SetWriteDirection(DocumentContext& ctx, int32_t direction, bool flipped) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  if (gs->text.flipped != flipped) {
    SetGsTextMatrix(*gs, {1, 0, 0, -1, 0, 0});
    gs->text.flipped = flipped;
  }
  if (gs->text.writing_direction == direction) return kOk;
  gs->text.writing_direction = direction;
  if (!gs->text.has_request) return kOk;
  FontRequest request = gs->text.font.request;
  std::u16string name = FaceName(request);
  if (name.empty()) return kOk;
  int32_t kind = kKindNotEmbedded;
  if (ErrorCode rc = ResolveFontKind(ctx, name, request.weight, request.flags & PL_FONT_ITALIC, 0, 0, &kind)) return rc;
  int32_t selector = kind == kKindToSubset ? 1 : kind == kKindIdentityRequested ? 2 : 0;
  return SelectFont(ctx, false, selector, 0, kTextUnicode, false);
}

ErrorCode ConvertFontName(DocumentContext& ctx, const std::u16string& name, bool italic, int32_t weight,
                          int32_t language, std::string* out) {
  TextDocument& doc = Text(ctx);
  ConvertedNameKey key{language, name, weight, static_cast<uint8_t>(italic)};
  auto it = doc.converted_names.find(key);
  if (it != doc.converted_names.end()) {
    *out = it->second;
    return kOk;
  }
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, name, weight, italic, &info)) return rc;
  int32_t type = 0;
  if (ErrorCode rc = QueryFontType(ctx, *info, name, &type)) return rc;
  std::string result;
  if (ErrorCode rc = QueryPostScriptName(ctx, *info, name, &result)) return rc;
  if (result.empty() && type == zuf::FS_KIND_TRUETYPE) {
    std::u16string family;
    if (ErrorCode rc = QueryFamilyName(ctx, *info, name, &family)) return rc;
    bool narrow = true;
    for (char16_t c : family) narrow = narrow && c < 0x100;
    if (narrow) {
      for (char16_t c : family) result += static_cast<char>(c);
    } else {
      static constexpr const char* kEncodings[] = {"Shift_JIS", "ISO8859-1", "GBK-EUC-H", "ETen-B5-H", "KSC-EUC-H"};
      const char* target = language >= 1 && language <= 4 ? kEncodings[language] : kEncodings[0];
      rk_converter conv{};
      char bytes[81] = {};
      bool ok = rk_conv_open(&conv, 0, target) == 0;
      if (ok) {
        ok = rk_conv_set_input(&conv, 0, "ISO-10646-UCS-2") == 0;
        conv.in = family.data();
        conv.in_len = family.size() * 2;
        conv.out = bytes;
        conv.out_cap = 80;
        ok = ok && rk_conv_convert(&conv) == 0;
        rk_conv_close(&conv);
      }
      // A family the language's encoding cannot hold (a damaged name table gives any
      // characters) still names its face: the name is spelled in ASCII instead.
      if (ok && conv.out_len > 0) result.assign(bytes, conv.out_len);
      else result = AsciiFontName(family);
    }
    int w = 0;
    bool i = false;
    info->FS_GetFontStyle(&w, &i);
    AppendStyleSuffix(result, w, i);
  }
  result = SanitizePdfFontName(result);
  // A face without any name (no PostScript name, an empty family) is still named.
  if (result.empty()) result = AsciiFontName({});
  doc.converted_names[key] = result;
  *out = result;
  return kOk;
}

}  // namespace docforge
