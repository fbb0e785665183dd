// The cross-reference chain reader on arbitrary bytes, and the check of every entry it
// found against the object the entry names, as the reader makes it before using one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "source_file.h"
#include "xref_reader.h"

namespace {

// Entries looked up per input; each lookup is bounded by the file's size.
constexpr std::size_t kMaxEntriesChecked = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FOLIANT::XrefResult result;
  FOLIANT::ReadXref(bytes, 0, size * 1100 + 4096, result);
  // A source refused at its catalog or page tree has met the check already; one opened
  // is asked for each listed object, and a damaged entry must say what was found.
  FOLIANT::CSourFile source("memory");
  if (source.OpenData(std::string(bytes)) != 0) return 0;
  std::size_t checked = 0;
  for (const auto& [number, entry] : source.xref()) {
    if (++checked > kMaxEntriesChecked) break;
    FOLIANT::PdfObject object;
    source.ClearReadFault();
    if (!source.LoadObject({number, entry.type == FOLIANT::XrefType::kCompressed ? 0 : entry.gen}, object) &&
        !source.has_read_fault())
      __builtin_trap();
    source.ReleaseObjects();
  }
  return 0;
}
