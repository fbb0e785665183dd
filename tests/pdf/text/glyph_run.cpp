// glyph_run OUT.pdf FACE CODE...: shows each character (a decimal code of the Basic
// Multilingual Plane) in FACE at its own place, one pl_ShowTextU a character as the
// driver shows text, for a test to fail a file call of the run with the fault injector.
// Says "show <i> failed with <code>: <message>" for each show that failed and goes on,
// then "closed with <code>: <message>"; exits 0 when every call gave 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "docforge.h"

namespace {

std::string Message(PL_HANDLE doc) {
  std::string text;
  for (const char16_t* p = pl_GetErrorMessage(doc); p && *p; ++p) text += *p < 0x80 ? char(*p) : '?';
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: glyph_run OUT.pdf FACE CODE...\n");
    return 2;
  }
  PL_HANDLE doc = nullptr;
  if (pl_Initial(&doc, nullptr) != 0) return 1;
  FontRequest font{};
  for (size_t i = 0; argv[2][i] && i < 79; ++i) font.face[i] = static_cast<unsigned char>(argv[2][i]);
  font.weight = 400;
  font.size = 10;
  font.colorMode = 4097;
  int failed = pl_OpenPdf(doc, argv[1], 0, 595, 842);
  if (!failed) failed = pl_CreatePage(doc);
  if (!failed) failed = pl_SetFont(doc, &font);
  if (failed) {
    std::printf("start failed with %d: %s\n", failed, Message(doc).c_str());
    pl_Finish(&doc);
    return 1;
  }
  for (int i = 0; i + 3 < argc; ++i) {
    const char16_t one[2] = {static_cast<char16_t>(std::strtoul(argv[i + 3], nullptr, 10)), 0};
    pl_TextTo(doc, 40 + float(i % 50) * 10, 800 - float(i / 50) * 12);
    if (const int rc = pl_ShowTextU(doc, one)) {
      std::printf("show %d failed with %d: %s\n", i, rc, Message(doc).c_str());
      failed = rc;
    }
  }
  int rc = pl_ClosePage(doc, 0);
  if (!rc) rc = pl_ClosePdf(doc);
  std::printf("closed with %d: %s\n", rc, rc ? Message(doc).c_str() : "");
  pl_Finish(&doc);
  return failed || rc ? 1 : 0;
}
