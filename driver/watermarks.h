// The watermark (a picture, the first page of a PDF file or a text, under or over the
// page's content) and the page header lines that the job's settings add to every page.
#pragma once
#include <string>

#include "job_settings.h"

namespace printbridge {

struct PDEV;

// The watermark step of a page's begin (under) or end (over): 0 or a code.
int DrawWatermarks(PDEV* pdev, float W, float H, const JobSettings& settings);
int DrawFileWatermark(PDEV* pdev, float W, float H, const JobSettings& settings);
int DrawTextWatermark(PDEV* pdev, float W, float H, const JobSettings& settings);
// The header lines at the page's top-left corner; false when a line failed.
bool DrawPageHeaderText(PDEV* pdev, float W, float H);
int DrawTextLine(PDEV* pdev, std::u16string_view text, float x, float y, float width);

// Where a watermark of scaled size iw x ih goes on a W x H page by the alignment flags.
struct WatermarkPlace {
  float x = 0, y = 0;
};
WatermarkPlace AlignWatermark(const JobSettings& s, float W, float H, float iw, float ih);

}  // namespace printbridge
