// What the libharu writers share: the document's owner and the error callback that keeps
// the first error for the result.
#pragma once

#include <hpdf.h>

#include <cstdio>
#include <string>

namespace bench {

struct HaruDocFree {
  void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};

// libharu reports through a callback; `user` is the std::string that keeps the first error.
inline void KeepHaruError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
  auto* message = static_cast<std::string*>(user);
  if (!message->empty()) return;
  char text[64];
  std::snprintf(text, sizeof text, "libharu error 0x%04X (detail %u)", unsigned(error), unsigned(detail));
  *message = text;
}

}  // namespace bench
