// The pl_* handle is the address of the DocumentContext, and no exception may leave an
// export.
#pragma once

#include <new>

#include "core/document_context.h"
#include "core/error_report.h"
#include "docforge.h"

namespace docforge {

inline DocumentContext& Context(PL_HANDLE handle) { return *reinterpret_cast<DocumentContext*>(handle); }

// Runs an export's body; allocation failure becomes 3019 with its message, and every
// failure is recorded once.
template <typename Body>
int RunExport(DocumentContext& ctx, Body&& body) noexcept {
  try {
    return ReportMemoryError(ctx, body());
  } catch (const std::bad_alloc&) {
    return ReportMemoryError(ctx, kMemoryNotEnough);
  } catch (...) {
    return ReportMemoryError(ctx, kMemoryNotEnough);
  }
}

}  // namespace docforge
