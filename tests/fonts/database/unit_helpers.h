// What several of the font database's unit tests share: an installed collection and
// dual strings from text.
#pragma once
#include <string>

#include "fontwell/dual_string.h"

namespace zuf::unit_test {

inline constexpr const char* kWqy = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

inline CFS_DualString S(const std::string& text) { return CFS_DualString(text.c_str()); }

}  // namespace zuf::unit_test
