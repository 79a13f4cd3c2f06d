// The numeric helpers every function family uses, with their fixed tolerances.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qorvex {

// The quiet NaN 0x7FF8000000000000 that marks a bar without a value.
inline constexpr double InvalidValue = std::bit_cast<double>(uint64_t{0x7FF8000000000000});
inline constexpr double kTolerance = 1e-6;

// Finite: zero, normal or subnormal.
inline bool IsValid(double x) { return std::isfinite(x); }
inline bool IsNaN(double x) { return std::isnan(x); }
inline bool NearZero(double x) { return std::fabs(x) < kTolerance; }
inline bool NearlyEqual(double a, double b) { return NearZero(a - b); }
inline bool LessBeyondTolerance(double a, double b) { return a < b && !NearlyEqual(a, b); }

// The first argument wins ties and any comparison with NaN.
inline double MaxOf(double a, double b) { return b > a ? b : a; }
inline double MinOf(double a, double b) { return a > b ? b : a; }
inline int MaxInt(int a, int b) { return b > a ? b : a; }
inline int MinInt(int a, int b) { return b < a ? b : a; }

// Adding 1.5 * 2^52 leaves the rounded integer (ties to even) in the low mantissa bits; their
// low 32 bits are the result, so huge values wrap and infinity gives 0. A NaN is tested for:
// the sum keeps its payload, which would otherwise come out as an arbitrary integer.
inline int32_t RoundToInt(double x) {
  if (IsNaN(x)) return 0;
  const double shifted = x + 6755399441055744.0;
  return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted)));
}

// Toward zero into 32 bits; out-of-range values saturate and NaN gives 0, so no conversion is
// undefined.
inline int32_t TruncateToInt(double x) {
  if (IsNaN(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

// True when v[0] is not NaN and every element is within tolerance of it. An empty series has no
// element to read and is not constant.
bool IsConstantSeries(const double* v, int n);

}  // namespace qorvex
