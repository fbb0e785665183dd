// The annotation objects of every kind but links: the kind's dictionary, the markup
// entries with the popup annotation, and the objects the kinds refer to (appearance
// forms, embedded files, sounds and movie file specifications).
#pragma once

#include <string>

#include "core/error_codes.h"
#include "interactive/annot_record.h"

namespace docforge {

struct DocumentContext;

// Object kinds of the annotation objects.
enum AnnotObjectKind : int32_t {
  kKindSoundObject = 3,
  kKindAppearanceForm = 4,
  kKindEmbeddedFile = 5,
  kKindPopupAnnot = 1210,
  kKindAnnotation = 1211,
  kKindEmbeddedFileSpec = 1212,
  kKindMovieFileSpec = 1213,
  kKindAcroForm = 1217,
  kKindTextField = 1218,
};

// The record's annotation and the objects behind it; a kind the document's version
// does not have writes nothing. `record` must stay in place until the call returns.
ErrorCode WriteAnnotation(DocumentContext& ctx, AnnotRecord& record);

// Draws a free-text annotation's appearance form from its final data (once); other
// records are left alone. Called while the annotation's page is still the current one.
ErrorCode DrawFreeTextAppearance(DocumentContext& ctx, AnnotRecord& record);

// The content of an Ink appearance: the colour, round caps and each stroke as a path.
std::string InkAppearanceContent(const AnnotCommon& common, const std::vector<std::vector<float>>& strokes);

// A path as a PDF file specification: '/' separators and a drive letter as "/C/".
std::string PdfFilePath(const std::string& path);
// The name after the last '/' or '\'.
std::string FileNamePart(const std::string& path);

}  // namespace docforge
