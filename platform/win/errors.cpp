// The thread's last error.
#include "win/errors.h"

namespace win {
namespace {
thread_local uint32_t last_error = kErrorSuccess;
}

uint32_t GetLastError() noexcept { return last_error; }
void SetLastError(uint32_t code) noexcept { last_error = code; }

}  // namespace win
