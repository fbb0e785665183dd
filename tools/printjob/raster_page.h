// The engine's own rendering of a job's raster statements (bitmaps with their raster
// operations, rectangles painted with solid, hatch or pattern brushes, blends and
// gradients) on a white page
// bitmap of the device's size, written as a binary PPM file when the page is sent, so
// renders of the driver's PDF can be compared with it. Paths and text are not drawn.
#pragma once
#include <cstdint>
#include <string>

#include "engine.h"

namespace printjob {

class RasterPage {
 public:
  RasterPage() = default;
  RasterPage(const RasterPage&) = delete;
  RasterPage& operator=(const RasterPage&) = delete;
  ~RasterPage();

  // A white page; false when it cannot be made.
  bool Begin(int32_t width, int32_t height);
  bool Active() const { return page_ != nullptr; }
  SURFOBJ* Surface() const { return page_; }
  // Writes the page as a binary PPM (top row first) and ends it; false, with why, when
  // the file is refused or cannot be written.
  bool WritePpm(const std::string& path, std::string* why);
  void End();

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* page_ = nullptr;
};

// The 8 x 8 one-bit pattern of hatch style 0-5 (horizontal, vertical, forward diagonal,
// backward diagonal, cross, diagonal cross): the lines are 0 bits, the rest 1 bits.
HSURF MakeHatchBitmap(uint32_t style);

}  // namespace printjob
