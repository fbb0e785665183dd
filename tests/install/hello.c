/* hello OUT.pdf: a page of text and a line through docforge, as a program built against
 * an installed docforge writes it; valid C99 to C17. */
#include <stdio.h>
#include <string.h>

#include "docforge.h"

/* UTF-16 from ASCII, as C99 has no u"" literals. */
static void to_utf16(const char* text, char16_t* out) {
  /* Each byte is widened through unsigned char, so bytes of 0x80 and up do not sign-extend. The
     terminator is copied as well, and copying it ends the loop, so out must hold strlen(text) + 1
     units; "DejaVu Sans" needs 12. */
  while ((*out++ = (char16_t)(unsigned char)*text++) != 0) {
  }
}

/* When code is nonzero, prints the handle's error message with each non-ASCII UTF-16 unit shown as
   '?'. It returns code unchanged, so main can chain its steps with if (!rc). */
static int check(PL_HANDLE doc, int code, const char* call) {
  if (code != 0) {
    const char16_t* message = pl_GetErrorMessage(doc);
    fprintf(stderr, "hello: %s failed with %d: ", call, code);
    for (; *message; ++message) fputc(*message < 0x80 ? (int)*message : '?', stderr);
    fputc('\n', stderr);
  }
  return code;
}

/* The first step that fails leaves rc nonzero and skips every later step. The process exits with 2
   on wrong usage, with 1 on a failed step, and with 0 after printing the output path. */
int main(int argc, char** argv) {
  PL_HANDLE doc = NULL;
  FontRequest font;
  char16_t text[64];
  int rc;
  if (argc != 2) {
    fprintf(stderr, "usage: hello OUT.pdf\n");
    return 2;
  }
  /* A failed pl_Initial returns before pl_Finish, since no handle was made. */
  if (pl_Initial(&doc, NULL) != 0) return 1;
  memset(&font, 0, sizeof font);
  to_utf16("DejaVu Sans", font.face);
  font.weight = 400;
  font.size = 24.0f;
  font.colorMode = 4096;
  rc = check(doc, pl_OpenPdf(doc, argv[1], 0, 595.0f, 842.0f), "pl_OpenPdf");
  if (!rc) rc = check(doc, pl_CreatePages(doc), "pl_CreatePages");
  if (!rc) rc = check(doc, pl_CreatePage(doc), "pl_CreatePage");
  if (!rc) rc = check(doc, pl_SetFont(doc, &font), "pl_SetFont");
  if (!rc) rc = check(doc, pl_TextTo(doc, 72.0f, 720.0f), "pl_TextTo");
  /* The 32 characters plus the terminator make 33 units, which fit in text[64]. */
  to_utf16("Hello from an installed docforge", text);
  if (!rc) rc = check(doc, pl_ShowTextU(doc, text), "pl_ShowTextU");
  if (!rc) rc = check(doc, pl_SetLineWidth(doc, 2.0f), "pl_SetLineWidth");
  if (!rc) rc = check(doc, pl_GraphicTo(doc, 72.0f, 710.0f), "pl_GraphicTo");
  if (!rc) rc = check(doc, pl_LineTo(doc, 523.0f, 710.0f), "pl_LineTo");
  if (!rc) rc = check(doc, pl_Paint(doc, PL_PAINT_STROKE), "pl_Paint");
  if (!rc) rc = check(doc, pl_ClosePage(doc, 0), "pl_ClosePage");
  if (!rc) rc = check(doc, pl_ClosePages(doc), "pl_ClosePages");
  if (!rc) rc = check(doc, pl_ClosePdf(doc), "pl_ClosePdf");
  /* Runs whether or not a step failed, so the handle is released on both paths. */
  pl_Finish(&doc);
  if (rc) return 1;
  printf("%s\n", argv[1]);
  return 0;
}
