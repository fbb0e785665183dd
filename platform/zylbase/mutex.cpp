// The single process-wide mutex, recursive so that a holder may take it again.
#include <mutex>

#include "zylbase.h"

namespace {

std::recursive_mutex& ProcessMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

ZLMutex::ZLMutex() : locked_(true) { ProcessMutex().lock(); }

ZLMutex::~ZLMutex() { unlock(); }

void ZLMutex::unlock() {
  if (!locked_) return;
  locked_ = false;
  ProcessMutex().unlock();
}
