#include "core/pdf_date.h"

#include <cstdio>
#include <cstdlib>

namespace docforge {

std::string PdfDateString(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  long offset = local.tm_gmtoff;  // seconds east of UTC, daylight saving included
  long minutes = std::labs(offset) / 60;
  // The sign comes from the offset itself, so -00'30' keeps its minus.
  char sign = offset < 0 ? '-' : '+';
  char buf[128];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign,
                minutes / 60, minutes % 60);
  return buf;
}

std::string PdfDateString() { return PdfDateString(std::time(nullptr)); }

}  // namespace docforge
