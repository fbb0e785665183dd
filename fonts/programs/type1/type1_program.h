// The parts of a Type 1 program file: the clear text, the eexec-encrypted private part
// and the trailer, read from either of the two file forms.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fontwell/dual_string.h"

namespace zuf {

struct Type1Program {
  std::string clear;             // up to and including "currentfile eexec" and its line end
  std::vector<uint8_t> private_; // the encrypted bytes, binary
  std::string trailer;           // the zeros and "cleartomark"
};

// The largest program file read whole.
constexpr std::size_t kMaxProgramFile = std::size_t(64) << 20;

// Whether a program file is named and there.
bool ProgramFileExists(const CFS_DualString& path);
// The whole file, at most `limit` bytes: 0; 19 when it cannot be read or is larger.
int ReadProgramFile(const CFS_DualString& path, std::vector<uint8_t>& out, std::size_t limit);
// Splits a .pfb: 0; 19 for a bad marker or a segment length beyond the file. Segments
// of one kind in a row are joined, so a private part split over several segments reads
// as one.
int SplitPfb(const std::vector<uint8_t>& file, Type1Program& out);
// Splits a .pfa: the clear text with every line ended by one carriage return, the
// private part decoded from hexadecimal (beginning behind "currentfile eexec" on its own
// line or on the next), the trailer from the first all-zero line up to "cleartomark".
// 0; 19 when "currentfile eexec", the zeros or "cleartomark" is missing.
int SplitPfa(const std::vector<uint8_t>& file, Type1Program& out);
// Splits a program in the raw form of .t1 files: clear text, binary private part up to
// its "closefile", then the zeros and "cleartomark". 0 or 19.
int SplitRaw(const std::vector<uint8_t>& file, Type1Program& out);
// Any of the three forms, told apart by their bytes.
int SplitProgram(const std::vector<uint8_t>& file, Type1Program& out);
// The clear text of a subset: an encoding vector of the program's own ("/Encoding 256
// array" and its "dup code /name put" entries, in whatever layout) is written again one
// statement a line, with only the entries of glyphs in `kept`, each under its written
// name (WrittenGlyphName); readers that take the vector line by line then neither run
// past its end nor meet names of glyphs the subset lacks. Any other clear text is
// returned as it is.
std::string SubsetClearText(const std::string& clear, const std::set<std::string>& kept);
// The clear text only (for the box and names): 0 or 19.
int ReadClearText(const std::vector<uint8_t>& file, std::string& out);

}  // namespace zuf
