// Dates in the PDF date form, D:YYYYMMDDHHmmSS+HH'mm'.
#pragma once

#include <ctime>
#include <string>

namespace docforge {

// The local time `when` with its real UTC offset (daylight saving included).
std::string PdfDateString(std::time_t when);
// The current local time.
std::string PdfDateString();

}  // namespace docforge
