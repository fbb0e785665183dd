// The font configuration file (its folders, per-folder glyph lists, exclusions and
// aliases, EUDC settings) read by the font database.
#include <cstddef>
#include <cstdint>

#include "database/font_database.h"
#include "support/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzzsupport::WriteInput(data, size, ".xml");
  zuf::CFS_FontDatabase db{zuf::CFS_DualString()};
  db.configPath = zuf::CFS_DualString(path.c_str());
  db.ReadFontConfig();
  return 0;
}
