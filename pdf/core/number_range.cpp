#include "core/number_range.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/error_report.h"
#include "core/serializer.h"

namespace docforge {
namespace {

// A number as a message shows it.
std::u16string NumberText(double v) {
  if (std::isnan(v)) return u"NaN";
  if (std::isinf(v)) return v < 0 ? u"-infinity" : u"infinity";
  std::string digits = FormatReal(v, 3);
  if (!IsWritableNumber(v)) {
    // Beyond what the file takes: the caller's float as it gave it, "1e+30".
    char buf[32];
    digits.assign(buf, std::to_chars(buf, buf + sizeof buf, static_cast<float>(v)).ptr);
  }
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

ErrorCode CheckNumbers(DocumentContext& ctx, std::initializer_list<double> values, ErrorCode code) {
  for (double v : values) {
    if (IsWritableNumber(v)) continue;
    return RecordError(ctx, code,
                       u"%ls\na number is %ls: readers take only numbers that are finite and of magnitude below "
                       u"2147483648",
                       {ErrorMessage(MessageEntryForCode(code)), NumberText(v)});
  }
  return kOk;
}

ErrorCode CheckPageSize(DocumentContext& ctx, std::u16string_view call, double width, double height) {
  // A box without area is no page a reader can show.
  if (width > 0 && height > 0 && IsWritableNumber(width) && IsWritableNumber(height)) return kOk;
  return RecordError(ctx, kInvalidRange,
                     u"%ls\n%ls's width is %ls and height %ls: give each side of the page in points, above 0 and "
                     u"below 2147483648",
                     {ErrorMessage(MessageEntryForCode(kInvalidRange)), call, NumberText(width), NumberText(height)});
}

}  // namespace docforge
