// Writing a text run: each character is encoded for the font form that serves it (glyph
// indices, one-byte WinAnsi codes, or CIDs of a predefined CMap), recorded in its
// FontRecord, and the segments are written as Tj or TJ with the text state around them.
#include <cmath>
#include <map>
#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/serializer.h"
#include "core/text_encoding.h"
#include "graphics/content_gate.h"
#include "graphics/paint/line_style.h"
#include "text/eudc_switch.h"
#include "text/font_forms.h"
#include "text/font_selection.h"
#include "text/font_service.h"
#include "text/shared_glyph_codes.h"
#include "text/text_run.h"
#include "text/text_state_ops.h"

namespace docforge {
namespace {

constexpr int32_t kOpShowArray = 108;
constexpr size_t kCidChunk = 241;

// One piece's share of a segment: the units [from, to) of a run piece's text, read in
// place with their advances and cluster texts, and the TJ number before them.
struct SegmentPiece {
  std::u16string_view text;  // the run piece's units
  const PieceExtras* extras = nullptr;
  size_t from = 0, to = 0;
  int32_t adjustment = 0;
};

// Which form writes a character.
enum class FormClass { kRun, kIdentity, kEudc };

// Characters written together: one form, one orientation, one EUDC face.
struct Segment {
  FormClass form = FormClass::kRun;
  bool vertical_form = false;
  EudcFace eudc;
  uint8_t type1_group = 0;        // the code group of a Type 1 face that holds the characters
  std::array<float, 2> start{};  // text point of the first character
  std::vector<SegmentPiece> pieces;
  size_t count = 0;
  bool SameForm(const Segment& o) const {
    return form == o.form && vertical_form == o.vertical_form && eudc.name == o.eudc.name &&
           eudc.weight == o.eudc.weight && eudc.italic == o.eudc.italic && type1_group == o.type1_group;
  }
};

void AfterFirstCharacter(FontRecord& r) {
  if (r.font_kind == kKindToSubset || r.font_kind == kKindSubsetRequested) r.font_kind = kKindSubset;
  if (r.font_kind == kKindIdentityRequested || r.font_kind == kKindIdentityUnicode) r.font_kind = kKindEncodedNoProgram;
}

bool IsDeviceColor(int32_t kind) { return kind == kDeviceGray || kind == kDeviceRGB || kind == kDeviceCMYK; }

int32_t CurrentRecordIndex(GraphicsStateRecord& gs) {
  const SelectedFont& s = gs.text.selected;
  return (s.flags & kVerticalFormExists) && s.record_v >= 0 ? s.record_v : s.record_h;
}

// The character through whose code a Type 1 record's face shows glyph index `glyph`.
// Where the glyph's cluster is one other character that the face shows with the same
// glyph (Δ and ∆ both name "Delta"), that character, so that each keeps a code of its own
// and reads back as itself; else the character the glyph's name stands for.
ErrorCode Type1GlyphCharacter(DocumentContext& ctx, int32_t ri, uint16_t glyph, const std::u16string* cluster_text,
                              char16_t* c, bool* missing) {
  const FontKey key = Text(ctx).fonts[static_cast<size_t>(ri)].font_key;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic, &info)) return rc;
  if (ErrorCode rc = QueryGlyphCharacter(ctx, *info, key.name, glyph, c, missing)) return rc;
  if (*missing || !cluster_text || cluster_text->size() != 1 || (*cluster_text)[0] == *c) return kOk;
  // The face may lack the cluster's character: it is asked without being reported.
  const char16_t pair[2] = {*c, (*cluster_text)[0]};
  uint8_t codes[2] = {}, groups[2] = {};
  if (info->FS_GetType1CharacterCode(pair, 2, false, nullptr, codes, groups) != 0) return kOk;
  std::map<uint8_t, std::string> names[2];
  for (int k = 0; k < 2; ++k) {
    if (ErrorCode rc = QueryType1GroupNames(ctx, *info, key.name, groups[k], &names[k])) return rc;
  }
  auto own = names[0].find(codes[0]), other = names[1].find(codes[1]);
  if (own != names[0].end() && other != names[1].end() && own->second == other->second) *c = pair[1];
  return kOk;
}

// How a Type 1 record's face shows glyph index `glyph` by id: the code and group that
// draw it and the text that code stands for.
struct Type1Glyph {
  char16_t character = 0;  // the character whose code shows it; 0 when no character reaches it
  bool missing = false;    // no code draws the glyph or its .notdef: code 0, left out
  bool own_code = true;    // the code is the character's or the glyph's own
  uint8_t code = 0, group = 0;
  std::u16string text;     // what the code stands for; empty for nothing
  uint16_t drawn = 0;      // the glyph the code draws: the glyph shown, or .notdef for one the face lacks
};

// The code of a glyph shown by id with its cluster text (null without one). The code of a
// character, or of a glyph no character reaches, stands for its character or its name's
// text wherever it is shown; a glyph shown for other text takes a code of its own for that
// text, so that every code reads back as one text.
ErrorCode ShowType1Glyph(DocumentContext& ctx, int32_t ri, uint16_t glyph, const std::u16string* cluster_text,
                         Type1Glyph* out) {
  *out = Type1Glyph{};
  out->drawn = glyph;
  char16_t shown = 0;
  bool unreachable = false;
  if (ErrorCode rc = Type1GlyphCharacter(ctx, ri, glyph, cluster_text, &shown, &unreachable)) return rc;
  const FontKey key = Text(ctx).fonts[static_cast<size_t>(ri)].font_key;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic, &info)) return rc;
  if (!unreachable) {
    out->character = shown;
    if (ErrorCode rc = QueryType1Code(ctx, *info, key.name, shown, &out->code, &out->group, &out->missing)) return rc;
    out->text.assign(1, shown);
  } else {
    if (ErrorCode rc = QueryType1GlyphCode(ctx, *info, key.name, glyph, &out->code, &out->group, &out->missing))
      return rc;
    // Without a cluster the glyph's name says what it stands for, if anything.
    if (!out->missing) {
      if (ErrorCode rc = QueryGlyphText(ctx, *info, key.name, glyph, &out->text)) return rc;
    }
  }
  if (out->missing || out->code == 0) {
    // A glyph the face lacks draws its .notdef, by a code that reads back as the cluster.
    *out = Type1Glyph{0, true, true, 0, 0, {}};
    if (!cluster_text || cluster_text->empty()) return kOk;
    if (ErrorCode rc = QueryType1NotdefCode(ctx, *info, key.name, *cluster_text, &out->code, &out->group)) return rc;
    if (out->code == 0) return kOk;
    *out = Type1Glyph{0, false, false, out->code, out->group, *cluster_text, 0};
    return kOk;
  }
  if (!cluster_text || *cluster_text == out->text) return kOk;
  uint8_t code = 0, group = 0;
  const int rc = info->FS_GetType1GlyphTextCode(glyph, cluster_text->data(), static_cast<int>(cluster_text->size()),
                                                &code, &group);
  if (rc == zuf::FS_ERR_MISSING_GLYPH) {
    // No code is left for the text: the glyph is shown as one the face lacks.
    RecordMissingGlyph(ctx, glyph, key.name);
    *out = Type1Glyph{0, true, true, 0, 0, {}};
    return kOk;
  }
  if (rc != 0) return ReportFontError(ctx, kFontType1CharCode, key.name, *info);
  out->own_code = false;
  out->code = code;
  out->group = group;
  out->text = *cluster_text;
  return kOk;
}

// The code a glyph form wrote `unit` with before (EncodeUnit's first step); false for a
// unit it has not written.
inline bool KnownCode(const FontRecord& r, char16_t unit, uint32_t* code) {
  const uint32_t* known = r.unicode_codes.Find(unit);
  if (!known || *known == 0) return false;
  *code = *known - 1;
  return true;
}

// Encodes one unit for record `ri`: its code bytes and whether codes are two bytes.
ErrorCode EncodeUnit(DocumentContext& ctx, int32_t ri, FontSubtype subtype, char16_t unit, int32_t mode,
                     uint16_t advance, const std::u16string* cluster_text, std::string* bytes, bool* two_byte) {
  TextDocument& doc = Text(ctx);
  FontRecord* r = &doc.fonts[static_cast<size_t>(ri)];
  if (mode == kTextUnicode && IsGlyphFormKind(r->font_kind)) {
    // A character written before in this record: its code, and nothing else to record.
    uint32_t known = 0;
    if (subtype != FontSubtype::kType1 && KnownCode(*r, unit, &known)) {
      *two_byte = true;
      bytes->push_back(static_cast<char>(known >> 8));
      bytes->push_back(static_cast<char>(known & 0xFF));
      AfterFirstCharacter(*r);
      return kOk;
    }
  }
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, r->font_key.name, r->font_key.weight, r->font_key.italic, &info)) return rc;
  r = &doc.fonts[static_cast<size_t>(ri)];
  uint32_t code = 0;
  if (subtype == FontSubtype::kType1 && mode == kTextGlyphs) {
    Type1Glyph g;
    if (ErrorCode rc = ShowType1Glyph(ctx, ri, unit, cluster_text, &g)) return rc;
    code = g.code;
    *two_byte = false;
    r = &doc.fonts[static_cast<size_t>(ri)];
    // A glyph the face lacks is left out, as a lacking character is.
    if (g.missing) {
      AfterFirstCharacter(*r);
      return kOk;
    }
    bytes->push_back(static_cast<char>(g.code));
    // A code whose character is 0 gets no ToUnicode entry of its own; one that stands
    // for more than its character keeps its text.
    r->code_to_unicode.try_emplace(code, g.text.size() == 1 ? g.text[0] : u'\0');
    if (g.text.size() > 1 || (!g.text.empty() && g.character == 0)) r->code_texts.try_emplace(code, g.text);
    // The record of the glyph's group keeps its width for the /Widths array: a
    // character's own code by the character, any other by the glyph.
    uint16_t width = 0;
    if (g.group == r->type1_group && g.own_code && g.character != 0) {
      if (ErrorCode rc = MeasureChar(ctx, ri, g.character, false, &width)) return rc;
    } else if (g.group == r->type1_group) {
      // .notdef drawn for a glyph the face lacks has the font's missing width, as for a character.
      width = static_cast<uint16_t>(r->default_width);
      if (g.drawn != 0) {
        if (ErrorCode rc = QueryGlyphWidth(ctx, *info, r->font_key.name, g.drawn, &width)) return rc;
      }
      r = &doc.fonts[static_cast<size_t>(ri)];
      r->used_codes.try_emplace(code, UsedCode{unit, code, width});
    }
  } else if (subtype == FontSubtype::kType1) {
    uint8_t c8 = 0, group = 0;
    bool missing = false;
    if (ErrorCode rc = QueryType1Code(ctx, *info, r->font_key.name, unit, &c8, &group, &missing)) return rc;
    code = c8;
    *two_byte = false;
    r = &doc.fonts[static_cast<size_t>(ri)];
    // A character the face lacks is drawn as its .notdef by a code that reads back as
    // the character; with no code left it is left out, as code 0 would read back as
    // U+0000 in pdf.js and advance by nothing.
    if (code == 0) {
      AfterFirstCharacter(*r);
      return kOk;
    }
    bytes->push_back(static_cast<char>(c8));
    r->code_to_unicode.try_emplace(code, unit);
    // A display string's cluster may stand for more than its character.
    if (cluster_text) r->code_texts.try_emplace(code, *cluster_text);
    uint16_t width = 0;
    if (group == r->type1_group) {
      if (ErrorCode rc = MeasureChar(ctx, ri, unit, false, &width)) return rc;
    }
  } else if (mode == kTextGlyphs || IsGlyphFormKind(r->font_kind)) {
    uint16_t glyph = unit;
    bool found = true;
    if (mode != kTextGlyphs) {
      // A column's form shows the face's vertical glyphs (rotated brackets, the long
      // vowel mark down the column) where the face has them.
      const bool vertical = r->vertical != 0;
      bool missing = false;
      if (ErrorCode rc = QueryGlyphIndex(ctx, *info, r->font_key.name, unit, vertical, &glyph, &missing)) return rc;
      found = !missing;
      uint8_t byte = 0;
      if (missing && r->charset_class == 2 && ToWinAnsi(unit, &byte)) {
        if (ErrorCode rc = QueryGlyphIndex(ctx, *info, r->font_key.name, byte, vertical, &glyph, &missing))
          return rc;
      }
    }
    r = &doc.fonts[static_cast<size_t>(ri)];
    code = mode == kTextUnicode ? GlyphCodeFor(*r, *info, glyph, unit)
           : cluster_text      ? ClusterCodeFor(*r, *info, glyph, *cluster_text)
                               : glyph;
    *two_byte = true;
    bytes->push_back(static_cast<char>(code >> 8));
    bytes->push_back(static_cast<char>(code & 0xFF));
    r->code_to_unicode.try_emplace(code, mode == kTextUnicode ? unit : glyph);
    uint16_t width = advance;
    if (mode != kTextGlyphs) {
      // A missing glyph is written as glyph 0 with the font's missing width.
      // Only this query's own failure counts, never one an earlier call recorded.
      const ErrorCode width_rc = QueryCharWidth(ctx, *info, r->font_key.name, unit, false, &width);
      if (width_rc != kOk) {
        width = r->default_width;
        found = false;
      }
      if (width_rc == kFontCharWidth) return kFontCharWidth;
    }
    r = &doc.fonts[static_cast<size_t>(ri)];
    if (width != r->default_width) r->used_codes.try_emplace(code, UsedCode{unit, code, width});
    // The code of a character stays what it is now (GlyphCodeFor keeps the first
    // character of a glyph at the glyph and further ones at their own code), and the
    // entries above are made: the next time only the code is needed. Characters that
    // were missing or failed are asked again each time, as their reports require.
    if (mode == kTextUnicode && found) {
      if (uint32_t* slot = r->unicode_codes.At(unit)) *slot = code + 1;
    }
    // Glyphs advance down a column by their given advance, which the font must say too.
    if (r->vertical && mode == kTextGlyphs && advance != 1000) r->vertical_advances.emplace(code, advance);
  } else if (subtype == FontSubtype::kTrueType) {
    uint8_t byte = 0;
    ToWinAnsi(unit, &byte);
    code = byte;
    *two_byte = false;
    bytes->push_back(static_cast<char>(byte));
    r->code_to_unicode.try_emplace(code, unit);
    uint16_t width = 0;
    if (ErrorCode rc = MeasureChar(ctx, ri, unit, false, &width)) return rc;
  } else {
    // Predefined Unicode CMap: the code is the UTF-16 unit, the CID its CMap value.
    code = unit;
    *two_byte = true;
    bytes->push_back(static_cast<char>(unit >> 8));
    bytes->push_back(static_cast<char>(unit & 0xFF));
    r->code_to_unicode.try_emplace(code, unit);
    uint16_t width = 0;
    if (ErrorCode rc = MeasureChar(ctx, ri, unit, r->vertical, &width)) return rc;
  }
  AfterFirstCharacter(doc.fonts[static_cast<size_t>(ri)]);
  return kOk;
}

// The document's segment buffers for one writing, given back empty with their room: a
// writing within a writing finds them taken and works in buffers of its own.
class BorrowedBuffers {
 public:
  explicit BorrowedBuffers(SegmentBuffers& home) : home_(home), own_(std::move(home)) {}
  ~BorrowedBuffers() {
    own_.codes.clear();
    own_.tokens.clear();
    own_.piece_ends.clear();
    own_.space_ends.clear();
    own_.spaces.clear();
    own_.numbers.clear();
    home_ = std::move(own_);
  }
  BorrowedBuffers(const BorrowedBuffers&) = delete;
  BorrowedBuffers& operator=(const BorrowedBuffers&) = delete;
  SegmentBuffers* operator->() { return &own_; }
  SegmentBuffers& operator*() { return own_; }

 private:
  SegmentBuffers& home_;
  SegmentBuffers own_;
};

// The codes of a segment whose every unit the record wrote before, by the record's
// table, with where each piece and its spaces end; false, with the buffers left empty,
// when any unit is new to it.
[[gnu::noinline]] bool KnownCodes(const FontRecord& r, const Segment& seg, SegmentBuffers& b) {
  b.codes.resize(2 * seg.count);
  b.piece_ends.resize(seg.pieces.size());
  b.space_ends.resize(seg.pieces.size());
  char* out = b.codes.data();
  size_t at = 0;
  for (size_t s = 0; s < seg.pieces.size(); ++s) {
    const SegmentPiece& piece = seg.pieces[s];
    for (size_t i = piece.from; i < piece.to; ++i) {
      const char16_t unit = piece.text[i];
      uint32_t code = 0;
      if (!KnownCode(r, unit, &code) || at + 2 > b.codes.size()) {
        b.codes.clear();
        b.piece_ends.clear();
        b.space_ends.clear();
        b.spaces.clear();
        return false;
      }
      out[at] = static_cast<char>(code >> 8);
      out[at + 1] = static_cast<char>(code & 0xFF);
      at += 2;
      if (unit == u' ') b.spaces.push_back(at);
    }
    b.piece_ends[s] = at;
    b.space_ends[s] = b.spaces.size();
  }
  b.codes.resize(at);
  return true;
}

ErrorCode WriteSegmentStrings(DocumentContext& ctx, const Segment& seg, int32_t mode) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  TextStateRecord& t = gs->text;
  bool vertical = seg.vertical_form && (t.selected.flags & kVerticalFormExists) && t.selected.record_v >= 0;
  int32_t ri = vertical ? t.selected.record_v : t.selected.record_h;
  if (ri < 0) return kOk;
  // Tc's sign and the matrix's rotation follow the form the segment is written in.
  if (vertical) t.selected.flags |= kVerticalFormInUse;
  else t.selected.flags &= ~kVerticalFormInUse;
  // A parameter a form leaves to its placement is not written.
  auto own = [&ctx](TextParamBit bit) { return !PlacementGives(CurrentTextState(ctx)->text, bit); };
  if (seg.count > 1 && own(kParamCharSpacing)) {
    if (ErrorCode rc = PutCharSpacing(ctx, t.char_spacing.requested)) return rc;
  }
  if (own(kParamHorizScaling)) {
    if (ErrorCode rc = PutHorizScaling(ctx, CurrentTextState(ctx)->text.horizontal_scaling.requested)) return rc;
  }
  if (own(kParamLeading)) {
    if (ErrorCode rc = PutLeading(ctx, CurrentTextState(ctx)->text.leading.requested)) return rc;
  }
  if (own(kParamRenderMode)) {
    if (ErrorCode rc = PutRenderMode(ctx, CurrentTextState(ctx)->text.render_mode_requested)) return rc;
  }
  // Encode first: the font's kind may change with its first character. The codes of
  // every piece go into one buffer, with where each piece ends and where its spaces end.
  TextDocument& doc = Text(ctx);
  BorrowedBuffers buffers(doc.segment_buffers);
  std::string& codes = buffers->codes;
  std::vector<size_t>& piece_ends = buffers->piece_ends;
  std::vector<size_t>& space_ends = buffers->space_ends;
  std::vector<size_t>& spaces = buffers->spaces;
  codes.reserve(2 * seg.count);
  piece_ends.reserve(seg.pieces.size());
  space_ends.reserve(seg.pieces.size());
  bool two_byte = false;
  const FontSubtype subtype = SubtypeOf(doc.fonts[static_cast<size_t>(ri)]);
  // Characters a glyph form wrote before are only their codes (EncodeUnit's first step,
  // taken here without the call).
  const bool known_codes = mode == kTextUnicode && subtype != FontSubtype::kType1;
  if (known_codes && IsGlyphFormKind(doc.fonts[static_cast<size_t>(ri)].font_kind) &&
      KnownCodes(doc.fonts[static_cast<size_t>(ri)], seg, *buffers)) {
    // Every unit was written before: the codes are all there is, and the record's kind,
    // settled by the first of them, keeps it a glyph form.
    if (seg.count > 0) {
      two_byte = true;
      AfterFirstCharacter(doc.fonts[static_cast<size_t>(ri)]);
    }
  }
  for (size_t s = piece_ends.size(); s < seg.pieces.size(); ++s) {
    const SegmentPiece& piece = seg.pieces[s];
    const std::u16string_view p_text = piece.text;
    const PieceExtras& p = *piece.extras;
    for (size_t i = piece.from; i < piece.to;) {
      FontRecord& r = doc.fonts[static_cast<size_t>(ri)];
      if (known_codes && IsGlyphFormKind(r.font_kind)) {
        // The known units from here on; the record's kind, settled by the first of them,
        // keeps it a glyph form.
        size_t k = i;
        for (; k < piece.to; ++k) {
          const char16_t unit = p_text[k];
          uint32_t code = 0;
          if (!KnownCode(r, unit, &code)) break;
          codes.push_back(static_cast<char>(code >> 8));
          codes.push_back(static_cast<char>(code & 0xFF));
          if (unit == u' ') spaces.push_back(codes.size());
        }
        if (k > i) {
          two_byte = true;
          AfterFirstCharacter(r);
          i = k;
          continue;
        }
      }
      const char16_t unit = p_text[i];
      // Only glyph text has advances; a missing one counts as 0.
      uint16_t advance = i < p.advances.size() ? p.advances[i] : 0;
      const std::u16string* text = i < p.unit_texts.size() && !p.unit_texts[i].empty() ? &p.unit_texts[i] : nullptr;
      if (ErrorCode rc = EncodeUnit(ctx, ri, subtype, unit, mode, advance, text, &codes, &two_byte)) return rc;
      if (unit == u' ') spaces.push_back(codes.size());
      ++i;
    }
    piece_ends.push_back(codes.size());
    space_ends.push_back(spaces.size());
  }
  gs = CurrentTextState(ctx);
  if (!two_byte && own(kParamWordSpacing)) {
    if (ErrorCode rc = PutWordSpacing(ctx, gs->text.word_spacing.requested)) return rc;
  }
  gs = CurrentTextState(ctx);
  float rise = gs->text.rise.requested + gs->text.selected.rise;
  gs->text.selected.rise = rise;
  if (ErrorCode rc = EmitFontSelection(ctx, vertical)) return rc;
  gs = CurrentTextState(ctx);
  gs->text.selected.rise = rise - gs->text.rise.requested;
  if (ErrorCode rc = WriteTextMatrix(ctx)) return rc;
  gs = CurrentTextState(ctx);
  TextStateRecord& ts = gs->text;
  // Bold simulated by stroking the outline in the text colour: the request's, or with
  // the request's colours left alone the fill colour in effect.
  bool bold = ts.font.request.weight > 500 && (ts.selected.style & kStyleRegular);
  ColorValue saved_stroke = gs->stroke;
  float saved_width = gs->line_width;
  int32_t saved_mode = ts.render_mode_emitted;
  if (bold) {
    const std::array<float, 6>& m = ts.matrix;
    float scale = m[0] != 0 ? std::fabs(m[0]) : m[1] != 0 ? std::fabs(m[1]) : 1.0f;
    float width = scale * ts.font.size * 0.01f;
    if (!(ts.font.request.flags & PL_FONT_KEEP_COLORS)) {
      if (ErrorCode rc = EmitStrokeColor(ctx, ts.font.request.colorMode, ts.font.request.color)) return rc;
    } else if (IsDeviceColor(gs->fill.kind)) {
      const ColorValue fill = gs->fill;
      if (ErrorCode rc = EmitStrokeColor(ctx, fill.kind, fill.components.data())) return rc;
    }
    if (ErrorCode rc = PutRenderMode(ctx, 2)) return rc;
    if (ErrorCode rc = EmitLineWidth(ctx, width)) return rc;
  }
  float size = CurrentTextState(ctx)->text.font_size_emitted;
  int32_t space_number = 0;
  float tw = CurrentTextState(ctx)->text.word_spacing.requested;
  if (two_byte && tw != 0 && size > 0) space_number = SpaceWidening(tw, size);
  // In a placed form whose text leaves word spacing to the placement, each space ends its
  // string too: the form's copy for a placement's spacing widens it there.
  ContentTarget* form = ctx.current_target();
  if (!(two_byte && size > 0 && !spaces.empty() && !own(kParamWordSpacing) && form && form->kind == TargetKind::kForm))
    form = nullptr;
  std::vector<WideningSlot> slots;
  const bool split = space_number != 0 || form;
  const bool array = seg.pieces.size() > 1 || split || seg.pieces[0].adjustment != 0;
  int32_t category = 0;
  const char* name = nullptr;
  if (ErrorCode rc = OperatorName(ctx, array ? kOpShowArray : kOpShowText, &category, &name)) return rc;
  if (ErrorCode rc = CheckInsertionState(ctx, category)) return rc;
  // The operator is laid out whole and written at once, from where the insertion left
  // the column.
  TokenRun out(ctx, buffers->tokens);
  // Codes [from, to) of the buffer as one string.
  auto put_string = [&](size_t from, size_t to) {
    if (two_byte) out.HexString(reinterpret_cast<const uint8_t*>(codes.data()) + from, to - from);
    else out.LiteralString(std::string_view(codes).substr(from, to - from));
  };
  auto put_number = [&](int32_t n) { out.Integer(vertical ? n : -n); };
  if (!array) {
    put_string(0, piece_ends[0]);
    out.Keyword(name, KeywordMode::kSeparatedLine);
  } else {
    out.Keyword("[", KeywordMode::kSeparated);
    // The usual array: each piece's number, if any, and its codes, laid out in one go.
    const bool numbered = two_byte && !split;
    if (numbered) {
      std::vector<int32_t>& numbers = buffers->numbers;
      numbers.resize(piece_ends.size());
      for (size_t i = 0; i < piece_ends.size(); ++i) {
        numbers[i] = seg.pieces[i].adjustment;
        if (numbers[i] != 0) ctx.page.glyph_placed_text = true;
      }
      out.NumberedHexStrings(reinterpret_cast<const uint8_t*>(codes.data()), piece_ends.data(), numbers.data(),
                             piece_ends.size(), !vertical);
    }
    for (size_t i = 0; !numbered && i < piece_ends.size(); ++i) {
      const int32_t adjustment = seg.pieces[i].adjustment;
      const size_t begin = i ? piece_ends[i - 1] : 0, end = piece_ends[i];
      if (adjustment != 0) {
        ctx.page.glyph_placed_text = true;
        put_number(adjustment);
      }
      // With two-byte codes Tw does not act, so each space carries its own number.
      size_t from = begin;
      if (split) {
        for (size_t k = i ? space_ends[i - 1] : 0; k < space_ends[i]; ++k) {
          put_string(from, spaces[k]);
          if (space_number) put_number(space_number);
          else slots.push_back(WideningSlot{out.size(), size, vertical, 0});
          from = spaces[k];
        }
      }
      if (from < end || from == begin) put_string(from, end);
    }
    out.Keyword("]", KeywordMode::kSeparated);
    out.Keyword(name, KeywordMode::kSeparatedLine);
  }
  const size_t captured = form ? form->capture.data.size() : 0, laid = out.size();
  if (ErrorCode rc = out.Flush()) return rc;
  // The slots count from the form's start: the operator went whole into its content.
  if (form && form->capture.data.size() == captured + laid) {
    for (WideningSlot& slot : slots) slot.offset += captured;
    form->widening_slots.insert(form->widening_slots.end(), slots.begin(), slots.end());
  }
  if (bold) {
    if (ErrorCode rc = PutRenderMode(ctx, saved_mode)) return rc;
    // The stroke colour in force before the outline is written back, so a later stroke
    // and the state both hold it; a colour of a selected space needs its space again.
    if (IsDeviceColor(saved_stroke.kind)) {
      if (ErrorCode rc = EmitStrokeColor(ctx, saved_stroke.kind, saved_stroke.components.data())) return rc;
    } else {
      GraphicsStateRecord* now = CurrentTextState(ctx);
      now->stroke.kind = kColorUnknown;
      now->stroke_space = kColorUnknown;
    }
    if (ErrorCode rc = EmitLineWidth(ctx, saved_width)) return rc;
  }
  return kOk;
}

// The selector of the Identity form: 4 (subset) or 3, refused under strict embedding
// for a face that may not be embedded.
ErrorCode IdentitySelector(DocumentContext& ctx, int32_t ri, int32_t* selector) {
  TextDocument& doc = Text(ctx);
  const FontRecord& r = doc.fonts[static_cast<size_t>(ri)];
  bool not_embeddable = r.font_kind == kKindRestricted || r.font_kind == kKindUnsupportedBits ||
                        r.font_kind == kKindNotEmbeddable;
  if (doc.embedding.unicode_cmap_for_glyphs && not_embeddable && doc.embedding.strict) {
    ErrorCode code = r.font_kind == kKindRestricted ? kFontLicenseRestriction : kUnsupportedFontEmbedding;
    return RecordDetailError(ctx, code, kMsgFontName, r.font_key.name);
  }
  *selector = doc.embedding.unicode_cmap_for_glyphs && !not_embeddable ? 4 : 3;
  return kOk;
}

// The code group of a Type 1 record's face that holds the unit, or the .notdef code
// standing for it; the record's own group for a unit without a code.
ErrorCode Type1GroupOf(DocumentContext& ctx, int32_t ri, char16_t unit, uint8_t* group) {
  TextDocument& doc = Text(ctx);
  const FontRecord& r = doc.fonts[static_cast<size_t>(ri)];
  *group = r.type1_group;
  zuf::CFS_FontInfo* info = nullptr;
  FontKey key = r.font_key;
  if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic, &info)) return rc;
  uint8_t code = 0, found = 0;
  bool missing = false;
  if (ErrorCode rc = QueryType1Code(ctx, *info, key.name, unit, &code, &found, &missing)) return rc;
  if (code != 0) *group = found;
  return kOk;
}

// What the cutting of a run into segments needs of one form of the selection, taken
// once for the run: records keep their subtype and group once registered.
struct FormOfRun {
  FontSubtype subtype = FontSubtype::kOther;
  uint8_t type1_group = 0;
};
FormOfRun FormOf(const TextDocument& doc, int32_t ri) {
  if (ri < 0) return {};
  const FontRecord& r = doc.fonts[static_cast<size_t>(ri)];
  return {SubtypeOf(r), r.type1_group};
}

// Whether the face is known to have a glyph for the unit, so that no EUDC face serves it.
bool KnownPresent(const CharFactsTable* facts, char16_t unit) {
  const CharFacts* f = facts ? facts->Find(unit) : nullptr;
  return f && (f->known & CharFacts::kPresent);
}

}  // namespace

ErrorCode WriteRunPieces(DocumentContext& ctx, const TextRunBuffer& run) {
  const std::vector<RunPiece>& pieces = run.pieces;
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  TextDocument& doc = Text(ctx);
  int32_t ri = CurrentRecordIndex(*gs);
  if (ri < 0) return kOk;
  int32_t mode = pieces[0].text_mode;
  uint8_t forced = doc.run.run.forced;
  int32_t kind = doc.fonts[static_cast<size_t>(ri)].font_kind;
  bool glyph_writer = IsGlyphFormKind(kind) || mode == kTextGlyphs || doc.fonts[static_cast<size_t>(ri)].subtype == "Type1";
  if (glyph_writer && mode != kTextUnicode) {
    if (ErrorCode rc = SelectFont(ctx, false, 1, 0, mode, forced)) return rc;
    ri = CurrentRecordIndex(*CurrentTextState(ctx));
  }
  const SelectedFont sel = CurrentTextState(ctx)->text.selected;
  const uint8_t run_group = doc.fonts[static_cast<size_t>(ri)].type1_group;
  bool vertical_run = InVerticalRun(sel);
  // Mixed forms in a column are each placed at their own point, so every character's
  // start is tracked while the segments are cut.
  bool place_segments = vertical_run && mode != kTextGlyphs;
  const FormOfRun form_h = FormOf(doc, sel.record_h), form_v = FormOf(doc, sel.record_v);
  const CharFactsTable* presence = mode != kTextGlyphs ? KnownFacts(ctx, sel.record_h) : nullptr;
  // Across a line in a glyph-form face, a character the face has continues the segment
  // before it in the same form: nothing is decided for it. The first unit of a run piece
  // joins as well, in a piece of its own (the segment is placed by its first point only).
  const bool quick = !vertical_run && mode != kTextGlyphs && glyph_writer && form_h.subtype != FontSubtype::kType1;
  auto continues = [&](const Segment& seg) {
    return seg.form == FormClass::kRun && !seg.vertical_form && seg.eudc.name.empty() && seg.eudc.weight == 0 &&
           !seg.eudc.italic && seg.type1_group == form_h.type1_group &&
           !(seg.count >= kCidChunk && form_h.subtype == FontSubtype::kType0);
  };
  std::vector<Segment> segments;
  static const PieceExtras kNoExtras;
  // A line whose every character the face is known to have, within one CID chunk, is cut
  // below into one segment with each piece whole: it is made so at once.
  bool whole = quick && presence != nullptr;
  size_t units = 0;
  for (size_t k = 0; whole && k < pieces.size(); ++k) {
    const RunPiece& piece = pieces[k];
    if (piece.empty()) whole = false;
    for (size_t i = piece.text_begin; whole && i < piece.text_end; ++i) whole = KnownPresent(presence, run.text[i]);
    units += piece.text_end - piece.text_begin;
  }
  if (whole && !(form_h.subtype == FontSubtype::kType0 && units > kCidChunk)) {
    Segment& seg = segments.emplace_back();
    seg.type1_group = form_h.type1_group;
    seg.start = pieces[0].start;
    seg.count = units;
    seg.pieces.reserve(pieces.size());
    for (const RunPiece& piece : pieces) {
      const size_t n = piece.text_end - piece.text_begin;
      const PieceExtras* extras = piece.extras >= 0 ? &run.extras[static_cast<size_t>(piece.extras)] : &kNoExtras;
      seg.pieces.push_back(
          SegmentPiece{std::u16string_view(run.text.data() + piece.text_begin, n), extras, 0, n, piece.adjustment});
    }
  } else {
    for (const RunPiece& piece : pieces) {
      const std::u16string_view text(run.text.data() + piece.text_begin, piece.text_end - piece.text_begin);
      const PieceExtras& p = piece.extras >= 0 ? run.extras[static_cast<size_t>(piece.extras)] : kNoExtras;
      std::array<float, 2> at = piece.start;
      for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (quick && !segments.empty() && continues(segments.back()) && KnownPresent(presence, unit)) {
          Segment& seg = segments.back();
          // A run piece's first unit starts a piece of the segment, with the piece's gap.
          if (i == 0) seg.pieces.push_back(SegmentPiece{text, &p, 0, 0, piece.adjustment});
          SegmentPiece& share = seg.pieces.back();
          if (!p.unit_texts.empty()) {
            share.to = i + 1;
            ++seg.count;
            continue;
          }
          // The units after it that the face has continue the segment too, up to the end of
          // a CID chunk: they join at once.
          const size_t room = form_h.subtype == FontSubtype::kType0 ? kCidChunk - seg.count : text.size();
          size_t end = i + 1;
          while (end < text.size() && end - i < room && KnownPresent(presence, text[end])) ++end;
          share.to = end;
          seg.count += end - i;
          i = end - 1;
          continue;
        }
        Segment next;
        next.vertical_form = vertical_run && (mode == kTextGlyphs || IsWideChar(unit));
        int32_t record = next.vertical_form ? sel.record_v : sel.record_h;
        const FormOfRun& form = next.vertical_form ? form_v : form_h;
        bool eudc = false;
        if (mode != kTextGlyphs && !KnownPresent(presence, unit)) {
          if (ErrorCode rc = CheckGlyph(ctx, sel.record_h, unit, &eudc, &next.eudc, false)) return rc;
        }
        if (eudc) next.form = FormClass::kEudc;
        else if (!glyph_writer) {
          // A CMap or one-byte font: characters it has no code for go to the Identity form.
          const bool by_code = WritesByCharacterCode(doc, doc.fonts[static_cast<size_t>(record)], unit);
          next.form = by_code ? FormClass::kRun : FormClass::kIdentity;
        } else if (mode != kTextGlyphs || form.subtype == FontSubtype::kType1) {
          next.type1_group = form.type1_group;
          if (form.subtype == FontSubtype::kType1 && mode == kTextGlyphs) {
            // The group of the code the glyph is written with, decided as the writing does.
            const std::u16string* cluster = i < p.unit_texts.size() && !p.unit_texts[i].empty() ? &p.unit_texts[i] : nullptr;
            Type1Glyph g;
            if (ErrorCode rc = ShowType1Glyph(ctx, record, unit, cluster, &g)) return rc;
            if (!g.missing) next.type1_group = g.group;
          } else if (form.subtype == FontSubtype::kType1) {
            if (ErrorCode rc = Type1GroupOf(ctx, record, unit, &next.type1_group)) return rc;
          }
        }
        bool chunk_full = next.form == FormClass::kRun && !segments.empty() && segments.back().count >= kCidChunk &&
                          form.subtype == FontSubtype::kType0;
        bool new_segment = segments.empty() || !segments.back().SameForm(next) || chunk_full;
        if (new_segment) {
          next.start = at;
          segments.push_back(std::move(next));
          // A run is mostly one segment with a share of every piece.
          if (segments.size() == 1) segments.back().pieces.reserve(pieces.size());
        }
        Segment& seg = segments.back();
        // A segment placed at its own point has its gap in that point already.
        bool placed = place_segments && new_segment;
        if (new_segment || i == 0)
          seg.pieces.push_back(SegmentPiece{text, &p, i, i, i == 0 && !placed ? piece.adjustment : 0});
        // A segment's piece holds units of one run piece that follow each other.
        seg.pieces.back().to = i + 1;
        ++seg.count;
        if (place_segments) {
          double advance = 0;
          if (ErrorCode rc = ShownAdvance(ctx, unit, mode, &advance, false)) return rc;
          at[1] -= static_cast<float>(advance);
        }
      }
    }
  }
  // Cluster texts of the shown units go to the record that writes them.
  auto merge_clusters = [&](int32_t record) {
    FontRecord& r = doc.fonts[static_cast<size_t>(record)];
    for (const RunPiece& piece : pieces) {
      if (piece.extras < 0) continue;
      for (const auto& [unit, text] : run.extras[static_cast<size_t>(piece.extras)].clusters) {
        uint16_t glyph = unit;
        // A Type 1 face shows characters: its clusters stay keyed by them.
        if (mode == kTextClusters && SubtypeOf(r) != FontSubtype::kType1) {
          zuf::CFS_FontInfo* info = nullptr;
          bool missing = false;
          if (GetCachedFontInfo(ctx, r.font_key.name, r.font_key.weight, r.font_key.italic, &info) == kOk)
            QueryGlyphIndex(ctx, *info, r.font_key.name, unit, r.vertical != 0, &glyph, &missing);
        }
        doc.fonts[static_cast<size_t>(record)].clusters.emplace(glyph, text);
      }
    }
  };
  if (mode != kTextUnicode) merge_clusters(ri);
  // Repositioning moves the tracked point; the run's writer expects it at the run start.
  gs = CurrentTextState(ctx);
  const std::array<float, 2> run_point = gs->text.point;
  const float run_e = gs->text.matrix[4], run_f = gs->text.matrix[5];
  for (size_t s = 0; s < segments.size(); ++s) {
    const Segment& seg = segments[s];
    FontRequest saved{};
    if (seg.form == FormClass::kEudc) {
      if (ErrorCode rc = SelectEudcFont(ctx, seg.eudc, &saved)) return rc;
    } else if (seg.form == FormClass::kIdentity) {
      int32_t selector = 3;
      if (ErrorCode rc = IdentitySelector(ctx, ri, &selector)) return rc;
      if (ErrorCode rc = SelectFont(ctx, false, selector, 0, mode, forced)) return rc;
    } else if (seg.type1_group != run_group) {
      if (ErrorCode rc = SelectFont(ctx, false, 0, seg.type1_group, mode, forced)) return rc;
    }
    if (place_segments) MoveTextTo(*CurrentTextState(ctx), seg.start[0], seg.start[1]);
    // The EUDC face is selected for Unicode text: its characters are encoded as such.
    if (ErrorCode rc = WriteSegmentStrings(ctx, seg, seg.form == FormClass::kEudc ? kTextUnicode : mode)) return rc;
    if (seg.form == FormClass::kEudc) {
      if (ErrorCode rc = SelectRequestAgain(ctx, saved, mode)) return rc;
    } else if (seg.form == FormClass::kIdentity) {
      if (ErrorCode rc = SelectFont(ctx, false, 0, 0, mode, forced)) return rc;
    } else if (seg.type1_group != run_group) {
      if (ErrorCode rc = SelectFont(ctx, false, 0, run_group, mode, forced)) return rc;
    }
  }
  gs = CurrentTextState(ctx);
  gs->text.point = run_point;
  gs->text.matrix[4] = run_e;
  gs->text.matrix[5] = run_f;
  return kOk;
}

}  // namespace docforge
