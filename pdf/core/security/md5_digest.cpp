/*
 * Wraps nettle's MD5 as one-shot calls, either returning all 16 bytes or copying a prefix into a
 * caller's buffer.
 */
#include "core/security/md5_digest.h"

#include <nettle/md5.h>

#include <algorithm>

namespace docforge {

Md5Hash Md5Digest(std::span<const std::uint8_t> data) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, data.size(), data.data());
  Md5Hash hash{};
  md5_digest(&ctx, hash.size(), hash.data());
  return hash;
}

void Md5Digest(std::span<const std::uint8_t> data, std::uint8_t* out, std::size_t n) {
  const Md5Hash hash = Md5Digest(data);
  // An n above 16 still copies only the 16 digest bytes.
  std::copy_n(hash.begin(), std::min(n, hash.size()), out);
}

}  // namespace docforge
