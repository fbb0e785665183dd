// The document's form XObjects: the registry that numbers them, the map used for
// document-level placements, the targets of the forms defined, and the stack of output
// flags pushed by every open form, pattern or appearance definition.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/content_target.h"

namespace docforge {

struct FormRegistry {
  std::map<int32_t, FormEntry> registry;
  // By form number, its copies for placements' word spacings (see WideningSlot) in the
  // order written; copy k is /Fm<form>_<k + 1>.
  std::map<int32_t, std::vector<ObjectRef>> widened;
  // The copy of each form for each word spacing, by form number and spacing: its index in
  // `widened`, found without a walk of the copies however many spacings a form is put with.
  std::map<std::pair<int32_t, float>, size_t> widened_index;
  std::map<int32_t, FormEntry> document_forms;
  std::map<int32_t, std::unique_ptr<ContentTarget>> targets;
  std::vector<uint32_t> output_flags;
  bool defining = false;  // a form definition is open
};

}  // namespace docforge
