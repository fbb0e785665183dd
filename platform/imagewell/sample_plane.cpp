#include "sample_plane.h"

#include <algorithm>
#include <cmath>
#include <deque>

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

// The source pixels that make each target pixel along one axis, with their weights
// (summing to 1): target i takes `weights[start[i] ..< start[i + 1]]` of the source
// pixels from `first[i]` on.
struct Taps {
  std::vector<int> first;
  std::vector<size_t> start{0};
  std::vector<double> weights;

  size_t Count(int i) const { return start[size_t(i) + 1] - start[size_t(i)]; }
};

Taps MakeTaps(int in, int out, GSQV_SAMPLINGTYPE type) {
  Taps t;
  const double scale = double(in) / out;
  for (int i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    if (type == GSQV_AVERAGE) {
      // Target i covers [i * in, (i + 1) * in) and source pixel u [u * out, (u + 1) * out),
      // both in units of 1/out of a source pixel: whole numbers, so the areas are exact.
      const int64_t lo = int64_t(i) * in, hi = lo + in;
      const int first = int(lo / out), last = int((hi - 1) / out);
      t.first.push_back(first);
      for (int u = first; u <= last; ++u) {
        const int64_t overlap = std::min(hi, int64_t(u + 1) * out) - std::max(lo, int64_t(u) * out);
        t.weights.push_back(double(overlap) / in);
      }
    } else if (type == GSQV_SUBSAMPLE) {
      t.first.push_back(std::clamp(int(std::lround(centre)), 0, in - 1));
      t.weights.push_back(1.0);
    } else {
      // The kernel is widened by the reduction, so that every source pixel under the
      // target pixel counts; the weights of pixels past the edges are left out.
      const bool cubic = type == GSQV_BICUBIC;
      const double widen = std::max(1.0, scale), reach = (cubic ? 2 : 1) * widen;
      const int first = std::max(0, int(std::ceil(centre - reach)));
      const int last = std::min(in - 1, int(std::floor(centre + reach)));
      const size_t at = t.weights.size();
      double sum = 0;
      for (int u = first; u <= last; ++u) {
        const double d = (u - centre) / widen;
        const double w = cubic ? CubicWeight(d) : std::max(0.0, 1 - std::fabs(d));
        t.weights.push_back(w);
        sum += w;
      }
      if (sum > 0) {
        t.first.push_back(first);
        for (size_t k = at; k < t.weights.size(); ++k) t.weights[k] /= sum;
      } else {
        t.weights.resize(at);
        t.first.push_back(std::clamp(int(std::lround(centre)), 0, in - 1));
        t.weights.push_back(1.0);
      }
    }
    t.start.push_back(t.weights.size());
  }
  return t;
}

// How a fetched row becomes values, one a target channel a pixel: the source's own
// samples, or where pixels are mixed, samples below 8 bits scaled to 8 and indexes
// looked up in the table.
class RowDecoder {
 public:
  RowDecoder(const PlaneLayout& in, bool mix) : in_(in) {
    const bool indexed = in.palette != nullptr;
    lookup_ = mix && indexed;
    if (lookup_) {
      const std::vector<uint8_t>& p = *in.palette;
      bool gray = true;
      for (size_t i = 0; i + 2 < p.size(); i += 3) gray = gray && p[i] == p[i + 1] && p[i] == p[i + 2];
      channels_ = gray ? 1 : 3;
      bits_ = 8;
    } else {
      channels_ = indexed ? 1 : in.channels;
      bits_ = mix && in.bits < 8 ? 8 : in.bits;
      scale_ = mix && in.bits < 8 ? 255.0 / ((1 << in.bits) - 1) : 1.0;
    }
  }
  int channels() const { return channels_; }
  int bits() const { return bits_; }
  bool indexed() const { return in_.palette && !lookup_; }

  void Decode(const uint8_t* row, double* values) const {
    const size_t pixels = size_t(in_.width);
    if (lookup_) {
      const std::vector<uint8_t>& p = *in_.palette;
      const size_t entries = p.size() / 3;
      for (size_t x = 0; x < pixels; ++x) {
        // An index past the table reads as black.
        const size_t index = ReadSample(row, x, in_.bits);
        for (int c = 0; c < channels_; ++c)
          values[x * size_t(channels_) + size_t(c)] = index < entries ? p[index * 3 + size_t(c)] : 0;
      }
      return;
    }
    const size_t samples = pixels * size_t(channels_);
    if (in_.bits == 8) {
      for (size_t i = 0; i < samples; ++i) values[i] = row[i];
    } else {
      for (size_t i = 0; i < samples; ++i) values[i] = ReadSample(row, i, in_.bits) * scale_;
    }
  }

 private:
  const PlaneLayout& in_;
  bool lookup_ = false;
  int channels_ = 1, bits_ = 8;
  double scale_ = 1.0;
};

// A source row reduced across to the target's width: the plain weighted sums of its
// values, and with alpha the alpha's sums and the values' sums weighted by it.
struct ReducedRow {
  int y = 0;
  std::vector<double> plain, weighted, alpha;
};

size_t PackedBytes(int width, int channels, int bits) {
  return (size_t(width) * size_t(channels) * size_t(bits) + 7) / 8;
}

}  // namespace

bool Resample(const RowFetch& fetch, const PlaneLayout& in, int width, int height, GSQV_SAMPLINGTYPE type,
              Resampled& out) {
  const bool mix = type != GSQV_SUBSAMPLE;
  const RowDecoder decoder(in, mix);
  const int channels = decoder.channels();
  const bool has_alpha = in.alpha_bits > 0;
  // Colours are weighted by their alpha only where pixels are mixed.
  const bool weigh = has_alpha && mix;
  const double alpha_max = has_alpha ? double((1 << in.alpha_bits) - 1) : 1.0;
  out.channels = channels;
  out.bits = decoder.bits();
  out.indexed = decoder.indexed();
  const Taps across = MakeTaps(in.width, width, type), down = MakeTaps(in.height, height, type);
  const size_t out_row = PackedBytes(width, channels, out.bits), alpha_row = PackedBytes(width, 1, in.alpha_bits);
  out.samples.assign(out_row * size_t(height), 0);
  out.alpha.assign(has_alpha ? alpha_row * size_t(height) : 0, 0);

  const size_t values_a_row = size_t(width) * size_t(channels);
  std::vector<uint8_t> row(PackedBytes(in.width, in.channels, in.bits));
  std::vector<uint8_t> alpha_bytes(PackedBytes(in.width, 1, in.alpha_bits));
  std::vector<double> values(size_t(in.width) * size_t(channels)), alpha(has_alpha ? size_t(in.width) : 0);
  std::deque<ReducedRow> window;
  std::vector<ReducedRow> spare;
  auto reduce = [&](int y, ReducedRow& r) {
    if (!fetch(y, row.data(), has_alpha ? alpha_bytes.data() : nullptr)) return false;
    decoder.Decode(row.data(), values.data());
    for (size_t x = 0; has_alpha && x < alpha.size(); ++x) alpha[x] = ReadSample(alpha_bytes.data(), x, in.alpha_bits);
    r.y = y;
    r.plain.assign(values_a_row, 0.0);
    r.weighted.assign(weigh ? values_a_row : 0, 0.0);
    r.alpha.assign(has_alpha ? size_t(width) : 0, 0.0);
    for (int x = 0; x < width; ++x) {
      const double* w = &across.weights[across.start[size_t(x)]];
      const size_t first = size_t(across.first[size_t(x)]), count = across.Count(x);
      double* plain = &r.plain[size_t(x) * size_t(channels)];
      for (size_t k = 0; k < count; ++k) {
        const double* v = &values[(first + k) * size_t(channels)];
        for (int c = 0; c < channels; ++c) plain[c] += w[k] * v[c];
      }
      if (!has_alpha) continue;
      double a = 0;
      for (size_t k = 0; k < count; ++k) a += w[k] * alpha[first + k];
      r.alpha[size_t(x)] = a;
      if (!weigh) continue;
      double* weighted = &r.weighted[size_t(x) * size_t(channels)];
      for (size_t k = 0; k < count; ++k) {
        const double wa = w[k] * alpha[first + k];
        const double* v = &values[(first + k) * size_t(channels)];
        for (int c = 0; c < channels; ++c) weighted[c] += wa * v[c];
      }
    }
    return true;
  };

  const double max = double((1 << out.bits) - 1);
  auto put = [](uint8_t* to, size_t i, int bits, double value, double top) {
    WriteSample(to, i, bits, uint16_t(std::clamp(std::lround(value), 0L, long(top))));
  };
  std::vector<double> plain(values_a_row), weighted(weigh ? values_a_row : 0), alpha_sum(has_alpha ? size_t(width) : 0);
  for (int y = 0; y < height; ++y) {
    const int first = down.first[size_t(y)], last = first + int(down.Count(y)) - 1;
    // Rows are held from the first this target row needs; a window past it starts anew.
    if (!window.empty() && window.front().y > first) {
      for (ReducedRow& r : window) spare.push_back(std::move(r));
      window.clear();
    }
    while (!window.empty() && window.front().y < first) {
      spare.push_back(std::move(window.front()));
      window.pop_front();
    }
    for (int v = window.empty() ? first : window.back().y + 1; v <= last; ++v) {
      ReducedRow r;
      if (!spare.empty()) {
        r = std::move(spare.back());
        spare.pop_back();
      }
      if (!reduce(v, r)) return false;
      window.push_back(std::move(r));
    }
    std::fill(plain.begin(), plain.end(), 0.0);
    std::fill(weighted.begin(), weighted.end(), 0.0);
    std::fill(alpha_sum.begin(), alpha_sum.end(), 0.0);
    const double* w = &down.weights[down.start[size_t(y)]];
    for (size_t k = 0; k < down.Count(y); ++k) {
      const ReducedRow& r = window[size_t(first - window.front().y) + k];
      for (size_t i = 0; i < values_a_row; ++i) plain[i] += w[k] * r.plain[i];
      for (size_t i = 0; i < weighted.size(); ++i) weighted[i] += w[k] * r.weighted[i];
      for (size_t i = 0; i < alpha_sum.size(); ++i) alpha_sum[i] += w[k] * r.alpha[i];
    }
    uint8_t* samples = out.samples.data() + out_row * size_t(y);
    for (int x = 0; x < width; ++x) {
      // Pixels all but transparent keep their plain mean: their colour shows nowhere.
      const bool by_alpha = weigh && alpha_sum[size_t(x)] > alpha_max / 1024;
      for (int c = 0; c < channels; ++c) {
        const size_t i = size_t(x) * size_t(channels) + size_t(c);
        put(samples, i, out.bits, by_alpha ? weighted[i] / alpha_sum[size_t(x)] : plain[i], max);
      }
      if (has_alpha)
        put(out.alpha.data() + alpha_row * size_t(y), size_t(x), in.alpha_bits, alpha_sum[size_t(x)], alpha_max);
    }
  }
  return true;
}

}  // namespace zugs
