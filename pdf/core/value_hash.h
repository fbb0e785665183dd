// Hashes of stored records' fields, for stores that find an equal record again in
// constant time however many they hold.
#pragma once

#include <cstddef>
#include <functional>

namespace docforge {

inline void HashInto(size_t& seed, size_t value) {
  seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

// Values equal under == hash alike: -0 as 0.
inline void HashFloats(size_t& seed, const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) HashInto(seed, std::hash<float>{}(values[i] == 0 ? 0.0f : values[i]));
}

}  // namespace docforge
