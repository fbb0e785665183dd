// Writes a small sample document through docforge's flat interface and prints its path.
#include <cstdio>
#include <string>

#include "docforge.h"

namespace {

// Reports a failed call with the library's message and gives its code.
int Check(PL_HANDLE doc, int code, const char* call) {
  if (code != 0) {
    std::string message;
    for (const char16_t* p = pl_GetErrorMessage(doc); *p; ++p) message += *p < 0x80 ? char(*p) : '?';
    std::fprintf(stderr, "pdfsample: %s failed with %d: %s\n", call, code, message.c_str());
  }
  return code;
}

int WriteSample(PL_HANDLE doc, const char* path) {
  PL_DocInfo info{u"docforge", u"pdfsample", u"docforge sample", u"A first document", u"sample"};
  if (int rc = Check(doc, pl_SetPdfVersion(doc, PL_PDF14), "pl_SetPdfVersion")) return rc;
  if (int rc = Check(doc, pl_SetDocInfo(doc, &info), "pl_SetDocInfo")) return rc;
  // Page and form content is written uncompressed unless pl_PutCompressOpt (or
  // pl_PutCompressOpt2) asks for it with a non-zero streamCompression; a report of text,
  // tables and charts takes about twice the bytes without it. Method 0 lets each image
  // take DCT or Flate, whichever is shorter.
  const CompressOptions compress{0, 1, 75};
  pl_PutCompressOpt(doc, &compress);
  pl_PutPageLayoutOpt(doc, 1);
  pl_PutPageLabelOpt(doc, 0, 3, nullptr, 1);
  if (int rc = Check(doc, pl_OpenPdf(doc, path, 0, 595.0f, 842.0f), "pl_OpenPdf")) return rc;
  if (int rc = Check(doc, pl_CreatePages(doc), "pl_CreatePages")) return rc;
  const float sizes[][2] = {{595.0f, 842.0f}, {612.0f, 792.0f}};
  for (const auto& size : sizes) {
    if (int rc = Check(doc, pl_CreatePage(doc), "pl_CreatePage")) return rc;
    pl_SetPagePaper(doc, size[0], size[1]);
    if (int rc = Check(doc, pl_PushState(doc), "pl_PushState")) return rc;
    if (int rc = Check(doc, pl_PopState(doc), "pl_PopState")) return rc;
    if (int rc = Check(doc, pl_ClosePage(doc, 0), "pl_ClosePage")) return rc;
  }
  if (int rc = Check(doc, pl_ClosePages(doc), "pl_ClosePages")) return rc;
  return Check(doc, pl_ClosePdf(doc), "pl_ClosePdf");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    const bool help = argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help");
    std::fprintf(help ? stdout : stderr, "usage: pdfsample OUT.pdf\n");
    return help ? 0 : 2;
  }
  PL_HANDLE doc = nullptr;
  if (pl_Initial(&doc, nullptr) != 0) return 1;
  int rc = WriteSample(doc, argv[1]);
  pl_Finish(&doc);
  if (rc != 0) return 1;
  std::printf("%s\n", argv[1]);
  return 0;
}
