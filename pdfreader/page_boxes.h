// A page's five boxes as viewers take them: the MediaBox (612 x 792 when it is missing;
// one that is there but malformed is the source's read fault), the CropBox clipped to
// it, and the bleed, trim and art boxes falling back to the CropBox; every box
// normalised so that x1 <= x2 and y1 <= y2.
#pragma once

#include "source_file.h"

namespace FOLIANT {

struct Box {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct PageBoxes {
  Box boxes[5];  // media, crop, bleed, trim, art
  bool has_crop = false;
  int rotate = 0;  // 0, 90, 180 or 270
};

// Reads a box value (an array of four numbers, possibly through references).
bool ReadBox(CSourFile& source, const PdfObject& value, Box& box);
// The boxes and rotation of `page`; a malformed MediaBox leaves the source's read fault.
PageBoxes ComputePageBoxes(CSourFile& source, const PageInfo& page);

}  // namespace FOLIANT
