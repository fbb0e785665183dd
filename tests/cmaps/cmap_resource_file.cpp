/*
 * Reads a PostScript CMap resource into a ResourceFile of code-to-CID mappings and identifying
 * fields. The text is first split into tokens, then the tokens are scanned for cidrange and
 * cidchar blocks, the usecmap parent and the Registry, Ordering, Supplement and CIDCount entries.
 * Codes up to 0xFFFF go to the short_codes array and larger ones to the long_codes map, and Cid
 * reads them back the same way. FindResourceFile locates a named resource under a directory root.
 */
#include "cmap_resource_file.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cmaptest {
namespace {

// Characters that end a plain word; '%' is included so a comment right after a word starts its own
// token.
bool IsDelimiter(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '<' || c == '>' ||
         c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '%';
}

// PostScript tokens: "(string)", "<hex>", "/name", brackets and plain words.
std::vector<std::string> Tokenize(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '%') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == '(' || c == '<') {
      const char close = c == '(' ? ')' : '>';
      const size_t end = text.find(close, i);
      // An unclosed string or hex token makes the whole text unreadable, and the empty token list
      // leads ReadResourceFile to find no Registry and fail.
      if (end == std::string::npos) return {};
      tokens.push_back(text.substr(i, end + 1 - i));
      i = end + 1;
    } else if (c == '[' || c == ']' || c == '{' || c == '}') {
      tokens.emplace_back(1, c);
      ++i;
    } else {
      size_t end = i + 1;
      while (end < text.size() && !IsDelimiter(text[end])) ++end;
      tokens.push_back(text.substr(i, end - i));
      i = end;
    }
  }
  return tokens;
}

// Accepts 2 to 8 hex digits between the brackets, so the value always fits 32 bits; for example
// "<8140>" gives 0x8140.
std::optional<uint32_t> HexCode(const std::string& token) {
  if (token.size() < 4 || token.size() > 10 || token.front() != '<' || token.back() != '>') {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(token[i])));
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// Only unsigned decimals of at most 12 digits, which cannot overflow int64_t.
std::optional<int64_t> Number(const std::string& token) {
  if (token.empty() || token.size() > 12) return std::nullopt;
  int64_t value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Codes up to 0xFFFF index the short_codes array directly; larger codes go to the long_codes map.
void Map(ResourceFile& file, uint32_t code, int32_t cid) {
  if (code <= 0xFFFF) file.short_codes[code] = cid;
  else file.long_codes[code] = cid;
}

}  // namespace

// A negative entry in short_codes counts as unmapped.
std::optional<int32_t> ResourceFile::Cid(uint32_t code) const {
  if (code <= 0xFFFF) {
    if (short_codes[code] < 0) return std::nullopt;
    return short_codes[code];
  }
  auto found = long_codes.find(code);
  if (found == long_codes.end()) return std::nullopt;
  return found->second;
}

// Returns nullopt when the file cannot be opened, when a mapping or entry is malformed, or when
// Registry, Ordering or a non-negative Supplement is missing.
std::optional<ResourceFile> ReadResourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::vector<std::string> t = Tokenize(buffer.str());
  ResourceFile file;
  auto value_after = [&](size_t i) -> std::string { return i + 1 < t.size() ? t[i + 1] : ""; };
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "begincidrange") {
      // Each range takes three tokens; for example <8140> <817e> 633 maps 0x8140 to 633 and 0x8141
      // to 634.
      for (++i; i < t.size() && t[i] != "endcidrange"; i += 3) {
        if (i + 2 >= t.size()) return std::nullopt;
        auto lo = HexCode(t[i]);
        auto hi = HexCode(t[i + 1]);
        auto cid = Number(t[i + 2]);
        if (!lo || !hi || !cid || *hi < *lo) return std::nullopt;
        // The counter is 64-bit so that a range ending at 0xFFFFFFFF still stops.
        for (uint64_t code = *lo; code <= *hi; ++code) {
          Map(file, static_cast<uint32_t>(code), static_cast<int32_t>(*cid + (code - *lo)));
        }
      }
    } else if (t[i] == "begincidchar") {
      for (++i; i < t.size() && t[i] != "endcidchar"; i += 2) {
        if (i + 1 >= t.size()) return std::nullopt;
        auto code = HexCode(t[i]);
        auto cid = Number(t[i + 1]);
        if (!code || !cid) return std::nullopt;
        Map(file, *code, static_cast<int32_t>(*cid));
      }
    } else if (t[i] == "usecmap" && i > 0 && t[i - 1].size() > 1 && t[i - 1][0] == '/') {
      // The parent's name is the token before usecmap, stripped of its leading '/'.
      file.usecmap = t[i - 1].substr(1);
    } else if (t[i] == "/Registry" || t[i] == "/Ordering") {
      const std::string text = value_after(i);
      if (text.size() < 2 || text.front() != '(') return std::nullopt;
      (t[i] == "/Registry" ? file.registry : file.ordering) = text.substr(1, text.size() - 2);
    } else if (t[i] == "/Supplement" || t[i] == "/CIDCount") {
      auto number = Number(value_after(i));
      if (!number) return std::nullopt;
      (t[i] == "/Supplement" ? file.supplement : file.cid_count) = static_cast<int>(*number);
    }
  }
  if (file.registry.empty() || file.ordering.empty() || file.supplement < 0) return std::nullopt;
  return file;
}

// Returns the first subdirectory of root holding a regular file called name, in the directory's
// listing order, or otherwise root itself; an empty string means none was found, and a root that
// cannot be listed is treated as having no subdirectories.
std::string FindResourceFile(const std::string& root, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root, error)) {
    if (entry.is_directory() && fs::is_regular_file(entry.path() / name)) {
      return (entry.path() / name).string();
    }
  }
  if (fs::is_regular_file(fs::path(root) / name)) return (fs::path(root) / name).string();
  return {};
}

}  // namespace cmaptest
