// A Type 1 program in any of its forms: split, decrypted, every glyph run as readers run
// it, and subset with its clear text; and the CharStrings tokeniser on the input taken as an already decrypted
// private part.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "programs/type1/type1_charstrings.h"
#include "programs/type1/type1_program.h"
#include "programs/type1/type1_subset.h"

namespace {

void RunEveryGlyph(const std::vector<uint8_t>& plain) {
  zuf::Type1Charstrings program;
  if (program.Load(plain) != 0) return;
  for (std::size_t k = 0; k < program.Dict().entries.size(); ++k) {
    (void)program.Drawable(k);
    (void)program.Components(static_cast<int>(k));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  const std::vector<std::string> names = {"A", "Aacute", "Agrave", "H", "e", "l", "o", "Euro"};
  std::vector<uint8_t> out;
  zuf::Type1Program program;
  std::string clear;
  zuf::ReadClearText(file, clear);
  if (zuf::SplitProgram(file, program) == 0) {
    zuf::DecryptType1(program.private_.data(), program.private_.size(), zuf::kEexecKey);
    RunEveryGlyph(program.private_);
    std::set<std::string> kept;
    zuf::SubsetCharStrings(program.private_, names, out, nullptr, &kept);
    (void)zuf::SubsetClearText(program.clear, kept);
  }
  RunEveryGlyph(file);
  zuf::SubsetCharStrings(file, names, out, nullptr);
  return 0;
}
