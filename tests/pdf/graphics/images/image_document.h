// A PDF written through the flat interface for image tests: options first, then pages
// on which images are placed in a grid of cells, each cell remembered for the render
// comparison.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "docforge.h"
#include "image_fixtures.h"
#include "process.h"
#include "temp_dir.h"

namespace imagetest {

inline constexpr float kPageWidth = 400, kPageHeight = 200;
inline constexpr int kCellWidth = 48, kCellHeight = 32, kColumnsPerRow = 8;

struct Placement {
  std::string file;
  int left = 0, top = 0;  // in render pixels at 72 dpi
  int result = 0;
};

class ImageDocument {
 public:
  explicit ImageDocument(int version, const std::function<void(PL_HANDLE)>& options = {})
      : path_(dir_.file("images.pdf")) {
    pl_Initial(&handle_, nullptr);
    pl_SetPdfVersion(handle_, version);
    if (options) options(handle_);
    pl_OpenPdf(handle_, path_.c_str(), 0, kPageWidth, kPageHeight);
    pl_CreatePages(handle_);
    pl_CreatePage(handle_);
    pl_SetPagePaper(handle_, kPageWidth, kPageHeight);
  }
  ~ImageDocument() {
    if (handle_) pl_Finish(&handle_);
  }

  PL_HANDLE handle() const { return handle_; }

  // Opens, places at one point per pixel in the next cell, closes and frees; the first
  // failing call's code.
  int Place(const std::string& name) {
    Placement p;
    p.file = Fixture(name);
    p.left = (next_ % kColumnsPerRow) * kCellWidth + 4;
    p.top = (next_ / kColumnsPerRow) * kCellHeight + 4;
    ++next_;
    float w = 0, h = 0;
    PL_IMAGE image = nullptr;
    p.result = pl_GetImageWH(handle_, p.file.c_str(), &w, &h);
    if (!p.result) p.result = pl_InitImage(handle_, &image);
    if (!p.result) p.result = pl_OpenImage(handle_, p.file.c_str(), image);
    if (!p.result) p.result = pl_PutImage(handle_, image, float(p.left), kPageHeight - p.top - h, w, h);
    if (!p.result) p.result = pl_CloseImage(handle_, image);
    pl_FinishImage(handle_, &image);
    placements_.push_back(p);
    return p.result;
  }
  void NewPage() {
    pl_ClosePage(handle_, 0);
    pl_CreatePage(handle_);
    pl_SetPagePaper(handle_, kPageWidth, kPageHeight);
  }
  // Closes the document; its path.
  const std::string& Finish() {
    pl_ClosePage(handle_, 0);
    pl_ClosePages(handle_);
    close_result_ = pl_ClosePdf(handle_);
    pl_Finish(&handle_);
    handle_ = nullptr;
    // PP_KEEP_PDF=folder keeps a copy of every document for a look by hand.
    if (const char* keep = std::getenv("PP_KEEP_PDF")) {
      pptest::RunCommand({"cp", path_, std::string(keep) + "/" + std::to_string(++kept_count()) + ".pdf"});
    }
    return path_;
  }
  static int& kept_count() {
    static int count = 0;
    return count;
  }
  int close_result() const { return close_result_; }
  const std::vector<Placement>& placements() const { return placements_; }
  const pptest::TempDir& dir() const { return dir_; }

 private:
  pptest::TempDir dir_;
  std::string path_;
  PL_HANDLE handle_ = nullptr;
  int next_ = 0;
  int close_result_ = -1;
  std::vector<Placement> placements_;
};

// The fields of each `pdfimages -list` row: page num type width height color comp bpc enc
// interp object ...
inline std::vector<std::vector<std::string>> ImageList(const std::string& pdf) {
  auto r = pptest::RunCommand({"pdfimages", "-list", pdf});
  std::vector<std::vector<std::string>> rows;
  size_t line_start = 0;
  int line = 0;
  while (line_start < r.out.size()) {
    size_t end = r.out.find('\n', line_start);
    if (end == std::string::npos) end = r.out.size();
    std::string text = r.out.substr(line_start, end - line_start);
    line_start = end + 1;
    if (line++ < 2) continue;  // header and rule
    std::vector<std::string> f;
    size_t at = 0;
    while (at < text.size()) {
      size_t s = text.find_first_not_of(' ', at);
      if (s == std::string::npos) break;
      size_t e = text.find(' ', s);
      if (e == std::string::npos) e = text.size();
      f.push_back(text.substr(s, e - s));
      at = e;
    }
    if (f.size() >= 11) rows.push_back(f);
  }
  return rows;
}

// "type enc color comp bpc objN" of each image, in the order drawn.
inline std::vector<std::string> ImageRows(const std::string& pdf) {
  std::vector<std::string> rows;
  for (const auto& f : ImageList(pdf)) rows.push_back(f[2] + " " + f[8] + " " + f[5] + " " + f[6] + " " + f[7] + " obj" + f[10]);
  return rows;
}

// "WxH" of each image, in the order drawn.
inline std::vector<std::string> ImageSizes(const std::string& pdf) {
  std::vector<std::string> sizes;
  for (const auto& f : ImageList(pdf)) sizes.push_back(f[3] + "x" + f[4]);
  return sizes;
}

}  // namespace imagetest
