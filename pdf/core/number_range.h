// Numbers that PDF readers accept: finite and of magnitude below 2^31. Exports check
// the numbers they are given before they write anything, so a value beyond that is
// refused with the export's parameter code instead of reaching the file.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "core/document_context.h"
#include "core/error_codes.h"

namespace docforge {

// Inline: text positions are checked on every call.
inline bool IsWritableNumber(double value) { return std::isfinite(value) && std::fabs(value) < 2147483648.0; }

// `code`, recorded, when one of the values is not writable; kOk otherwise. The message
// names the value and the range numbers must keep to.
ErrorCode CheckNumbers(DocumentContext& ctx, std::initializer_list<double> values, ErrorCode code);

// 3046, recorded, unless both sides of a page lie above 0 and are writable; the message
// names `call`'s parameters, their values and their range.
ErrorCode CheckPageSize(DocumentContext& ctx, std::u16string_view call, double width, double height);

}  // namespace docforge
