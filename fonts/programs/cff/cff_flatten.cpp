// The Type 2 charstring interpreter that draws a glyph's outline for flattening.
#include "programs/cff/cff_flatten.h"

#include <cmath>

#include "fontwell/fs_error.h"

namespace zuf {

namespace {

// An outline position in absolute coordinates, the sum of every delta the charstring has applied
// since its start.
struct Point {
  double x = 0, y = 0;
};

// One element of an outline: a move to, a line to, or a curve through three points.
struct Segment {
  // A move or line stores only its end point in p[0]; a curve stores both control points and the
  // end point in p[0..2].
  int points = 0;  // 1 for a move or a line, 3 for a curve
  bool move = false;
  Point p[3];
};

// Runs one charstring, collecting its outline in absolute coordinates, its width
// operand and its accented-glyph operands. Hints are counted only to step over masks.
class OutlineRunner {
 public:
  explicit OutlineRunner(const CffSubrSources& sources) : s_(sources) {}

  // The bounds check keeps pos + length inside the table before any byte is read, so `end` is
  // always a valid limit for Run.
  int RunGlyph(uint32_t pos, uint32_t length) {
    if (!s_.table || pos > s_.size || s_.size - pos < length) return FS_ERR_MALFORMED;
    return Run(pos, pos + length, 0);
  }

  std::vector<Segment> segments;
  bool hasWidth = false;
  double width = 0;
  CffSeac seac;

 private:
  static constexpr int kMaxStack = 48;

  // Stops at `ended_` as well as at `end`, so once endchar runs inside a subroutine, every
  // caller's loop also stops as soon as Call returns to it.
  int Run(uint32_t pos, uint32_t end, int level) {
    const uint8_t* t = s_.table;
    uint32_t p = pos;
    while (p < end && !ended_) {
      if (budget_ == 0) return FS_ERR_MALFORMED;
      --budget_;
      uint8_t b = t[p];
      // Same number test as the walk in cff_charstring: bytes 32 and up, or 28, start an operand.
      if (b >= 32 || b == 28) {
        if (int rc = PushNumber(t, p, end)) return rc;
        continue;
      }
      ++p;
      int rc = 0;
      switch (b) {
        case 1: case 3: case 18: case 23:  // hstem vstem hstemhm vstemhm
          // Stem operators take operand pairs, so an odd count means a width sits below them. For
          // example, "50 10 20 hstem" gives width 50 and one stem.
          TakeWidth(size_ % 2 == 1);
          stems_ += size_ / 2;
          size_ = 0;
          break;
        // Operands still on the stack before the first mask count as vertical stems, and the mask
        // is one bit per stem rounded up to whole bytes. With 9 stems it is 2 bytes.
        case 19: case 20: {  // hintmask cntrmask
          TakeWidth(size_ % 2 == 1);
          stems_ += size_ / 2;
          size_ = 0;
          uint32_t maskBytes = (stems_ + 7) / 8;
          if (end - p < maskBytes) return FS_ERR_MALFORMED;
          p += maskBytes;
          break;
        }
        // Each moveto takes a fixed count (2 for rmoveto, 1 for the others), so one operand more
        // than that is the width.
        case 21: TakeWidth(size_ > 2); rc = Move(2); break;  // rmoveto
        case 22: TakeWidth(size_ > 1); rc = Move(0); break;  // hmoveto
        case 4: TakeWidth(size_ > 1); rc = Move(1); break;   // vmoveto
        case 5: rc = Lines(); break;                          // rlineto
        case 6: case 7: rc = AlternatingLines(b == 6); break;  // hlineto vlineto
        case 8: rc = Curves(0); break;                        // rrcurveto
        case 24: rc = Curves(2); break;                       // rcurveline
        case 25: rc = LinesThenCurve(); break;                // rlinecurve
        case 26: case 27: rc = StraightCurves(b == 27); break;   // vvcurveto hhcurveto
        case 30: case 31: rc = AlternatingCurves(b == 31); break;  // vhcurveto hvcurveto
        case 10: case 29: rc = Call(b == 29, level); break;  // callsubr callgsubr
        case 11: return 0;                                   // return
        case 14: rc = EndChar(); break;
        case 12:
          if (p >= end) return FS_ERR_MALFORMED;
          rc = Escaped(t[p++]);
          break;
        default:
          return FS_ERR_MALFORMED;
      }
      if (rc) return rc;
    }
    return 0;
  }

  // Refuses a 49th operand rather than writing past stack_.
  int PushNumber(const uint8_t* t, uint32_t& p, uint32_t end) {
    double v = 0;
    if (int rc = ReadCffCharstringNumber(t, p, end, v)) return rc;
    if (size_ == kMaxStack) return FS_ERR_MALFORMED;
    stack_[size_++] = v;
    return 0;
  }

  // The first stack-clearing operator may carry the width before its own operands.
  void TakeWidth(bool extra) {
    // Only the first stack-clearing operator of the glyph may carry a width. Later calls return at
    // once, even when the first call found no extra operand.
    if (widthDone_) return;
    widthDone_ = true;
    if (!extra) return;
    hasWidth = true;
    width = stack_[0];
    // Shifts the remaining operands down so the operator sees its own operands starting at
    // stack_[0].
    for (int i = 1; i < size_; ++i) stack_[i - 1] = stack_[i];
    --size_;
  }

  void LineTo(double dx, double dy) {
    at_.x += dx;
    at_.y += dy;
    Segment s;
    s.points = 1;
    s.p[0] = at_;
    segments.push_back(s);
  }

  // Each delta is relative to the point before it, so the control points and end point are
  // accumulated one after the other into at_.
  void CurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    Segment s;
    s.points = 3;
    at_.x += dx1;
    at_.y += dy1;
    s.p[0] = at_;
    at_.x += dx2;
    at_.y += dy2;
    s.p[1] = at_;
    at_.x += dx3;
    at_.y += dy3;
    s.p[2] = at_;
    segments.push_back(s);
  }

  // axis: 0 horizontal, 1 vertical, 2 both.
  int Move(int axis) {
    // Runs after TakeWidth has removed any width, so the stack must hold exactly the operator's
    // own operands.
    if (size_ != (axis == 2 ? 2 : 1)) return FS_ERR_MALFORMED;
    at_.x += axis == 1 ? 0 : stack_[0];
    at_.y += axis == 0 ? 0 : stack_[axis == 2 ? 1 : 0];
    Segment s;
    s.points = 1;
    s.move = true;
    s.p[0] = at_;
    segments.push_back(s);
    size_ = 0;
    return 0;
  }

  // A drawing operator needs an earlier segment. Only Move adds a segment without this check, so
  // the first segment is always a move.
  bool Open() const { return !segments.empty(); }

  int Lines() {
    if (!Open() || size_ < 2 || size_ % 2) return FS_ERR_MALFORMED;
    for (int i = 0; i < size_; i += 2) LineTo(stack_[i], stack_[i + 1]);
    size_ = 0;
    return 0;
  }

  int AlternatingLines(bool horizontal) {
    if (!Open() || size_ < 1) return FS_ERR_MALFORMED;
    for (int i = 0; i < size_; ++i, horizontal = !horizontal)
      horizontal ? LineTo(stack_[i], 0) : LineTo(0, stack_[i]);
    size_ = 0;
    return 0;
  }

  // Curves of six operands, then `trailing` operands of one line.
  int Curves(int trailing) {
    // For rcurveline, trailing is 2: a stack of 14 gives two curves from a[0..11] and a line by
    // (a[12], a[13]).
    int curves = size_ - trailing;
    if (!Open() || curves < 6 || curves % 6) return FS_ERR_MALFORMED;
    const double* a = stack_;
    for (int i = 0; i < curves; i += 6) CurveTo(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
    if (trailing) LineTo(a[curves], a[curves + 1]);
    size_ = 0;
    return 0;
  }

  int LinesThenCurve() {
    // rlinecurve puts all its line pairs first and exactly one curve in the last six operands.
    // With 10 operands that is two lines, then a curve from a[4..9].
    int lines = size_ - 6;
    if (!Open() || lines < 2 || lines % 2) return FS_ERR_MALFORMED;
    const double* a = stack_;
    for (int i = 0; i < lines; i += 2) LineTo(a[i], a[i + 1]);
    CurveTo(a[lines], a[lines + 1], a[lines + 2], a[lines + 3], a[lines + 4], a[lines + 5]);
    size_ = 0;
    return 0;
  }

  // hhcurveto (horizontal) and vvcurveto: an optional first cross-axis delta.
  int StraightCurves(bool horizontal) {
    if (!Open() || size_ < 4) return FS_ERR_MALFORMED;
    int i = 0;
    // A stack count of 1 mod 4 means a leading cross-axis delta. It applies only to the first
    // curve, because the loop resets `cross` to 0.
    double cross = size_ % 4 == 1 ? stack_[i++] : 0;
    if ((size_ - i) % 4) return FS_ERR_MALFORMED;
    for (const double* a = stack_; i < size_; i += 4, cross = 0) {
      if (horizontal)
        CurveTo(a[i], cross, a[i + 1], a[i + 2], a[i + 3], 0);
      else
        CurveTo(cross, a[i], a[i + 1], a[i + 2], 0, a[i + 3]);
    }
    size_ = 0;
    return 0;
  }

  // hvcurveto and vhcurveto: tangents alternate; the last curve may end off the axis.
  int AlternatingCurves(bool horizontal) {
    if (!Open() || size_ < 4 || (size_ % 4 != 0 && size_ % 4 != 1)) return FS_ERR_MALFORMED;
    const double* a = stack_;
    // A 5th operand is read only when exactly five remain, so only the final curve may end off its
    // axis. For example, "hvcurveto" with a0..a4 draws CurveTo(a0, 0, a1, a2, a4, a3).
    for (int i = 0; i + 4 <= size_; i += 4, horizontal = !horizontal) {
      double last = size_ - i == 5 ? a[i + 4] : 0;
      if (horizontal)
        CurveTo(a[i], 0, a[i + 1], a[i + 2], last, a[i + 3]);
      else
        CurveTo(0, a[i], a[i + 1], a[i + 2], a[i + 3], last);
    }
    size_ = 0;
    return 0;
  }

  // Works like the walk's Call but marks nothing. An operand of -107 in an INDEX of 100
  // subroutines (bias 107) reaches element 0.
  int Call(bool globalCall, int level) {
    if (size_ == 0) return FS_ERR_MALFORMED;
    double number = stack_[--size_];
    const CffIndex* index = globalCall ? s_.globals : s_.locals;
    if (!index || index->count == 0 || number != std::floor(number)) return FS_ERR_MALFORMED;
    double element = number + CffSubrBias(index->count);
    if (element < 0 || element >= index->count || level == kCffMaxSubrNesting) return FS_ERR_MALFORMED;
    uint32_t i = static_cast<uint32_t>(element);
    return Run(index->ElementPos(i), index->ElementPos(i) + index->ElementLength(i), level + 1);
  }

  int EndChar() {
    // With the width removed by TakeWidth, endchar takes either no operands or the four
    // accented-glyph operands. Any other count is refused.
    TakeWidth(size_ == 1 || size_ == 5);
    ended_ = true;
    if (size_ == 0) return 0;
    if (size_ != 4) return FS_ERR_MALFORMED;
    // The base and accent codes must be whole numbers from 0 to 255 so they fit the uint8_t fields
    // of seac.
    for (int i = 2; i < 4; ++i)
      if (stack_[i] < 0 || stack_[i] > 255 || stack_[i] != std::floor(stack_[i])) return FS_ERR_MALFORMED;
    seac = {true, stack_[0], stack_[1], static_cast<uint8_t>(stack_[2]), static_cast<uint8_t>(stack_[3])};
    return 0;
  }

  int Escaped(uint8_t op) {
    // The flex forms extend a contour, so they need an earlier move. dotsection does not.
    if (!Open() && op >= 34 && op <= 37) return FS_ERR_MALFORMED;
    const double* a = stack_;
    switch (op) {
      case 0:  // dotsection
        size_ = 0;
        return 0;
      case 35:  // flex
        if (size_ != 13) return FS_ERR_MALFORMED;
        CurveTo(a[0], a[1], a[2], a[3], a[4], a[5]);
        CurveTo(a[6], a[7], a[8], a[9], a[10], a[11]);
        break;
      case 34:  // hflex
        if (size_ != 7) return FS_ERR_MALFORMED;
        CurveTo(a[0], 0, a[1], a[2], a[3], 0);
        // The second curve's -a[2] undoes the first curve's rise, so hflex ends at its starting
        // height.
        CurveTo(a[4], 0, a[5], -a[2], a[6], 0);
        break;
      case 36:  // hflex1
        if (size_ != 9) return FS_ERR_MALFORMED;
        CurveTo(a[0], a[1], a[2], a[3], a[4], 0);
        // The final dy cancels the earlier y deltas a[1], a[3] and a[7], so hflex1 ends at the
        // height where it began.
        CurveTo(a[5], 0, a[6], a[7], a[8], -(a[1] + a[3] + a[7]));
        break;
      case 37: {  // flex1: the last point returns to the start on the shorter axis
        if (size_ != 11) return FS_ERR_MALFORMED;
        double dx = a[0] + a[2] + a[4] + a[6] + a[8], dy = a[1] + a[3] + a[5] + a[7] + a[9];
        // Compares the totals of the first five delta pairs. If |dx| > |dy|, a[10] is the last x
        // delta and y returns to the start; otherwise a[10] is the last y delta and x returns.
        bool horizontal = std::fabs(dx) > std::fabs(dy);
        CurveTo(a[0], a[1], a[2], a[3], a[4], a[5]);
        CurveTo(a[6], a[7], a[8], a[9], horizontal ? a[10] : -dx, horizontal ? -dy : a[10]);
        break;
      }
      default:
        return FS_ERR_MALFORMED;  // arithmetic and storage are not drawn
    }
    size_ = 0;
    return 0;
  }

  const CffSubrSources& s_;
  double stack_[kMaxStack] = {};
  int size_ = 0;
  uint32_t stems_ = 0;
  uint32_t budget_ = kCffCharstringBudget;
  bool widthDone_ = false;
  bool ended_ = false;
  Point at_;
};

// A charstring number: an integer form where the value is one, else 16.16 fixed.
void PutNumber(std::vector<uint8_t>& out, double v) {
  // Integers of magnitude up to 1131 fit the one- or two-byte forms. For example, 200 gives m = 92
  // and the bytes 247, 92, which decode to 0*256 + 92 + 108.
  if (v == std::floor(v) && v >= -1131 && v <= 1131) {
    int i = static_cast<int>(v);
    if (i >= -107 && i <= 107) {
      out.push_back(static_cast<uint8_t>(i + 139));
    } else {
      int m = (i < 0 ? -i : i) - 108;
      out.push_back(static_cast<uint8_t>((i < 0 ? 251 : 247) + m / 256));
      out.push_back(static_cast<uint8_t>(m % 256));
    }
    return;
  }
  // Any other value is written as byte 255 and the value times 65536, rounded, as a big-endian
  // 32-bit number. For example, 0.5 becomes 00 00 80 00.
  int32_t fixed = static_cast<int32_t>(std::lround(v * 65536.0));
  out.push_back(255);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(fixed) >> shift));
}

// Appends the outline, moved by (dx, dy), as rmoveto, rlineto and rrcurveto from `at`.
void PutOutline(const std::vector<Segment>& segments, double dx, double dy, Point& at, std::vector<uint8_t>& out) {
  // Every point is written as a delta from the one before it, and `at` is updated after each
  // point. The curve's three points therefore chain the way rrcurveto reads them, and each
  // operator has at most six operands.
  for (const Segment& s : segments) {
    for (int k = 0; k < s.points; ++k) {
      PutNumber(out, s.p[k].x + dx - at.x);
      PutNumber(out, s.p[k].y + dy - at.y);
      at = {s.p[k].x + dx, s.p[k].y + dy};
    }
    out.push_back(s.move ? 21 : s.points == 1 ? 5 : 8);
  }
}

}  // namespace

int FlattenCffSeac(const CffSubrSources& sources, const CffSeacParts& parts, std::vector<uint8_t>& out) {
  OutlineRunner composite(sources), base(sources), accent(sources);
  // The base and accent must be plain outlines, because a nested accented glyph would itself have
  // to be flattened.
  if (composite.RunGlyph(parts.compositePos, parts.compositeLength) || !composite.seac.present ||
      base.RunGlyph(parts.basePos, parts.baseLength) || base.seac.present ||
      accent.RunGlyph(parts.accentPos, parts.accentLength) || accent.seac.present)
    return FS_ERR_MALFORMED;
  out.clear();
  // Emitted before the first rmoveto, this becomes that operator's odd extra operand, which marks
  // it as the width.
  if (composite.hasWidth) PutNumber(out, composite.width);
  Point at;
  // `at` carries over from the base to the accent. The accent's first segment is a move, so it
  // starts a new contour relative to the base's last point.
  PutOutline(base.segments, 0, 0, at, out);
  PutOutline(accent.segments, composite.seac.adx, composite.seac.ady, at, out);
  out.push_back(14);  // endchar, which also carries the width of a glyph without outline
  return 0;
}

}  // namespace zuf
