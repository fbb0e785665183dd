// An image file (BMP, PNG, JPEG, TIFF, GIF, told apart by their first bytes) loaded for
// its facts and for its samples, delivered as docforge asks for them: converted, passed
// through, alpha, profile and down-sampled.
#include <cstddef>
#include <cstdint>

#include "imagewell.h"
#include "support/fuzz_file.h"

using namespace zugs;

namespace {

void Deliver(GS_RasterImage& image, bool downsample) {
  image.setCSConvOpt(SRC_CS_OTHER, DST_CS_RGB);
  image.setCSConvOpt(SRC_CS_INDEXED_ALPHA, DST_CS_RGB);
  if (downsample) image.gl_setDownsample(image.Columns() / 3 + 1, image.Rows() / 3 + 1, GSQV_BICUBIC);
  GS_GrafData data{};
  image.ReadPassThroughData(&data);
  gl_ReleaseGData(&data);
  data = {};
  image.ReadConvertedData(&data);
  gl_ReleaseGData(&data);
  data = {};
  image.ReadAlphaData(&data);
  gl_ReleaseGData(&data);
  tag_CPBlockTD profile{};
  image.ReadColorProfileData(&profile);
  gl_ReleaseColorProfileData(profile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzzsupport::WriteInput(data, size, ".img");
  GS_Graphic facts(path.c_str(), 72.0f, LOAD_FACTS);
  if (facts.image) {
    facts.image->hasTransparency();
    Deliver(*facts.image, false);
  }
  GS_Graphic graphic(path.c_str(), 72.0f);
  if (graphic.image) {
    graphic.image->setBPC16Opt(size % 2 == 0);
    Deliver(*graphic.image, size % 3 == 0);
  }
  return 0;
}
