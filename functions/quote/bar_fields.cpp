// Series taken from the kernel's own bars, simple per-bar tests, positions and value utilities.
#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// Bar fields and bar tests run from currentIndex to the last bar in either mode.
template <typename Value>
int FromCurrentBar(CalcKernel* k, double* out, Value value) {
  const int n = BarCount(k);
  for (int i = StartBar(k); i < n; ++i) out[i] = value(k->bars[i]);
  return 0;
}

// Bars since the extreme of x so far; `better` says when a value replaces the extreme, so the
// earliest of equal extremes is kept.
template <typename Better>
int BarsSinceExtreme(CalcKernel* k, double* out, const double* x, Better better) {
  const int n = BarCount(k);
  const int f = FirstValid(x, n);
  int e = f;
  for (int i = f; i < n; ++i) {
    if (!IsValid(x[i])) continue;
    if (better(x[i], x[e])) e = i;
    out[i] = i - e;
  }
  return 0;
}

}  // namespace

int OPEN(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out, [](const BarRecord& b) { return b.open; });
}
int HIGH(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out, [](const BarRecord& b) { return b.high; });
}
int LOW(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out, [](const BarRecord& b) { return b.low; });
}
int CLOSE(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out, [](const BarRecord& b) { return b.close; });
}
int VOL(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out, [](const BarRecord& b) { return b.volume; });
}
int AMO(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out, [](const BarRecord& b) { return b.amount; });
}

// Breadth counts carried by index bars.
int ADVANCE(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out,
                        [](const BarRecord& b) { return static_cast<double>(b.advancing); });
}
int DECLINE(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out,
                        [](const BarRecord& b) { return static_cast<double>(b.declining); });
}

// Unlike the other fields, open interest is copied for every bar.
int VOLINSTK(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  for (int i = 0; i < n; ++i) out[i] = k->bars[i].openInterest;
  return 0;
}

// NaN in either price compares false, so it gives 0 for both ISUP and ISDOWN.
int ISUP(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out, [](const BarRecord& b) { return Truth(b.close > b.open); });
}
int ISDOWN(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out, [](const BarRecord& b) { return Truth(b.open > b.close); });
}
int ISEQUAL(CalcKernel* k, double* out) {
  return FromCurrentBar(k, out,
                        [](const BarRecord& b) { return Truth(NearZero(b.close - b.open)); });
}

int HN(CalcKernel* k, double* out, const double* x) {
  return BarsSinceExtreme(k, out, x, [](double v, double e) { return v > e; });
}
int LN_BARS(CalcKernel* k, double* out, const double* x) {
  return BarsSinceExtreme(k, out, x, [](double v, double e) { return v < e; });
}

// The last valid value everywhere, or 0 everywhere when there is none.
int CONST(CalcKernel* k, double* out, const double* x) {
  const int n = BarCount(k);
  int last = n - 1;
  while (last >= 0 && !IsValid(x[last])) --last;
  const double value = last >= 0 ? x[last] : 0.0;
  for (int i = 0; i < n; ++i) out[i] = value;
  return 0;
}

int ISNULL(CalcKernel* k, double* out, const double* x) {
  const int n = BarCount(k);
  for (int i = 0; i < n; ++i) out[i] = Truth(!IsValid(x[i]));
  return 0;
}

// Flips the sign bit, so 0 becomes -0; NaN bars stay untouched.
int REVERSE(CalcKernel* k, double* out, const double* x) {
  const BarSpan bars = ComputedBars(k);
  for (int i = bars.first; i <= bars.last; ++i) {
    if (!IsNaN(x[i])) out[i] = -x[i];
  }
  return 0;
}

int DRAWNULL(CalcKernel* k, double* out) { return Fill(k, out, InvalidValue); }

int DATACOUNT(CalcKernel* k, double* out) { return Fill(k, out, BarCount(k)); }

int BARPOS(CalcKernel* k, double* out) {
  const BarSpan bars = ComputedBars(k);
  for (int i = bars.first; i <= bars.last; ++i) out[i] = i + 1;
  return 0;
}

int CURRBARSCOUNT(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  for (int i = 0; i < n; ++i) out[i] = n - i;
  return 0;
}

int ISLASTBAR(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  for (int i = 0; i < n - 1; ++i) out[i] = 0.0;
  out[n - 1] = 1.0;
  return 0;
}

}  // namespace qorvex::fn
