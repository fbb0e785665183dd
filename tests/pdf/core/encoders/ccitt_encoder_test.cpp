/*
 * Tests the CCITT fax encoder in three ways: change finding on single rows, hand-checked bit
 * patterns for one-dimensional (K 0) and Group 4 (K -1) coding, and a round trip through two
 * independent PDF readers. Each bitmap is built by MakeBitmap from a predicate that says which
 * pixels are black, then coded through Encode. For the round trip, ImageCases supplies the images
 * and FaxCase entries point into that vector, so it must outlive ExpectDecodersAgree. That
 * function packs every case into one PDF and compares each pixel read back with Bitmap::Black.
 */
#include "core/encoders/ccitt_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image_readback.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 1-bit image, rows padded to whole bytes; a set bit is white.
struct Bitmap {
  int width;
  int height;
  Bytes bits;
  int stride() const { return (width + 7) / 8; }
  // The pixel's byte is x / 8 within row y, and its bit counts from the most significant end, so x
  // = 9 reads byte 1 shifted right by 6; a zero bit means black.
  bool Black(int x, int y) const { return ((bits[y * stride() + x / 8] >> (7 - x % 8)) & 1) == 0; }
};

Bitmap MakeBitmap(int width, int height, const std::function<bool(int, int)>& black) {
  // Every byte starts as 0xFF, so pixels the predicate leaves alone are white and the padding bits
  // of a row's last byte stay set; width 12 gives stride 2 with 4 padding bits per row.
  Bitmap b{width, height, Bytes(std::size_t((width + 7) / 8) * height, 0xFF)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Clears the same bit that Black reads, using the mask 0x80 >> (x % 8).
      if (black(x, y)) b.bits[y * b.stride() + x / 8] &= std::uint8_t(~(0x80 >> (x % 8)));
    }
  }
  return b;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function returning a
// value; on failure, whatever the buffer holds is still returned and the caller's comparison
// fails.
Bytes Encode(const Bitmap& bitmap, int k, int byteAlign = 0) {
  EncoderParams params;
  params.code = EncoderCode::kCcittFax;
  params.columns = bitmap.width;
  params.rows = bitmap.height;
  params.k = k;
  params.byteAlign = byteAlign;
  ByteBuffer out;
  EXPECT_EQ(CcittFaxEncode(bitmap.bits, params, out), kEncoderOk);
  return Bytes(out.bytes().begin(), out.bytes().end());
}

// A change is an x whose colour differs from the pixel before it, with an imaginary white pixel to
// the left of x = 0: black 0–2, white 3–8, black 9, white 10–11 gives 0, 3, 9, 10.
TEST(CcittEncoderTest, FindsChangesFromAnImaginaryWhitePixel) {
  std::vector<int> changes;
  const Bitmap startsBlack = MakeBitmap(12, 1, [](int x, int) { return x < 3 || x == 9; });
  FindRowChanges(startsBlack.bits.data(), 12, changes);
  EXPECT_EQ(changes, (std::vector<int>{0, 3, 9, 10}));
  const Bitmap white = MakeBitmap(20, 1, [](int, int) { return false; });
  // The vector still holds the first row's changes here, so the empty result shows FindRowChanges
  // replaces its contents rather than appending.
  FindRowChanges(white.bits.data(), 20, changes);
  EXPECT_TRUE(changes.empty());
}

// With K 0 each row is coded alone as alternating white and black runs, starting with white, and
// the bits are packed most significant first.
TEST(CcittEncoderTest, OneDimensionalCodesFollowTheModifiedHuffmanTables) {
  // A white row of 8: the white run code 10011, padded with zero bits.
  EXPECT_EQ(Encode(MakeBitmap(8, 1, [](int, int) { return false; }), 0), (Bytes{0x98}));
  // A row starting black: white run 0 (00110101), then black run 1 (010).
  EXPECT_EQ(Encode(MakeBitmap(1, 1, [](int, int) { return true; }), 0), (Bytes{0x35, 0x40}));
  // A white run of 2561: make-up 2560 (000000011111) and white 1 (000111).
  EXPECT_EQ(Encode(MakeBitmap(2561, 1, [](int, int) { return false; }), 0),
            (Bytes{0x01, 0xF1, 0xC0}));
}

// The first row codes as V0, so the reference above row 0 is taken as all white. Without
// alignment, 2 bits plus the 24-bit end mark make 26 bits, which pad out to 4 bytes.
TEST(CcittEncoderTest, GroupFourRowEqualToTheRowAboveCodesAsVerticalZero) {
  // Two white rows: V0 each (1), then EOFB (000000000001 twice).
  EXPECT_EQ(Encode(MakeBitmap(8, 2, [](int, int) { return false; }), -1),
            (Bytes{0xC0, 0x04, 0x00, 0x40}));
  // With byte alignment every row is padded: 10000000 10000000, then EOFB.
  EXPECT_EQ(Encode(MakeBitmap(8, 2, [](int, int) { return false; }), -1, 1),
            (Bytes{0x80, 0x80, 0x00, 0x10, 0x01}));
}

TEST(CcittEncoderTest, GroupFourCodesHorizontalModeWhenPassingLeadsNowhere) {
  // The reference row's changes (2, 4, 6, 8) all lie left of the black run at 20 of the
  // second row: the coder writes horizontal mode (001) at once instead of pass modes.
  const Bitmap bitmap = MakeBitmap(32, 2, [](int x, int y) {
    // Row 0 is black at 2–3 and 6–7; row 1 is black only at 20–23.
    return y == 0 ? (x >= 2 && x < 4) || (x >= 6 && x < 8) : (x >= 20 && x < 24);
  });
  const Bytes coded = Encode(bitmap, -1);
  // Row 1: horizontal W2 B2 (001 0111 11), horizontal W2 B2, V0 (1); 19 bits. Row 2 begins
  // at bit 19 with 001.
  ASSERT_GE(coded.size(), 3u);
  // The first 24 coded bits as one number, with the first bit highest.
  const std::uint32_t head = coded[0] << 16 | coded[1] << 8 | coded[2];
  // Dropping the low 5 bits leaves the 19 bits of row 0.
  EXPECT_EQ(head >> 5, 0b0010111110010111111u) << std::hex << head;
  // Bits 19–21 of the stream lie at bit positions 4–2 of head.
  EXPECT_EQ((head >> 2) & 7, 0b001u) << std::hex << head;
}

struct ImageCase {
  const char* name;
  Bitmap bitmap;
};

std::vector<ImageCase> ImageCases() {
  // The fixed seed makes the noise images, and so any failing pixel positions, the same on every
  // run.
  std::mt19937 random(3);
  // Each pixel is black when a draw from 0–99 falls below percentBlack. The draws are stored first
  // and captured by value, so the predicate only looks them up.
  auto noise = [&random](int width, int height, int percentBlack) {
    std::vector<bool> black(std::size_t(width) * height);
    for (std::size_t i = 0; i < black.size(); ++i) black[i] = int(random() % 100) < percentBlack;
    return MakeBitmap(width, height, [black, width](int x, int y) { return bool(black[y * width + x]); });
  };
  std::vector<ImageCase> cases;
  cases.push_back({"width 1", noise(1, 40, 50)});
  cases.push_back({"width 7", noise(7, 30, 40)});
  // Runs longer than 2560 need make-up codes: row 0 has every third pixel black, and even rows add
  // a black span from 2601 to 5399.
  cases.push_back({"width 6000", MakeBitmap(6000, 12, [](int x, int y) {
                     return (x / (1 + y * 7)) % 3 == 0 || (x > 2600 && x < 5400 && y % 2 == 0);
                   })});
  // Row y starts with y + 1 black pixels, so every row begins with a white run of 0.
  cases.push_back({"rows starting black", MakeBitmap(40, 20, [](int x, int y) { return x < y + 1; })});
  cases.push_back({"checkerboard 1", MakeBitmap(33, 17, [](int x, int y) { return (x + y) % 2 == 0; })});
  cases.push_back({"checkerboard 8", MakeBitmap(64, 64, [](int x, int y) { return (x / 8 + y / 8) % 2; })});
  cases.push_back({"all black", MakeBitmap(100, 5, [](int, int) { return true; })});
  cases.push_back({"all white", MakeBitmap(100, 5, [](int, int) { return false; })});
  cases.push_back({"sparse noise", noise(300, 60, 3)});
  cases.push_back({"dense noise", noise(129, 50, 80)});
  // Row 0 is one black run from 0 to 2898, far longer than 2560; later rows shift both ends
  // inward.
  cases.push_back({"long runs", MakeBitmap(3000, 8, [](int x, int y) { return x >= 5 * y && x < 2900 - y; })});
  return cases;
}

// Holds a pointer rather than a copy, so the bitmap it points at must stay alive and unmoved while
// the case is used.
struct FaxCase {
  std::string name;
  const Bitmap* bitmap;
  int k;
  int byteAlign;
};

// Every pixel read back by poppler and by mupdf equals the source. All cases go into one
// file, a page per image, so the readers run once.
void ExpectDecodersAgree(const std::vector<FaxCase>& cases) {
  std::vector<pptest::ImageXObject> images;
  for (const FaxCase& c : cases) {
    const Bytes coded = Encode(*c.bitmap, c.k, c.byteAlign);
    // DecodeParms must repeat the K, width and height given to the encoder; /EncodedByteAlign is
    // added only when rows were padded.
    std::string params = "/K " + std::to_string(c.k) + " /Columns " + std::to_string(c.bitmap->width) +
                         " /Rows " + std::to_string(c.bitmap->height);
    if (c.byteAlign) params += " /EncodedByteAlign true";
    // Without /BlackIs1, CCITTFaxDecode reads 0 bits as black, which is the same convention Bitmap
    // uses.
    images.push_back({c.bitmap->width, c.bitmap->height,
                      "/BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                      "/DecodeParms << " + params + " >>",
                      std::string(coded.begin(), coded.end())});
  }
  pptest::TempDir dir;
  const std::string path = dir.file("fax.pdf");
  pptest::WriteImagesPdf(path, images);
  pptest::ExpectValidPdf(path);
  // Both readers extract one-channel rasters. Index i must be case i: images and pages are added
  // in case order, so page order and object-number order agree.
  for (const auto& [reader, rasters] :
       {std::pair{"pdfimages", pptest::ExtractAllWithPdfimages(path, dir.path(), 1)},
        std::pair{"mutool", pptest::ExtractAllWithMutool(path, dir.path(), 1)}}) {
    ASSERT_EQ(rasters.size(), cases.size()) << reader;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Bitmap& bitmap = *cases[i].bitmap;
      const pptest::Raster& raster = rasters[i];
      SCOPED_TRACE(std::string(reader) + ": " + cases[i].name);
      ASSERT_EQ(raster.width, bitmap.width);
      ASSERT_EQ(raster.height, bitmap.height);
      int wrong = 0;
      for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
          // Samples below 128 count as black.
          const bool black = raster.pixels[std::size_t(y) * bitmap.width + x] < 128;
          // Every wrong pixel is counted, but only the first three are reported.
          if (black != bitmap.Black(x, y) && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Every image is coded both as K 0 and K -1, and one extra bitmap is also coded byte-aligned both
// ways.
TEST(CcittEncoderTest, IndependentDecodersReadEveryImageBackPixelForPixel) {
  const std::vector<ImageCase> images = ImageCases();
  // A width of 50 is not a whole number of bytes, so row padding is exercised under alignment.
  const Bitmap aligned = MakeBitmap(50, 9, [](int x, int y) { return (x * y) % 7 < 3; });
  std::vector<FaxCase> cases;
  for (const ImageCase& c : images) {
    for (int k : {0, -1}) cases.push_back({std::string(c.name) + " K " + std::to_string(k), &c.bitmap, k, 0});
  }
  for (int k : {0, -1}) cases.push_back({"byte-aligned K " + std::to_string(k), &aligned, k, 1});
  ExpectDecodersAgree(cases);
}

// Only one byte of samples is given for two rows of 8. The output matching an all-0xFF input shows
// the missing second row is coded as white.
TEST(CcittEncoderTest, MissingSampleBytesCountAsWhite) {
  EncoderParams params;
  params.columns = 8;
  params.rows = 2;
  ByteBuffer shortInput, fullInput;
  const Bytes half = {0xFF};
  const Bytes full = {0xFF, 0xFF};
  EXPECT_EQ(CcittFaxEncode(half, params, shortInput), kEncoderOk);
  EXPECT_EQ(CcittFaxEncode(full, params, fullInput), kEncoderOk);
  EXPECT_EQ(Bytes(shortInput.bytes().begin(), shortInput.bytes().end()),
            Bytes(fullInput.bytes().begin(), fullInput.bytes().end()));
}

}  // namespace
}  // namespace docforge
