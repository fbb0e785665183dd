// eexec and charstring encryption and the subsetting of a decrypted private part to
// the CharStrings entries of chosen glyphs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuf {

inline constexpr uint16_t kEexecKey = 55665;
inline constexpr uint16_t kCharStringKey = 4330;

void DecryptType1(uint8_t* data, std::size_t n, uint16_t key);
void EncryptType1(const uint8_t* data, std::size_t n, uint16_t key, std::vector<uint8_t>& out);

// The base and accent codes of a "seac" in a decrypted charstring (lenIV bytes skipped);
// false when it has none.
bool FindSeac(const uint8_t* plain, std::size_t n, int lenIV, int* base, int* accent);

// One entry of the CharStrings dictionary in the decrypted private part.
struct CharStringEntry {
  std::string name;
  std::size_t start = 0;  // the entry's "/"
  std::size_t end = 0;    // just behind its end token and line end
  std::size_t data = 0;   // the charstring bytes
  std::size_t length = 0;
  int base = -1, accent = -1;  // entries of a "seac"'s components
  bool keep = false;
  bool empty = false;  // written as an empty glyph of its own width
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

// The private part with only the entries of `names`, .notdef and the components of
// their "seac" glyphs: 0 or 19. A "seac" glyph whose base or accent the program lacks
// cannot be drawn; it is written as an empty glyph of its own width.
int SubsetCharStrings(const std::vector<uint8_t>& plain, const std::vector<std::string>& names,
                      std::vector<uint8_t>& out, int* keptCount);

}  // namespace zuf
