// CffProgram: the structures of one "CFF " table (an OpenType CFF table holds exactly
// one font; a table naming more is malformed), parsed from the table's bytes with every offset, count and length checked
// against them: the Name, Top DICT, String and Global Subr INDEXes, the Top DICT values,
// the charset (glyph -> string id or CID, predefined or formats 0-2), the CharStrings
// INDEX and, for a CID-keyed font, the FDSelect (formats 0 and 3) and the FDArray.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/cff/cff_dict.h"
#include "programs/cff/cff_index.h"

namespace zuf {

struct CffTopDict {
  bool cidKeyed = false;  // the ROS operator is present
  int32_t registrySid = 0, orderingSid = 0, supplement = 0;
  int32_t encoding = 0;  // 0 Standard, 1 Expert, else an offset
  int32_t charset = 0;   // 0 ISOAdobe, 1 Expert, 2 ExpertSubset, else an offset
  int32_t charStrings = -1, fdArray = -1, fdSelect = -1;
  int32_t privateSize = 0, privateOffset = -1;
};

class CffProgram {
 public:
  // Parses the table's bytes (kept by the program). 0, or 18 for malformed data.
  int Parse(std::vector<uint8_t> table);

  const std::vector<uint8_t>& Bytes() const { return table_; }
  const CffTopDict& Top() const { return top_; }
  const CffIndex& NameIndex() const { return names_; }
  const CffIndex& TopDictIndex() const { return topDicts_; }
  const CffIndex& StringIndex() const { return strings_; }
  const CffIndex& GlobalSubrIndex() const { return globalSubrs_; }
  const CffIndex& CharStringsIndex() const { return charStrings_; }
  const CffIndex& FdArrayIndex() const { return fdArray_; }
  uint32_t GlyphCount() const { return charStrings_.count; }

  // Charset format byte (0, 1, 2), or -1 for a predefined charset.
  int CharsetFormat() const { return charsetFormat_; }
  // String id (name-keyed) or CID (CID-keyed) of a glyph; 0 for a glyph past the
  // charset.
  uint16_t GlyphToSid(uint32_t glyph) const {
    return glyph < charset_.size() ? charset_[glyph] : 0;
  }
  // Font DICT index of a glyph (CID-keyed fonts); 0 past the FDSelect.
  uint8_t GlyphToFd(uint32_t glyph) const { return glyph < fdSelect_.size() ? fdSelect_[glyph] : 0; }
  // Text of a string id: a standard string, or an element of the String INDEX; empty
  // for an id neither covers.
  std::string StringOf(int32_t sid) const;
  // The first glyph (after .notdef) whose charset entry is `sid`; 0 when none is.
  uint16_t GlyphOfSid(uint16_t sid) const;
  // The local Subrs of the Private DICT that a glyph's charstring runs with: the Top
  // DICT's (name-keyed) or its Font DICT's. 0 with `present` false when the Private DICT
  // has none; 18 when the Font DICT, the Private DICT or the Subrs cannot be read.
  int GlyphLocalSubrs(uint32_t glyph, CffIndex& subrs, bool& present) const;

 private:
  int ParseTopDict();
  int ParseCharset();
  int ParseFdSelect();

  std::vector<uint8_t> table_;
  CffTopDict top_;
  CffIndex names_, topDicts_, strings_, globalSubrs_, charStrings_, fdArray_;
  int charsetFormat_ = -1;
  std::vector<uint16_t> charset_;
  std::vector<uint8_t> fdSelect_;
};

}  // namespace zuf
