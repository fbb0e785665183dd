/*
 * Reads page rectangles through the source, resolving references at each level, and combines them:
 * the CropBox and the bleed, trim and art boxes are clamped into the MediaBox, and /Rotate is
 * reduced to a multiple of 90.
 */
#include "page_boxes.h"

#include <algorithm>
#include <cmath>

namespace FOLIANT {

namespace {

void ClipTo(Box& b, const Box& to) {
  // Clamping each edge can flatten a box lying outside the media: x 700..800 in 0..612 becomes
  // 612..612.
  b.x1 = std::clamp(b.x1, to.x1, to.x2);
  b.x2 = std::clamp(b.x2, to.x1, to.x2);
  b.y1 = std::clamp(b.y1, to.y1, to.y2);
  b.y2 = std::clamp(b.y2, to.y1, to.y2);
}

}  // namespace

bool ReadBox(CSourFile& source, const PdfObject& value, Box& box) {
  const PdfObject array = source.Resolve(value);
  if (array.kind != ObjKind::kArray || array.array->size() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    const PdfObject n = source.Resolve(array.array->at(std::size_t(i)));
    if (!n.IsNumber() || !std::isfinite(n.Number())) return false;
    v[i] = n.Number();
  }
  box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return true;
}

PageBoxes ComputePageBoxes(CSourFile& source, const PageInfo& page) {
  PageBoxes result;
  // A MediaBox that is there but is no rectangle leaves the read fault the page is
  // refused for; a missing one is US Letter, as viewers draw it.
  Box media{0, 0, 612, 792};
  PdfObject media_box;
  const char* key = page.dict().Get("MediaBox").IsNull() ? "inherited /MediaBox" : "/MediaBox";
  // Require records the read fault for a malformed value; a null result keeps the Letter default.
  if (source.Require(page.media_box(), CSourFile::Want::kRectangle, page.id, key, media_box) && !media_box.IsNull())
    ReadBox(source, media_box, media);
  Box crop = media;
  if (ReadBox(source, page.crop_box(), crop)) {
    result.has_crop = true;
    ClipTo(crop, media);
  }
  result.boxes[0] = media;
  result.boxes[1] = crop;
  static const char* const kOwnBoxes[] = {"BleedBox", "TrimBox", "ArtBox"};
  for (int i = 0; i < 3; ++i) {
    Box b = crop;
    if (ReadBox(source, page.dict().Get(kOwnBoxes[i]), b)) ClipTo(b, media);
    result.boxes[2 + i] = b;
  }
  const PdfObject rotate = source.Resolve(page.rotate());
  if (rotate.IsNumber() && std::isfinite(rotate.Number()) && std::fabs(rotate.Number()) < 1e9) {
    // The rotation is rounded and reduced into 0..359, and kept only as a multiple of 90: -90
    // becomes 270, 45 becomes 0.
    int r = int(std::lround(rotate.Number())) % 360;
    if (r < 0) r += 360;
    result.rotate = r % 90 == 0 ? r : 0;
  }
  return result;
}

}  // namespace FOLIANT
