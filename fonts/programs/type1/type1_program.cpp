// Reading the two file forms of a Type 1 program into its three parts.
#include "programs/type1/type1_program.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "database/glyph_names.h"
#include "programs/font_file.h"
#include "programs/type1/type1_subset.h"
#include "winfonts.h"

namespace zuf {

namespace {

// Each .pfb segment opens with this byte and a type byte, and IsPfb tests the first byte of the
// file for it.
constexpr uint8_t kMarker = 0x80;
// Text and binary segments carry a four-byte length, while the end segment carries none.
constexpr uint8_t kSegmentText = 1, kSegmentBinary = 2, kSegmentEnd = 3;

// Returns -1 for anything but a hex digit. SplitPfa's decoder then allows only blanks, and
// SplitProgram's four-byte probe fails.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next line of `file` from `pos` (without its end), advancing past the end.
std::string_view NextLine(const std::vector<uint8_t>& file, std::size_t& pos) {
  // A line ends at "\r", "\n" or "\r\n". In "\n\r" the "\r" ends a second, empty line.
  std::size_t start = pos;
  while (pos < file.size() && file[pos] != '\r' && file[pos] != '\n') ++pos;
  std::string_view line(reinterpret_cast<const char*>(file.data()) + start, pos - start);
  if (pos < file.size() && file[pos] == '\r') ++pos;
  if (pos < file.size() && file[pos] == '\n') ++pos;
  return line;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Needs at least ten zeros after trimming, so "000000000" (nine) or an empty line does not end the
// hex data but "0000000000" does.
bool AllZeros(std::string_view line) {
  line = TrimBlanks(line);
  if (line.size() < 10) return false;
  for (char c : line)
    if (c != '0') return false;
  return true;
}

}  // namespace

// An empty path answers false without asking the file system.
bool ProgramFileExists(const CFS_DualString& path) {
  return !path.IsEmpty() && winfonts::FileExists(winfonts::NativePath(path.GetNarrow()).c_str());
}

// Every failure (empty path, failed open, negative or oversized length, thrown FS_ERROR) gives 19.
// Only an allocation failure goes through MemoryFault.
int ReadProgramFile(const CFS_DualString& path, std::vector<uint8_t>& out, std::size_t limit) {
  if (path.IsEmpty()) return 19;
  std::string native = winfonts::NativePath(path.GetNarrow());
  try {
    CFS_FontFile f;
    if (!f.Open(native.c_str())) return 19;
    int64_t size = f.Length();
    // The size is checked before out is resized, so an oversized file (above 64 MiB with
    // kMaxProgramFile) allocates nothing.
    if (size < 0 || static_cast<uint64_t>(size) > limit) return 19;
    out.resize(static_cast<std::size_t>(size));
    // An empty file returns 0 with an empty out, and every split then rejects it with 19.
    if (size) f.ReadBytes(out.data(), 1, out.size());
    f.Close();
  } catch (FS_ERROR) {
    return 19;
  } catch (const std::bad_alloc&) {
    return MemoryFault();
  }
  return 0;
}

int SplitPfb(const std::vector<uint8_t>& file, Type1Program& out) {
  out = Type1Program{};
  std::size_t pos = 0;
  // Text before any binary segment is clear text, and text after one is trailer. A binary segment
  // after trailer text breaks that order and gives 19.
  int stage = 0;  // 0 clear text, 1 private part, 2 trailer
  while (true) {
    // This also returns 19 when the data runs out before an end segment.
    if (file.size() - pos < 2 || file[pos] != kMarker) return 19;
    uint8_t type = file[pos + 1];
    pos += 2;
    if (type == kSegmentEnd) break;
    if (type != kSegmentText && type != kSegmentBinary) return 19;
    if (file.size() - pos < 4) return 19;
    // The length is little-endian, so bytes 10 00 00 00 give 16 and 00 01 00 00 give 256.
    uint32_t length = uint32_t(file[pos]) | uint32_t(file[pos + 1]) << 8 | uint32_t(file[pos + 2]) << 16 |
                      uint32_t(file[pos + 3]) << 24;
    pos += 4;
    // The length is compared with what remains, not pos + length, so a huge length cannot wrap
    // around.
    if (length > file.size() - pos) return 19;
    const char* bytes = reinterpret_cast<const char*>(file.data() + pos);
    if (type == kSegmentBinary) {
      if (stage == 2) return 19;
      stage = 1;
      out.private_.insert(out.private_.end(), file.begin() + static_cast<std::ptrdiff_t>(pos),
                          file.begin() + static_cast<std::ptrdiff_t>(pos + length));
    } else if (stage == 0) {
      out.clear.append(bytes, length);
    } else {
      stage = 2;
      out.trailer.append(bytes, length);
    }
    pos += length;
  }
  // The trailer may be empty, but the clear text and private part may not.
  return out.clear.empty() || out.private_.empty() ? 19 : 0;
}

int SplitPfa(const std::vector<uint8_t>& file, Type1Program& out) {
  out = Type1Program{};
  std::size_t pos = 0;
  bool eexec = false;
  // Type-design tools often begin the hexadecimal data on the "currentfile eexec" line
  // itself: the clear text ends at the word, the data follows behind the white space.
  std::string_view sameLine;
  // Each clear-text line is re-ended with a single '\r', so a "\r\n" file's clear text loses one
  // byte per line.
  while (pos < file.size()) {
    std::string_view line = NextLine(file, pos);
    std::string_view trimmed = TrimBlanks(line);
    constexpr std::string_view kEexec = "currentfile eexec";
    // The word must end the trimmed line or be followed by a blank, so "currentfile eexecX" stays
    // clear text.
    if (trimmed.substr(0, kEexec.size()) == kEexec &&
        (trimmed.size() == kEexec.size() || trimmed[kEexec.size()] == ' ' || trimmed[kEexec.size()] == '\t')) {
      // Leading blanks and the word are kept. For "  currentfile eexec 8A3F", clear gets "
      // currentfile eexec\r" and sameLine gets "8A3F".
      out.clear.append(line.substr(0, static_cast<std::size_t>(trimmed.data() - line.data()) + kEexec.size()));
      out.clear.push_back('\r');
      sameLine = TrimBlanks(trimmed.substr(kEexec.size()));
      eexec = true;
      break;
    }
    out.clear.append(line);
    out.clear.push_back('\r');
  }
  if (!eexec) return 19;
  // Pairs hex digits into bytes and skips blanks; any other character, a NUL or 'g' say, makes the
  // whole split give 19.
  auto decodeHex = [&out](std::string_view line) {
    int high = -1;
    for (char ch : line) {
      int v = HexValue(static_cast<uint8_t>(ch));
      if (v < 0) {
        if (ch == ' ' || ch == '\t') continue;
        return false;
      }
      if (high < 0) {
        high = v;
      } else {
        out.private_.push_back(static_cast<uint8_t>(high << 4 | v));
        high = -1;
      }
    }
    return true;
  };
  // sameLine is empty when the data starts on the next line, and decoding nothing succeeds.
  if (!decodeHex(sameLine)) return 19;
  bool zeros = false;
  while (pos < file.size()) {
    std::size_t lineStart = pos;
    std::string_view line = NextLine(file, pos);
    if (AllZeros(line)) {
      zeros = true;
      // Rewinding makes the zero line the first line of the trailer.
      pos = lineStart;
      break;
    }
    if (!decodeHex(line)) return 19;
  }
  if (!zeros || out.private_.empty()) return 19;
  while (pos < file.size()) {
    std::string_view line = NextLine(file, pos);
    out.trailer.append(line);
    out.trailer.push_back('\r');
    // Lines after "cleartomark" are not kept, and each kept line ends in '\r'.
    if (TrimBlanks(line) == "cleartomark") return 0;
  }
  return 19;
}

int SplitRaw(const std::vector<uint8_t>& file, Type1Program& out) {
  out = Type1Program{};
  std::string_view all(reinterpret_cast<const char*>(file.data()), file.size());
  std::size_t eexec = all.find("currentfile eexec");
  if (eexec == std::string_view::npos) return 19;
  // 17 is the length of "currentfile eexec".
  std::size_t start = eexec + 17;
  // At most one line end is skipped, or one blank when there is no line end. A further byte may
  // already be encrypted data of any value.
  if (start < all.size() && all[start] == '\r') ++start;
  if (start < all.size() && all[start] == '\n') ++start;
  if (start == eexec + 17 && start < all.size() && (all[start] == ' ' || all[start] == '\t')) ++start;
  // The last "cleartomark" is used, and one before the data start gives 19.
  std::size_t mark = all.rfind("cleartomark");
  if (mark == std::string_view::npos || mark < start) return 19;
  // The private part ends behind its "closefile"; the zeros before "cleartomark" follow.
  std::vector<uint8_t> plain(file.begin() + static_cast<std::ptrdiff_t>(start),
                             file.begin() + static_cast<std::ptrdiff_t>(mark));
  // Only a decrypted copy is searched for "closefile"; the private part keeps its encrypted bytes.
  DecryptType1(plain.data(), plain.size(), kEexecKey);
  std::string_view decrypted(reinterpret_cast<const char*>(plain.data()), plain.size());
  std::size_t closefile = decrypted.rfind("closefile");
  if (closefile == std::string_view::npos) return 19;
  std::size_t end = mark;
  // Walks back over the zeros and blanks before "cleartomark". This can also eat encrypted bytes
  // that happen to read as '0' or white space, which the next steps take back.
  while (end > start && (all[end - 1] == '0' || all[end - 1] == '\r' || all[end - 1] == '\n' ||
                         all[end - 1] == ' ' || all[end - 1] == '\t'))
    --end;
  // The line end behind "closefile" belongs to the private part even when its encrypted
  // byte reads as a zero or a blank: without it the zeros run on from the word, and
  // FreeType refuses the program.
  std::size_t closed = closefile + 9;
  if (closed < decrypted.size() && decrypted[closed] == '\r') ++closed;
  if (closed < decrypted.size() && decrypted[closed] == '\n') ++closed;
  // If the decrypted text through "closefile\r" covers 1000 bytes but the walk stopped 998 bytes
  // past start, end becomes start + 1000.
  end = std::max(end, start + closed);
  out.clear.assign(all.substr(0, start));
  out.private_.assign(file.begin() + static_cast<std::ptrdiff_t>(start), file.begin() + static_cast<std::ptrdiff_t>(end));
  // The trailer runs from the end of the private part to the line end after "cleartomark", and
  // gets a single '\r'.
  std::size_t trailerEnd = all.find_first_of("\r\n", mark);
  trailerEnd = trailerEnd == std::string_view::npos ? all.size() : trailerEnd;
  out.trailer.assign(all.substr(end, trailerEnd - end));
  out.trailer.push_back('\r');
  return 0;
}

bool IsPfb(const std::vector<uint8_t>& file) { return !file.empty() && file[0] == kMarker; }

int SplitProgram(const std::vector<uint8_t>& file, Type1Program& out) {
  if (IsPfb(file)) return SplitPfb(file, out);
  std::string_view all(reinterpret_cast<const char*>(file.data()), file.size());
  std::size_t eexec = all.find("currentfile eexec");
  if (eexec == std::string_view::npos) return 19;
  std::size_t p = eexec + 17;
  while (p < all.size() && (all[p] == '\r' || all[p] == '\n' || all[p] == ' ' || all[p] == '\t')) ++p;
  // Fewer than four bytes after the word, or any non-hex byte among the first four, selects the
  // raw form.
  bool hex = all.size() - p >= 4;
  for (std::size_t i = p; hex && i < p + 4; ++i) hex = HexValue(static_cast<uint8_t>(all[i])) >= 0;
  return hex ? SplitPfa(file, out) : SplitRaw(file, out);
}

namespace {

// The next PostScript token of `text` from `pos`: a name with its slash, a brace, or a
// run of regular characters; comments are skipped. Empty at the end.
std::string_view NextToken(std::string_view text, std::size_t& pos) {
  // NUL counts as white space, as form feed does.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; };
  for (;;) {
    while (pos < text.size() && space(text[pos])) ++pos;
    // A '%' comment is skipped to its line end, then white space is skipped again.
    if (pos < text.size() && text[pos] == '%') {
      while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
      continue;
    }
    break;
  }
  std::size_t start = pos;
  if (pos < text.size() && (text[pos] == '{' || text[pos] == '}' || text[pos] == '[' || text[pos] == ']')) {
    ++pos;
    return text.substr(start, 1);
  }
  // A '(' or '<' gives an empty token without advancing. Callers read an empty token as the end,
  // so an encoding with string literals is left unchanged.
  if (pos < text.size() && text[pos] == '/') ++pos;
  while (pos < text.size() && !space(text[pos]) && !std::strchr("/{}[]()<>%", text[pos])) ++pos;
  return text.substr(start, pos - start);
}

}  // namespace

std::string SubsetClearText(const std::string& clear, const std::set<std::string>& kept) {
  const std::string_view text(clear);
  std::size_t at = 0;
  for (;;) {
    // "/EncodingX" is passed over, but the first true "/Encoding" not followed by "count array",
    // such as "/Encoding StandardEncoding def", returns clear unchanged.
    at = text.find("/Encoding", at);
    if (at == std::string_view::npos) return clear;
    std::size_t pos = at + 9;
    if (pos < text.size() && !std::strchr(" \t\r\n", text[pos])) {
      at = pos;
      continue;
    }
    std::string_view size = NextToken(text, pos);
    if (size.empty() || size.find_first_not_of("0123456789") != std::string_view::npos) return clear;
    if (NextToken(text, pos) != "array") return clear;
    break;
  }
  // The statements up to the "def" outside braces that stores the vector; the entries
  // are the "dup code /name put" among them.
  std::size_t pos = text.find("array", at) + 5;
  std::map<int, std::string> entries;
  // Depth keeps "def" and "put" inside braces, as in "{1 index exch /.notdef put}", from ending
  // the vector or counting as entries.
  int depth = 0;
  // The last three tokens before the current one; an entry is "dup", a code and a /name followed
  // by "put".
  std::string_view window[3];
  for (;;) {
    std::string_view token = NextToken(text, pos);
    if (token.empty()) return clear;
    if (token == "{") ++depth;
    if (token == "}") --depth;
    if (depth < 0) return clear;
    if (depth == 0 && token == "def") break;
    // The code has one to three digits and must be below 256. "dup 65 /A put" keeps code 65 when
    // "A" or its written name is in kept; "dup 300 /x put" is skipped.
    if (depth == 0 && token == "put" && window[0] == "dup" && window[2].size() > 1 && window[2][0] == '/' &&
        window[1].size() <= 3 && window[1].find_first_not_of("0123456789") == std::string_view::npos &&
        !window[1].empty()) {
      const int code = std::atoi(std::string(window[1]).c_str());
      // A glyph keeps the name the subset's CharStrings give it.
      const std::string own(window[2].substr(1));
      const std::string written = WrittenGlyphName(own);
      // The written name wins over the own name, and a later entry for the same code replaces an
      // earlier one.
      if (code < 256 && kept.count(written)) entries[code] = written;
      else if (code < 256 && kept.count(own)) entries[code] = own;
    }
    window[0] = window[1];
    window[1] = window[2];
    window[2] = token;
  }
  // Lines end as the program's own do.
  const std::size_t firstEnd = text.find_first_of("\r\n");
  // A first line end of "\r\n" gives "\r\n", a lone '\r' or '\n' gives that character, and no line
  // end gives "\n".
  const std::string eol = firstEnd == std::string_view::npos ? "\n"
                          : text.compare(firstEnd, 2, "\r\n") == 0 ? "\r\n"
                                                                   : std::string(1, text[firstEnd]);
  // Everything from "/Encoding" through the vector's "def", including any "readonly", is replaced;
  // pos is already past that "def".
  std::string out(text.substr(0, at));
  out += "/Encoding 256 array" + eol + "0 1 255 {1 index exch /.notdef put} for" + eol;
  for (const auto& [code, name] : entries) out += "dup " + std::to_string(code) + " /" + name + " put" + eol;
  out += "readonly def";
  out.append(text.substr(pos));
  return out;
}

int ReadClearText(const std::vector<uint8_t>& file, std::string& out) {
  if (!IsPfb(file)) {
    // The box and names sit in the clear text; a .pfa ends it with "eexec".
    std::string_view all(reinterpret_cast<const char*>(file.data()), file.size());
    // This path serves the .pfa and raw forms. The text stops before "eexec", or runs to the
    // file's end when there is none.
    std::size_t end = all.find("eexec");
    out.assign(all.substr(0, end));
    return 0;
  }
  // Only the first segment is read, and it must be a text segment.
  if (file.size() < 6 || file[0] != kMarker || file[1] != kSegmentText) return 19;
  uint32_t length = uint32_t(file[2]) | uint32_t(file[3]) << 8 | uint32_t(file[4]) << 16 | uint32_t(file[5]) << 24;
  // The length is checked against the bytes after the six-byte header.
  if (length > file.size() - 6) return 19;
  out.assign(reinterpret_cast<const char*>(file.data() + 6), length);
  return 0;
}

}  // namespace zuf
