// The numeric helpers every function family uses, with their fixed tolerances.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <emmintrin.h>  // SSE2, part of every x86-64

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
// low 32 bits are the result, so huge values wrap and NaN or infinity give 0.
inline int32_t RoundToInt(double x) {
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

// Blocks of elements tested without a branch per element, two at a time with SSE2 (part of
// every x86-64), so the scan of a long argument array costs about a load per element and still
// stops at the first block that fails. `pair` maps two elements to their lane mask (all ones
// where they pass), `one` tests a single element; both must agree.
template <typename PairTest, typename OneTest>
inline bool AllPass(const double* v, int64_t from, int64_t to, PairTest pair, OneTest one) {
  int64_t i = from;
  constexpr int64_t kBlock = 64;
  for (; i + kBlock <= to; i += kBlock) {
    // Long argument arrays come from memory: ask for the lines four blocks ahead (a prefetch
    // never faults, so it may run past the end).
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(v + i) + 4 * kBlock * sizeof(double);
    for (uintptr_t line = 0; line < kBlock * sizeof(double); line += 64) {
      _mm_prefetch(reinterpret_cast<const char*>(ahead + line), _MM_HINT_T0);
    }
    __m128d pass = _mm_castsi128_pd(_mm_set1_epi32(-1));
    for (int64_t j = 0; j < kBlock; j += 2) pass = _mm_and_pd(pass, pair(_mm_loadu_pd(v + i + j)));
    if (_mm_movemask_pd(pass) != 3) return false;
  }
  for (; i < to; ++i) {
    if (!one(v[i])) return false;
  }
  return true;
}

// True when v[0] is not NaN and every element is within tolerance of it; a NaN fails the
// tolerance test by itself. An empty series has no element to read and is not constant.
inline bool IsConstantSeries(const double* v, int n) {
  if (n <= 0 || IsNaN(v[0])) return false;
  const double v0 = v[0];
  return AllPass(
      v, 1, n,
      [v0](__m128d p) {
        const __m128d d = _mm_sub_pd(p, _mm_set1_pd(v0));
        return _mm_and_pd(_mm_cmplt_pd(d, _mm_set1_pd(kTolerance)),
                          _mm_cmpgt_pd(d, _mm_set1_pd(-kTolerance)));
      },
      [v0](double e) { return NearlyEqual(e, v0); });
}

}  // namespace qorvex
