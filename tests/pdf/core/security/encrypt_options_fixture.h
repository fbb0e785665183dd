// Building the caller's encryption record in tests, and the bytes of a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "docforge.h"

namespace pptest {

inline EncryptOptions MakeEncryptOptions(const char* user, const char* owner,
                                         std::int32_t permissions = -4,
                                         std::int32_t keyLength = 128,
                                         std::int32_t revision = 3) {
  EncryptOptions o{};
  std::string(user).copy(o.userPassword, 32);
  std::string(owner).copy(o.ownerPassword, 32);
  o.permissions = permissions;
  o.keyLength = keyLength;
  o.revision = revision;
  return o;
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace pptest
