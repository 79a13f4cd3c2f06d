// Moving-window statistics: deviations, variances, least-squares slope and line value,
// covariance and correlation, each over the n bars ending at the bar itself.
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// A window length: the rounded N. Lengths that round below 1 (N in (0, 0.5], or an N so huge
// that the rounding wraps) have no window and leave the bar alone.
int64_t Length(double v) { return RoundToInt(v); }

// Bars lo … hi of a window whose statistics divide by n, which exceeds the bar count when the
// window is cut at bar 0.
struct Window {
  int64_t lo, hi, n;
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
// and write NaN where the bar itself is usable.
void RegressionAtBar(const CalcKernel* k, double* out, const double* x, const double* len,
                     bool (*lengthUsable)(double), Regression r) {
  const int c = CurrentBar(k);
  if (c < 0 || !lengthUsable(len[c])) return;
  const int64_t n = Length(len[c]);
  if (n < 2) {
    if (r.usable(x[c])) out[c] = InvalidValue;
    return;
  }
  const Window w{c - n + 1, c, n};
  if (w.lo < 0) return;
  for (int64_t j = w.lo; j <= w.hi; ++j) {
    if (!r.usable(x[j])) return;
  }
  out[c] = r.value(WindowLineSums(x, w), n);
}

// Varying lengths: each bar whose window holds no unusable bar since the first valid one is
// computed afresh.
void RegressionVarying(int n, double* out, const double* x, const double* len,
                       bool (*lengthUsable)(double), Regression r) {
  const int f = FirstValid(x, n);
  int64_t lastBad = f - 1;
  for (int i = f; i < n; ++i) {
    if (!r.usable(x[i])) {
      lastBad = i;
      continue;
    }
    if (!lengthUsable(len[i])) continue;
    const int64_t m = Length(len[i]);
    if (m < 2 || lastBad + m > i) continue;
    out[i] = r.value(WindowLineSums(x, {i - m + 1, i, m}), m);
  }
}

bool NotNaN(double v) { return !IsNaN(v); }

// DEVSQ's whole-series pass, shared by the variance family.
void DevSqWhole(int n, double* out, const double* x, const double* len) {
  const int f = FirstValid(x, n);
  int64_t lastNaN = f - 1;
  for (int i = f; i < n; ++i) {
    if (IsNaN(x[i])) {
      lastNaN = i;
      continue;
    }
    if (IsNaN(len[i]) || len[i] < 1) continue;
    const int64_t m = Length(len[i]);
    if (m < 1 || lastNaN + m > i) continue;
    out[i] = DevSq(x, {i - m + 1, i, m});
  }
}

void DevSqAtBar(const CalcKernel* k, double* out, const double* x, const double* len) {
  const int c = CurrentBar(k);
  if (c < 0 || IsNaN(len[c]) || !(len[c] > 0)) return;
  const int64_t m = Length(len[c]);
  if (m < 1) return;
  const Window w = CutWindow(c, m);
  if (!AnyNaN(x, w)) out[c] = DevSq(x, w);
}

int RunDevSq(CalcKernel* k, double* out, const double* x, const double* len) {
  if (WholeSeries(k)) {
    DevSqWhole(BarCount(k), out, x, len);
  } else {
    DevSqAtBar(k, out, x, len);
  }
  return 0;
}

// The variance family runs DEVSQ into the output and transforms it in place. The transform
// covers every bar of its range, also bars DEVSQ left alone, so those keep an invalid value only
// if they held one. `fromWritten` starts the range at the first valid output instead of the
// first valid input.
template <typename Transform>
int DevSqThen(CalcKernel* k, double* out, const double* x, const double* len, bool fromWritten,
              Transform transform) {
  RunDevSq(k, out, x, len);
  if (!WholeSeries(k)) {
    if (const int c = CurrentBar(k); c >= 0) out[c] = transform(out[c], len[c]);
    return 0;
  }
  const int n = BarCount(k);
  int i = FirstValid(x, n);
  if (fromWritten) {
    while (i < n && !IsValid(out[i])) ++i;
  }
  for (; i < n; ++i) out[i] = transform(out[i], len[i]);
  return 0;
}

double PerN(double v, double len) { return v / len; }
double PerNMinus1(double v, double len) { return v / (len - 1); }

}  // namespace

// Near the start of the data the window is cut at bar 0 but both divisions still use n.
int AVEDEV(CalcKernel* k, double* out, const double* x, const double* len) {
  auto at = [&](int i) {
    const Window w = CutWindow(i, Length(len[i]));
    if (w.n < 1) return;
    const double sum = Sum(x, w);
    if (!IsNaN(sum)) out[i] = AveDev(x, w, sum);
  };
  if (WholeSeries(k)) {
    const int n = BarCount(k);
    for (int i = FirstValid(x, n); i < n; ++i) {
      if (!IsNaN(len[i]) && len[i] >= 1) at(i);
    }
  } else if (const int c = CurrentBar(k); c >= 0 && !IsNaN(len[c]) && len[c] > 0) {
    at(c);
  }
  return 0;
}

int DEVSQ(CalcKernel* k, double* out, const double* x, const double* len) {
  return RunDevSq(k, out, x, len);
}

int VARP(CalcKernel* k, double* out, const double* x, const double* len) {
  return DevSqThen(k, out, x, len, false, PerN);
}

// With N = 1 this divides zero by zero and writes NaN.
int VAR(CalcKernel* k, double* out, const double* x, const double* len) {
  return DevSqThen(k, out, x, len, true, PerNMinus1);
}

int STDP(CalcKernel* k, double* out, const double* x, const double* len) {
  VARP(k, out, x, len);
  if (!WholeSeries(k)) {
    if (const int c = CurrentBar(k); c >= 0) out[c] = std::sqrt(out[c]);
    return 0;
  }
  const int n = BarCount(k);
  for (int i = FirstValid(x, n); i < n; ++i) out[i] = std::sqrt(out[i]);
  return 0;
}

int STD(CalcKernel* k, double* out, const double* x, const double* len) {
  VAR(k, out, x, len);
  if (!WholeSeries(k)) {
    if (const int c = CurrentBar(k); c >= 0) out[c] = std::sqrt(out[c]);
    return 0;
  }
  const int n = BarCount(k);
  int i = FirstValid(x, n);
  while (i < n && !IsValid(out[i])) ++i;
  for (; i < n; ++i) out[i] = std::sqrt(out[i]);
  return 0;
}

// Infinite values count as invalid. With a constant length, windows past an invalid bar are
// skipped whole.
int SLOPE(CalcKernel* k, double* out, const double* x, const double* len) {
  const Regression r{IsValid, Slope};
  if (!WholeSeries(k)) {
    RegressionAtBar(k, out, x, len, IsValid, r);
    return 0;
  }
  const int n = BarCount(k);
  if (!IsConstantSeries(len, n)) {
    RegressionVarying(n, out, x, len, IsValid, r);
    return 0;
  }
  const int64_t m = Length(FirstElement(len));
  if (m <= 1) return 0;
  int64_t a = FirstValid(x, n) + m - 1;
  while (a < n) {
    int64_t bad = a;
    while (bad > a - m && IsValid(x[bad])) --bad;
    if (bad > a - m) {
      a = bad + m;  // the first bar whose window starts after the invalid one
      continue;
    }
    out[a] = Slope(WindowLineSums(x, {a - m + 1, a, m}), m);
    ++a;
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
  if (!IsConstantSeries(len, n)) {
    RegressionVarying(n, out, x, len, NotNaN, r);
    return 0;
  }
  const int64_t m = Length(FirstElement(len));
  if (m <= 1) return 0;
  const int f = FirstValid(x, n);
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
int COVAR(CalcKernel* k, double* out, const double* x, const double* y, const double* len) {
  if (!WholeSeries(k)) {
    const int c = CurrentBar(k);
    if (c < 0 || IsNaN(len[c]) || !(len[c] > 0)) return 0;
    const int64_t m = Length(len[c]);
    if (m < 1) return 0;
    const Window w = CutWindow(c, m);
    if (!AnyNaN(x, w) && !AnyNaN(y, w)) out[c] = Covariance(x, y, w);
    return 0;
  }
  const int n = BarCount(k);
  const int f = FirstValid(x, n);
  int64_t lastNaN = f - 1;  // windows must also lie at or after f
  for (int i = f; i < n; ++i) {
    if (IsNaN(x[i]) || IsNaN(y[i])) {
      lastNaN = i;
      continue;
    }
    if (IsNaN(len[i]) || len[i] < 1) continue;
    const int64_t m = Length(len[i]);
    if (m < 1 || lastNaN + m > i) continue;
    out[i] = Covariance(x, y, {i - m + 1, i, m});
  }
  return 0;
}

// Covariance over the product of the two population deviations. Bars without a full window
// divide zero by zero and get NaN.
int RELATE(CalcKernel* k, double* out, const double* x, const double* y, const double* len) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  std::unique_ptr<double[]> scratch(new (std::nothrow) double[3 * static_cast<size_t>(n)]());
  if (!scratch) return 0;
  double* cov = scratch.get();
  double* sx = cov + n;
  double* sy = sx + n;
  COVAR(k, cov, x, y, len);
  STDP(k, sx, x, len);
  STDP(k, sy, y, len);
  if (WholeSeries(k)) {
    for (int i = 0; i < n; ++i) out[i] = cov[i] / (sx[i] * sy[i]);
  } else if (const int c = CurrentBar(k); c >= 0) {
    out[c] = cov[c] / (sx[c] * sy[c]);
  }
  return 0;
}

}  // namespace qorvex::fn
