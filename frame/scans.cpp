// Whole-array scans that decide whether a fast path applies. Long argument arrays are read once
// per call, so these run at the width the processor offers: each is built for AVX2 as well and
// chosen at load time. Every element is tested exactly as the one-element form tests it, so the
// choice never changes an answer.
#include <cstdint>
#include <cstring>

#include "frame/fast_paths.h"
#include "frame/numeric.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // vectors stay inside the always-inlined block test

namespace qorvex {

namespace {

typedef double Quad __attribute__((vector_size(32)));
typedef int64_t QuadMask __attribute__((vector_size(32)));

// The first of v[from .. to-1] that fails, or `to`: blocks of 64 elements are tested without a
// branch per element, and the first block that fails is searched one element at a time; `four`
// maps four elements to their lane mask (all ones where they pass), `one` tests a single
// element, and both must agree. Inlined into each clone, so it takes the clone's width.
template <typename FourTest, typename OneTest>
[[gnu::always_inline]] inline int64_t FirstFailing(const double* v, int64_t from, int64_t to,
                                                   FourTest four, OneTest one) {
  int64_t i = from;
  constexpr int64_t kBlock = 64;
  for (; i + kBlock <= to; i += kBlock) {
    // Ask for the lines four blocks ahead (a prefetch never faults, so it may run past the end).
    const char* ahead = reinterpret_cast<const char*>(v + i + 4 * kBlock);
    for (int64_t line = 0; line < kBlock * 8; line += 64) __builtin_prefetch(ahead + line);
    QuadMask pass = QuadMask{} - 1;
#pragma GCC unroll 16
    for (int64_t j = 0; j < kBlock; j += 4) {
      Quad p;
      std::memcpy(&p, v + i + j, sizeof p);
      pass &= four(p);
    }
    if ((pass[0] & pass[1] & pass[2] & pass[3]) != -1) break;
  }
  for (; i < to; ++i) {
    if (!one(v[i])) return i;
  }
  return to;
}

template <typename FourTest, typename OneTest>
[[gnu::always_inline]] inline bool AllPass(const double* v, int64_t from, int64_t to, FourTest four,
                                           OneTest one) {
  return FirstFailing(v, from, to, four, one) == to;
}

// x - x is NaN for an infinity or a NaN.
[[gnu::always_inline]] inline QuadMask FiniteLanes(Quad p) { return p - p == Quad{}; }
[[gnu::always_inline]] inline bool FiniteOne(double e) { return e - e == 0; }

}  // namespace

__attribute__((target_clones("avx2", "default"))) bool AllFinite(const double* x, int64_t from,
                                                                  int64_t to) {
  return AllPass(
      x, from, to, [](Quad p) __attribute__((always_inline)) { return FiniteLanes(p); },
      FiniteOne);
}

__attribute__((target_clones("avx2", "default"))) int64_t FirstNotFinite(const double* x,
                                                                         int64_t from, int64_t to) {
  return FirstFailing(
      x, from, to, [](Quad p) __attribute__((always_inline)) { return FiniteLanes(p); },
      FiniteOne);
}

// Adding +0 changes the bits of -0 only.
__attribute__((target_clones("avx2", "default"))) bool AllFiniteWithoutNegativeZero(
    const double* x, int64_t from, int64_t to) {
  return AllPass(
      x, from, to,
      [](Quad p) __attribute__((always_inline)) {
        return (reinterpret_cast<QuadMask>(p) == reinterpret_cast<QuadMask>(p + Quad{})) &
               FiniteLanes(p);
      },
      [](double e) { return FiniteOne(e) && !(e == 0 && std::signbit(e)); });
}

__attribute__((target_clones("avx2", "default"))) bool AllEqual(const double* v, int64_t from,
                                                                 int64_t to) {
  const double first = v[from];
  return AllPass(
      v, from, to, [first](Quad p) __attribute__((always_inline)) { return p == first; },
      [first](double e) { return e == first; });
}

// A NaN fails the tolerance test by itself.
__attribute__((target_clones("avx2", "default"))) bool IsConstantSeries(const double* v, int n) {
  if (n <= 0 || IsNaN(v[0])) return false;
  const double v0 = v[0];
  return AllPass(
      v, 1, n,
      [v0](Quad p) __attribute__((always_inline)) {
        const Quad d = p - v0;
        return (d < kTolerance) & (d > -kTolerance);
      },
      [v0](double e) { return NearlyEqual(e, v0); });
}

}  // namespace qorvex
