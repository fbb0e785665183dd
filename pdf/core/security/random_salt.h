// Random bytes from the operating system, mixed into the file identifier so that two
// documents made in the same second with the same texts and passwords never share a
// file key.
#pragma once

#include <array>
#include <cstdint>

namespace docforge {

std::array<std::uint8_t, 16> RandomSalt();

}  // namespace docforge
