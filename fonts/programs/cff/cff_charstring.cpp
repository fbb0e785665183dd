// The Type 2 charstring walk that finds the subroutines a glyph reaches.
#include "programs/cff/cff_charstring.h"

#include <algorithm>
#include <cmath>

#include "fontwell/fs_error.h"

namespace zuf {

int32_t CffSubrBias(uint32_t count) {
  if (count < 1240) return 107;
  if (count < 33900) return 1131;
  return 32768;
}

uint32_t CffSubrBiasFloor(uint32_t count) {
  if (count < 1240) return 0;
  if (count < 33900) return 1240;
  return 33900;
}

int ReadCffCharstringNumber(const uint8_t* t, uint32_t& p, uint32_t end, double& value) {
  uint8_t b = t[p];
  uint32_t left = end - p;
  if (b >= 32 && b <= 246) {
    value = b - 139;
    p += 1;
  } else if (b >= 247 && b <= 254) {
    if (left < 2) return FS_ERR_MALFORMED;
    int magnitude = (b < 251 ? b - 247 : b - 251) * 256 + t[p + 1] + 108;
    value = b < 251 ? magnitude : -magnitude;
    p += 2;
  } else if (b == 28) {  // a 16-bit integer
    if (left < 3) return FS_ERR_MALFORMED;
    value = static_cast<int16_t>(t[p + 1] << 8 | t[p + 2]);
    p += 3;
  } else {  // 255: a 16.16 fixed-point number
    if (left < 5) return FS_ERR_MALFORMED;
    uint32_t raw = uint32_t(t[p + 1]) << 24 | uint32_t(t[p + 2]) << 16 | uint32_t(t[p + 3]) << 8 | t[p + 4];
    value = static_cast<int32_t>(raw) / 65536.0;
    p += 5;
  }
  return 0;
}

uint32_t CffSubrUse::KeptCount(uint32_t count) const {
  if (all) return count;
  auto last = std::find(used.rbegin(), used.rend(), 1);
  if (last == used.rend()) return 0;
  uint32_t needed = static_cast<uint32_t>(used.rend() - last);
  return std::min(count, std::max(needed, CffSubrBiasFloor(count)));
}

namespace {

// Type 2 operators (one byte, below 32 except 28) and escaped ones (12 b).
enum : uint8_t {
  kHstem = 1, kVstem = 3, kCallSubr = 10, kReturn = 11, kEscape = 12, kEndChar = 14, kHstemHm = 18,
  kHintMask = 19, kCntrMask = 20, kVstemHm = 23, kShortInt = 28, kCallGSubr = 29,
};

bool IsPathOperator(uint8_t op) {
  switch (op) {
    case 4: case 5: case 6: case 7: case 8: case 21: case 22: case 24: case 25: case 26: case 27: case 30:
    case 31:
      return true;
    default:
      return false;
  }
}

// One operand: its value when the charstring pushed it as a number, unknown when an
// arithmetic operator made it (the walk does not compute).
struct Operand {
  double value = 0;
  bool known = false;
};

class SubrWalker {
 public:
  SubrWalker(const CffSubrSources& sources, CffSubrUse& global, CffSubrUse& local)
      : s_(sources), global_(global), local_(local) {}

  const CffSeac& Seac() const { return seac_; }

  // Runs the charstring or subroutine at table[pos, end) on nesting level `level`.
  int Run(uint32_t pos, uint32_t end, int level) {
    const uint8_t* t = s_.table;
    uint32_t p = pos;
    while (p < end) {
      if (budget_ == 0) return FS_ERR_MALFORMED;
      --budget_;
      uint8_t b = t[p];
      if (b >= 32 || b == kShortInt) {
        if (int rc = PushNumber(t, p, end)) return rc;
        continue;
      }
      ++p;
      if (b == kHstem || b == kVstem || b == kHstemHm || b == kVstemHm) {
        stems_ += size_ / 2;
        size_ = 0;
      } else if (b == kHintMask || b == kCntrMask) {
        // Operands left before a mask are vertical stems without their operator.
        stems_ += size_ / 2;
        size_ = 0;
        uint32_t maskBytes = (stems_ + 7) / 8;
        if (end - p < maskBytes) return FS_ERR_MALFORMED;
        p += maskBytes;
      } else if (b == kCallSubr || b == kCallGSubr) {
        if (int rc = Call(b == kCallGSubr, level)) return rc;
        if (ended_) return 0;
      } else if (b == kReturn) {
        return 0;
      } else if (b == kEndChar) {
        ended_ = true;
        return size_ >= 4 ? ReadSeac() : 0;
      } else if (b == kEscape) {
        if (p >= end) return FS_ERR_MALFORMED;
        if (int rc = Escaped(t[p++])) return rc;
      } else if (IsPathOperator(b)) {
        size_ = 0;
      } else {
        return FS_ERR_MALFORMED;  // reserved
      }
    }
    // A subroutine that runs off its end returns; a glyph that does so ends.
    return 0;
  }

 private:
  static constexpr int kMaxStack = 48;

  int Push(Operand o) {
    if (size_ == kMaxStack) return FS_ERR_MALFORMED;
    stack_[size_++] = o;
    return 0;
  }

  int PushNumber(const uint8_t* t, uint32_t& p, uint32_t end) {
    double v = 0;
    if (int rc = ReadCffCharstringNumber(t, p, end, v)) return rc;
    return Push({v, true});
  }

  int Call(bool globalCall, int level) {
    if (size_ == 0) return FS_ERR_MALFORMED;
    Operand number = stack_[--size_];
    if (!number.known) {
      // A computed number may reach any subroutine, and those any other.
      global_.all = local_.all = true;
      ended_ = true;
      return 0;
    }
    const CffIndex* index = globalCall ? s_.globals : s_.locals;
    if (!index || index->count == 0 || number.value != std::floor(number.value)) return FS_ERR_MALFORMED;
    double element = number.value + CffSubrBias(index->count);
    if (element < 0 || element >= index->count) return FS_ERR_MALFORMED;
    if (level == kCffMaxSubrNesting) return FS_ERR_MALFORMED;
    uint32_t i = static_cast<uint32_t>(element);
    CffSubrUse& use = globalCall ? global_ : local_;
    if (i < use.used.size()) use.used[i] = 1;
    return Run(index->ElementPos(i), index->ElementPos(i) + index->ElementLength(i), level + 1);
  }

  // endchar with four operands (five with the width): the accented-glyph form.
  int ReadSeac() {
    if (size_ > 5) return FS_ERR_MALFORMED;
    const Operand* a = stack_ + size_ - 4;
    for (int i = 0; i < 4; ++i)
      if (!a[i].known) return FS_ERR_MALFORMED;
    for (int i = 2; i < 4; ++i)
      if (a[i].value < 0 || a[i].value > 255 || a[i].value != std::floor(a[i].value)) return FS_ERR_MALFORMED;
    seac_ = {true, a[0].value, a[1].value, static_cast<uint8_t>(a[2].value), static_cast<uint8_t>(a[3].value)};
    return 0;
  }

  // The escaped operators: hint and flex ones clear the stack; the arithmetic and
  // storage ones are followed only in the stack depth they leave.
  int Escaped(uint8_t op) {
    auto need = [&](int n) { return size_ >= n; };
    switch (op) {
      case 0:                                  // dotsection
      case 34: case 35: case 36: case 37:      // hflex, flex, hflex1, flex1
        size_ = 0;
        return 0;
      case 3: case 4: case 10: case 11: case 12: case 15: case 24:  // and or add sub div eq mul
        if (!need(2)) return FS_ERR_MALFORMED;
        --size_;
        stack_[size_ - 1] = Operand{};
        return 0;
      case 5: case 9: case 14: case 26: case 21: case 29:  // not abs neg sqrt get index
        if (!need(1)) return FS_ERR_MALFORMED;
        stack_[size_ - 1] = Operand{};
        return 0;
      case 18:  // drop
        if (!need(1)) return FS_ERR_MALFORMED;
        --size_;
        return 0;
      case 20:  // put
        if (!need(2)) return FS_ERR_MALFORMED;
        size_ -= 2;
        return 0;
      case 22:  // ifelse
        if (!need(4)) return FS_ERR_MALFORMED;
        size_ -= 3;
        stack_[size_ - 1] = Operand{};
        return 0;
      case 23:  // random
        return Push(Operand{});
      case 27:  // dup
        if (!need(1)) return FS_ERR_MALFORMED;
        return Push(stack_[size_ - 1]);
      case 28:  // exch
        if (!need(2)) return FS_ERR_MALFORMED;
        std::swap(stack_[size_ - 1], stack_[size_ - 2]);
        return 0;
      case 30:  // roll: what it moves where is not followed
        if (!need(2)) return FS_ERR_MALFORMED;
        size_ -= 2;
        std::fill(stack_, stack_ + size_, Operand{});
        return 0;
      default:
        return FS_ERR_MALFORMED;
    }
  }

  const CffSubrSources& s_;
  CffSubrUse& global_;
  CffSubrUse& local_;
  Operand stack_[kMaxStack];
  int size_ = 0;
  uint32_t stems_ = 0;
  uint32_t budget_ = kCffCharstringBudget;
  bool ended_ = false;
  CffSeac seac_;
};

}  // namespace

int MarkCffSubrs(const CffSubrSources& sources, uint32_t pos, uint32_t length, CffSubrUse& global,
                 CffSubrUse& local, CffSeac* seac) {
  if (seac) *seac = CffSeac{};
  if (!sources.table || pos > sources.size || sources.size - pos < length) return FS_ERR_MALFORMED;
  SubrWalker walker(sources, global, local);
  if (int rc = walker.Run(pos, pos + length, 0)) return rc;
  if (seac) *seac = walker.Seac();
  return 0;
}

}  // namespace zuf
