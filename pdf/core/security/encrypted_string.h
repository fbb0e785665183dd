// The written forms of encrypted bytes: escaped literal-string text and hex strings, and
// the /Encrypt dictionary.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/security/standard_security.h"

namespace docforge {

// The body of a literal string (without the parentheses): '(', ')' and '\' take a
// backslash, LF is written as "\n" and CR as "\r"; all other bytes are copied.
std::string EscapeStringBytes(std::span<const std::uint8_t> bytes);

// Two lower-case hex digits per byte.
std::string HexDigits(std::span<const std::uint8_t> bytes);

// A hex string token: '<', the hex digits, '>'. Encrypted strings take this form when the
// document is written with the ASCII option.
std::string HexStringToken(std::span<const std::uint8_t> bytes);

// The string token of an object's text once encrypted with the object's key: a literal
// string, or a hex string when `ascii` is set.
std::string EncryptedStringToken(const EncryptionState& state, std::uint32_t objectNumber,
                                 std::uint32_t generation, std::span<const std::uint8_t> text,
                                 bool ascii);

// The /Encrypt dictionary: /Filter /Standard, /R, /O, /U, /P, /V and, when V > 1,
// /Length in bits, one entry a line.
std::string EncryptDictionaryText(const EncryptionState& state);

}  // namespace docforge
