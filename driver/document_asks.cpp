// The record of what a document was asked for and the decision taken from it at its close.
#include "document_asks.h"

#include <array>

#include "job_settings.h"
#include "pdf_calls.h"
#include "pdf_output_context.h"
#include "win/text.h"

namespace printbridge {

namespace {

uint32_t Bit(Option option) { return uint32_t(1) << unsigned(option); }

// For each option: the code and the operation its failure is reported with, and what it is,
// as the report names it.
struct OptionFailure {
  int code;
  const char16_t* operation;
  const char* what;
};
constexpr std::array<OptionFailure, size_t(Option::kCount)> kFailures{{
    {kErrInitiatePdfDevice, u"SetPdfVersion", "the PDF version"},
    {kErrInitiatePdfDevice, u"PutEmbOpt", "the font embedding"},
    {kErrInitiatePdfDevice, u"PutEncryptOpt", "the encryption and its passwords"},
    {kErrInitiatePdfDevice, u"PutCompressOpt2", "the image compression"},
    {kErrInitiatePdfDevice, u"SetDocInfo", "the document information"},
    {kErrInitiatePdfDevice, u"PutViewPreferences", "the viewer options"},
    {kErrDrawWatermark, u"DrawWatermark", "the file watermark"},
    {kErrDrawWatermark, u"DrawWatermark", "the text watermark"},
    {kErrInitiatePdfDevice, u"DrawPageHeader", "the page header"},
}};

}  // namespace

bool AsksForEncryption(const JobSettings& s) {
  // A password or the security flag asks for encryption; without either the job is not
  // encrypted, even though its permission words (0) would forbid everything.
  const auto given = [](const std::u16string& t) { return !t.empty() && t[0] != u'\0'; };
  return s.securityFlag || given(s.userPassword.text) || given(s.ownerPassword.text);
}

DocumentAsks AsksOf(const JobSettings& s) {
  DocumentAsks asks;
  for (Option option : {Option::kVersion, Option::kEmbedding, Option::kCompression, Option::kDocumentInfo,
                        Option::kViewer})
    asks.asked |= Bit(option);
  if (AsksForEncryption(s)) asks.asked |= Bit(Option::kEncryption);
  // A watermark is drawn where the settings place it: under the page's content, over it or both.
  const int32_t places = (s.watermarkUnder ? 1 : 0) + (s.watermarkOver ? 1 : 0);
  const auto per_page = [&](Option option, bool wanted, int32_t times) {
    if (!wanted || times == 0) return;
    asks.asked |= Bit(option);
    asks.perPage[size_t(option)] = times;
  };
  per_page(Option::kFileWatermark, s.fileWatermark != 0, places);
  per_page(Option::kTextWatermark, s.textWatermark != 0 && !s.watermarkText.text.empty(), places);
  per_page(Option::kPageHeader, s.headerOn && s.headerTextOn && s.headerText && !s.headerText->empty(), 1);
  return asks;
}

void MarkApplied(PdfOutputContext* context, Option option) {
  // A step whose failure was recorded applied nothing.
  if (!context || context->errorCode) return;
  context->asks.applied[size_t(option)] += 1;
}

int DecideDocumentOptions(PdfOutputContext* context) {
  if (!context || context->errorCode) return context ? context->errorCode : kErrUnknown;
  const DocumentAsks& asks = context->asks;
  for (size_t i = 0; i < kFailures.size(); ++i) {
    const Option option = Option(i);
    if (!(asks.asked & Bit(option))) continue;
    const int32_t times = asks.perPage[i];
    const bool held = times ? asks.applied[i] == times * context->pagesBegun : asks.applied[i] > 0;
    if (held) continue;
    const OptionFailure& f = kFailures[i];
    std::string why = std::string("the settings ask for ") + f.what + ", and the document does not hold it";
    if (times)
      why += " (drawn " + std::to_string(asks.applied[i]) + " of " + std::to_string(times * context->pagesBegun) +
             " times)";
    return FailDocument(context, f.code, f.operation, win::ToUtf16(why));
  }
  return 0;
}

}  // namespace printbridge
