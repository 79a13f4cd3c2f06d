// Recursive averages: each bar's value comes from the bar's input and the previous bar's
// average, read back from the output array.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/fast_paths.h"
#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// True when no bar of x is valid; cheap when the bar at hand is valid itself.
bool NoValidBar(const double* x, int n, int t) { return !IsValid(x[t]) && FirstValid(x, n) == n; }

// SMA refuses a bar whose weight is not below the period or below 1 (so M = N is refused).
bool SmaUsable(double x, double period, double weight) {
  return !IsNaN(x) && !IsNaN(period) && !IsNaN(weight) && weight < period && weight >= 1;
}

double SmaStep(double x, double period, double weight, double previous) {
  return (weight * x + (period - weight) * previous) / period;
}

// A period of -1 would make the divisor a + 1 zero.
bool EmaPeriodUsable(double a) { return !IsNaN(a) && std::fabs(a + 1) > kTolerance; }

double EmaStep(double x, double a, double previous) {
  return (2 * x + (a - 1) * previous) / (a + 1);
}

// With a period a of at least 1, y = alpha x + beta y' has beta below 1, so rounding does not
// build up. While x stays finite and the period stays a, bars are taken two at a time:
// y[i] = beta^2 y[i-2] + alpha x[i] + alpha beta x[i-1] runs as two independent chains. Spans
// are checked before they are computed; returns the first bar of the span that failed, or n.
int EmaFinite(double* out, const double* x, const double* period, int n, int from, double a) {
  const double alpha = 2 / (a + 1), beta = (a - 1) / (a + 1);
  const double beta2 = beta * beta, alphaBeta = alpha * beta;
  double older = 0, previous = out[from - 1];  // y[i-2] and y[i-1]
  bool paired = false;
  constexpr int kSpan = 4096;
  for (int s = from; s < n; s += kSpan) {
    const int e = std::min(n, s + kSpan);
    if (!AllFinite(x, s, e) || !AllEqual(period, s, e) || period[s] != a) return s;
    int i = s;
    if (!paired) {
      older = previous;
      out[i] = previous = alpha * x[i] + beta * previous;
      ++i;
      paired = true;
    }
    for (; i + 1 < e; i += 2) {
      const double even = beta2 * older + (alpha * x[i] + alphaBeta * x[i - 1]);
      const double odd = beta2 * previous + (alpha * x[i + 1] + alphaBeta * x[i]);
      out[i] = older = even;
      out[i + 1] = previous = odd;
    }
    if (i < e) {
      older = previous;
      out[i] = previous = alpha * x[i] + beta * previous;
    }
  }
  return n;
}

int ExponentialAverage(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    const int f = FirstValid(x, n);
    const int g = FirstValid(period, n);
    if (f == n || g == n || !EmaPeriodUsable(period[g])) return 0;
    double a = period[g];
    double previous = out[f] = x[f];
    int from = f + 1;
    if (a >= 1 && from < n) {
      from = EmaFinite(out, x, period, n, from, a);
      previous = out[from - 1];
    }
    for (int i = from; i < n; ++i) {
      if (EmaPeriodUsable(period[i])) a = period[i];
      // A NaN in x repeats the last average.
      if (!IsNaN(x[i]) && !IsNaN(previous)) previous = EmaStep(x[i], a, previous);
      else if (IsNaN(previous)) previous = InvalidValue;
      out[i] = previous;
    }
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0 || !EmaPeriodUsable(period[t]) || NoValidBar(x, n, t)) return 0;
  if (t == 0 || IsNaN(x[t]) || IsNaN(out[t - 1])) out[t] = x[t];
  else out[t] = EmaStep(x[t], period[t], out[t - 1]);
  return 0;
}

// MEMA and EXPMEMA truncate their period toward zero; NaN counts as 0. Clamping keeps the
// conversion defined for any double while every bound test still fails as it should.
int64_t Truncated(double v) {
  if (IsNaN(v)) return 0;
  constexpr double kLimit = 1e15;
  return static_cast<int64_t>(v > kLimit ? kLimit : v < -kLimit ? -kLimit : v);
}

// The two seeded averages differ only in their recursion and in whether a seed window may end
// on the last bar.
struct SeededForm {
  bool seedMayEndOnLastBar;
  double (*step)(double x, double c, double previous);
};

double MemaStep(double x, double c, double previous) { return (x + (c - 1) * previous) / c; }
double ExpmemaStep(double x, double c, double previous) {
  return (2 * x + (c - 1) * previous) / (c + 1);
}

// Sum of x over [from, to], a NaN counting as the nearest earlier value of the range; x[from]
// is not NaN.
double SumRepeatingLast(const double* x, int64_t from, int64_t to) {
  double sum = 0, last = x[from];
  for (int64_t j = from; j <= to; ++j) {
    if (!IsNaN(x[j])) last = x[j];
    sum += last;
  }
  return sum;
}

int SeededAverage(CalcKernel* k, double* out, const double* x, const double* period,
                  SeededForm form) {
  const int n = BarCount(k);
  // The seed window of c bars from `start` must end before the last bar for MEMA.
  const auto tooLong = [&](int64_t start, int64_t c) {
    return form.seedMayEndOnLastBar ? start + c > n : start + c >= n;
  };
  if (WholeSeries(k)) {
    const int g = FirstValid(period, n);
    const int f = FirstValid(x, n);
    if (g == n || f == n) return 0;
    int64_t c = Truncated(period[g]);
    if (c < 1 || tooLong(g, c)) return 0;
    // The period at the end of the seed window governs the seed.
    if (f + c - 1 < n && Truncated(period[f + c - 1]) >= 1) c = Truncated(period[f + c - 1]);
    // Short of c bars before the end, fewer values are summed and the divisor stays c.
    const int64_t e = (f + c < n ? f + c : n) - 1;
    double previous = out[e] = SumRepeatingLast(x, f, e) / static_cast<double>(c);
    for (int64_t i = e + 1; i < n; ++i) {
      if (Truncated(period[i]) >= 1) c = Truncated(period[i]);
      if (!IsNaN(previous) && !IsNaN(x[i])) previous = form.step(x[i], static_cast<double>(c), previous);
      else if (IsNaN(previous)) previous = InvalidValue;
      out[i] = previous;
    }
    return 0;
  }
  // Single-bar mode gives the plain average of the window, not the recursion.
  const int t = CurrentBar(k);
  if (t < 0 || NoValidBar(x, n, t)) return 0;
  const int64_t c = Truncated(period[t]);
  if (c < 1 || tooLong(t, c)) return 0;
  if (t == 0 || IsNaN(x[t])) {
    out[t] = x[t];
    return 0;
  }
  int64_t b = t + 1 - c > 0 ? t + 1 - c : 0;
  while (b < t && !IsValid(x[b])) ++b;
  // EXPMEMA averages the c bars from b, which may reach past t.
  int64_t end = t;
  if (form.seedMayEndOnLastBar) end = (b + c < n ? b + c : n) - 1;
  out[t] = SumRepeatingLast(x, b, end) / static_cast<double>(c);
  return 0;
}

}  // namespace

// Y = (M*X + (N-M)*Y') / N. An unusable bar writes InvalidValue and the next usable bar
// restarts from its own value.
int SMA(CalcKernel* k, double* out, const double* x, const double* period, const double* weight) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    const int f = FirstValid(x, n);
    if (f == n) return 0;
    double previous = out[f] = x[f];
    for (int i = f + 1; i < n; ++i) {
      if (!SmaUsable(x[i], period[i], weight[i])) previous = InvalidValue;
      else if (IsNaN(previous)) previous = x[i];
      else previous = SmaStep(x[i], period[i], weight[i], previous);
      out[i] = previous;
    }
    return 0;
  }
  // The restart test looks at the previous bar's input, the previous output being the host's.
  const int t = CurrentBar(k);
  if (t < 0 || !SmaUsable(x[t], period[t], weight[t]) || NoValidBar(x, n, t)) return 0;
  if (t == 0 || IsNaN(x[t - 1])) out[t] = x[t];
  else out[t] = SmaStep(x[t], period[t], weight[t], out[t - 1]);
  return 0;
}

// Y = (2*X + (N-1)*Y') / (N+1), N used as a real number.
int EXPMA(CalcKernel* k, double* out, const double* x, const double* period) {
  return ExponentialAverage(k, out, x, period);
}
int EMA(CalcKernel* k, double* out, const double* x, const double* period) {
  return ExponentialAverage(k, out, x, period);
}

// Y = (X + (c-1)*Y') / c, seeded by the simple average of the first c bars.
int MEMA(CalcKernel* k, double* out, const double* x, const double* period) {
  return SeededAverage(k, out, x, period, {false, MemaStep});
}

// Y = (2*X + (c-1)*Y') / (c+1), seeded like MEMA.
int EXPMEMA(CalcKernel* k, double* out, const double* x, const double* period) {
  return SeededAverage(k, out, x, period, {true, ExpmemaStep});
}

// Y = A*X + (1-A)*Y'; A of 1 or more, or NaN, restarts from X. A null A (a host that passes no
// second array) is read as no value anywhere.
int DMA(CalcKernel* k, double* out, const double* x, const double* factor) {
  const int n = BarCount(k);
  if (factor == nullptr) return 0;
  if (WholeSeries(k)) {
    int f = 0;
    while (f < n && !(IsValid(x[f]) && IsValid(factor[f]))) ++f;
    if (f == n) return 0;
    double previous = out[f] = x[f];
    for (int i = f + 1; i < n; ++i) {
      const double a = factor[i];
      previous = a < 1 ? a * x[i] + (1 - a) * previous : x[i];
      out[i] = previous;
    }
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0 || NoValidBar(x, n, t)) return 0;
  const double a = factor[t];
  if (t == 0 || IsNaN(x[t]) || IsNaN(a) || !(a < 1)) out[t] = x[t];
  else out[t] = a * x[t] + (1 - a) * out[t - 1];
  return 0;
}

// The one-argument row: without a factor there is nothing to average.
int DMA_NOFACTOR(CalcKernel* k, double* out, const double* x) { return DMA(k, out, x, nullptr); }

}  // namespace qorvex::fn
