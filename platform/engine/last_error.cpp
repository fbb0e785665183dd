// The thread's last error: the engine, the spooler and the driver share the system's
// one per-thread value, kept by the Windows-services layer.
#include "engine.h"
#include "win/errors.h"

extern "C" {
ENGINE_API void EngSetLastError(uint32_t code) { win::SetLastError(code); }
ENGINE_API uint32_t EngGetLastError(void) { return win::GetLastError(); }
}
