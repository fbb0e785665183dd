#include "core/number_range.h"

#include <cmath>

#include "core/error_report.h"

namespace docforge {

bool IsWritableNumber(double value) { return std::isfinite(value) && std::fabs(value) < 2147483648.0; }

ErrorCode CheckNumbers(DocumentContext& ctx, std::initializer_list<double> values, ErrorCode code) {
  for (double v : values)
    if (!IsWritableNumber(v)) return RecordCodeError(ctx, code);
  return kOk;
}

}  // namespace docforge
