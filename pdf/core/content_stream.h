// Life of a page's content stream: opened by the first byte written into the page,
// ended and re-opened around any other object written meanwhile (so /Contents becomes
// an array), closed for good when the page closes.
#pragma once

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// The current target's stream is closed and the next byte written re-opens it.
void MarkContentStreamClosed(DocumentContext& ctx);
// A new content stream object for the page; called by the output sink.
ErrorCode OpenContentStream(DocumentContext& ctx);
// Ends the open stream: pending text, ET/EI, compression and encryption end, "endstream"
// and the /Length object; the stream joins the page's /Contents. With `final` the
// stream stays closed. Then the objects that waited for the stream are written.
ErrorCode CloseContentStream(DocumentContext& ctx, bool final);

}  // namespace docforge
