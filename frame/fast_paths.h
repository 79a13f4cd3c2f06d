// What the fast paths of the window families share: the scans that decide whether a series may
// take one (a series finite from its first valid bar on needs no per-bar validity bookkeeping),
// and window sums computed on independent chains so that one addition's latency does not bound
// the loop.
#pragma once

#include <algorithm>
#include <cstdint>

#include "frame/numeric.h"

namespace qorvex {

// The scans that decide whether a span may take a fast path (frame/scans.cpp).
// True when every x[from .. to-1] is finite.
bool AllFinite(const double* x, int64_t from, int64_t to);
// True when x[from .. to-1] are all finite and none is -0: equal values then have equal bits,
// so any of several equal extremes gives the same output.
bool AllFiniteWithoutNegativeZero(const double* x, int64_t from, int64_t to);
// True when v[from .. to-1] all hold exactly v[from].
bool AllEqual(const double* v, int64_t from, int64_t to);

// Runs a recurrence over bars [from, to) in spans of four stretches run side by side, so that
// four chains of additions are in flight instead of one. Each stretch starts from fresh(i), the
// state computed afresh at bar i, so rounding drift stays bounded by `restart` steps rather than
// the series' length; slide(state, i) moves a state from bar i-1 to bar i. Both write bar i.
// accept(a, b) is asked before the span of bars [a, b) is computed (so a scan of the span leaves
// it in cache); when it refuses, the run stops there and returns a, else it returns `to`.
// done(a, b) is told when the span is written, while it is still in cache.
// Span hooks that do nothing: every span is taken, and nothing follows one.
struct EverySpan {
  bool operator()(int64_t, int64_t) const { return true; }
};
struct NothingAfterSpan {
  void operator()(int64_t, int64_t) const {}
};

template <typename Accept, typename Fresh, typename Slide, typename Done = NothingAfterSpan>
int64_t RunInLanes(int64_t from, int64_t to, int64_t restart, Accept accept, Fresh fresh,
                   Slide slide, Done done = {}) {
  constexpr int kLanes = 4;
  for (int64_t a = from; a < to; a += kLanes * restart) {
    const int64_t span = std::min<int64_t>(kLanes * restart, to - a);
    if (!accept(a, a + span)) return a;
    const int64_t step = span / kLanes;
    if (step < 2) {
      for (int64_t i = a; i < a + span; ++i) fresh(i);
      done(a, a + span);
      continue;
    }
    decltype(fresh(a)) state[kLanes];
    int64_t start[kLanes];
#pragma GCC unroll 4
    for (int l = 0; l < kLanes; ++l) state[l] = fresh(start[l] = a + l * step);
    for (int64_t t = 1; t < step; ++t) {
#pragma GCC unroll 4
      for (int l = 0; l < kLanes; ++l) slide(state[l], start[l] + t);
    }
    // The last lane also takes the remainder of the span.
    for (int64_t i = start[kLanes - 1] + step; i < a + span; ++i) slide(state[kLanes - 1], i);
    done(a, a + span);
  }
  return to;
}


// Bars a lane runs before it restarts: long enough that the fresh start of a c-bar window costs
// little, short enough that a span of four stays in cache.
inline int64_t LaneLength(int64_t c) { return std::max<int64_t>(2048, 8 * c); }

// Accepts spans whose bars, and every bar from `checked` on before them, are finite.
struct FiniteSpans {
  const double* x;
  int64_t checked;
  bool operator()(int64_t, int64_t b) {
    if (!AllFinite(x, checked, b)) return false;
    checked = b;
    return true;
  }
};

// Whether a period argument holds exactly its first value, checked span by span as a fast path
// reaches them, so that the scan rides along with the reading of the series rather than taking a
// pass of its own over memory. operator()(a, b) extends the check to elements [0, b).
struct PeriodHolds {
  const double* period;
  int64_t checked = 0;
  bool operator()(int64_t, int64_t b) {
    if (b <= checked) return true;
    // Element checked-1 holds the first value, so equality with it is equality with that.
    if (!AllEqual(period, checked > 0 ? checked - 1 : 0, b)) return false;
    checked = b;
    return true;
  }
};

// Sums of the c bars ending at each bar i in [from, to) while x is finite from from-c+1 on and
// also(a, b) accepts each span of bars [a, b); emit(i, sum) receives them, and done(a, b) each
// span once emitted. Returns the first bar of the span where a value that is not finite or a
// refusal stopped it, or `to`.
template <typename Emit, typename Done = NothingAfterSpan, typename Also = EverySpan>
int64_t SlidingWindowSums(const double* x, int64_t from, int64_t to, int64_t c, Emit emit,
                          Done done = {}, Also also = {}) {
  FiniteSpans finite{x, from - c + 1};
  return RunInLanes(
      from, to, LaneLength(c), [&](int64_t a, int64_t b) { return also(a, b) && finite(a, b); },
      [&](int64_t i) {
        double s = 0;
        for (int64_t j = i - c + 1; j <= i; ++j) s += x[j];
        emit(i, s);
        return s;
      },
      [&](double& s, int64_t i) {
        s += x[i] - x[i - c];
        emit(i, s);
      },
      done);
}

}  // namespace qorvex
