// Signal filters and intraday positions: thinning and pairing of signal series, the place of a
// bar within its trading day, and the open-interval test RANGE. All but RANGE compute the whole
// series in either mode.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// A signal holds when it is not NaN and beyond the tolerance.
bool Holds(double x) { return !IsNaN(x) && !NearZero(x); }
// The day functions use a coarser threshold, so 0.00005 holds for FILTER but does not count here.
bool Counts(double x) { return !IsNaN(x) && std::fabs(x) >= 1e-4; }

// How many bars a kept signal blanks: the rounded period when positive, at most `room`.
int64_t BlankedBars(double period, int64_t room) {
  if (IsNaN(period) || !(period > 0)) return 0;
  return std::clamp<int64_t>(RoundToInt(period), 0, room);
}

int64_t Day(const CalcKernel* k, int i) { return DateOf(k->bars[i].dateTime); }

// Day functions count from the start of the day unless A[0] asks for the end.
bool FromDayStart(const double* a) { return IsNaN(a[0]) || std::fabs(a[0]) < 1e-4; }

}  // namespace

// The earliest signal of a cluster is kept and the c bars after it are blanked.
int FILTER(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  for (int64_t a = FirstValid(x, n); a < n; ++a) {
    out[a] = 0;
    if (!Holds(x[a])) continue;
    out[a] = 1;
    const int64_t c = BlankedBars(period[a], n - a - 1);
    std::fill(out + a + 1, out + a + 1 + c, 0.0);
    a += c;
  }
  return 0;
}

// The latest signal of a cluster is kept and the c bars before it are blanked.
int FILTERX(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  for (int64_t i = int64_t{n} - 1; i >= 0; --i) {
    if (!Holds(x[i])) {
      out[i] = 0;
      continue;
    }
    out[i] = 1;
    const int64_t c = BlankedBars(period[i], i);
    std::fill(out + i - c, out + i, 0.0);
    i -= c;
  }
  return 0;
}

// Pairs opens and closes into alternating trades: mode 0 filters both, 1 only the opens, 2 only
// the closes. An open is accepted while flat, a close while in a position.
int TFILTER(CalcKernel* k, double* out, const double* open, const double* close,
            const double* mode) {
  const int n = BarCount(k);
  if (n == 0 || IsNaN(FirstElement(mode))) return 0;
  const int m = RoundToInt(FirstElement(mode));
  if (m < 0 || m > 2) return 0;
  bool inPosition = false;
  for (int i = 0; i < n; ++i) {
    const bool o = Holds(open[i]), c = Holds(close[i]);
    double value = 0;
    if (m == 0) value = inPosition ? (c ? 1 : 0) : (o ? 2 : 0);
    if (m == 1) value = !inPosition && o ? 2 : 0;
    if (m == 2) value = inPosition && c ? 1 : 0;
    out[i] = value;
    inPosition = inPosition ? !c : o;
  }
  return 0;
}

// Ordinal of a counting bar among the day's counting bars, from the day's start or its end;
// every other bar gets 0.
int BARSCOUNTONEDAY(CalcKernel* k, double* out, const double* x, const double* from) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const bool forward = FromDayStart(from);
  const int first = forward ? 0 : n - 1, step = forward ? 1 : -1;
  int count = Counts(x[first]) ? 1 : 0;
  out[first] = count;
  for (int i = first + step; i >= 0 && i < n; i += step) {
    if (Day(k, i) != Day(k, i - step)) count = 0;
    out[i] = Counts(x[i]) ? ++count : 0;
  }
  return 0;
}

// Position of the bar within its day, 1 at the day's first bar (or its last, counting back).
int BARSPOSONEDAY(CalcKernel* k, double* out, const double* from) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const bool forward = FromDayStart(from);
  const int first = forward ? 0 : n - 1, step = forward ? 1 : -1;
  int position = 1;
  out[first] = position;
  for (int i = first + step; i >= 0 && i < n; i += step) {
    position = Day(k, i) == Day(k, i - step) ? position + 1 : 1;
    out[i] = position;
  }
  return 0;
}

// 1 when B < A < C (both strict); a NaN anywhere leaves the bar untouched.
int RANGE(CalcKernel* k, double* out, const double* a, const double* b, const double* c) {
  const int n = BarCount(k);
  int first = 0, last = n - 1;
  if (!WholeSeries(k)) first = last = CurrentBar(k);
  if (first < 0) return 0;
  for (int i = first; i <= last; ++i) {
    if (IsNaN(a[i]) || IsNaN(b[i]) || IsNaN(c[i])) continue;
    out[i] = Truth(a[i] > b[i] && a[i] < c[i]);
  }
  return 0;
}

}  // namespace qorvex::fn
