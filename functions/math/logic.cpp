// Crossings, runs, look-back existence and persistence tests, selection, negation and range tests.
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool IsSet(double x) { return IsValid(x) && !NearZero(x); }
// EVERY and LAST count an infinite value as present: only NaN and near-zero fail them.
bool Holds(double x) { return !IsNaN(x) && !NearZero(x); }

// A positive count in double precision, as the run tests compare it.
bool Positive(double v) { return !IsNaN(v) && v > 0; }

// Single-bar look-back start: c - n, and when that reaches bar 0 or before, the first valid bar
// of x below c (c when there is none).
int64_t LookBackStart(const double* x, int c, int64_t n) {
  const int64_t s = c - n;
  return s <= 0 ? FirstValid(x, c) : s;
}

// Number of bars in [0, k) that pass `test`, for k = 0 … n; empty on allocation failure.
template <typename Test>
std::unique_ptr<int32_t[]> PrefixCounts(const double* x, int n, Test test) {
  std::unique_ptr<int32_t[]> counts(new (std::nothrow) int32_t[static_cast<size_t>(n) + 1]);
  if (!counts) return counts;
  counts[0] = 0;
  for (int i = 0; i < n; ++i) counts[i + 1] = counts[i] + (test(x[i]) ? 1 : 0);
  return counts;
}

// Runs a per-bar rule over the computed bars.
template <typename Rule>
int EachBar(CalcKernel* k, Rule rule) {
  const BarSpan bars = ComputedBars(k);
  for (int i = bars.first; i <= bars.last; ++i) rule(i);
  return 0;
}

// A above B by more than the tolerance now, and below it by more than the tolerance before.
bool Crosses(const double* a, const double* b, int i) {
  return LessBeyondTolerance(b[i], a[i]) && LessBeyondTolerance(a[i - 1], b[i - 1]);
}

// One bar of a run counter: the run grows while the condition holds and restarts when it fails;
// the bar is 1 once the run has lasted m bars.
double CountRun(bool holds, int64_t& run, double m) {
  run = holds ? run + 1 : 0;
  return Truth(holds && Positive(m) && static_cast<double>(run) >= m);
}

// UPNDAY and DOWNNDAY: `moves(previous, current)` is the strict step test.
template <typename Moves>
int RunOfMoves(CalcKernel* k, double* out, const double* x, const double* m, Moves moves) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    const int f = FirstValid(x, n);
    if (f >= n) return 0;
    out[f] = 0.0;
    int64_t run = 0;
    for (int i = f + 1; i < n; ++i) {
      out[i] = CountRun(!IsNaN(x[i]) && moves(x[i - 1], x[i]), run, m[i]);
    }
    return 0;
  }
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  if (!Positive(m[c])) {
    out[c] = 0.0;
    return 0;
  }
  int64_t left = TruncateToInt(m[c]);
  const int64_t s = LookBackStart(x, c, left);
  for (int64_t j = s + 1; j <= c && !IsNaN(x[j]) && moves(x[j - 1], x[j]); ++j) --left;
  out[c] = Truth(left == 0);
  return 0;
}

// Whether X holds on bars lo … hi (distances already turned into bar indices inside the series).
bool HoldsThroughout(const double* x, int64_t lo, int64_t hi) {
  for (int64_t j = lo; j <= hi; ++j) {
    if (!Holds(x[j])) return false;
  }
  return true;
}

// The bars of LAST's window at bar i, or false when there is none. A and B are distances back;
// A = 0 runs the window back to bar 0. A distance that rounds below 0 (a wrapped huge B) would
// reach past the bar itself, so the window is cut at the last bar (none is left when it lies
// wholly past it).
bool LastWindow(double a, double b, int i, int n, int64_t& first, int64_t& last) {
  int64_t lo, hi;
  if (a == 0.0) {
    lo = RoundToInt(b);
    hi = i;
  } else {
    lo = RoundToInt(MinOf(b, a));
    hi = static_cast<int64_t>(RoundToInt(a)) + RoundToInt(b) - lo;
  }
  if (i < lo || hi < lo) return false;
  first = i - (hi < i ? hi : i);
  last = i - lo;
  if (last > n - 1) last = n - 1;
  return first <= last;
}

bool NegativeOrNaN(double v) { return IsNaN(v) || v < 0; }

}  // namespace

// Single-bar mode at bar 0 has no previous bar and writes 0.
int CROSS(CalcKernel* k, double* out, const double* a, const double* b) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    int f = 0;
    while (f < n && !(IsValid(a[f]) && IsValid(b[f]))) ++f;
    for (int i = f + 1; i < n; ++i) out[i] = Truth(Crosses(a, b, i));
    return 0;
  }
  const int c = CurrentBar(k);
  if (c >= 0) out[c] = Truth(c > 0 && Crosses(a, b, c));
  return 0;
}

// Equal values do not count as lying below, so a bar where A touches B can fire.
int LONGCROSS(CalcKernel* k, double* out, const double* a, const double* b, const double* m) {
  const int n = BarCount(k);
  auto below = [&](int64_t i) { return IsNaN(a[i]) || IsNaN(b[i]) || b[i] > a[i]; };
  if (WholeSeries(k)) {
    int f = 0;
    while (f < n && !(IsValid(a[f]) && IsValid(b[f]) && IsValid(m[f]))) ++f;
    int64_t run = 0;
    for (int i = f; i < n; ++i) {
      if (below(i)) {
        out[i] = 0.0;
        ++run;
      } else {
        out[i] = Truth(Positive(m[i]) && static_cast<double>(run) >= m[i]);
        run = 0;
      }
    }
    return 0;
  }
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  out[c] = 0.0;
  if (!Positive(m[c]) || below(c)) return 0;
  const int64_t s = c - static_cast<int64_t>(TruncateToInt(m[c]));
  if (s < 0) return 0;
  for (int64_t j = s; j < c; ++j) {
    // Only strictly-below bars with both values count here.
    if (IsNaN(a[j]) || IsNaN(b[j]) || !(b[j] > a[j])) return 0;
  }
  out[c] = 1.0;
  return 0;
}

int UPNDAY(CalcKernel* k, double* out, const double* x, const double* m) {
  return RunOfMoves(k, out, x, m, [](double prev, double cur) { return prev < cur; });
}
int DOWNNDAY(CalcKernel* k, double* out, const double* x, const double* m) {
  return RunOfMoves(k, out, x, m, [](double prev, double cur) { return cur < prev; });
}

// Y is not consulted for the first bar.
int NDAY(CalcKernel* k, double* out, const double* x, const double* y, const double* m) {
  const int n = BarCount(k);
  auto above = [&](int64_t i) { return !IsNaN(x[i]) && !IsNaN(y[i]) && y[i] < x[i]; };
  if (WholeSeries(k)) {
    int64_t run = 0;
    for (int i = FirstValid(x, n); i < n; ++i) out[i] = CountRun(above(i), run, m[i]);
    return 0;
  }
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  out[c] = 0.0;
  if (!Positive(m[c])) return 0;
  int64_t left = TruncateToInt(m[c]);
  const int64_t s = c - left + 1;
  if (s < 0) return 0;
  for (int64_t j = s; j <= c && above(j); ++j) --left;
  out[c] = Truth(left == 0);
  return 0;
}

// The window excludes the bar itself; whole-series mode reads N at the bar before.
int EXIST(CalcKernel* k, double* out, const double* x, const double* m) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    double last = std::numeric_limits<int32_t>::min();
    for (int i = FirstValid(x, n); i < n - 1; ++i) {
      if (IsSet(x[i])) last = i;
      out[i + 1] = Truth(IsValid(m[i]) && m[i] > 0 && last + m[i] > i);
    }
    return 0;
  }
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  out[c] = 0.0;
  if (!(IsValid(m[c]) && m[c] > 0)) return 0;
  for (int64_t j = Clamp(LookBackStart(x, c, RoundToInt(m[c])), 0, c); j < c; ++j) {
    if (IsSet(x[j])) {
      out[c] = 1.0;
      return 0;
    }
  }
  return 0;
}

// Whole-series mode takes A and B of the last bar for every bar and writes nothing when either
// is invalid there; windows reaching past either end of the series are cut to it. Prefix counts
// of set bars answer each window in constant time.
int EXISTR(CalcKernel* k, double* out, const double* x, const double* a, const double* b) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    if (n < 2 || !IsValid(a[n - 1]) || !IsValid(b[n - 1])) return 0;
    const int64_t far = TruncateToInt(a[n - 1]), near = TruncateToInt(b[n - 1]);
    const auto set = PrefixCounts(x, n, IsSet);
    if (!set) return 0;
    for (int64_t j = n - 1; j >= 1; --j) {
      const int64_t lo = j - far, hi = Clamp(j - near, -1, n - 1);
      out[j] = Truth(lo >= 0 && lo <= hi && set[hi + 1] - set[lo] > 0);
    }
    return 0;
  }
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  out[c] = 0.0;
  if (!(IsValid(a[c]) && a[c] > 0 && IsValid(b[c]) && b[c] > 0)) return 0;
  const int64_t lo = Clamp(LookBackStart(x, c, RoundToInt(a[c])), 0, n);
  const int64_t end = Clamp(c - static_cast<int64_t>(RoundToInt(b[c])), 0, n);
  for (int64_t j = lo; j < end; ++j) {
    if (IsSet(x[j])) {
      out[c] = 1.0;
      return 0;
    }
  }
  return 0;
}

// Near the start of the data single-bar mode yields 1 when every earlier bar qualifies, even if
// there are fewer than N of them.
int EVERY(CalcKernel* k, double* out, const double* x, const double* m) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    int64_t run = 0;
    for (int i = FirstValid(x, n); i < n - 1; ++i) {
      if (!Holds(x[i])) {
        out[i + 1] = 0.0;
        run = 0;
      } else {
        ++run;
        out[i + 1] = Truth(Positive(m[i]) && static_cast<double>(run) >= m[i]);
      }
    }
    return 0;
  }
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  if (!Positive(m[c])) {
    out[c] = 0.0;
    return 0;
  }
  const int64_t s = Clamp(LookBackStart(x, c, RoundToInt(m[c])), 0, c);
  out[c] = Truth(HoldsThroughout(x, s, c - 1));
  return 0;
}

// Whole-series mode writes 0 where no window can be formed; single-bar mode leaves it. Prefix
// counts of failing bars answer each window in constant time.
int LAST(CalcKernel* k, double* out, const double* x, const double* a, const double* b) {
  const int n = BarCount(k);
  int64_t first = 0, last = 0;
  if (WholeSeries(k)) {
    const int f = FirstValid(x, n);
    if (f >= n) return 0;
    const auto fails = PrefixCounts(x, n, [](double v) { return !Holds(v); });
    if (!fails) return 0;
    for (int i = f; i < n; ++i) {
      out[i] = 0.0;
      if (NegativeOrNaN(a[i]) || NegativeOrNaN(b[i])) continue;
      if (!LastWindow(a[i], b[i], i, n, first, last)) continue;
      out[i] = Truth(fails[last + 1] - fails[first] == 0);
    }
    return 0;
  }
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  if (NegativeOrNaN(a[c]) || NegativeOrNaN(b[c])) {
    out[c] = 0.0;
    return 0;
  }
  if (LastWindow(a[c], b[c], c, n, first, last)) out[c] = Truth(HoldsThroughout(x, first, last));
  return 0;
}

// The zero test is exact (unlike NOT) and the chosen value is copied as it is, NaN included.
int IF(CalcKernel* k, double* out, const double* x, const double* a, const double* b) {
  return EachBar(k, [&](int i) {
    if (!IsNaN(x[i])) out[i] = x[i] != 0.0 ? a[i] : b[i];
  });
}
int IFN(CalcKernel* k, double* out, const double* x, const double* a, const double* b) {
  return EachBar(k, [&](int i) {
    if (!IsNaN(x[i])) out[i] = x[i] != 0.0 ? b[i] : a[i];
  });
}

int NOT(CalcKernel* k, double* out, const double* x) {
  return EachBar(k, [&](int i) {
    if (!IsNaN(x[i])) out[i] = Truth(NearZero(x[i]));
  });
}

// Bounds included, in either order, with no tolerance.
int BETWEEN(CalcKernel* k, double* out, const double* a, const double* b, const double* c) {
  return EachBar(k, [&](int i) {
    if (IsNaN(a[i]) || IsNaN(b[i]) || IsNaN(c[i])) return;
    out[i] = Truth((a[i] >= b[i] && a[i] <= c[i]) || (a[i] <= b[i] && a[i] >= c[i]));
  });
}

}  // namespace qorvex::fn
