// Renders the pages of a PDF at 72 dpi with pdftoppm and mutool draw (and Ghostscript) and reads pixels
// at PDF coordinates, so drawing tests can judge colours at sampled points.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace docforge::test {

using Rgb = std::array<int, 3>;

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kYellow{255, 255, 0};

// A binary PPM (P6, maxval 255).
struct Raster {
  int width = 0, height = 0;
  std::vector<uint8_t> data;
  // The pixel under PDF point (x, y) of a page rendered at 72 dpi.
  Rgb At(float x, float y) const {
    int px = static_cast<int>(x), py = height - 1 - static_cast<int>(y);
    if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1};
    size_t at = (static_cast<size_t>(py) * width + px) * 3;
    return {data[at], data[at + 1], data[at + 2]};
  }
};

inline Raster ReadPpm(const std::string& path) {
  Raster r;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  // Ghostscript writes a comment line after the magic number.
  auto field = [&in](auto& value) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> value;
  };
  field(magic);
  field(r.width);
  field(r.height);
  field(maxval);
  in.get();
  if (magic != "P6" || maxval != 255) return Raster{};
  r.data.resize(static_cast<size_t>(r.width) * r.height * 3);
  in.read(reinterpret_cast<char*>(r.data.data()), static_cast<std::streamsize>(r.data.size()));
  return r;
}

// Every page rendered by each renderer, in page order.
struct Renders {
  std::vector<Raster> poppler, mupdf;
};

// `stem` starts the names of the rendered files, so that renders of several files can
// share `dir`.
inline Renders RenderPages(const std::string& pdf, int pages, const pptest::TempDir& dir,
                           const std::string& stem = "") {
  Renders out;
  pptest::RunCommand({"pdftoppm", "-r", "72", pdf, dir.file(stem + "pp")});
  pptest::RunCommand({"mutool", "draw", "-q", "-r", "72", "-o", dir.file(stem + "mu%d.ppm"), pdf});
  int digits = pages >= 100 ? 3 : pages >= 10 ? 2 : 1;
  for (int i = 1; i <= pages; ++i) {
    std::string n = std::to_string(i);
    out.poppler.push_back(ReadPpm(dir.file(stem + "pp-" + std::string(digits - n.size(), '0') + n + ".ppm")));
    out.mupdf.push_back(ReadPpm(dir.file(stem + "mu" + n + ".ppm")));
  }
  return out;
}

// Every page rendered by Ghostscript, in page order.
inline std::vector<Raster> RenderPagesWithGhostscript(const std::string& pdf, int pages, const pptest::TempDir& dir,
                                                      const std::string& stem = "") {
  pptest::RunCommand({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r72",
                      "-sOutputFile=" + dir.file(stem + "gs%d.ppm"), pdf});
  std::vector<Raster> out;
  for (int i = 1; i <= pages; ++i) out.push_back(ReadPpm(dir.file(stem + "gs" + std::to_string(i) + ".ppm")));
  return out;
}

inline bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

inline std::string ToText(const Rgb& c) {
  std::ostringstream s;
  s << "(" << c[0] << "," << c[1] << "," << c[2] << ")";
  return s.str();
}

// Runs the content-stream check over every page and form of a PDF: "" when q/Q balance,
// every painting operator follows a path and no state operator repeats its value.
inline std::string CheckContentStreams(const std::string& pdf) {
  auto r = pptest::RunCommand(
      {"/usr/bin/python3", pptest::SourcePath("tests/pdf/graphics/paint/content_check.py"), pdf});
  return r.exit_code == 0 ? r.out : "content check failed: " + r.out + r.err;
}

}  // namespace docforge::test
