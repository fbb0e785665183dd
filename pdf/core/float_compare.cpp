#include "core/float_compare.h"

#include <cmath>
#include <iterator>

namespace docforge {

namespace {

// 10^-n for the tolerances in use, so a comparison on every drawing call costs no pow.
constexpr double kTolerances[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4,  1e-5,  1e-6,  1e-7,
                                  1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};

}  // namespace

double DecimalTolerance(int n) {
  if (n >= 0 && n < static_cast<int>(std::size(kTolerances))) return kTolerances[n];
  return std::pow(10.0, -n);
}

bool FloatEqual(double a, double b, int n) { return std::fabs(a - b) <= DecimalTolerance(n); }

bool FloatGreater(double a, double b, int n, bool inclusive) {
  double d = a - b, eps = DecimalTolerance(n);
  return inclusive ? (d >= 0 && d != eps) : d > eps;
}

void MatrixMultiply(float* a, const float* b, int n) {
  if (n < 1 || n > 5) return;
  float t[25] = {};
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < n; ++k) t[r * n + c] += a[r * n + k] * b[k * n + c];
  for (int i = 0; i < n * n; ++i) a[i] = t[i];
}

}  // namespace docforge
