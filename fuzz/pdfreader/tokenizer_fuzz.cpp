// The tokenizer and the object parser over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "object_copier.h"
#include "object_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FOLIANT::Tokenizer tok(text);
  FOLIANT::Token t;
  // The tokens are thrown away; only the walk through the whole text is exercised.
  while (tok.Next(t)) {
  }
  FOLIANT::ObjectParser parser(text);
  FOLIANT::PdfObject value;
  std::string out;
  while (parser.pos() < text.size()) {
    const std::size_t before = parser.pos();
    if (parser.ParseObject(value)) FOLIANT::WriteValue(value, FOLIANT::CopyTarget{}, out);
    // A parse that did not move the position would repeat forever, so it ends the loop.
    if (parser.pos() == before) break;
    // Cleared past 1 MiB so memory stays bounded; the written text is never checked.
    if (out.size() > (1u << 20)) out.clear();
  }
  return 0;
}
