// The charstrings of a decrypted Type 1 private part, each run on first use the way font
// readers run it, so that a glyph they would refuse is neither embedded as it stands nor
// shown as if the face had it. Only the glyphs asked about are run, each once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "programs/type1/type1_subset.h"

namespace zuf {

enum class CharstringShape : uint8_t {
  kSimple,     // runs to its endchar
  kComposite,  // ends in a "seac" of two glyphs named by Standard Encoding codes
  kBroken,     // a reader stops on it
};

class Type1Charstrings {
 public:
  // Takes the decrypted private part: 0; 19 when its CharStrings dictionary cannot be read.
  int Load(std::vector<uint8_t> plain);

  const std::vector<uint8_t>& Plain() const { return plain_; }
  CharStringsDict& Dict() { return dict_; }
  int LenIV() const { return lenIV_; }
  // The first entry of the name; -1 when the dictionary has none.
  int EntryOf(const std::string& name) const;

  // What running the entry's charstring, and the subroutines it calls, gives: broken when
  // it runs past its bytes or past the operator budget, when an operator lacks operands
  // or is unknown, the operand stack overflows, a subroutine is missing or nested too
  // deep, or the flex and hint-replacement calls are out of order.
  CharstringShape ShapeOf(std::size_t entry);
  // Whether readers draw the entry: a simple glyph, or a composite whose base and accent
  // codes name simple glyphs of the program (readers follow no nested "seac").
  bool Drawable(std::size_t entry);
  // The entries of a composite's base and accent that the program has; none for any
  // other entry or for -1.
  std::vector<int> Components(int entry);

 private:
  struct Run;
  enum class Outcome { kReturn, kEnd, kSeac, kBroken };
  Outcome Execute(const uint8_t* code, std::size_t n, int depth, Run& run);
  // The decrypted bytes of a subroutine, lenIV bytes dropped; null when it is missing.
  const std::vector<uint8_t>* Subroutine(double index);
  std::vector<uint8_t> Decrypted(std::size_t data, std::size_t length) const;

  struct Judgement {
    bool shaped = false;
    CharstringShape shape = CharstringShape::kBroken;
    int components[2] = {-1, -1};  // base and accent entries, -1 when the program lacks one
    bool codesValid = false;       // both codes name a Standard Encoding glyph
  };

  std::vector<uint8_t> plain_;
  CharStringsDict dict_;
  int lenIV_ = 4;
  std::map<std::string, std::size_t> byName_;
  std::vector<Judgement> judged_;
  std::vector<SubrEntry> subrs_;
  std::vector<std::vector<uint8_t>> subrBytes_;
  std::vector<uint8_t> subrDecrypted_;
};

}  // namespace zuf
