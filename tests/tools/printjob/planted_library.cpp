// Code another user would plant: whatever process loads it writes the file named by
// PP_PLANTED_MARKER, so a test sees that it ran there.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void MarkLoaded() {
  const char* marker = std::getenv("PP_PLANTED_MARKER");
  if (!marker) return;
  if (std::FILE* f = std::fopen(marker, "a")) {
    std::fputs("loaded\n", f);
    std::fclose(f);
  }
}

}  // namespace
