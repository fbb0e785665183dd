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

// The rows of a plane in memory.
struct HeldRows {
  const PackedRows& in;
  bool Hold(int, int) { return true; }
  const uint8_t* Row(int y) const { return in.Row(y); }
};

// The rows [first, last] of a fetched plane, the earlier ones dropped as the window moves
// down; rows are asked for in rising order.
class RowWindow {
 public:
  RowWindow(const RowFetch& fetch, size_t row_bytes) : fetch_(fetch), row_bytes_(row_bytes) {}
  bool Hold(int first, int last) {
    while (!rows_.empty() && first_ < first) {
      spare_.push_back(std::move(rows_.front()));
      rows_.erase(rows_.begin());
      ++first_;
    }
    if (rows_.empty()) first_ = first;
    while (first_ + int(rows_.size()) <= last) {
      std::vector<uint8_t> row;
      if (!spare_.empty()) {
        row = std::move(spare_.back());
        spare_.pop_back();
      }
      row.assign(row_bytes_, 0);
      if (!fetch_(first_ + int(rows_.size()), row.data())) return false;
      rows_.push_back(std::move(row));
    }
    return true;
  }
  const uint8_t* Row(int y) const { return rows_[size_t(y - first_)].data(); }

 private:
  const RowFetch& fetch_;
  size_t row_bytes_;
  int first_ = 0;
  std::vector<std::vector<uint8_t>> rows_, spare_;
};

// The resampling of Resample over rows that `rows` holds once asked to; false when a
// row cannot be had.
template <typename Rows>
bool ResampleRows(Rows& rows, int in_width, int in_height, int channels, int bits, int width, int height,
                  GSQV_SAMPLINGTYPE type, int max, std::vector<uint8_t>& out) {
  const size_t out_row_bytes = (size_t(width) * channels * bits + 7) / 8;
  out.assign(out_row_bytes * size_t(height), 0);
  auto at = [&](int x, int y, int c) { return ReadSample(rows.Row(y), size_t(x) * channels + c, bits); };
  double sx = double(in_width) / width, sy = double(in_height) / height;
  for (int y = 0; y < height; ++y) {
    uint8_t* out_row = out.data() + out_row_bytes * size_t(y);
    const double cy = (y + 0.5) * sy - 0.5;
    // The source rows this output row reads, in the same terms as the loops below.
    int first, last;
    if (type == GSQV_SUBSAMPLE) {
      first = last = std::clamp(int(std::lround(cy)), 0, in_height - 1);
    } else if (type == GSQV_AVERAGE) {
      first = int(y * sy);
      last = std::min(std::max(first + 1, int((y + 1) * sy)), in_height) - 1;
    } else {
      const int reach = type == GSQV_BICUBIC ? 2 : 1, by = int(std::floor(cy));
      first = std::clamp(by - reach + 1, 0, in_height - 1);
      last = std::clamp(by + reach, 0, in_height - 1);
    }
    if (!rows.Hold(first, last)) return false;
    for (int x = 0; x < width; ++x) {
      // The target pixel covers [x0, x1) x [y0, y1) of the source; its centre is (cx, cy).
      double cx = (x + 0.5) * sx - 0.5;
      for (int c = 0; c < channels; ++c) {
        double value = 0;
        if (type == GSQV_SUBSAMPLE) {
          int px = std::clamp(int(std::lround(cx)), 0, in_width - 1);
          int py = std::clamp(int(std::lround(cy)), 0, in_height - 1);
          value = at(px, py, c);
        } else if (type == GSQV_AVERAGE) {
          int x0 = int(x * sx), x1 = std::max(x0 + 1, int((x + 1) * sx));
          int y0 = int(y * sy), y1 = std::max(y0 + 1, int((y + 1) * sy));
          x1 = std::min(x1, in_width), y1 = std::min(y1, in_height);
          double sum = 0;
          for (int v = y0; v < y1; ++v) {
            const uint8_t* row = rows.Row(v);
            for (int u = x0; u < x1; ++u) sum += ReadSample(row, size_t(u) * channels + c, bits);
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
              sum += w * at(std::clamp(u, 0, in_width - 1), std::clamp(v, 0, in_height - 1), c);
              weights += w;
            }
          }
          value = weights != 0 ? sum / weights : 0;
        }
        WriteSample(out_row, size_t(x) * channels + c, bits, uint16_t(std::clamp(std::lround(value), 0L, long(max))));
      }
    }
  }
  return true;
}

}  // namespace

std::vector<uint8_t> Resample(const PackedRows& in, int width, int height, GSQV_SAMPLINGTYPE type, int max) {
  HeldRows rows{in};
  std::vector<uint8_t> out;
  ResampleRows(rows, in.width, in.height, in.channels, in.bits, width, height, type, max, out);
  return out;
}

std::vector<uint8_t> Resample(const RowFetch& fetch, int in_width, int in_height, int channels, int bits, int width,
                              int height, GSQV_SAMPLINGTYPE type, int max) {
  RowWindow rows(fetch, (size_t(in_width) * channels * bits + 7) / 8);
  std::vector<uint8_t> out;
  if (!ResampleRows(rows, in_width, in_height, channels, bits, width, height, type, max, out)) out.clear();
  return out;
}

}  // namespace zugs
