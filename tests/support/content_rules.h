// Content streams checked against a table of operator rules: operand count and kinds,
// the graphics-object state each operator may appear in, balanced q/Q, BT/ET, marked
// content and compatibility sections, colour operands against the current colour space
// and every resource name against the stream's resources.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pptest::strict {

// A colour space as the colour operators see it.
struct ColourSpace {
  int components = -1;      // -1: the space is not known (its own finding was made)
  bool pattern = false;
  int underlying = -1;      // components of a pattern space's underlying space, -1 for none
  bool sc_allowed = true;   // sc/SC serve device, CIE-based (not ICC) and Indexed spaces only
};

// What a content stream's resources define.
class ContentResources {
 public:
  virtual ~ContentResources() = default;
  // Whether the resource dictionary's `category` (Font, XObject, ...) defines `name`.
  virtual bool Defines(std::string_view category, std::string_view name) const = 0;
  // The colour space the /ColorSpace resource `name` defines; components -1 when absent.
  virtual ColourSpace Space(std::string_view name) const = 0;
  // Whether the /Pattern resource `name` is an uncoloured tiling pattern.
  virtual bool UncolouredPattern(std::string_view name) const = 0;
  // Told of each Do with the colour spaces in effect, which a form drawn there inherits.
  virtual void Drawn(std::string_view, const ColourSpace&, const ColourSpace&) const {}
};

// The colour spaces a stream starts with: DeviceGray, or its caller's for a form.
struct StartSpaces {
  ColourSpace fill{1}, stroke{1};
};

enum class StreamKind {
  kPage,        // a page's contents: starts with no font selected
  kForm,        // a form XObject or pattern cell: inherits the caller's text state
  kAppearance,  // an annotation appearance: starts from the default state, no font
  kGlyph,       // a Type 3 glyph description: begins with d0 or d1
};

// Findings about `content` (decoded), each a line without a trailing newline; at most
// `limit` of them.
std::vector<std::string> CheckContent(std::string_view content, const ContentResources& resources,
                                      StreamKind kind, const StartSpaces& start = {}, size_t limit = 20);

// The PDF lexer the file-level check shares: skips whitespace and comments from `pos`.
size_t SkipSpace(std::string_view text, size_t pos);
bool IsDelimiter(char c);
bool IsWhite(char c);

// Parses one object (a dictionary, array, string, name, number or keyword run such as
// `12 0 R`) at `pos` in file syntax and returns the position after it, or npos when it
// is malformed.
size_t SkipFileObject(std::string_view text, size_t pos);

}  // namespace pptest::strict
