// Averages over a window of bars: simple, linearly weighted, and the centred forms that reach
// into later bars.
#include <cstdint>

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

// Periods rounded from a number argument; a value that wraps below 1 means no period.
int64_t Period(double v) { return RoundToInt(v); }

// Halves of a centred window: h bars up to the bar itself, r after it, h + r = c.
struct Halves {
  int64_t h, r;
  explicit Halves(int64_t c) : h(c / 2), r(c / 2 + c % 2) {}
};

// The constant-period MA window: the mean of the c bars ending at i when all are valid.
void MaConstant(double* out, const double* x, int n, int f, int64_t c) {
  double sum = 0;
  int64_t lastInvalid = f - 1;
  for (int64_t i = f; i < n; ++i) {
    if (i >= c && IsValid(x[i - c])) sum -= x[i - c];
    if (!IsValid(x[i])) {
      lastInvalid = i;
      continue;
    }
    sum += x[i];
    if (lastInvalid + c <= i) out[i] = sum / static_cast<double>(c);
  }
}

// The mean of the c bars ending at i, summed afresh.
void MaWindowAt(double* out, const double* x, int64_t i, int64_t c) {
  double sum = 0;
  for (int64_t j = i - c + 1; j <= i; ++j) sum += x[j];
  out[i] = sum / static_cast<double>(c);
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

// The varying-period XMA bar: window i-h .. i+r-1 cut at both ends, divisor c.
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

// Weights 1 .. c from the oldest bar of the window ending at i.
double WeightedMean(double weighted, int64_t c) {
  return weighted * 2 / static_cast<double>(c) / (static_cast<double>(c) + 1);
}

void WmaConstant(double* out, const double* x, int n, int f, int64_t c) {
  if (c < 1 || c > n - f) return;
  // Finite parts of the plain sum T and the weighted sum S; infinities and NaNs are counted,
  // with the weighted sum of the infinities following their signs only.
  double plain = 0, weighted = 0;
  SlidingSum nonFinite;
  const double weight = static_cast<double>(c);
  for (int64_t i = f; i < n; ++i) {
    if (i - c >= f) {
      weighted -= plain;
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
    if (i < f + c - 1 || nonFinite.HasNaN()) continue;
    // Positive weights keep the sign of an infinity; opposite infinities give NaN.
    out[i] = nonFinite.AllFinite() ? WeightedMean(weighted, c) : nonFinite.Value();
  }
}

void WmaVaryingAt(double* out, const double* x, int64_t i, double period) {
  if (IsNaN(period) || period < 1) return;
  const int64_t c = Period(period);
  if (c < 1 || i - c + 1 < 0) return;
  double weighted = 0;
  for (int64_t j = 1; j <= c; ++j) {
    const double v = x[i - c + j];
    if (IsNaN(v)) {
      weighted = InvalidValue;
      break;
    }
    weighted += static_cast<double>(j) * v;
  }
  out[i] = WeightedMean(weighted, c);
}

}  // namespace

// Bars before the c-th valid value, and c bars from any invalid one, are left untouched.
int MA(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    const int f = FirstValid(x, n);
    if (f == n) return 0;
    if (IsConstantSeries(period, n)) {
      // A negative period has no meaning; like the per-bar path, it writes nothing.
      const int64_t c = Period(FirstElement(period));
      if (c >= 0) MaConstant(out, x, n, f, c);
      return 0;
    }
    int64_t lastInvalid = f - 1;
    for (int64_t i = f; i < n; ++i) {
      if (!IsValid(x[i])) {
        lastInvalid = i;
        continue;
      }
      if (!IsValid(period[i]) || period[i] < 1) continue;
      const int64_t c = Period(period[i]);
      if (c >= 1 && lastInvalid + c <= i) MaWindowAt(out, x, i, c);
    }
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0 || !IsValid(period[t]) || period[t] < 1) return 0;
  const int64_t c = Period(period[t]);
  if (c < 1) return 0;
  // Near bar 0 the window is cut but the divisor stays c.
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
  if (IsConstantSeries(period, n)) {
    WmaConstant(out, x, n, f, Period(FirstElement(period)));
    return 0;
  }
  for (int64_t i = f; i < n; ++i) WmaVaryingAt(out, x, i, period[i]);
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
    for (int64_t i = f; i < n; ++i) XmaVaryingAt(out, x, n, i, period[i]);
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
  SlidingSum s;
  int64_t lo = f, hi = f;  // the window [lo, hi) held in s
  for (int64_t i = f; i < n; ++i) {
    const int64_t wantLo = i - w.h > f ? i - w.h : f;
    const int64_t wantHi = i + w.r < n ? i + w.r : n;
    for (; hi < wantHi; ++hi) s.Add(x[hi]);
    for (; lo < wantLo; ++lo) s.Remove(x[lo]);
    out[i] = s.Value() / static_cast<double>(hi - lo);
  }
  return 0;
}

}  // namespace qorvex::fn
