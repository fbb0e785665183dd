// eexec and charstring encryption and the subsetting of a decrypted private part to
// the CharStrings entries of chosen glyphs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zuf {

inline constexpr uint16_t kEexecKey = 55665;
inline constexpr uint16_t kCharStringKey = 4330;

void DecryptType1(uint8_t* data, std::size_t n, uint16_t key);
void EncryptType1(const uint8_t* data, std::size_t n, uint16_t key, std::vector<uint8_t>& out);

// One entry of the CharStrings dictionary in the decrypted private part.
struct CharStringEntry {
  std::string name;
  std::size_t start = 0;  // the entry's "/"
  std::size_t end = 0;    // just behind its end token and line end
  std::size_t data = 0;   // the charstring bytes
  std::size_t length = 0;
  bool keep = false;
  bool empty = false;  // written as an empty glyph of its own width
  std::string written;  // the name it is written under where that is not its own
};

struct CharStringsDict {
  std::size_t countStart = 0, countEnd = 0;  // the count's digits
  std::size_t firstEntry = 0;
  std::size_t tailStart = 0;  // the bytes after the last entry
  std::vector<CharStringEntry> entries;
};

// Tokenises the CharStrings dictionary: 0; 19 when it is missing or malformed or a
// length runs beyond the data.
int ParseCharStrings(const std::vector<uint8_t>& plain, CharStringsDict& dict);

// The charstring bytes of one entry of the Subrs array.
struct SubrEntry {
  std::size_t data = 0, length = 0;
  bool present = false;
};

// The Subrs array of the decrypted private part, indexed by subroutine number: the
// entries read up to the first that is malformed or runs beyond the data; empty when
// the part has none.
std::vector<SubrEntry> ParseSubrs(const std::vector<uint8_t>& plain);

// The private part's lenIV: the bytes that lead each encrypted charstring, -1 for
// charstrings stored unencrypted; 4 when the part does not say.
int ReadLenIV(const std::vector<uint8_t>& plain);

// The private part with only the entries of `names`, .notdef and the components of
// their "seac" glyphs: 0 or 19. A name the dictionary lacks that is the written name
// (WrittenGlyphName) of one of its entries keeps that entry under the written name, and
// kMissingGlyphName a copy of .notdef under that name. A glyph readers cannot draw
// (Type1Charstrings::Drawable) is written as an empty glyph of its own width; the
// components of a composite are kept where they are drawable glyphs that are no
// composites themselves.
// `keptNames`, when given, receives the names the kept entries are written under.
int SubsetCharStrings(const std::vector<uint8_t>& plain, const std::vector<std::string>& names,
                      std::vector<uint8_t>& out, int* keptCount, std::set<std::string>* keptNames = nullptr);

}  // namespace zuf
