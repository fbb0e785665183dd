// The whole reader through its exported class: open, every page's boxes, dependencies,
// resources and contents; then the first pages assembled into a new document. The input
// reaches the reader as a file in memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dest_file.h"
#include "foliant_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("pagegleaner-fuzz", 0);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += std::size_t(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  {
    FOLIANT::CFoliantPage reader(path.c_str());
    const int rc = reader.init();
    if (rc != 0) {
      // A refusal names its fault and, but for memory, what was found, in printable ASCII.
      const std::string& detail = reader.getSourceFaultDetail();
      bool printable = true;
      for (char c : detail) printable = printable && c >= 0x20 && c <= 0x7E;
      if (reader.getSourceFault() == FOLIANT::SourceFault::kNone || !printable ||
          (detail.empty() && reader.getSourceFault() != FOLIANT::SourceFault::kNoMemory)) {
        std::fprintf(stderr, "init gave %d with fault %d and detail \"%s\"\n", rc, int(reader.getSourceFault()),
                     detail.c_str());
        std::abort();
      }
    }
    if (rc == 0) {
      FOLIANT::PASSWORD_TYPE type;
      int p = 0;
      reader.getSecurity(type, p);
      const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
      reader.setEncryptKey(key, 5 + size % 12);
      for (unsigned page = 1; page <= reader.getPageCount() && page <= 8; ++page) {
        if (reader.setPageNo(page) != 0) continue;
        float x1, y1, x2, y2;
        for (int b = 0; b < 5; ++b) reader.getPageBox(FOLIANT::CFoliantPage::EBox(b), x1, y1, x2, y2);
        int rotate;
        reader.getPageRotate(rotate);
        reader.getPageSize(x1, y1);
        reader.setStartObjNo(100);
        const std::string* out = nullptr;
        reader.getPageRes(&out);
        reader.getPageContents(&out);
        for (auto it = reader.begin(); it != reader.end(); reader.next(it)) reader.check(it);
      }
    }
  }
  {
    FOLIANT::CDestFile dest(size % 2 ? "%PDF-1.5" : "%PDF-1.3");
    int index = -1;
    if (dest.AddSource(path, index) == 0) {
      if (size % 3 == 0) dest.SetEncryption(FOLIANT::OutputEncryptionOptions());
      for (unsigned page = 1; page <= 4; ++page) dest.WritePage(index, page);
      dest.Finish();
    }
  }
  close(fd);
  return 0;
}
