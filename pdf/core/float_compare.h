// Comparisons of coordinates with a decimal tolerance, and the small matrix product.
#pragma once

namespace docforge {

// 10^-n, the same value pow gives.
double DecimalTolerance(int n);
// |a - b| <= 10^-n.
bool FloatEqual(double a, double b, int n);
// Without `inclusive`: a - b > 10^-n. With it: a - b >= 0 and not exactly 10^-n.
bool FloatGreater(double a, double b, int n, bool inclusive = false);
// a = a x b for row-major n x n matrices, n at most 5.
void MatrixMultiply(float* a, const float* b, int n);

}  // namespace docforge
