// Type 2 charstrings: a walk over one glyph's charstring that finds every global and
// local subroutine it calls, directly or through other subroutines, so that a subset
// keeps only those. The walk follows the operand stack far enough to know each call's
// subroutine number and the stem count that sets the length of a hintmask or cntrmask;
// it draws nothing. It is bounded (subroutine nesting and a budget of operations per
// glyph) and refuses a charstring it cannot follow as malformed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "programs/cff/cff_index.h"

namespace zuf {

// Subroutines calls may nest this deep (the charstring itself is level 0).
inline constexpr int kCffMaxSubrNesting = 10;
// Operands and operators one glyph may run through, subroutines included; real glyphs
// use a few hundred.
inline constexpr uint32_t kCffCharstringBudget = 1u << 17;

// Reads the number that starts at t[p] (a byte of 32 and up, or 28) and moves p past
// it. 0, or 18 when the number is cut off by `end`.
int ReadCffCharstringNumber(const uint8_t* t, uint32_t& p, uint32_t end, double& value);

// The number a charstring adds to a subroutine operand to get the INDEX element: it
// depends only on the number of subroutines in the INDEX.
int32_t CffSubrBias(uint32_t count);

// Fewest elements an INDEX of `count` subroutines can be cut to while its bias stays
// the same.
uint32_t CffSubrBiasFloor(uint32_t count);

// The subroutines of one INDEX that a walk reached: one flag per element, and `all` when
// a call's number was computed at run time, so any of them may be reached.
struct CffSubrUse {
  std::vector<uint8_t> used;
  bool all = false;
  // Elements a subset keeps in place: 0 when none is reached, else enough to hold the
  // last reached one and to keep the bias of `count`.
  uint32_t KeptCount(uint32_t count) const;
};

// What a charstring may call: the table holding the INDEXes, the Global Subrs and the
// Private DICT's local Subrs (null when the Private DICT has none).
struct CffSubrSources {
  const uint8_t* table = nullptr;
  std::size_t size = 0;
  const CffIndex* globals = nullptr;
  const CffIndex* locals = nullptr;
};

// The accented-glyph form of endchar ("adx ady bchar achar endchar"): the glyph is the
// base glyph with the accent drawn at (adx, ady), both named by Standard Encoding codes.
struct CffSeac {
  bool present = false;
  double adx = 0, ady = 0;
  uint8_t base = 0, accent = 0;
};

// Walks the charstring at table[pos, pos + length) and marks the subroutines it reaches
// in `global` and `local` (sized to their INDEXes by the caller); `seac`, when given, is
// set when the glyph ends in the accented-glyph form. 0, or 18 for a truncated operand,
// a reserved operator, a stack over- or underflow, a call without an operand or to a
// subroutine the INDEX does not hold, nesting past the limit, a mask cut off by the end,
// more operations than the budget, or an accented-glyph endchar whose codes are not
// plain numbers 0..255.
int MarkCffSubrs(const CffSubrSources& sources, uint32_t pos, uint32_t length, CffSubrUse& global,
                 CffSubrUse& local, CffSeac* seac = nullptr);

}  // namespace zuf
