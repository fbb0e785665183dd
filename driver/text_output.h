// The driver's text output: where the engine font's transform puts each character,
// web addresses found in the text, and the PDF steps that show a string one character
// at a time at the engine's positions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "pdf_output_context.h"

namespace printbridge {

struct PDEV;

// How the characters of one call are placed: at their positions (upright text), each in
// its own graphics state under the text matrix (rotated text), or a vertical face drawn
// upright, whose characters are turned and written vertically.
enum TextMode : int { kTextUpright = 0, kTextRotated = 1, kTextVerticalUpright = 2 };

struct TextPlacement {
  TextMode mode = kTextUpright;
  float matrix[4] = {1, 0, 0, 1};  // a, b, c, d of each character's matrix (modes 1 and 2)
  float size = 0;                  // the font size in points
  float scaling = 100;             // horizontal scaling in percent
  float shift = 0;                 // moves a fullwidth left parenthesis back (some faces)
  bool verticalWriting = false;    // a vertical face turned by the transform
  // One em along the direction the characters advance, in points (x right, y down): where
  // a character's own advance takes the next one.
  float em[2] = {0, 0};
};

// The placement of a font whose transform (font units to device pixels) is m, with
// unitsPerEm units per em, at dpi; verticalFace is the font object's vertical-face flag.
TextPlacement PlaceText(const XFORML& m, float unitsPerEm, int32_t dpi, bool verticalFace,
                        std::u16string_view face);

// Whether the text holds a character of the Arabic blocks (shown by glyph index).
bool HasArabic(std::u16string_view text);
// The text as shown in the "Symbol" face, into `shown` (over what it held): its private-use
// codes U+F020-U+F0FF become U+0020-U+00FF (every unit keeps its low 12 bits); other faces
// keep the text.
void ApplySymbolRule(std::u16string_view face, std::u16string_view text, std::u16string& shown);

// A glyph as pl_ShowTextGI takes it: the glyph index in the low 16 bits and its advance
// in thousandths of an em (rounded, kept within 16 bits) in the high 16 bits.
uint32_t PackGlyphEntry(uint32_t glyph, float advanceThousandths);

// A part of a run: units [start, end).
struct TextSpan {
  size_t start = 0, end = 0;
  bool operator==(const TextSpan&) const = default;
};
// The web addresses of a run: each starts with "http://", "https://" or "www." and runs
// to the first space, tab, '>', '"' or character above U+0080, a closing bracket whose
// opening one it does not hold, or the run's end, less the punctuation . , ; : ! ? that
// ends it.
std::vector<TextSpan> FindWebAddresses(std::u16string_view text);

// What one DrvTextOut call keeps to turn web addresses into links, and to put the
// fallback face in place of a face that cannot draw a character: the font it selected
// and (for links) the background box of the string in points.
struct LinkDetection {
  bool on = false;
  std::u16string_view face;  // the engine font's, which outlives the string
  float size = 0;
  int32_t weight = 0;
  bool italic = false;
  uint32_t colour = 0;  // RGB, red in the low byte
  float top = 0, bottom = 0, right = 0;
};

struct TextPoint {
  float x = 0, y = 0;
};

// A string's glyphs, positions in points and text as DrvTextOut gathers them, kept by the
// device between strings so that a job of many strings allocates them once.
struct TextBuffers {
  std::vector<uint32_t> glyphs;
  std::vector<TextPoint> positions;
  std::u16string text;
};

// Selects the font (face, size in points, weight) at the current graphics-state level and
// sets the fill colour, starting a run in that face; the link style is blue and
// underlined (within a run, PdfShowText keeps a replaced face's fallback through the
// styles of its links). A face refused brings in the fallback face, which the log names
// once per face replaced (and, when that cannot be had either, the level's text is left
// out with a note); a face that may not be embedded while the settings ask every font
// embedded stops the document with 5005 and the reason. Any other failure is the
// output's, which ends the document.
int PdfSelectFont(PDEV* pdev, std::u16string_view face, float size, bool italic, bool linkStyle,
                  int32_t weight, uint32_t colour);
// A font's name as the log writes it: a name comes from the font file, and its control
// characters, which could start lines of their own, become '?'.
std::string LoggedName(std::u16string_view name);
constexpr int32_t kTextWriteDirection = 107;
// Code 107 sets the writing direction from value (0 horizontal, below 2 vertical, else
// turned); any other code is a text parameter (100 character spacing, 106 scaling).
int PdfSetTextMode(PdfOutputContext* ctx, int32_t code, float value);
// Shows text[i] at positions[i] (points); glyphs, when given, are shown in place of the
// characters. Web addresses become links when the record asks for it. A character the
// face cannot draw is drawn in the fallback face, as are those after it at the same
// graphics-state level. Where the engine placed the characters itself (`enginePlaced`:
// at the advances of the face asked for), a character drawn in a fallback face advances
// by that face's own width, and the characters after it move on with it; positions the
// caller gave are kept. Only a failure of the output is returned.
int PdfShowText(PDEV* pdev, std::u16string_view text, const uint32_t* glyphs,
                const TextPoint* positions, bool enginePlaced, const TextPlacement& placement,
                const LinkDetection& links);
// Adds a link annotation over each web address of the run and returns their spans.
std::vector<TextSpan> PdfAddUrlLink(PdfOutputContext* ctx, std::u16string_view text,
                                    const TextPoint* positions, const LinkDetection& record);

// The Unicode text of count glyph handles of the font through outpicker's glyph table,
// which is made on first use and learns each face once. False when the table cannot be
// used (logged); a partial translation is logged and kept.
bool GlyphsToUnicode(PDEV* pdev, FONTOBJ* font, std::u16string_view face, const uint32_t* glyphs,
                     size_t count, std::u16string* text);

}  // namespace printbridge
