/*
 * Formats a double with a fixed count of decimals through std::to_chars, which ignores the locale,
 * and drops the minus sign when the value rounds to zero.
 */
#include "interactive/fixed_number.h"

#include <charconv>

namespace docforge {

std::string FixedText(double value, int decimals) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  std::string text(buf, r.ptr);
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace docforge
