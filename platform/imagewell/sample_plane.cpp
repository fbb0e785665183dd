#include "sample_plane.h"

#include <algorithm>
#include <cmath>

namespace zugs {

uint16_t ReadSample(const uint8_t* row, size_t i, int bits) {
  if (bits == 8) return row[i];
  if (bits == 16) return uint16_t(row[i * 2] << 8 | row[i * 2 + 1]);
  const size_t bit = i * size_t(bits);
  return uint16_t((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
}

void WriteSample(uint8_t* row, size_t i, int bits, uint16_t value) {
  if (bits == 8) {
    row[i] = uint8_t(value);
  } else if (bits == 16) {
    row[i * 2] = uint8_t(value >> 8), row[i * 2 + 1] = uint8_t(value);
  } else {
    const size_t bit = i * size_t(bits);
    row[bit / 8] |= uint8_t((value & ((1 << bits) - 1)) << (8 - bits - bit % 8));
  }
}

uint16_t PackedRows::at(int x, int y, int c) const {
  return ReadSample(Row(y), size_t(x) * channels + c, bits);
}

namespace {

double CubicWeight(double t) {  // Catmull-Rom
  t = std::fabs(t);
  if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
  if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
  return 0;
}

}  // namespace

std::vector<uint8_t> Resample(const PackedRows& in, int width, int height, GSQV_SAMPLINGTYPE type, int max) {
  const size_t out_row_bytes = (size_t(width) * in.channels * in.bits + 7) / 8;
  std::vector<uint8_t> out(out_row_bytes * size_t(height));
  double sx = double(in.width) / width, sy = double(in.height) / height;
  for (int y = 0; y < height; ++y) {
    uint8_t* out_row = out.data() + out_row_bytes * size_t(y);
    for (int x = 0; x < width; ++x) {
      // The target pixel covers [x0, x1) x [y0, y1) of the source; its centre is (cx, cy).
      double cx = (x + 0.5) * sx - 0.5, cy = (y + 0.5) * sy - 0.5;
      for (int c = 0; c < in.channels; ++c) {
        double value = 0;
        if (type == GSQV_SUBSAMPLE) {
          int px = std::clamp(int(std::lround(cx)), 0, in.width - 1);
          int py = std::clamp(int(std::lround(cy)), 0, in.height - 1);
          value = in.at(px, py, c);
        } else if (type == GSQV_AVERAGE) {
          int x0 = int(x * sx), x1 = std::max(x0 + 1, int((x + 1) * sx));
          int y0 = int(y * sy), y1 = std::max(y0 + 1, int((y + 1) * sy));
          x1 = std::min(x1, in.width), y1 = std::min(y1, in.height);
          double sum = 0;
          for (int v = y0; v < y1; ++v) {
            const uint8_t* row = in.Row(v);
            for (int u = x0; u < x1; ++u) sum += ReadSample(row, size_t(u) * in.channels + c, in.bits);
          }
          value = sum / ((x1 - x0) * (y1 - y0));
        } else {
          bool cubic = type == GSQV_BICUBIC;
          int reach = cubic ? 2 : 1;
          int bx = int(std::floor(cx)), by = int(std::floor(cy));
          double sum = 0, weights = 0;
          for (int v = by - reach + 1; v <= by + reach; ++v) {
            double wy = cubic ? CubicWeight(cy - v) : std::max(0.0, 1 - std::fabs(cy - v));
            for (int u = bx - reach + 1; u <= bx + reach; ++u) {
              double wx = cubic ? CubicWeight(cx - u) : std::max(0.0, 1 - std::fabs(cx - u));
              double w = wx * wy;
              sum += w * in.at(std::clamp(u, 0, in.width - 1), std::clamp(v, 0, in.height - 1), c);
              weights += w;
            }
          }
          value = weights != 0 ? sum / weights : 0;
        }
        WriteSample(out_row, size_t(x) * in.channels + c, in.bits,
                    uint16_t(std::clamp(std::lround(value), 0L, long(max))));
      }
    }
  }
  return out;
}

}  // namespace zugs
