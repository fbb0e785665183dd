// One raster image from pl_InitImage to pl_FinishImage: what its file says, the samples
// as they will be written and the masks it needs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object_writer.h"
#include "core/content_target.h"
#include "core/image_document_state.h"
#include "imagewell.h"

namespace docforge {

// The colour of the samples as they will be written.
enum ImageColorKind : int32_t {
  kImageGray = 0,
  kImageRGB = 1,
  kImageCMYK = 2,
  kImageCalGray = 3,
  kImageCalRGB = 4,
  kImageLab = 5,
  kImageIndexed = 7,  // indexes into an RGB colour table
};

enum MaskKind : int32_t {
  kMaskNone = 0,
  kMaskStencil = 1,   // the record is itself a stencil mask
  kMaskSoft = 2,      // the record is a soft mask being written
  kMaskColorKey = 3,  // /Mask array
  kMaskFile = 4,      // /Mask reference to a separate stencil mask file
  kMaskAlpha = 5,     // /SMask from the alpha channel
};

struct ImageRecord {
  std::string path;
  int32_t color_kind = kImageGray;
  XObjectEntry xobject;
  int32_t quality = 80;
  bool zero_is_white = false;
  int32_t graphic_type = zugs::GT_UNSUPPORTED;
  FilterList filters;  // encodings already applied, in order
  int32_t rgb_order = 0;
  int32_t bits = 0;
  int32_t predictor = 1;
  std::vector<float> white_point, black_point;
  std::vector<int32_t> range;
  std::vector<uint8_t> samples;
  // The samples (the alpha alone for a soft mask) are read from the image library a strip
  // at a time as they are encoded, never held whole: `samples` stays empty until then.
  bool rows_pending = false;
  bool rows_alpha = false;
  int32_t palette_entries = 0;
  std::vector<uint8_t> palette;  // RGB triples
  int32_t pass_result = 0;
  bool must_write = false;
  int32_t mask_kind = kMaskNone;
  std::array<uint8_t, 8> key_ranges{};
  ObjectRef soft_mask;
  bool soft_mask_written = false;
  std::string mask_path;
  ObjectRef mask;
  bool mask_written = false;
  bool stencil = false;
  int32_t colorize_id = 0;
  std::string profile_temp_path;
  int32_t embedded_profile = 0;
  std::unique_ptr<zugs::GS_Graphic> graphic;
  int32_t columns = 0, rows = 0;
  int32_t source_columns = 0, source_rows = 0;  // the file's size, before down-sampling
  int32_t image_class = kClassColor;
  bool opened = false;  // the last open succeeded; only then may the image be placed

  zugs::GS_RasterImage* raster() const { return graphic ? graphic->image : nullptr; }
};

}  // namespace docforge
