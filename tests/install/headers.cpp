// Prints the font families the font service lists (the names FontRequest.face takes)
// and calls each C++ library once, as a program built against the installed headers.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "cmapstore.h"
#include "foliant_page.h"
#include "fontwell.h"
#include "outpicker.h"

namespace {

int32_t AddFamily(zuf::FS_LOGFONT* font, zuf::FS_NEWTEXTMETRICEX*, int32_t, intptr_t families) {
  reinterpret_cast<std::set<std::u16string>*>(families)->insert(font->familyName);
  return 0;
}

}  // namespace

int main() {
  std::set<std::u16string> families;
  if (int rc = FS_EnumFontFamilies(nullptr, AddFamily, reinterpret_cast<intptr_t>(&families))) {
    std::fprintf(stderr, "FS_EnumFontFamilies failed with %d\n", rc);
    return 1;
  }
  for (const std::u16string& family : families) {
    for (char16_t c : family) std::putchar(c < 0x80 ? char(c) : '?');
    std::putchar('\n');
  }
  CmapInfo info;
  if (pr_FindCmap("UniJIS-UCS2-H", CMAPSTORE_SET_PDF14, &info) != 0) return 1;
  if (EndGlyphTable(InitGlyphTable()) != 0) return 1;
  FOLIANT::CFoliantPage missing("/nonexistent/source.pdf");
  if (missing.init() == 0) return 1;
  return families.count(u"DejaVu Sans") ? 0 : 1;
}
