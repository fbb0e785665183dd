/*
 * Supplies the decimal tolerances, compares numbers against them, and multiplies small square
 * matrices in place through a scratch array.
 */
#include "core/float_compare.h"

#include <cmath>
#include <iterator>

namespace docforge {

double DecimalTolerance(int n) {
  // Exponents 0 to 15 come from the table; any other n, negative ones included, falls back to pow,
  // so n = -2 gives 100.
  if (n >= 0 && n < static_cast<int>(std::size(kDecimalTolerances))) return kDecimalTolerances[n];
  return std::pow(10.0, -n);
}

bool FloatGreater(double a, double b, int n, bool inclusive) {
  double d = a - b, eps = DecimalTolerance(n);
  return inclusive ? (d >= 0 && d != eps) : d > eps;
}

void MatrixMultiply(float* a, const float* b, int n) {
  if (n < 1 || n > 5) return;
  // The sum builds in t because a is also an input: writing a during the loops would feed changed
  // entries into later products.
  float t[25] = {};
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < n; ++k) t[r * n + c] += a[r * n + k] * b[k * n + c];
  for (int i = 0; i < n * n; ++i) a[i] = t[i];
}

}  // namespace docforge
