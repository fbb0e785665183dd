/*
 * Reads images back from test PDFs with independent tools and decodes what they write. pdfimages
 * or mutool runs through Run into a per-tool subfolder of the work folder, the files there are
 * listed sorted by name, and each PNG is decoded with libpng's simplified API into a Raster. The
 * file also writes test PDFs of image XObjects through MiniPdf, parses pdfimages -list and
 * averages sample differences. Errors become gtest failures with an empty Raster or a worst-case
 * difference, so callers see a size or value mismatch rather than a crash.
 */
#include "image_readback.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "mini_pdf.h"
#include "process.h"

namespace pptest {
namespace {

// The files a tool wrote into `dir`, by name.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> files;
  // directory_iterator gives no set order, so the names are sorted to follow the tools' numbered
  // file names.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<Raster> ReadAll(const std::string& dir, int channels) {
  std::vector<Raster> rasters;
  for (const std::string& file : FilesIn(dir)) rasters.push_back(ReadPng(file, channels));
  return rasters;
}

}  // namespace

Raster ReadPng(const std::string& path, int channels) {
  Raster raster;
  // libpng's simplified API needs the structure zeroed and its version set before begin_read.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read PNG " << path << ": " << image.message;
    return raster;
  }
  // The format is set after the header is read, asking libpng to convert whatever the file holds
  // to 8-bit gray or RGB.
  image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  raster.width = static_cast<int>(image.width);
  raster.height = static_cast<int>(image.height);
  raster.channels = channels;
  // PNG_IMAGE_SIZE depends on the format, so it must come after the format is set.
  raster.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows; there is no background colour and no colour map.
  if (!png_image_finish_read(&image, nullptr, raster.pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode PNG " << path << ": " << image.message;
    // Reset so a failed decode gives a 0 × 0 raster rather than a partly filled one.
    raster = {};
  }
  return raster;
}

std::vector<std::string> PdfimagesPngFiles(const std::string& pdf, const std::string& workDir) {
  const std::string dir = workDir + "/pdfimages";
  std::filesystem::create_directories(dir);
  // Every file in the folder is returned, so workDir must hold only this PDF's output; Run reports
  // a failed exit but the listing still proceeds.
  Run({"pdfimages", "-png", pdf, dir + "/img"});
  return FilesIn(dir);
}

std::vector<Raster> ExtractAllWithPdfimages(const std::string& pdf, const std::string& workDir,
                                            int channels) {
  std::vector<Raster> rasters;
  for (const std::string& file : PdfimagesPngFiles(pdf, workDir)) rasters.push_back(ReadPng(file, channels));
  return rasters;
}

Raster ExtractWithPdfimages(const std::string& pdf, const std::string& workDir, int channels) {
  std::vector<Raster> all = ExtractAllWithPdfimages(pdf, workDir, channels);
  EXPECT_EQ(all.size(), 1u) << "images in " << pdf;
  // With no image, a default 0 × 0 raster is returned.
  return all.empty() ? Raster{} : all.front();
}

std::vector<Raster> ExtractAllWithMutool(const std::string& pdf, const std::string& workDir,
                                         int channels) {
  const std::string dir = workDir + "/mutool";
  std::filesystem::create_directories(dir);
  // mutool extract writes into the current directory, naming files by object number.
  Run({"/bin/sh", "-c", "cd \"$1\" && exec mutool extract \"$2\"", "sh", dir, pdf});
  return ReadAll(dir, channels);
}

std::vector<std::string> PdfimagesListing(const std::string& pdf) {
  std::istringstream lines(Run({"pdfimages", "-list", pdf}));
  std::string line;
  std::vector<std::string> listing;
  std::getline(lines, line);  // the column titles and the rule under them
  // Both heading lines are skipped before the image rows are read.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string page, num, type, width, height, color, comp, bpc, enc;
    // Nine fields are read and six kept, so a line beginning 1 0 image 64 48 gray 1 8 jpeg gives
    // "64 48 gray 1 8 jpeg".
    fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
    listing.push_back(width + " " + height + " " + color + " " + comp + " " + bpc + " " + enc);
  }
  return listing;
}

void WriteImagePdf(const std::string& path, int width, int height, const std::string& entries,
                   const std::string& data) {
  WriteImagesPdf(path, {{width, height, entries, data}});
}

void WriteImagesPdf(const std::string& path, const std::vector<ImageXObject>& images) {
  MiniPdf pdf;
  // Catalog and page tree take numbers first so each page can name its parent before the page
  // tree's body, with its Kids list, is written.
  const int catalog = pdf.Reserve();
  const int pages = pdf.Reserve();
  // One content stream is shared by every page: it scales the unit image square to the 200 × 200
  // page and draws /Im1.
  const int content = pdf.Add(StreamBody("", "q 200 0 0 200 0 0 cm /Im1 Do Q"));
  std::string kids;
  for (const ImageXObject& image : images) {
    const int xobject = pdf.Add(StreamBody("/Type /XObject /Subtype /Image /Width " +
                                               std::to_string(image.width) + " /Height " +
                                               std::to_string(image.height) + " " + image.entries,
                                           image.data));
    // Each page maps /Im1 to its own XObject.
    const int page = pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                             " 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 " +
                             std::to_string(xobject) + " 0 R >> >> /Contents " +
                             std::to_string(content) + " 0 R >>");
    kids += std::to_string(page) + " 0 R ";
  }
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  // /Count is the number of images; an empty list gives Kids [] and Count 0.
  pdf.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(images.size()) + " >>");
  pdf.Write(path, catalog);
}

double MeanDifference(const Raster& a, const Raster& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  // A size mismatch or empty rasters return 255, the largest possible mean, so any tolerance check
  // fails.
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  // Averaged over every sample: two samples differing by 10 and 0 give 5.
  return sum / double(a.pixels.size());
}

}  // namespace pptest
