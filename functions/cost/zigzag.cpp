// The zig-zag line of a price series, and the peaks and troughs read off it. All five routines
// compute the whole series on every call, whatever the evaluation mode.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// A last-bar K that truncates to 0..3 picks a bar field (even when K was meant as a series);
// any other value, NaN included, means K is the source series itself.
const double* Source(const CalcKernel* k, const double* K, int n, std::vector<double>& field) {
  const double code = LastElement(K, n);
  if (!(code > -1 && code < 4)) return K;
  static constexpr double BarRecord::*kFields[] = {&BarRecord::open, &BarRecord::high,
                                                   &BarRecord::low, &BarRecord::close};
  const auto value = kFields[static_cast<int>(code)];
  field.resize(n);
  for (int i = 0; i < n; ++i) field[i] = k->bars[i].*value;
  return field.data();
}

// Segments meet both end values exactly; the slope is computed once and interior bars are
// interpolated from the anchor end: the start of a rising segment, the end of a falling one.
void DrawRising(const double* a, double* out, int from, int to) {
  out[from] = a[from];
  if (to == from) return;
  const double slope = (a[to] - a[from]) / (to - from);
  for (int m = from + 1; m < to; ++m) out[m] = a[from] + (m - from) * slope;
  out[to] = a[to];
}

void DrawFalling(const double* a, double* out, int from, int to) {
  out[to] = a[to];
  if (to == from) return;
  const double slope = (a[from] - a[to]) / (to - from);
  for (int m = to - 1; m > from; --m) out[m] = a[to] + (to - m) * slope;
  out[from] = a[from];
}

// Draws the zig-zag of a over a zeroed out. L is the last confirmed pivot; C the candidate, +i
// for a peak at bar i, -i for a trough, and C == L until the first move reaches the threshold.
void DrawZig(const double* a, int n, int percent, double* out) {
  const int last = n - 1;
  const int f = FirstValid(a, n);
  if (f == n) return;
  const double p = percent;
  int L = f, C = f, i = f + 1;
  // Written as >= so that a NaN price never triggers the first move.
  for (; i < last && C == L; ++i) {
    if (std::fabs(a[i] - a[L]) * 100 >= p * a[L]) C = a[i] <= a[L] ? -i : i;
  }
  // Once moved, C names a bar after f, so it is never 0 and its sign alone tells peak from trough.
  if (C != L) {
    for (; i < last; ++i) {
      const double x = a[i];
      if (x >= a[i - 1] && x >= a[i + 1]) {
        if (C < 0) {
          const int T = -C;
          if (p * a[T] <= (x - a[T]) * 100) {
            DrawFalling(a, out, L, T);
            L = T;
            C = i;
          }
        } else if (x > a[C]) {
          C = i;
        }
      } else if (x <= a[i - 1] && x <= a[i + 1]) {
        if (C < 0) {
          if (x < a[-C]) C = -i;
        } else {
          const int P = C;
          if (p * a[P] <= (a[P] - x) * 100) {
            DrawRising(a, out, L, P);
            L = P;
            C = -i;
          }
        }
      }
    }
  }
  // A candidate on one of the last two bars moves to the last bar when that bar goes as far.
  if (std::abs(C) >= n - 2) {
    if (C > 0 && a[C] <= a[last]) {
      C = last;
    } else if (C < 0 && a[last] <= a[-C]) {
      C = -last;
    }
  }
  const int end = std::abs(C);
  if (C < 1) {
    DrawFalling(a, out, L, end);
  } else {
    DrawRising(a, out, L, end);
  }
  // The tail runs from the last pivot to the last bar.
  if (end < last) {
    if (a[last] >= a[end]) {
      DrawRising(a, out, end, last);
    } else {
      DrawFalling(a, out, end, last);
    }
  }
}

// The M most recent turning points, newest first. It holds no more slots than the bars can fill,
// so a huge M costs nothing; 0 names no turn (turns are never at bar 0).
class TurnRing {
 public:
  TurnRing(int depth, int bars) : depth(depth), slots(std::min(depth, bars)) {}

  void Push(int bar) {
    head = head + 1 == static_cast<int>(slots.size()) ? 0 : head + 1;
    slots[head] = bar;
    ++count;
  }
  // The depth-th most recent turn, or 0 while fewer are known.
  int Deepest() const {
    if (count < depth || depth > static_cast<int>(slots.size())) return 0;
    return slots[(head + 1) % depth];
  }

 private:
  int depth;
  std::vector<int> slots;
  int head = -1;
  int count = 0;
};

// Peaks look for higher values, troughs for lower ones.
template <bool kPeaks>
bool Beyond(double x, double y) {
  return kPeaks ? x > y : x < y;
}
template <bool kPeaks>
bool Reaches(double x, double y) {
  return kPeaks ? x >= y : x <= y;
}

// Runs ZIG into out, then walks a copy of it. From the first turn on, visit(bar, turn, z) gets
// each bar with the depth-th most recent turn known there (0 while fewer are known). Returns
// the bar of the first turn, or n when the walk finds none on the bars; out then keeps ZIG.
template <bool kPeaks, typename Visit>
int ScanTurns(CalcKernel* k, double* out, const double* K, const double* N, int depth,
              Visit visit) {
  ZIG(k, out, K, N);
  const int n = BarCount(k), last = n - 1;
  const std::vector<double> z(out, out + n);
  int b = 1;
  while (b < n && !IsValid(z[b])) ++b;
  if (b >= n) return n;
  while (b < last && Beyond<kPeaks>(z[b], z[b + 1])) ++b;  // away from the first turn
  while (b < last && Beyond<kPeaks>(z[b + 1], z[b])) ++b;  // and up to it
  const int first = b;
  TurnRing ring(depth, n);
  ring.Push(first);
  // A turn is the bar where the line leaves it after having approached it.
  bool approached = false;
  for (; b < last; ++b) {
    if (Reaches<kPeaks>(z[b + 1], z[b])) {
      approached = true;
    } else if (approached) {
      ring.Push(b);
      approached = false;
    }
    visit(b, ring.Deepest(), z.data());
  }
  visit(last, ring.Deepest(), z.data());
  return first;
}

// PEAK and TROUGH: bars that know fewer than M turns keep the ZIG line.
template <bool kPeaks>
int TurnValue(CalcKernel* k, double* out, const double* K, const double* N, const double* M) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int depth = TruncateToInt(LastElement(M, n));
  if (depth < 1) return 0;
  ScanTurns<kPeaks>(k, out, K, N, depth, [out](int b, int turn, const double* z) {
    if (turn != 0) out[b] = z[turn];
  });
  return 0;
}

}  // namespace

int ZIG(CalcKernel* k, double* out, const double* K, const double* N) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  std::fill_n(out, n, 0.0);
  const int percent = TruncateToInt(LastElement(N, n));
  if (percent <= 0) return 0;
  std::vector<double> field;
  DrawZig(Source(k, K, n, field), n, percent, out);
  return 0;
}

int PEAK(CalcKernel* k, double* out, const double* K, const double* N, const double* M) {
  return TurnValue<true>(k, out, K, N, M);
}

int TROUGH(CalcKernel* k, double* out, const double* K, const double* N, const double* M) {
  return TurnValue<false>(k, out, K, N, M);
}

// From the first bar at which K is valid: the bars since the M-th most recent peak known at that
// bar of PEAK's scan, or InvalidValue while fewer than M peaks are known. Earlier bars keep PEAK.
int PEAKBARS(CalcKernel* k, double* out, const double* K, const double* N, const double* M) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int depth = TruncateToInt(LastElement(M, n));
  if (depth < 1) return 0;
  const int from = FirstValid(K, n);
  const int first =
      ScanTurns<true>(k, out, K, N, depth, [out, from](int b, int turn, const double* z) {
        if (b >= from) {
          out[b] = turn != 0 ? b - turn : InvalidValue;
        } else if (turn != 0) {
          out[b] = z[turn];
        }
      });
  for (int b = from; b < first; ++b) out[b] = InvalidValue;
  return 0;
}

// Counts bars since the TROUGH value last changed. A change right after another change (or at
// the first bar after the start) reads -10000, so a line still following ZIG's slope is -10000.
int TROUGHBARS(CalcKernel* k, double* out, const double* K, const double* N, const double* M) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  TROUGH(k, out, K, N, M);
  const int start = FirstValid(out, n);
  if (start == n) return 0;
  constexpr int kChangeAfterChange = -10000;
  double value = out[start];
  out[start] = 0;
  int count = 0;
  for (int j = start + 1; j < n; ++j) {
    if (out[j] == value) {
      ++count;
    } else {
      value = out[j];
      count = count == 0 ? kChangeAfterChange : 0;
    }
    out[j] = count;
    if (count == kChangeAfterChange) count = 0;
  }
  return 0;
}

}  // namespace qorvex::fn
