// Small BMP files for tests that place an image.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pptest {

// A two by two 24-bit BMP (red, green / blue, white), written field by field; false when
// the file cannot be written.
bool WriteTwoByTwoBmp(const std::string& path);

// An uncompressed BMP of 1, 4, 8, 24 or 32 bits per pixel, its rows stored bottom-up as
// most files store them. `value`(x, y), (0, 0) the top-left pixel, gives an index into
// `palette` (0xRRGGBB entries) up to 8 bits, else the colour 0xRRGGBB itself. False when
// the file cannot be written.
bool WriteBmp(const std::string& path, int width, int height, int bits, const std::vector<uint32_t>& palette,
              const std::function<uint32_t(int x, int y)>& value);

}  // namespace pptest
