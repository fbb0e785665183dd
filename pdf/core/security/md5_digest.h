// MD5 (RFC 1321) in the one-shot form the security handler and the file identifier use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace docforge {

using Md5Hash = std::array<std::uint8_t, 16>;

// Digest of `data`.
Md5Hash Md5Digest(std::span<const std::uint8_t> data);

// Digest of `data`, of which the first `n` (at most 16) bytes are copied to `out`.
void Md5Digest(std::span<const std::uint8_t> data, std::uint8_t* out, std::size_t n);

}  // namespace docforge
