/*
 * Wraps `body` in a PDF header, then appends a cross-reference table built from where each object
 * begins, and a trailer pointing to it.
 */
#include "pdf_bytes.h"

#include <cstdio>
#include <vector>

namespace pptest {

std::string PdfFileOf(const std::string& body, int wrong_offset, int offset_error) {
  std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n" + body;
  std::vector<size_t> offsets;
  for (int n = 1;; ++n) {
    // Numbers are tried from 1 upward, so a gap ends the table: objects after a missing number are
    // never listed.
    const size_t at = file.find("\n" + std::to_string(n) + " 0 obj");
    if (at == std::string::npos) break;
    offsets.push_back(at + 1 + (n == wrong_offset ? offset_error : 0));
  }
  const size_t xref = file.size();
  file += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[21];
    // Each entry is exactly 20 bytes, so the buffer needs 21 for the terminating NUL.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

}  // namespace pptest
