// Small BMP files for tests that place an image.
#pragma once
#include <string>

namespace pptest {

// A two by two 24-bit BMP (red, green / blue, white), written field by field; false when
// the file cannot be written.
bool WriteTwoByTwoBmp(const std::string& path);

}  // namespace pptest
