// The per-document state of the text subsystem: font records and resources, the font
// service cache, embedding classes and options, name caches, the pending text run and
// the last missing glyph. It lives in the text services object that DocumentContext owns.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/document_context.h"
#include "core/document_services.h"
#include "core/text_encoding.h"
#include "fontwell.h"
#include "core/content_target.h"
#include "text/char_facts.h"
#include "text/font_record.h"

namespace docforge {

struct DocumentContext;

// Text on its way into the run (the template of the run's next piece): text, the TJ
// adjustment before it, start and end points.
struct TextRunPiece {
  std::u16string text;
  int32_t adjustment = 0;
  std::array<float, 2> start{}, end{};
  int32_t text_mode = kTextUnicode;
  std::map<char16_t, std::u16string> clusters;  // shown unit -> its Unicode text
  // The text of the cluster each shown unit alone makes up, by position (empty: none or
  // not one unit), so that a unit shown for different texts keeps each of them.
  std::vector<std::u16string> unit_texts;
  std::vector<uint16_t> advances;               // glyph mode: advance of each glyph, 1/1000 em
};

// The conditions of a run.
struct RunSnapshot {
  FontRequest request{};
  uint64_t request_serial = 0;  // the state's font_request_serial it was copied with; 0 unknown
  bool has_request = false;
  int32_t direction = 0;
  bool flipped = false;
  std::array<float, 6> text_matrix = {1, 0, 0, 1, 0, 0};
  int32_t render_mode = 0;
  float horizontal_scaling = 100, rise = 0, leading = 0, char_spacing = 0, word_spacing = 0;
  uint8_t placed = 0;  // the parameters left to the placement (TextStateRecord::placed)
  uint8_t forced = 0;
};

// What a run piece brings beyond its units: the template's cluster texts and advances,
// as TextRunPiece keeps them.
struct PieceExtras {
  std::map<char16_t, std::u16string> clusters;
  std::vector<std::u16string> unit_texts;
  std::vector<uint16_t> advances;
};

// One piece of a text run: its units [text_begin, text_end) of the run's text, the TJ
// adjustment before it, start and end points. Plain text, nearly all text, brings no
// extras: a piece of it is these numbers only.
struct RunPiece {
  size_t text_begin = 0, text_end = 0;
  int32_t adjustment = 0;
  std::array<float, 2> start{}, end{};
  int32_t text_mode = kTextUnicode;
  int32_t extras = -1;  // its entry of the run's extras; -1: none
  bool empty() const { return text_begin == text_end; }
};

struct TextRunBuffer {
  std::vector<RunPiece> pieces;
  std::vector<char16_t> text;       // the units of every piece, one after the other
  std::vector<PieceExtras> extras;  // of the pieces that have them
  RunSnapshot run;       // snapshot A: the collected run's conditions
  TextRunPiece next;     // template for the next text
  RunSnapshot incoming;  // snapshot B: conditions for new text
};

// Room for writing a segment's codes and its operator, kept from one segment to the next.
struct SegmentBuffers {
  std::string codes, tokens;
  std::vector<size_t> piece_ends, space_ends, spaces;
  std::vector<int32_t> numbers;  // each piece's TJ number
};

// The text state of content interrupted by a definition, given back when it ends.
struct InterruptedText {
  TextRunBuffer run;
  int32_t direction = 0;
  bool flipped = false;
};

// Key of the embedding classes.
struct FontDescKey {
  std::u16string family;
  int32_t weight = 0;
  uint8_t italic = 0;
  std::string ps_name;
  int32_t text_mode = 0;
  int32_t font_type = 0;
  auto tie() const { return std::tie(font_type, text_mode, family, ps_name, weight, italic); }
  bool operator<(const FontDescKey& o) const { return tie() < o.tie(); }
};

struct EmbedClass {
  int32_t kind = 0;
  int32_t flags = 0;
  uint8_t listed = 0;
};

// Face entry of the embedding list.
struct FontSpec {
  std::u16string name;
  int32_t weight = 0;
  uint8_t italic = 0;
  int32_t text_mode = 0;
};

struct EmbeddingOptions {
  int32_t mode = 0;
  uint8_t strict = 0;
  uint8_t unicode_cmap_for_glyphs = 0;
  uint8_t symbolic_subset = 0;
  uint8_t embed_standard14 = 0;
  std::vector<FontSpec> specs;
};

struct ConvertedNameKey {
  int32_t language;
  std::u16string name;
  int32_t weight;
  uint8_t italic;
  auto tie() const { return std::tie(language, name, weight, italic); }
  bool operator<(const ConvertedNameKey& o) const { return tie() < o.tie(); }
};

struct FaceStyle {
  uint8_t italic = 0;
  int32_t weight = 0;
};

// Deleter through fontwell's own destructor.
struct FontInfoDeleter {
  void operator()(zuf::CFS_FontInfo* info) const { delete info; }
};
using FontInfoPtr = std::unique_ptr<zuf::CFS_FontInfo, FontInfoDeleter>;

struct TextDocument {
  std::vector<FontRecord> fonts;
  std::vector<FontResourceEntry> resources;
  std::vector<NameListEntry> font_names;
  std::map<FontKey, FontInfoPtr, FontKeyOrder> font_infos;
  // The entry of font_infos found last: a run asks for the same face character after
  // character. Entries stay until the document ends, so the pointers stay valid.
  const FontKey* last_info_key = nullptr;
  zuf::CFS_FontInfo* last_info = nullptr;
  // What each handle answered per character, and the table used last.
  std::map<const zuf::CFS_FontInfo*, CharFactsTable> char_facts;
  const zuf::CFS_FontInfo* last_facts_info = nullptr;
  CharFactsTable* last_facts = nullptr;
  // The table KnownFacts found last and the record it was found for: a record keeps its
  // face once registered, until the records are released.
  int32_t known_facts_record = -1;
  const CharFactsTable* known_facts = nullptr;
  std::map<FontDescKey, EmbedClass> embedded, not_embedded;
  EmbeddingOptions embedding;
  std::map<FontKey, FaceStyle, FontKeyOrder> face_styles;
  std::map<FontKey, uint8_t, FontKeyOrder> no_vertical_glyphs;
  // The program of .notdef (and the last glyph, so that every glyph keeps its place) of
  // each TrueType face that may be embedded, made at its first selection: what the close
  // embeds when the face's file no longer gives a subset.
  std::map<FontKey, std::vector<uint8_t>, FontKeyOrder> notdef_programs;
  std::map<std::u16string, int32_t> languages;
  std::map<ConvertedNameKey, std::string> converted_names;
  TextRunBuffer run;
  SegmentBuffers segment_buffers;
  uint64_t last_request_serial = 0;  // the last number given to a stored font request
  // The last pl_SetFont that was refused while no font was in force: text shown then
  // says so, with that refusal's code, rather than that no face was named.
  ErrorCode refused_font_code = kOk;
  std::u16string refused_face;
  // The system's error number behind the last font failure reported, when a font file
  // could not be opened or read; 0 when the face itself was at fault.
  int font_file_error = 0;
  char16_t missing_char = 0;
  std::u16string missing_font;
  bool missing_glyph_error = false;
  bool encode_option = true;
  int32_t direction = 0;  // last pl_SetWriteDirect
  bool flipped = false;
  std::vector<InterruptedText> interrupted;  // one per open definition, innermost last
  bool finish_at_close = false;  // pl_FinishFonts came while a document was open
  // How each handle's face draws its glyphs (FS_QueryGlyphDrawing), and for a colour
  // face whether each glyph asked about has an outline.
  struct GlyphDrawing {
    int drawing = zuf::FS_GLYPHS_OUTLINED;
    std::map<uint16_t, bool> outlined;
    // Whether some character reaches a glyph other than .notdef: -1 until asked.
    int8_t maps_glyphs = -1;
    // The characters of the Basic Multilingual Plane found drawn (blank, or a glyph whose
    // outline is sound) in a face that is not a colour face: every later show of one
    // skips its glyph's lookup, as the verdict cannot change within a document.
    std::bitset<0x10000> drawn;
  };
  std::map<const zuf::CFS_FontInfo*, GlyphDrawing> glyph_drawing;
  // The face whose glyphs the last text was judged in, and the number of its request (0:
  // none); both stay until the document ends.
  uint64_t judged_request_serial = 0;
  zuf::CFS_FontInfo* judged_info = nullptr;
  GlyphDrawing* judged_drawing = nullptr;
  // The handle that holds its face's file open for the judgements of new glyphs: one a
  // document, so that a job of many faces holds one descriptor for them; null when none.
  zuf::CFS_FontInfo* judged_file_holder = nullptr;
};

// The text subsystem installed in every DocumentContext.
class TextSubsystem : public TextServices {
 public:
  bool HasPendingText(DocumentContext& ctx) override;
  bool PendingTextChanges(DocumentContext& ctx, PendingTextSetting what, const ColorValue* wanted) override;
  ErrorCode FlushTextRun(DocumentContext& ctx) override;
  ErrorCode StartNextTextRun(DocumentContext& ctx) override;
  ErrorCode BeginTextObject(DocumentContext& ctx) override;
  void RestoreTextState(DocumentContext& ctx, const GraphicsStateRecord& gs) override;
  ErrorCode WriteTextParamsForPlacement(DocumentContext& ctx) override;
  void EnterDefinition(DocumentContext& ctx) override;
  void LeaveDefinition(DocumentContext& ctx) override;
  void BeginPage(DocumentContext& ctx) override;
  void EndPage(DocumentContext& ctx) override;
  ErrorCode WriteFontResourceEntries(DocumentContext& ctx, const ResourceSet& resources) override;
  ErrorCode WriteFontResources(DocumentContext& ctx) override;
  void ReleaseFontRecords(DocumentContext& ctx) override;
  void FinishFonts(DocumentContext& ctx) override;
  void DocumentClosed(DocumentContext& ctx) override;

  TextDocument doc;
};

// Inline: text reaches its state through it many times on every call.
inline TextDocument& Text(DocumentContext& ctx) { return static_cast<TextSubsystem&>(*ctx.text).doc; }

}  // namespace docforge
