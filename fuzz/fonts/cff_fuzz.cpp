// Input: the bytes of a "CFF " table. Parses it; walks the charstrings of its first
// glyphs for the subroutines they reach (a name-keyed program's through the Top DICT's
// Private DICT), checks them as a subset does and reads the text their glyph names stand
// for; writes the subsets of those glyphs the program's kind allows (CID-keyed with its
// own CIDs, name-keyed with the bases and accents of accented glyphs, and CID-keyed with
// given CIDs, accented glyphs flattened, one glyph under two) and parses each again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/glyph_names.h"
#include "programs/cff/cff_charstring.h"
#include "programs/cff/cff_program.h"
#include "programs/cff/cff_subset.h"

namespace {

constexpr uint32_t kGlyphs = 64;

// Walks the first glyphs of a name-keyed program for the subroutines they reach, checks
// each as a subset would (an accented glyph's base and accent included) and reads the
// text their glyph names stand for.
void WalkNameKeyed(const zuf::CffProgram& program) {
  zuf::CffIndex locals;
  bool hasLocals = false;
  if (program.GlyphLocalSubrs(0, locals, hasLocals) != 0) hasLocals = false;
  zuf::CffSubrSources sources{program.Bytes().data(), program.Bytes().size(), &program.GlobalSubrIndex(),
                              hasLocals ? &locals : nullptr};
  zuf::CffSubrUse global, local;
  global.used.assign(program.GlobalSubrIndex().count, 0);
  local.used.assign(hasLocals ? locals.count : 0, 0);
  const zuf::CffIndex& charStrings = program.CharStringsIndex();
  for (uint32_t g = 0; g < program.GlyphCount() && g < kGlyphs; ++g) {
    zuf::CffSeac seac;
    (void)zuf::MarkCffSubrs(sources, charStrings.ElementPos(g), charStrings.ElementLength(g), global, local, &seac);
    zuf::CffGlyphCheck check = zuf::CheckCffGlyph(program, g);
    if (check.state == zuf::CffGlyphCheck::kAccented &&
        (check.base == 0 || check.base >= program.GlyphCount() || check.accent == 0 ||
         check.accent >= program.GlyphCount()))
      __builtin_trap();
    (void)zuf::GlyphNameText(program.StringOf(program.GlyphToSid(g)));
  }
  (void)global.KeptCount(program.GlobalSubrIndex().count);
}

// A written subset must read back; one the writer refused is no finding.
void ExpectReadable(int rc, const std::vector<uint8_t>& subset) {
  zuf::CffProgram again;
  if (rc == 0 && again.Parse(subset) != 0) __builtin_trap();
}

// The subsets every program may be asked for: the glyphs under CIDs of their own, the
// first glyph also under a second CID, and for a name-keyed program its name-keyed ones,
// with the Standard Encoding and with an encoding of given codes.
void WriteOtherSubsets(const zuf::CffProgram& program, const std::vector<uint16_t>& glyphs) {
  std::vector<zuf::CffCidGlyph> entries;
  for (uint16_t g : glyphs) entries.push_back({g, g});
  if (!glyphs.empty()) entries.push_back({static_cast<uint16_t>(program.GlyphCount()), glyphs[0]});
  std::vector<uint8_t> subset;
  ExpectReadable(zuf::WriteCffSubsetWithCids(program, entries.data(), static_cast<int>(entries.size()), subset),
                 subset);
  if (program.Top().cidKeyed) return;
  ExpectReadable(zuf::WriteNameCffSubset(program, glyphs.data(), static_cast<int>(glyphs.size()), subset), subset);
  // The same glyphs under the codes a simple font shows, some twice, one code repeated.
  std::vector<zuf::CffCodeGlyph> codes;
  for (std::size_t i = 0; i < glyphs.size(); ++i) codes.push_back({static_cast<uint8_t>(255 - i * 7), glyphs[i]});
  if (!glyphs.empty()) codes.push_back({0x41, glyphs.back()});
  ExpectReadable(zuf::WriteEncodedNameCffSubset(program, codes.data(), static_cast<int>(codes.size()), subset),
                 subset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zuf::CffProgram program;
  if (program.Parse(std::vector<uint8_t>(data, data + size)) != 0) return 0;
  for (uint32_t g = 0; g < program.GlyphCount() && g < kGlyphs; ++g) (void)program.GlyphToSid(g);
  (void)program.StringOf(program.Top().registrySid);
  uint32_t last = program.GlyphCount() - 1;
  std::vector<uint16_t> glyphs = {static_cast<uint16_t>(last / 2), static_cast<uint16_t>(last)};
  for (uint32_t g = 1; g <= last && g < kGlyphs; ++g) glyphs.push_back(static_cast<uint16_t>(g));
  WriteOtherSubsets(program, glyphs);
  if (!program.Top().cidKeyed) {
    WalkNameKeyed(program);
    return 0;
  }
  std::vector<uint8_t> subset;
  if (zuf::WriteCidCffSubset(program, glyphs.data(), static_cast<int>(glyphs.size()), subset) != 0) return 0;
  zuf::CffProgram again;
  // A subset the writer accepted must read back, and subset again to the same bytes.
  if (again.Parse(subset) != 0) __builtin_trap();
  std::vector<uint16_t> all;
  for (uint32_t g = 1; g < again.GlyphCount(); ++g) all.push_back(static_cast<uint16_t>(g));
  std::vector<uint8_t> twice;
  if (zuf::WriteCidCffSubset(again, all.data(), static_cast<int>(all.size()), twice) != 0 || twice != subset)
    __builtin_trap();
  return 0;
}
