// The job's document skeleton in the PDF library: options from the job settings, the
// document, its pages and the close.
#pragma once
#include <string>

#include "job_settings.h"
#include "pdf_output_context.h"

namespace printbridge {

struct PDEV;

struct PageSizePoints {
  float width = 0, height = 0;
};

// The form's size in points after rounding to whole device pixels; landscape swaps.
PageSizePoints PageSizeOf(const PDEV* pdev);
// The proposed file name of a document: its extension replaced ("report.doc" ->
// "report.pdf"), or ".pdf" appended where the text after the last dot is no extension
// ("Invoice No. 42" -> "Invoice No. 42.pdf").
std::string MakeDefaultPdfName(const std::u16string& documentName);
// The name without the title prefix an application put before it.
std::string StripApplicationPrefix(std::string name);

int ApplyPdfSettings(PdfOutputContext* context, const JobSettings& settings);
int OpenPdfDocument(PdfOutputContext* context, const std::string& path, float width, float height);
int BeginPdfPage(PdfOutputContext* context, float width, float height, const JobSettings& settings);
int EndPdfPage(PdfOutputContext* context);
// Writes the rest of the document and ends the handle in every case. The document
// reaches the output path only when it was finished; it is then opened when asked.
int ClosePdfDocument(PdfOutputContext* context, void* outpickerModule, const std::string& path,
                     int openWhenDone);

}  // namespace printbridge
