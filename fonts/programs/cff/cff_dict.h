// CFF DICT data: a walker over the entries of a DICT (operands, then one operator) and
// the encoders the subset writer uses. The walker always advances: a real number is
// passed over (it counts as an operand of value 0), and a reserved byte, a truncated
// operand or operator, or more operands than a DICT may hold end the walk as malformed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuf {

// Operators: one byte 0..21, or 1200 + b for the escape 12 b.
enum CffDictOperator : int {
  kCffVersion = 0,
  kCffNotice = 1,
  kCffFullName = 2,
  kCffFamilyName = 3,
  kCffWeight = 4,
  kCffPrivate = 18,
  kCffSubrs = 19,
  kCffCharset = 15,
  kCffEncoding = 16,
  kCffCharStrings = 17,
  kCffCopyright = 1200,
  kCffRos = 1230,
  kCffPostScript = 1221,
  kCffBaseFontName = 1222,
  kCffCidCount = 1234,
  kCffFdArray = 1236,
  kCffFdSelect = 1237,
  kCffFontName = 1238,
};

// Whether the operator's one operand is a string id.
inline bool IsCffStringOperator(int op) {
  return (op >= kCffVersion && op <= kCffWeight) || op == kCffCopyright || op == kCffPostScript ||
         op == kCffBaseFontName || op == kCffFontName;
}

struct CffDictEntry {
  int op = 0;
  std::vector<int32_t> operands;  // integers; a real operand is 0
  bool hasReal = false;
  uint32_t begin = 0;  // DICT position of the first operand byte
  uint32_t end = 0;    // DICT position after the operator
};

// Decodes the DICT bytes into entries. 0, or 18 when the DICT is malformed.
int ParseCffDict(const uint8_t* dict, std::size_t length, std::vector<CffDictEntry>& entries);

// Decodes one integer operand at pos and advances pos. False (pos unchanged) for a
// real number, a byte that starts no integer, or an operand cut off by the end.
bool DecodeCffDictInt(const uint8_t* dict, std::size_t length, std::size_t& pos, int32_t& value);

// Appends the five-byte integer form (29 and a big-endian 32-bit value).
void PutCffLongInt(std::vector<uint8_t>& out, int32_t value);
// Writes the five-byte integer form over out[pos .. pos + 5).
void PatchCffLongInt(std::vector<uint8_t>& out, std::size_t pos, int32_t value);
// Appends an operator (one byte, or 12 and the second byte).
void PutCffOperator(std::vector<uint8_t>& out, int op);

}  // namespace zuf
