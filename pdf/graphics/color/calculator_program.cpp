/*
 * Checks the syntax of a calculator-function program in one pass over its characters, without
 * running it. A stack holds one counter per open procedure, and braces push and pop counters. Each
 * other token must be if or ifelse taking the procedures just closed, a number, or one of the
 * listed operators. The first error ends the check and fills the caller's fault text, quoting at
 * most 40 characters of a token with non-ASCII bytes shown as '?'.
 */
#include "graphics/color/calculator_program.h"

#include <algorithm>
#include <array>
#include <vector>

namespace docforge {
namespace {

constexpr std::array<std::string_view, 40> kOperators = {
    "abs",   "add",      "atan", "ceiling", "cos",   "cvi",  "cvr", "div",  "exp",   "floor",
    "idiv",  "ln",       "log",  "mod",     "mul",   "neg",  "round", "sin", "sqrt", "sub",
    "truncate", "and",   "bitshift", "eq",  "false", "ge",   "gt",  "le",   "lt",    "ne",
    "not",   "or",       "true", "xor",     "copy",  "dup",  "exch", "index", "pop", "roll"};

// Procedures nest at most this deep: a reader's own limit is far above any real program.
constexpr size_t kMaxDepth = 100;

// NUL counts as white space.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return IsSpace(c) || c == '{' || c == '}' || c == '%'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An integer or a real: sign, digits with at most one point, an optional exponent.
bool IsNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // Digits on either side of the point count, so "5." and ".5" pass while "." alone fails.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exponent;
    // An exponent needs digits: "1e" fails and "-2.5E+3" passes.
    if (exponent == 0) return false;
  }
  // Anything left over, as in "1x", fails.
  return i == t.size();
}

std::u16string Widened(std::string_view text) {
  std::u16string out;
  for (char c : text.substr(0, 40)) out += static_cast<char16_t>(static_cast<unsigned char>(c) < 0x80 ? c : '?');
  return out;
}

}  // namespace

bool CheckCalculatorProgram(std::string_view program, std::u16string* fault) {
  auto fail = [&](std::u16string text) {
    *fault = std::move(text);
    return false;
  };
  // Per open procedure, how many procedures were closed just before the next token:
  // if takes one, ifelse two, and nothing else may follow a procedure.
  std::vector<int> pending;
  bool ended = false;
  size_t i = 0;
  while (i < program.size()) {
    const char c = program[i];
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    if (c == '%') {
      while (i < program.size() && program[i] != '\n' && program[i] != '\r') ++i;
      continue;
    }
    // Once the outer procedure has closed, only white space and comments may follow.
    if (ended) return fail(u"text after the program's closing brace");
    if (c == '{') {
      // The enclosing counter counts procedures closed in a row; a third is refused as it opens.
      if (!pending.empty() && pending.back() >= 2)
        return fail(u"a third procedure in a row: if takes one and ifelse two");
      if (pending.size() >= kMaxDepth) return fail(u"procedures nested too deep");
      pending.push_back(0);
      ++i;
      continue;
    }
    if (c == '}') {
      if (pending.empty()) return fail(u"a closing brace without its opening brace");
      // A counter still above 0 at a closing brace means an inner procedure was never taken by if
      // or ifelse.
      if (pending.back() != 0) return fail(u"a procedure not followed by if or ifelse");
      pending.pop_back();
      // Closing an inner procedure adds one to its parent's counter.
      if (pending.empty()) ended = true;
      else ++pending.back();
      ++i;
      continue;
    }
    if (pending.empty()) return fail(u"the program does not begin with an opening brace");
    size_t end = i;
    while (end < program.size() && !IsDelimiter(program[end])) ++end;
    const std::string_view token = program.substr(i, end - i);
    i = end;
    int& procedures = pending.back();
    if (token == "if" || token == "ifelse") {
      // In { 0 gt { 1 } { 2 } ifelse } the counter is 2 when ifelse arrives, and it is then reset
      // to 0.
      if (procedures != (token == "if" ? 1 : 2))
        return fail(u"\"" + Widened(token) + u"\" without the procedures it runs");
      procedures = 0;
      continue;
    }
    if (procedures != 0) return fail(u"a procedure not followed by if or ifelse");
    if (IsNumber(token) || std::find(kOperators.begin(), kOperators.end(), token) != kOperators.end()) continue;
    return fail(u"unknown operator \"" + Widened(token) + u"\"");
  }
  // An empty or all-white-space program leaves no counter and gets the first message.
  if (!ended) return fail(pending.empty() ? u"no program in braces" : u"an opening brace without its closing brace");
  return true;
}

}  // namespace docforge
