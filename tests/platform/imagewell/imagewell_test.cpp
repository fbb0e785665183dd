/*
 * Checks the image loader against generated fixture files. Each test opens a GS_Graphic from a
 * fixture path at 72.0f and may set options on its GS_RasterImage: down-sampling, 16-bit samples,
 * colour conversion or refused pass-through. It then reads samples, alpha or a profile and
 * compares them with known sizes or with another file's decoding. Samples owns each delivery so
 * its buffers are released when it leaves scope. AsRgb turns any decoded layout into 8-bit RGB so
 * that different formats can be compared byte for byte. Each option is set before the read it is
 * meant to change.
 */
#include "imagewell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <vector>

#include "image_fixtures.h"

namespace {

using imagetest::Fixture;
using namespace zugs;

// Owns one delivery and passes it to gl_ReleaseGData on scope exit, so an ASSERT that returns
// early frees the buffers too. The data starts zeroed, so bytes() or alpha() of an untouched
// delivery copies an empty range.
struct Samples {
  GS_GrafData data{};
  ~Samples() { gl_ReleaseGData(&data); }
  // Copies sampleLength bytes into a vector that the caller owns, so comparisons outlive the
  // release in the destructor.
  std::vector<uint8_t> bytes() const { return {data.samples, data.samples + data.sampleLength}; }
  std::vector<uint8_t> alpha() const { return {data.alpha, data.alpha + data.alphaLength}; }
};

// Decoded samples as 8-bit RGB, the colour table applied.
std::vector<uint8_t> AsRgb(const char* name) {
  GS_Graphic graphic(Fixture(name).c_str(), 72.0f);
  EXPECT_TRUE(graphic.Loaded()) << name;
  // Returning empty after a failed load keeps the read from touching an image that is not there;
  // the EXPECT above has already recorded the failure.
  if (!graphic.Loaded()) return {};
  Samples s;
  EXPECT_EQ(graphic.image->ReadConvertedData(&s.data), GR_OK) << name;
  int w = graphic.image->Columns(), h = graphic.image->Rows(), bits = s.data.bitsPerComponent;
  std::vector<uint8_t> rgb;
  // Rows are padded to whole bytes: 40 pixels at 1 bit take (40 + 7) / 8 = 5 bytes, and 40 pixels
  // of 8-bit RGB take (960 + 7) / 8 = 120.
  size_t row = (size_t(w) * bits * (s.data.colorType == CS_RGB ? 3 : 1) + 7) / 8;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // RGB samples are taken one byte per component at x * 3 + c within the row.
      if (s.data.colorType == CS_RGB) {
        for (int c = 0; c < 3; ++c) rgb.push_back(s.data.samples[row * y + x * 3 + c]);
      } else {
        int bit = x * bits;
        // Other layouts pack pixels most significant bit first. At 4 bits, pixel x = 3 starts at
        // bit 12, in byte 1; it is shifted right by 8 - 4 - 4 = 0 and masked with 0xF.
        int v = (s.data.samples[row * y + bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        // An indexed value picks three bytes from the palette. A gray or one-bit value is copied
        // unscaled into all three channels, so one-bit images give 0 or 1.
        for (int c = 0; c < 3; ++c) rgb.push_back(s.data.colorType == CS_INDEXED ? s.data.palette[v * 3 + c] : v);
      }
    }
  }
  return rgb;
}

// Expected header facts for one fixture. They are compared without any samples being read, and
// transparency counts only when hasTransparency() is true.
struct FileFacts {
  const char* name;
  int columns, rows;
  GS_GraphicType type;
  int color_class, cl_space, bits;
  int transparency;  // 0 none, 2 colour key, 3 alpha
};

class ImageFileFacts : public testing::TestWithParam<FileFacts> {};

// Each fixture must load as a raster, so picture.gif, typed GT_UNSUPPORTED, still has to report
// its size and classes.
TEST_P(ImageFileFacts, ReportWhatTheFileHolds) {
  const FileFacts& f = GetParam();
  GS_Graphic graphic(Fixture(f.name).c_str(), 72.0f);
  ASSERT_TRUE(graphic.Loaded()) << graphic.errCode();
  ASSERT_TRUE(graphic.isRaster());
  GS_RasterImage& image = *graphic.image;
  EXPECT_EQ(image.Columns(), f.columns);
  EXPECT_EQ(image.Rows(), f.rows);
  EXPECT_EQ(image.Gtype(), f.type);
  EXPECT_EQ(image.ColorType(), f.color_class);
  EXPECT_EQ(image.ClSpace(), f.cl_space);
  EXPECT_EQ(image.BitsPerComponent(), f.bits);
  EXPECT_EQ(image.hasTransparency() ? image.getTransType() : 0, f.transparency);
}

// lab.tif reports CS_RGB here even though its samples need the conversion option (see
// OtherColourModelsNeedTheConversionOption).
INSTANTIATE_TEST_SUITE_P(
    Files, ImageFileFacts,
    testing::Values(FileFacts{"bmp1.bmp", 40, 24, GT_BMP, CT_ONEBIT, CS_ONEBIT, 1, 0},
                    FileFacts{"bmp1_colored.bmp", 40, 24, GT_BMP, CT_COLOR, CS_INDEXED, 1, 0},
                    FileFacts{"bmp4.bmp", 40, 24, GT_BMP, CT_COLOR, CS_INDEXED, 4, 0},
                    FileFacts{"bmp8_topdown.bmp", 40, 24, GT_BMP, CT_COLOR, CS_INDEXED, 8, 0},
                    FileFacts{"bmp24.bmp", 40, 24, GT_BMP, CT_COLOR, CS_RGB, 8, 0},
                    FileFacts{"bmp32.bmp", 40, 24, GT_BMP, CT_COLOR, CS_RGB, 8, 0},
                    FileFacts{"bmp32_alpha.bmp", 40, 24, GT_BMP, CT_COLOR, CS_RGB, 8, 3},
                    FileFacts{"gray.png", 40, 24, GT_PNG, CT_GRAY, CS_GRAY, 8, 0},
                    FileFacts{"mono.png", 40, 24, GT_PNG, CT_ONEBIT, CS_ONEBIT, 1, 0},
                    FileFacts{"palette.png", 40, 24, GT_PNG, CT_COLOR, CS_INDEXED, 4, 0},
                    FileFacts{"palette_key.png", 40, 24, GT_PNG, CT_COLOR, CS_INDEXED, 4, 2},
                    FileFacts{"key.png", 40, 24, GT_PNG, CT_COLOR, CS_RGB, 8, 2},
                    FileFacts{"alpha.png", 40, 24, GT_PNG, CT_COLOR, CS_RGB, 8, 3},
                    FileFacts{"gray_alpha.png", 40, 24, GT_PNG, CT_GRAY, CS_GRAY, 8, 3},
                    FileFacts{"gray16.png", 40, 24, GT_PNG, CT_GRAY, CS_GRAY, 16, 0},
                    FileFacts{"rgb16.png", 40, 24, GT_PNG, CT_COLOR, CS_RGB, 16, 0},
                    FileFacts{"gray.jpg", 40, 24, GT_JPEG, CT_GRAY, CS_GRAY, 8, 0},
                    FileFacts{"cmyk.jpg", 40, 24, GT_JPEG, CT_COLOR, CS_CMYK, 8, 0},
                    FileFacts{"rgb.tif", 40, 24, GT_TIFF, CT_COLOR, CS_RGB, 8, 0},
                    FileFacts{"cmyk.tif", 40, 24, GT_TIFF, CT_COLOR, CS_CMYK, 8, 0},
                    FileFacts{"mono.tif", 40, 24, GT_TIFF, CT_ONEBIT, CS_ONEBIT, 1, 0},
                    FileFacts{"palette.tif", 40, 24, GT_TIFF, CT_COLOR, CS_INDEXED, 8, 0},
                    FileFacts{"lab.tif", 40, 24, GT_TIFF, CT_COLOR, CS_RGB, 8, 0},
                    FileFacts{"picture.gif", 40, 24, GT_UNSUPPORTED, CT_GRAY, CS_GRAY, 8, 0}),
    [](const auto& info) {
      // gtest parameter names may hold only letters, digits and underscores, so "bmp1.bmp" becomes
      // "bmp1_bmp".
      std::string n = info.param.name;
      for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

// rgb.png is the reference at 40 * 24 * 3 = 2880 bytes. Every listed layout, including top-down
// rows and a colour-keyed PNG, must match it exactly. The indexed files must match one another
// once AsRgb has applied their tables.
TEST(ImageFileDecoding, EveryLosslessLayoutDecodesToTheSamePixels) {
  std::vector<uint8_t> reference = AsRgb("rgb.png");
  ASSERT_EQ(reference.size(), 40u * 24 * 3);
  for (const char* name : {"bmp24.bmp", "bmp24_topdown.bmp", "bmp32.bmp", "rgb.tif", "key.png"}) {
    EXPECT_EQ(AsRgb(name), reference) << name;
  }
  EXPECT_EQ(AsRgb("bmp4.bmp"), AsRgb("palette.png"));
  EXPECT_EQ(AsRgb("palette.tif"), AsRgb("palette.png"));
  EXPECT_EQ(AsRgb("bmp8.bmp"), AsRgb("bmp8_topdown.bmp"));
}

TEST(ImageFileDecoding, OneBitBitmapsKeepTheirBitsAndSayWhichValueIsWhite) {
  GS_Graphic plain(Fixture("bmp1.bmp").c_str(), 72.0f), inverted(Fixture("bmp1_inverted.bmp").c_str(), 72.0f);
  // ZeroIsWhite tells the consumer how to read the unchanged bits: bmp1.bmp does not treat 0 as
  // white, and bmp1_inverted.bmp does.
  EXPECT_FALSE(plain.image->ZeroIsWhite());
  EXPECT_TRUE(inverted.image->ZeroIsWhite());
  Samples s;
  ASSERT_EQ(plain.image->ReadConvertedData(&s.data), GR_OK);
  // Forty one-bit pixels fill 5 bytes per row, and 24 rows give 120 bytes, padded to nothing more
  // than the byte.
  ASSERT_EQ(s.data.sampleLength, 5 * 24);
  // Checkers of 4 pixels: the first row starts 0000 1111 ...
  EXPECT_EQ(s.data.samples[0], 0x0F);
  // Byte 5 * 4 = 20 starts row 4, where the next band of 4-pixel checkers begins with the opposite
  // value.
  EXPECT_EQ(s.data.samples[5 * 4], 0xF0);
}

TEST(ImageFileDecoding, JpegPassesThroughUnlessRefusedOrDownsampled) {
  GS_Graphic graphic(Fixture("rgb.jpg").c_str(), 72.0f);
  Samples s;
  ASSERT_EQ(graphic.image->ReadPassThroughData(&s.data), GR_OK);
  EXPECT_EQ(s.data.compression, COMP_DCT);
  // Pass-through hands out the file's bytes whole and unchanged, with compression marked COMP_DCT,
  // so the delivery must equal the file read from disk.
  EXPECT_EQ(s.bytes(), [] {
    std::string file = pptest::ReadFileBytes(Fixture("rgb.jpg"));
    return std::vector<uint8_t>(file.begin(), file.end());
  }());

  Samples refused;
  // Once DCT pass-through is refused, the same image returns GR_NO_PASSTHROUGH. One buffer serves
  // all three refusals because each call is expected to fail.
  graphic.image->setNoPassThroughOpt(NOPASS_DCT);
  EXPECT_EQ(graphic.image->ReadPassThroughData(&refused.data), GR_NO_PASSTHROUGH);
  GS_Graphic progressive(Fixture("progressive.jpg").c_str(), 72.0f);
  // Refusing only progressive DCT still refuses progressive.jpg.
  progressive.image->setNoPassThroughOpt(NOPASS_PROGRESSIVE_DCT);
  EXPECT_EQ(progressive.image->ReadPassThroughData(&refused.data), GR_NO_PASSTHROUGH);

  GS_Graphic png(Fixture("rgb.png").c_str(), 72.0f);
  // A PNG has no data that can pass through, so it is refused without any option being set.
  EXPECT_EQ(png.image->ReadPassThroughData(&refused.data), GR_NO_PASSTHROUGH);
}

TEST(ImageFileDecoding, AlphaIsDeliveredBesideTheColours) {
  GS_Graphic graphic(Fixture("alpha.png").c_str(), 72.0f);
  Samples s;
  ASSERT_EQ(graphic.image->ReadConvertedData(&s.data), GR_OK);
  // Colours and alpha arrive in separate buffers: 2880 colour bytes, plus one 8-bit alpha byte per
  // pixel, 40 * 24 = 960.
  EXPECT_EQ(s.data.sampleLength, 40 * 24 * 3);
  EXPECT_EQ(s.data.alphaLength, 40 * 24);
  EXPECT_EQ(s.data.alphaBits, 8);
  GS_Graphic bmp(Fixture("bmp32_alpha.bmp").c_str(), 72.0f);
  Samples b;
  ASSERT_EQ(bmp.image->ReadConvertedData(&b.data), GR_OK);
  // bmp32_alpha.bmp holds alpha 0 at its first pixel and 255 at column 39, the last of its first
  // row.
  EXPECT_EQ(b.alpha()[0], 0);
  EXPECT_EQ(b.alpha()[39], 255);
}

TEST(ImageFileDecoding, SixteenBitSamplesStayOnlyWhenAskedFor) {
  GS_Graphic graphic(Fixture("rgb16.png").c_str(), 72.0f);
  Samples reduced, kept;
  ASSERT_EQ(graphic.image->ReadConvertedData(&reduced.data), GR_OK);
  // By default the 16-bit file is reduced to 8 bits, and the result must equal the 8-bit rgb.png
  // byte for byte.
  EXPECT_EQ(reduced.data.bitsPerComponent, 8);
  EXPECT_EQ(reduced.bytes(), AsRgb("rgb.png"));
  // The option affects the next read: 40 * 24 pixels * 3 components * 2 bytes = 5760.
  graphic.image->setBPC16Opt(true);
  ASSERT_EQ(graphic.image->ReadConvertedData(&kept.data), GR_OK);
  EXPECT_EQ(kept.data.bitsPerComponent, 16);
  EXPECT_EQ(kept.data.sampleLength, 40 * 24 * 6);
}

// PDF's indexed images hold at most 256 entries: a table of 16-bit indexes arrives as
// the colours it names, in 16 bits when they are asked for.
TEST(ImageFileDecoding, SixteenBitColourTableIndexesArriveAsTheirColours) {
  // Read through AsRgb at 8 bits, the 16-bit colour table's delivery must equal rgb.png.
  EXPECT_EQ(AsRgb("palette16.tif"), AsRgb("rgb.png"));
  GS_Graphic graphic(Fixture("palette16.tif").c_str(), 72.0f);
  ASSERT_TRUE(graphic.Loaded());
  // The image already reports RGB, not indexed, before any samples are read.
  EXPECT_EQ(graphic.image->ClSpace(), CS_RGB);
  graphic.image->setBPC16Opt(true);
  Samples kept;
  ASSERT_EQ(graphic.image->ReadConvertedData(&kept.data), GR_OK);
  EXPECT_EQ(kept.data.colorType, CS_RGB);
  EXPECT_EQ(kept.data.bitsPerComponent, 16);
  // No palette is handed out. Each 16-bit sample repeats its 8-bit value in both bytes, so 0x7F
  // becomes 0x7F7F, and both bytes are checked against the 8-bit reference.
  EXPECT_EQ(kept.data.paletteEntries, 0);
  ASSERT_EQ(kept.data.sampleLength, 40 * 24 * 6);
  const std::vector<uint8_t> rgb = AsRgb("rgb.png");
  for (size_t i = 0; i < rgb.size(); ++i) {
    ASSERT_EQ(kept.data.samples[i * 2], rgb[i]) << i;
    ASSERT_EQ(kept.data.samples[i * 2 + 1], rgb[i]) << i;
  }
}

// An RGB key is packed as 0xRRGGBB, so red is 0xFF0000, and both members of the pair hold it. An
// indexed key is the table index, here 1.
TEST(ImageFileDecoding, ColourKeysAreThePackedKeyColour) {
  GS_Graphic rgb(Fixture("key.png").c_str(), 72.0f), indexed(Fixture("palette_key.png").c_str(), 72.0f);
  EXPECT_EQ(rgb.image->getTransColor().first, 0xFF0000u);
  EXPECT_EQ(rgb.image->getTransColor().second, 0xFF0000u);
  EXPECT_EQ(indexed.image->getTransColor().first, 1u);
}

TEST(ImageFileDecoding, DownsamplingDeliversTheAskedSizeInEveryMode) {
  for (GSQV_SAMPLINGTYPE type : {GSQV_AVERAGE, GSQV_SUBSAMPLE, GSQV_BILINEAR, GSQV_BICUBIC}) {
    GS_Graphic graphic(Fixture("big.png").c_str(), 72.0f);
    // big.png is 400 by 240. A target that keeps its 400 columns is refused even though its rows
    // shrink, while 100 by 60 is accepted and then reported by Columns and Rows.
    EXPECT_FALSE(graphic.image->gl_setDownsample(400, 100, type));
    ASSERT_TRUE(graphic.image->gl_setDownsample(100, 60, type));
    EXPECT_EQ(graphic.image->Columns(), 100);
    EXPECT_EQ(graphic.image->Rows(), 60);
    Samples s;
    ASSERT_EQ(graphic.image->ReadConvertedData(&s.data), GR_OK);
    ASSERT_EQ(s.data.sampleLength, 100 * 60 * 3);
    // The top-left block is red in every mode.
    EXPECT_GT(s.data.samples[(5 * 100 + 5) * 3], 240) << type;
    EXPECT_LT(s.data.samples[(5 * 100 + 5) * 3 + 1], 15) << type;
  }
}

// Down-sampled by any type but sub-sampling, each delivered pixel is the mean of the
// source pixels under it, each weighted by the area it covers, in samples that can hold
// the mean: a one-bit or a 4-bit checkerboard (which pixels picked at the target's
// centres turn into one of its colours) becomes its mean gray or colour, a ramp keeps
// its ramp, and transparent pixels lend no colour to visible ones.
TEST(ImageFileDecoding, MixedDownsamplingGivesEachPixelTheMeanOfItsArea) {
  // One down-sampling check per case. In the alpha cases, one opaque red pixel and one transparent
  // black pixel merge into one pixel whose alpha is the mean of 255 and 0, rounded to 128, while
  // its colour stays pure red.
  struct Case {
    const char* what;
    std::string path;
    int width, height;
    GSQV_SAMPLINGTYPE type;
    int color_type, bits;
    std::vector<int> pixel;  // a pixel's samples (alpha last where the file has alpha), per column
    // Allowed difference per sample, zero where the mean must be exact.
    int tolerance;
  } cases[] = {
      {"1-bit checkerboard, average", Fixture("checker1.bmp"), 16, 16, GSQV_AVERAGE, CS_GRAY, 8, {128}, 0},
      {"1-bit checkerboard, bilinear", Fixture("checker1.bmp"), 16, 16, GSQV_BILINEAR, CS_GRAY, 8, {128}, 4},
      {"1-bit checkerboard, bicubic", Fixture("checker1.bmp"), 16, 16, GSQV_BICUBIC, CS_GRAY, 8, {128}, 8},
      // Picked pixels keep the source's samples, and here all fall on black.
      {"1-bit checkerboard, sub-sampled", Fixture("checker1.bmp"), 16, 16, GSQV_SUBSAMPLE, CS_ONEBIT, 1, {0}, 0},
      {"4-bit checkerboard, average", Fixture("checker4.bmp"), 16, 16, GSQV_AVERAGE, CS_RGB, 8, {112, 48, 112}, 0},
      {"4-bit checkerboard, bicubic", Fixture("checker4.bmp"), 16, 16, GSQV_BICUBIC, CS_RGB, 8, {112, 48, 112}, 6},
      // Each target pixel covers four source columns: 4 * (4i + 1.5).
      {"8-bit gray table ramp", Fixture("ramp8.bmp"), 16, 1, GSQV_AVERAGE, CS_GRAY, 8,
       {6, 22, 38, 54, 70, 86, 102, 118, 134, 150, 166, 182, 198, 214, 230, 246}, 0},
      // Three pixels into two: each takes one and a half, (0 + 90 / 2) / 1.5 and (90 / 2 + 255) / 1.5.
      {"3 pixels into 2", Fixture("steps.bmp"), 2, 1, GSQV_AVERAGE, CS_RGB, 8, {30, 30, 30, 200, 200, 200}, 0},
      {"opaque red beside transparent black, by rows", Fixture("alpha_edge.bmp"), 1, 1, GSQV_AVERAGE, CS_RGB, 8,
       {255, 0, 0, 128}, 0},
      {"opaque red beside transparent black, whole", Fixture("alpha_edge.png"), 1, 1, GSQV_AVERAGE, CS_RGB, 8,
       {255, 0, 0, 128}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GS_Graphic graphic(c.path.c_str(), 72.0f);
    ASSERT_TRUE(graphic.Loaded());
    ASSERT_TRUE(graphic.image->gl_setDownsample(c.width, c.height, c.type));
    Samples s;
    ASSERT_EQ(graphic.image->ReadConvertedData(&s.data), GR_OK);
    EXPECT_EQ(s.data.colorType, c.color_type);
    EXPECT_EQ(s.data.bitsPerComponent, c.bits);
    // No palette comes back even from indexed sources, because the mean of several entries may not
    // be in the table.
    EXPECT_EQ(s.data.paletteLength, 0);
    const bool alpha = s.data.alphaLength > 0;
    // stride counts the colour samples given, alpha excluded. For {128} with one channel, one
    // column is given and then repeats across all 16.
    const int channels = c.color_type == CS_RGB ? 3 : 1, stride = int(c.pixel.size()) - (alpha ? 1 : 0);
    // The pixel's samples repeat along the row when they are given for one column.
    const int columns_given = stride / channels;
    // Rows are padded to whole bytes: 16 one-bit samples take (16 + 7) / 8 = 2 bytes, and 16 RGB
    // pixels at 8 bits take 48.
    const size_t row = (size_t(c.width) * size_t(channels) * size_t(c.bits) + 7) / 8;
    ASSERT_EQ(size_t(s.data.sampleLength), row * size_t(c.height));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // The ramp gives 16 columns, so given equals x; a checkerboard gives one column, so given
        // is 0 for every x.
        const int given = x % columns_given;
        for (int k = 0; k < channels; ++k) {
          const size_t i = size_t(x) * size_t(channels) + size_t(k);
          const int bit = int(i) * c.bits;
          // Eight-bit samples are read by index; narrower ones are unpacked most significant bit
          // first, as in AsRgb.
          const int got = c.bits == 8 ? s.data.samples[row * size_t(y) + i]
                                      : (s.data.samples[row * size_t(y) + size_t(bit / 8)] >> (8 - c.bits - bit % 8)) &
                                            ((1 << c.bits) - 1);
          EXPECT_NEAR(got, c.pixel[size_t(given * channels + k)], c.tolerance) << x << "," << y << " sample " << k;
        }
        // Alpha is one byte per pixel with no row padding, checked against the value given after
        // the colours.
        if (alpha) EXPECT_EQ(int(s.data.alpha[size_t(y) * size_t(c.width) + size_t(x)]), c.pixel.back());
        // HasFailure counts every earlier failure in the test, so the first bad pixel also ends
        // the cases still to come.
        if (HasFailure()) return;
      }
  }
}

TEST(ImageFileDecoding, EmbeddedProfilesAreHandedOut) {
  for (const char* name : {"icc.png", "icc.jpg"}) {
    GS_Graphic graphic(Fixture(name).c_str(), 72.0f);
    tag_CPBlockTD profile{};
    ASSERT_EQ(graphic.image->ReadColorProfileData(&profile), GR_OK);
    ASSERT_GT(profile.size, 128) << name;
    // An ICC profile has a 128-byte header with the signature "acsp" at offset 36, which separates
    // a real profile from stray bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(profile.data) + 36, 4), "acsp") << name;
    gl_ReleaseColorProfileData(profile);
    // The release must leave the caller's data pointer null.
    EXPECT_EQ(profile.data, nullptr);
  }
  GS_Graphic plain(Fixture("rgb.png").c_str(), 72.0f);
  tag_CPBlockTD none{};
  // The return value goes unchecked; a file without a profile need only report a size of 0.
  plain.image->ReadColorProfileData(&none);
  EXPECT_EQ(none.size, 0);
}

TEST(ImageFileDecoding, UnreadableFilesAreNotLoaded) {
  // A missing file, a text file and an empty path must each fail the load and set a nonzero
  // errCode.
  for (const std::string& path : {Fixture("missing.png"), Fixture("not_an_image.txt"), std::string()}) {
    GS_Graphic graphic(path.c_str(), 72.0f);
    EXPECT_FALSE(graphic.Loaded()) << path;
    EXPECT_NE(graphic.errCode(), 0);
  }
  // A truncated PNG fails inside libpng without escaping.
  std::string png = pptest::ReadFileBytes(Fixture("rgb.png"));
  pptest::TempDir dir;
  FILE* f = std::fopen(dir.file("cut.png").c_str(), "wb");
  // Only the first half of rgb.png is written, so the decode runs out of data partway through.
  std::fwrite(png.data(), 1, png.size() / 2, f);
  std::fclose(f);
  GS_Graphic cut(dir.file("cut.png").c_str(), 72.0f);
  EXPECT_FALSE(cut.Loaded());
}

TEST(ImageFileDecoding, OtherColourModelsNeedTheConversionOption) {
  GS_Graphic graphic(Fixture("lab.tif").c_str(), 72.0f);
  Samples refused, converted;
  // lab.tif loads, but a converted read is refused until conversion from SRC_CS_OTHER to
  // DST_CS_RGB is set.
  EXPECT_NE(graphic.image->ReadConvertedData(&refused.data), GR_OK);
  graphic.image->setCSConvOpt(SRC_CS_OTHER, DST_CS_RGB);
  ASSERT_EQ(graphic.image->ReadConvertedData(&converted.data), GR_OK);
  EXPECT_EQ(converted.data.colorType, CS_RGB);
}

}  // namespace

namespace {

// Files whose headers promise more than their data holds: each is refused at load or
// at delivery, before a buffer of the promised size is made.
TEST(HostileImageFiles, PromisedSizesBeyondTheDataAreRefused) {
  // Each file may fail at load, with a nonzero errCode, or at delivery, with GR_FAILED and no
  // samples buffer. Setting the conversion option first means a colour model refusal cannot be
  // what fails the read.
  for (const char* name : {"huge.png", "huge_cut.jpg", "cut.jpg", "huge_planar.tif", "short_planar.tif",
                           "short_contig.tif"}) {
    GS_Graphic graphic(Fixture(name).c_str(), 72.0f);
    if (!graphic.Loaded()) {
      EXPECT_NE(graphic.errCode(), 0) << name;
      continue;
    }
    graphic.image->setCSConvOpt(SRC_CS_OTHER, DST_CS_RGB);
    Samples s;
    EXPECT_EQ(graphic.image->ReadConvertedData(&s.data), GR_FAILED) << name;
    EXPECT_EQ(s.data.samples, nullptr) << name;
  }
}

TEST(HostileImageFiles, PlanarStripsThatHoldTheirRowsLoad) {
  GS_Graphic graphic(Fixture("whole_planar.tif").c_str(), 72.0f);
  ASSERT_TRUE(graphic.Loaded());
  graphic.image->setCSConvOpt(SRC_CS_OTHER, DST_CS_RGB);
  Samples s;
  ASSERT_EQ(graphic.image->ReadConvertedData(&s.data), GR_OK);
  // 64 * 64 * 3 = 12288 bytes, interleaved from the separate planes.
  EXPECT_EQ(s.data.sampleLength, 64 * 64 * 3);
  EXPECT_EQ(s.bytes()[3], 1);  // pixel 1: sample 1 of each plane
}

TEST(HostileImageFiles, UndecodedFormatsDeliverNothingEvenDownsampled) {
  GS_Graphic graphic(Fixture("header_only.gif").c_str(), 72.0f);
  ASSERT_TRUE(graphic.Loaded());
  EXPECT_EQ(graphic.image->Columns(), 40);
  // Down-sampling the GIF's 40 columns is accepted, yet neither samples nor alpha are then
  // delivered.
  EXPECT_TRUE(graphic.image->gl_setDownsample(10, 6, GSQV_AVERAGE));
  Samples samples, alpha;
  EXPECT_EQ(graphic.image->ReadConvertedData(&samples.data), GR_FAILED);
  EXPECT_EQ(graphic.image->ReadAlphaData(&alpha.data), GR_FAILED);
}

TEST(HostileImageFiles, FactsAreReadWithoutTheSamples) {
  struct Case {
    const char* name;
    int columns, rows;
    bool transparency;
  };
  for (const Case& c : {Case{"big.png", 400, 240, false}, Case{"big.jpg", 400, 240, false},
                        Case{"alpha.png", 40, 24, true}, Case{"rgb.tif", 40, 24, false},
                        Case{"lab.tif", 40, 24, false}, Case{"bmp32_alpha.bmp", 40, 24, true}}) {
    // LOAD_FACTS reads size and transparency only, so a later sample read must fail with
    // GR_FAILED.
    GS_Graphic graphic(Fixture(c.name).c_str(), 72.0f, LOAD_FACTS);
    ASSERT_TRUE(graphic.Loaded()) << c.name;
    EXPECT_EQ(graphic.image->Columns(), c.columns) << c.name;
    EXPECT_EQ(graphic.image->Rows(), c.rows) << c.name;
    EXPECT_EQ(graphic.image->hasTransparency(), c.transparency) << c.name;
    Samples s;
    EXPECT_EQ(graphic.image->ReadConvertedData(&s.data), GR_FAILED) << c.name;
  }
  // huge.png is refused even when only its facts are read, so its size check happens at load and
  // not only at delivery.
  GS_Graphic huge(Fixture("huge.png").c_str(), 72.0f, LOAD_FACTS);
  EXPECT_FALSE(huge.Loaded());
}

// A BMP file's rows are read from the file when they are asked for: strips of rows join to
// what the whole delivery gives, the alpha alone among them, and only at full size.
TEST(BmpRowsOnDemand, StripsOfRowsJoinToTheWholeDelivery) {
  for (const char* name : {"bmp1.bmp", "bmp1_colored.bmp", "bmp4.bmp", "bmp8_topdown.bmp", "bmp24.bmp",
                           "bmp24_topdown.bmp", "bmp32.bmp", "bmp32_alpha.bmp"}) {
    SCOPED_TRACE(name);
    GS_Graphic graphic(Fixture(name).c_str(), 72.0f);
    ASSERT_TRUE(graphic.Loaded());
    GS_RasterImage& image = *graphic.image;
    // At full size every listed BMP layout offers its rows on demand.
    ASSERT_TRUE(image.RowsReadable());
    Samples whole, alpha;
    ASSERT_EQ(image.ReadConvertedData(&whole.data), GR_OK);
    std::vector<uint8_t> joined, joined_alpha, alpha_alone;
    // Strips of 5 rows: 24 rows give starts 0, 5, 10, 15 and 20, and the last strip holds min(5,
    // 4) = 4 rows.
    for (int first = 0; first < image.Rows(); first += 5) {
      const int count = std::min(5, image.Rows() - first);
      Samples strip, alpha_strip;
      // false asks for colour rows. Each strip must repeat the whole delivery's depth, colour type
      // and palette, or the joined bytes would not be comparable.
      ASSERT_EQ(image.ReadConvertedRows(first, count, false, &strip.data), GR_OK);
      EXPECT_EQ(strip.data.bitsPerComponent, whole.data.bitsPerComponent);
      EXPECT_EQ(strip.data.colorType, whole.data.colorType);
      EXPECT_EQ(std::vector<uint8_t>(strip.data.palette, strip.data.palette + strip.data.paletteLength),
                std::vector<uint8_t>(whole.data.palette, whole.data.palette + whole.data.paletteLength));
      const auto bytes = strip.bytes(), values = strip.alpha();
      joined.insert(joined.end(), bytes.begin(), bytes.end());
      joined_alpha.insert(joined_alpha.end(), values.begin(), values.end());
      if (image.hasTransparency()) {
        // true asks for the alpha rows alone, which arrive in samples rather than in alpha.
        ASSERT_EQ(image.ReadConvertedRows(first, count, true, &alpha_strip.data), GR_OK);
        const auto alone = alpha_strip.bytes();
        alpha_alone.insert(alpha_alone.end(), alone.begin(), alone.end());
      }
    }
    EXPECT_EQ(joined, whole.bytes());
    EXPECT_EQ(joined_alpha, whole.alpha());
    if (image.hasTransparency()) {
      ASSERT_EQ(image.ReadAlphaData(&alpha.data), GR_OK);
      EXPECT_EQ(alpha.bytes(), whole.alpha());
      EXPECT_EQ(alpha_alone, whole.alpha());
    }
    Samples refused;
    // A strip running past the last row, 23 plus 2, fails, and so does one starting at -1.
    EXPECT_EQ(image.ReadConvertedRows(image.Rows() - 1, 2, false, &refused.data), GR_FAILED);
    EXPECT_EQ(image.ReadConvertedRows(-1, 1, false, &refused.data), GR_FAILED);
    // Once down-sampled, the image stops offering rows on demand and any strip read fails.
    image.gl_setDownsample(20, 12, GSQV_AVERAGE);
    EXPECT_FALSE(image.RowsReadable());
    EXPECT_EQ(image.ReadConvertedRows(0, 1, false, &refused.data), GR_FAILED);
  }
}

// Down-sampled, a BMP file read a few rows at a time gives the samples and alpha of the
// same pixels read whole from another file, in every sampling mode.
TEST(BmpRowsOnDemand, DownsampledRowsAreThoseOfTheWholePicture) {
  struct Pair {
    const char* bmp;
    const char* twin;
  };
  // Each BMP is paired with a file of the same pixels in another format.
  for (const Pair& p : {Pair{"bmp24.bmp", "rgb.tif"}, Pair{"bmp24_topdown.bmp", "rgb.png"},
                        Pair{"bmp32_alpha.bmp", "bmp32_alpha_twin.png"}}) {
    for (GSQV_SAMPLINGTYPE type : {GSQV_AVERAGE, GSQV_SUBSAMPLE, GSQV_BILINEAR, GSQV_BICUBIC}) {
      SCOPED_TRACE(std::string(p.bmp) + " mode " + std::to_string(int(type)));
      GS_Graphic bmp(Fixture(p.bmp).c_str(), 72.0f), twin(Fixture(p.twin).c_str(), 72.0f);
      ASSERT_TRUE(bmp.Loaded() && twin.Loaded());
      // Neither 40 nor 24 divides evenly by 17 or 9, so the target pixels straddle source rows and
      // columns.
      ASSERT_TRUE(bmp.image->gl_setDownsample(17, 9, type));
      ASSERT_TRUE(twin.image->gl_setDownsample(17, 9, type));
      Samples a, b;
      ASSERT_EQ(bmp.image->ReadConvertedData(&a.data), GR_OK);
      ASSERT_EQ(twin.image->ReadConvertedData(&b.data), GR_OK);
      // 17 * 9 * 3 = 459 colour bytes.
      EXPECT_EQ(a.bytes().size(), 17u * 9 * 3);
      EXPECT_EQ(a.bytes(), b.bytes());
      EXPECT_EQ(a.alpha(), b.alpha());
    }
  }
}

// The file stays open until its rows are delivered: one cut short meanwhile fails the
// delivery instead of handing out rows it no longer holds.
TEST(BmpRowsOnDemand, AFileCutShortAfterItsLoadFailsTheDelivery) {
  pptest::TempDir dir;
  const std::string path = dir.file("cut.bmp");
  std::filesystem::copy_file(Fixture("bmp24.bmp"), path);
  GS_Graphic graphic(path.c_str(), 72.0f);
  ASSERT_TRUE(graphic.Loaded());
  // 200 bytes is far short of the 54-byte header plus 24 rows of 120 bytes, so the load has
  // succeeded but no delivery can be completed.
  std::filesystem::resize_file(path, 200);
  Samples samples, rows;
  EXPECT_EQ(graphic.image->ReadConvertedData(&samples.data), GR_FAILED);
  EXPECT_EQ(samples.data.samples, nullptr);
  // A strip covering all 24 rows must fail as well.
  EXPECT_EQ(graphic.image->ReadConvertedRows(0, 24, false, &rows.data), GR_FAILED);
}

}  // namespace
