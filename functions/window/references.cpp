// Looking back along a series: references to earlier bars and to dates, windowed sums and
// counts, the bars needed to reach a total, and marking the bars before a signal.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "frame/double_double.h"
#include "frame/fast_paths.h"
#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// A condition value that is not NaN and not near zero (an infinity holds).
bool Holds(double x) { return !IsNaN(x) && !NearZero(x); }
// A condition value that is finite and not near zero.
bool IsSet(double x) { return IsValid(x) && !NearZero(x); }

// The window of c bars ending at i; a period of 0 or less means every bar from bar 0.
int64_t WindowStart(int64_t i, int64_t c) { return c <= 0 || i - c + 1 < 0 ? 0 : i - c + 1; }

// ---- REFDATE: dates resolve to bars 0 .. m-1, the last bar of the series never matches.

constexpr int64_t kCenturyOffset = 19000000;  // (year - 1900) * 10000 + ... to yyyymmdd
constexpr double kEarliestDate = 900000;      // date arguments before 1990 are refused

int64_t BarDate(const CalcKernel* k, int64_t i) { return k->bars[i].dateTime / 1000000000; }

struct Resolution {
  enum Kind { BeforeData, NoBar, Edge, Searched } kind;
  int64_t bar = -1;
};

class DateResolver {
 public:
  DateResolver(const CalcKernel* k, int n)
      : kernel(k), m(n - 1), first(BarDate(k, 0)), last(BarDate(k, m >= 1 ? m - 1 : 0)) {}

  Resolution Resolve(double date) {
    int64_t g = RoundToInt(date) + kCenturyOffset;
    if (g > last) g = last;  // a date beyond the data means the last searchable bar
    if (g < first) return {Resolution::BeforeData};
    if (g == first) return {Resolution::Edge, 0};
    if (g == last) return {Resolution::Edge, m - 1};
    const int64_t bar = g < (first + last) / 2 ? FirstOfDay(g) : LastOfDay(g);
    return bar < 0 ? Resolution{Resolution::NoBar} : Resolution{Resolution::Searched, bar};
  }

  // Many resolutions on one call look dates up in a sorted index instead of scanning; the
  // index gives the same first and last bar of a day as the forward and backward scans.
  void UseIndex() {
    index.reserve(static_cast<size_t>(m));
    for (int64_t i = 0; i < m; ++i) index.emplace_back(BarDate(kernel, i), i);
    std::sort(index.begin(), index.end());
    indexed = true;
  }

 private:
  int64_t FirstOfDay(int64_t date) const {
    if (indexed) {
      auto it = std::lower_bound(index.begin(), index.end(), std::pair{date, int64_t{-1}});
      return it != index.end() && it->first == date ? it->second : -1;
    }
    for (int64_t i = 0; i < m; ++i) {
      if (BarDate(kernel, i) == date) return i;
    }
    return -1;
  }
  int64_t LastOfDay(int64_t date) const {
    if (indexed) {
      auto it = std::upper_bound(index.begin(), index.end(), std::pair{date, INT64_MAX});
      return it != index.begin() && std::prev(it)->first == date ? std::prev(it)->second : -1;
    }
    for (int64_t i = m - 1; i >= 0; --i) {
      if (BarDate(kernel, i) == date) return i;
    }
    return -1;
  }

  const CalcKernel* kernel;
  int64_t m, first, last;
  bool indexed = false;
  std::vector<std::pair<int64_t, int64_t>> index;
};

// Constancy over the m searchable bars; with none, only A[0] is looked at.
bool ConstantDate(const double* date, int m) {
  return m == 0 ? !IsNaN(date[0]) : IsConstantSeries(date, m);
}

// ---- SUM and COUNT share their shape: a running total for a constant period, prefix sums or
// counts for a varying one, a window summed afresh for a varying period at a single bar.

double SumWindow(const double* x, int64_t from, int64_t to) {
  double sum = 0;
  for (int64_t j = from; j <= to; ++j) {
    if (IsValid(x[j])) sum += x[j];
  }
  return sum;
}

// Sums over bars [0, k) of the finite X, scaled by a power of two when needed so that no prefix
// can overflow (exact above the subnormals; only values near the top of the range need it).
class PrefixSums {
 public:
  PrefixSums(const double* x, int n) : sums(static_cast<size_t>(n) + 1) {
    double largest = 0;
    for (int k = 0; k < n; ++k) {
      if (IsValid(x[k])) largest = std::fmax(largest, std::fabs(x[k]));
    }
    if (largest > 0) {
      const int bits = std::ilogb(largest) + std::ilogb(n) + 2;
      if (bits > 960) {
        down = std::ldexp(1.0, 960 - bits);
        up = std::ldexp(1.0, bits - 960);
      }
    }
    for (int k = 0; k < n; ++k) {
      const DoubleDouble s = TwoSum(sums[k].hi, IsValid(x[k]) ? x[k] * down : 0.0);
      sums[k + 1] = QuickTwoSum(s.hi, s.lo + sums[k].lo);
    }
  }

  // Sum of the finite X over bars [a, b).
  double Sum(int64_t a, int64_t b) const {
    const DoubleDouble d = Sub(sums[b], sums[a]);
    return (d.hi + d.lo) * up;
  }
  // A value on the scale of the sums.
  double Scaled(double v) const { return v * down; }
  const std::vector<DoubleDouble>& Values() const { return sums; }

 private:
  double down = 1, up = 1;
  std::vector<DoubleDouble> sums;
};

// ---- SUMBARS: the nearest start k going back from bar j whose sum over k .. j reaches A is
// the last k with P[k] <= P[j+1] - A, found in a tree of prefix minima.

// A minimum tree over the prefix sums P[0 .. n].
class PrefixMinima {
 public:
  explicit PrefixMinima(const std::vector<DoubleDouble>& prefix) {
    while (leaves < prefix.size()) leaves *= 2;
    const DoubleDouble none{std::numeric_limits<double>::infinity(), 0};
    tree.assign(2 * leaves, none);
    std::copy(prefix.begin(), prefix.end(), tree.begin() + static_cast<int64_t>(leaves));
    for (size_t node = leaves - 1; node >= 1; --node) {
      tree[node] = AtMost(tree[2 * node], tree[2 * node + 1]) ? tree[2 * node] : tree[2 * node + 1];
    }
  }

  // The last k in [lo, hi] with P[k] <= bound, or -1.
  int64_t LastAtMost(int64_t lo, int64_t hi, DoubleDouble bound) const {
    return Search(1, 0, static_cast<int64_t>(leaves) - 1, lo, hi, bound);
  }

 private:
  int64_t Search(size_t node, int64_t from, int64_t to, int64_t lo, int64_t hi, DoubleDouble bound) const {
    if (to < lo || from > hi || !AtMost(tree[node], bound)) return -1;
    if (from == to) return from;
    const int64_t mid = from + (to - from) / 2;
    const int64_t right = Search(2 * node + 1, mid + 1, to, lo, hi, bound);
    return right >= 0 ? right : Search(2 * node, from, mid, lo, hi, bound);
  }

  size_t leaves = 1;
  std::vector<DoubleDouble> tree;
};

// For each bar, the latest bar at or before it where `pick` holds, or -1.
template <class Pick>
std::vector<int32_t> LatestWhere(const double* x, int n, Pick pick) {
  std::vector<int32_t> latest(static_cast<size_t>(n));
  int32_t last = -1;
  for (int k = 0; k < n; ++k) latest[k] = last = pick(x[k]) ? k : last;
  return latest;
}

// Whole-series SUMBARS from bar s on. Going back from j the fresh sum stays finite until the
// nearest infinity: a +infinity reaches any A there, a -infinity (or a NaN) ends the search.
// Only A = -infinity is reached by a -infinity, at the first bar.
void SumBarsWhole(double* out, const double* x, const double* target, int n, int s) {
  const PrefixSums prefix(x, n);
  const PrefixMinima minima(prefix.Values());
  const auto latestNaN = LatestWhere(x, n, [](double v) { return IsNaN(v); });
  const auto latestInf = LatestWhere(x, n, [](double v) { return std::isinf(v); });
  for (int64_t j = s; j < n; ++j) {
    const double a = target[j];
    const int64_t lo = std::max<int64_t>(s, latestNaN[j] + 1);
    if (IsNaN(a) || lo > j) continue;
    if (a == -std::numeric_limits<double>::infinity()) {
      out[j] = 1;
      continue;
    }
    const int64_t inf = latestInf[j];
    const int64_t from = std::max<int64_t>(lo, inf + 1);
    if (from <= j && IsValid(a)) {
      const DoubleDouble bound = Sub(prefix.Values()[j + 1], {prefix.Scaled(a), 0});
      const int64_t k = minima.LastAtMost(from, j, bound);
      if (k >= 0) {
        out[j] = static_cast<double>(j - k + 1);
        continue;
      }
    }
    if (inf >= lo && x[inf] > 0) out[j] = static_cast<double>(j - inf + 1);
  }
}

}  // namespace

// X shifted k bars later; a shift of 0 or less copies X, a shift beyond the history leaves the
// bar untouched.
int REF(CalcKernel* k, double* out, const double* x, const double* shift) {
  const int n = BarCount(k);
  const auto at = [&](int i) {
    const int32_t s = RoundToInt(shift[i]);
    if (s <= 0) out[i] = x[i];
    else if (s <= i) out[i] = x[i - s];
  };
  if (WholeSeries(k)) {
    int i = 0;
    while (i < n && !(IsValid(x[i]) && IsValid(shift[i]))) ++i;
    for (; i < n; ++i) at(i);
  } else if (const int t = CurrentBar(k); t >= 0) {
    at(t);
  }
  return 0;
}

// X at the bar of a date. Each resolving bar of the whole series rewrites the whole fill range,
// so the last one decides; the result is computed directly instead of rewriting per bar.
int REFDATE(CalcKernel* k, double* out, const double* x, const double* date) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int m = n - 1;
  DateResolver resolver(k, n);
  if (ConstantDate(date, m)) {
    const Resolution r = resolver.Resolve(FirstElement(date));
    if (r.kind == Resolution::BeforeData) return 0;
    if (r.bar >= 0) std::fill(out, out + m, x[r.bar]);
  }
  const auto usable = [&](int i) { return !IsNaN(date[i]) && date[i] >= kEarliestDate; };
  if (!WholeSeries(k)) {
    const int t = CurrentBar(k);
    if (t < 0) return 0;
    out[t] = InvalidValue;
    if (!usable(t)) return 0;
    const Resolution r = resolver.Resolve(date[t]);
    if (r.bar >= 0) out[t] = x[r.bar];
    return 0;
  }
  const int f = FirstValid(x, n);
  if (f == n) return 0;
  resolver.UseIndex();
  // The last bar that resolved, and whether the last bar of the series resolved to an edge
  // (only that fill reaches the last bar after its own InvalidValue).
  int64_t lastResolved = -1;
  double lastValue = 0, finalValue = InvalidValue;
  for (int i = f; i < n; ++i) {
    if (!usable(i)) continue;
    const Resolution r = resolver.Resolve(date[i]);
    if (r.bar < 0) continue;
    lastResolved = i;
    lastValue = x[r.bar];
    if (i == n - 1 && r.kind == Resolution::Edge) finalValue = lastValue;
  }
  // Bars from f were set to InvalidValue at their own turn, then refilled by later resolutions.
  for (int64_t j = 0; j < m; ++j) {
    if (lastResolved >= 0 && (j < f || j <= lastResolved)) out[j] = lastValue;
    else if (j >= f) out[j] = InvalidValue;
  }
  out[m] = finalValue;
  return 0;
}

// The sums of the valid values among the c bars ending at each bar of [from, to), from a running
// sum rebuilt from the c bars before `from`.
void SumCareful(double* out, const double* x, int64_t c, int64_t from, int64_t to) {
  double sum = 0;
  for (int64_t j = std::max<int64_t>(0, from - c); j < from; ++j) {
    if (IsValid(x[j])) sum += x[j];
  }
  for (int64_t i = from; i < to; ++i) {
    if (i >= c && IsValid(x[i - c])) sum -= x[i - c];
    if (IsValid(x[i])) sum += x[i];
    out[i] = sum;
  }
}

// Constant-period sums: 0 before the first valid bar f, partial sums while the window reaches
// before f, then sliding window sums where the series is finite and the careful running sum near
// a value that is not. `also` may refuse a span of the sliding sums, or the rest of the series:
// the sums stop there and false is returned.
template <typename Also = EverySpan>
bool SumConstant(double* out, const double* x, int n, int64_t c, Also also = {}) {
  const int f = FirstValid(x, n);
  for (int i = 0; i < f; ++i) out[i] = 0;
  const int64_t full = std::min<int64_t>(f + c - 1, n);
  double sum = 0;
  int64_t from = f;
  while (from < full && IsValid(x[from])) out[from] = sum += x[from], ++from;
  if (!also(0, from)) return false;
  if (from == full) {
    SpanOutput output(out, n);
    return FastWhereFinite(
        x, full, n, c, std::ref(also),
        [&](int64_t a, int64_t b) { return SlidingWindowSums(x, a, b, c, output, std::ref(also)); },
        [&](int64_t a, int64_t b) { SumCareful(out, x, c, a, b); });
  }
  // A value that is not finite before the first full window.
  if (!also(from, n)) return false;
  SumCareful(out, x, c, from, n);
  return true;
}

// Sum of the valid X over the last c bars; with c of 0 or less, from bar 0. Single-bar mode with
// a constant period adds to the previous output, so it needs the bars in increasing order.
int SUM(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  // A period of 1 or more holding exactly its first value is checked as the series is read;
  // should it change, the forms below write every bar again.
  if (WholeSeries(k) && n > 0 && FirstElement(period) >= 1 && RoundToInt(FirstElement(period)) >= 1 &&
      SumConstant(out, x, n, RoundToInt(FirstElement(period)), PeriodHolds{period})) {
    return 0;
  }
  const bool constant = IsConstantSeries(period, n);
  int64_t c = constant ? RoundToInt(FirstElement(period)) : 0;
  if (constant && c <= 0) c = n;
  if (WholeSeries(k)) {
    if (constant) {
      SumConstant(out, x, n, c);
      return 0;
    }
    const PrefixSums prefix(x, n);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t span = IsValid(period[i]) ? RoundToInt(period[i]) : 0;
      out[i] = prefix.Sum(WindowStart(i, span), i + 1);
    }
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0) return 0;
  if (!constant) {
    const int64_t span = IsValid(period[t]) ? RoundToInt(period[t]) : 0;
    out[t] = SumWindow(x, WindowStart(t, span), t);
    return 0;
  }
  double sum = t == 0 ? 0 : out[t - 1];
  if (IsValid(x[t])) sum += x[t];
  if (t >= c && IsValid(x[t - c])) sum -= x[t - c];
  out[t] = sum;
  return 0;
}

// Number of bars in the last c where X holds; with c of 0 or less, from bar 0.
int Count(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  const bool constant = IsConstantSeries(period, n);
  const int64_t c = constant ? RoundToInt(FirstElement(period)) : 0;
  if (WholeSeries(k)) {
    if (constant) {
      int64_t count = 0;
      for (int64_t i = 0; i < n; ++i) {
        if (c >= 1 && i >= c && Holds(x[i - c])) --count;
        if (Holds(x[i])) ++count;
        out[i] = static_cast<double>(count);
      }
      return 0;
    }
    // Counts are exact, so prefix counts give the fresh window count of every bar.
    std::vector<int64_t> before(static_cast<size_t>(n) + 1, 0);
    for (int64_t i = 0; i < n; ++i) before[i + 1] = before[i] + (Holds(x[i]) ? 1 : 0);
    for (int64_t i = 0; i < n; ++i) {
      if (IsNaN(period[i])) {
        out[i] = 0;
        continue;
      }
      const int64_t from = WindowStart(i, RoundToInt(period[i]));
      out[i] = static_cast<double>(before[i + 1] - before[from]);
    }
    return 0;
  }
  const int t = CurrentBar(k);
  if (t < 0) return 0;
  if (!constant) {
    int64_t count = 0;
    if (!IsNaN(period[t])) {
      for (int64_t j = WindowStart(t, RoundToInt(period[t])); j <= t; ++j) count += Holds(x[j]);
    }
    out[t] = static_cast<double>(count);
    return 0;
  }
  double count = (t == 0 ? 0 : out[t - 1]) + (Holds(x[t]) ? 1 : 0);
  if (c >= 1 && t >= c && Holds(x[t - c])) count -= 1;
  out[t] = count;
  return 0;
}

// Bars needed, counting back from each bar, for the sum of X to reach A; untouched when it never
// does before the first usable bar or meets a NaN on the way. A null A (a host that passes no
// second array) is read as no value anywhere. The whole
// series decides on the exactly summed window (to double-double precision), so where a fresh
// backward sum would round across A the count follows the true sum.
int SUMBARS(CalcKernel* k, double* out, const double* x, const double* target) {
  const int n = BarCount(k);
  if (target == nullptr) return 0;
  const auto firstUsable = [&](int end) {
    int s = 0;
    while (s < end && !(IsValid(x[s]) && IsValid(target[s]))) ++s;
    return s;
  };
  const auto at = [&](int64_t j, int64_t s) {
    if (IsNaN(target[j])) return;
    double sum = 0;
    for (int64_t i = j; i >= s && !IsNaN(x[i]); --i) {
      sum += x[i];
      if (sum >= target[j]) {
        out[j] = static_cast<double>(j - i + 1);
        return;
      }
    }
  };
  if (WholeSeries(k)) {
    const int s = firstUsable(n);
    if (s < n) SumBarsWhole(out, x, target, n, s);
    return 0;
  }
  const int t = CurrentBar(k);
  if (t >= 0) at(t, firstUsable(t));
  return 0;
}

// The one-argument row: without a total there is nothing to reach.
int SUMBARS_NOTARGET(CalcKernel* k, double* out, const double* x) {
  return SUMBARS(k, out, x, nullptr);
}

// Always the whole series: 1 over the c bars ending at each set bar, 0 elsewhere from the first
// valid bar. A 1 is never overwritten, so each fill writes only the bars not yet covered.
int BACKSET(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  const int f = FirstValid(x, n);
  if (f == n) return 0;
  const bool constant = IsConstantSeries(period, n);
  const int64_t constantSpan = constant ? RoundToInt(FirstElement(period)) : 0;
  // Disjoint runs of bars already set to 1 by this call, oldest first.
  std::vector<std::pair<int64_t, int64_t>> runs;
  const auto fill = [&](int64_t i, int64_t c) {
    if (c <= 0) return;
    const int64_t from = i - c + 1 > 0 ? i - c + 1 : 0;
    int64_t low = from, top = i;
    while (!runs.empty() && runs.back().second >= from) {
      const auto [runLow, runHigh] = runs.back();
      std::fill(out + runHigh + 1, out + top + 1, 1.0);
      top = runLow - 1;
      low = std::min(low, runLow);
      runs.pop_back();
    }
    if (top >= from) std::fill(out + from, out + top + 1, 1.0);
    runs.emplace_back(low, i);
  };
  for (int64_t i = f; i < n; ++i) {
    if (constant) {
      if (IsSet(x[i])) fill(i, constantSpan);
      else out[i] = 0;
    } else if (IsSet(x[i]) && period[i] >= 1) {
      fill(i, RoundToInt(period[i]));
    } else {
      out[i] = 0;
    }
  }
  return 0;
}

}  // namespace qorvex::fn
