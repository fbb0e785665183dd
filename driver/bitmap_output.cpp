/*
 * Turns device bitmaps into images on a PDF page. Each bitmap becomes a temporary BMP file, found
 * again by a hash of its bytes and its size, and is placed through the PDF library's image calls.
 * Masks are paired with images by the context's raster-operation history: an image drawn with
 * 0x8888 is held in heldAndImage; one-bit images wait in pendingImages for a later 0xEEEE or
 * 0x6666 image at the same place; a one-bit image after 0x5A5A or 0xAAAA is recoloured and becomes
 * its own stencil. OutputBitmapDirect cuts a stretch blit to the clip and source, copies it band
 * by band into temporary bitmaps and emits each through EmitBitmapImage. FinishPageImages places
 * whatever still waits when the page ends.
 */
#include "bitmap_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bmp_writer.h"
#include "graphics_state.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "temp_files.h"

namespace printbridge {

namespace {

// The byte budget of one band's lines in OutputBitmapDirect: with 16384 bytes per line, 2097152 /
// 16384 = 128 lines per band.
constexpr uint32_t kBandBytes = 0x200000;

}  // namespace

// One image placed with the PDF library's five calls; the mask path may be empty.
int PdfPlaceImage(PdfOutputContext* ctx, const std::string& path, const std::string& mask, float x,
               float y, float w, float h) {
  PL_IMAGE image = nullptr;
  // A failed InitImage returns before there is any record to finish.
  if (int r = PDF_CALL(ctx, InitImage, &image)) return r;
  // A failed open is recorded and the document ends at its close, after the image record
  // has been freed below (ending it here would leave the record with no document to free it).
  int opened = mask.empty() ? PDF_RECORD_AS(ctx, OpenImage, "OpenImagemask", path.c_str(), image)
                            : PDF_RECORD_AS(ctx, OpenImageWithMask, "OpenImage", path.c_str(),
                                            mask.c_str(), image);
  // Only an image that opened is put and closed; otherwise the open's code is the result.
  int result = opened;
  if (!opened) {
    // The library is given y + h, the image's lower edge in these top-down points.
    result = PDF_RECORD(ctx, PutImage, image, x, y + h, w, h);
    // The image is only written at its close: a failing close fails the placement.
    const int closed = PDF_RECORD(ctx, CloseImage, image);
    // An error from PutImage wins over one from the close.
    if (!result) result = closed;
  }
  // FinishImage is looked up by name and runs whether or not the open succeeded, so each record
  // InitImage made is finished once a document handle exists.
  if (ctx && ctx->pdfHandle) {
    using FinishFn = void (*)(PL_HANDLE, PL_IMAGE*);
    if (auto finish = reinterpret_cast<FinishFn>(BindOperation(ctx, "FinishImage")))
      finish(static_cast<PL_HANDLE>(ctx->pdfHandle), &image);
  }
  return result;
}

int PdfPlaceWithStencil(PdfOutputContext* ctx, TempFileSet& copies, const std::string& path,
                        const std::string& mask, float x, float y, float w, float h) {
  std::string stencil;
  TempFileFault fault;
  // A stencil that cannot be written is recorded through TempFileFailed, and that call's code is
  // returned.
  if (!WriteStencilCopy(mask, stencil, fault)) return TempFileFailed(ctx, fault);
  // An empty stencil (a mask with none) or the mask path itself is not a new file, so only a
  // distinct copy is added to `copies` for removal.
  if (!stencil.empty() && stencil != mask) copies.Add(stencil);
  return PdfPlaceImage(ctx, path, stencil, x, y, w, h);
}

namespace {

// The palette of a paletted source from its translation (device colours, blue low).
std::vector<uint32_t> PaletteOf(SURFOBJ* surface, XLATEOBJ* xlate) {
  // 2, 16 or 256 entries for 1, 4 and 8 bits; EmitBitmapImage never asks this for 24 bits.
  const uint32_t entries = 1u << FormatBits(surface->iBitmapFormat);
  std::vector<uint32_t> palette(entries, 0);
  if (xlate && !(xlate->flXlate & XO_TRIVIAL)) {
    const uint32_t got = XLATEOBJ_cGetPalette(xlate, XO_SRCPALETTE, entries, palette.data());
    // When the translation gives no source palette, each index is mapped through it one by one.
    if (got == 0)
      for (uint32_t i = 0; i < entries; ++i) palette[i] = XLATEOBJ_iXlate(xlate, i) & 0xFFFFFF;
  } else if (entries == 2) {
    // A two-entry bitmap with a trivial translation reads as black then white.
    palette = {0x000000, 0xFFFFFF};
  } else {
    for (uint32_t i = 0; i < entries; ++i) palette[i] = XLATEOBJ_iXlate(xlate, i) & 0xFFFFFF;
  }
  return palette;
}

int PlaceHeld(PdfOutputContext* ctx) {
  // The held image is copied and cleared before placing, so a failed placement leaves nothing
  // held; it is placed with no mask.
  HeldImage held = ctx->heldAndImage;
  ctx->heldAndImage.held = 0;
  return PdfPlaceImage(ctx, held.path, "", held.x, held.y, held.width, held.height);
}

}  // namespace

SURFOBJ* CreateTempBitmap(PDEV* pdev, HSURF* handle, int32_t width, int32_t height,
                          uint32_t format, void* bits) {
  *handle = EngCreateBitmap(SIZEL{width, height}, BytesPerScanline(format, width), format, 2, bits);
  if (!*handle) return nullptr;
  SURFOBJ* so = nullptr;
  // The surface is locked only after it is associated with the device; either failure deletes the
  // bitmap and nulls the handle.
  if (EngAssociateSurface(*handle, pdev->deviceHandle, 0)) so = EngLockSurface(*handle);
  if (!so) {
    EngDeleteSurface(*handle);
    *handle = nullptr;
  }
  return so;
}

void DeleteTempBitmap(SURFOBJ* bitmap, HSURF handle) {
  // Either may be null, as a failed CreateTempBitmap leaves them.
  if (bitmap) EngUnlockSurface(bitmap);
  if (handle) EngDeleteSurface(handle);
}

// The file is hashed, compared and written piece by piece, so a band of a page is never
// held a second time as a file image.
bool LookupOrStorePieces(PDEV* pdev, const SIZEL& dimensions, const BytePieces& pieces, std::string& path) {
  // First pass: hash the whole file and count its bytes; a file that cannot be made or has no
  // bytes gives false with no fault recorded, so NoBitmapFile only logs.
  uint64_t hash = kFileHashBasis;
  uint64_t size = 0;
  if (!pieces([&](const uint8_t* data, size_t n) {
        hash = FileHash(data, n, hash);
        size += n;
        return true;
      }) ||
      size == 0)
    return false;
  ImageReuseCache& cache = pdev->job.image_cache;
  auto same_hash = cache.entries.find(hash);
  const size_t candidates = same_hash == cache.entries.end() ? 0 : same_hash->second.size();
  // The newest first, as before the index: which of two equal files is named stays the same.
  for (size_t i = candidates; i-- > 0;) {
    const ImageCacheEntry* e = &same_hash->second[i];
    // Only a file of the same pixel size can match.
    if (e->width != dimensions.cx || e->height != dimensions.cy) continue;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenTempFile(e->path), &std::fclose);
    if (!f) continue;
    std::vector<uint8_t> buffer;
    bool same = true;
    // Second pass: the cached file is read in step with the new pieces, and the first difference
    // stops the pieces.
    const bool made = pieces([&](const uint8_t* data, size_t n) {
      buffer.resize(n);
      same = std::fread(buffer.data(), 1, n, f.get()) == n && std::memcmp(buffer.data(), data, n) == 0;
      return same;
    });
    // The cached file must also end exactly here, so a longer file with an equal prefix is not
    // taken.
    if (made && same && std::fgetc(f.get()) == EOF) {
      path = e->path;
      return true;
    }
  }
  // A file that cannot be kept fails the drawing and the document, decided in one place.
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  // Cleared so the fault carries only an errno that MakeTempFile itself set.
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(MakeTempFile(path), &std::fclose);
  if (!f) {
    TempFileFailed(ctx, TempFileFault{TempFileStep::kMake, "", errno});
    return false;
  }
  // The pieces stop quietly at a failed write: the sink says whether all went out.
  bool wrote = true;
  // The pieces still return true after a sink stops them, so the last write's result is checked
  // too.
  bool ok = pieces([&](const uint8_t* data, size_t n) { return wrote = std::fwrite(data, 1, n, f.get()) == n; }) &&
            wrote;
  int error = ok ? 0 : errno;
  // The close flushes buffered bytes, so a failed close fails the file; its errno is used only
  // when every write had succeeded.
  if (std::fclose(f.release()) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // EIO stands in when no errno explains the failure; the partial file is removed.
    TempFileFailed(ctx, TempFileFault{TempFileStep::kWrite, path, error ? error : EIO});
    RemoveTempFile(path);
    return false;
  }
  cache.files.Add(path);
  // Appended last, so the newest file of a hash is compared first.
  cache.entries[hash].push_back({dimensions.cx, dimensions.cy, hash, path});
  return true;
}

bool NoBitmapFile(PDEV* pdev) {
  const PdfOutputContext* ctx = pdev->job.pdf_context.get();
  // With an error recorded in the document, the result is ReportDriverError's for that code.
  if (ctx && ctx->errorCode) return ReportDriverError(pdev, ctx->errorCode);
  LogLine(pdev, "temporary bitmap file failed");
  return false;
}

bool LookupOrStoreImage(PDEV* pdev, SURFOBJ* surface, const std::vector<uint32_t>& palette,
                        std::string& path) {
  // VisitBmp encodes the BMP afresh at each pass (hash, each comparison, write), so it is never
  // held whole.
  return LookupOrStorePieces(
      pdev, surface->sizlBitmap,
      [&](const std::function<bool(const uint8_t*, size_t)>& sink) { return VisitBmp(surface, palette, sink); },
      path);
}

bool LookupOrStoreFile(PDEV* pdev, const SIZEL& size, const std::vector<uint8_t>& bytes,
                       std::string& path) {
  return LookupOrStorePieces(
      pdev, size,
      [&](const std::function<bool(const uint8_t*, size_t)>& sink) {
        // No bytes means no sink call, so the size stays 0 and LookupOrStorePieces gives false.
        return bytes.empty() || sink(bytes.data(), bytes.size());
      },
      path);
}

bool PlacedAsItIs(uint32_t format) {
  return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP || format == BMF_24BPP;
}

bool IsBlackAndWhiteOneBit(SURFOBJ* surface, XLATEOBJ* xlate) {
  if (!surface || surface->iBitmapFormat != BMF_1BPP) return false;
  const std::vector<uint32_t> palette = PaletteOf(surface, xlate);
  // A one-bit palette has two entries; either order of black and white qualifies, and any other
  // pair is a picture.
  const bool black_first = palette[0] == 0x000000 && palette[1] == 0xFFFFFF;
  return black_first || (palette[0] == 0xFFFFFF && palette[1] == 0x000000);
}

bool EmitBitmapImage(PDEV* pdev, SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate,
                     const POINTL& targetPoint, const SIZEL* size, StoredBitmap* stored) {
  if (!surface) return false;
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const uint32_t format = surface->iBitmapFormat;
  if (!PlacedAsItIs(format)) return false;
  bool pushed = false;
  const SIZEL s = size ? *size : surface->sizlBitmap;
  // Right and bottom are summed in 64 bits and capped at INT32_MAX, so a far target cannot wrap.
  const RECTL placed{targetPoint.x, targetPoint.y, int32_t(std::min<int64_t>(int64_t(targetPoint.x) + s.cx, INT32_MAX)),
                     int32_t(std::min<int64_t>(int64_t(targetPoint.y) + s.cy, INT32_MAX))};
  // A bitmap wholly off the page shows nothing, and its place is not written: it may lie
  // beyond the numbers readers take.
  const double kp = PointsPerPixel(pdev);
  // Tested in points against the page; an off-page bitmap counts as drawn.
  if (ctx && (placed.right <= 0 || placed.bottom <= 0 || placed.left * kp >= ctx->pageWidth ||
              placed.top * kp >= ctx->pageHeight))
    return true;
  // Only a complex clip pushes a state, and `pushed` makes sure it is popped below.
  if (clip && clip->iDComplexity == DC_COMPLEX && !SetClipFromClipObj(pdev, clip, 0, &pushed, &placed))
    return false;
  const float k = PointsPerPixel(pdev);
  const float x = float(targetPoint.x) * k, y = float(targetPoint.y) * k;
  const float w = float(s.cx) * k, h = float(s.cy) * k;
  std::string path;
  bool have_file = false;
  // A stored file of the same surface skips encoding, hashing and comparing.
  if (stored && stored->surface == surface && !stored->path.empty()) {
    path = stored->path;
    have_file = true;
  } else {
    // A 24-bit bitmap has no palette.
    have_file = LookupOrStoreImage(pdev, surface, format == BMF_24BPP ? std::vector<uint32_t>{}
                                                                      : PaletteOf(surface, xlate), path);
    if (have_file && stored) *stored = StoredBitmap{surface, path};
  }
  int code = 0;
  // -1 marks a missing file; a one-bit image goes to PdfPutImageBits, which may hold, queue or
  // stencil it.
  if (!have_file) code = -1;
  else if (format == BMF_1BPP) code = PdfPutImageBits(ctx, pdev->job.image_cache.files, path, x, y, w, h);
  // A 4- or 8-bit bitmap has colours, not a stencil: it is placed as an image and never
  // becomes the mask of another, which the PDF library would refuse at its close.
  else code = PdfPutImage(ctx, pdev->job.image_cache.files, path, x, y, w, h, 0);
  bool ok = code < 0 ? NoBitmapFile(pdev) : ReportDriverError(pdev, code);
  // The pop runs even after a failed placement, and its failure fails the whole.
  if (pushed) ok = ReportDriverError(pdev, PdfPopState(ctx)) && ok;
  return ok;
}

int PdfPutImage(PdfOutputContext* ctx, TempFileSet& copies, const std::string& path, float x, float y, float w,
                float h, int keepState) {
  // Once the document has an error, nothing more is drawn.
  if (!ctx || ctx->errorCode) return kErrUnknown;
  if (keepState == 0)
    if (int r = PdfSetGraphState(ctx, 1.0f, 2)) return r;
  std::string mask;
  // An OR or XOR image looks for its mask: first a queued one-bit image at its place, else the
  // held AND image when the blit before was AND and the held image has exactly this place and
  // size.
  if (ctx->lastBltRop4 == 0xEEEE || ctx->lastBltRop4 == 0x6666) {
    mask = FindPendingImage(ctx, x, y, w, h);
    const HeldImage& held = ctx->heldAndImage;
    if (mask.empty() && ctx->prevRop4 == 0x8888 && held.held && !held.path.empty() && held.x == x &&
        held.y == y && held.width == w && held.height == h) {
      mask = held.path;
      ctx->heldAndImage.held = 0;
    }
  }
  // An AND image is not placed yet but held for a later image; one already held is placed first.
  if (ctx->lastBltRop4 == 0x8888) {
    // A held image still waiting is placed before another takes its place.
    if (ctx->heldAndImage.held)
      if (int r = PlaceHeld(ctx)) return r;
    ctx->heldAndImage = HeldImage{path, x, y, w, h, 1};
    return 0;
  }
  return mask.empty() ? PdfPlaceImage(ctx, path, mask, x, y, w, h)
                      : PdfPlaceWithStencil(ctx, copies, path, mask, x, y, w, h);
}

int PdfPutImageBits(PdfOutputContext* ctx, TempFileSet& copies, const std::string& path, float x,
                    float y, float w, float h) {
  if (!ctx || ctx->errorCode) return kErrUnknown;
  if (int r = PdfSetGraphState(ctx, 1.0f, 2)) return r;
  // A held image takes this one-bit image as its stencil and is placed at the new image's place.
  if (ctx->heldAndImage.held && !ctx->heldAndImage.path.empty()) {
    const std::string held = ctx->heldAndImage.path;
    ctx->heldAndImage.held = 0;
    return PdfPlaceWithStencil(ctx, copies, held, path, x, y, w, h);
  }
  return PdfQueueImage(ctx, copies, path, x, y, w, h);
}

int PdfQueueImage(PdfOutputContext* ctx, TempFileSet& copies, const std::string& path, float x,
                  float y, float w, float h) {
  if (!ctx || ctx->errorCode) return kErrUnknown;
  if (int r = PdfSetGraphState(ctx, 1.0f, 2)) return r;
  // After 0x5A5A or 0xAAAA the stencil's recoloured copy is placed with the original as its mask.
  if (ctx->prevRop4 == 0x5A5A || ctx->prevRop4 == 0xAAAA) {
    // A stencil in the colour of the XOR fill before it.
    std::string copy;
    TempFileFault fault;
    if (!WriteRecolouredCopy(path, ctx->xorFillColor, false, copy, fault)) return TempFileFailed(ctx, fault);
    copies.Add(copy);
    return PdfPlaceWithStencil(ctx, copies, copy, path, x, y, w, h);
  }
  // Otherwise the one-bit image waits, active, for an image at its place.
  ctx->pendingImages.push_back(PendingImage{x, y, w, h, path, 1});
  return 0;
}

std::string FindPendingImage(PdfOutputContext* ctx, float x, float y, float w, float h) {
  for (PendingImage& e : ctx->pendingImages) {
    // x and y may differ by less than 0.0001 points; width and height must be equal. A match is
    // deactivated so it masks only once.
    if (e.active && std::fabs(x - e.x) < 0.0001f && std::fabs(y - e.y) < 0.0001f && e.width == w &&
        e.height == h) {
      e.active = 0;
      return e.path;
    }
  }
  return {};
}

int FlushPendingImages(PdfOutputContext* ctx, TempFileSet& copies, int release) {
  if (!ctx) return 1;
  std::vector<PendingImage> pending;
  // Swapped out first, so the context's queue is empty whatever follows.
  pending.swap(ctx->pendingImages);
  if (release) return 1;
  for (const PendingImage& e : pending)
    if (e.active && PdfPlaceWithStencil(ctx, copies, e.path, e.path, e.x, e.y, e.width, e.height)) return 1;
  return 1;
}

int PdfOutputPendingImage(PdfOutputContext* ctx, TempFileSet& copies) {
  if (!ctx || !ctx->heldAndImage.held) return 0;
  const HeldImage held = ctx->heldAndImage;
  // Cleared before PdfPutImage, so that call does not place this same image as a held one before
  // taking it.
  ctx->heldAndImage.held = 0;
  return PdfPutImage(ctx, copies, held.path, held.x, held.y, held.width, held.height, 0);
}

int FinishPageImages(PDEV* pdev) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ctx || ctx->errorCode) return 0;
  // Queued one-bit images are placed before the held AND image; the error code returned includes
  // any failure recorded while flushing.
  FlushPendingImages(ctx, pdev->job.image_cache.files, 0);
  if (ctx->heldAndImage.held && !ctx->heldAndImage.path.empty())
    if (int r = PlaceHeld(ctx)) return r;
  ctx->heldAndImage = HeldImage{};
  return ctx->errorCode;
}

namespace {

// One edge moved by `cut` of `whole` scaled to `extent`; every rectangle may span the
// whole 32-bit range, so the product takes 128 bits and the edge is held in range.
int32_t MovedEdge(int32_t edge, int64_t cut, int64_t extent, int64_t whole, int sign) {
  // Example: edge 10, cut 25, extent 200, whole 100 gives 10 + 25 × 200 / 100 = 60; the division
  // truncates toward zero.
  const __int128 moved = __int128(edge) + sign * (__int128(cut) * extent / whole);
  return int32_t(std::clamp<__int128>(moved, INT32_MIN, INT32_MAX));
}

}  // namespace

RECTL AdjustStretchRect(const RECTL& source, const RECTL& full, const RECTL& clipped) {
  RECTL r = source;
  // An unclipped target leaves the source unchanged.
  if (std::memcmp(&full, &clipped, sizeof full) == 0) return r;
  const int64_t tw = int64_t(full.right) - full.left, th = int64_t(full.bottom) - full.top;
  const int64_t sw = int64_t(source.right) - source.left, sh = int64_t(source.bottom) - source.top;
  // Example: target 0..100 clipped to 25..100, source 0..200 gives a source of 50..200. A
  // zero-size target axis leaves those edges as they are.
  if (tw != 0) {
    r.left = MovedEdge(source.left, int64_t(clipped.left) - full.left, sw, tw, 1);
    r.right = MovedEdge(source.right, int64_t(full.right) - clipped.right, sw, tw, -1);
  }
  if (th != 0) {
    if (clipped.top > full.top) r.top = MovedEdge(source.top, int64_t(clipped.top) - full.top, sh, th, 1);
    if (clipped.bottom < full.bottom)
      r.bottom = MovedEdge(source.bottom, int64_t(full.bottom) - clipped.bottom, sh, th, -1);
  }
  return r;
}

int IsWholeSurfaceCopy(SURFOBJ* source, const RECTL& rect, const POINTL* point) {
  const bool at_origin = !point || (point->x == 0 && point->y == 0);
  // A null point counts as the origin.
  return at_origin && rect.right - rect.left == source->sizlBitmap.cx &&
                 rect.bottom - rect.top == source->sizlBitmap.cy
             ? 0
             : 1;
}

bool OutputBitmapDirect(PDEV* pdev, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                        XLATEOBJ* xlate, COLORADJUSTMENT* adjust, POINTL* halftoneOrigin,
                        const RECTL* targetRect, const RECTL* sourceRect, POINTL* maskPoint,
                        uint32_t mode) {
  if (!source || !targetRect || !sourceRect) return false;
  // A nested call while this one runs gives false; the guard clears the flag on every return.
  if (pdev->flags & kPdevReentryGuard) return false;
  pdev->flags |= kPdevReentryGuard;
  struct Guard {
    PDEV* p;
    ~Guard() { p->flags &= ~uint32_t(kPdevReentryGuard); }
  } guard{pdev};
  POINTL origin{0, 0};
  if (!halftoneOrigin) halftoneOrigin = &origin;
  // A target rectangle given right to left (or bottom to top) mirrors the image that way,
  // as the engine's stretch does; so does a source rectangle given so, and the two undo
  // each other. The bands are laid out unmirrored, within the target's edges, and each is
  // drawn mirrored at its mirrored place.
  const RECTL full = Ordered(*targetRect);
  const RECTL source_rect = Ordered(*sourceRect);
  // Exactly one reversed rectangle mirrors an axis; two reversed cancel.
  const bool flip_x = (targetRect->left > targetRect->right) != (sourceRect->left > sourceRect->right);
  const bool flip_y = (targetRect->top > targetRect->bottom) != (sourceRect->top > sourceRect->bottom);
  // Reflects within the target: with full 0..100 and flip_x, a band at 10..30 goes to 70..90.
  const auto mirrored = [&](const RECTL& r) {
    const int64_t across = int64_t(full.left) + full.right, down = int64_t(full.top) + full.bottom;
    return RECTL{flip_x ? int32_t(across - r.right) : r.left, flip_y ? int32_t(down - r.bottom) : r.top,
                 flip_x ? int32_t(across - r.left) : r.right, flip_y ? int32_t(down - r.top) : r.bottom};
  };
  // The clip's bounds apply unless it is trivial, and are held within the target surface.
  RECTL bounds = clip && clip->iDComplexity != DC_TRIVIAL ? clip->rclBounds : full;
  bounds = RECTL{std::max(bounds.left, 0), std::max(bounds.top, 0),
                 std::min(bounds.right, target->sizlBitmap.cx), std::min(bounds.bottom, target->sizlBitmap.cy)};
  RECTL t{std::max(full.left, bounds.left), std::max(full.top, bounds.top),
                std::min(full.right, bounds.right), std::min(full.bottom, bounds.bottom)};
  if (t.left >= t.right || t.top >= t.bottom) return true;
  // Mirrored before the source is cut, so the source part matches the mirrored target part.
  t = mirrored(t);
  RECTL s = AdjustStretchRect(source_rect, full, t);
  if (int64_t(s.right) - s.left <= 0 || int64_t(s.bottom) - s.top <= 0) return true;
  // Source pixels beyond the source bitmap draw nothing: the source is cut to the bitmap
  // and the target with it, so a band is never larger than the source.
  const RECTL on_source{std::max(s.left, 0), std::max(s.top, 0), std::min(s.right, source->sizlBitmap.cx),
                        std::min(s.bottom, source->sizlBitmap.cy)};
  if (on_source.left >= on_source.right || on_source.top >= on_source.bottom) return true;
  if (std::memcmp(&on_source, &s, sizeof s) != 0) {
    // The target is cut by the same scaling with the roles swapped.
    t = AdjustStretchRect(t, s, on_source);
    s = on_source;
    if (t.left >= t.right || t.top >= t.bottom) return true;
  }
  const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
  const bool masked_copy = mode == 0x8888;
  const bool big_table = xlate && (xlate->flXlate & XO_TABLE) && xlate->cEntries > 2;
  // With a colour table of more than two entries, the blit no longer counts as AND, so its images
  // are neither held nor paired.
  if (big_table && pdev->job.pdf_context) pdev->job.pdf_context->lastBltRop4 = 0;
  // On a turned (landscape) page the bands are runs of columns laid from right to left.
  const bool across = pdev->pageArea.landscape == 1;
  const int32_t extent = across ? sw : sh;
  bool ok = true;
  for (int pass = mask ? 0 : 1; pass < 2 && ok; ++pass) {
    const bool mask_pass = pass == 0;
    const uint32_t band_format = mask_pass || (masked_copy && !big_table) ? BMF_1BPP : BMF_24BPP;
    // In landscape a band's line is a column of sh pixels.
    uint32_t lines = kBandBytes / std::max<uint32_t>(1, BytesPerScanline(band_format, across ? sh : sw));
    // Rounded up to a multiple of 8 lines, 8 when one line exceeds the budget: 140 becomes 144.
    lines = lines == 0 ? 8 : (lines + 7) / 8 * 8;
    // A masked copy (0x8888) is one band of the whole extent.
    if (masked_copy) lines = uint32_t(extent);
    for (int32_t done = 0; done < extent && ok; done += int32_t(lines)) {
      const int32_t count = std::min<int32_t>(int32_t(lines), extent - done);
      // The band's first line (or column) counted from the top (or left) of the source.
      const int32_t first = across ? extent - done - count : done;
      const int32_t target_extent = across ? t.right - t.left : t.bottom - t.top;
      // The band's target span is scaled: extent 300, target 600, first 172 gives start 344.
      const int32_t target_start = int32_t(int64_t(first) * target_extent / extent);
      const int32_t target_end = int32_t(int64_t(first + count) * target_extent / extent);
      // A band that shrinks to no target pixel is skipped.
      if (target_end <= target_start) continue;
      const RECTL band_source = across ? RECTL{s.left + first, s.top, s.left + first + count, s.bottom}
                                       : RECTL{s.left, s.top + first, s.right, s.top + first + count};
      const RECTL band_target = mirrored(across ? RECTL{t.left + target_start, t.top, t.left + target_end, t.bottom}
                                                : RECTL{t.left, t.top + target_start, t.right, t.top + target_end});
      const int32_t bw = band_source.right - band_source.left, bh = band_source.bottom - band_source.top;
      const SIZEL band_size{band_target.right - band_target.left, band_target.bottom - band_target.top};
      SURFOBJ* from = mask_pass ? mask : source;
      const POINTL source_point{band_source.left, band_source.top};
      // An unmasked, unmirrored 24-bit source drawn whole in one band is placed as it is, with no
      // temporary copy, and the loop ends.
      if (!mask_pass && source->iBitmapFormat == BMF_24BPP && !masked_copy && !flip_x && !flip_y &&
          count == extent && IsWholeSurfaceCopy(source, band_source, &source_point) == 0) {
        LogLine(pdev, "!!!Output image direcly!!!");
        ok = EmitBitmapImage(pdev, source, clip, nullptr, POINTL{band_target.left, band_target.top}, &band_size);
        break;
      }
      HSURF handle = nullptr;
      SURFOBJ* temp = CreateTempBitmap(pdev, &handle, bw, bh, band_format, nullptr);
      if (!temp) return false;
      // Reversed edges on a flipped axis make EngStretchBlt mirror the band into the temporary
      // bitmap.
      const RECTL whole{flip_x ? bw : 0, flip_y ? bh : 0, flip_x ? 0 : bw, flip_y ? 0 : bh};
      RECTL from_rect = band_source;
      if (mask_pass) {
        const POINTL mp = maskPoint ? *maskPoint : POINTL{0, 0};
        // The mask band lies at maskPoint plus the band's offset from the uncut source rectangle's
        // corner.
        from_rect = RECTL{mp.x + (band_source.left - source_rect.left), mp.y + (band_source.top - source_rect.top), 0, 0};
        from_rect.right = from_rect.left + bw;
        from_rect.bottom = from_rect.top + bh;
      }
      // Only 24-bit colour bands are translated here; a one-bit band keeps its indices, and its
      // translation gives EmitBitmapImage the palette.
      ok = EngStretchBlt(temp, from, nullptr, nullptr, mask_pass || band_format == BMF_1BPP ? nullptr : xlate,
                         adjust, halftoneOrigin, &whole, &from_rect, nullptr, 3) != 0;
      if (ok) {
        XLATEOBJ* table = mask_pass ? nullptr : (band_format == BMF_1BPP ? xlate : nullptr);
        ok = EmitBitmapImage(pdev, temp, clip, table, POINTL{band_target.left, band_target.top}, &band_size);
      }
      // Each band's bitmap is deleted once it has been placed or has failed.
      DeleteTempBitmap(temp, handle);
    }
  }
  return ok;
}

}  // namespace printbridge
