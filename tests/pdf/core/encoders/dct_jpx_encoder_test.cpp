/*
 * Tests the JPEG (DCT) and JPX encoders and DctStripWriter. The encoders' output is read back with
 * pdfimages and compared, within a tolerance, with the same samples stored uncoded. Bad parameters
 * must return the right error and leave the output empty. Further tests check the JPX
 * quality-to-rate table, that file size falls with JPX quality, and that strip-wise DCT writing
 * gives exactly the bytes of one whole-image call. Picture makes deterministic samples and Params
 * fills EncoderParams for every test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/encoders/dct_encoder.h"
#include "core/encoders/jpx_encoder.h"
#include "image_readback.h"
#include "pdf_check.h"
#include "temp_dir.h"

namespace docforge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A smooth test picture: gradients with a soft disc, `components` samples per pixel.
Bytes Picture(int width, int height, int components) {
  // Samples are interleaved per pixel, row by row, so a pixel's components lie together.
  Bytes samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - width / 2.0, dy = y - height / 2.0;
      // The disc has radius width / 3 around the centre.
      const bool disc = dx * dx + dy * dy < (width * width) / 9.0;
      for (int c = 0; c < components; ++c) {
        // Component 0 ramps with x, component 1 with y and component 2 with x + y at half scale,
        // all in integer maths: width 64 and x = 32 give 32 * 255 / 64 = 127.
        int v = c == 0 ? x * 255 / width : c == 1 ? y * 255 / height : (x + y) * 127 / (width + height);
        // A fourth component stays at a flat 40, and the disc leaves it uninverted.
        if (c == 3) v = 40;
        if (disc && c < 3) v = 255 - v;
        samples.push_back(std::uint8_t(v));
      }
    }
  }
  return samples;
}

EncoderParams Params(EncoderCode code, int width, int height, int components, int quality) {
  EncoderParams p;
  p.code = code;
  p.columns = width;
  p.rows = height;
  p.components = components;
  p.quality = quality;
  return p;
}

const char* ColorSpaceName(int components) {
  // Any count other than 1 or 3 maps to /DeviceCMYK.
  return components == 1 ? "/DeviceGray" : components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
}

struct Case {
  const char* filter;
  EncoderCode code;
  int width, height, components, quality;
  const char* listing;  // pdfimages -list: width height color comp bpc enc
  double tolerance;     // mean absolute difference per sample
};

TEST(DctJpxEncoderTest, ReadersSeeTheEncodedPictureWithinTolerance) {
  // JPX at quality 100 must read back with zero difference; quality 0 DCT is allowed a mean error
  // of 40.
  const Case cases[] = {
      {"DCTDecode", EncoderCode::kDct, 64, 48, 1, 90, "64 48 gray 1 8 jpeg", 3},
      {"DCTDecode", EncoderCode::kDct, 61, 37, 3, 75, "61 37 rgb 3 8 jpeg", 10},
      {"DCTDecode", EncoderCode::kDct, 40, 40, 3, 0, "40 40 rgb 3 8 jpeg", 40},
      {"DCTDecode", EncoderCode::kDct, 32, 24, 4, 95, "32 24 cmyk 4 8 jpeg", 6},
      {"JPXDecode", EncoderCode::kJpx, 64, 48, 1, 100, "64 48 gray 1 8 jpx", 0},
      {"JPXDecode", EncoderCode::kJpx, 61, 37, 3, 100, "61 37 rgb 3 8 jpx", 0},
      {"JPXDecode", EncoderCode::kJpx, 80, 60, 3, 90, "80 60 rgb 3 8 jpx", 8},
      {"JPXDecode", EncoderCode::kJpx, 3, 2, 1, 50, "3 2 gray 1 8 jpx", 60},
  };
  // One file of the encoded pictures and one of the same samples unencoded: the reader's
  // own view of the unencoded samples is the reference, so that its colour conversion
  // (CMYK to RGB) does not count as a difference.
  std::vector<pptest::ImageXObject> encoded, raw;
  std::vector<std::string> listing;
  for (const Case& c : cases) {
    const Bytes samples = Picture(c.width, c.height, c.components);
    ByteBuffer out;
    const EncoderParams params = Params(c.code, c.width, c.height, c.components, c.quality);
    // ASSERT stops the test at the first encode that fails, so no PDF is built from partial
    // output.
    ASSERT_EQ(c.code == EncoderCode::kDct ? DctEncode(samples, params, out) : JpxEncode(samples, params, out),
              kEncoderOk)
        << c.listing;
    std::string entries = std::string("/BitsPerComponent 8 /Filter /") + c.filter;
    // Only DCT images get a /ColorSpace entry; JPX images are written without one.
    if (c.code == EncoderCode::kDct) entries += std::string(" /ColorSpace ") + ColorSpaceName(c.components);
    encoded.push_back({c.width, c.height, entries, std::string(out.bytes().begin(), out.bytes().end())});
    // The reference image has no /Filter, so the reader sees the samples exactly as Picture made
    // them.
    raw.push_back({c.width, c.height, std::string("/BitsPerComponent 8 /ColorSpace ") + ColorSpaceName(c.components),
                   std::string(samples.begin(), samples.end())});
    listing.push_back(c.listing);
  }
  // Each PDF needs its own folder because PdfimagesPngFiles returns every file in
  // workDir/pdfimages; a shared folder would mix both PDFs' images.
  pptest::TempDir encodedDir, rawDir;
  const std::string encodedPath = encodedDir.file("encoded.pdf");
  const std::string rawPath = rawDir.file("raw.pdf");
  pptest::WriteImagesPdf(encodedPath, encoded);
  pptest::WriteImagesPdf(rawPath, raw);
  pptest::ExpectValidPdf(encodedPath);
  pptest::ExpectValidPdf(rawPath);
  // Each listing line must match the case's width, height, colour, components, bits and encoding
  // in page order.
  EXPECT_EQ(pptest::PdfimagesListing(encodedPath), listing);

  const auto decodedFiles = pptest::PdfimagesPngFiles(encodedPath, encodedDir.path());
  const auto expectedFiles = pptest::PdfimagesPngFiles(rawPath, rawDir.path());
  ASSERT_EQ(decodedFiles.size(), std::size(cases));
  ASSERT_EQ(expectedFiles.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Four-component images are read as RGB like three-component ones, so both sides go through
    // the reader's same conversion.
    const int channels = c.components == 1 ? 1 : 3;
    EXPECT_LE(pptest::MeanDifference(pptest::ReadPng(decodedFiles[i], channels),
                                     pptest::ReadPng(expectedFiles[i], channels)),
              c.tolerance)
        << c.listing << " quality " << c.quality;
  }
}

TEST(DctJpxEncoderTest, RefusesWhatTheyCannotEncode) {
  // 300 bytes cover 10 × 10 × 3 but not 10 × 11 × 3 = 330, which makes the rows-11 cases too
  // short.
  const Bytes samples(100 * 3, 0x80);
  const struct {
    EncoderParams params;
    int expected;
  } cases[] = {
      {Params(EncoderCode::kDct, 0, 10, 1, 75), kEncoderJpegFailed},
      {Params(EncoderCode::kDct, 10, 10, 2, 75), kEncoderJpegFailed},
      {Params(EncoderCode::kDct, 10, 11, 3, 75), kEncoderJpegFailed},  // samples too short
      {Params(EncoderCode::kDct, 10, 10, 3, 75), kEncoderOk},
      {Params(EncoderCode::kJpx, 10, 10, 4, 75), kEncoderJpxFailed},
      {Params(EncoderCode::kJpx, 10, 10, 1, 101), kEncoderJpxFailed},
      {Params(EncoderCode::kJpx, 10, 10, 1, -1), kEncoderJpxFailed},
      {Params(EncoderCode::kJpx, 10, 11, 3, 75), kEncoderJpxFailed},
      {Params(EncoderCode::kJpx, 10, 10, 3, 75), kEncoderOk},
  };
  for (const auto& c : cases) {
    ByteBuffer out;
    const int result = c.params.code == EncoderCode::kDct ? DctEncode(samples, c.params, out)
                                                          : JpxEncode(samples, c.params, out);
    EXPECT_EQ(result, c.expected) << "components " << c.params.components << " quality "
                                  << c.params.quality << " rows " << c.params.rows;
    // A refused encode must leave the output buffer empty.
    if (result != kEncoderOk) {
      EXPECT_EQ(out.length(), 0u);
    }
  }
}

TEST(DctJpxEncoderTest, JpxRateFollowsTheQualityBands) {
  const struct {
    int quality;
    double rate;
  } cases[] = {{100, 1.0}, {101, 1.0}, {-1, 1.0}, {99, 0.1},    {85, 0.1},    {84, 0.05},
               {75, 0.05}, {74, 0.033}, {65, 0.033}, {64, 0.025}, {55, 0.025}, {54, 0.01},
               {45, 0.01}, {44, 0.005}, {35, 0.005}, {34, 0.0033}, {25, 0.0033}, {24, 0.0025},
               {15, 0.0025}, {14, 0.001}, {0, 0.001}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(JpxRateForQuality(c.quality), c.rate) << c.quality;
}

TEST(DctJpxEncoderTest, LowerJpxQualityGivesSmallerFiles) {
  const Bytes samples = Picture(128, 128, 3);
  // Starting at SIZE_MAX lets the first size pass, so each later size is compared with the one
  // before it.
  std::size_t previous = SIZE_MAX;
  for (int quality : {100, 90, 50, 10}) {
    ByteBuffer out;
    ASSERT_EQ(JpxEncode(samples, Params(EncoderCode::kJpx, 128, 128, 3, quality), out), kEncoderOk);
    EXPECT_LT(out.length(), previous) << quality;
    previous = out.length();
  }
}

// Written a strip at a time, the JPEG is the bytes of the whole image encoded at once,
// whatever the strips; a strip past the image or a finish before its last row fails.
TEST(DctStripWriterTest, StripsOfAnySizeGiveTheBytesOfTheWholeImage) {
  struct Case {
    int width, height, components, quality;
  };
  for (const Case& c : {Case{100, 70, 3, 80}, Case{33, 17, 1, 60}, Case{40, 24, 4, 95}}) {
    const Bytes samples = Picture(c.width, c.height, c.components);
    const EncoderParams params = Params(EncoderCode::kDct, c.width, c.height, c.components, c.quality);
    ByteBuffer whole;
    ASSERT_EQ(DctEncode(samples, params, whole), kEncoderOk);
    // Bytes per row, for example 100 × 3 = 300.
    const size_t row = size_t(c.width) * size_t(c.components);
    // Strip heights of 1, 7 and the whole image; 7 does not divide 17 or 24, so a short final
    // strip is tested.
    for (int strip : {1, 7, c.height}) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", strips of " + std::to_string(strip));
      DctStripWriter writer;
      ASSERT_EQ(writer.Start(params), kEncoderOk);
      for (int first = 0; first < c.height; first += strip)
        ASSERT_EQ(writer.Write(samples.data() + row * size_t(first), std::min(strip, c.height - first)), kEncoderOk);
      ByteBuffer out;
      ASSERT_EQ(writer.Finish(out), kEncoderOk);
      EXPECT_EQ(Bytes(out.bytes().begin(), out.bytes().end()), Bytes(whole.bytes().begin(), whole.bytes().end()));
    }
  }
  const Bytes samples = Picture(16, 8, 3);
  DctStripWriter past, early, refused;
  ASSERT_EQ(past.Start(Params(EncoderCode::kDct, 16, 8, 3, 80)), kEncoderOk);
  // Nine rows into an 8-row image must fail.
  EXPECT_EQ(past.Write(samples.data(), 9), kEncoderJpegFailed);
  ASSERT_EQ(early.Start(Params(EncoderCode::kDct, 16, 8, 3, 80)), kEncoderOk);
  ASSERT_EQ(early.Write(samples.data(), 4), kEncoderOk);
  ByteBuffer out;
  // Finishing after only 4 of 8 rows fails, and nothing is written to the output.
  EXPECT_EQ(early.Finish(out), kEncoderJpegFailed);
  EXPECT_EQ(out.length(), 0u);
  // Two components are refused at Start, and a Write after the refused Start fails too.
  EXPECT_EQ(refused.Start(Params(EncoderCode::kDct, 16, 8, 2, 80)), kEncoderJpegFailed);
  EXPECT_EQ(refused.Write(samples.data(), 1), kEncoderJpegFailed);
}

}  // namespace
}  // namespace docforge
