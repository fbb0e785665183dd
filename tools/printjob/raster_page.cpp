/*
 * RasterPage holds one 24-bit top-down engine bitmap, locked from Begin until End and filled white
 * at the start. WritePpm writes it as a binary PPM and frees the page only once the whole file is
 * written. MakeHatchBitmap builds an 8×8 one-bit pattern for a hatch style.
 */
#include "raster_page.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "win/private_folder.h"

namespace printjob {

RasterPage::~RasterPage() { End(); }

bool RasterPage::Begin(int32_t width, int32_t height) {
  // A page begun twice first frees the earlier surface.
  End();
  handle_ = EngCreateBitmap(SIZEL{width, height}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  if (!handle_) return false;
  page_ = EngLockSurface(handle_);
  // Every byte set to 0xFF makes each pixel white.
  std::memset(page_->pvBits, 0xFF, page_->cjBits);
  return true;
}

void RasterPage::End() {
  if (page_) EngUnlockSurface(page_);
  if (handle_) EngDeleteSurface(handle_);
  page_ = nullptr;
  handle_ = nullptr;
}

bool RasterPage::WritePpm(const std::string& path, std::string* why) {
  if (!page_) return false;
  // Through the gate: never another user's link or file in a shared raster folder, never
  // waiting on a FIFO there.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(win::OpenNamedStream(path, "wb", why), &std::fclose);
  if (!f) return false;
  const int32_t w = page_->sizlBitmap.cx, h = page_->sizlBitmap.cy;
  bool written = std::fprintf(f.get(), "P6\n%d %d\n255\n", w, h) > 0;
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int32_t y = 0; y < h && written; ++y) {
    // Rows are stepped by lDelta, the surface's row stride, rather than by three bytes a pixel.
    const auto* from = static_cast<const uint8_t*>(page_->pvScan0) + page_->lDelta * y;
    uint8_t* to = row.data();
    for (const uint8_t* end = to + row.size(); to != end; to += 3, from += 3) {
      to[0] = from[2];  // blue, green, red to red, green, blue
      to[1] = from[1];
      to[2] = from[0];
    }
    written = std::fwrite(row.data(), 1, row.size(), f.get()) == row.size();
  }
  if (std::fclose(f.release()) != 0) written = false;
  if (!written) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  // A failed write keeps the page, so it can be written again; otherwise the destructor frees it.
  End();
  return true;
}

HSURF MakeHatchBitmap(uint32_t style) {
  HSURF bitmap = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (!bitmap) return nullptr;
  SURFOBJ* so = EngLockSurface(bitmap);
  for (int y = 0; y < 8; ++y) {
    uint8_t lines = 0;  // set bits mark the hatch lines
    const bool horizontal = (style == 0 || style == 4) && y == 4;
    if (horizontal) lines = 0xFF;
    if (style == 1 || style == 4) lines |= 0x08;
    // For example, style 5 at y = 2 gives 0x20 | 0x04 = 0x24.
    if (style == 2 || style == 5) lines |= uint8_t(0x80 >> y);
    if (style == 3 || style == 5) lines |= uint8_t(0x01 << y);
    // Inverted, so hatch lines are clear bits; each 8-pixel row fits one byte.
    static_cast<uint8_t*>(so->pvScan0)[so->lDelta * y] = uint8_t(~lines);
  }
  EngUnlockSurface(so);
  return bitmap;
}

}  // namespace printjob
