// Running Type 1 charstrings as readers do. Only what decides whether a reader finishes
// the glyph is followed: the operand and othersubr stacks, subroutine calls, the flex
// sequence and where the glyph ends; coordinates are not computed.
#include "programs/type1/type1_charstrings.h"

#include <algorithm>
#include <cmath>

#include "programs/tables/standard_tables.h"

namespace zuf {

namespace {

// The limits of the format, which the strictest readers enforce.
constexpr int kMaxOperands = 24;
constexpr int kMaxSubroutineDepth = 10;
// Far above any real glyph; a charstring built to run longer is refused.
constexpr int kMaxOperators = 1 << 16;
// The points a flex sequence passes to othersubr 2 before othersubr 0 ends it.
constexpr int kFlexPoints = 7;

// Operands each plain operator takes (it clears the stack); -1 for the bytes that are no
// operator. Escaped operators are 100 + their second byte.
int OperandCount(int op) {
  switch (op) {
    case 9: case 100: return 0;          // closepath, dotsection
    case 4: case 6: case 7: case 22: return 1;
    case 1: case 3: case 5: case 13: case 21: case 133: return 2;  // ... setcurrentpoint
    case 30: case 31: case 107: return 4;                          // ... sbw
    case 8: case 101: case 102: return 6;                          // rrcurveto, vstem3, hstem3
    default: return -1;
  }
}

bool IntegerIn(double v, double low, double high) { return v >= low && v <= high && v == std::floor(v); }

}  // namespace

struct Type1Charstrings::Run {
  double stack[kMaxOperands] = {};
  int top = 0;
  std::vector<double> results;  // what the last othersubr left for "pop"
  bool flex = false;
  int flexPoints = 0;
  int operators = 0;
  double base = 0, accent = 0;
};

int Type1Charstrings::Load(std::vector<uint8_t> plain) {
  plain_ = std::move(plain);
  if (int rc = ParseCharStrings(plain_, dict_)) return rc;
  lenIV_ = ReadLenIV(plain_);
  for (std::size_t k = 0; k < dict_.entries.size(); ++k) byName_.emplace(dict_.entries[k].name, k);
  judged_.assign(dict_.entries.size(), Judgement{});
  subrs_ = ParseSubrs(plain_);
  subrBytes_.assign(subrs_.size(), {});
  subrDecrypted_.assign(subrs_.size(), 0);
  return 0;
}

int Type1Charstrings::EntryOf(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? -1 : static_cast<int>(it->second);
}

std::vector<uint8_t> Type1Charstrings::Decrypted(std::size_t data, std::size_t length) const {
  std::vector<uint8_t> bytes(plain_.begin() + static_cast<std::ptrdiff_t>(data),
                             plain_.begin() + static_cast<std::ptrdiff_t>(data + length));
  if (lenIV_ < 0) return bytes;
  DecryptType1(bytes.data(), bytes.size(), kCharStringKey);
  // A charstring shorter than its leading bytes holds nothing to run.
  const std::size_t lead = std::min(bytes.size(), static_cast<std::size_t>(lenIV_));
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lead));
  return bytes;
}

const std::vector<uint8_t>* Type1Charstrings::Subroutine(double index) {
  if (!IntegerIn(index, 0, double(subrs_.size()) - 1)) return nullptr;
  const auto k = static_cast<std::size_t>(index);
  if (!subrs_[k].present) return nullptr;
  if (!subrDecrypted_[k]) {
    subrBytes_[k] = Decrypted(subrs_[k].data, subrs_[k].length);
    subrDecrypted_[k] = 1;
  }
  return &subrBytes_[k];
}

Type1Charstrings::Outcome Type1Charstrings::Execute(const uint8_t* code, std::size_t n, int depth, Run& run) {
  double* stack = run.stack;
  int& top = run.top;
  auto push = [&](double v) {
    if (top == kMaxOperands) return false;
    stack[top++] = v;
    return true;
  };
  for (std::size_t i = 0; i < n;) {
    if (++run.operators > kMaxOperators) return Outcome::kBroken;
    const uint8_t v = code[i++];
    if (v >= 32) {
      double number;
      if (v <= 246) {
        number = v - 139;
      } else if (v <= 254) {
        if (i == n) return Outcome::kBroken;
        const int w = code[i++];
        number = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
      } else {
        if (n - i < 4) return Outcome::kBroken;
        number = static_cast<int32_t>(uint32_t(code[i]) << 24 | uint32_t(code[i + 1]) << 16 |
                                      uint32_t(code[i + 2]) << 8 | code[i + 3]);
        i += 4;
      }
      if (!push(number)) return Outcome::kBroken;
      continue;
    }
    int op = v;
    if (v == 12) {
      if (i == n) return Outcome::kBroken;
      op = 100 + code[i++];
    }
    switch (op) {
      case 10: {  // callsubr
        if (top < 1 || depth == kMaxSubroutineDepth) return Outcome::kBroken;
        const std::vector<uint8_t>* subr = Subroutine(stack[--top]);
        if (!subr) return Outcome::kBroken;
        const Outcome o = Execute(subr->data(), subr->size(), depth + 1, run);
        if (o != Outcome::kReturn) return o;
        continue;
      }
      case 11:  // return
        return depth > 0 ? Outcome::kReturn : Outcome::kBroken;
      case 14:  // endchar
        return Outcome::kEnd;
      case 106:  // seac: asb adx ady bchar achar
        if (top < 5) return Outcome::kBroken;
        run.base = stack[top - 2];
        run.accent = stack[top - 1];
        return Outcome::kSeac;
      case 112: {  // div
        if (top < 2 || stack[top - 1] == 0) return Outcome::kBroken;
        stack[top - 2] /= stack[top - 1];
        --top;
        continue;
      }
      case 116: {  // callothersubr: args... count othersubr
        if (top < 2) return Outcome::kBroken;
        const double other = stack[--top], count = stack[--top];
        if (!IntegerIn(count, 0, top)) return Outcome::kBroken;
        const int args = static_cast<int>(count);
        top -= args;
        run.results.assign(stack + top, stack + top + args);
        if (other == 0) {  // flex end: the two coordinates of its last point
          if (args != 3 || !run.flex || run.flexPoints != kFlexPoints) return Outcome::kBroken;
          run.flex = false;
          run.results.assign(2, 0);
        } else if (other == 1) {  // flex start
          if (args != 0) return Outcome::kBroken;
          run.flex = true;
          run.flexPoints = 0;
        } else if (other == 2) {  // one flex point
          if (args != 0 || !run.flex || ++run.flexPoints > kFlexPoints) return Outcome::kBroken;
        } else if (other == 3) {  // hint replacement: the subroutine number comes back
          if (args != 1) return Outcome::kBroken;
        }
        // Other othersubrs leave their arguments, "pop" taking the last first.
        continue;
      }
      case 117:  // pop
        if (run.results.empty() || !push(run.results.back())) return Outcome::kBroken;
        run.results.pop_back();
        continue;
      default: {
        const int operands = OperandCount(op);
        if (operands < 0 || top < operands) return Outcome::kBroken;
        top = 0;
        continue;
      }
    }
  }
  // A charstring or subroutine that runs off its end.
  return Outcome::kBroken;
}

CharstringShape Type1Charstrings::ShapeOf(std::size_t entry) {
  Judgement& j = judged_[entry];
  if (j.shaped) return j.shape;
  j.shaped = true;
  const CharStringEntry& e = dict_.entries[entry];
  if (lenIV_ >= 0 && e.length < static_cast<std::size_t>(lenIV_)) return j.shape = CharstringShape::kBroken;
  const std::vector<uint8_t> code = Decrypted(e.data, e.length);
  Run run;
  switch (Execute(code.data(), code.size(), 0, run)) {
    case Outcome::kEnd:
      return j.shape = CharstringShape::kSimple;
    case Outcome::kSeac: {
      j.codesValid = true;
      int* component = j.components;
      for (double c : {run.base, run.accent}) {
        const char* name = IntegerIn(c, 0, 255) ? StandardEncodingName(static_cast<uint8_t>(c)) : nullptr;
        if (!name) j.codesValid = false;
        *component++ = name ? EntryOf(name) : -1;
      }
      return j.shape = CharstringShape::kComposite;
    }
    default:
      return j.shape = CharstringShape::kBroken;
  }
}

bool Type1Charstrings::Drawable(std::size_t entry) {
  const CharstringShape shape = ShapeOf(entry);
  if (shape != CharstringShape::kComposite) return shape == CharstringShape::kSimple;
  const Judgement& j = judged_[entry];
  if (!j.codesValid) return false;
  for (int component : j.components)
    if (component < 0 || ShapeOf(static_cast<std::size_t>(component)) != CharstringShape::kSimple) return false;
  return true;
}

std::vector<int> Type1Charstrings::Components(int entry) {
  std::vector<int> out;
  if (entry < 0 || ShapeOf(static_cast<std::size_t>(entry)) != CharstringShape::kComposite) return out;
  for (int component : judged_[static_cast<std::size_t>(entry)].components)
    if (component >= 0) out.push_back(component);
  return out;
}

}  // namespace zuf
