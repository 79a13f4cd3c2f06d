// Bar-distance and run counters: bars since the first valid value, since the last or first
// signal, the length of the current run of signals, and the total bar count.
#include <deque>

#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// A signal for the distance counters: anything unequal to 0.0, NaN included.
bool Nonzero(double x) { return x != 0.0; }
// A signal for BARSSINCEN: not NaN and beyond the tolerance.
bool Holds(double x) { return !IsNaN(x) && !NearZero(x); }

// The first bar before t whose x is valid, or t when there is none: where a single-bar scan stops.
int FirstValidBefore(const double* x, int t) { return FirstValid(x, t); }

}  // namespace

int TOTALBARSCOUNT(CalcKernel* k, double* out, const double*) {
  const int n = BarCount(k);
  for (int i = 0; i < n; ++i) out[i] = n;
  return 0;
}

int BARSCOUNT(CalcKernel* k, double* out, const double* x) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    const int f = FirstValid(x, n);
    for (int i = f; i < n; ++i) out[i] = i - f;
    return 0;
  }
  const int t = CurrentBar(k);
  if (t >= 0) out[t] = t - FirstValidBefore(x, t);
  return 0;
}

// Bars before the first signal are untouched; a NaN counts as a signal.
int BARSLAST(CalcKernel* k, double* out, const double* x) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    int last = -1;
    for (int i = FirstValid(x, n); i < n; ++i) {
      if (Nonzero(x[i])) last = i;
      if (last >= 0) out[i] = i - last;
    }
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0) return 0;
  if (Nonzero(x[t])) {
    out[t] = 0;
    return 0;
  }
  const int b = FirstValidBefore(x, t);
  int last = 0;  // no signal found: the distance is t itself
  for (int j = t; j >= b; --j) {
    if (Nonzero(x[j])) {
      last = j;
      break;
    }
  }
  out[t] = t - last;
  return 0;
}

int BARSLASTCOUNT(CalcKernel* k, double* out, const double* x) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    int run = 0;
    for (int i = FirstValid(x, n); i < n; ++i) {
      run = Nonzero(x[i]) ? run + 1 : 0;
      out[i] = run;
    }
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0) return 0;
  if (!Nonzero(x[t])) {
    out[t] = 0;
    return 0;
  }
  const int b = FirstValidBefore(x, t);
  for (int j = t - 1; j >= b; --j) {
    if (x[j] == 0.0) {
      out[t] = t - j;
      return 0;
    }
  }
  // No zero back to the first valid bar: the run is taken to span every bar up to t.
  out[t] = t + 1;
  return 0;
}

int BARSSINCE(CalcKernel* k, double* out, const double* x) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    int s = FirstValid(x, n);
    while (s < n && !Nonzero(x[s])) ++s;
    for (int i = s; i < n; ++i) out[i] = i - s;
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0) return 0;
  int s = FirstValidBefore(x, t);
  while (s < t && !Nonzero(x[s])) ++s;
  out[t] = t - s;
  return 0;
}

// Bars since the first holding bar of the last c bars; c is read at bar 0 and the whole series
// is computed in either mode. The holding bars still inside the window are kept in a queue.
int BARSSINCEN(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int c = RoundToInt(FirstElement(period));
  if (c <= 0) return 0;
  std::deque<int> holding;
  for (int i = 0; i < n; ++i) {
    if (Holds(x[i])) holding.push_back(i);
    const int64_t start = int64_t{i} - c + 1;
    while (!holding.empty() && holding.front() < start) holding.pop_front();
    if (!holding.empty()) out[i] = i - holding.front();
  }
  return 0;
}

}  // namespace qorvex::fn
