// Numbers that PDF readers accept: finite and of magnitude below 2^31. Exports check
// the numbers they are given before they write anything, so a value beyond that is
// refused with the export's parameter code instead of reaching the file.
#pragma once

#include <cmath>
#include <initializer_list>

#include "core/document_context.h"
#include "core/error_codes.h"

namespace docforge {

// Inline: text positions are checked on every call.
inline bool IsWritableNumber(double value) { return std::isfinite(value) && std::fabs(value) < 2147483648.0; }

// `code`, recorded, when one of the values is not writable; kOk otherwise.
ErrorCode CheckNumbers(DocumentContext& ctx, std::initializer_list<double> values, ErrorCode code);

}  // namespace docforge
