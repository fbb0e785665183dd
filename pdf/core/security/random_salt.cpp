#include "core/security/random_salt.h"

#include <random>

namespace docforge {
namespace {

void Fill(std::random_device& device, std::array<std::uint8_t, 16>& salt) {
  for (std::size_t i = 0; i < salt.size(); i += 4) {
    const std::uint32_t word = device();
    for (std::size_t j = 0; j < 4; ++j) salt[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
}

}  // namespace

std::array<std::uint8_t, 16> RandomSalt() {
  std::array<std::uint8_t, 16> salt{};
  try {
    // The kernel's getrandom; the library's default source where that token is unknown.
    std::random_device device("getrandom");
    Fill(device, salt);
  } catch (...) {
    try {
      std::random_device device;
      Fill(device, salt);
    } catch (...) {
      // No source at all: the identifier still has the dates and texts.
    }
  }
  return salt;
}

}  // namespace docforge
