#include "core/number_range.h"

#include <cmath>

#include "core/error_report.h"

namespace docforge {


ErrorCode CheckNumbers(DocumentContext& ctx, std::initializer_list<double> values, ErrorCode code) {
  for (double v : values)
    if (!IsWritableNumber(v)) return RecordCodeError(ctx, code);
  return kOk;
}

}  // namespace docforge
