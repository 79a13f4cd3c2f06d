// The parabolic stop-and-reverse line, and the bars where it turns. Both compute the whole
// series on every call, whatever the evaluation mode.
#include <climits>
#include <cstdint>
#include <vector>

#include <emmintrin.h>

#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

constexpr uintptr_t kPrefetchBars = 48;

double LargestOf(double a, double b, double c) { return MaxOf(MaxOf(a, b), c); }
double SmallestOf(double a, double b, double c) { return MinOf(MinOf(a, b), c); }

}  // namespace

// The line starts at bar N-1 from the lowest low of bars 0..N-1, in a rising trend whose extreme
// is bar 0's high. Fewer than N+1 bars, or N below 1 (no bar to seed), write nothing.
int SAR(CalcKernel* k, double* out, const double* N, const double* S, const double* M) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int seed = TruncateToInt(LastElement(N, n));
  if (seed < 1 || seed >= n) return 0;
  const double step = LastElement(S, n) / 100, ceiling = LastElement(M, n) / 100;
  const BarRecord* bars = k->bars;

  double line = bars[0].low;
  for (int i = 1; i < seed; ++i) {
    if (bars[i].low < line) line = bars[i].low;
  }
  out[seed - 1] = line;
  bool rising = true;
  double extreme = bars[0].high, factor = step;
  // Crossings are strict: a bar that only touches the line keeps the trend.
  for (int i = seed; i < n; ++i) {
    // The bars are 88 bytes apart and the loop's chain is short: asking for them well ahead
    // keeps it from waiting on memory (a prefetch never faults, so it may run past the end).
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(bars + i) +
                                               kPrefetchBars * sizeof(BarRecord)),
                 _MM_HINT_T0);
    const double high = bars[i].high, low = bars[i].low, prevExtreme = extreme;
    if (rising && line > low) {
      rising = false;
      extreme = low;
      factor = step;
      line = LargestOf(high, prevExtreme, prevExtreme + factor * (extreme - prevExtreme));
    } else if (rising) {
      if (high > prevExtreme) {
        extreme = high;
        factor = MinOf(factor + step, ceiling);
      }
      line = SmallestOf(low, prevExtreme, line + factor * (extreme - line));
    } else if (high > line) {
      // Unlike the turn down, the turn up starts from the previous line, not the old extreme.
      rising = true;
      extreme = high;
      factor = step;
      line = SmallestOf(low, prevExtreme, line + factor * (extreme - prevExtreme));
    } else {
      if (prevExtreme > low) {
        extreme = low;
        factor = MinOf(factor + step, ceiling);
      }
      line = LargestOf(high, prevExtreme, line + factor * (extreme - line));
    }
    out[i] = line;
  }
  return 0;
}

// -1 where the line has a strict local maximum (it jumped above the price), +1 at a strict local
// minimum, 0 elsewhere and on the last bar. The line's first bar and those before stay untouched.
int SARTURN(CalcKernel* k, double* out, const double* N, const double* S, const double* M) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  std::vector<double> line(n, InvalidValue);
  SAR(k, line.data(), N, S, M);
  const int f = FirstValid(line.data(), n);
  if (f == n) return 0;
  for (int j = f + 1; j < n - 1; ++j) {
    const double s = line[j];
    const bool top = s > line[j - 1] && s > line[j + 1];
    const bool bottom = s < line[j - 1] && s < line[j + 1];
    out[j] = top ? -1 : bottom ? 1 : 0;
  }
  out[n - 1] = 0;
  return 0;
}

}  // namespace qorvex::fn
