// The Type 2 charstring walk that finds the subroutines a glyph reaches, on hand-made
// charstrings: bias by INDEX size, calls through both INDEXes, mask lengths from the stem
// count, the nesting limit and the budget, and every malformed form refused with 18.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fontwell/fs_error.h"
#include "programs/cff/cff_charstring.h"
#include "programs/cff/cff_index.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Charstring bytes of an integer operand (every form the walk reads).
Bytes Num(int v) {
  if (v >= -107 && v <= 107) return {static_cast<uint8_t>(v + 139)};
  if (v >= 108 && v <= 1131) return {static_cast<uint8_t>((v - 108) / 256 + 247), static_cast<uint8_t>((v - 108) % 256)};
  if (v <= -108 && v >= -1131)
    return {static_cast<uint8_t>((-v - 108) / 256 + 251), static_cast<uint8_t>((-v - 108) % 256)};
  return {28, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Repeat(const Bytes& b, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), b.begin(), b.end());
  return out;
}

constexpr uint8_t kCallSubr = 10, kReturn = 11, kEndChar = 14, kHstemHm = 18, kHintMask = 19, kCntrMask = 20,
                  kCallGSubr = 29, kRlineto = 5;

// A call of element `i` of an INDEX of `count` subroutines.
Bytes Call(uint8_t op, int i, uint32_t count) { return Cat({Num(i - zuf::CffSubrBias(count)), {op}}); }

// The INDEXes and the charstring laid out in one table, as a CFF table holds them.
struct Walk {
  std::vector<Bytes> globals, locals;
  bool noLocals = false;

  // The walk's code and the elements it marked ('g3', 'l0'; 'g*'/'l*' for all).
  std::pair<int, std::set<std::string>> Run(const Bytes& charstring) const {
    Bytes table;
    auto write = [&](const std::vector<Bytes>& subrs) {
      std::vector<std::pair<const uint8_t*, std::size_t>> elements;
      for (const Bytes& s : subrs) elements.emplace_back(s.data(), s.size());
      EXPECT_EQ(zuf::WriteCffIndex(table, elements), 0);
    };
    write(globals);
    uint32_t localsAt = static_cast<uint32_t>(table.size());
    write(locals);
    uint32_t pos = static_cast<uint32_t>(table.size());
    table.insert(table.end(), charstring.begin(), charstring.end());
    zuf::CffIndex g, l;
    EXPECT_EQ(zuf::ReadCffIndex(table.data(), table.size(), 0, g), 0);
    EXPECT_EQ(zuf::ReadCffIndex(table.data(), table.size(), localsAt, l), 0);
    zuf::CffSubrSources sources{table.data(), table.size(), &g, noLocals ? nullptr : &l};
    zuf::CffSubrUse gu, lu;
    gu.used.assign(g.count, 0);
    lu.used.assign(l.count, 0);
    int rc = zuf::MarkCffSubrs(sources, pos, static_cast<uint32_t>(charstring.size()), gu, lu);
    std::set<std::string> marks;
    for (size_t i = 0; i < gu.used.size(); ++i)
      if (gu.used[i]) marks.insert("g" + std::to_string(i));
    for (size_t i = 0; i < lu.used.size(); ++i)
      if (lu.used[i]) marks.insert("l" + std::to_string(i));
    if (gu.all) marks.insert("g*");
    if (lu.all) marks.insert("l*");
    return {rc, marks};
  }
};

TEST(CffCharstring, BiasAndTheSmallestCountKeepingItFollowTheIndexSize) {
  struct Case {
    uint32_t count;
    int32_t bias;
    uint32_t floor;
  };
  for (const Case& c : std::vector<Case>{
           {0, 107, 0}, {1239, 107, 0}, {1240, 1131, 1240}, {33899, 1131, 1240}, {33900, 32768, 33900}, {65535, 32768, 33900}}) {
    EXPECT_EQ(zuf::CffSubrBias(c.count), c.bias) << c.count;
    EXPECT_EQ(zuf::CffSubrBiasFloor(c.count), c.floor) << c.count;
  }
}

TEST(CffCharstring, KeptCountEndsAtTheLastReachedSubroutineUnlessTheBiasWouldChange) {
  struct Case {
    uint32_t count;
    std::vector<uint32_t> reached;
    bool all;
    uint32_t kept;
  };
  for (const Case& c : std::vector<Case>{{10, {}, false, 0},
                                         {10, {3}, false, 4},
                                         {10, {}, true, 10},
                                         {1300, {3}, false, 1240},
                                         {1300, {1299}, false, 1300},
                                         {40000, {5, 20}, false, 33900}}) {
    zuf::CffSubrUse use;
    use.used.assign(c.count, 0);
    for (uint32_t i : c.reached) use.used[i] = 1;
    use.all = c.all;
    EXPECT_EQ(use.KeptCount(c.count), c.kept) << c.count;
  }
}

TEST(CffCharstring, CallsAreFollowedThroughBothIndexesWithTheirOwnBias) {
  Walk w;
  // Local 0 calls global 2, which calls local 1; global 1 is never reached.
  w.globals = {{kReturn}, {kReturn}, Cat({Call(kCallSubr, 1, 2), {kReturn}})};
  w.locals = {Cat({Call(kCallGSubr, 2, 3), {kReturn}}), {kReturn}};
  auto [rc, marks] = w.Run(Cat({Call(kCallSubr, 0, 2), {kEndChar}}));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(marks, (std::set<std::string>{"l0", "g2", "l1"}));

  // 1,240 globals take the bias 1131: element 1239 is operand 108, a two-byte number.
  Walk large;
  large.globals.assign(1240, Bytes{kReturn});
  auto [rc2, marks2] = large.Run(Cat({Num(108), {kCallGSubr, kEndChar}}));
  EXPECT_EQ(rc2, 0);
  EXPECT_EQ(marks2, (std::set<std::string>{"g1239"}));
}

TEST(CffCharstring, MaskLengthCountsEveryStemIncludingImplicitVerticalOnes) {
  // One horizontal stem, then eight vertical stems left as operands before the mask:
  // nine stems take two mask bytes. Counted short, the second zero byte would be read
  // as a reserved operator.
  Bytes stems = Cat({Num(10), Num(20), {kHstemHm}, Repeat(Num(5), 16)});
  // Local 1 declares one stem and returns.
  Bytes stemSubr = Cat({Num(1), Num(2), {1, kReturn}});
  struct Case {
    const char* what;
    Bytes charstring;
    std::set<std::string> marks;
  };
  for (const Case& c : std::vector<Case>{
           {"hintmask", Cat({stems, {kHintMask, 0, 0}, Call(kCallSubr, 0, 2), {kEndChar}}), {"l0"}},
           {"cntrmask", Cat({stems, {kCntrMask, 0xFF, 0x80}, Call(kCallSubr, 0, 2), {kEndChar}}), {"l0"}},
           {"eight stems take one byte",
            Cat({Num(10), Num(20), {kHstemHm}, Repeat(Num(5), 14), {kHintMask, 0}, Call(kCallSubr, 0, 2),
                 {kEndChar}}),
            {"l0"}},
           {"stems declared in a subroutine",
            Cat({Call(kCallSubr, 1, 2), {kHintMask, 0}, Call(kCallSubr, 0, 2), {kEndChar}}), {"l0", "l1"}},
       }) {
    Walk w;
    w.locals = {{kReturn}, stemSubr};
    auto [rc, marks] = w.Run(c.charstring);
    EXPECT_EQ(rc, 0) << c.what;
    EXPECT_EQ(marks, c.marks) << c.what;
  }
}

TEST(CffCharstring, EndcharInASubroutineEndsTheGlyph) {
  Walk w;
  w.locals = {{kEndChar}};
  // What follows the call is never read: a reserved operator there does not matter.
  auto [rc, marks] = w.Run(Cat({Call(kCallSubr, 0, 1), {2}}));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(marks, (std::set<std::string>{"l0"}));
}

TEST(CffCharstring, AComputedSubroutineNumberKeepsEverySubroutine) {
  Walk w;
  w.locals = {{kReturn}, {kReturn}};
  w.globals = {{kReturn}};
  // -107 + 1: the walk does not compute, so any subroutine may be the one called.
  auto [rc, marks] = w.Run(Cat({Num(-107), Num(1), {12, 10}, {kCallSubr, kEndChar}}));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(marks, (std::set<std::string>{"g*", "l*"}));
}

// Local subroutine i calls i + 1, `depth` of them in a chain.
Walk Chain(int depth) {
  Walk w;
  for (int i = 0; i < depth; ++i)
    w.locals.push_back(i + 1 < depth ? Cat({Call(kCallSubr, i + 1, depth), {kReturn}}) : Bytes{kReturn});
  return w;
}

TEST(CffCharstring, NestingUpToTenLevelsIsFollowedAndDeeperIsRefused) {
  Walk ten = Chain(10);
  EXPECT_EQ(ten.Run(Cat({Call(kCallSubr, 0, 10), {kEndChar}})).first, 0);
  Walk eleven = Chain(11);
  EXPECT_EQ(eleven.Run(Cat({Call(kCallSubr, 0, 11), {kEndChar}})).first, zuf::FS_ERR_MALFORMED);
  // A subroutine calling itself ends at the limit, not in a hang.
  Walk self;
  self.locals = {Cat({Call(kCallSubr, 0, 1), {kReturn}})};
  EXPECT_EQ(self.Run(Cat({Call(kCallSubr, 0, 1), {kEndChar}})).first, zuf::FS_ERR_MALFORMED);
}

TEST(CffCharstring, AGlyphRunningPastItsBudgetIsRefused) {
  // Each of ten levels calls the next eight times: 8^10 calls unless the budget ends it.
  Walk w;
  for (int i = 0; i < 10; ++i)
    w.locals.push_back(i + 1 < 10 ? Cat({Repeat(Call(kCallSubr, i + 1, 10), 8), {kReturn}})
                                  : Cat({Num(1), Num(1), {kRlineto, kReturn}}));
  EXPECT_EQ(w.Run(Cat({Call(kCallSubr, 0, 10), {kEndChar}})).first, zuf::FS_ERR_MALFORMED);
}

TEST(CffCharstring, MalformedCharstringsAreRefused) {
  Walk w;
  w.locals = {{kReturn}};
  w.globals = {{kReturn}};
  Walk noLocals = w;
  noLocals.noLocals = true;
  struct Case {
    const char* what;
    const Walk& walk;
    Bytes charstring;
  };
  for (const Case& c : std::vector<Case>{
           {"cut two-byte number", w, {247}},
           {"cut short integer", w, {28, 1}},
           {"cut fixed number", w, {255, 0, 1, 0}},
           {"escape at the end", w, {12}},
           {"reserved operator", w, {2}},
           {"reserved escaped operator", w, {12, 1}},
           {"call without an operand", w, {kCallSubr}},
           {"call past the subroutines", w, Cat({Num(-106), {kCallSubr, kEndChar}})},
           {"call before the subroutines", w, Cat({Num(-108), {kCallGSubr, kEndChar}})},
           {"call of a fractional number", w, {255, 0xFF, 0x95, 0x80, 0, kCallSubr, kEndChar}},
           {"local call without local subroutines", noLocals, Cat({Num(-107), {kCallSubr, kEndChar}})},
           {"stack overflow", w, Cat({Repeat(Num(1), 49), {kEndChar}})},
           {"arithmetic on an empty stack", w, {12, 10, kEndChar}},
           {"mask cut off by the end", w, Cat({Num(1), Num(2), {kHstemHm, kHintMask}})},
       }) {
    EXPECT_EQ(c.walk.Run(c.charstring).first, zuf::FS_ERR_MALFORMED) << c.what;
  }
}

}  // namespace
