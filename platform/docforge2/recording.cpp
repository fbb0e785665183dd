// The recording build's check before each forwarded call: counts it, appends its name
// to the record file, and fails the chosen call.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "docforge2.h"
#include "operations.h"

namespace {

std::atomic<int64_t> calls{0};
std::atomic<int64_t> fail_at{-1};  // -1: not yet read from the environment
std::atomic<int> fail_code{3001};

void read_environment() {
  int64_t expected = -1;
  const char* at = std::getenv("PP_DOCFORGE2_FAIL_AT");
  if (fail_at.compare_exchange_strong(expected, at ? std::atoll(at) : 0)) {
    if (const char* code = std::getenv("PP_DOCFORGE2_FAIL_CODE")) fail_code = std::atoi(code);
  }
}

}  // namespace

extern "C" {

// 0 to go on with the call; otherwise the call's result.
__attribute__((visibility("hidden"))) int pp_docforge2_check(int index) {
  read_environment();
  const int64_t n = ++calls;
  if (const char* path = std::getenv("PP_DOCFORGE2_RECORD")) {
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%s\n", pp_docforge2_names[index]);
      std::fclose(f);
    }
  }
  return n == fail_at.load() ? fail_code.load() : 0;
}

DOCFORGE2_API int64_t docforge2_call_count(void) { return calls; }

DOCFORGE2_API void docforge2_fail_call(int64_t nth, int code) {
  read_environment();
  fail_at = nth;
  fail_code = code;
}

}  // extern "C"
