// Document-level options the structure writers read: information texts, viewer
// preferences, page labels and the open action.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/content_target.h"

namespace docforge {

// PDF 1.3, 1.4 (the default) or 1.5; gates features throughout the writer.
enum VersionLevel : int32_t { kPdf13 = 0, kPdf14 = 1, kPdf15 = 2 };

struct DocumentInfo {
  std::u16string author, creator, title, subject, keywords;  // up to 501 units each
  std::string creation_date, mod_date;                       // PDF date form
};

struct ViewerPreferences {
  int32_t flags = 0;  // 1 HideToolbar, 2 HideMenubar, 4 HideWindowUI, 8 FitWindow,
                      // 16 CenterWindow, 32 DisplayDocTitle
  int32_t non_full_screen_mode = 0;  // 1 UseOutlines, 2 UseThumbs, 3 UseOC
  int32_t direction = 0;             // 1 R2L
  int32_t view_area = 0, view_clip = 0, print_area = 0, print_clip = 0;  // box numbers 0-4
  bool Any() const {
    return flags || non_full_screen_mode || direction || view_area || view_clip || print_area ||
           print_clip;
  }
};

struct PageLabelRange {
  int32_t first_page = 0;
  int32_t style = 0;  // 0 none, 1 D, 2 R, 3 r, 4 A, 5 a
  std::u16string prefix;  // up to 128 units
  int32_t start = 1;
};
inline constexpr size_t kPageLabelPrefixMax = 128;

// A destination; the largest float stands for null.
struct Destination {
  ObjectRef page;
  int32_t kind = 0;  // 1 XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR, 6 FitB, 7 FitBH, 8 FitBV
  std::array<float, 4> coords{};
  int32_t page_number = 0;  // 1-based
  bool remote = false;
};


}  // namespace docforge
