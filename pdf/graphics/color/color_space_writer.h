// Colour spaces in the file: the /ColorSpace entry of a /Resources dictionary and, at
// close, every used space that is an object, with its dictionary, profile stream or
// tint function.
#pragma once

#include "core/error_codes.h"
#include "graphics/content_target.h"

namespace docforge {

struct DocumentContext;

ErrorCode WriteColorSpaceEntries(DocumentContext& ctx, const ResourceSet& resources);
// Also frees the bytes of the loaded ICC profiles, after a failure too.
ErrorCode WriteColorSpaces(DocumentContext& ctx);

}  // namespace docforge
