// Input: the bytes of a "CFF " table. Parses it and, for a CID-keyed program, writes a
// subset of a few glyphs and parses that again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "programs/cff/cff_program.h"
#include "programs/cff/cff_subset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zuf::CffProgram program;
  if (program.Parse(std::vector<uint8_t>(data, data + size)) != 0) return 0;
  for (uint32_t g = 0; g < program.GlyphCount() && g < 64; ++g) (void)program.GlyphToSid(g);
  (void)program.StringOf(program.Top().registrySid);
  if (!program.Top().cidKeyed) return 0;
  uint32_t last = program.GlyphCount() - 1;
  std::vector<uint16_t> glyphs = {1, static_cast<uint16_t>(last / 2), static_cast<uint16_t>(last)};
  std::vector<uint8_t> subset;
  if (zuf::WriteCidCffSubset(program, glyphs.data(), static_cast<int>(glyphs.size()), subset) != 0) return 0;
  zuf::CffProgram again;
  // A subset the writer accepted must read back.
  if (again.Parse(subset) != 0) __builtin_trap();
  return 0;
}
