// Trend segments: each run of consecutive bars moving the same way counts as one period, and
// every bar of a run gets the run's close, open, high, low or accumulated value. All five write
// every bar in either mode.
#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// Up against the previous close (bar 0 against its own open). The change is taken relative to
// the reference, so a NaN ratio (0 / 0) is not up; there is no flat state.
bool IsUp(const BarRecord* bars, int i) {
  const double ref = i > 0 ? bars[i - 1].close : bars[0].open;
  return (bars[i].close - ref) / ref > 0;
}

// Calls apply(first, last) for every maximal run of bars of one direction, oldest first.
template <typename Apply>
void ForEachSegment(const CalcKernel* k, Apply apply) {
  const int n = BarCount(k);
  int first = 0;
  bool up = n > 0 && IsUp(k->bars, 0);
  for (int i = 1; i <= n; ++i) {
    const bool next = i < n && IsUp(k->bars, i);
    if (i == n || next != up) {
      apply(first, i - 1);
      first = i;
      up = next;
    }
  }
}

enum class Fold { Largest, Smallest, Accumulate };

// Folds v[first … last] from the last bar back to the first and writes the result over the
// segment. Comparisons with NaN are false, so a NaN never replaces or adds to the running value,
// while a NaN at the last bar stays. Accumulation adds a bar only while the total exceeds it:
// rising closes sum up, falling closes keep the last bar's value.
void FillSegment(double* v, int first, int last, Fold fold) {
  double b = v[last];
  for (int i = last - 1; i >= first; --i) {
    const double x = v[i];
    switch (fold) {
      case Fold::Largest:
        if (x > b) b = x;
        break;
      case Fold::Smallest:
        if (b > x) b = x;
        break;
      case Fold::Accumulate:
        if (b > x) b = b + x;
        break;
    }
  }
  for (int i = first; i <= last; ++i) v[i] = b;
}

template <typename Value>
int FoldedSegments(CalcKernel* k, double* out, Value value, Fold fold) {
  ForEachSegment(k, [&](int first, int last) {
    for (int i = first; i <= last; ++i) out[i] = value(k->bars[i]);
    FillSegment(out, first, last, fold);
  });
  return 0;
}

}  // namespace

int DCLOSE(CalcKernel* k, double* out) {
  ForEachSegment(k, [&](int first, int last) {
    for (int i = first; i <= last; ++i) out[i] = k->bars[last].close;
  });
  return 0;
}

int DOPEN(CalcKernel* k, double* out) {
  ForEachSegment(k, [&](int first, int last) {
    for (int i = first; i <= last; ++i) out[i] = k->bars[first].open;
  });
  return 0;
}

int DHIGH(CalcKernel* k, double* out) {
  return FoldedSegments(k, out, [](const BarRecord& b) { return b.high; }, Fold::Largest);
}

int DLOW(CalcKernel* k, double* out) {
  return FoldedSegments(k, out, [](const BarRecord& b) { return b.low; }, Fold::Smallest);
}

int DVOL(CalcKernel* k, double* out) {
  return FoldedSegments(k, out, [](const BarRecord& b) { return b.close * 100; },
                        Fold::Accumulate);
}

}  // namespace qorvex::fn
