// RC4, the stream cipher of the standard security handler, applied one-shot in place.
#pragma once

#include <cstdint>
#include <span>

namespace docforge {

// Runs the key schedule over `key` (1 to 256 bytes) and XORs the keystream over `data`.
// RC4 is its own inverse, so the same call decrypts.
void Rc4Crypt(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

}  // namespace docforge
