#include "sample_plane.h"

#include <algorithm>
#include <cmath>

namespace zugs {

SamplePlane Unpack(const uint8_t* packed, int width, int height, int channels, int bits) {
  SamplePlane plane{width, height, channels, {}};
  plane.values.resize(size_t(width) * height * channels);
  size_t row_bytes = (size_t(width) * channels * bits + 7) / 8;
  size_t per_row = size_t(width) * channels;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = packed + row_bytes * y;
    uint16_t* out = &plane.values[per_row * y];
    for (size_t i = 0; i < per_row; ++i) {
      if (bits == 16) {
        out[i] = uint16_t(row[i * 2] << 8 | row[i * 2 + 1]);
      } else if (bits == 8) {
        out[i] = row[i];
      } else {
        size_t bit = i * bits;
        out[i] = uint16_t((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
      }
    }
  }
  return plane;
}

std::vector<uint8_t> Pack(const SamplePlane& plane, int bits) {
  size_t per_row = size_t(plane.width) * plane.channels;
  size_t row_bytes = (per_row * bits + 7) / 8;
  std::vector<uint8_t> packed(row_bytes * plane.height);
  for (int y = 0; y < plane.height; ++y) {
    uint8_t* row = &packed[row_bytes * y];
    const uint16_t* in = &plane.values[per_row * y];
    for (size_t i = 0; i < per_row; ++i) {
      if (bits == 16) {
        row[i * 2] = uint8_t(in[i] >> 8), row[i * 2 + 1] = uint8_t(in[i]);
      } else if (bits == 8) {
        row[i] = uint8_t(in[i]);
      } else {
        size_t bit = i * bits;
        row[bit / 8] |= uint8_t((in[i] & ((1 << bits) - 1)) << (8 - bits - bit % 8));
      }
    }
  }
  return packed;
}

namespace {

double CubicWeight(double t) {  // Catmull-Rom
  t = std::fabs(t);
  if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
  if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
  return 0;
}

}  // namespace

SamplePlane Resample(const SamplePlane& in, int width, int height, GSQV_SAMPLINGTYPE type, int max) {
  SamplePlane out{width, height, in.channels, {}};
  out.values.resize(size_t(width) * height * in.channels);
  double sx = double(in.width) / width, sy = double(in.height) / height;
  for (int y = 0; y < height; ++y) {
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
          for (int v = y0; v < y1; ++v)
            for (int u = x0; u < x1; ++u) sum += in.at(u, v, c);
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
        out.values[(size_t(y) * width + x) * in.channels + c] =
            uint16_t(std::clamp(std::lround(value), 0L, long(max)));
      }
    }
  }
  return out;
}

}  // namespace zugs
