// The same text pages written by each library compared. Each writer loads its font,
// writes every page and closes the file; it returns an empty string on success, else
// what failed.
#pragma once
#include <string>
#include <vector>

#include "comparison.h"
#include "latin_text.h"
#include "scratch_folder.h"

namespace bench {

using TextPages = std::vector<std::vector<TextLine>>;

// A string as the printer driver shows it: each character on its own at the place the
// job's layout gave it, in points with y running down from the page's top edge.
struct PlacedString {
  float size = 0;            // font size in points
  std::u16string text;
  std::vector<float> x, y;   // one place for each character
};
using PlacedPages = std::vector<std::vector<PlacedString>>;

// A4 in points, the page size of every writer.
inline constexpr float kPageWidth = 595, kPageHeight = 842;

// docforge finds the face by its family name and embeds a TrueType subset.
std::string WriteTextWithDocforge(const std::string& path, const std::string& family,
                                  const TextPages& pages);
// docforge given the calls the printer driver makes for black strings in its default
// document: colour and font when the size changes, then for each character a text
// position and the character alone.
std::string WriteCharactersWithDocforge(const std::string& path, const std::string& family,
                                        const PlacedPages& pages);
// cairo's PDF surface with the font file loaded through FreeType.
std::string WriteTextWithCairo(const std::string& path, const std::string& font_file,
                               const TextPages& pages);
// libharu with the font file embedded, the text in WinAnsiEncoding.
std::string WriteTextWithHaru(const std::string& path, const std::string& font_file,
                              const TextPages& pages);

// Adds docforge and cairo writing `pages` into `out` ("docforge.pdf", "cairo.pdf") to
// `comparison`; a comparison adds its other libraries after them. `pages` must outlive it.
void AddDocforgeAndCairo(Comparison& comparison, const ScratchFolder& out, const std::string& family,
                         const std::string& font_file, const TextPages& pages);

}  // namespace bench
