#include "image_readback.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "mini_pdf.h"
#include "process.h"

namespace pptest {
namespace {

// The single file a tool wrote into `dir`.
std::string OnlyFileIn(const std::string& dir) {
  std::string found;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    found = entry.path().string();
    ++count;
  }
  EXPECT_EQ(count, 1) << "files written in " << dir;
  return found;
}

}  // namespace

Raster ReadPng(const std::string& path, int channels) {
  Raster raster;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read PNG " << path << ": " << image.message;
    return raster;
  }
  image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  raster.width = static_cast<int>(image.width);
  raster.height = static_cast<int>(image.height);
  raster.channels = channels;
  raster.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, raster.pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode PNG " << path << ": " << image.message;
    raster = {};
  }
  return raster;
}

Raster ExtractWithPdfimages(const std::string& pdf, const std::string& workDir, int channels) {
  const std::string dir = workDir + "/pdfimages";
  std::filesystem::create_directories(dir);
  Run({"pdfimages", "-png", pdf, dir + "/img"});
  return ReadPng(OnlyFileIn(dir), channels);
}

Raster ExtractWithMutool(const std::string& pdf, const std::string& workDir, int channels) {
  const std::string dir = workDir + "/mutool";
  std::filesystem::create_directories(dir);
  // mutool extract writes into the current directory.
  Run({"/bin/sh", "-c", "cd \"$1\" && exec mutool extract -r \"$2\"", "sh", dir, pdf});
  return ReadPng(OnlyFileIn(dir), channels);
}

std::string PdfimagesListing(const std::string& pdf) {
  std::istringstream lines(Run({"pdfimages", "-list", pdf}));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  std::getline(lines, line);
  std::istringstream fields(line);
  std::string page, num, type, width, height, color, comp, bpc, enc;
  fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
  return width + " " + height + " " + color + " " + comp + " " + bpc + " " + enc;
}

void WriteImagePdf(const std::string& path, int width, int height, const std::string& entries,
                   const std::string& data) {
  MiniPdf pdf;
  const int image = pdf.Add(StreamBody("/Type /XObject /Subtype /Image /Width " +
                                           std::to_string(width) + " /Height " +
                                           std::to_string(height) + " " + entries,
                                       data));
  const int content = pdf.Add(StreamBody("", "q 200 0 0 200 0 0 cm /Im1 Do Q"));
  const int root =
      pdf.AddOnePage(content, "<< /XObject << /Im1 " + std::to_string(image) + " 0 R >> >>");
  pdf.Write(path, root);
}

double MeanDifference(const Raster& a, const Raster& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  return sum / double(a.pixels.size());
}

}  // namespace pptest
