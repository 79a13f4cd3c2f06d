// What the fast paths of the window families share: the scans that decide whether a series may
// take one (a finite stretch needs no per-bar validity bookkeeping), window sums computed on
// independent chains so that one addition's latency does not bound the loop, the writing of
// their spans, and the hand-over to a careful form near values that are not finite.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "frame/numeric.h"

namespace qorvex {

// The scans that decide whether a span may take a fast path (frame/scans.cpp).
// True when every x[from .. to-1] is finite.
bool AllFinite(const double* x, int64_t from, int64_t to);
// True when x[from .. to-1] are all finite and none is -0: equal values then have equal bits,
// so any of several equal extremes gives the same output.
bool AllFiniteWithoutNegativeZero(const double* x, int64_t from, int64_t to);
// The first of x[from .. to-1] that is not finite, or `to`.
int64_t FirstNotFinite(const double* x, int64_t from, int64_t to);
// True when v[from .. to-1] all hold exactly v[from].
bool AllEqual(const double* v, int64_t from, int64_t to);

// Writes v[0 .. n-1] to out, or v * times / by, in one vector pass; `stream` writes past the
// caches (frame/spans.cpp). out may be v.
void WriteSpan(double* out, const double* v, int64_t n, bool stream);
void WriteScaledSpan(double* out, const double* v, int64_t n, double times, double by,
                     bool stream);

// Span hooks that refuse nothing.
struct EverySpan {
  bool operator()(int64_t, int64_t) const { return true; }
};

// Where a fast path puts each span's values and how it writes them out, scaled by times / by
// where asked. A span is computed in a buffer that stays in cache and written out only once it
// is complete, so a span refused after it is computed leaves the output untouched; an output too
// long to stay in the caches beside its inputs is then written past them, which saves reading
// each of its lines before writing it. A span too long for the buffer is computed in place.
class SpanOutput {
 public:
  static constexpr int64_t kStagedBars = int64_t{1} << 16, kStreamedBars = int64_t{1} << 19;

  SpanOutput(double* out, int64_t n, double times = 1, double by = 1)
      : out(out), n(n), times(times), by(by) {}
  // Values that are only copied are computed in place unless they are streamed.
  bool Staged(int64_t span) const {
    return span <= kStagedBars && (Streamed() || Scaled());
  }
  // Whether spans are written past the caches: the arrays are then too long to stay in them.
  bool Streamed() const { return n >= kStreamedBars; }
  // Where the values of bars [a, b) go, from element 0 for bar a.
  double* Stage(int64_t a, int64_t b) {
    if (!Staged(b - a)) return out + a;
    if (staged.size() < static_cast<size_t>(b - a)) staged.resize(static_cast<size_t>(b - a));
    return staged.data();
  }
  void Put(int64_t a, int64_t b) {
    const bool stage = Staged(b - a), stream = stage && Streamed();
    const double* v = stage ? staged.data() : out + a;
    if (Scaled()) WriteScaledSpan(out + a, v, b - a, times, by, stream);
    else if (stage) WriteSpan(out + a, v, b - a, stream);
  }

 private:
  bool Scaled() const { return times != 1 || by != 1; }
  double* out;
  int64_t n;
  double times, by;
  std::vector<double> staged;
};

// Asks for the cache line holding v[i], if v is given. A prefetch never faults, so i may lie past
// the end of v; the address is formed as an integer for that reason.
inline void AskFor(const double* v, int64_t i) {
  if (v) __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(v) + i * 8));
}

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

// The array a span hook reads as the spans come, if any.
inline const double* ArrayChecked(const PeriodHolds& h) { return h.period; }
template <typename Accept>
const double* ArrayChecked(const Accept&) {
  return nullptr;
}
template <typename Accept>
const double* ArrayChecked(const std::reference_wrapper<Accept>& accept) {
  return ArrayChecked(accept.get());
}

// Runs a recurrence over bars [from, to) in spans of four stretches run side by side, so that
// four chains of additions are in flight instead of one. Each stretch starts from r.Fresh(i),
// the state computed afresh at bar i, so rounding drift stays bounded by `restart` steps rather
// than the series' length; r.Slide(state, i) moves a state from bar i-1 to bar i, and
// r.Value(state) is bar i's value, put into the span's stage. accept(a, b) is asked before the
// span of bars [a, b) is computed; a staged span that ends with a state that is not r.Finite (a
// value that is not finite entered it, and never leaves a sum) is not written, and a span
// computed in place is taken only when r.ReadsFinite(a, b). Either stops the run at the span's
// first bar, which is returned; otherwise every span is put and `to` returned. r.x is the series
// the recurrence reads.
template <typename Recurrence, typename Accept>
int64_t RunInLanes(int64_t from, int64_t to, int64_t restart, const Recurrence& r,
                   SpanOutput& output, Accept accept) {
  constexpr int kLanes = 4;
  // When the arrays come from memory, the next span's series and checked array are asked for
  // while this span's chains run, a line of one of them every step, rather than waited for once
  // it starts.
  const double* const ahead[2] = {r.x, output.Streamed() ? ArrayChecked(accept) : nullptr};
  for (int64_t a = from; a < to; a += kLanes * restart) {
    const int64_t span = std::min<int64_t>(kLanes * restart, to - a);
    if (!accept(a, a + span)) return a;
    if (!output.Staged(span) && !r.ReadsFinite(a, a + span)) return a;
    double* const stage = output.Stage(a, a + span);
    const int64_t step = span / kLanes;
    bool finite = true;
    if (step < 2) {
      for (int64_t i = a; i < a + span; ++i) {
        const auto state = r.Fresh(i);
        stage[i - a] = r.Value(state);
        finite &= r.Finite(state);
      }
    } else {
      decltype(r.Fresh(a)) state[kLanes];
      int64_t start[kLanes];
#pragma GCC unroll 4
      for (int l = 0; l < kLanes; ++l) {
        state[l] = r.Fresh(a + (start[l] = l * step));
        stage[start[l]] = r.Value(state[l]);
      }
      for (int64_t t = 1; t < step; ++t) {
        if (output.Streamed()) AskFor(ahead[t & 1], a + span + 4 * (t & ~int64_t{1}));
#pragma GCC unroll 4
        for (int l = 0; l < kLanes; ++l) {
          r.Slide(state[l], a + start[l] + t);
          stage[start[l] + t] = r.Value(state[l]);
        }
      }
      // The last lane also takes the remainder of the span.
      for (int64_t t = start[kLanes - 1] + step; t < span; ++t) {
        r.Slide(state[kLanes - 1], a + t);
        stage[t] = r.Value(state[kLanes - 1]);
      }
      for (int l = 0; l < kLanes; ++l) finite &= r.Finite(state[l]);
    }
    if (!finite) return a;
    output.Put(a, a + span);
  }
  return to;
}

// Bars a lane runs before it restarts: long enough that the fresh start of a c-bar window costs
// little, short enough that a span of four stays in cache.
inline int64_t LaneLength(int64_t c) { return std::max<int64_t>(2048, 8 * c); }

// Writes bars [from, n) with fast(a, b), which computes bars [a, b) and returns the bar where it
// stopped (b when it did not), and with careful(a, b), which writes bars [a, b) from sums it
// rebuilds at a. accept(a, b) is asked for the rest of the series once fast has stopped; when
// it refuses, false is returned. From there each stretch is looked at before it is computed:
// the careful form takes the bars whose c-bar windows hold a value that is not finite and the
// short finite stretches between them, the fast path the longer ones. It restarts at every lane
// length, so neither form carries rounding further than a lane.
template <typename Accept, typename Fast, typename Careful>
bool FastWhereFinite(const double* x, int64_t from, int64_t n, int64_t c, Accept accept,
                     Fast fast, Careful careful) {
  const int64_t lane = LaneLength(c), span = 4 * lane, shortest = std::max<int64_t>(256, 8 * c);
  const auto carefully = [&](int64_t a, int64_t b) {
    for (; a < b; a += lane) careful(a, std::min(b, a + lane));
  };
  while ((from = fast(from, n)) < n) {
    if (!accept(from, n)) return false;
    // Bars [pending, from) await the careful form, which takes them in one run. A span refused
    // with every value finite had sums that overflowed: the careful form takes it.
    int64_t pending = from;
    bool overflowed = true;
    while (from < n) {
      const int64_t end = std::min<int64_t>(n, from + span);
      const int64_t bad = FirstNotFinite(x, std::max<int64_t>(0, from - c + 1), end);
      if (bad == end) {
        if (!overflowed) break;
        from = end;
        overflowed = false;
        continue;
      }
      overflowed = false;
      const int64_t stop = std::max(from, bad);
      if (stop - from >= shortest) {
        carefully(pending, from);
        pending = fast(from, stop);
      }
      from = std::min<int64_t>(n, bad + c);
    }
    carefully(pending, from);
  }
  return true;
}

// A recurrence over the c bars ending at each bar: a span of bars [a, b) reads x[a-c+1 .. b-1].
struct WindowOver {
  const double* x;
  int64_t c;
  bool ReadsFinite(int64_t a, int64_t b) const { return AllFinite(x, a - c + 1, b); }
};

// The sum of the c bars ending at bar i, slid by the bar entering and the bar leaving.
struct WindowSum : WindowOver {
  double Fresh(int64_t i) const {
    double s = 0;
    for (int64_t j = i - c + 1; j <= i; ++j) s += x[j];
    return s;
  }
  void Slide(double& s, int64_t i) const { s += x[i] - x[i - c]; }
  static double Value(double s) { return s; }
  static bool Finite(double s) { return s - s == 0; }
};

// Sums of the c bars ending at each bar i in [from, to), put by `output`, while x is finite from
// from-c+1 on and `accept` takes each span. Returns the first bar of the span where a value that
// is not finite or a refusal stopped them, or `to`.
template <typename Accept = EverySpan>
int64_t SlidingWindowSums(const double* x, int64_t from, int64_t to, int64_t c, SpanOutput& output,
                          Accept accept = {}) {
  return RunInLanes(from, to, LaneLength(c), WindowSum{{x, c}}, output, accept);
}

}  // namespace qorvex
