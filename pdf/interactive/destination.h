// Destinations: the caller's six words made into a Destination (y measured from the top
// converted when the document asks for it), the destination array written into a PDF
// object, and the document's open action.
#pragma once

#include <string>

#include "core/document_context.h"
#include "docforge.h"

namespace docforge {

// The number that stands for null in a destination's coordinates.
inline constexpr float kNullCoordinate = 3.4028235e38f;

void MakeDestination(const DocumentContext& ctx, Destination* dst, const DestParams& src);

// 3046 for a destination no reader takes: an infinite coordinate, or a FitR corner that
// is not a number (the other kinds write NaN as null).
ErrorCode CheckDestination(DocumentContext& ctx, const DestParams& dest);

// The array text after the page reference: "/XYZ 10.000 20.000 null ]\n" and so on.
std::string DestinationArrayTail(const Destination& dest);

// The destination with its page's object number filled in from the page map.
Destination LocalDestination(DocumentContext& ctx, Destination dest);

// Writer callback of a destination-array object: "[ n g R " and the tail (remote
// destinations name the page by its index instead).
ErrorCode WriteDestination(DocumentContext& ctx, const Destination& dest);

// The catalog's "/OpenAction n 0 R" and its destination object, written only for a page
// that exists, so the action never points at a free object.
ErrorCode WriteOpenActionEntry(DocumentContext& ctx);

}  // namespace docforge
