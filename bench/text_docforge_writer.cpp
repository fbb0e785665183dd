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

// The document every docforge row writes: content streams Flate-compressed, as the
// other writers' are, and every embeddable face embedded as a subset. `as_driver` takes
// the printer driver's default document: PDF 1.3, compressed streams ASCII85-encoded, y
// running down from the page's top edge; else PDF 1.5 as cairo writes it, page and font
// dictionaries in object streams.
std::string OpenDocument(PL_HANDLE doc, const std::string& path, bool as_driver) {
  if (int rc = pl_SetPdfVersion(doc, as_driver ? PL_PDF13 : PL_PDF15)) return Failure("pl_SetPdfVersion", doc, rc);
  if (int rc = pl_SetObjOpt(doc, as_driver ? 0 : 1)) return Failure("pl_SetObjOpt", doc, rc);
  if (int rc = pl_PutASCIIFilter(doc, as_driver ? 1 : 0)) return Failure("pl_PutASCIIFilter", doc, rc);
  const CompressOptions compress{0, 1, 75};
  pl_PutCompressOpt(doc, &compress);
  EmbedOptions embed{};
  embed.mode = 1;
  if (int rc = pl_PutEmbOpt(doc, &embed)) return Failure("pl_PutEmbOpt", doc, rc);
  if (int rc = pl_OpenPdf(doc, path.c_str(), as_driver ? uint8_t(PL_OPEN_Y_DOWN) : 0, kPageWidth, kPageHeight))
    return Failure("pl_OpenPdf", doc, rc);
  return {};
}

std::string BeginPage(PL_HANDLE doc) {
  if (int rc = pl_CreatePage(doc)) return Failure("pl_CreatePage", doc, rc);
  if (int rc = pl_SetPagePaper(doc, kPageWidth, kPageHeight)) return Failure("pl_SetPagePaper", doc, rc);
  return {};
}

}  // namespace

std::string WriteTextWithDocforge(const std::string& path, const std::string& family,
                                  const TextPages& pages) {
  PL_HANDLE raw = nullptr;
  if (int rc = pl_Initial(&raw, nullptr)) return "pl_Initial gave " + std::to_string(rc);
  std::unique_ptr<pl_document, DocumentFinish> doc(raw);
  const std::u16string face(family.begin(), family.end());  // family names are ASCII
  if (std::string failed = OpenDocument(raw, path, false); !failed.empty()) return failed;
  for (const auto& page : pages) {
    if (std::string failed = BeginPage(raw); !failed.empty()) return failed;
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

std::string WriteCharactersWithDocforge(const std::string& path, const std::string& family,
                                        const PlacedPages& pages) {
  PL_HANDLE raw = nullptr;
  if (int rc = pl_Initial(&raw, nullptr)) return "pl_Initial gave " + std::to_string(rc);
  std::unique_ptr<pl_document, DocumentFinish> doc(raw);
  const std::u16string face(family.begin(), family.end());  // family names are ASCII
  if (std::string failed = OpenDocument(raw, path, true); !failed.empty()) return failed;
  for (const auto& page : pages) {
    if (std::string failed = BeginPage(raw); !failed.empty()) return failed;
    // The driver knows no text state at a page's start, so its first string sets full
    // opacity, and every change of size selects the colour and font again.
    ExtGStateParams opaque{};
    opaque.mask = 7;
    opaque.strokeAlpha = opaque.fillAlpha = 1.0f;
    if (int rc = pl_SetGraphState(raw, opaque)) return Failure("pl_SetGraphState", raw, rc);
    float size = 0;
    for (const PlacedString& string : page) {
      if (string.size != size) {
        // The colour is set by its own call, and the request keeps it.
        FontRequest request = Request(face, string.size);
        request.flags = uint32_t(PL_FONT_KEEP_COLORS);
        request.colorMode = 0;
        if (int rc = pl_SetColor(raw, 12, 0, 0, 0, 0)) return Failure("pl_SetColor", raw, rc);
        if (int rc = pl_SetFont(raw, &request)) return Failure("pl_SetFont", raw, rc);
        if (int rc = pl_SetWriteDirect(raw, 0, 0)) return Failure("pl_SetWriteDirect", raw, rc);
        if (int rc = pl_SetTextParas(raw, PL_TEXT_HORIZ_SCALING, 100)) return Failure("pl_SetTextParas", raw, rc);
        size = string.size;
      }
      if (int rc = pl_SetTextParas(raw, PL_TEXT_CHAR_SPACING, 0)) return Failure("pl_SetTextParas", raw, rc);
      for (size_t i = 0; i < string.text.size(); ++i) {
        const char16_t shown[2] = {string.text[i] == u'\u00A0' ? u' ' : string.text[i], u'\0'};
        if (int rc = pl_TextTo(raw, string.x[i], string.y[i])) return Failure("pl_TextTo", raw, rc);
        if (int rc = pl_ShowTextU(raw, shown)) return Failure("pl_ShowTextU", raw, rc);
      }
    }
    if (int rc = pl_ClosePage(raw, 0)) return Failure("pl_ClosePage", raw, rc);
  }
  if (int rc = pl_ClosePdf(raw)) return Failure("pl_ClosePdf", raw, rc);
  return {};
}

}  // namespace bench
