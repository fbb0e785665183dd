// The CharStrings subset: each entry is tokenised (slash and name, length, the RD
// token, the charstring bytes, the ND token), so fonts spelling the tokens "RD"/"ND",
// "-|"/"|-" or "noaccess def" are all read by the same path.
#include "programs/type1/type1_subset.h"

#include <cstring>
#include <map>
#include <string>

#include "database/glyph_names.h"
#include "programs/type1/type1_charstrings.h"

namespace zuf {

namespace {

constexpr uint16_t kC1 = 52845, kC2 = 22719;

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }
bool IsDelimiter(uint8_t c) { return IsSpace(c) || std::strchr("/[]{}()<>%", c) != nullptr; }

std::size_t SkipSpace(const std::vector<uint8_t>& p, std::size_t i) {
  while (i < p.size() && IsSpace(p[i])) ++i;
  return i;
}

std::size_t TokenEnd(const std::vector<uint8_t>& p, std::size_t i) {
  while (i < p.size() && !IsDelimiter(p[i])) ++i;
  return i;
}

bool Matches(const std::vector<uint8_t>& p, std::size_t i, const char* text) {
  std::size_t n = std::strlen(text);
  return p.size() - i >= n && std::memcmp(p.data() + i, text, n) == 0 &&
         (p.size() - i == n || IsDelimiter(p[i + n]));
}

std::size_t Find(const std::vector<uint8_t>& p, const char* text, std::size_t from = 0) {
  std::size_t n = std::strlen(text);
  for (std::size_t i = from; i + n <= p.size(); ++i)
    if (std::memcmp(p.data() + i, text, n) == 0) return i;
  return std::string::npos;
}

bool ReadNumber(const std::vector<uint8_t>& p, std::size_t& i, long* value) {
  std::size_t start = i;
  long v = 0;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9') {
    v = v * 10 + (p[i] - '0');
    if (v > 100000000) return false;
    ++i;
  }
  if (i == start || (i < p.size() && !IsDelimiter(p[i]))) return false;
  *value = v;
  return true;
}

}  // namespace

void DecryptType1(uint8_t* data, std::size_t n, uint16_t key) {
  uint16_t r = key;
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t c = data[i];
    data[i] = static_cast<uint8_t>(c ^ (r >> 8));
    r = static_cast<uint16_t>((uint32_t(c) + r) * kC1 + kC2);
  }
}

void EncryptType1(const uint8_t* data, std::size_t n, uint16_t key, std::vector<uint8_t>& out) {
  uint16_t r = key;
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(data[i] ^ (r >> 8));
    out.push_back(c);
    r = static_cast<uint16_t>((uint32_t(c) + r) * kC1 + kC2);
  }
}

namespace {

// The last two numbers before the operator `op` (12 b when escaped) of a decrypted
// charstring; false when the charstring does not reach it.
bool LastTwoBefore(const uint8_t* plain, std::size_t n, int lenIV, int op, long* first, long* second) {
  long stack[2] = {0, 0};
  for (std::size_t i = lenIV > 0 ? static_cast<std::size_t>(lenIV) : 0; i < n; ++i) {
    uint8_t v = plain[i];
    long number;
    if (v >= 32 && v <= 246) {
      number = v - 139;
    } else if (v >= 247 && v <= 254) {
      if (++i >= n) return false;
      number = v <= 250 ? (v - 247) * 256 + plain[i] + 108 : -(v - 251) * 256 - plain[i] - 108;
    } else if (v == 255) {
      if (n - i < 5) return false;
      number = static_cast<int32_t>(uint32_t(plain[i + 1]) << 24 | uint32_t(plain[i + 2]) << 16 |
                                    uint32_t(plain[i + 3]) << 8 | plain[i + 4]);
      i += 4;
    } else if (v == 12) {
      if (++i >= n) return false;
      if (1200 + plain[i] == op) {
        *first = stack[0];
        *second = stack[1];
        return true;
      }
      continue;
    } else {
      if (v == op) {
        *first = stack[0];
        *second = stack[1];
        return true;
      }
      continue;
    }
    stack[0] = stack[1];
    stack[1] = number;
  }
  return false;
}

// Appends an entry drawing nothing, with the width of the source entry `e`, written with
// the source's own tokens.
void PutEmptyEntry(const std::vector<uint8_t>& p, const CharStringEntry& e, int lenIV, std::vector<uint8_t>& out) {
  std::vector<uint8_t> plain(lenIV > 0 ? static_cast<std::size_t>(lenIV) : 0, 0);
  long sbx = 0, wx = 0;
  std::vector<uint8_t> scratch(p.begin() + static_cast<std::ptrdiff_t>(e.data),
                               p.begin() + static_cast<std::ptrdiff_t>(e.data + e.length));
  if (lenIV >= 0) DecryptType1(scratch.data(), scratch.size(), kCharStringKey);
  LastTwoBefore(scratch.data(), scratch.size(), lenIV < 0 ? 0 : lenIV, 13, &sbx, &wx);
  // 0 wx hsbw endchar, the width as a five-byte number whatever its size.
  plain.push_back(139);
  plain.push_back(255);
  for (int shift = 24; shift >= 0; shift -= 8) plain.push_back(static_cast<uint8_t>(static_cast<uint32_t>(wx) >> shift));
  plain.push_back(13);
  plain.push_back(14);
  std::vector<uint8_t> charString;
  if (lenIV >= 0)
    EncryptType1(plain.data(), plain.size(), kCharStringKey, charString);
  else
    charString = plain;
  // The name, then the length, then the token before the bytes (which ends one byte
  // before them).
  std::size_t token = e.data - 1;
  while (token > e.start && !IsSpace(p[token - 1])) --token;
  std::string head = "/" + (e.written.empty() ? e.name : e.written) + " " + std::to_string(charString.size()) + " ";
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(token), p.begin() + static_cast<std::ptrdiff_t>(e.data));
  out.insert(out.end(), charString.begin(), charString.end());
  out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(e.data + e.length),
             p.begin() + static_cast<std::ptrdiff_t>(e.end));
}

}  // namespace

int ReadLenIV(const std::vector<uint8_t>& p) {
  std::size_t at = Find(p, "/lenIV");
  if (at == std::string::npos) return 4;
  std::size_t i = SkipSpace(p, at + 6);
  long v = 0;
  bool negative = i < p.size() && p[i] == '-';
  if (negative) ++i;
  if (!ReadNumber(p, i, &v)) return 4;
  return negative ? -1 : static_cast<int>(v);
}

std::vector<SubrEntry> ParseSubrs(const std::vector<uint8_t>& p) {
  std::vector<SubrEntry> subrs;
  // "/Subrs count array", then "dup index length RD bytes NP" per entry.
  std::size_t i = std::string::npos;
  long count = 0;
  for (std::size_t at = Find(p, "/Subrs"); at != std::string::npos; at = Find(p, "/Subrs", at + 6)) {
    std::size_t k = SkipSpace(p, at + 6);
    if (ReadNumber(p, k, &count) && Matches(p, SkipSpace(p, k), "array")) {
      i = SkipSpace(p, k) + 5;
      break;
    }
  }
  if (i == std::string::npos || count <= 0 || static_cast<std::size_t>(count) > p.size()) return subrs;
  subrs.resize(static_cast<std::size_t>(count));
  for (;;) {
    i = SkipSpace(p, i);
    if (!Matches(p, i, "dup")) break;
    i = SkipSpace(p, i + 3);
    long index = 0, length = 0;
    if (!ReadNumber(p, i, &index)) break;
    i = SkipSpace(p, i);
    if (!ReadNumber(p, i, &length)) break;
    i = SkipSpace(p, i);
    std::size_t rd = TokenEnd(p, i);
    if (rd == i || rd >= p.size() || static_cast<std::size_t>(length) > p.size() - rd - 1) break;
    if (index < count) subrs[static_cast<std::size_t>(index)] = {rd + 1, static_cast<std::size_t>(length), true};
    // The token that stores the entry, "NP", "|" or "noaccess put".
    i = SkipSpace(p, rd + 1 + static_cast<std::size_t>(length));
    if (Matches(p, i, "noaccess") || Matches(p, i, "readonly")) i = SkipSpace(p, i + 8);
    i = TokenEnd(p, i);
  }
  return subrs;
}

int ParseCharStrings(const std::vector<uint8_t>& p, CharStringsDict& dict) {
  dict = CharStringsDict{};
  std::size_t at = Find(p, "/CharStrings");
  if (at == std::string::npos) return 19;
  std::size_t i = SkipSpace(p, at + 12);
  dict.countStart = i;
  long count = 0;
  if (!ReadNumber(p, i, &count) || count <= 0) return 19;
  dict.countEnd = i;
  i = SkipSpace(p, i);
  if (!Matches(p, i, "dict")) return 19;
  i = SkipSpace(p, i + 4);
  if (Matches(p, i, "dup")) i = SkipSpace(p, i + 3);
  if (!Matches(p, i, "begin")) return 19;
  i = SkipSpace(p, i + 5);
  dict.firstEntry = i;
  // The declared count bounds the entries; each needs at least a few bytes.
  if (static_cast<std::size_t>(count) > p.size()) return 19;
  dict.entries.reserve(static_cast<std::size_t>(count));
  while (static_cast<long>(dict.entries.size()) < count) {
    i = SkipSpace(p, i);
    if (i >= p.size() || p[i] != '/') break;  // "end" or the end of the data
    CharStringEntry e;
    e.start = i;
    std::size_t nameEnd = TokenEnd(p, i + 1);
    e.name.assign(reinterpret_cast<const char*>(p.data() + i + 1), nameEnd - i - 1);
    i = SkipSpace(p, nameEnd);
    long length = 0;
    if (!ReadNumber(p, i, &length)) return 19;
    i = SkipSpace(p, i);
    std::size_t rd = TokenEnd(p, i);
    if (rd == i || rd >= p.size()) return 19;
    e.data = rd + 1;  // one space separates the token from the binary bytes
    e.length = static_cast<std::size_t>(length);
    if (e.length > p.size() - e.data) return 19;
    i = SkipSpace(p, e.data + e.length);
    if (Matches(p, i, "ND") || Matches(p, i, "|-")) {
      i += 2;
    } else if (Matches(p, i, "noaccess")) {
      i = SkipSpace(p, i + 8);
      if (!Matches(p, i, "def")) return 19;
      i += 3;
    } else if (Matches(p, i, "def")) {
      i += 3;
    } else {
      return 19;
    }
    if (i < p.size() && p[i] == '\r') ++i;
    if (i < p.size() && p[i] == '\n') ++i;
    e.end = i;
    dict.entries.push_back(std::move(e));
  }
  if (dict.entries.empty()) return 19;
  dict.tailStart = i;
  return 0;
}

int SubsetCharStrings(const std::vector<uint8_t>& source, const std::vector<std::string>& names,
                      std::vector<uint8_t>& out, int* keptCount, std::set<std::string>* keptNames) {
  Type1Charstrings program;
  if (int rc = program.Load(source)) return rc;
  const std::vector<uint8_t>& plain = program.Plain();
  const int lenIV = program.LenIV();
  CharStringsDict& dict = program.Dict();
  // A glyph readers cannot draw is kept as an empty glyph; a composite keeps those of
  // its base and accent (named by their Standard Encoding codes, wherever they stand in
  // the dictionary) that they can draw.
  auto keep = [&](int k) {
    if (k < 0) return;
    CharStringEntry& e = dict.entries[static_cast<std::size_t>(k)];
    e.keep = true;
    e.empty = !program.Drawable(static_cast<std::size_t>(k));
  };
  const int notdef = program.EntryOf(".notdef");
  keep(notdef);
  // The glyph of the characters the face lacks is .notdef again, under its own name.
  bool notdefAgain = false;
  std::map<std::string, int> byWritten;  // entries whose written name is not their own
  for (const std::string& name : names) {
    int k = program.EntryOf(name);
    if (k < 0 && name == kMissingGlyphName && notdef >= 0) {
      notdefAgain = true;
      continue;
    }
    if (k < 0) {
      if (byWritten.empty()) {
        for (std::size_t i = 0; i < dict.entries.size(); ++i) {
          std::string written = WrittenGlyphName(dict.entries[i].name);
          if (written != dict.entries[i].name) byWritten.emplace(std::move(written), static_cast<int>(i));
        }
      }
      auto found = byWritten.find(name);
      if (found != byWritten.end()) {
        k = found->second;
        dict.entries[static_cast<std::size_t>(k)].written = name;
      }
    }
    keep(k);
    for (int component : program.Components(k))
      if (program.ShapeOf(static_cast<std::size_t>(component)) == CharstringShape::kSimple) keep(component);
  }
  int kept = notdefAgain ? 1 : 0;
  for (const CharStringEntry& e : dict.entries) kept += e.keep ? 1 : 0;
  out.clear();
  out.insert(out.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(dict.countStart));
  std::string count = std::to_string(kept);
  out.insert(out.end(), count.begin(), count.end());
  out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(dict.countEnd),
             plain.begin() + static_cast<std::ptrdiff_t>(dict.firstEntry));
  auto put = [&](const CharStringEntry& e) {
    if (keptNames) keptNames->insert(e.written.empty() ? e.name : e.written);
    if (e.empty) {
      PutEmptyEntry(plain, e, lenIV, out);
    } else if (!e.written.empty()) {
      // The slash, the written name, and the rest of the entry as it stands.
      const std::string head = "/" + e.written;
      out.insert(out.end(), head.begin(), head.end());
      out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(e.start + 1 + e.name.size()),
                 plain.begin() + static_cast<std::ptrdiff_t>(e.end));
    } else {
      out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(e.start),
                 plain.begin() + static_cast<std::ptrdiff_t>(e.end));
    }
  };
  for (const CharStringEntry& e : dict.entries) {
    if (!e.keep) continue;
    put(e);
    if (notdefAgain && &e == &dict.entries[static_cast<std::size_t>(notdef)]) {
      CharStringEntry again = e;
      again.written = kMissingGlyphName;
      put(again);
    }
  }
  out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(dict.tailStart), plain.end());
  if (keptCount) *keptCount = kept;
  return 0;
}

}  // namespace zuf
