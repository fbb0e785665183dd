// Numbers with a fixed count of decimals, as "%.3f" would give them in the C locale,
// whatever locale the process runs in.
#pragma once

#include <string>

namespace docforge {

// "12.500" for (12.5, 3), "2" for (2.4, 0); a value that rounds to zero has no sign.
std::string FixedText(double value, int decimals);

}  // namespace docforge
