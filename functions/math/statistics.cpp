// Moving-window statistics: deviations, variances, least-squares slope and line value,
// covariance and correlation, each over the n bars ending at the bar itself.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "frame/double_double.h"
#include "frame/fast_paths.h"
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/math/block_moments.h"

// Quads never cross a call here (everything taking one inlines into the routine built for each
// target), so how the targets would pass them does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qorvex::fn {

namespace {

// A window length: the rounded N. An N of 1 or more whose rounding is 0 or wraps negative
// (+infinity, 2^32, 3e9) gives an empty window, and the bar gets what the formula gives for it:
// no squared deviations (0), a mean deviation or covariance of 0 / n.
int64_t Length(double v) { return RoundToInt(v); }

// Bars lo … hi of a window whose statistics divide by n, which exceeds the bar count when the
// window is cut at bar 0.
struct Window {
  int64_t lo, hi, n;
};

// Whole-series windows are answered in O(1) each from prefix sums, so any window length costs
// the same. The sums are double-double (error-free transformations, about 106 bits) over the
// values shifted by a reference, the first usable value: a window's sums are then differences
// of two prefixes whose rounding is far below the window's own spread, which plain running sums
// of x and x^2 lose to cancellation on large prices. Infinities and values beyond kWide in
// magnitude never enter the sums (their squares would overflow or swamp them); they are counted
// instead, and a window holding one takes the value the plain formula gives it.
// Windows up to this length are summed directly: cheaper than building the prefix sums, and
// as accurate.
constexpr int64_t kShort = 32;

// Beyond this magnitude a value's square times any bar count could overflow.
constexpr double kWide = 0x1p480;

// The exact difference x - ref as a double-double.
DoubleDouble Shifted(double x, double ref) { return TwoSum(x, -ref); }

// The first value at or after `from` that may enter the sums, or 0 when there is none.
double Reference(const double* x, int from, int n) {
  for (int i = from; i < n; ++i) {
    if (IsValid(x[i]) && std::fabs(x[i]) <= kWide) return x[i];
  }
  return 0;
}

template <typename T>
std::unique_ptr<T[]> Allocate(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// K double-double prefix sums of per-bar terms over bars from..n-1, with counts of the bars
// kept out of them by kind (infinities, NaN, values too wide to sum safely). `term(i, sums)`
// fills the K terms of a bar and returns its kind. A kind's counts are allocated when it first
// occurs, so series without such bars pay nothing for them.
enum class Kind { Usable, Infinite, Wide, NotANumber, PlusInfinite, MinusInfinite, Count };

template <int K>
class PrefixSums {
 public:
  template <typename Term>
  bool Build(int from, int n, Term term) {
    from_ = from;
    const size_t m = static_cast<size_t>(n - from) + 1;
    sums_ = Allocate<DoubleDouble>(m * K);
    if (!sums_) return false;
    DoubleDouble run[K] = {};
    int32_t count[kKinds] = {};
    for (int i = from; i < n; ++i) {
      DoubleDouble t[K] = {};
      const Kind kind = term(i, t);
      if (kind == Kind::Usable) {
        for (int q = 0; q < K; ++q) run[q] = Add(run[q], t[q]);
      } else {
        const int at = static_cast<int>(kind);
        if (!counts_[at] && !(counts_[at] = Allocate<int32_t>(m))) return false;
        ++count[at];
      }
      const size_t at = static_cast<size_t>(i - from) + 1;
      for (int q = 0; q < K; ++q) sums_[at * K + q] = run[q];
      for (int c = 1; c < kKinds; ++c) {
        if (counts_[c]) counts_[c][at] = count[c];
      }
    }
    return true;
  }
  // Sum of term q over bars lo..hi (lo >= from).
  DoubleDouble Sum(int64_t lo, int64_t hi, int q) const {
    return Sub(sums_[Index(hi + 1) * K + q], sums_[Index(lo) * K + q]);
  }
  bool Any(Kind kind, int64_t lo, int64_t hi) const {
    const auto& c = counts_[static_cast<int>(kind)];
    return c && c[Index(hi + 1)] > c[Index(lo)];
  }
  bool AnyInfinite(int64_t lo, int64_t hi) const { return Any(Kind::Infinite, lo, hi); }
  bool AnyWide(int64_t lo, int64_t hi) const { return Any(Kind::Wide, lo, hi); }

 private:
  static constexpr int kKinds = static_cast<int>(Kind::Count);
  size_t Index(int64_t i) const { return static_cast<size_t>(i - from_); }
  int from_ = 0;
  std::unique_ptr<DoubleDouble[]> sums_;
  std::unique_ptr<int32_t[]> counts_[kKinds];
};

Kind KindOf(double x) {
  if (!IsValid(x)) return Kind::Infinite;  // NaN bars never reach a summed window
  return std::fabs(x) > kWide ? Kind::Wide : Kind::Usable;
}

// First bar of the run of bars equal to x[i], kept while bars are visited in order: a window
// starting at or after it is constant, and its deviations are exactly 0.
struct Run {
  int64_t start = 0;
  void Visit(const double* x, int64_t i) {
    if (i == 0 || !(x[i] == x[i - 1])) start = i;
  }
  bool Covers(int64_t lo) const { return start <= lo; }
};

double Sum(const double* x, Window w) {
  double s = 0;
  for (int64_t j = w.lo; j <= w.hi; ++j) s += x[j];
  return s;
}

bool AnyNaN(const double* x, Window w) {
  for (int64_t j = w.lo; j <= w.hi; ++j) {
    if (IsNaN(x[j])) return true;
  }
  return false;
}

// The window of bar i cut at bar 0, as the single-bar and mean-deviation paths take it.
Window CutWindow(int64_t i, int64_t n) { return {i - n + 1 < 0 ? 0 : i - n + 1, i, n}; }

double DevSq(const double* x, Window w) {
  const double mean = Sum(x, w) / static_cast<double>(w.n);
  double s = 0;
  for (int64_t j = w.lo; j <= w.hi; ++j) s += (x[j] - mean) * (x[j] - mean);
  return s;
}

double AveDev(const double* x, Window w, double sum) {
  const double mean = sum / static_cast<double>(w.n);
  double s = 0;
  for (int64_t j = w.lo; j <= w.hi; ++j) s += std::fabs(x[j] - mean);
  return s / static_cast<double>(w.n);
}

double Covariance(const double* x, const double* y, Window w) {
  const double n = static_cast<double>(w.n);
  const double mx = Sum(x, w) / n, my = Sum(y, w) / n;
  double s = 0;
  for (int64_t j = w.lo; j <= w.hi; ++j) s += (x[j] - mx) * (y[j] - my);
  return s / n;
}

// Sums of the positions 1 … n and of their squares, exact in integers before the conversion.
double PositionSum(int64_t n) { return static_cast<double>(static_cast<__int128>(n) * (n + 1) / 2); }
double PositionSquareSum(int64_t n) {
  return static_cast<double>(static_cast<__int128>(n) * (n + 1) * (2 * n + 1) / 6);
}

// Sums of the values and of position times value, positions 1 … n from the oldest bar of the
// window. Positions relative to the window keep the products small on long series.
struct LineSums {
  double sy = 0, sxy = 0;
};
LineSums WindowLineSums(const double* x, Window w) {
  LineSums s;
  for (int64_t j = w.lo; j <= w.hi; ++j) {
    s.sy += x[j];
    s.sxy += static_cast<double>(j - w.lo + 1) * x[j];
  }
  return s;
}

// Least-squares slope of the values against their positions.
double Slope(LineSums s, int64_t n) {
  const double nd = static_cast<double>(n);
  const double xbar = PositionSum(n) / nd;
  return (s.sxy - xbar * s.sy) / (PositionSquareSum(n) - nd * xbar * xbar);
}

// Value at the newest bar (position n) of the window's least-squares line a + b x.
double LineValue(LineSums s, int64_t n) {
  const double nd = static_cast<double>(n);
  const double sx = PositionSum(n), sxx = PositionSquareSum(n);
  const double b = (nd * s.sxy - sx * s.sy) / (nd * sxx - sx * sx);
  const double a = (s.sy - b * sx) / nd;
  return a + b * nd;
}

// Slope and line value share one shape: a window is usable when every bar passes `usable`;
// `value` turns its sums into the result.
struct Regression {
  bool (*usable)(double);
  double (*value)(LineSums, int64_t);
};

// Bars whose window would begin before bar 0 are left alone; lengths below 2 divide zero by zero
// and write NaN: for a one-bar window when the bar itself is usable, for an empty one always.
void RegressionAtBar(const CalcKernel* k, double* out, const double* x, const double* len,
                     bool (*lengthUsable)(double), Regression r) {
  const int c = CurrentBar(k);
  if (c < 0 || !lengthUsable(len[c])) return;
  const int64_t n = Length(len[c]);
  if (n < 2) {
    if (n < 1 || r.usable(x[c])) out[c] = InvalidValue;
    return;
  }
  const Window w{c - n + 1, c, n};
  if (w.lo < 0) return;
  for (int64_t j = w.lo; j <= w.hi; ++j) {
    if (!r.usable(x[j])) return;
  }
  out[c] = r.value(WindowLineSums(x, w), n);
}

// Sums of the shifted values and of (bar - from) times them, from which any window's line sums
// follow: positions relative to the window are bar - lo + 1.
struct LinePrefix {
  double ref = 0;
  int from = 0;
  PrefixSums<2> sums;
  bool Build(const double* x, int f, int n) {
    from = f;
    ref = Reference(x, f, n);
    return sums.Build(f, n, [&](int i, DoubleDouble* t) {
      t[0] = Shifted(x[i], ref);
      t[1] = MulDouble(t[0], static_cast<double>(i - f));
      return KindOf(x[i]);
    });
  }
  // Σ (p - c) y over the window, p its positions, c the given centre.
  DoubleDouble Moment(int64_t lo, int64_t hi, double centre) const {
    const DoubleDouble sy = sums.Sum(lo, hi, 0);
    return Sub(sums.Sum(lo, hi, 1), MulDouble(sy, static_cast<double>(lo - from - 1) + centre));
  }
};

double FastSlope(const LinePrefix& p, int64_t lo, int64_t hi) {
  const int64_t m = hi - lo + 1;
  const __int128 mm = m;
  const double spread = static_cast<double>(mm * (mm * mm - 1)) / 12;  // Sxx - n xbar^2
  return p.Moment(lo, hi, static_cast<double>(m + 1) / 2).hi / spread;
}

// The line a + b p at p = n: the mean plus b times the distance of p = n from the centre.
double FastLineValue(const LinePrefix& p, int64_t lo, int64_t hi) {
  const int64_t m = hi - lo + 1;
  const __int128 mm = m;
  const double spread = static_cast<double>(mm * (mm * mm - 1)) / 12;
  const double centre = static_cast<double>(m + 1) / 2;
  const double b = p.Moment(lo, hi, centre).hi / spread;
  const DoubleDouble mean = DivDouble(p.sums.Sum(lo, hi, 0), static_cast<double>(m));
  return Add(Add(mean, TwoProduct(b, static_cast<double>(m) - centre)), {p.ref, 0}).hi;
}

// Each bar whose m bars back to the last unusable bar (or to the first valid one) are usable.
// `length(i)` gives the bar's window length, or 0 to skip it. Windows over an infinity give
// NaN from the formula; the fast forms are used where that and overflow cannot arise.
template <typename Length>
void RegressionWhole(int n, double* out, const double* x, Length length, Regression r,
                     double (*fast)(const LinePrefix&, int64_t, int64_t), bool flatIsZero) {
  const int f = FirstValid(x, n);
  LinePrefix prefix;
  bool tried = false, built = false;
  int64_t lastBad = f - 1;
  Run run;
  for (int i = f; i < n; ++i) {
    run.Visit(x, i);
    if (!r.usable(x[i])) {
      lastBad = i;
      continue;
    }
    const int64_t m = length(i);
    if (m < 2 || lastBad + m > i) continue;
    const int64_t lo = i - m + 1;
    if (m > kShort && !tried) {
      tried = true;
      built = prefix.Build(x, f, n);
    }
    if (m <= kShort || !built || prefix.sums.AnyWide(lo, i)) {
      out[i] = r.value(WindowLineSums(x, {lo, i, m}), m);
    } else if (prefix.sums.AnyInfinite(lo, i)) {
      out[i] = InvalidValue;
    } else if (run.Covers(lo)) {
      out[i] = flatIsZero ? 0 : x[i];
    } else {
      out[i] = fast(prefix, lo, i);
    }
  }
}

bool NotNaN(double v) { return !IsNaN(v); }

// ---- Constant window lengths over series finite from the first valid bar: the block sums of
// block_moments.h, with the two-pass form on cancellation.
constexpr int64_t kBlockLengthLimit = 4096;

using blocks::Quad;
using blocks::Terms;

// The two-pass recomputations the block loops fall back on must not inline into them, or the
// loops grow too large to be inlined and scheduled well.
template <typename F, typename... A>
[[gnu::noinline]] double Rarely(F f, A... a) {
  return f(a...);
}

// The window length of 2 .. kBlockLengthLimit bars the block forms take from bar f's length,
// which the block loops then find at every bar from f on before writing, or 0; its rounding
// is the one the per-bar paths take.
int64_t BlockLength(const double* len, int f, int n) {
  if (f >= n || IsNaN(len[f]) || len[f] < 1) return 0;
  const int64_t m = RoundToInt(len[f]);
  return m >= 2 && m <= kBlockLengthLimit && m <= n - f ? m : 0;
}

// The same for the regressions, whose constant length is read at bar 0: the bars before f must
// hold it too.
int64_t RegressionBlockLength(const double* len, int f, int n) {
  return f < n && AllEqual(len, 0, f + 1) ? BlockLength(len, f, n) : 0;
}

// DEVSQ's whole-series pass, shared by the variance family: bars whose n bars back to the
// last NaN (or to the first valid bar) hold no NaN.
// Bars from f+m-1 on, walked by the block loops: whether the window of bar i holds one value.
struct Flatness {
  const double* x;
  int64_t m;
  Run run;
  Flatness(const double* x, int64_t f, int64_t m) : x(x), m(m) {
    for (int64_t i = f; i < f + m - 1; ++i) run.Visit(x, i);
  }
  bool At(int64_t i) {
    run.Visit(x, i);
    return run.Covers(i - m + 1);
  }
};

// The least-squares line of the window lo..hi against positions 1..m, centred: the two-pass
// form the block sums fall back on. The spread of the positions is exact in integers.
struct CentredLine {
  double mean, slope;
};
// Four partial sums each, in the lanes of a vector, so that the recomputation is not one long
// chain of additions; built for AVX2 too, with the same bits.
__attribute__((target_clones("avx2", "default"))) CentredLine CentredLineOf(const double* x,
                                                                            int64_t lo,
                                                                            int64_t hi) {
  const int64_t count = hi - lo + 1;
  const double m = static_cast<double>(count);
  Quad s{};
  int64_t j = lo;
  for (; j + 4 <= hi + 1; j += 4) s += blocks::LoadQuad(x + j);
  for (; j <= hi; ++j) s[0] += x[j];
  const double mean = ((s[0] + s[1]) + (s[2] + s[3])) / m;
  // Positions relative to the centre: 1 - (m + 1) / 2 for the oldest bar.
  const double first = (1 - m) / 2;
  Quad p{}, at = Quad{0, 1, 2, 3} + first;
  for (j = lo; j + 4 <= hi + 1; j += 4, at += 4) p += at * (blocks::LoadQuad(x + j) - mean);
  for (; j <= hi; ++j) p[0] += (first + static_cast<double>(j - lo)) * (x[j] - mean);
  const __int128 mm = count;
  return {mean, ((p[0] + p[1]) + (p[2] + p[3])) / (static_cast<double>(mm * (mm * mm - 1)) / 12)};
}
double CentredSlope(const double* x, int64_t lo, int64_t hi) { return CentredLineOf(x, lo, hi).slope; }
// The line at the newest bar, (m - 1) / 2 positions past the centre.
double CentredLineValue(const double* x, int64_t lo, int64_t hi) {
  const CentredLine line = CentredLineOf(x, lo, hi);
  return line.mean + line.slope * (static_cast<double>(hi - lo) / 2);
}

// SLOPE and FORCAST over a constant length m >= 2 of a series finite from f, from the sums of
// d = x - x[ref], (j - ref) d and d^2: the slope is (sum of (p - centre) d) / spread, and the line
// at the newest bar is the mean plus the slope times (m - 1) / 2. A window of equal values has
// all terms 0: slope 0 and its value as the line. False when a value that is not finite stopped
// it.
template <bool kLineValue>
QORVEX_INLINE inline bool RegressionBlocks(int n, double* out, const double* x, int f, int64_t m,
                                           const double* len) {
  const double md = static_cast<double>(m), half = (md - 1) / 2, perBar = 1 / md;
  const __int128 mm = m;
  const double perSpread = 12 / static_cast<double>(mm * (mm * mm - 1));
  // The terms that cancel in the moment are at most 2 m sum |d| <= 2 m sqrt(m S2) in size.
  const double scaleSquared = 4 * md * md * md;
  const blocks::DigitsKept kept(m);
  return blocks::BlockMoments<3, 1, true>(
      out, f + m - 1, n, m, {x}, {len, len[f]},
      [](auto offset, auto d) QORVEX_INLINE { return Terms<decltype(d), 3>{d, offset * d, d * d}; },
      [&](int64_t, auto offset, const auto& ref, const auto& s) QORVEX_INLINE {
        const auto moment = s[1] - (offset - half) * s[0];
        const auto slope = moment * perSpread;
        const auto digitsKept = kept.Squared(moment, scaleSquared, s[2]);
        if constexpr (kLineValue) {
          return std::pair{ref[0] + s[0] * perBar + slope * half, digitsKept};
        } else {
          return std::pair{slope, digitsKept};
        }
      },
      [&](int64_t b) { return Rarely(kLineValue ? CentredLineValue : CentredSlope, x, b - m + 1, b); });
}

// Each form built for AVX2 as well; target clones are plain functions, not templates.
__attribute__((target_clones("avx2", "default"))) bool SlopeBlocks(int n, double* out,
                                                                   const double* x, int f,
                                                                   int64_t m, const double* len) {
  return RegressionBlocks<false>(n, out, x, f, m, len);
}
__attribute__((target_clones("avx2", "default"))) bool LineValueBlocks(int n, double* out,
                                                                       const double* x, int f,
                                                                       int64_t m,
                                                                       const double* len) {
  return RegressionBlocks<true>(n, out, x, f, m, len);
}

// The terms of two series at a bar: dx, dy, dx dy, dx², dy².
constexpr auto kPairTerms = [](auto, auto dx, auto dy) QORVEX_INLINE {
  return Terms<decltype(dx), 5>{dx, dy, dx * dy, dx * dx, dy * dy};
};

// COVAR over a constant length m >= 2 of two series finite from f: (Sxy - Sx Sy / m) / m on
// the block sums, the two-pass form on cancellation; exactly 0 where either window holds one
// value, whose terms are then all 0. False when a value that is not finite stopped it.
__attribute__((target_clones("avx2", "default"))) bool CovarianceBlocks(int n, double* out,
                                                                        const double* x,
                                                                        const double* y, int f,
                                                                        int64_t m,
                                                                        const double* len) {
  const double md = static_cast<double>(m), perBar = 1 / md;
  const blocks::DigitsKept kept(m);
  return blocks::BlockMoments<5, 2, true>(
      out, f + m - 1, n, m, {x, y}, {len, len[f]}, kPairTerms,
      [&](int64_t, auto, const auto&, const auto& s) QORVEX_INLINE {
        const auto cross = s[2] - s[0] * s[1] * perBar;
        // Adding +0 writes the 0 of a window of equal values as +0.
        return std::pair{cross * perBar + 0.0, kept.Squared(cross, 4, s[3] * s[4])};
      },
      [&](int64_t b) { return Rarely(Covariance, x, y, Window{b - m + 1, b, m}); });
}

// RELATE over a constant length m >= 2 of two series finite from f, in one pass of the sums
// COVAR and the two STDP would take: the m's cancel, leaving Sxy' / sqrt(DEVSQx DEVSQy) with
// Sxy' = Sxy - Sx Sy / m; the two-pass forms on cancellation. Bars without a full window get
// 0 / 0, as the three zero-filled scratch series would give them. False when a value that is
// not finite stopped it.
__attribute__((target_clones("avx2", "default"))) bool CorrelationBlocks(int n, double* out,
                                                                         const double* x,
                                                                         const double* y, int f,
                                                                         int64_t m,
                                                                         const double* len) {
  const double zero = x[f] - x[f];  // 0 at run time, so that 0 / 0 is the processor's NaN
  for (int64_t i = 0; i < f + m - 1 && i < n; ++i) out[i] = zero / (zero * zero);
  const double md = static_cast<double>(m), perBar = 1 / md;
  const blocks::DigitsKept kept(m);
  return blocks::BlockMoments<5, 2, true>(
      out, f + m - 1, n, m, {x, y}, {len, len[f]}, kPairTerms,
      [&](int64_t, auto, const auto&, const auto& s) QORVEX_INLINE {
        const auto cross = s[2] - s[0] * s[1] * perBar;
        const auto devX = s[3] - s[0] * s[0] * perBar, devY = s[4] - s[1] * s[1] * perBar;
        return std::pair{cross / blocks::Root(blocks::Positive(devX) * blocks::Positive(devY)),
                         kept(devX, s[3]) && kept(devY, s[4]) && kept.Squared(cross, 4, s[3] * s[4])};
      },
      [&](int64_t b) {
        return Rarely(
            [](const double* x, const double* y, Window w) {
              const double n = static_cast<double>(w.n);
              return Covariance(x, y, w) / (std::sqrt(DevSq(x, w) / n) * std::sqrt(DevSq(y, w) / n));
            },
            x, y, Window{b - m + 1, b, m});
      });
}

// DEVSQ over a constant length m >= 2 of a series finite from f: S2 - S1^2 / m on the block
// sums, the two-pass form where cancellation would cost digits. A window of equal values holds
// its reference bar, so its terms and its DEVSQ are exactly 0. finish(dev) takes a double or a
// Quad. False when a value that is not finite stopped it.
template <typename Finish>
QORVEX_INLINE inline bool DevSqBlocksWith(int n, double* out, const double* x, const double* len,
                                          int f, int64_t m, Finish finish) {
  const double perBar = 1 / static_cast<double>(m);
  const blocks::DigitsKept kept(m);
  return blocks::BlockMoments<2, 1, true>(
      out, f + m - 1, n, m, {x}, {len, len[f]},
      [](auto, auto d) QORVEX_INLINE { return Terms<decltype(d), 2>{d, d * d}; },
      [&](int64_t, auto, const auto&, const auto& s) QORVEX_INLINE {
        const auto dev = s[1] - s[0] * s[0] * perBar;
        // -0 and below give +0.
        return std::pair{finish(blocks::Positive(dev)), kept(dev, s[1])};
      },
      [&](int64_t b) { return finish(Rarely(DevSq, x, Window{b - m + 1, b, m})); });
}

// What the block form writes: DEVSQ itself, times `per` (the variances), or the root of that
// (the deviations).
struct DevSqFinish {
  enum Kind { kPlain, kScaled, kRooted } kind;
  double per = 1;
};

__attribute__((target_clones("avx2", "default"))) bool DevSqBlocksPlain(int n, double* out,
                                                                        const double* x,
                                                                        const double* len, int f,
                                                                        int64_t m) {
  return DevSqBlocksWith(n, out, x, len, f, m, [](auto dev) QORVEX_INLINE { return dev; });
}
__attribute__((target_clones("avx2", "default"))) bool DevSqBlocksScaled(int n, double* out,
                                                                         const double* x,
                                                                         const double* len, int f,
                                                                         int64_t m, double per) {
  return DevSqBlocksWith(n, out, x, len, f, m, [per](auto dev) QORVEX_INLINE { return dev * per; });
}
__attribute__((target_clones("avx2", "default"))) bool DevSqBlocksRooted(int n, double* out,
                                                                         const double* x,
                                                                         const double* len, int f,
                                                                         int64_t m, double per) {
  return DevSqBlocksWith(n, out, x, len, f, m,
                         [per](auto dev) QORVEX_INLINE { return blocks::Root(dev * per); });
}

bool DevSqBlocks(int n, double* out, const double* x, const double* len, int f, int64_t m,
                 DevSqFinish finish) {
  switch (finish.kind) {
    case DevSqFinish::kScaled: return DevSqBlocksScaled(n, out, x, len, f, m, finish.per);
    case DevSqFinish::kRooted: return DevSqBlocksRooted(n, out, x, len, f, m, finish.per);
    case DevSqFinish::kPlain: break;
  }
  return DevSqBlocksPlain(n, out, x, len, f, m);
}

// Returns the bar from which the block form wrote finish(DEVSQ) instead of DEVSQ, or n;
// finishing(N) gives the finish for the constant length N.
template <typename Finishing>
int DevSqWhole(int n, double* out, const double* x, const double* len, Finishing finishing) {
  const int f = FirstValid(x, n);
  if (const int64_t m = BlockLength(len, f, n); m > 0 && DevSqBlocks(n, out, x, len, f, m, finishing(len[f]))) {
    return static_cast<int>(f + m - 1);
  }
  const double ref = Reference(x, f, n);
  PrefixSums<2> sums;
  bool tried = false, fast = false;
  int64_t lastNaN = f - 1;
  Run run;
  for (int i = f; i < n; ++i) {
    run.Visit(x, i);
    if (IsNaN(x[i])) {
      lastNaN = i;
      continue;
    }
    if (IsNaN(len[i]) || len[i] < 1) continue;
    const int64_t m = Length(len[i]);
    if (lastNaN + m > i) continue;
    const int64_t lo = i - m + 1;
    if (m > kShort && !tried) {
      tried = true;
      fast = sums.Build(f, n, [&](int j, DoubleDouble* t) {
        t[0] = Shifted(x[j], ref);
        t[1] = Mul(t[0], t[0]);
        return KindOf(x[j]);
      });
    }
    if (m <= kShort || !fast || sums.AnyWide(lo, i)) {
      out[i] = DevSq(x, {lo, i, m});
    } else if (sums.AnyInfinite(lo, i)) {
      out[i] = InvalidValue;  // an infinite mean leaves inf - inf in the deviations
    } else if (run.Covers(lo)) {
      out[i] = 0;
    } else {
      const DoubleDouble s1 = sums.Sum(lo, i, 0);
      const DoubleDouble dev = Sub(sums.Sum(lo, i, 1), DivDouble(Mul(s1, s1), static_cast<double>(m)));
      out[i] = dev.hi > 0 ? dev.hi : 0;
    }
  }
  return n;
}

// DEVSQ at bar c (a bar of the series) into `value`; false when the bar is not written.
bool DevSqValueAt(int c, const double* x, const double* len, double& value) {
  if (IsNaN(len[c]) || !(len[c] > 0)) return false;
  const Window w = CutWindow(c, Length(len[c]));
  if (AnyNaN(x, w)) return false;
  value = DevSq(x, w);
  return true;
}

void DevSqAtBar(const CalcKernel* k, double* out, const double* x, const double* len) {
  if (const int c = CurrentBar(k); c >= 0) DevSqValueAt(c, x, len, out[c]);
}

// The variance family runs DEVSQ into the output and transforms it in place, then takes the
// square root for the deviations. The transform covers every bar of its range, also bars DEVSQ
// left alone, so those keep an invalid value only if they held one. `fromWritten` starts the
// ranges at the first valid output instead of the first valid input. Where the block form
// writes, it writes the transformed value itself, and the passes stop there.
template <typename Transform>
int DevSqThen(CalcKernel* k, double* out, const double* x, const double* len, bool fromWritten,
              Transform transform, bool root) {
  if (!WholeSeries(k)) {
    DevSqAtBar(k, out, x, len);
    if (const int c = CurrentBar(k); c >= 0) {
      out[c] = transform(out[c], len[c]);
      if (root) out[c] = std::sqrt(out[c]);
    }
    return 0;
  }
  const int n = BarCount(k);
  // With the length constant, its division is a multiplication by the reciprocal: within an
  // ulp of the quotient, and a division less per bar.
  // The root is chosen outside the per-bar loop, which then holds no branch for it.
  const int written = DevSqWhole(n, out, x, len, [transform, root](double l) {
    return DevSqFinish{root ? DevSqFinish::kRooted : DevSqFinish::kScaled, transform(1.0, l)};
  });
  const int f = FirstValid(x, n);
  int i = f;
  if (fromWritten) {
    while (i < written && !IsValid(out[i])) ++i;
  }
  for (; i < written; ++i) out[i] = transform(out[i], len[i]);
  if (!root) return 0;
  i = f;
  if (fromWritten) {
    while (i < written && !IsValid(out[i])) ++i;
  }
  for (; i < written; ++i) out[i] = std::sqrt(out[i]);
  return 0;
}

struct PerN {
  double operator()(double v, double len) const { return v / len; }
};
struct PerNMinus1 {
  double operator()(double v, double len) const { return v / (len - 1); }
};


// Mean absolute deviation of the window lo..hi, divided by n >= the bar count (a window cut
// at bar 0): the plain form, with the sum over every bar of the window.
inline void AveDevAt(double* out, const double* x, Window w) {
  const double sum = Sum(x, w);
  if (!IsNaN(sum)) out[w.hi] = AveDev(x, w, sum);
}

// Windows up to this length are cheaper summed twice than answered from the rank tree, which
// costs about a microsecond a bar (memory-bound) whatever the length.
constexpr int64_t kShortDeviation = 400;

// Values beyond this magnitude could overflow a sum of 2^31 of them; windows holding one are
// summed directly, as the plain form rounds them.
constexpr double kWideSum = 0x1p960;

Kind SumKindOf(double x) {
  if (IsNaN(x)) return Kind::NotANumber;
  if (std::isinf(x)) return x > 0 ? Kind::PlusInfinite : Kind::MinusInfinite;
  return std::fabs(x) > kWideSum ? Kind::Wide : Kind::Usable;
}

// a + b with an error of about 2^-104 (|a| + |b|): enough for the tree, whose sums are only
// ever compared with their own magnitudes, at half the cost of Add and with one addition on
// the chain of a running sum.
inline DoubleDouble Accumulate(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = TwoSum(a.hi, b.hi);
  return QuickTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

// Fenwick tree over value ranks holding the count and double-double sum of the values inserted
// so far: bars are inserted in order, so a query after bar p covers bars 0..p. Count and sum
// share a node, so each level costs one cache miss.
class RankTree {
 public:
  bool Init(size_t size) {
    size_ = size;
    nodes_ = Allocate<Node>(size + 1);
    return nodes_ != nullptr;
  }
  void Insert(size_t rank, DoubleDouble v) {
    for (size_t r = rank + 1; r <= size_; r += r & (~r + 1)) {
      ++nodes_[r].count;
      nodes_[r].sum = Accumulate(nodes_[r].sum, v);
    }
  }
  // Count and sum of the inserted values of rank below `below`.
  void Below(size_t below, int64_t& count, DoubleDouble& sum) const {
    count = 0;
    double hi = 0, lo = 0;
    for (size_t r = below; r > 0; r &= r - 1) {
      count += nodes_[r].count;
      const DoubleDouble s = TwoSum(hi, nodes_[r].sum.hi);
      hi = s.hi;
      lo += s.lo + nodes_[r].sum.lo;
    }
    sum = QuickTwoSum(hi, lo);
  }

 private:
  struct Node {
    DoubleDouble sum;
    int64_t count = 0;
  };
  size_t size_ = 0;
  std::unique_ptr<Node[]> nodes_;
};

// Number of sorted values <= v. Branch-free: means land anywhere among the values, so a
// branching search mispredicts at almost every step.
size_t CountAtMost(const double* sorted, size_t size, double v) {
  if (size == 0) return 0;
  const double* base = sorted;
  while (size > 1) {
    const size_t half = size / 2;
    base = base[half - 1] <= v ? base + half : base;
    size -= half;
  }
  return static_cast<size_t>(base - sorted) + (*base <= v);
}

// Σ|x - m| over a window is (sum above m - m · count above) - (sum below m - m · count below).
// Long windows are answered offline: the window mean comes from prefix sums, the count and sum
// of the window's values at or below it from two rank-tree queries, one after the bar before
// the window (subtracted) and one after the bar itself. All sums are of the values shifted by
// a reference, in double-double, so large prices with small spreads keep their digits. A value
// near the mean counted on the wrong side moves the result by twice its tiny distance only.
class LongDeviations {
 public:
  LongDeviations(const double* x, int n) : x_(x), n_(n) {}

  // Prepares the window sums and the queue; false when memory is short.
  bool Build() {
    ref_ = Reference(x_, 0, n_);
    queued_ = Allocate<int>(static_cast<size_t>(n_));
    return queued_ && sums_.Build(0, n_, [&](int i, DoubleDouble* t) {
      const Kind kind = SumKindOf(x_[i]);
      if (kind == Kind::Usable) t[0] = Shifted(x_[i], ref_);
      return kind;
    });
  }

  // Writes what needs no rank query, or queues bar w.hi for Answer. Windows may reach before
  // the first valid bar, whose infinities count.
  void Take(double* out, Window w, bool flat) {
    if (sums_.Any(Kind::NotANumber, w.lo, w.hi)) return;
    const bool plus = sums_.Any(Kind::PlusInfinite, w.lo, w.hi);
    const bool minus = sums_.Any(Kind::MinusInfinite, w.lo, w.hi);
    if (plus && minus) return;  // the sum is inf - inf
    if (plus || minus) {
      out[w.hi] = InvalidValue;  // an infinite mean leaves inf - inf at the infinity itself
    } else if (sums_.Any(Kind::Wide, w.lo, w.hi)) {
      AveDevAt(out, x_, w);
    } else if (flat) {
      out[w.hi] = 0;
    } else {
      queued_[queuedCount_++] = static_cast<int>(w.hi);
    }
  }

  // Answers the queued bars, `window(i)` giving the window of bar i; the plain form when
  // memory is short.
  template <typename WindowOf>
  void Answer(double* out, WindowOf window) {
    if (queuedCount_ > 0 && !Ranked(out, window)) {
      for (size_t q = 0; q < queuedCount_; ++q) AveDevAt(out, x_, window(queued_[q]));
    }
  }

 private:
  struct Query {
    DoubleDouble mean;       // shifted by the reference
    size_t bound;  // usable values at or below the mean
    int64_t count;
    DoubleDouble sum;        // count and sum below the mean before the window
  };

  template <typename WindowOf>
  bool Ranked(double* out, WindowOf window) {
    const size_t n = static_cast<size_t>(n_), queries = queuedCount_;
    // Ranks of the usable values, and the sorted values that place a mean among them.
    auto order = Allocate<std::pair<double, int>>(n);
    auto rank = Allocate<int>(n);
    if (!order || !rank) return false;
    size_t usable = 0;
    for (int i = 0; i < n_; ++i) {
      rank[i] = -1;
      if (SumKindOf(x_[i]) == Kind::Usable) order[usable++] = {x_[i], i};
    }
    std::sort(order.get(), order.get() + usable);
    auto sorted = Allocate<double>(usable);
    if (usable > 0 && !sorted) return false;
    for (size_t r = 0; r < usable; ++r) {
      sorted[r] = order[r].first;
      rank[order[r].second] = static_cast<int>(r);
    }
    order.reset();
    // Queries to subtract after each bar, bucketed by that bar (the one before the window).
    auto query = Allocate<Query>(queries);
    auto start = Allocate<int>(n + 1), fill = Allocate<int>(n), at = Allocate<int>(queries);
    auto slot = Allocate<int>(n);
    RankTree tree;
    if (!query || !start || !fill || !at || !slot || !tree.Init(usable)) return false;
    for (size_t i = 0; i < n; ++i) slot[i] = -1;
    for (size_t q = 0; q < queries; ++q) {
      const Window w = window(queued_[q]);
      const int64_t c = w.hi - w.lo + 1;
      // Bars cut from the window still count in n: they pull the mean towards 0.
      const DoubleDouble missing = TwoProduct(static_cast<double>(w.n - c), ref_);
      const DoubleDouble mean = DivDouble(Sub(sums_.Sum(w.lo, w.hi, 0), missing), static_cast<double>(w.n));
      query[q] = {mean, CountAtMost(sorted.get(), usable, Add(mean, {ref_, 0}).hi), 0, {}};
      slot[w.hi] = static_cast<int>(q);
      if (w.lo > 0) ++start[w.lo];
    }
    for (size_t i = 0; i < n; ++i) fill[i] = start[i + 1] += start[i];
    for (size_t q = queries; q-- > 0;) {
      const int64_t lo = window(queued_[q]).lo;
      if (lo > 0) at[--fill[lo - 1]] = static_cast<int>(q);
    }
    for (int p = 0; p < n_; ++p) {
      if (rank[p] >= 0) tree.Insert(static_cast<size_t>(rank[p]), Shifted(x_[p], ref_));
      for (int e = start[p]; e < start[p + 1]; ++e) {
        Query& q = query[at[e]];
        tree.Below(q.bound, q.count, q.sum);
      }
      if (slot[p] < 0) continue;
      const Query& q = query[slot[p]];
      int64_t count;
      DoubleDouble sum;
      tree.Below(q.bound, count, sum);
      const Window w = window(p);
      const int64_t below = count - q.count, above = (w.hi - w.lo + 1) - below;
      const DoubleDouble sumBelow = Sub(sum, q.sum), sumAbove = Sub(sums_.Sum(w.lo, w.hi, 0), sumBelow);
      const DoubleDouble dev = Sub(Sub(sumAbove, MulDouble(q.mean, static_cast<double>(above))),
                         Sub(sumBelow, MulDouble(q.mean, static_cast<double>(below))));
      const double v = DivDouble(dev, static_cast<double>(w.n)).hi;
      out[p] = v > 0 ? v : 0;
    }
    return true;
  }

  const double* x_;
  int n_;
  double ref_ = 0;
  PrefixSums<1> sums_;
  std::unique_ptr<int[]> queued_;
  size_t queuedCount_ = 0;
};

using blocks::QuadBits;

// The sum of |x[j] - mean| over j in [0, m), in sixteen partial sums combined in a fixed order,
// so that every instruction set gives the same bits; built for AVX2 as well where the processor
// has it.
__attribute__((target_clones("avx2", "default"))) double AbsoluteDeviations(const double* x,
                                                                            int64_t m,
                                                                            double mean) {
  const Quad centre = {mean, mean, mean, mean};
  const QuadBits magnitude = QuadBits{} + INT64_MAX;  // every bit but the sign
  // No helper function here: one built for the default target would pass vectors to this
  // clone in another convention.
  Quad sums[4] = {};
  int64_t j = 0;
  for (; j + 16 <= m; j += 16) {
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      Quad v;
      std::memcpy(&v, x + j + 4 * q, sizeof v);
      // A vector cast reinterprets the bits, so clearing the sign is one AND.
      sums[q] += reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(v - centre) & magnitude);
    }
  }
  for (; j + 4 <= m; j += 4) {
    Quad v;
    std::memcpy(&v, x + j, sizeof v);
    sums[0] += reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(v - centre) & magnitude);
  }
  const Quad s0 = sums[0], s1 = sums[1], s2 = sums[2], s3 = sums[3];
  const Quad s = (s0 + s1) + (s2 + s3);
  double total = (s[0] + s[1]) + (s[2] + s[3]);
  for (; j < m; ++j) total += std::fabs(x[j] - mean);
  return total;
}

// AVEDEV over a constant length m of 2 .. kShortDeviation bars of a series finite from f: the
// windows that reach before f go the plain way; full ones take their mean from block sums and
// their deviations from one vector pass, and a window of one value gets exactly 0. False when a
// value that is not finite stopped it.
bool AveDevBlocks(int n, double* out, const double* x, int f, int64_t m) {
  for (int64_t i = f; i < f + m - 1 && i < n; ++i) AveDevAt(out, x, CutWindow(i, m));
  Flatness flat(x, f, m);
  const double perBar = 1 / static_cast<double>(m);
  // One by one: the flatness is kept bar by bar.
  return blocks::BlockMoments<1, 1, false>(
      out, f + m - 1, n, m, {x}, {}, [](double, double d) QORVEX_INLINE { return Terms<double, 1>{d}; },
      [&](int64_t i, double, const auto& ref, const Terms<double, 1>& s) QORVEX_INLINE {
        if (flat.At(i)) return std::pair{0.0, true};
        return std::pair{AbsoluteDeviations(x + i - m + 1, m, ref[0] + s[0] * perBar) * perBar, true};
      },
      [](int64_t) { return 0.0; });
}

// Bars with no window length (NaN or below 1) are left alone. Short windows, empty ones
// included, use the plain form; long ones the rank tree, which any length costs the same.
void AveDevWhole(int n, double* out, const double* x, const double* len) {
  if (const int f = FirstValid(x, n); f < n && AllEqual(len, f, n) && len[f] >= 1) {
    const int64_t m = Length(len[f]);
    if (m >= 2 && m <= kShortDeviation && m <= n - f && AveDevBlocks(n, out, x, f, m)) return;
  }
  auto window = [&](int64_t i) { return CutWindow(i, Length(len[i])); };
  LongDeviations long_(x, n);
  bool tried = false, built = false;
  Run run;
  for (int i = FirstValid(x, n); i < n; ++i) {
    run.Visit(x, i);
    if (IsNaN(len[i]) || len[i] < 1) continue;
    const Window w = window(i);
    if (w.n > kShortDeviation && !tried) {
      tried = true;
      built = long_.Build();
    }
    if (w.n <= kShortDeviation || !built) {
      AveDevAt(out, x, w);
    } else {
      // A full window of equal values has deviations of exactly 0; a cut one divides by more
      // bars than it holds, so its mean is not its value.
      long_.Take(out, w, i - w.n + 1 >= 0 && run.Covers(w.lo));
    }
  }
  if (built) long_.Answer(out, window);
}

}  // namespace

// Near the start of the data the window is cut at bar 0 but both divisions still use n.
int AVEDEV(CalcKernel* k, double* out, const double* x, const double* len) {
  if (WholeSeries(k)) {
    AveDevWhole(BarCount(k), out, x, len);
  } else if (const int c = CurrentBar(k); c >= 0 && !IsNaN(len[c]) && len[c] > 0) {
    AveDevAt(out, x, CutWindow(c, Length(len[c])));
  }
  return 0;
}

int DEVSQ(CalcKernel* k, double* out, const double* x, const double* len) {
  if (WholeSeries(k)) {
    DevSqWhole(BarCount(k), out, x, len, [](double) { return DevSqFinish{DevSqFinish::kPlain}; });
  } else {
    DevSqAtBar(k, out, x, len);
  }
  return 0;
}

int VARP(CalcKernel* k, double* out, const double* x, const double* len) {
  return DevSqThen(k, out, x, len, false, PerN{}, false);
}

// With N = 1 this divides zero by zero and writes NaN.
int VAR(CalcKernel* k, double* out, const double* x, const double* len) {
  return DevSqThen(k, out, x, len, true, PerNMinus1{}, false);
}

int STDP(CalcKernel* k, double* out, const double* x, const double* len) {
  return DevSqThen(k, out, x, len, false, PerN{}, true);
}

int STD(CalcKernel* k, double* out, const double* x, const double* len) {
  return DevSqThen(k, out, x, len, true, PerNMinus1{}, true);
}

// Infinite values count as invalid.
int SLOPE(CalcKernel* k, double* out, const double* x, const double* len) {
  const Regression r{IsValid, Slope};
  if (!WholeSeries(k)) {
    RegressionAtBar(k, out, x, len, IsValid, r);
    return 0;
  }
  const int n = BarCount(k);
  if (const int f = FirstValid(x, n); const int64_t m = RegressionBlockLength(len, f, n)) {
    if (SlopeBlocks(n, out, x, f, m, len)) return 0;
  }
  // A constant length is read once, at the first bar; a varying one at each bar.
  if (IsConstantSeries(len, n)) {
    const int64_t m = Length(FirstElement(len));
    RegressionWhole(n, out, x, [m](int) { return m; }, r, FastSlope, true);
  } else {
    auto length = [len](int i) { return IsValid(len[i]) ? Length(len[i]) : int64_t{0}; };
    RegressionWhole(n, out, x, length, r, FastSlope, true);
  }
  return 0;
}

// The value at the bar of the window's least-squares line. Only NaN makes a window unusable, so
// infinite values go through the formula. With a constant length the two sums run along the
// series: each bar shifts the positions down by one (subtracting the value sum), drops the bar
// leaving the window and adds the new one. A written bar recomputes them from its window when n
// bars have passed since the last recomputation or an infinity has made them non-finite, so
// rounding drift stays bounded and an infinity that has left the window leaves no trace.
int FORCAST(CalcKernel* k, double* out, const double* x, const double* len) {
  const Regression r{NotNaN, LineValue};
  if (!WholeSeries(k)) {
    RegressionAtBar(k, out, x, len, NotNaN, r);
    return 0;
  }
  const int n = BarCount(k);
  const int f = FirstValid(x, n);
  if (const int64_t m = RegressionBlockLength(len, f, n); m > 0 && LineValueBlocks(n, out, x, f, m, len)) {
    return 0;
  }
  if (!IsConstantSeries(len, n)) {
    auto length = [len](int i) { return IsNaN(len[i]) ? int64_t{0} : Length(len[i]); };
    RegressionWhole(n, out, x, length, r, FastLineValue, false);
    return 0;
  }
  const int64_t m = Length(FirstElement(len));
  if (m <= 1) return 0;
  int64_t lastNaN = f - 1, sinceExact = m;
  LineSums s;
  for (int64_t i = f; i < n; ++i, ++sinceExact) {
    s.sxy -= s.sy;
    // Only bars from f on were ever added.
    if (i - m >= f && !IsNaN(x[i - m])) s.sy -= x[i - m];
    if (IsNaN(x[i])) {
      lastNaN = i;
      continue;
    }
    s.sy += x[i];
    s.sxy += static_cast<double>(m) * x[i];
    if (lastNaN + m > i) continue;
    if (sinceExact >= m || !std::isfinite(s.sy) || !std::isfinite(s.sxy)) {
      s = WindowLineSums(x, {i - m + 1, i, m});
      sinceExact = 0;
    }
    out[i] = LineValue(s, m);
  }
  return 0;
}

// Population covariance; single-bar windows are cut at bar 0 and still divide by n.
// COVAR at bar c (a bar of the series) into `value`; false when the bar is not written.
bool CovarianceValueAt(int c, const double* x, const double* y, const double* len, double& value) {
  if (IsNaN(len[c]) || !(len[c] > 0)) return false;
  const Window w = CutWindow(c, Length(len[c]));
  if (AnyNaN(x, w) || AnyNaN(y, w)) return false;
  value = Covariance(x, y, w);
  return true;
}

int COVAR(CalcKernel* k, double* out, const double* x, const double* y, const double* len) {
  if (!WholeSeries(k)) {
    if (const int c = CurrentBar(k); c >= 0) CovarianceValueAt(c, x, y, len, out[c]);
    return 0;
  }
  const int n = BarCount(k);
  const int f = FirstValid(x, n);
  if (const int64_t m = BlockLength(len, f, n); m > 0 && CovarianceBlocks(n, out, x, y, f, m, len)) {
    return 0;
  }
  const double rx = Reference(x, f, n), ry = Reference(y, f, n);
  PrefixSums<3> sums;
  bool tried = false, fast = false;
  int64_t lastNaN = f - 1;  // windows must also lie at or after f
  Run runX, runY;
  for (int i = f; i < n; ++i) {
    runX.Visit(x, i);
    runY.Visit(y, i);
    if (IsNaN(x[i]) || IsNaN(y[i])) {
      lastNaN = i;
      continue;
    }
    if (IsNaN(len[i]) || len[i] < 1) continue;
    const int64_t m = Length(len[i]);
    if (lastNaN + m > i) continue;
    const int64_t lo = i - m + 1;
    if (m > kShort && !tried) {
      tried = true;
      fast = sums.Build(f, n, [&](int j, DoubleDouble* t) {
        t[0] = Shifted(x[j], rx);
        t[1] = Shifted(y[j], ry);
        t[2] = Mul(t[0], t[1]);
        const Kind kx = KindOf(x[j]), ky = KindOf(y[j]);
        return kx == Kind::Infinite || ky == Kind::Infinite ? Kind::Infinite : std::max(kx, ky);
      });
    }
    if (m <= kShort || !fast || sums.AnyWide(lo, i)) {
      out[i] = Covariance(x, y, {lo, i, m});
    } else if (sums.AnyInfinite(lo, i)) {
      out[i] = InvalidValue;
    } else if (runX.Covers(lo) || runY.Covers(lo)) {
      out[i] = 0;
    } else {
      const double md = static_cast<double>(m);
      const DoubleDouble cross = Sub(sums.Sum(lo, i, 2), DivDouble(Mul(sums.Sum(lo, i, 0), sums.Sum(lo, i, 1)), md));
      out[i] = DivDouble(cross, md).hi;
    }
  }
  return 0;
}

// Covariance over the product of the two population deviations. Bars without a full window
// divide zero by zero and get NaN.
int RELATE(CalcKernel* k, double* out, const double* x, const double* y, const double* len) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  if (!WholeSeries(k)) {
    // The bar's three values as the zero-filled scratch series would hold them, without the
    // series: a bar a routine does not write keeps 0, and STDP's division and root apply anyway.
    const int c = CurrentBar(k);
    if (c < 0) return 0;
    double cov = 0, devX = 0, devY = 0;
    CovarianceValueAt(c, x, y, len, cov);
    DevSqValueAt(c, x, len, devX);
    DevSqValueAt(c, y, len, devY);
    out[c] = cov / (std::sqrt(PerN{}(devX, len[c])) * std::sqrt(PerN{}(devY, len[c])));
    return 0;
  }
  const int f = FirstValid(x, n);
  if (const int64_t m = BlockLength(len, f, n); m > 0 && CorrelationBlocks(n, out, x, y, f, m, len)) {
    return 0;
  }
  std::unique_ptr<double[]> scratch(new (std::nothrow) double[3 * static_cast<size_t>(n)]());
  if (!scratch) return 0;
  double* cov = scratch.get();
  double* sx = cov + n;
  double* sy = sx + n;
  COVAR(k, cov, x, y, len);
  STDP(k, sx, x, len);
  STDP(k, sy, y, len);
  for (int i = 0; i < n; ++i) out[i] = cov[i] / (sx[i] * sy[i]);
  return 0;
}

}  // namespace qorvex::fn
