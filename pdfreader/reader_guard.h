// Runs a reader operation so that nothing it throws leaves the library: allocation
// failure becomes 5000, anything else 1001.
#pragma once

#include <new>
#include <stdexcept>

#include "foliant_page.h"

namespace FOLIANT {

template <typename Body>
int Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kReaderNoMemory;
  } catch (const std::length_error&) {
    return kReaderNoMemory;
  } catch (...) {
    return kReaderBadStructure;
  }
}

}  // namespace FOLIANT
