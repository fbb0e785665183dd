// What a job's settings ask of its document, kept with the document from its start: each
// step that applies an option marks it applied, and the document's close decides from this
// record alone whether the document holds what was asked. A step that is skipped, or that
// does nothing without failing, then fails the document instead of dropping the option.
#pragma once
#include <cstdint>
#include <string>

namespace printbridge {

struct JobSettings;
struct PdfOutputContext;

// The options a document may be asked for. The document options are applied once; the
// watermarks and the page header on every page.
enum class Option : uint8_t {
  kVersion,
  kEmbedding,
  kEncryption,
  kCompression,
  kDocumentInfo,
  kViewer,
  kFileWatermark,
  kTextWatermark,
  kPageHeader,
  kCount
};

struct DocumentAsks {
  uint32_t asked = 0;  // a bit per Option
  // How often each per-page option is drawn on every page (0 for a document option), and
  // how often each option was applied.
  int32_t perPage[size_t(Option::kCount)] = {};
  int32_t applied[size_t(Option::kCount)] = {};
};

// Whether `settings` ask for the document to be encrypted.
bool AsksForEncryption(const JobSettings& settings);
// What `settings` ask of a document.
DocumentAsks AsksOf(const JobSettings& settings);
// The step applying `option` to the document did (once for a document option, once per
// drawing for a per-page one).
void MarkApplied(PdfOutputContext* context, Option option);
// The one decision on the document's options, taken as it is closed: 0 when the document
// holds every option asked, else the document is failed with the option's code and why.
int DecideDocumentOptions(PdfOutputContext* context);

}  // namespace printbridge
