// BMP files of engine bitmaps, as the PDF library reads them by path: the 14-byte file
// header, the 40-byte information header, a colour table for 1, 4 and 8 bits per pixel
// and the rows bottom-up, each padded to four bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "temp_files.h"

#include "engine.h"

namespace printbridge {

// Bytes of one scan line of a bitmap format and width, rounded up to four bytes.
uint32_t BytesPerScanline(uint32_t format, int32_t width);
// Bits per pixel of a format as the driver counts them (unknown formats 1).
uint32_t FormatBits(uint32_t format);

// The whole BMP file of a locked bitmap; the palette (device colours, blue low) has
// 2^bpp entries for paletted formats, missing entries zero. Rows are written top row
// last whatever the sign of the bitmap's stride, so the picture keeps its orientation.
// Empty for formats other than 1, 4, 8 and 24 bits.
std::vector<uint8_t> EncodeBmp(const SURFOBJ* bitmap, const std::vector<uint32_t>& palette);
// The same file handed to `piece` in pieces, in file order, without being held whole;
// `piece` returns false to stop early. False, with nothing handed, where EncodeBmp is
// empty.
bool VisitBmp(const SURFOBJ* bitmap, const std::vector<uint32_t>& palette,
              const std::function<bool(const uint8_t*, size_t)>& piece);

// The head of the file VisitBmp writes for a bitmap of the format and size: its headers
// and colour table, which its rows (bottom row first, each padded to four bytes) follow.
// Empty where VisitBmp writes nothing.
std::vector<uint8_t> BmpHead(uint32_t format, int32_t width, int32_t height, const std::vector<uint32_t>& palette);
// The head of the file EncodeAlphaBmp writes, which rows of width * 4 bytes, bottom row
// first, follow. Empty for an empty picture or one too large for the format.
std::vector<uint8_t> AlphaBmpHead(int32_t width, int32_t height);

// The BMP file of 32-bit pixels with an alpha channel (blue, green, red, alpha bytes per
// pixel, rows top row first, width * 4 bytes each), written with a version 4 header that
// names the alpha channel. Empty for an empty or short picture.
std::vector<uint8_t> EncodeAlphaBmp(int32_t width, int32_t height, const std::vector<uint8_t>& bgra);

// Writes bytes to a new temporary file; false (and no file left) on failure, with what
// failed and why in `fault`.
bool WriteTempFile(const std::vector<uint8_t>& bytes, std::string& path, TempFileFault& fault);

// A copy of a BMP file under a new temporary name whose first colour-table entry, when
// white, becomes the RGB colour (red low); with invert every word after the second
// entry is inverted. False when either file fails, with what failed and why in `fault`.
bool WriteRecolouredCopy(const std::string& from, uint32_t rgb, bool invert, std::string& path,
                         TempFileFault& fault);

// The stencil a one-bit BMP file made by the driver gives as a mask: its pixels of a
// colour other than white painted (black), the white ones left out (white), in a file
// whose table is black and white as a mask's must be. A file already so is its own
// stencil (`path` = `from`); else a new temporary file; a file of more bits per pixel
// has none (`path` empty). False when either file fails, with what failed and why in
// `fault`.
bool WriteStencilCopy(const std::string& from, std::string& path, TempFileFault& fault);

}  // namespace printbridge
