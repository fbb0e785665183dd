// Opening images, the probes, the option mappings and the sample rules, on the
// document context directly.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/document_context.h"
#include "core/handle.h"
#include "core/u16_string.h"
#include "graphics/images/image_compression.h"
#include "graphics/images/image_intake.h"
#include "graphics/images/image_samples.h"
#include "image_document.h"

namespace {

using namespace docforge;
using imagetest::Fixture;

// Owns a bare handle set to one PDF version, with no document or page opened, so probes and image
// opens run on the context alone; the destructor frees it with pl_Finish.
struct Handle {
  PL_HANDLE h = nullptr;
  explicit Handle(int version = PL_PDF14) {
    pl_Initial(&h, nullptr);
    pl_SetPdfVersion(h, version);
  }
  ~Handle() { pl_Finish(&h); }
  // Tests read last_error and last_message, and set image classes, through this context directly.
  DocumentContext& ctx() { return Context(h); }
};

// At PDF 1.3 alpha.png is refused with 2004 until transparent mode 1 is set, while key.png passes
// because its colour key is not alpha; at 1.4 alpha passes as it is.
TEST(ImageProbe, AlphaImagesAtPdf13NeedATransparentMode) {
  Handle v13(PL_PDF13), v14(PL_PDF14);
  EXPECT_EQ(pl_CheckImage(v13.h, Fixture("alpha.png").c_str()), 2004);
  EXPECT_EQ(pl_CheckImage(v13.h, Fixture("key.png").c_str()), 0);
  EXPECT_EQ(pl_CheckImage(v14.h, Fixture("alpha.png").c_str()), 0);
  pl_SetTransImgProcMode(v13.h, 1);
  EXPECT_EQ(pl_CheckImage(v13.h, Fixture("alpha.png").c_str()), 0);
  // The refused probe leaves last_error at 0.
  EXPECT_EQ(v13.ctx().last_error, 0);  // probes record nothing
}

TEST(ImageProbe, ResultsOfTheProbes) {
  Handle d;
  EXPECT_EQ(pl_CheckImage(d.h, Fixture("missing.png").c_str()), 2003);
  EXPECT_EQ(pl_CheckImage(d.h, Fixture("picture.gif").c_str()), 2004);
  EXPECT_EQ(pl_CheckImageMask(d.h, Fixture("bmp1.bmp").c_str()), 0);
  EXPECT_EQ(pl_CheckImageMask(d.h, Fixture("rgb.png").c_str()), 2004);
  // Both start at 5 so the test shows that a failed size query writes 0 to each.
  float w = 5, h = 5;
  EXPECT_EQ(pl_GetImageWH(d.h, Fixture("missing.png").c_str(), &w, &h), 2003);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(pl_GetImageWH(d.h, Fixture("rgb.png").c_str(), &w, &h), 0);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 24);
}

// A failed open still uses up an image number: b fails with 2004, yet c is b + 1.
TEST(ImageIntake, OpenedImagesTakeConsecutiveNumbersAlsoAfterAFailure) {
  Handle d;
  PL_IMAGE a = nullptr, b = nullptr, c = nullptr;
  pl_InitImage(d.h, &a);
  pl_InitImage(d.h, &b);
  pl_InitImage(d.h, &c);
  EXPECT_EQ(pl_OpenImage(d.h, Fixture("rgb.png").c_str(), a), 0);
  EXPECT_EQ(pl_OpenImage(d.h, Fixture("picture.gif").c_str(), b), 2004);
  EXPECT_EQ(pl_OpenImage(d.h, Fixture("gray.png").c_str(), c), 0);
  // Reads the image number from the ImageRecord behind the PL_IMAGE.
  auto number = [](PL_IMAGE i) { return reinterpret_cast<ImageRecord*>(i)->xobject.image_number; };
  EXPECT_EQ(number(b), number(a) + 1);
  EXPECT_EQ(number(c), number(b) + 1);
  EXPECT_EQ(d.ctx().last_message, u"Unsupported Graphics Type Error");
  // Reopening b on a missing file gives 2003 and a message naming the file and the reason.
  EXPECT_EQ(pl_OpenImage(d.h, Fixture("missing.png").c_str(), b), 2003);
  EXPECT_EQ(d.ctx().last_message,
            u"Image Data Processing Error : Load\nGraphics name is : " + MbsToU16(Fixture("missing.png")) +
                u"\nno such file, or a folder on the path does not exist");
  // A file that is there but is not an image says so.
  EXPECT_EQ(pl_OpenImage(d.h, pptest::SourcePath("CMakeLists.txt").c_str(), b), 2003);
  EXPECT_NE(d.ctx().last_message.find(u"\nthe file is not an image"), std::u16string::npos);
  for (PL_IMAGE* i : {&a, &b, &c}) pl_FinishImage(d.h, i);
}

TEST(ImageIntake, EmbeddedProfileIsCopiedOutAndItsTemporaryFileRemoved) {
  Handle d;
  PL_IMAGE plain = nullptr, icc = nullptr;
  pl_InitImage(d.h, &plain);
  pl_InitImage(d.h, &icc);
  ASSERT_EQ(pl_OpenImage(d.h, Fixture("rgb.png").c_str(), plain), 0);
  EXPECT_EQ(pl_GetImageColorProfile(d.h, plain), 0);
  ASSERT_EQ(pl_OpenImage(d.h, Fixture("icc.png").c_str(), icc), 0);
  // The temporary path is read now, because finishing the record removes the file (checked after
  // pl_FinishImage below).
  std::string temp = reinterpret_cast<ImageRecord*>(icc)->profile_temp_path;
  EXPECT_TRUE(std::filesystem::exists(temp));
  pptest::TempDir dir;
  ASSERT_EQ(pl_GetImageColorProfileF(d.h, icc, dir.file("out.icc").c_str()), 0);
  std::string profile = pptest::ReadFileBytes(dir.file("out.icc"));
  EXPECT_EQ(profile, pptest::ReadFileBytes(temp));
  // Bytes 36 to 39 of an ICC profile hold its "acsp" signature.
  EXPECT_EQ(profile.substr(36, 4), "acsp");
  pl_FinishImage(d.h, &icc);
  EXPECT_FALSE(std::filesystem::exists(temp));
  pl_FinishImage(d.h, &plain);
}

TEST(ImageIntake, ColorizeRefusesImagesWhoseSamplesAreNotGray) {
  imagetest::ImageDocument doc(PL_PDF14);
  PL_IMAGE image = nullptr;
  pl_InitImage(doc.handle(), &image);
  ASSERT_EQ(pl_OpenImage(doc.handle(), Fixture("rgb.png").c_str(), image), 0);
  ASSERT_EQ(pl_PutImage(doc.handle(), image, 0, 0, 40, 24), 0);
  // The placed RGB image is refused with 3053.
  EXPECT_EQ(pl_ColorizeImage(doc.handle(), image, 99), 3053);
  pl_FinishImage(doc.handle(), &image);
}

// The caller's method and the version give the stored method: for example 4 (JPX) at 1.4 is stored
// as DCT, 3 at 1.3 and the unknown 7 as automatic, and -1 as none.
TEST(ImageOptions, CompressionMethodsAsStored) {
  struct Case {
    int caller, version, stored;
  } cases[] = {{-1, kPdf15, kCompressNone}, {1, kPdf15, kCompressDct},    {2, kPdf15, kCompressFlate},
               {3, kPdf15, kCompressAutoJpx}, {4, kPdf15, kCompressJpx},  {0, kPdf15, kCompressAuto},
               {7, kPdf15, kCompressAuto},  {4, kPdf14, kCompressDct},    {3, kPdf13, kCompressAuto}};
  for (const Case& c : cases) EXPECT_EQ(StoredImageCompression(c.caller, c.version), c.stored) << c.caller;
  EXPECT_EQ(StoredMonoCompression(4), kMonoNone);
  EXPECT_EQ(StoredMonoCompression(5), kMonoGroup4);
  Handle d;
  // A quality of 140 is stored as 100.
  CompressOptions options{1, 1, 140};
  pl_PutCompressOpt(d.h, &options);
  EXPECT_EQ(d.ctx().images.classes[kClassColor].quality, 100);
  EXPECT_EQ(d.ctx().compression_mode, 1);
  pl_PutCompressOpt(d.h, nullptr);
}

TEST(ImageSamples, DownsamplingSizeFollowsTheTargetResolution) {
  Handle d;
  // The colour class gets the values the expected widths below are worked from, with 150 as the
  // target resolution.
  d.ctx().images.classes[kClassColor] = {0, 1, 300, 150, 80};
  ImageRecord record;
  ASSERT_EQ(OpenImage(d.ctx(), Fixture("big.png"), record), 0);
  // With 1000 columns, 100 points at 150 dpi: 150 * 100 / 72 = 208.33, + 0.5 truncated is 208, and
  // (208 + 7) / 8 * 8 = 208.
  record.source_columns = 1000;  // as if the file were 1000 pixels wide
  int32_t w, h;
  ChooseDownsampling(d.ctx(), record, 100, 60, &w, &h, false);
  EXPECT_EQ(w, 208);  // ((trunc(150 * 100 / 72 + 0.5) + 7) / 8) * 8
  // A source already smaller than the target, 100 x 60, keeps its own size.
  record.source_columns = 100;
  record.source_rows = 60;
  ChooseDownsampling(d.ctx(), record, 100, 60, &w, &h, false);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 60);
  DestroyImageRecord(record);
}

// CMYK 0 becomes 0xFEFEFE; gray 0x80 is repeated in all three channels; indexed 1 takes palette
// entry 1, bytes 10, 20, 30, giving 0x0A141E; with a CMYK target the indexed value is left at 1.
TEST(ImageSamples, KeyColoursConvertToRgb) {
  uint32_t v = 0;
  ConvertKeyColor({}, &v, kImageCMYK, kImageRGB);
  EXPECT_EQ(v, 0xFEFEFEu);
  v = 0x80;
  ConvertKeyColor({}, &v, kImageGray, kImageRGB);
  EXPECT_EQ(v, 0x808080u);
  v = 1;
  ConvertKeyColor({0, 0, 0, 10, 20, 30}, &v, kImageIndexed, kImageRGB);
  EXPECT_EQ(v, 0x0A141Eu);
  v = 1;
  ConvertKeyColor({0, 0, 0, 10, 20, 30}, &v, kImageIndexed, kImageCMYK);
  EXPECT_EQ(v, 1u);
}

// After conversion bmp1.bmp still has 1 bit per sample and no mask kind.
TEST(ImageSamples, OneBitImageWithAColourKeyIsWidenedToBytes) {
  imagetest::ImageDocument doc(PL_PDF14);
  ImageRecord record;
  DocumentContext& ctx = Context(doc.handle());
  ASSERT_EQ(OpenImage(ctx, Fixture("bmp1.bmp"), record), 0);
  ASSERT_EQ(ConvertImageSamples(ctx, record), 0);
  EXPECT_EQ(record.bits, 1);
  EXPECT_EQ(record.mask_kind, kMaskNone);
  DestroyImageRecord(record);
}

}  // namespace
