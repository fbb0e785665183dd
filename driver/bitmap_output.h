// Bitmaps as images of the PDF page: written as temporary BMP files (an equal bitmap
// reuses its file), placed by path, and paired with masks as the raster-operation
// history says (an AND image waits for its mask, a monochrome image for the OR or XOR
// image it masks, a monochrome image after a solid XOR fill becomes a stencil).
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine.h"
#include "pdf_output_context.h"

namespace printbridge {

struct PDEV;

// The rectangle with left <= right and top <= bottom.
inline RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}
// Whether a rectangle (right and bottom exclusive) covers no pixel.
inline bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Creates, associates and locks a temporary bitmap with rows bottom-up; null on failure
// with nothing left behind. bits: the caller's memory or null.
SURFOBJ* CreateTempBitmap(PDEV* pdev, HSURF* handle, int32_t width, int32_t height,
                          uint32_t format, void* bits);
void DeleteTempBitmap(SURFOBJ* bitmap, HSURF handle);
// A temporary bitmap unlocked and deleted with its owner.
struct TempBitmap {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  TempBitmap() = default;
  TempBitmap(const TempBitmap&) = delete;
  TempBitmap& operator=(const TempBitmap&) = delete;
  ~TempBitmap() { DeleteTempBitmap(so, handle); }
  bool Make(PDEV* pdev, int32_t w, int32_t h, uint32_t format) {
    so = CreateTempBitmap(pdev, &handle, w, h, format, nullptr);
    return so != nullptr;
  }
};

// The temporary file of a bitmap placed many times (the tiles of a pattern), so that it
// is encoded and compared once.
struct StoredBitmap {
  const SURFOBJ* surface = nullptr;
  std::string path;
};

// Whether a bitmap of the format is placed as it is (1, 4, 8 and 24 bits); one of 16 or
// 32 bits is copied to 24 bits first.
bool PlacedAsItIs(uint32_t format);
// Whether a source is a one-bit bitmap of black and white (either way round): only such
// a bitmap can be a sprite's mask; one of two colours is a picture.
bool IsBlackAndWhiteOneBit(SURFOBJ* surface, XLATEOBJ* xlate);
// Places a surface's whole bitmap at a target point (device pixels) with a size (its
// own when null) as one image; false for a format not placed as it is. `stored`, when
// given, keeps the file for the next placement of the same surface.
bool EmitBitmapImage(PDEV* pdev, SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate,
                     const POINTL& targetPoint, const SIZEL* size, StoredBitmap* stored = nullptr);
// The temporary file of an equal earlier bitmap, else a new one; false when it cannot
// be written.
bool LookupOrStoreImage(PDEV* pdev, SURFOBJ* surface, const std::vector<uint32_t>& palette,
                        std::string& path);
// Hands a file's bytes to its sink piece by piece, in file order; false when they cannot
// be made. A sink returning false stops the pieces, which still return true.
using BytePieces = std::function<bool(const std::function<bool(const uint8_t*, size_t)>&)>;
// The same for a file made piece by piece, as often as it is hashed, compared and
// written, so that it is never held whole.
bool LookupOrStorePieces(PDEV* pdev, const SIZEL& dimensions, const BytePieces& pieces, std::string& path);
// The drawing whose bitmap has no file fails: with the document when the file could not
// be kept (TempFileFailed recorded why), else with a line in the log.
bool NoBitmapFile(PDEV* pdev);
// The same for the bytes of an image file of a size.
bool LookupOrStoreFile(PDEV* pdev, const SIZEL& size, const std::vector<uint8_t>& bytes,
                       std::string& path);

// Positions and sizes in points, y from the top of the page.
// One image file placed as it is (the mask path may be empty).
int PdfPlaceImage(PdfOutputContext* ctx, const std::string& path, const std::string& mask, float x,
                  float y, float w, float h);
// An image with the mask a one-bit bitmap of the raster-operation history makes: the
// bitmap's stencil (WriteStencilCopy), a copy of it kept in `copies`. A mask of more bits
// (a bitmap held for an AND that no image took) has no stencil: the image is placed alone.
int PdfPlaceWithStencil(PdfOutputContext* ctx, TempFileSet& copies, const std::string& path,
                        const std::string& mask, float x, float y, float w, float h);
int PdfPutImage(PdfOutputContext* ctx, TempFileSet& copies, const std::string& path, float x, float y, float w,
                float h, int keepState);
int PdfPutImageBits(PdfOutputContext* ctx, TempFileSet& copies, const std::string& path, float x,
                    float y, float w, float h);
int PdfQueueImage(PdfOutputContext* ctx, TempFileSet& copies, const std::string& path, float x,
                  float y, float w, float h);
std::string FindPendingImage(PdfOutputContext* ctx, float x, float y, float w, float h);
// release 0 places every waiting image masked by itself; otherwise they are dropped.
int FlushPendingImages(PdfOutputContext* ctx, TempFileSet& copies, int release);
// Places a held AND image (it is held again while the last blit is still AND).
int PdfOutputPendingImage(PdfOutputContext* ctx, TempFileSet& copies);
// The page's end: pending images placed, a held AND image placed as it is.
int FinishPageImages(PDEV* pdev);

// Moves the source rectangle's edges by the clipped part of the target, scaled.
RECTL AdjustStretchRect(const RECTL& source, const RECTL& fullTarget, const RECTL& clippedTarget);
// 0 when the source point is the origin and the rectangle is the source's whole size.
int IsWholeSurfaceCopy(SURFOBJ* source, const RECTL& rect, const POINTL* sourcePoint);

// Draws (part of) a source stretched into the target rectangle as images in bands.
bool OutputBitmapDirect(PDEV* pdev, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                        XLATEOBJ* xlate, COLORADJUSTMENT* adjust, POINTL* halftoneOrigin,
                        const RECTL* targetRect, const RECTL* sourceRect, POINTL* maskPoint,
                        uint32_t mode);

}  // namespace printbridge
