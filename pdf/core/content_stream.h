// Life of a page's content stream. The page's content is collected in memory from the
// page's start and written as one whole stream object when the page closes: the file
// never holds an open content stream, so no other object can be written into one.
#pragma once

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// The open page collects what is drawn on it from now on.
void OpenPageContent(DocumentContext& ctx);
// Ends the page's content: pending text, ET or EI, then the collected bytes as one
// stream object (compressed and encrypted as the document asks), listed in the page's
// /Contents. A page on which nothing was drawn gets no stream.
ErrorCode ClosePageContent(DocumentContext& ctx);

}  // namespace docforge
