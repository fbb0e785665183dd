// CFF DICT walking and operand encoding.
#include "programs/cff/cff_dict.h"

#include "fontwell/fs_error.h"

namespace zuf {

namespace {

// A DICT operator takes at most this many operands (the CFF limit of the stack).
constexpr std::size_t kMaxOperands = 48;

// Passes over a real number starting at pos (the byte 30); false when no nibble 0xf
// ends it before the end of the DICT.
bool SkipReal(const uint8_t* dict, std::size_t length, std::size_t& pos) {
  for (std::size_t p = pos + 1; p < length; ++p) {
    if ((dict[p] >> 4) == 0xF || (dict[p] & 0xF) == 0xF) {
      pos = p + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

bool DecodeCffDictInt(const uint8_t* dict, std::size_t length, std::size_t& pos, int32_t& value) {
  if (pos >= length) return false;
  uint8_t b0 = dict[pos];
  std::size_t left = length - pos;
  if (b0 >= 32 && b0 <= 246) {
    value = b0 - 139;
    pos += 1;
  } else if (b0 >= 247 && b0 <= 250) {
    if (left < 2) return false;
    value = (b0 - 247) * 256 + dict[pos + 1] + 108;
    pos += 2;
  } else if (b0 >= 251 && b0 <= 254) {
    if (left < 2) return false;
    value = -(b0 - 251) * 256 - dict[pos + 1] - 108;
    pos += 2;
  } else if (b0 == 28) {
    if (left < 3) return false;
    value = static_cast<int16_t>(dict[pos + 1] << 8 | dict[pos + 2]);
    pos += 3;
  } else if (b0 == 29) {
    if (left < 5) return false;
    value = static_cast<int32_t>(uint32_t(dict[pos + 1]) << 24 | uint32_t(dict[pos + 2]) << 16 |
                                 uint32_t(dict[pos + 3]) << 8 | dict[pos + 4]);
    pos += 5;
  } else {
    return false;
  }
  return true;
}

int ParseCffDict(const uint8_t* dict, std::size_t length, std::vector<CffDictEntry>& entries) {
  entries.clear();
  CffDictEntry entry;
  std::size_t pos = 0;
  while (pos < length) {
    uint8_t b0 = dict[pos];
    if (b0 <= 21) {
      int op = b0;
      if (b0 == 12) {
        if (pos + 1 >= length) return FS_ERR_MALFORMED;
        op = 1200 + dict[pos + 1];
        pos += 2;
      } else {
        pos += 1;
      }
      entry.op = op;
      entry.end = static_cast<uint32_t>(pos);
      entries.push_back(entry);
      entry = CffDictEntry{};
      entry.begin = static_cast<uint32_t>(pos);
      continue;
    }
    if (entry.operands.size() >= kMaxOperands) return FS_ERR_MALFORMED;
    if (b0 == 30) {
      if (!SkipReal(dict, length, pos)) return FS_ERR_MALFORMED;
      entry.operands.push_back(0);
      entry.hasReal = true;
      continue;
    }
    int32_t value = 0;
    // Bytes 22-27, 31 and 255 are reserved; they end the DICT as malformed.
    if (!DecodeCffDictInt(dict, length, pos, value)) return FS_ERR_MALFORMED;
    entry.operands.push_back(value);
  }
  // Operands without an operator at the end.
  if (!entry.operands.empty()) return FS_ERR_MALFORMED;
  return 0;
}

void PutCffLongInt(std::vector<uint8_t>& out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  out.push_back(29);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void PatchCffLongInt(std::vector<uint8_t>& out, std::size_t pos, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  out[pos] = 29;
  for (int i = 0; i < 4; ++i) out[pos + 1 + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void PutCffOperator(std::vector<uint8_t>& out, int op) {
  if (op >= 1200) {
    out.push_back(12);
    out.push_back(static_cast<uint8_t>(op - 1200));
  } else {
    out.push_back(static_cast<uint8_t>(op));
  }
}

}  // namespace zuf
