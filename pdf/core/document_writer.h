// The document-level parts of the file: header, catalog with the objects it points to,
// information dictionary, cross-reference table and trailer.
#pragma once

#include <string>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

inline constexpr const char* kProducer = "Zqf_Quillmark 2.3.0(Windows Driver)";

// "%PDF-1.x" and a comment line of four non-ASCII bytes.
ErrorCode WriteHeader(DocumentContext& ctx);
// The catalog's body; the objects it points to are requested from inside it.
ErrorCode WriteCatalog(DocumentContext& ctx);
ErrorCode WriteViewerPreferences(DocumentContext& ctx);
ErrorCode WritePageLabels(DocumentContext& ctx);
ErrorCode WriteBaseUri(DocumentContext& ctx);
ErrorCode WriteInfo(DocumentContext& ctx);
// Information dictionary, /Encrypt and the cross-reference section.
ErrorCode WriteDocumentTail(DocumentContext& ctx);
ErrorCode WriteXrefTable(DocumentContext& ctx);
// One 20-byte cross-reference line.
std::string XrefLine(uint64_t offset, uint32_t generation, bool in_use);

}  // namespace docforge
