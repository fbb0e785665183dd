// fault_document OUT.pdf IMAGE [--import SOURCE.pdf] [--rc4]: a document of what users
// write through docforge (five pages, text in two faces, an image, a page imported from
// another PDF, an outline and links, RC4 when asked), for the fault sweep to fail each of
// its calls in turn. Says "wrote OUT" and exits 0 when pl_ClosePdf gave 0; otherwise names
// the failed call, its code and the library's message and exits 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "docforge.h"

namespace {

std::string Message(PL_HANDLE doc) {
  std::string text;
  if (const char16_t* p = doc ? pl_GetErrorMessage(doc) : nullptr)
    for (; *p; ++p) text += *p < 0x80 ? char(*p) : '?';
  return text;
}

struct Writer {
  PL_HANDLE doc = nullptr;
  int rc = 0;
  const char* failed = nullptr;
  // Records the step's failure.
  bool Step(int code, const char* call) {
    rc = code;
    if (rc) failed = call;
    return rc == 0;
  }
};

// The call is made only while nothing failed, so the library's message is the first failure's.
#define STEP(w, call) ((w).rc == 0 && (w).Step((call), #call))

void WriteText(Writer& w, const char16_t* face, float y, const char16_t* text) {
  FontRequest font{};
  std::memcpy(font.face, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(char16_t));
  font.weight = 400;
  font.size = 14.0f;
  font.colorMode = 4096;
  STEP(w, pl_SetFont(w.doc, &font));
  STEP(w, pl_TextTo(w.doc, 72.0f, y));
  STEP(w, pl_ShowTextU(w.doc, text));
}

void WriteDocument(Writer& w, const char* out, const char* image_path, const char* import_path, bool rc4) {
  if (rc4) {
    EncryptOptions encrypt{};
    std::strcpy(encrypt.userPassword, "");
    std::strcpy(encrypt.ownerPassword, "owner");
    encrypt.permissions = -4;
    encrypt.keyLength = 128;
    STEP(w, pl_PutEncryptOpt(w.doc, &encrypt));
  }
  const CompressOptions compress{0, 1, 75};
  pl_PutCompressOpt(w.doc, &compress);
  STEP(w, pl_OpenPdf(w.doc, out, 0, 595.0f, 842.0f));
  STEP(w, pl_CreatePages(w.doc));
  PL_IMPORT import = nullptr;
  if (import_path) STEP(w, pl_ImpPdf_Initial(w.doc, import_path, &import));
  for (int page = 1; page <= 5 && !w.rc; ++page) {
    STEP(w, pl_CreatePage(w.doc));
    WriteText(w, u"DejaVu Sans", 780.0f, u"Invoice 2026-0117: services rendered");
    WriteText(w, u"DejaVu Serif", 750.0f, u"Total due 1,280.00 EUR, see https://pay.example/");
    if (page == 2) {
      PL_IMAGE image = nullptr;
      STEP(w, pl_InitImage(w.doc, &image));
      STEP(w, pl_OpenImage(w.doc, image_path, image));
      STEP(w, pl_PutImage(w.doc, image, 72.0f, 400.0f, 200.0f, 150.0f));
      STEP(w, pl_CloseImage(w.doc, image));
      if (image) pl_FinishImage(w.doc, &image);
    }
    if (page == 3 && import) {
      STEP(w, pl_ImpPdf_SetPgNo(w.doc, import, 1));
      STEP(w, pl_ImpPdf_Do(w.doc, import, 72.0f, 100.0f, 297.0f, 421.0f));
    }
    AnnotCommonParams link{};
    link.rect[0] = 72.0f;
    link.rect[1] = 745.0f;
    link.rect[2] = 400.0f;
    link.rect[3] = 765.0f;
    STEP(w, pl_Annot_Bgn(w.doc, 0, 0));
    STEP(w, pl_Annot_SetCommData(w.doc, &link));
    STEP(w, pl_Annot_SetLinkOther(w.doc, u"https://pay.example/", 3, 0));
    STEP(w, pl_Annot_End(w.doc));
    const DestParams here{0, {0, 0, 0, 0}, 0};
    STEP(w, pl_AddOutline(w.doc, &here, u"Page", 0));
    STEP(w, pl_ClosePage(w.doc, 0));
  }
  if (import) pl_ImpPdf_Finish(w.doc, &import);
  STEP(w, pl_ClosePages(w.doc));
  STEP(w, pl_ClosePdf(w.doc));
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = nullptr;
  const char* image = nullptr;
  const char* import = nullptr;
  bool rc4 = false;
  // The program allocates nothing of its own before the library's calls: each allocation
  // the sweep fails is the library's.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      std::printf("usage: fault_document OUT.pdf IMAGE [--import SOURCE.pdf] [--rc4]\n");
      return 0;
    }
    if (std::strcmp(arg, "--rc4") == 0) rc4 = true;
    else if (std::strcmp(arg, "--import") == 0 && i + 1 < argc) import = argv[++i];
    else if (!out) out = argv[i];
    else if (!image) image = argv[i];
    else out = nullptr, i = argc;
  }
  if (!out || !image) {
    std::fprintf(stderr, "usage: fault_document OUT.pdf IMAGE [--import SOURCE.pdf] [--rc4]\n");
    return 2;
  }
  Writer w;
  const int initial = pl_Initial(&w.doc, nullptr);
  if (initial != 0 || !w.doc) {
    std::fprintf(stderr, "fault_document: pl_Initial failed with %d\n", initial);
    return 1;
  }
  WriteDocument(w, out, image, import, rc4);
  if (w.rc) {
    const std::string message = Message(w.doc);
    pl_Finish(&w.doc);
    std::fprintf(stderr, "fault_document: %s failed with %d: %s\n", w.failed, w.rc, message.c_str());
    return 1;
  }
  pl_Finish(&w.doc);
  std::printf("wrote %s\n", out);
  return 0;
}
