// Bytes met in a source file, written for the message that names them: quoted, printable
// ASCII kept and every other byte escaped, so a message never carries a control
// character or a byte sequence that is no text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace FOLIANT {

// At most `limit` of `bytes`, followed by "..." when there are more: backslash, quote, LF,
// CR and TAB escaped as in C, other bytes outside 0x20..0x7E as \xNN.
std::string PrintableBytes(std::string_view bytes, std::size_t limit);
// The same in double quotes, the "..." after the closing quote.
std::string QuotedBytes(std::string_view bytes, std::size_t limit);
// A name met in the file as PDF writes it: a slash, then at most 64 of its bytes, each
// outside 0x21..0x7E, a delimiter or '#' written as #NN.
std::string ShownName(std::string_view name);

}  // namespace FOLIANT
