// The AFM reader on arbitrary text, header only and whole, and the text each glyph name
// read stands for.
#include <cstddef>
#include <cstdint>

#include "database/glyph_names.h"
#include "programs/type1/afm_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zuf::AfmTables header, whole;
  zuf::ParseAfmText(data, size, true, header);
  zuf::ParseAfmText(data, size, false, whole);
  for (const zuf::AfmCharMetric& e : whole.entries) (void)zuf::GlyphNameText(e.name);
  return 0;
}
