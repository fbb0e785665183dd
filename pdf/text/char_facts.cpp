/*
 * Finds a UTF-16 unit's facts, allocating its 256-entry page on first use, or returns nullptr if
 * that allocation fails.
 */
#include "text/char_facts.h"

#include <new>

namespace docforge {

CharFacts* CharFactsTable::At(char16_t unit) {
  std::unique_ptr<Page>& page = pages_[unit >> 8];
  if (!page) {
    page.reset(new (std::nothrow) Page());
    if (!page) return nullptr;
  }
  return &(*page)[unit & 0xFF];
}

}  // namespace docforge
