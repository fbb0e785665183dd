#include <unicode/ustring.h>

#include <memory>

#include "docforge.h"
#include "text_writers.h"

namespace bench {

namespace {

struct DocumentFinish {
  void operator()(pl_document* doc) const { pl_Finish(&doc); }
};

std::string Failure(const char* step, PL_HANDLE doc, int code) {
  std::string message = std::string(step) + " gave " + std::to_string(code);
  const char16_t* text = pl_GetErrorMessage(doc);
  char utf8[512];
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(utf8, sizeof utf8, &length, text, -1, &status);
  if (U_SUCCESS(status) && length > 0 && length < int32_t(sizeof utf8))
    message += ": " + std::string(utf8, size_t(length));
  return message;
}

FontRequest Request(const std::u16string& family, float size) {
  FontRequest request{};
  family.copy(request.face, std::size(request.face) - 1);
  request.weight = 400;
  request.size = size;
  request.colorMode = 4097;  // gray, black
  return request;
}

}  // namespace

std::string WriteTextWithDocforge(const std::string& path, const std::string& family,
                                  const TextPages& pages) {
  PL_HANDLE raw = nullptr;
  if (int rc = pl_Initial(&raw, nullptr)) return "pl_Initial gave " + std::to_string(rc);
  std::unique_ptr<pl_document, DocumentFinish> doc(raw);
  const std::u16string face(family.begin(), family.end());  // family names are ASCII

  // PDF 1.5 as cairo writes it; page and font dictionaries go into compressed object
  // streams, and content streams are Flate-compressed, as the other writers' are.
  if (int rc = pl_SetPdfVersion(raw, PL_PDF15)) return Failure("pl_SetPdfVersion", raw, rc);
  if (int rc = pl_SetObjOpt(raw, 1)) return Failure("pl_SetObjOpt", raw, rc);
  const CompressOptions compress{0, 1, 75};
  pl_PutCompressOpt(raw, &compress);
  EmbedOptions embed{};
  embed.mode = 1;  // embed every embeddable face, as a subset
  if (int rc = pl_PutEmbOpt(raw, &embed)) return Failure("pl_PutEmbOpt", raw, rc);
  if (int rc = pl_OpenPdf(raw, path.c_str(), 0, kPageWidth, kPageHeight))
    return Failure("pl_OpenPdf", raw, rc);
  for (const auto& page : pages) {
    if (int rc = pl_CreatePage(raw)) return Failure("pl_CreatePage", raw, rc);
    if (int rc = pl_SetPagePaper(raw, kPageWidth, kPageHeight)) return Failure("pl_SetPagePaper", raw, rc);
    float size = 0;
    for (const TextLine& line : page) {
      if (line.size != size) {
        const FontRequest request = Request(face, line.size);
        if (int rc = pl_SetFont(raw, &request)) return Failure("pl_SetFont", raw, rc);
        size = line.size;
      }
      if (int rc = pl_TextTo(raw, line.x, line.y)) return Failure("pl_TextTo", raw, rc);
      if (int rc = pl_ShowTextU(raw, line.utf16.c_str())) return Failure("pl_ShowTextU", raw, rc);
    }
    if (int rc = pl_ClosePage(raw, 0)) return Failure("pl_ClosePage", raw, rc);
  }
  if (int rc = pl_ClosePdf(raw)) return Failure("pl_ClosePdf", raw, rc);
  return {};
}

}  // namespace bench
