// Averages over a window of bars: simple, linearly weighted, and the centred forms that reach
// into later bars.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "frame/double_double.h"
#include "frame/fast_paths.h"
#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// A sliding sum that keeps infinities and NaNs out of the running total, so a value that has
// left the window cannot poison later bars; Value() is what a fresh sum of the window gives.
class SlidingSum {
 public:
  void Add(double x) { Count(x, +1); }
  void Remove(double x) { Count(x, -1); }
  bool HasNaN() const { return nans > 0; }
  bool AllFinite() const { return nans == 0 && positive == 0 && negative == 0; }
  double Value() const {
    if (nans > 0 || (positive > 0 && negative > 0)) return InvalidValue;
    if (positive > 0) return kInfinity;
    if (negative > 0) return -kInfinity;
    return sum;
  }

 private:
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  void Count(double x, int delta) {
    if (IsNaN(x)) {
      nans += delta;
    } else if (x == kInfinity) {
      positive += delta;
    } else if (x == -kInfinity) {
      negative += delta;
    } else {
      sum += delta > 0 ? x : -x;
    }
  }
  double sum = 0;
  int64_t nans = 0, positive = 0, negative = 0;
};

// ---- Window sums of a varying period, from prefix sums of the whole series.

// Prefix sums over bars [0, k) of the finite X, of k·X[k] when weights are wanted, and counts of
// NaNs and of each infinity when the window's kind is wanted. X is scaled by a power of two when
// needed so that no prefix can overflow.
class WindowSums {
 public:
  struct Needs {
    bool weighted = false, nonFinite = false;
  };

  WindowSums(const double* x, int n, Needs needs) : x(x), runStart(static_cast<size_t>(n)) {
    double largest = 0;
    for (int k = 0; k < n; ++k) {
      if (IsValid(x[k])) largest = std::fmax(largest, std::fabs(x[k]));
      // Equality with == joins 0 and -0: a window of zeros of either sign sums to +0.
      runStart[k] = k > 0 && x[k] == x[k - 1] ? runStart[k - 1] : k;
    }
    // Sums stay below 2^960 when |X| * n (* n for the weights) does. Scaling by a power of two
    // is exact above the subnormals; only values near the top of the double range need it.
    if (largest > 0) {
      const int bits = std::ilogb(largest) + 1 + (std::ilogb(n) + 1) * (needs.weighted ? 2 : 1);
      if (bits > 960) {
        down = std::ldexp(1.0, 960 - bits);
        up = std::ldexp(1.0, bits - 960);
      }
    }
    plain.resize(static_cast<size_t>(n) + 1);
    if (needs.weighted) weighted.resize(static_cast<size_t>(n) + 1);
    if (needs.nonFinite) counts.resize(static_cast<size_t>(n) + 1);
    for (int k = 0; k < n; ++k) {
      const double v = IsValid(x[k]) ? x[k] * down : 0.0;
      const DoubleDouble s = TwoSum(plain[k].hi, v);
      plain[k + 1] = QuickTwoSum(s.hi, s.lo + plain[k].lo);
      if (needs.weighted) weighted[k + 1] = Add(weighted[k], TwoProduct(k, v));
      if (needs.nonFinite) {
        counts[k + 1] = counts[k];
        if (IsNaN(x[k])) ++counts[k + 1].nans;
        else if (x[k] == std::numeric_limits<double>::infinity()) ++counts[k + 1].positive;
        else if (x[k] == -std::numeric_limits<double>::infinity()) ++counts[k + 1].negative;
      }
    }
  }

  // Sum of the finite X over bars [a, b).
  double Sum(int64_t a, int64_t b) const { return Rounded(Sub(plain[b], plain[a])); }

  // Sum of the finite X over bars [a, b) weighted 1, 2, ... from bar a: the sum of k·X[k] less
  // (a - 1) times the plain sum.
  double WeightedSum(int64_t a, int64_t b) const {
    const DoubleDouble plainSum = Sub(plain[b], plain[a]);
    const DoubleDouble positional = Sub(weighted[b], weighted[a]);
    return Rounded(Sub(positional, MulDouble(plainSum, static_cast<double>(a - 1))));
  }

  // What a fresh sum over bars [a, b) gives in kind: NaN for a NaN or both infinities, the
  // infinity when one sign occurs, else `finite()`, the window's finite sum.
  template <class Finite>
  double Kind(int64_t a, int64_t b, Finite finite) const {
    const int64_t nans = counts[b].nans - counts[a].nans;
    const int64_t positive = counts[b].positive - counts[a].positive;
    const int64_t negative = counts[b].negative - counts[a].negative;
    if (nans > 0 || (positive > 0 && negative > 0)) return InvalidValue;
    if (positive > 0) return std::numeric_limits<double>::infinity();
    if (negative > 0) return -std::numeric_limits<double>::infinity();
    return finite();
  }

  // Whether bars [a, b) all hold one finite value; the average of such a window is that value
  // exactly (adding +0 turns a -0 into the +0 a fresh sum gives).
  bool Flat(int64_t a, int64_t b) const { return runStart[b - 1] <= a && IsValid(x[a]); }
  double FlatValue(int64_t a) const { return x[a] + 0.0; }

 private:
  struct Counts {
    int32_t nans = 0, positive = 0, negative = 0;
  };
  double Rounded(DoubleDouble w) const { return (w.hi + w.lo) * up; }

  const double* x;
  double down = 1, up = 1;
  std::vector<int32_t> runStart;
  std::vector<DoubleDouble> plain, weighted;
  std::vector<Counts> counts;
};

// Periods rounded from a number argument; a value that wraps below 1 means no period.
int64_t Period(double v) { return RoundToInt(v); }

// Halves of a centred window: h bars up to the bar itself, r after it, h + r = c.
struct Halves {
  int64_t h, r;
  explicit Halves(int64_t c) : h(c / 2), r(c / 2 + c % 2) {}
};

// The constant-period MA over bars [from, to): the mean of the c bars ending at i when all are
// valid. The running sum starts from the valid values of the c bars before `from`.
void MaCareful(double* out, const double* x, int f, int64_t c, int64_t from, int64_t to) {
  double sum = 0;
  int64_t lastInvalid = f - 1;
  for (int64_t j = std::max<int64_t>(f, from - c); j < from; ++j) {
    if (IsValid(x[j])) sum += x[j];
    else lastInvalid = j;
  }
  for (int64_t i = from; i < to; ++i) {
    if (i >= c && IsValid(x[i - c])) sum -= x[i - c];
    if (!IsValid(x[i])) {
      lastInvalid = i;
      continue;
    }
    sum += x[i];
    if (lastInvalid + c <= i) out[i] = sum / static_cast<double>(c);
  }
}

// Where the series is finite the window sums slide without validity bookkeeping; the careful
// loop takes the bars near a value that is not. `also` may refuse a span first, which leaves it
// and the rest unwritten and returns false: a refused span is refused again when the rest is
// asked for.
template <typename Also = EverySpan>
bool MaConstant(double* out, const double* x, int n, int f, int64_t c, Also also = {}) {
  if (c < 1) {
    if (!also(f, n)) return false;
    MaCareful(out, x, f, c, f, n);
    return true;
  }
  const int64_t first = f + c - 1;
  if (first >= n) return also(0, n);
  if (!also(0, first)) return false;
  SpanOutput output(out, n, 1, static_cast<double>(c));
  return FastWhereFinite(
      x, first, n, c, std::ref(also),
      [&](int64_t a, int64_t b) { return SlidingWindowSums(x, a, b, c, output, std::ref(also)); },
      [&](int64_t a, int64_t b) { MaCareful(out, x, f, c, a, b); });
}

// Bars with a period of at least 1 whose c-bar window holds only valid values get its mean.
void MaVarying(double* out, const double* x, const double* period, int n, int f) {
  const WindowSums sums(x, n, {});
  int64_t lastInvalid = f - 1;
  for (int64_t i = f; i < n; ++i) {
    if (!IsValid(x[i])) {
      lastInvalid = i;
      continue;
    }
    if (!IsValid(period[i]) || period[i] < 1) continue;
    const int64_t c = Period(period[i]);
    if (lastInvalid + c > i) continue;
    if (c < 1) {
      out[i] = 0.0 / static_cast<double>(c);  // a rounding to 0 or below: no bars, sum 0
      continue;
    }
    const int64_t a = i - c + 1;
    out[i] = sums.Flat(a, i + 1) ? sums.FlatValue(a) : sums.Sum(a, i + 1) / static_cast<double>(c);
  }
}

// Centred mean at bar i over bars i-h+1 .. min(i+r, n-1), with the divisor the number of bars
// that exist; the caller has checked i >= f + h.
double XmaConstantAt(const double* x, int n, int64_t i, Halves w, bool& hasNaN) {
  SlidingSum s;
  const int64_t last = i + w.r < n ? i + w.r : n - 1;
  for (int64_t j = i - w.h + 1; j <= last; ++j) s.Add(x[j]);
  hasNaN = s.HasNaN();
  return s.Value() / static_cast<double>(last - (i - w.h));
}

void XmaConstant(double* out, const double* x, int n, int f, int64_t c) {
  if (c == 0) {
    // An empty window: 0/0 wherever the bar's own value is not NaN.
    for (int i = f; i < n; ++i) {
      if (!IsNaN(x[i])) out[i] = 0.0 / static_cast<double>(c);
    }
    return;
  }
  const Halves w(c);
  if (f + w.h >= n) return;
  // The window of bar f+h-1 is f .. f+c-1; each step drops i-h and takes in i+r.
  SlidingSum s;
  for (int64_t j = f; j < f + c && j < n; ++j) s.Add(x[j]);
  for (int64_t i = f + w.h; i < n; ++i) {
    s.Remove(x[i - w.h]);
    if (i + w.r < n) s.Add(x[i + w.r]);
    if (s.HasNaN()) continue;
    const int64_t last = i + w.r < n ? i + w.r : n - 1;
    out[i] = s.Value() / static_cast<double>(last - (i - w.h));
  }
}

// The varying-period XMA bar: window i-h .. i+r-1 cut at both ends, divisor c; a NaN in the
// window makes the sum NaN.
void XmaVaryingAt(double* out, const double* x, int n, int64_t i, double period) {
  if (IsNaN(period) || period < 1) return;
  const int64_t c = Period(period);
  if (c < 1) return;
  const Halves w(c);
  const int64_t first = i - w.h > 0 ? i - w.h : 0;
  const int64_t end = i + w.r < n ? i + w.r : n;
  double sum = 0;
  for (int64_t j = first; j < end; ++j) {
    if (IsNaN(x[j])) {
      sum = InvalidValue;
      break;
    }
    sum += x[j];
  }
  out[i] = sum / static_cast<double>(c);
}

void XmaVarying(double* out, const double* x, const double* period, int n, int f) {
  const WindowSums sums(x, n, {.nonFinite = true});
  for (int64_t i = f; i < n; ++i) {
    if (IsNaN(period[i]) || period[i] < 1) continue;
    const int64_t c = Period(period[i]);
    if (c < 1) continue;
    const Halves w(c);
    const int64_t a = i - w.h > 0 ? i - w.h : 0;
    const int64_t b = i + w.r < n ? i + w.r : n;
    if (b - a == c && sums.Flat(a, b)) {
      out[i] = sums.FlatValue(a);
      continue;
    }
    out[i] = sums.Kind(a, b, [&] { return sums.Sum(a, b); }) / static_cast<double>(c);
  }
}

// Weights 1 .. c from the oldest bar of the window ending at i: the weighted sum over the sum of
// the weights, c (c + 1) / 2, in one rounding (the product is exact for any window a series can
// hold), so a window of one value gives that value.
double WeightDivisor(int64_t c) { return static_cast<double>(c) * (static_cast<double>(c) + 1); }
double WeightedMean(double weighted, int64_t c) { return weighted * 2 / WeightDivisor(c); }

// The weighted sum S and plain sum T of the window ending at bar i, slid to bar i+1: every
// weight drops by one (S loses T), the oldest bar leaves T and the new one enters both.
struct WeightedWindow {
  double weighted, plain;
};
struct WeightedWindowSums : WindowOver {
  WeightedWindow Fresh(int64_t i) const {
    WeightedWindow w{0, 0};
    for (int64_t j = i - c + 1; j <= i; ++j) {
      w.plain += x[j];
      w.weighted += static_cast<double>(j - (i - c)) * x[j];
    }
    return w;
  }
  void Slide(WeightedWindow& w, int64_t i) const {
    w.weighted += static_cast<double>(c) * x[i] - w.plain;
    w.plain += x[i] - x[i - c];
  }
  static double Value(const WeightedWindow& w) { return w.weighted; }
  static bool Finite(const WeightedWindow& w) {
    return w.plain - w.plain == 0 && w.weighted - w.weighted == 0;
  }
};

// WMA over bars [from, to) with the finite parts of the plain sum T and the weighted sum S;
// infinities and NaNs are counted, with the weighted sum of the infinities following their signs
// only. The sums are rebuilt from the c bars before `from`, which the loop visits without
// writing.
void WmaCareful(double* out, const double* x, int f, int64_t c, int64_t from, int64_t to) {
  const int64_t start = std::max<int64_t>(f, from - c);
  double plain = 0, weighted = 0;
  SlidingSum nonFinite;
  const double weight = static_cast<double>(c);
  for (int64_t i = start; i < to; ++i) {
    // Every weight already in the window drops by one; the oldest drops out at weight 0.
    weighted -= plain;
    if (i - c >= start) {
      const double leaving = x[i - c];
      if (IsValid(leaving)) plain -= leaving;
      else nonFinite.Remove(leaving);
    }
    if (IsValid(x[i])) {
      weighted += weight * x[i];
      plain += x[i];
    } else {
      nonFinite.Add(x[i]);
    }
    if (i < from || i < f + c - 1 || nonFinite.HasNaN()) continue;
    // Positive weights keep the sign of an infinity; opposite infinities give NaN.
    out[i] = nonFinite.AllFinite() ? WeightedMean(weighted, c) : nonFinite.Value();
  }
}

// As MaConstant, `also` may refuse a span, which leaves it and the rest unwritten and returns
// false.
template <typename Also = EverySpan>
bool WmaConstant(double* out, const double* x, int n, int f, int64_t c, Also also = {}) {
  if (c < 1 || c > n - f) return also(0, n);
  const int64_t first = f + c - 1;
  if (!also(0, first)) return false;
  SpanOutput output(out, n, 2, WeightDivisor(c));
  return FastWhereFinite(
      x, first, n, c, std::ref(also),
      [&](int64_t a, int64_t b) {
        return RunInLanes(a, b, LaneLength(c), WeightedWindowSums{{x, c}}, output, std::ref(also));
      },
      [&](int64_t a, int64_t b) { WmaCareful(out, x, f, c, a, b); });
}

// Bars whose period is at least 1 and whose window starts at bar 0 or later; a NaN or both
// infinities in the window write NaN, one infinity writes it.
void WmaVarying(double* out, const double* x, const double* period, int n, int f) {
  const WindowSums sums(x, n, {.weighted = true, .nonFinite = true});
  for (int64_t i = f; i < n; ++i) {
    if (IsNaN(period[i]) || period[i] < 1) continue;
    const int64_t c = Period(period[i]);
    const int64_t a = i - c + 1;
    if (c < 1 || a < 0) continue;
    if (sums.Flat(a, i + 1)) {
      out[i] = sums.FlatValue(a);
      continue;
    }
    out[i] = WeightedMean(sums.Kind(a, i + 1, [&] { return sums.WeightedSum(a, i + 1); }), c);
  }
}

}  // namespace

// Bars before the c-th valid value, and c bars from any invalid one, are left untouched.
int MA(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    const int f = FirstValid(x, n);
    if (f == n) return 0;
    // A period that holds exactly its first value, 1 or more, is checked span by span as the
    // series is read. Should it change, every bar written so far is one the forms below also
    // write, so they run from the start and overwrite them.
    if (const double p = FirstElement(period); p >= 1 && Period(p) >= 1 &&
        MaConstant(out, x, n, f, Period(p), PeriodHolds{period})) {
      return 0;
    }
    if (IsConstantSeries(period, n)) {
      // A negative period from an N below 1 has no meaning and, like the per-bar path, writes
      // nothing; one from an N so large that its rounding wraps averages no bars, as there.
      const int64_t c = Period(FirstElement(period));
      if (c >= 0) {
        MaConstant(out, x, n, f, c);
      } else if (FirstElement(period) >= 1) {
        for (int i = f; i < n; ++i) {
          if (IsValid(x[i])) out[i] = 0.0 / static_cast<double>(c);
        }
      }
      return 0;
    }
    MaVarying(out, x, period, n, f);
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0 || !IsValid(period[t]) || period[t] < 1) return 0;
  const int64_t c = Period(period[t]);
  // Near bar 0 the window is cut but the divisor stays c; a rounding to 0 or below sums no bars.
  double sum = 0;
  for (int64_t j = t; j > t - c && j >= 0; --j) {
    if (!IsValid(x[j])) return 0;
    sum += x[j];
  }
  out[t] = sum / static_cast<double>(c);
  return 0;
}

// Always the whole series: bars from the c-th valid value whose window holds no NaN.
int WMA(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  const int f = FirstValid(x, n);
  if (f == n) return 0;
  // As in MA, a period holding exactly its first value is checked as the series is read; the
  // forms below write every bar written before a change, so they overwrite them.
  if (const double p = FirstElement(period); p >= 1 && Period(p) >= 1 &&
      WmaConstant(out, x, n, f, Period(p), PeriodHolds{period})) {
    return 0;
  }
  if (IsConstantSeries(period, n)) {
    WmaConstant(out, x, n, f, Period(FirstElement(period)));
    return 0;
  }
  WmaVarying(out, x, period, n, f);
  return 0;
}

// Centred average; single-bar mode gives bar t exactly what the whole series writes there.
int XMA(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  const int f = FirstValid(x, n);
  if (f == n) return 0;
  const bool constant = IsConstantSeries(period, n);
  if (WholeSeries(k)) {
    if (constant) {
      const int64_t c = Period(FirstElement(period));
      if (c >= 0) XmaConstant(out, x, n, f, c);
      return 0;
    }
    XmaVarying(out, x, period, n, f);
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < f) return 0;
  if (!constant) {
    XmaVaryingAt(out, x, n, t, period[t]);
    return 0;
  }
  const int64_t c = Period(FirstElement(period));
  if (c < 0) return 0;
  if (c == 0) {
    if (!IsNaN(x[t])) out[t] = 0.0 / static_cast<double>(c);
    return 0;
  }
  const Halves w(c);
  if (t < f + w.h) return 0;
  bool hasNaN = false;
  const double mean = XmaConstantAt(x, n, t, w, hasNaN);
  if (!hasNaN) out[t] = mean;
  return 0;
}

// Always the whole series, with the period of the last bar; A and B are not read. The window is
// cut at the first valid bar and at the end, and no NaN test is made.
int DJRJ(CalcKernel* k, double* out, const double*, const double*, const double* x,
         const double* period) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int64_t c = Period(LastElement(period, n));
  const int f = FirstValid(x, n);
  if (c < 1 || f == n) return 0;
  const Halves w(c);
  // Each window's mean from prefix sums: a plain sliding sum would keep the rounding of a large
  // value that has left the window. They are built a stretch of bars at a time, over the bars
  // its windows reach, so that they stay in cache however long the series.
  const int64_t stretch = std::max<int64_t>(int64_t{1} << 13, 4 * c);
  for (int64_t a = f; a < n; a += stretch) {
    const int64_t b = std::min<int64_t>(n, a + stretch);
    const int64_t base = std::max<int64_t>(a - w.h, f), end = std::min<int64_t>(b - 1 + w.r, n);
    const WindowSums sums(x + base, static_cast<int>(end - base),
                          {.weighted = false, .nonFinite = true});
    for (int64_t i = a; i < b; ++i) {
      const int64_t lo = std::max<int64_t>(i - w.h, f) - base;
      const int64_t hi = std::min<int64_t>(i + w.r, n) - base;
      out[i] = sums.Flat(lo, hi) ? sums.FlatValue(lo)
                                 : sums.Kind(lo, hi, [&] { return sums.Sum(lo, hi); }) /
                                       static_cast<double>(hi - lo);
    }
  }
  return 0;
}

}  // namespace qorvex::fn
