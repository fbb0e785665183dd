// A value per UTF-16 unit, in pages of 256 made on first use: the memory follows the
// units a document shows, and a lookup is two indexings.
#pragma once

#include <array>
#include <memory>
#include <new>

namespace docforge {

template <typename T>
class UnitTable {
 public:
  // The unit's entry, made on first use; null when no page can be made.
  T* At(char16_t unit) {
    std::unique_ptr<Page>& page = pages_[unit >> 8];
    if (!page) {
      page.reset(new (std::nothrow) Page());
      if (!page) return nullptr;
    }
    return &(*page)[unit & 0xFF];
  }
  // The unit's entry when its page exists; never allocates.
  const T* Find(char16_t unit) const {
    const std::unique_ptr<Page>& page = pages_[unit >> 8];
    return page ? &(*page)[unit & 0xFF] : nullptr;
  }

 private:
  using Page = std::array<T, 256>;
  std::array<std::unique_ptr<Page>, 256> pages_;
};

}  // namespace docforge
