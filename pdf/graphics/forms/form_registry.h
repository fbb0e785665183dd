// The document's form XObjects: the registry that numbers them, the map used for
// document-level placements, the targets of the forms defined, and the stack of output
// flags pushed by every open form, pattern or appearance definition.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/content_target.h"

namespace docforge {

struct FormRegistry {
  std::map<int32_t, FormEntry> registry;
  std::map<int32_t, FormEntry> document_forms;
  std::map<int32_t, std::unique_ptr<ContentTarget>> targets;
  std::vector<uint32_t> output_flags;
  bool defining = false;  // a form definition is open
};

}  // namespace docforge
