// Shared helpers of the font-program tests: the installed Debian fonts, opening a face
// the way the font database does, and the fontTools oracle.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "programs/truetype/truetype_font.h"

namespace fonttest {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kWqyZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr const char* kNimbusSans = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// A master object loaded as the font database loads one (GetFontInfo), file closed.
struct LoadedFace {
  std::unique_ptr<zuf::CFS_Truetype> font;
  zuf::FS_FACEINFO info;
  int result = 0;
};
LoadedFace LoadFace(const std::string& path, uint32_t faceOffset = 0);

// The facts font_oracle.py prints: key -> the rest of each line with that key.
using OracleFacts = std::multimap<std::string, std::string>;
OracleFacts RunOracle(const std::string& path, int faceIndex = -1);
std::string OracleValue(const OracleFacts& facts, const std::string& key);

std::string Utf8(const zuf::CFS_DualString& s);

}  // namespace fonttest
