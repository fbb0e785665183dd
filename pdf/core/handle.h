// The pl_* handle is the address of the DocumentContext, and no exception may leave an
// export. A null handle stands for a context of its own that no export works on: it
// gives 3027 before anything else is done.
#pragma once

#include <new>

#include "core/call_phases.h"
#include "core/document_context.h"
#include "core/error_report.h"
#include "docforge.h"

namespace docforge {

// The context a null handle stands for; never written to.
DocumentContext& NullHandleContext();
// That context once it is made, else null: telling it apart makes nothing, so the test
// holds out of memory too.
const DocumentContext* MadeNullHandleContext() noexcept;

inline DocumentContext& Context(PL_HANDLE handle) {
  return handle ? *reinterpret_cast<DocumentContext*>(handle) : NullHandleContext();
}

inline bool IsNullHandle(const DocumentContext& ctx) noexcept { return &ctx == MadeNullHandleContext(); }

// The table of call phases' answer for an export called through `handle`: 0 when it
// may run, 3027 for a null handle, else the refusal (see core/call_phases.h).
inline int Admit(PL_HANDLE handle, CallClass call) noexcept {
  // Only a null handle stands for the null context.
  if (!handle) return kEmptyPointer;
  return AdmitCall(*reinterpret_cast<DocumentContext*>(handle), call);
}

// Runs an export's body; allocation failure becomes 3019 with its message, and every
// failure is recorded once.
template <typename Body>
int RunExport(DocumentContext& ctx, Body&& body) noexcept {
  if (IsNullHandle(ctx)) return kEmptyPointer;
  try {
    // Success, the answer of nearly every call, has nothing to record.
    const ErrorCode rc = body();
    return rc == kOk ? kOk : ReportMemoryError(ctx, rc);
  } catch (const std::bad_alloc&) {
    return ReportMemoryError(ctx, kMemoryNotEnough);
  } catch (...) {
    return ReportMemoryError(ctx, kMemoryNotEnough);
  }
}

}  // namespace docforge
