// Input: a resource-fork file. Reads its resource map, describes up to four of its
// 'sfnt' faces as the folder scan does and reads one outline of each through FreeType.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "programs/dfont/dfont_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[] = "/tmp/fonts_dfont_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (written) {
    zuf::CFS_DFont font;
    font.OpenFontFile(path);
    if (font.ReadResourceMap() == 0) {
      for (int i = 0; i < font.GetSfntCount() && i < 4; ++i) {
        font.AllocTables();
        font.SetFaceOffset(font.GetSfntOffset(i));
        zuf::FS_FACEINFO info;
        info.fontType = zuf::FS_RECORD_DFONT;
        if (font.GetInfo(&info) != 0 || font.GetFontInfo(&info) != 0) continue;
        std::unique_ptr<zuf::CFS_BaseFont> face = font.Clone();
        zuf::PfbBoundaryBox box{};
        zuf::PfbGlyphMetrics metrics{};
        zuf::FS_TYPE1_GLYF_INFO outline{};
        face->GetCharFontInfo(u'A', box, metrics, outline, false);
        zuf::FreeType1GlyfInfo(&outline);
      }
    }
    font.CloseFontFile();
  }
  unlink(path);
  return 0;
}
