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

// The first image of the PDF as pdfimages -png writes it.
Raster ExtractWithPdfimages(const std::string& pdf, const std::string& workDir, int channels);
// The first image of the PDF as mutool extract writes it.
Raster ExtractWithMutool(const std::string& pdf, const std::string& workDir, int channels);

// The one image's line of `pdfimages -list`: "width height color comp bpc enc".
std::string PdfimagesListing(const std::string& pdf);

// A one-page PDF showing one image XObject over the whole page; `entries` hold the
// image dictionary's entries other than /Type, /Subtype, /Width, /Height and /Length.
void WriteImagePdf(const std::string& path, int width, int height, const std::string& entries,
                   const std::string& data);

// Mean absolute difference of two rasters of the same size and channels.
double MeanDifference(const Raster& a, const Raster& b);

}  // namespace pptest
