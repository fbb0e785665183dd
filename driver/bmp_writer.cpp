/*
 * Builds BMP files in memory and on disk: headers for palette images and for 32-bit images with
 * alpha, a walker that streams a surface as BMP pieces bottom row first, and a writer that stores
 * bytes as a temporary file. Both header builders share one writer of the file header and common
 * information fields. The walker and both encoders take their heads from these builders, so a head
 * that cannot be built makes each of them fail. Two further writers read back a one-bit file and
 * write a changed copy. One recolours its first colour and can invert its pixels; the other turns
 * it into a black-on-white stencil. Each failed file step leaves its step, path and error number
 * in a TempFileFault.
 */
#include "bmp_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "temp_files.h"

namespace printbridge {

namespace {

void put_u16le(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put_u32le(std::vector<uint8_t>& out, uint32_t v) {
  put_u16le(out, v & 0xFFFF);
  put_u16le(out, v >> 16);
}

// The file header and the fields the core and the V4 information headers share, ending
// after the "important colours" count: what follows (palette, masks) is the caller's.
void PutBmpHeaders(std::vector<uint8_t>& out, uint32_t offset, uint32_t info_size, int32_t width,
                   int32_t height, uint32_t bits, uint32_t compression, uint32_t image) {
  out.push_back('B');
  out.push_back('M');
  // The file size field is the pixel offset plus the pixel bytes.
  put_u32le(out, offset + image);
  put_u32le(out, 0);
  put_u32le(out, offset);
  put_u32le(out, info_size);
  put_u32le(out, uint32_t(width));
  put_u32le(out, uint32_t(height));
  put_u16le(out, 1);
  put_u16le(out, bits);
  put_u32le(out, compression);
  put_u32le(out, image);
  // The last four fields are the two resolutions, the colours-used count and the important-colours
  // count, all left zero.
  for (int i = 0; i < 4; ++i) put_u32le(out, 0);
}

// The deleter closes the file when the owning pointer goes away. WriteTempFile releases the
// pointer before closing it, so it can check what fclose returns.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

uint32_t FormatBits(uint32_t format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    // Unknown formats count as one bit per pixel.
    default: return 1;
  }
}

uint32_t BytesPerScanline(uint32_t format, int32_t width) {
  // Bits are rounded up to bytes, then to a multiple of four. For example, 5 pixels at 24 bits
  // make 120 bits, which is 15 bytes, padded to 16. A negative width counts as zero.
  const uint64_t bytes = (uint64_t(width > 0 ? width : 0) * FormatBits(format) + 7) / 8;
  return uint32_t((bytes + 3) & ~uint64_t(3));
}

std::vector<uint8_t> BmpHead(uint32_t format, int32_t width, int32_t height, const std::vector<uint32_t>& palette) {
  if ((format != BMF_1BPP && format != BMF_4BPP && format != BMF_8BPP && format != BMF_24BPP) || width <= 0 ||
      height <= 0)
    return {};
  const uint32_t bits = FormatBits(format);
  // Formats of 8 bits or fewer get a full table of 2^bits entries. Entries past the given palette
  // are black, and each entry's top byte is cleared.
  const uint32_t colours = bits <= 8 ? 1u << bits : 0;
  const uint64_t image = uint64_t(BytesPerScanline(format, width)) * uint64_t(height);
  // 54 is the 14-byte file header plus the 40-byte information header. A one-bit file therefore
  // has its pixels at 62.
  const uint32_t offset = 54 + 4 * colours;
  // The whole file's size must fit the 32-bit size field.
  if (image + offset > 0xFFFFFFFFu) return {};
  std::vector<uint8_t> head;
  head.reserve(offset);
  PutBmpHeaders(head, offset, 40, width, height, bits, 0, uint32_t(image));
  for (uint32_t i = 0; i < colours; ++i) put_u32le(head, i < palette.size() ? palette[i] & 0xFFFFFF : 0);
  return head;
}

bool VisitBmp(const SURFOBJ* bitmap, const std::vector<uint32_t>& palette,
              const std::function<bool(const uint8_t*, size_t)>& piece) {
  if (!bitmap || !bitmap->pvScan0) return false;
  const uint32_t format = bitmap->iBitmapFormat;
  const int32_t width = bitmap->sizlBitmap.cx, height = bitmap->sizlBitmap.cy;
  const std::vector<uint8_t> head = BmpHead(format, width, height, palette);
  if (head.empty()) return false;
  const uint32_t row = BytesPerScanline(format, width);
  // The stride is taken as a positive number. When it is shorter than a file row, the rest of that
  // row is filled with zeros, at most 64 bytes per piece.
  const uint64_t stride = uint64_t(bitmap->lDelta < 0 ? -bitmap->lDelta : bitmap->lDelta);
  // A piece returning false stops the walk, but the result is still true. False means only that
  // there is no bitmap, no pixels or no head.
  if (!piece(head.data(), head.size())) return true;
  static const uint8_t kZeros[64] = {};
  const size_t copied = size_t(std::min<uint64_t>(stride, row));
  for (int32_t y = height - 1; y >= 0; --y) {
    // Rows go from y = height - 1 down to 0, so the file gets its bottom row first, as a BMP with
    // positive height needs. A negative lDelta steps through memory upward.
    const auto* line = static_cast<const uint8_t*>(bitmap->pvScan0) + bitmap->lDelta * y;
    if (!piece(line, copied)) return true;
    for (size_t pad = row - copied; pad > 0;) {
      const size_t n = std::min(pad, sizeof kZeros);
      if (!piece(kZeros, n)) return true;
      pad -= n;
    }
  }
  return true;
}

std::vector<uint8_t> EncodeBmp(const SURFOBJ* bitmap, const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> out;
  const bool written = VisitBmp(bitmap, palette, [&](const uint8_t* data, size_t size) {
    out.insert(out.end(), data, data + size);
    return true;
  });
  // A walk that did not start gives an empty vector instead of a partial file.
  if (!written) out.clear();
  return out;
}

std::vector<uint8_t> AlphaBmpHead(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {};
  const uint64_t image = uint64_t(width) * 4 * uint64_t(height);
  // The 108-byte V4 header puts the pixels at 122. Rows of four-byte pixels need no padding.
  constexpr uint32_t kHeader = 108, kOffset = 14 + kHeader;
  if (image + kOffset > 0xFFFFFFFFu) return {};
  std::vector<uint8_t> out;
  out.reserve(kOffset);
  PutBmpHeaders(out, kOffset, kHeader, width, height, 32, 3 /* bit fields: the masks below */,
                uint32_t(image));
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) put_u32le(out, mask);
  put_u32le(out, 0x73524742);  // 'sRGB'
  // Nine zero fields are the colour end points and three are the gammas.
  for (int i = 0; i < 12; ++i) put_u32le(out, 0);  // end points and gamma, unused for sRGB
  return out;
}

std::vector<uint8_t> EncodeAlphaBmp(int32_t width, int32_t height, const std::vector<uint8_t>& bgra) {
  std::vector<uint8_t> out = AlphaBmpHead(width, height);
  const uint64_t row = uint64_t(width) * 4;
  // `bgra` holds width * 4 bytes per row, top row first; a shorter buffer gives an empty result.
  if (out.empty() || bgra.size() < row * uint64_t(height)) return {};
  out.reserve(out.size() + size_t(row * uint64_t(height)));
  for (int32_t y = height - 1; y >= 0; --y) {
    const auto* line = bgra.data() + size_t(row) * size_t(y);
    out.insert(out.end(), line, line + row);
  }
  return out;
}

bool WriteTempFile(const std::vector<uint8_t>& bytes, std::string& path, TempFileFault& fault) {
  // Until a file exists, a failure is reported as the make step with no path.
  fault = TempFileFault{TempFileStep::kMake, "", 0};
  if (bytes.empty()) {
    fault.error = EINVAL;
    return false;
  }
  // errno is cleared so that a failed make reports only its own error.
  errno = 0;
  File f(MakeTempFile(path));
  if (!f) {
    fault.error = errno;
    return false;
  }
  fault = TempFileFault{TempFileStep::kWrite, path, 0};
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  if (!ok) fault.error = errno;
  if (std::fclose(f.release()) != 0 && ok) {
    ok = false;
    fault.error = errno;
  }
  if (!ok) {
    // A failure that left no error number reports EIO, and the partly written file is removed.
    if (fault.error == 0) fault.error = EIO;
    RemoveTempFile(path);
  }
  return ok;
}

namespace {

// The whole file; false with what failed and why in `fault`, also for a file shorter than
// a one-bit BMP with its two colours (62 bytes).
bool ReadOneBitFile(const std::string& from, std::vector<uint8_t>& bytes, TempFileFault& fault) {
  errno = 0;
  File in(OpenTempFile(from));
  uint8_t buffer[65536];
  size_t n = 0;
  while (in && (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  // A copy of part of the file would be another picture: a failed read fails the copy.
  if (!in || std::ferror(in.get())) {
    fault = TempFileFault{TempFileStep::kRead, from, errno ? errno : EIO};
    return false;
  }
  // 62 bytes are the 54 header bytes plus two four-byte table entries.
  if (bytes.size() < 62) {
    fault = TempFileFault{TempFileStep::kRead, from, EINVAL};
    return false;
  }
  return true;
}

uint32_t TableEntry(const std::vector<uint8_t>& bytes, size_t index) {
  const size_t at = 54 + 4 * index;
  // Reads a table entry as blue in the low byte, so white is 0xFFFFFF.
  return bytes[at] | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16;
}

}  // namespace

bool WriteRecolouredCopy(const std::string& from, uint32_t rgb, bool invert, std::string& path,
                         TempFileFault& fault) {
  std::vector<uint8_t> bytes;
  if (!ReadOneBitFile(from, bytes, fault)) return false;
  // The first colour-table entry: white becomes the colour in blue-green-red order.
  if (TableEntry(bytes, 0) == 0xFFFFFF) {
    // The table's first slot (blue) gets bits 16 to 23 of `rgb`.
    bytes[54] = uint8_t(rgb >> 16);
    bytes[55] = uint8_t(rgb >> 8);
    bytes[56] = uint8_t(rgb);
    bytes[57] = 0;
  }
  if (invert)
    for (size_t i = 62; i + 4 <= bytes.size(); i += 4)
      for (size_t k = 0; k < 4; ++k) bytes[i + k] = uint8_t(~bytes[i + k]);
  return WriteTempFile(bytes, path, fault);
}

bool WriteStencilCopy(const std::string& from, std::string& path, TempFileFault& fault) {
  std::vector<uint8_t> bytes;
  if (!ReadOneBitFile(from, bytes, fault)) return false;
  path.clear();
  // Only the driver's own one-bit files (their two colours, then the pixels) are stencils.
  const uint32_t offset = bytes[10] | uint32_t(bytes[11]) << 8 | uint32_t(bytes[12]) << 16 | uint32_t(bytes[13]) << 24;
  // Offset 28 holds the bits per pixel. A file that is not one-bit, or whose pixels do not start
  // at 62, yields success with an empty path.
  if (bytes[28] != 1 || bytes[29] != 0 || offset != 62) return true;
  const bool painted[2] = {TableEntry(bytes, 0) != 0xFFFFFF, TableEntry(bytes, 1) != 0xFFFFFF};
  // A file that is already black on white is used as it is, with no copy.
  if (painted[0] && !painted[1] && TableEntry(bytes, 0) == 0) {
    path = from;
    return true;
  }
  // Each pixel becomes 0 (black) where it is painted and 1 (white) where it is not.
  for (size_t i = 62; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    // For example, entry 0 white and entry 1 red invert each byte, so a red bit 1 becomes a black
    // 0.
    bytes[i] = painted[0] ? (painted[1] ? 0x00 : b) : (painted[1] ? uint8_t(~b) : 0xFF);
  }
  // The table becomes black (entry 0) and white (entry 1), with both reserved bytes zero.
  for (size_t k = 0; k < 8; ++k) bytes[54 + k] = k >= 4 && k < 7 ? 0xFF : 0x00;
  return WriteTempFile(bytes, path, fault);
}

}  // namespace printbridge
