/*
 * Applies RC4 in place through nettle in a single call.
 */
#include "core/security/rc4_cipher.h"

#include <nettle/arcfour.h>

namespace docforge {

void Rc4Crypt(std::span<const std::uint8_t> key, std::span<std::uint8_t> data) {
  // With an empty key or empty data, the bytes are left as they are.
  if (key.empty() || data.empty()) return;
  arcfour_ctx ctx;
  arcfour_set_key(&ctx, key.size(), key.data());
  arcfour_crypt(&ctx, data.size(), data.data(), data.data());
}

}  // namespace docforge
