/*
 * Checks a PDF content stream against a table of operator rules and returns findings as "offset N:
 * message" strings. NextToken splits the text into tokens, and ReadValue reads whole operands,
 * including nested arrays and dictionaries. Checker::Run gathers operands until an operator
 * keyword, then looks the operator up in kRules. It checks the operand types, the graphics-object
 * state the operator may appear in, and named resources, and applies effects: q/Q saved colour
 * spaces and font, marked-content and BX/EX depth, and skipping of inline image data.
 * SkipFileObject uses the same tokenizer to step over one object in file syntax.
 */
#include "content_rules.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace pptest::strict {

// The six PDF white-space bytes, NUL among them.
bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// Delimiters end a regular token; / and % also start a name and a comment.
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

// Returns the first offset from pos that is neither white space nor inside a comment, or
// text.size(). A comment stops before its line end, and the next pass through the loop skips the
// newline.
size_t SkipSpace(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    if (IsWhite(text[pos])) {
      ++pos;
    } else if (text[pos] == '%') {
      while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') ++pos;
    } else {
      break;
    }
  }
  return pos;
}

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A number as PDF writes it: an optional sign, digits with at most one period, at least
// one digit (`.5`, `-.5` and `5.` are numbers).
bool IsNumber(std::string_view s) {
  // A sign is skipped first, so "+" alone has no digit and fails; a second period or any other
  // byte rejects at once.
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  bool digit = false, period = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') digit = true;
    else if (s[i] == '.' && !period) period = true;
    else return false;
  }
  return digit;
}

enum class Tok { kEnd, kNumber, kName, kString, kArrayOpen, kArrayClose, kDictOpen, kDictClose, kKeyword, kError };

// text views the scanned text, so that text must outlive the token. For strings and brackets it
// stays empty; for kError it holds a fixed message.
struct Token {
  Tok type = Tok::kEnd;
  std::string_view text;  // a name without its slash, a keyword, a number
  // Start offset after skipped white space; findings report this offset.
  size_t pos = 0;
};

// One token at `pos`, moving `pos` past it.
Token NextToken(std::string_view s, size_t& pos) {
  pos = SkipSpace(s, pos);
  Token t;
  t.pos = pos;
  // At the end of the text the token stays kEnd, with pos at text.size().
  if (pos >= s.size()) return t;
  const char c = s[pos];
  auto regular_end = [&](size_t from) {
    while (from < s.size() && !IsWhite(s[from]) && !IsDelimiter(s[from])) ++from;
    return from;
  };
  // Literal strings nest: depth counts unescaped parentheses, and the string ends when depth
  // returns to zero. A backslash skips the next byte, so an escaped ) does not close the string.
  // In (a(b)c), the ) after b brings depth to 1 and the last one brings it to 0.
  if (c == '(') {
    int depth = 0;
    for (; pos < s.size(); ++pos) {
      if (s[pos] == '\\') {
        ++pos;
      } else if (s[pos] == '(') {
        ++depth;
      } else if (s[pos] == ')' && --depth == 0) {
        ++pos;
        t.type = Tok::kString;
        return t;
      }
    }
    t.type = Tok::kError;
    t.text = "unterminated literal string";
    return t;
  }
  // << and >> are tested before a single <, so a dictionary is not read as a hex string.
  if (c == '<' && pos + 1 < s.size() && s[pos + 1] == '<') {
    pos += 2;
    t.type = Tok::kDictOpen;
    return t;
  }
  if (c == '>' && pos + 1 < s.size() && s[pos + 1] == '>') {
    pos += 2;
    t.type = Tok::kDictClose;
    return t;
  }
  // Only hex digits and white space may come before the closing >; any other byte, or reaching the
  // end, is an error.
  if (c == '<') {
    for (++pos; pos < s.size() && s[pos] != '>'; ++pos) {
      if (!IsHex(s[pos]) && !IsWhite(s[pos])) break;
    }
    if (pos >= s.size() || s[pos] != '>') {
      t.type = Tok::kError;
      t.text = "malformed hexadecimal string";
      return t;
    }
    ++pos;
    t.type = Tok::kString;
    return t;
  }
  if (c == '[' || c == ']') {
    ++pos;
    t.type = c == '[' ? Tok::kArrayOpen : Tok::kArrayClose;
    return t;
  }
  // Every # must have two hex digits after it inside the name. In /A#20, the # at offset 2 has 2
  // and 0 at offsets 3 and 4, both before the end at 5.
  if (c == '/') {
    const size_t end = regular_end(pos + 1);
    for (size_t i = pos + 1; i < end; ++i) {
      if (s[i] == '#' && (i + 2 >= end || !IsHex(s[i + 1]) || !IsHex(s[i + 2]))) {
        t.type = Tok::kError;
        t.text = "malformed #-escape in a name";
        return t;
      }
    }
    t.type = Tok::kName;
    t.text = s.substr(pos + 1, end - pos - 1);
    pos = end;
    return t;
  }
  // Here the byte is a ), a single > or a brace; it is consumed so that the token has a length.
  if (IsDelimiter(c)) {
    ++pos;
    t.type = Tok::kError;
    t.text = "unexpected delimiter";
    return t;
  }
  // Any other run of regular bytes is a number if IsNumber accepts it, otherwise a keyword, so
  // true, false, null and operators all arrive as keywords.
  const size_t end = regular_end(pos);
  t.text = s.substr(pos, end - pos);
  t.type = IsNumber(t.text) ? Tok::kNumber : Tok::kKeyword;
  pos = end;
  return t;
}

// A name with its #-escapes decoded, as resource dictionaries' keys are compared.
std::string DecodeName(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '#' && i + 2 < raw.size()) {
      out += char(std::strtol(std::string(raw.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

// A token as a finding quotes it: printable, and short.
std::string Quote(std::string_view raw) {
  // Keeps at most 32 bytes, shows printable ASCII as it is and other bytes as \xHH, and adds "..."
  // when the text was cut.
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : raw.substr(0, 32)) {
    if (c >= 0x20 && c < 0x7F) out += char(c);
    else out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
  }
  return raw.size() > 32 ? out + "..." : out;
}

// A value's kind once read; true, false, null and R all become kOther.
enum class Kind { kNumber, kName, kString, kArray, kDict, kOther };

struct Operand {
  Kind kind = Kind::kOther;
  std::string name;      // a name's decoded text
  double number = 0;
};

// Bounds the recursion of ReadValue, so deep nesting ends in a finding.
constexpr int kMaxDepth = 64;

// Reads a value whose first token is `t` (an array or dictionary whole); `file` allows
// the keywords of file syntax (`R`) inside it. Returns false with `error` set when
// malformed.
bool ReadValue(std::string_view s, size_t& pos, const Token& t, bool file, int depth, Operand& out,
               std::string& error) {
  switch (t.type) {
    case Tok::kNumber:
      out.kind = Kind::kNumber;
      out.number = std::strtod(std::string(t.text).c_str(), nullptr);
      return true;
    case Tok::kName:
      out.kind = Kind::kName;
      out.name = DecodeName(t.text);
      return true;
    case Tok::kString:
      out.kind = Kind::kString;
      return true;
    case Tok::kKeyword:
      // Only these keywords are values. In file syntax R is accepted too, so "5 0 R" inside an
      // array reads as three values.
      if (t.text == "true" || t.text == "false" || t.text == "null" || (file && t.text == "R")) {
        out.kind = Kind::kOther;
        return true;
      }
      error = "operator " + Quote(t.text) + " inside an array or dictionary";
      return false;
    case Tok::kArrayOpen:
    case Tok::kDictOpen: {
      // The outermost call passes 0, so an array nested 65 levels deep fails.
      if (depth >= kMaxDepth) {
        error = "arrays or dictionaries nested too deep";
        return false;
      }
      const Tok close = t.type == Tok::kArrayOpen ? Tok::kArrayClose : Tok::kDictClose;
      size_t items = 0;
      for (;;) {
        const Token item = NextToken(s, pos);
        // A close of the other kind is read as an item and fails as unbalanced, or inside a
        // dictionary at a key position as a non-name key.
        if (item.type == close) break;
        // In file syntax a reference is three tokens, so keys are not counted there.
        if (!file && t.type == Tok::kDictOpen && items % 2 == 0 && item.type != Tok::kName) {
          error = item.type == Tok::kEnd ? "unterminated dictionary" : "dictionary key is not a name";
          return false;
        }
        Operand inner;
        // The key check comes first, so text ending at a dictionary key position is reported as an
        // unterminated dictionary and not as an array.
        if (item.type == Tok::kEnd) {
          error = "unterminated array";
          return false;
        }
        if (!ReadValue(s, pos, item, file, depth + 1, inner, error)) return false;
        ++items;
      }
      // Keys and values count as one item each, so an odd count leaves a key without a value: <<
      // /A 1 /B >> has three items.
      if (!file && t.type == Tok::kDictOpen && items % 2 != 0) {
        error = "dictionary key without a value";
        return false;
      }
      out.kind = t.type == Tok::kArrayOpen ? Kind::kArray : Kind::kDict;
      return true;
    }
    case Tok::kError:
      error = std::string(t.text);
      return false;
    // Reached by a closing token with no opening one before it.
    default:
      error = "unbalanced ] or >>";
      return false;
  }
}

// Graphics-object states an operator may appear in.
enum State : uint8_t { kPage = 1, kPath = 2, kClip = 4, kText = 8 };
// Used as a rule's next state, kKeep leaves object_ unchanged; being 0, it never matches a state
// bit.
constexpr uint8_t kKeep = 0;
// Allowed at page level and inside text objects, but not inside a path.
constexpr uint8_t kPageText = kPage | kText;
constexpr uint8_t kAnywhere = kPage | kPath | kClip | kText;

// What Apply does after an operator's checks; kNone operators only have their operands and state
// checked.
enum class Effect : uint8_t {
  kNone, kSave, kRestore, kBeginText, kEndText, kFillSpace, kStrokeSpace, kFillColour, kStrokeColour,
  kFillDevice, kStrokeDevice, kSetFont, kShowText, kBeginMarked, kEndMarked, kBeginCompat, kEndCompat,
  kGlyphMetrics, kInlineImage, kDraw,
};

// Operand codes: n number, / name, R name of a resource of `resource`, s string,
// [ array, P property list (a name in /Properties or a dictionary), * the colour
// operands, checked against the current space.
struct OperatorRule {
  std::string_view name;
  // One code per expected operand. "*" skips the count check and leaves the operands to
  // CheckColour.
  std::string_view operands;
  uint8_t states;  // where the operator may appear
  uint8_t next;    // the state after it, kKeep for the same
  Effect effect;
  // The category looked up for R and P names and for cs/CS names that are not built in. On
  // scn/SCN, a non-empty value also marks the forms that take a final pattern name.
  std::string_view resource;
};

// Found by exact name, and each name appears once. A path begins with m or re at page level; after
// W or W*, only painting or BX/EX may follow; painting returns to page level.
constexpr OperatorRule kRules[] = {
    // General graphics state.
    {"w", "n", kPageText, kKeep, Effect::kNone, {}},
    {"J", "n", kPageText, kKeep, Effect::kNone, {}},
    {"j", "n", kPageText, kKeep, Effect::kNone, {}},
    {"M", "n", kPageText, kKeep, Effect::kNone, {}},
    {"d", "[n", kPageText, kKeep, Effect::kNone, {}},
    {"ri", "/", kPageText, kKeep, Effect::kNone, {}},
    {"i", "n", kPageText, kKeep, Effect::kNone, {}},
    {"gs", "R", kPageText, kKeep, Effect::kNone, "ExtGState"},
    // Special graphics state.
    {"q", "", kPage, kKeep, Effect::kSave, {}},
    {"Q", "", kPage, kKeep, Effect::kRestore, {}},
    {"cm", "nnnnnn", kPage, kKeep, Effect::kNone, {}},
    // Path construction: a segment needs the current point a start gave.
    {"m", "nn", kPage | kPath, kPath, Effect::kNone, {}},
    {"re", "nnnn", kPage | kPath, kPath, Effect::kNone, {}},
    {"l", "nn", kPath, kPath, Effect::kNone, {}},
    {"c", "nnnnnn", kPath, kPath, Effect::kNone, {}},
    {"v", "nnnn", kPath, kPath, Effect::kNone, {}},
    {"y", "nnnn", kPath, kPath, Effect::kNone, {}},
    {"h", "", kPath, kPath, Effect::kNone, {}},
    // Path painting ends the path object; clipping comes right before it.
    {"S", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"s", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"f", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"F", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"f*", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"B", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"B*", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"b", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"b*", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"n", "", kPath | kClip, kPage, Effect::kNone, {}},
    {"W", "", kPath, kClip, Effect::kNone, {}},
    {"W*", "", kPath, kClip, Effect::kNone, {}},
    // Text objects, text state, positioning and showing.
    {"BT", "", kPage, kText, Effect::kBeginText, {}},
    {"ET", "", kText, kPage, Effect::kEndText, {}},
    {"Tc", "n", kPageText, kKeep, Effect::kNone, {}},
    {"Tw", "n", kPageText, kKeep, Effect::kNone, {}},
    {"Tz", "n", kPageText, kKeep, Effect::kNone, {}},
    {"TL", "n", kPageText, kKeep, Effect::kNone, {}},
    {"Tf", "Rn", kPageText, kKeep, Effect::kSetFont, "Font"},
    {"Tr", "n", kPageText, kKeep, Effect::kNone, {}},
    {"Ts", "n", kPageText, kKeep, Effect::kNone, {}},
    {"Td", "nn", kText, kKeep, Effect::kNone, {}},
    {"TD", "nn", kText, kKeep, Effect::kNone, {}},
    {"Tm", "nnnnnn", kText, kKeep, Effect::kNone, {}},
    {"T*", "", kText, kKeep, Effect::kNone, {}},
    {"Tj", "s", kText, kKeep, Effect::kShowText, {}},
    {"TJ", "[", kText, kKeep, Effect::kShowText, {}},
    {"'", "s", kText, kKeep, Effect::kShowText, {}},
    {"\"", "nns", kText, kKeep, Effect::kShowText, {}},
    // Type 3 glyph metrics.
    {"d0", "nn", kPage, kKeep, Effect::kGlyphMetrics, {}},
    {"d1", "nnnnnn", kPage, kKeep, Effect::kGlyphMetrics, {}},
    // Colour.
    {"CS", "/", kPageText, kKeep, Effect::kStrokeSpace, "ColorSpace"},
    {"cs", "/", kPageText, kKeep, Effect::kFillSpace, "ColorSpace"},
    {"SC", "*", kPageText, kKeep, Effect::kStrokeColour, {}},
    {"SCN", "*", kPageText, kKeep, Effect::kStrokeColour, "Pattern"},
    {"sc", "*", kPageText, kKeep, Effect::kFillColour, {}},
    {"scn", "*", kPageText, kKeep, Effect::kFillColour, "Pattern"},
    {"G", "n", kPageText, kKeep, Effect::kStrokeDevice, {}},
    {"g", "n", kPageText, kKeep, Effect::kFillDevice, {}},
    {"RG", "nnn", kPageText, kKeep, Effect::kStrokeDevice, {}},
    {"rg", "nnn", kPageText, kKeep, Effect::kFillDevice, {}},
    {"K", "nnnn", kPageText, kKeep, Effect::kStrokeDevice, {}},
    {"k", "nnnn", kPageText, kKeep, Effect::kFillDevice, {}},
    // Shadings, images and XObjects.
    {"sh", "R", kPage, kKeep, Effect::kNone, "Shading"},
    {"BI", "", kPage, kKeep, Effect::kInlineImage, {}},
    {"Do", "R", kPage, kKeep, Effect::kDraw, "XObject"},
    // Marked content and compatibility sections.
    {"MP", "/", kPageText, kKeep, Effect::kNone, {}},
    {"DP", "/P", kPageText, kKeep, Effect::kNone, "Properties"},
    {"BMC", "/", kPageText, kKeep, Effect::kBeginMarked, {}},
    {"BDC", "/P", kPageText, kKeep, Effect::kBeginMarked, "Properties"},
    {"EMC", "", kPageText, kKeep, Effect::kEndMarked, {}},
    {"BX", "", kAnywhere, kKeep, Effect::kBeginCompat, {}},
    {"EX", "", kAnywhere, kKeep, Effect::kEndCompat, {}},
};

// A linear search; null for any operator not in the table.
const OperatorRule* FindRule(std::string_view name) {
  for (const OperatorRule& rule : kRules)
    if (rule.name == name) return &rule;
  return nullptr;
}

// kPage, and any value not listed, read as page level.
const char* StateName(uint8_t state) {
  switch (state) {
    case kPath: return "a path object";
    case kClip: return "a path object after W or W*";
    case kText: return "a text object";
    default: return "page level";
  }
}

// Only the component count is set; the other ColourSpace fields keep their defaults.
ColourSpace DeviceSpace(int components) {
  ColourSpace space;
  space.components = components;
  return space;
}

// The spaces cs and CS select by name without a resource.
bool NamedSpace(std::string_view name, ColourSpace& space) {
  // Any name not listed here is looked up in the resources by SelectSpace.
  if (name == "DeviceGray") space = DeviceSpace(1);
  else if (name == "DeviceRGB") space = DeviceSpace(3);
  else if (name == "DeviceCMYK") space = DeviceSpace(4);
  else if (name == "Pattern") space = ColourSpace{0, true, -1, false};
  else return false;
  return true;
}

// What q saves and Q restores: the fill and stroke spaces, both starting as one-component device
// spaces, and whether a font has been set.
struct GraphicsState {
  ColourSpace fill = DeviceSpace(1), stroke = DeviceSpace(1);
  bool font = false;
};

// Operands beyond this count before one operator are not stored, and that operator is reported
// once without further checks.
constexpr size_t kMaxOperands = 64;
// Nesting q deeper than this ends the check with a finding.
constexpr size_t kMaxSaveDepth = 4096;

// Used once per stream through CheckContent; Run does not reset the state it builds.
class Checker {
 public:
  Checker(std::string_view text, const ContentResources& resources, StreamKind kind, const StartSpaces& start,
          size_t limit)
      : text_(text), resources_(resources), kind_(kind), limit_(limit) {
    // Form and glyph streams may show text without a Tf of their own, while page streams must set
    // a font first. The starting colour spaces come from the caller.
    state_.font = kind == StreamKind::kForm || kind == StreamKind::kGlyph;
    state_.fill = start.fill;
    state_.stroke = start.stroke;
  }

  std::vector<std::string> Run() {
    size_t pos = 0;
    // Reading stops once limit_ findings exist; the end checks below still run, but Find drops
    // anything over the limit.
    while (findings_.size() < limit_) {
      const Token t = NextToken(text_, pos);
      if (t.type == Tok::kEnd) break;
      // Anything that is not an operator is read as an operand; true, false and null are keywords
      // to the tokenizer but values here.
      if (t.type != Tok::kKeyword || t.text == "true" || t.text == "false" || t.text == "null") {
        Operand operand;
        std::string error;
        if (!ReadValue(text_, pos, t, false, 0, operand, error)) {
          Find(t.pos, error);
          return findings_;  // no resynchronising after broken syntax
        }
        // Dropped operands set overflow_ for the operator that follows.
        if (operands_.size() < kMaxOperands) operands_.push_back(std::move(operand));
        else overflow_ = true;
        continue;
      }
      if (!Operator(t, pos)) return findings_;
      // Operands belong to one operator only, whatever its checks found.
      operands_.clear();
      overflow_ = false;
    }
    const size_t end = text_.size();
    // Objects and nesting still open at the end are reported at the stream's length.
    if (object_ == kText) Find(end, "BT without ET");
    if (object_ == kPath || object_ == kClip) Find(end, "path not painted at the end of the stream");
    if (!saved_.empty()) Find(end, std::to_string(saved_.size()) + " q without Q");
    if (marked_ > 0) Find(end, "BMC/BDC without EMC");
    if (compat_ > 0) Find(end, "BX without EX");
    // If first_ is still set, the glyph stream held no operator at all.
    if (kind_ == StreamKind::kGlyph && first_) Find(end, "glyph description without d0 or d1");
    return findings_;
  }

 private:
  // Findings beyond limit_ are dropped without notice.
  void Find(size_t pos, const std::string& message) {
    if (findings_.size() < limit_) findings_.push_back("offset " + std::to_string(pos) + ": " + message);
  }

  // Checks the operator token `t` and applies its effect; false stops the stream.
  bool Operator(const Token& t, size_t& pos) {
    const std::string op(t.text);
    const OperatorRule* rule = FindRule(op);
    // The first-operator flag is read and cleared before the lookup, so an unknown first operator
    // also uses it up.
    const bool first = first_;
    first_ = false;
    if (!rule) {
      // Operators unknown here are allowed, and ignored, inside BX/EX only.
      if (compat_ == 0) Find(t.pos, "unknown operator " + Quote(op));
      return true;
    }
    if (kind_ == StreamKind::kGlyph && first && rule->effect != Effect::kGlyphMetrics)
      Find(t.pos, "glyph description begins with " + op + ", not d0 or d1");
    // With dropped operands, neither types nor state are checked and the state does not change;
    // only the overflow is reported.
    if (overflow_) {
      Find(t.pos, op + " with more than " + std::to_string(kMaxOperands) + " operands");
      return true;
    }
    // "*" operators take any number of operands, so CheckColour checks them against the current
    // space instead.
    if (rule->operands != "*") CheckOperands(*rule, t.pos);
    if (!(rule->states & object_)) {
      std::string why = op + " in " + StateName(object_);
      // A path operator at page level means no m or re started a path, and the finding says so.
      if (object_ == kPage && (rule->states & kPath)) why = op + " without a current point";
      Find(t.pos, why);
    }
    // The state changes even for a misplaced operator: after a stray l at page level, the
    // following l operators raise no finding of their own.
    if (rule->next != kKeep) object_ = rule->next;
    return Apply(*rule, t, pos, first);
  }

  void CheckOperands(const OperatorRule& rule, size_t at) {
    const std::string_view codes = rule.operands;
    // A wrong count gives one finding and skips the type checks.
    if (operands_.size() != codes.size()) {
      Find(at, std::string(rule.name) + " takes " + std::to_string(codes.size()) + " operands, has " +
                   std::to_string(operands_.size()));
      return;
    }
    for (size_t i = 0; i < codes.size(); ++i) {
      const Operand& o = operands_[i];
      bool ok = false;
      switch (codes[i]) {
        case 'n': ok = o.kind == Kind::kNumber; break;
        case '/': ok = o.kind == Kind::kName; break;
        case 's': ok = o.kind == Kind::kString; break;
        case '[': ok = o.kind == Kind::kArray; break;
        // An R operand must be a name defined in the rule's resource category, as with Tf's font
        // or Do's XObject.
        case 'R':
          ok = o.kind == Kind::kName;
          if (ok) NeedResource(rule.resource, o.name, at);
          break;
        // P accepts an inline dictionary, which needs no resource, or a name looked up in
        // /Properties.
        case 'P':
          ok = o.kind == Kind::kName || o.kind == Kind::kDict;
          if (o.kind == Kind::kName) NeedResource(rule.resource, o.name, at);
          break;
      }
      if (!ok) Find(at, std::string(rule.name) + " operand " + std::to_string(i + 1) + " has the wrong type");
    }
  }

  void NeedResource(std::string_view category, const std::string& name, size_t at) {
    if (!resources_.Defines(category, name))
      Find(at, "/" + name + " is not defined in the /" + std::string(category) + " resources");
  }

  // Returns false only where the stream can no longer be followed: q nested too deep, or inline
  // image data that cannot be skipped.
  bool Apply(const OperatorRule& rule, const Token& t, size_t& pos, bool first) {
    switch (rule.effect) {
      case Effect::kSave:
        if (saved_.size() >= kMaxSaveDepth) {
          Find(t.pos, "q nested too deep");
          return false;
        }
        saved_.push_back(state_);
        break;
      case Effect::kRestore:
        // An unmatched Q is reported, and the current state stays as it is.
        if (saved_.empty()) {
          Find(t.pos, "Q without q");
        } else {
          state_ = saved_.back();
          saved_.pop_back();
        }
        break;
      case Effect::kFillSpace:
      case Effect::kStrokeSpace:
        SelectSpace(rule, t.pos, rule.effect == Effect::kFillSpace ? state_.fill : state_.stroke);
        break;
      case Effect::kFillColour:
      case Effect::kStrokeColour:
        CheckColour(rule, t.pos, rule.effect == Effect::kFillColour ? state_.fill : state_.stroke);
        break;
      case Effect::kFillDevice:
        // g, rg and k take their component count from their operand codes: rg has "nnn", so its
        // space has 3 components.
        state_.fill = DeviceSpace(int(rule.operands.size()));
        break;
      case Effect::kStrokeDevice:
        state_.stroke = DeviceSpace(int(rule.operands.size()));
        break;
      case Effect::kSetFont:
        state_.font = true;
        break;
      case Effect::kShowText:
        if (!state_.font) Find(t.pos, std::string(rule.name) + " shows text before any Tf");
        break;
      case Effect::kBeginMarked:
        ++marked_;
        break;
      case Effect::kEndMarked:
        if (marked_ == 0) Find(t.pos, "EMC without BMC/BDC");
        else --marked_;
        break;
      case Effect::kBeginCompat:
        ++compat_;
        break;
      case Effect::kEndCompat:
        if (compat_ == 0) Find(t.pos, "EX without BX");
        else --compat_;
        break;
      case Effect::kDraw:
        // Only a single name operand is passed on; a wrong operand was already reported by
        // CheckOperands.
        if (operands_.size() == 1 && operands_[0].kind == Kind::kName)
          resources_.Drawn(operands_[0].name, state_.fill, state_.stroke);
        break;
      case Effect::kGlyphMetrics:
        // first is true only when d0 or d1 is the stream's first operator, so a later one is
        // reported.
        if (kind_ != StreamKind::kGlyph || !first) Find(t.pos, std::string(rule.name) + " outside the start of a glyph description");
        break;
      case Effect::kInlineImage:
        return InlineImage(t.pos, pos);
      default:
        break;
    }
    return true;
  }

  void SelectSpace(const OperatorRule& rule, size_t at, ColourSpace& target) {
    if (operands_.size() != 1 || operands_[0].kind != Kind::kName) return;  // reported as operands
    const std::string& name = operands_[0].name;
    ColourSpace space;
    // Built-in names need no resource. Any other name takes its space from the resources, and a
    // negative component count there means the name is undefined, which is reported. The target
    // takes that space anyway, so CheckColour stays quiet later.
    if (!NamedSpace(name, space)) {
      space = resources_.Space(name);
      if (space.components < 0) NeedResource(rule.resource, name, at);
    }
    target = space;
  }

  void CheckColour(const OperatorRule& rule, size_t at, const ColourSpace& space) {
    const std::string op(rule.name);
    const bool with_name = !rule.resource.empty();  // scn and SCN
    size_t numbers = 0;
    // Every operand must be a number, except that scn/SCN may end with one name. For 0.5 /P1 scn,
    // numbers is 1 and named is true, and 1 + 1 matches the two operands.
    for (const Operand& o : operands_) numbers += o.kind == Kind::kNumber;
    const bool named = with_name && !operands_.empty() && operands_.back().kind == Kind::kName;
    if (numbers + (named ? 1 : 0) != operands_.size()) {
      Find(at, op + " operands are not numbers" + (with_name ? " and a final name" : ""));
      return;
    }
    if (space.components < 0 && !space.pattern) return;  // the unknown space was reported
    if (space.pattern) {
      if (!named) {
        Find(at, op + " in a Pattern space without a pattern name");
        return;
      }
      NeedResource(rule.resource, operands_.back().name, at);
      const bool uncoloured = resources_.UncolouredPattern(operands_.back().name);
      // A coloured pattern takes no components; an uncoloured one takes as many as its underlying
      // space.
      const size_t want = uncoloured ? size_t(std::max(space.underlying, 0)) : 0;
      if (uncoloured && space.underlying < 0)
        Find(at, op + " selects an uncoloured pattern in a Pattern space without an underlying space");
      else if (numbers != want)
        Find(at, op + " has " + std::to_string(numbers) + " colour components where the pattern needs " +
                     std::to_string(want));
      return;
    }
    if (named) {
      Find(at, op + " names a pattern while the colour space is not a Pattern space");
      return;
    }
    if (!with_name && !space.sc_allowed) Find(at, op + " used for a space that needs " + op + "n");
    // 1 0 0 sc in a 3-component space passes; 1 0 sc gives "2 operands where the colour space has
    // 3 components".
    if (numbers != size_t(space.components))
      Find(at, op + " has " + std::to_string(numbers) + " operands where the colour space has " +
                   std::to_string(space.components) + " components");
  }

  // Components of an inline image's colour space, -1 when not known.
  int InlineComponents(const std::string& name) const {
    // Short and full names of the device spaces and Indexed are known here; any other name goes to
    // the resources, whose -1 means unknown.
    if (name == "G" || name == "DeviceGray" || name == "I" || name == "Indexed") return 1;
    if (name == "RGB" || name == "DeviceRGB") return 3;
    if (name == "CMYK" || name == "DeviceCMYK") return 4;
    return resources_.Space(name).components;
  }

  // BI <key value ...> ID <one white byte> data EI: skips the image data, by its length
  // where the dictionary gives it or the unfiltered data implies it, else up to the first
  // EI standing alone.
  bool InlineImage(size_t at, size_t& pos) {
    long long width = -1, height = -1, bpc = -1, length = -1;
    int components = -1;
    bool filtered = false, mask = false;
    // Reads key and value pairs up to ID and gives up after 101 pairs or at a key that is not a
    // name; a later key overwrites an earlier one.
    for (int pairs = 0;; ++pairs) {
      const Token key = NextToken(text_, pos);
      if (key.type == Tok::kKeyword && key.text == "ID") break;
      if (key.type != Tok::kName || pairs > 100) {
        Find(key.pos, "inline image dictionary is malformed");
        return false;
      }
      const Token value = NextToken(text_, pos);
      Operand v;
      std::string error;
      if (!ReadValue(text_, pos, value, false, 0, v, error)) {
        Find(value.pos, "inline image: " + error);
        return false;
      }
      const std::string k = DecodeName(key.text);
      // A value that is not a number gives -1, which leaves that size unknown.
      const long long n = v.kind == Kind::kNumber ? static_cast<long long>(v.number) : -1;
      if (k == "W" || k == "Width") width = n;
      else if (k == "H" || k == "Height") height = n;
      else if (k == "BPC" || k == "BitsPerComponent") bpc = n;
      else if (k == "L" || k == "Length") length = n;
      else if (k == "F" || k == "Filter") filtered = true;
      else if (k == "IM" || k == "ImageMask") mask = value.text == "true";
      else if ((k == "CS" || k == "ColorSpace") && v.kind == Kind::kName) components = InlineComponents(v.name);
      else if ((k == "CS" || k == "ColorSpace") && v.kind == Kind::kArray) components = 1;  // Indexed
    }
    // The white byte after ID separates it from the data and is not part of the data.
    if (pos >= text_.size() || !IsWhite(text_[pos])) {
      Find(at, "inline image: ID not followed by a white-space byte");
      return false;
    }
    ++pos;
    // An image mask is one component of one bit, whatever the dictionary says.
    if (mask) components = 1, bpc = 1;
    // Without a Length, unfiltered data is sized from its dimensions, each row rounded up to whole
    // bytes: W 10, H 2, BPC 1 and one component give (10+7)/8*2 = 4 bytes. The bounds on width,
    // height and BPC keep the product within long long.
    if (length < 0 && !filtered && width > 0 && height > 0 && bpc > 0 && components > 0 && width < (1 << 20) &&
        height < (1 << 20) && bpc <= 16)
      length = (width * components * bpc + 7) / 8 * height;
    if (length >= 0) {
      // Compared as unsigned with the bytes left, so pos + length stays inside the text.
      if (static_cast<unsigned long long>(length) > text_.size() - pos) {
        Find(at, "inline image data runs past the end of the stream");
        return false;
      }
      pos += size_t(length);
      // White space and comments may come between the data and EI.
      const Token ei = NextToken(text_, pos);
      if (ei.type != Tok::kKeyword || ei.text != "EI") {
        Find(ei.pos, "inline image data not followed by EI");
        return false;
      }
      return true;
    }
    // Without a usable length, the data ends at the first EI that has white space before it and
    // white space, a delimiter or the end after it. An EI right at the start of the data is not
    // taken.
    for (size_t i = pos; i + 2 <= text_.size(); ++i) {
      if (text_[i] == 'E' && text_[i + 1] == 'I' && i > pos && IsWhite(text_[i - 1]) &&
          (i + 2 == text_.size() || IsWhite(text_[i + 2]) || IsDelimiter(text_[i + 2]))) {
        pos = i + 2;
        return true;
      }
    }
    Find(at, "inline image without EI");
    return false;
  }

  std::string_view text_;
  const ContentResources& resources_;
  StreamKind kind_;
  // The most findings kept; later ones are dropped.
  size_t limit_;
  std::vector<std::string> findings_;
  std::vector<Operand> operands_;
  bool overflow_ = false;
  // The current graphics-object state, one State bit, starting at page level.
  uint8_t object_ = kPage;
  GraphicsState state_;
  // Pushed by q and popped by Q; its size at the end is the count of unmatched q.
  std::vector<GraphicsState> saved_;
  // Open BMC/BDC and BX depths; while compat_ is above zero, unknown operators pass.
  size_t marked_ = 0, compat_ = 0;
  // Cleared by the first operator, known or not.
  bool first_ = true;
};

}  // namespace

// At most limit findings; empty when the stream passes every check.
std::vector<std::string> CheckContent(std::string_view content, const ContentResources& resources, StreamKind kind,
                                      const StartSpaces& start, size_t limit) {
  return Checker(content, resources, kind, start, limit).Run();
}

// Steps over one file-syntax object at pos and returns the offset after it, or npos at the end of
// the text or on malformed syntax. A keyword such as R or obj is one token on its own, so the
// reference 5 0 R takes three calls.
size_t SkipFileObject(std::string_view text, size_t pos) {
  const Token t = NextToken(text, pos);
  if (t.type == Tok::kEnd) return std::string_view::npos;
  Operand value;
  std::string error;
  // Keywords are stepped over before ReadValue, which would reject most of them outside a value.
  if (t.type == Tok::kKeyword) return pos;
  if (!ReadValue(text, pos, t, true, 0, value, error)) return std::string_view::npos;
  return pos;
}

}  // namespace pptest::strict
