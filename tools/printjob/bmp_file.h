// Reads an uncompressed BMP file (1, 4, 8, 24 or 32 bits per pixel) into an engine
// bitmap with its colour table as a palette.
#pragma once
#include <string>

#include "engine.h"

namespace printjob {

struct BmpImage {
  HSURF bitmap = nullptr;
  HPALETTE palette = nullptr;  // null for 24 and 32-bit images
  BmpImage() = default;
  BmpImage(const BmpImage&) = delete;
  BmpImage& operator=(const BmpImage&) = delete;
  ~BmpImage();
};

// False with a message for a file that is missing, compressed or malformed.
bool ReadBmpFile(const std::string& path, BmpImage& out, std::string& error);

}  // namespace printjob
