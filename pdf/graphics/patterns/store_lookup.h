// The find-or-add step the shading and pattern stores share: an equal record the current
// target already lists, else an equal one of the document, else a new record with a new
// object number; the id found is listed in the target's resources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/document_context.h"
#include "core/object_writer.h"

namespace docforge {

// Adds `id` to a target's resource list unless it is there already.
inline void ListOnce(std::vector<int32_t>* list, int32_t id) {
  if (list && std::find(list->begin(), list->end(), id) == list->end()) list->push_back(id);
}

// `list` is the current target's list (null without a target); ids are index + 1.
template <typename Record, typename Same>
int32_t FindOrAddRecord(DocumentContext& ctx, std::vector<Record>& records, std::vector<int32_t>* list,
                        Record record, Same same) {
  if (list) {
    for (int32_t listed : *list) {
      if (same(records[listed - 1], record)) return listed;
    }
  }
  auto found = std::find_if(records.begin(), records.end(), [&](const Record& r) { return same(r, record); });
  if (found == records.end()) {
    record.object = {NewObjectNumber(ctx), 0};
    records.push_back(std::move(record));
    found = records.end() - 1;
  }
  auto id = static_cast<int32_t>(found - records.begin()) + 1;
  ListOnce(list, id);
  return id;
}

}  // namespace docforge
