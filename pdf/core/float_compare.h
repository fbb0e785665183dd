// Comparisons of coordinates with a decimal tolerance, and the small matrix product.
#pragma once

#include <cmath>

namespace docforge {

// 10^-n for the tolerances in use, so a comparison on every drawing call costs no pow.
inline constexpr double kDecimalTolerances[] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                                1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};

// 10^-n, the same value pow gives.
double DecimalTolerance(int n);
// |a - b| <= 10^-n. Inline: text compares its state with it on every call.
inline bool FloatEqual(double a, double b, int n) {
  const double tolerance = n >= 0 && n < 16 ? kDecimalTolerances[n] : DecimalTolerance(n);
  return std::fabs(a - b) <= tolerance;
}
// Without `inclusive`: a - b > 10^-n. With it: a - b >= 0 and not exactly 10^-n.
bool FloatGreater(double a, double b, int n, bool inclusive = false);
// a = a x b for row-major n x n matrices, n at most 5.
void MatrixMultiply(float* a, const float* b, int n);

}  // namespace docforge
