// What every routine repeats: the bar count, the two evaluation modes, the first valid bar and
// reading a number argument. Whatever the host puts in barCount or currentIndex, these never
// yield an index outside the series.
#pragma once

#include "frame/kernel.h"
#include "frame/numeric.h"

namespace qorvex {

// Number of bars; a negative count means no bars.
inline int BarCount(const CalcKernel* k) { return k->barCount > 0 ? k->barCount : 0; }

inline bool WholeSeries(const CalcKernel* k) { return k->fullSeries != 0; }

// The bar of single-bar mode, or -1 when currentIndex names no bar.
inline int CurrentBar(const CalcKernel* k) {
  const int t = k->currentIndex;
  return t >= 0 && t < BarCount(k) ? t : -1;
}

// First bar of the loops that run from currentIndex to the last bar in either mode.
inline int StartBar(const CalcKernel* k) { return k->currentIndex > 0 ? k->currentIndex : 0; }

// The bars a routine computes: every bar in whole-series mode, currentIndex alone in single-bar
// mode, none (first > last) when currentIndex names no bar.
struct BarSpan {
  int first, last;
};
inline BarSpan ComputedBars(const CalcKernel* k) {
  if (WholeSeries(k)) return {0, BarCount(k) - 1};
  const int c = CurrentBar(k);
  return c < 0 ? BarSpan{0, -1} : BarSpan{c, c};
}

// One value at every bar, in either mode.
inline int Fill(CalcKernel* k, double* out, double value) {
  const int n = BarCount(k);
  for (int i = 0; i < n; ++i) out[i] = value;
  return 0;
}

// One value at the computed bars.
inline int FillByMode(CalcKernel* k, double* out, double value) {
  const BarSpan bars = ComputedBars(k);
  for (int i = bars.first; i <= bars.last; ++i) out[i] = value;
  return 0;
}

// First bar at which x is valid, or n when there is none.
inline int FirstValid(const double* x, int n) {
  int i = 0;
  while (i < n && !IsValid(x[i])) ++i;
  return i;
}

// First bar at which x is not NaN, or n when there is none.
inline int FirstNotNaN(const double* x, int n) {
  int i = 0;
  while (i < n && IsNaN(x[i])) ++i;
  return i;
}

// A number argument read where a routine's definition says; callers guarantee n > 0.
inline double FirstElement(const double* v) { return v[0]; }
inline double LastElement(const double* v, int n) { return v[n - 1]; }

// Truth values are exactly 1.0 and 0.0.
inline double Truth(bool b) { return b ? 1.0 : 0.0; }

}  // namespace qorvex
