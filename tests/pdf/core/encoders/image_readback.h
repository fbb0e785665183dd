// Reads images back out of a PDF with independent tools (poppler's pdfimages, mupdf's
// mutool extract) and decodes the PNGs they write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pptest {

struct Raster {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 gray, 3 RGB
  std::vector<std::uint8_t> pixels;
};

// Decodes a PNG file to `channels` (1 or 3) 8-bit samples per pixel.
Raster ReadPng(const std::string& path, int channels);

// The one image of the PDF as pdfimages -png writes it.
Raster ExtractWithPdfimages(const std::string& pdf, const std::string& workDir, int channels);
// The PNG files pdfimages -png writes for the PDF's images, in page order.
std::vector<std::string> PdfimagesPngFiles(const std::string& pdf, const std::string& workDir);
// Every image of the PDF as pdfimages -png writes them, in page order.
std::vector<Raster> ExtractAllWithPdfimages(const std::string& pdf, const std::string& workDir,
                                            int channels);
// Every image of the PDF as mutool extract writes them, in object-number order.
std::vector<Raster> ExtractAllWithMutool(const std::string& pdf, const std::string& workDir,
                                         int channels);

// One line per image of `pdfimages -list`: "width height color comp bpc enc".
std::vector<std::string> PdfimagesListing(const std::string& pdf);

// A one-page PDF showing one image XObject over the whole page; `entries` hold the
// image dictionary's entries other than /Type, /Subtype, /Width, /Height and /Length.
void WriteImagePdf(const std::string& path, int width, int height, const std::string& entries,
                   const std::string& data);

// A PDF with one page per image, each showing its image XObject over the whole page.
struct ImageXObject {
  int width;
  int height;
  std::string entries;
  std::string data;
};
void WriteImagesPdf(const std::string& path, const std::vector<ImageXObject>& images);

// Mean absolute difference of two rasters of the same size and channels.
double MeanDifference(const Raster& a, const Raster& b);

}  // namespace pptest
