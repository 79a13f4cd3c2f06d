// Window sums of per-bar terms for a constant window length, in blocks: the block form the
// window statistics take over series finite from their first valid bar. The same source runs one
// bar at a time or four blocks side by side in the lanes of a vector; the routines that use it are
// built for AVX2 as well as the default target, and everything here inlines into them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/fast_paths.h"

// Passing a Quad by value differs between the targets; every function here inlines, so no Quad
// crosses a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qorvex::fn::blocks {

// Four doubles, which the compiler maps onto one AVX register or two SSE2 ones; a comparison
// of two gives a mask of all-one or all-zero lanes.
typedef double Quad __attribute__((vector_size(32)));
typedef int64_t QuadBits __attribute__((vector_size(32)));

// Every helper must inline into the routine built for each target: one built for the default
// target would pass vectors to the AVX2 one in another convention.
#define QORVEX_INLINE __attribute__((always_inline))

template <typename T, int K>
using Terms = std::array<T, K>;

template <typename T, int K>
QORVEX_INLINE inline Terms<T, K> Plus(Terms<T, K> a, const Terms<T, K>& b) {
#pragma GCC unroll 8
  for (int q = 0; q < K; ++q) a[q] += b[q];
  return a;
}

QORVEX_INLINE inline double Abs(double v) { return std::fabs(v); }
QORVEX_INLINE inline Quad Abs(Quad v) {
  // A vector cast reinterprets the bits, so clearing the sign is one AND.
  return reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(v) & (QuadBits{} + INT64_MAX));
}

// v where v > 0, else +0 (also for -0 and NaN).
QORVEX_INLINE inline double Positive(double v) { return v > 0 ? v : 0; }
QORVEX_INLINE inline Quad Positive(Quad v) { return reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(v) & (v > 0)); }

QORVEX_INLINE inline double Root(double v) { return std::sqrt(v); }
QORVEX_INLINE inline Quad Root(Quad v) {
#pragma GCC unroll 4
  for (int l = 0; l < 4; ++l) v[l] = std::sqrt(v[l]);
  return v;
}

// Four doubles from memory and back, at any alignment.
typedef double UnalignedQuad __attribute__((vector_size(32), aligned(8), may_alias));
QORVEX_INLINE inline Quad LoadQuad(const double* p) { return *reinterpret_cast<const UnalignedQuad*>(p); }
QORVEX_INLINE inline void StoreQuad(double* p, Quad v) { *reinterpret_cast<UnalignedQuad*>(p) = v; }

// Bars p, p + m, p + 2m, p + 3m: the same position in four consecutive blocks of m bars.
QORVEX_INLINE inline Quad Gather(const double* p, int64_t m) { return Quad{p[0], p[m], p[2 * m], p[3 * m]}; }

// Four rows of four and back: columns[r] holds p[r], p[r + m], p[r + 2m], p[r + 3m], the same
// four positions of four consecutive blocks, read or written a vector per block.
using Columns = std::array<Quad, 4>;
QORVEX_INLINE inline Columns Transposed(Quad a0, Quad a1, Quad a2, Quad a3) {
  const Quad t0 = __builtin_shufflevector(a0, a1, 0, 4, 2, 6), t1 = __builtin_shufflevector(a0, a1, 1, 5, 3, 7);
  const Quad t2 = __builtin_shufflevector(a2, a3, 0, 4, 2, 6), t3 = __builtin_shufflevector(a2, a3, 1, 5, 3, 7);
  return {__builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
          __builtin_shufflevector(t0, t2, 2, 3, 6, 7), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
}
QORVEX_INLINE inline Columns LoadColumns(const double* p, int64_t m) {
  return Transposed(LoadQuad(p), LoadQuad(p + m), LoadQuad(p + 2 * m), LoadQuad(p + 3 * m));
}
QORVEX_INLINE inline void StoreColumns(double* p, int64_t m, const Columns& c) {
  const Columns rows = Transposed(c[0], c[1], c[2], c[3]);
#pragma GCC unroll 4
  for (int l = 0; l < 4; ++l) StoreQuad(p + l * m, rows[l]);
}

// The lanes of v to out[i], out[i + m], out[i + 2m], out[i + 3m].
QORVEX_INLINE inline void Store(double* out, int64_t i, int64_t m, Quad v) {
#pragma GCC unroll 4
  for (int l = 0; l < 4; ++l) out[i + l * m] = v[l];
}

// Entry q of a table of Quads whose lanes are equal: one load, no shuffle.
QORVEX_INLINE inline Quad OffsetAt(const double* table, int64_t q) { return LoadQuad(table + 4 * q); }

// Whether every lane of a mask is set.
QORVEX_INLINE inline bool AllLanes(QuadBits k) {
  const QuadBits halves = k & __builtin_shufflevector(k, k, 2, 3, 0, 1);
  return (halves & __builtin_shufflevector(halves, halves, 1, 0, 3, 2))[0] != 0;
}

// Whether the `count` doubles from p, a multiple of four, are all finite: x - x is 0 then, NaN
// otherwise.
QORVEX_INLINE inline bool AllFinite(const double* p, int count) {
  QuadBits finite = QuadBits{} - 1;
  for (int k = 0; k < count; k += 4) {
    const Quad v = LoadQuad(p + k);
    finite &= v - v == 0;
  }
  return AllLanes(finite);
}

// Whether a result computed from block sums of at most m terms keeps 1e-10 of its value, the
// accuracy promised, with four times the rounding to spare: the sums round by up to about m ulp
// of `scale`, the magnitude of the terms that cancel in `value`. When not, the window is
// recomputed by the two-pass form. Each lane of a Quad is tested on its own.
struct DigitsKept {
  double factor;
  explicit DigitsKept(int64_t m) : factor(4 * static_cast<double>(m) * 0x1p-53 / 1e-10) {}
  template <typename T>
  QORVEX_INLINE auto operator()(T value, T scale) const {
    return factor * scale <= Abs(value);
  }
  // The same test with the scale given as its square, c times s, which saves a square root;
  // c is a constant of the loop, so that factor² c is taken once.
  template <typename T>
  QORVEX_INLINE auto Squared(T value, double c, T s) const {
    return factor * factor * c * s <= value * value;
  }
};

// K window sums of per-bar terms for the windows of m bars ending at each bar i in [from, to),
// over S series, and the result of each written to out[i]. Blocks of m bars start at from+1; a
// window ending in block t is a tail of block t-1 plus a head of block t, both summed relative to
// the first bar of block t, which every such window holds. The sums are thus of small differences
// and each is a fresh sum of at most m terms: nothing drifts along the series, and large prices
// with small moves keep their digits.
//
// terms(offset, d...) gives a bar's K terms from its distance to the reference bar and the
// differences of its values from the reference's; value(i, offset, refs, sums) gives {result,
// kept} for the window of bar i, offset = i - ref and refs the reference values, and where kept
// is false the result is exact(i), the bar's window recomputed. terms and value are generic: they
// take doubles, or Quads whose lanes are bars i, i + m, i + 2m, i + 3m (four consecutive blocks).
//
// The values need only be finite where the sums say so: every bar is checked before a window
// holding it is written, and at the first value that is not finite the loop stops, returning
// false, with only windows of finite values written. So are the lengths, where given.
template <int S>
using Sources = std::array<const double*, S>;

template <typename T, int S>
using Values = std::array<T, S>;

template <int K, int S, typename TermsOf>
QORVEX_INLINE inline Terms<double, K> TermsAt(const Sources<S>& x, int64_t j, int64_t ref, TermsOf terms) {
  const double offset = static_cast<double>(j - ref);
  if constexpr (S == 1) {
    return terms(offset, x[0][j] - x[0][ref]);
  } else {
    return terms(offset, x[0][j] - x[0][ref], x[1][j] - x[1][ref]);
  }
}

template <int K, int S, typename TermsOf>
QORVEX_INLINE inline Terms<Quad, K> TermsFrom(const Values<Quad, S>& v, Quad offset,
                                              const Values<Quad, S>& refs, TermsOf terms) {
  if constexpr (S == 1) {
    return terms(offset, v[0] - refs[0]);
  } else {
    return terms(offset, v[0] - refs[0], v[1] - refs[1]);
  }
}

template <int K, int S, typename TermsOf>
QORVEX_INLINE inline Terms<Quad, K> TermsAt(const Sources<S>& x, int64_t j, int64_t m, Quad offset,
                                            const Values<Quad, S>& refs, TermsOf terms) {
  Values<Quad, S> v;
#pragma GCC unroll 2
  for (int s = 0; s < S; ++s) v[s] = Gather(x[s] + j, m);
  return TermsFrom<K, S>(v, offset, refs, terms);
}

template <int S>
QORVEX_INLINE inline Values<double, S> ValuesAt(const Sources<S>& x, int64_t j) {
  Values<double, S> v;
#pragma GCC unroll 2
  for (int s = 0; s < S; ++s) v[s] = x[s][j];
  return v;
}

template <int S>
QORVEX_INLINE inline bool AllFinite(const Sources<S>& x, int64_t from, int64_t to) {
#pragma GCC unroll 2
  for (int s = 0; s < S; ++s) {
    if (!qorvex::AllFinite(x[s], from, to)) return false;
  }
  return true;
}

// The window lengths, when a routine reads one per bar: each must hold exactly `value` where a
// bar's window is written, as the loop checks before writing it. Without `at`, nothing is read.
struct Lengths {
  const double* at = nullptr;
  double value = 0;
  QORVEX_INLINE bool Same(int64_t from, int64_t to) const {
    if (!at) return true;
    int64_t j = from;
    QuadBits same = QuadBits{} - 1;
    for (; j + 4 <= to; j += 4) same &= LoadQuad(at + j) == value;
    for (; j < to; ++j) {
      if (!(at[j] == value)) return false;
    }
    return AllLanes(same);
  }
};

// One bar at a time, blocks from `start` to `to`: heads are summed forward and the next block's
// tails backward in the same loop, so that independent chains of additions run side by side.
template <int K, int S, typename TermsOf, typename Value, typename Exact>
QORVEX_INLINE inline bool BlocksOneByOne(double* out, int64_t start, int64_t to, int64_t m,
                                         const Sources<S>& x, Lengths len, TermsOf terms,
                                         Value value, Exact exact) {
  if (start >= to) return true;
  if (!AllFinite<S>(x, start, to) || !len.Same(start, to)) return false;
  using T = Terms<double, K>;
  std::vector<T> area(static_cast<size_t>(2 * m));
  T* previous = area.data();  // tails of the block before, against this block's first bar
  T* next = previous + m;
  {
    T tail{};
    for (int64_t q = m - 1; q >= 0; --q) {
      previous[q] = tail = Plus<double, K>(tail, TermsAt<K, S>(x, start - m + q, start, terms));
    }
  }
  auto emit = [&](int64_t i, int64_t q, const Values<double, S>& refs, const T& sums) QORVEX_INLINE {
    const auto [v, kept] = value(i, static_cast<double>(q), refs, sums);
    out[i] = kept ? v : exact(i);
  };
  for (; start < to; start += m) {
    const int64_t end = std::min(to, start + m), nextStart = start + m;
    const Values<double, S> refs = ValuesAt<S>(x, start);
    T head{}, tail{};
    if (nextStart < to) {
      for (int64_t q = 0; q < m; ++q) {
        head = Plus<double, K>(head, TermsAt<K, S>(x, start + q, start, terms));
        emit(start + q, q, refs, q + 1 < m ? Plus<double, K>(previous[q + 1], head) : head);
        const int64_t j = nextStart - 1 - q;
        next[j - start] = tail = Plus<double, K>(tail, TermsAt<K, S>(x, j, nextStart, terms));
      }
    } else {
      for (int64_t q = 0; start + q < end; ++q) {
        head = Plus<double, K>(head, TermsAt<K, S>(x, start + q, start, terms));
        emit(start + q, q, refs, q + 1 < m ? Plus<double, K>(previous[q + 1], head) : head);
      }
    }
    std::swap(previous, next);
  }
  return true;
}

// The block sums for bars from .. to-1: the first window whole, then four consecutive blocks at a
// time in the lanes (the tails of the four blocks before them in one backward pass, then the heads
// in a forward one, while the group's bars are in cache), and the blocks left over one by one.
// Each lane adds the same terms in the same order as the one-by-one form, so both give the same
// bits. Windows whose digits were lost are recomputed after their group, off the main loop. With
// kLanes false, every block goes one by one, in order.
template <int K, int S, bool kLanes, typename TermsOf, typename Value, typename Exact>
QORVEX_INLINE inline bool BlockMoments(double* out, int64_t from, int64_t to, int64_t m,
                                       const Sources<S>& x, Lengths len, TermsOf terms, Value value,
                                       Exact exact) {
  if (from >= to) return true;
  if (!AllFinite<S>(x, from - m + 1, from + 1) || !len.Same(from - m + 1, from + 1)) return false;
  {
    Terms<double, K> sums{};
    for (int64_t j = from - m + 1; j <= from; ++j) sums = Plus<double, K>(sums, TermsAt<K, S>(x, j, from, terms));
    const auto [v, kept] = value(from, 0.0, ValuesAt<S>(x, from), sums);
    out[from] = kept ? v : exact(from);
  }
  int64_t start = from + 1;
  if constexpr (kLanes) {
    if (start + 4 * m > to) return BlocksOneByOne<K, S>(out, start, to, m, x, len, terms, value, exact);
    using L = Terms<Quad, K>;
    // As doubles: a Quad is 16-byte aligned where the default target allocates it, and the AVX2
    // code would take it for 32-byte aligned. Two areas of tails, the group's and the next's;
    // tails at q = m stay 0, the head alone.
    constexpr int64_t kPerQ = sizeof(L) / sizeof(double);
    const size_t tailSize = static_cast<size_t>((m + 1) * kPerQ);
    std::vector<double> area(2 * tailSize + static_cast<size_t>(12 * m));
    double* tails = area.data();
    double* nextTails = tails + tailSize;
    double* const keptAt = nextTails + tailSize;
    // Each position's distance to its reference bar, q - m in a tail and q in a head, in all four
    // lanes: read from memory, it costs a load instead of an addition in the loops, whose
    // additions bound them.
    double* const tailOffsets = keptAt + 4 * m;
    const double* const headOffsets = tailOffsets + 4 * m;
    for (int64_t t = 0; t < 8 * m; ++t) tailOffsets[t] = static_cast<double>(t / 4 - m);
    const auto refsAt = [&](int64_t start) QORVEX_INLINE {
      Values<Quad, S> refs;
#pragma GCC unroll 2
      for (int s = 0; s < S; ++s) refs[s] = Gather(x[s] + start, m);
      return refs;
    };
    // The tails of the group from `start`, over the blocks before each lane's: false when a
    // value there is not finite. A sum that is not finite may also be one that overflowed, which
    // the values themselves tell.
    const auto tailsOf = [&](int64_t start, double* into) QORVEX_INLINE {
      const Values<Quad, S> refs = refsAt(start);
      L tail{};
      const auto add = [&](int64_t q, const L& t) QORVEX_INLINE {
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) StoreQuad(into + q * kPerQ + 4 * k, tail[k] += t[k]);
      };
      int64_t q = m - 1;
      // Four positions at a time from the top, read a vector per block, then one by one.
      for (; q >= 3; q -= 4) {
        Columns columns[S];
#pragma GCC unroll 2
        for (int s = 0; s < S; ++s) columns[s] = LoadColumns(x[s] + start - m + q - 3, m);
#pragma GCC unroll 4
        for (int r = 3; r >= 0; --r) {
          Values<Quad, S> v;
#pragma GCC unroll 2
          for (int s = 0; s < S; ++s) v[s] = columns[s][r];
          add(q - 3 + r, TermsFrom<K, S>(v, OffsetAt(tailOffsets, q - 3 + r), refs, terms));
        }
      }
      for (; q >= 0; --q) add(q, TermsAt<K, S>(x, start - m + q, m, OffsetAt(tailOffsets, q), refs, terms));
      return AllFinite(into, 4 * K) || AllFinite<S>(x, start - m, start + 3 * m);
    };
    if (!tailsOf(start, tails)) return false;
    const bool streamed = to - from >= SpanOutput::kStreamedBars;
    for (; start + 4 * m <= to; start += 4 * m) {
      // The next group's tails cover the last lane's head block, which is checked before any
      // window holding it is written.
      if (start + 8 * m <= to ? !tailsOf(start + 4 * m, nextTails) : !AllFinite<S>(x, start + 3 * m, start + 4 * m)) {
        return false;
      }
      if (!len.Same(start, start + 4 * m)) return false;
      // Long series come from memory: ask for the bars the next tails pass reads, and for the
      // lengths and outputs of the next group, a line (eight bars) at a time. Shorter ones stay
      // in cache, where the requests would only cost.
      if (streamed) {
        for (int64_t j = start + 7 * m; j < std::min(to, start + 11 * m); j += 8) {
#pragma GCC unroll 2
          for (int s = 0; s < S; ++s) __builtin_prefetch(x[s] + j);
        }
        for (int64_t j = start + 4 * m; j < std::min(to, start + 8 * m); j += 8) {
          if (len.at) __builtin_prefetch(len.at + j);
          __builtin_prefetch(out + j, 1);
        }
      }
      const Values<Quad, S> refs = refsAt(start);
      L head{};
      QuadBits allKept = QuadBits{} - 1;
      const auto step = [&](int64_t q, Quad offset, const L& t) QORVEX_INLINE {
        head = Plus<Quad, K>(head, t);
        L sums;
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) sums[k] = LoadQuad(tails + (q + 1) * kPerQ + 4 * k) + head[k];
        const auto [v, kept] = value(start + q, offset, refs, sums);
        StoreQuad(keptAt + 4 * q, reinterpret_cast<Quad>(kept));
        allKept &= kept;
        return v;
      };
      int64_t q = 0;
      for (; q + 4 <= m; q += 4) {
        Columns columns[S], results;
#pragma GCC unroll 2
        for (int s = 0; s < S; ++s) columns[s] = LoadColumns(x[s] + start + q, m);
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) {
          Values<Quad, S> v;
#pragma GCC unroll 2
          for (int s = 0; s < S; ++s) v[s] = columns[s][r];
          const Quad offset = OffsetAt(headOffsets, q + r);
          results[r] = step(q + r, offset, TermsFrom<K, S>(v, offset, refs, terms));
        }
        StoreColumns(out + start + q, m, results);
      }
      for (; q < m; ++q) {
        const Quad offset = OffsetAt(headOffsets, q);
        Store(out, start + q, m, step(q, offset, TermsAt<K, S>(x, start + q, m, offset, refs, terms)));
      }
      if (__builtin_expect(!AllLanes(allKept), 0)) {
        // Four positions at a time: most hold no lost window.
        for (int64_t q0 = 0; q0 < m; q0 += 4) {
          const int64_t q1 = std::min(q0 + 4, m);
          QuadBits kept = QuadBits{} - 1;
          for (int64_t q = q0; q < q1; ++q) kept &= reinterpret_cast<QuadBits>(LoadQuad(keptAt + 4 * q));
          if (AllLanes(kept)) continue;
          for (int64_t q = q0; q < q1; ++q) {
            const QuadBits at = reinterpret_cast<QuadBits>(LoadQuad(keptAt + 4 * q));
            for (int l = 0; l < 4; ++l) {
              if (!at[l]) out[start + q + l * m] = exact(start + q + l * m);
            }
          }
        }
      }
      std::swap(tails, nextTails);
    }
  }
  return BlocksOneByOne<K, S>(out, start, to, m, x, len, terms, value, exact);
}

}  // namespace qorvex::fn::blocks

#pragma GCC diagnostic pop
