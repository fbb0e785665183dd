// An image file (BMP, PNG, JPEG, TIFF, GIF, told apart by their first bytes) loaded for
// its facts and for its samples, delivered as docforge asks for them: converted, passed
// through, alpha, profile, down-sampled and, where rows are read on demand, in strips,
// which must join to the whole delivery.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagewell.h"
#include "support/fuzz_file.h"

using namespace zugs;

namespace {

// Down-sampled when `sampling` is given: to about a third, in that type.
void Deliver(GS_RasterImage& image, const GSQV_SAMPLINGTYPE* sampling) {
  image.setCSConvOpt(SRC_CS_OTHER, DST_CS_RGB);
  image.setCSConvOpt(SRC_CS_INDEXED_ALPHA, DST_CS_RGB);
  if (sampling) image.gl_setDownsample(image.Columns() / 3 + 1, image.Rows() / 3 + 1, *sampling);
  GS_GrafData data{};
  image.ReadPassThroughData(&data);
  gl_ReleaseGData(&data);
  data = {};
  image.ReadConvertedData(&data);
  gl_ReleaseGData(&data);
  data = {};
  image.ReadAlphaData(&data);
  gl_ReleaseGData(&data);
  if (image.RowsReadable()) {
    GS_GrafData whole{};
    const bool read = image.ReadConvertedData(&whole) == GR_OK;
    std::vector<uint8_t> samples, alpha;
    for (int first = 0; read && first < image.Rows(); first += 7) {
      GS_GrafData strip{};
      if (image.ReadConvertedRows(first, std::min(7, image.Rows() - first), false, &strip) != GR_OK) __builtin_trap();
      samples.insert(samples.end(), strip.samples, strip.samples + strip.sampleLength);
      alpha.insert(alpha.end(), strip.alpha, strip.alpha + strip.alphaLength);
      gl_ReleaseGData(&strip);
    }
    if (read && (samples.size() != size_t(whole.sampleLength) || alpha.size() != size_t(whole.alphaLength) ||
                 (!samples.empty() && std::memcmp(samples.data(), whole.samples, samples.size()) != 0) ||
                 (!alpha.empty() && std::memcmp(alpha.data(), whole.alpha, alpha.size()) != 0)))
      __builtin_trap();
    gl_ReleaseGData(&whole);
  }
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
    Deliver(*facts.image, nullptr);
  }
  GS_Graphic graphic(path.c_str(), 72.0f);
  if (graphic.image) {
    graphic.image->setBPC16Opt(size % 2 == 0);
    // Every type, the mixing ones widening one-bit and indexed samples.
    const GSQV_SAMPLINGTYPE types[] = {GSQV_AVERAGE, GSQV_SUBSAMPLE, GSQV_BILINEAR, GSQV_BICUBIC};
    Deliver(*graphic.image, size % 3 == 0 ? &types[size / 3 % 4] : nullptr);
  }
  return 0;
}
