// The formula functions on the cost distribution (COST, WINNER, LWINNER, PWINNER, COSTEX, PPART)
// and the turnover-weighted recurrences of the SYS_ family. Each asks the host for share capital
// on every call and fills the whole series whatever the mode, except SYS_ZJQS, which follows SUM.
#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "frame/environment.h"
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/cost/cost_model.h"

namespace qorvex::fn {

namespace {

constexpr double kCostGuard = 1000;
constexpr double kWindowGuard = 10000;
constexpr double kMinShares = 0.0001;

// Share tests: COST lets a bar through only above the minimum (a NaN count fails), the other
// grid queries unless it is below (a NaN count passes).
bool CostFeeds(double shares) { return shares > kMinShares; }
bool OthersFeed(double shares) { return !(shares < kMinShares); }

// A window length or bar count read at the last bar, truncated toward zero; -1 when it is not a
// number, and capped just past the bar count so that larger values behave alike.
int64_t TruncatedCount(const double* arg, int n) {
  const double v = LastElement(arg, n);
  if (IsNaN(v)) return -1;
  if (v >= n + 1.0) return n + 1;
  if (v <= -1.0) return -1;
  return static_cast<int64_t>(v);
}

// The share of holdings at or below the price's level, or false when it cannot be formed.
bool ShareAtOrBelow(const CostGrid& grid, double price, double& ratio) {
  const double s = grid.Total();
  const double b = grid.SumThrough(grid.PriceLevel(price));
  if (!(s > 0 && b > 0 && s >= b)) return false;
  ratio = b / s;
  return true;
}

// The same from the holdings at or below and above the level, so that b and S agree exactly when
// nothing is held above.
bool ShareOf(double below, double above, double& ratio) {
  const double s = below + above;
  if (!(s > 0 && below > 0 && s >= below)) return false;
  ratio = below / s;
  return true;
}

// Holdings are kept as leaf × factor, so a bar's decay is one multiplication; the factor is
// folded into the leaves before it leaves this range, which keeps every leaf finite.
constexpr double kFactorLow = 0x1p-600;
constexpr double kFactorHigh = 0x1p600;
bool FactorInRange(double f) { return std::fabs(f) >= kFactorLow && std::fabs(f) <= kFactorHigh; }

// What a fed bar's decay does to the holdings: a finite factor, exactly 0 (the grid empties), a
// NaN (every level NaN for good) or an infinity (NaN and infinities mixed).
double Keep(const BarRecord& bar, double floatShares) { return 1 - bar.volume / floatShares; }

// The grid of COST and COSTEX: bounds fixed for the call, holdings decayed lazily. A NaN decay
// leaves every level NaN, which the queries answer without the levels; an infinite one, or
// holdings beyond the double range, hand the levels to the plain grid for the rest of the call.
class DecayingGrid {
 public:
  // `reaching`: Reaching will be asked, which needs prefix extremes once holdings can be negative.
  DecayingGrid(int32_t low, int32_t high, bool reaching, bool weighted)
      : plain(100), reaching(reaching) {
    plain.Reset(low, high);
    tree.Reset(plain.levels, weighted ? unsigned{LevelTree::kCost} : 0u, low);
  }

  void Feed(const BarRecord& bar, double floatShares) {
    if (state == State::Plain) return SpreadBar(plain, bar, floatShares, true);
    if (state == State::AllNaN) return;
    const double keep = Keep(bar, floatShares);
    if (IsNaN(keep)) {
      state = State::AllNaN;
      return;
    }
    if (!IsValid(keep)) {
      ToPlain();
      return SpreadBar(plain, bar, floatShares, true);
    }
    if (keep == 0) {
      tree.Clear();
      factor = 1;
    } else {
      factor *= keep;
      if (!FactorInRange(factor)) {
        tree.Scale(factor);
        factor = 1;
      }
    }
    const double w = 1 / factor;
    const Triangle t(plain.BarLevel(bar.low), plain.BarLevel(bar.high), plain.BarLevel(bar.close),
                     bar.volume);
    tree.AddTriangle(t, w);
    // Negative holdings make the running sum go down as well as up.
    if (reaching && (keep < 0 || t.AnyNegative())) tree.AddSuffixExtremes();
    if (!IsValid(tree.Total())) ToPlain();
  }

  // First level at which the cumulative holdings reach the fraction p of all; -1 when none does.
  // The tree asks for the first level leaving at most 1 − p of all above it, which is the same
  // level but for rounding, and the sums above are exact where nothing is held: at p = 1 the
  // last level holding anything qualifies. The plain grid's running sum and its total are one
  // sum, so its last level qualifies too.
  int64_t Reaching(double p) const {
    if (state == State::AllNaN) return -1;
    if (state == State::Fast) return tree.FirstLeaving(tree.Total() * (1 - p), factor > 0);
    const double target = plain.Total() * p;
    double c = 0;
    for (int j = 0; j < plain.levels; ++j) {
      c += plain.holdings[j];
      if (c >= target) return j;
    }
    return -1;
  }

  // Holdings and their cost at or below level ka less those at or below kb.
  void Between(int64_t ka, int64_t kb, double& cost, double& held) const {
    if (state == State::AllNaN) {
      cost = held = InvalidValue;
    } else if (state == State::Plain) {
      double qa, wa, qb, wb;
      PlainBelow(ka, qa, wa);
      PlainBelow(kb, qb, wb);
      cost = wa - wb;
      held = qa - qb;
    } else {
      // The levels between the two, summed directly rather than as a difference of two sums.
      ka = std::max<int64_t>(ka, -1);
      kb = std::max<int64_t>(kb, -1);
      const int first = static_cast<int>(std::min(ka, kb)) + 1;
      const int last = static_cast<int>(std::max(ka, kb));
      const double sign = ka > kb ? factor : -factor;
      cost = sign * tree.CostSum(first, last);
      held = sign * tree.Sum(first, last);
    }
  }

  CostGrid plain;  // the bounds; the levels too once the grid has gone plain

 private:
  enum class State { Fast, AllNaN, Plain };

  void ToPlain() {
    for (int j = 0; j < plain.levels; ++j) plain.holdings[j] = factor * tree.Leaf(j);
    state = State::Plain;
  }

  QORVEX_NO_COVERAGE void PlainBelow(int64_t kx, double& q, double& w) const {
    q = 0;
    w = 0;
    for (int64_t j = 0; j <= kx; ++j) {
      q += plain.holdings[j];
      w += ((plain.lowLevel + j) * 0.01) * plain.holdings[j];
    }
  }

  LevelTree tree;
  const bool reaching;
  double factor = 1;
  State state = State::Fast;
};

// LWINNER's and PWINNER's holdings: bars spread on absolute levels between bounds that move from
// one output bar to the next. Each bar's triangle is remembered with the clamped levels and the
// weight it went in with, so that it can be taken out again exactly, and the bars reaching
// beyond the bounds are found through their lowest and highest raw level when the bounds move.
class MovingProfile {
 public:
  // `expanding`: the bounds only ever widen (PWINNER), so a bar whose levels lie within them
  // never needs to be found again.
  MovingProfile(const BarRecord* bars, int n, int32_t firstLevel, int levels, bool expanding)
      : bars(bars), base(firstLevel), expanding(expanding), placed(static_cast<size_t>(n)) {
    tree.Reset(levels, LevelTree::kCounts);
    raw.resize(static_cast<size_t>(n));
  }

  // Bounds of the next output bar; bars whose clamped levels change are put in again.
  void SetBounds(int32_t low, int32_t high) {
    if (low == lowLevel && high == highLevel) return;
    moved.clear();
    if (low != lowLevel) {
      const int32_t edge = std::max(low, lowLevel);
      for (auto it = byLowest.begin(); it != byLowest.end() && it->first < edge; ++it) {
        moved.push_back(it->second);
      }
    }
    if (high != highLevel) {
      const int32_t edge = std::min(high, highLevel);
      for (auto it = byHighest.rbegin(); it != byHighest.rend() && it->first > edge; ++it) {
        moved.push_back(it->second);
      }
    }
    lowLevel = low;
    highLevel = high;
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    for (int j : moved) {
      Placed& p = placed[j];
      if (expanding && Lowest(j) >= lowLevel && Highest(j) <= highLevel) Untrack(j);
      const Levels now = Clamped(raw[j]);
      if (now.low == p.at.low && now.high == p.at.high && now.close == p.at.close) continue;
      Spread(j, false);
      p.at = now;
      Spread(j, true);
    }
  }

  // Bar j joins after the holdings decay by `keep` (finite): 0 empties them.
  void Arrive(int j, double keep) {
    if (keep == 0) {
      Empty();
    } else {
      factor *= keep;
      if (!FactorInRange(factor)) Fold();
    }
    const BarRecord& bar = bars[j];
    raw[j] = {RoundToInt(bar.low * 100), RoundToInt(bar.high * 100), RoundToInt(bar.close * 100)};
    Placed& p = placed[j];
    p.in = true;
    p.weight = 1 / factor;
    p.at = Clamped(raw[j]);
    largestWeight = std::max(largestWeight, std::fabs(p.weight));
    Spread(j, true);
    if (!expanding || Lowest(j) < lowLevel || Highest(j) > highLevel) Track(j);
  }

  void Depart(int j) {
    Placed& p = placed[j];
    if (!p.in) return;
    Spread(j, false);
    p.in = false;
    Untrack(j);
  }

  // Takes every bar out and starts the weights afresh.
  void Empty() {
    for (const auto& [level, j] : byLowest) placed[j].in = false;
    byLowest.clear();
    byHighest.clear();
    tree.Clear();
    factor = 1;
    largestWeight = 0;
  }

  // True when a bar taken out weighed so much more than the newest that its rounding could
  // show in what is left (holdings that grew as they aged).
  bool Unbalanced() const { return largestWeight * std::fabs(factor) > 0x1p16; }

  // The share of holdings at or below the price's level, as a fresh grid would give it.
  bool Ratio(double price, double& ratio) const {
    const int64_t k = RoundToInt(price * 100);
    if (k < lowLevel) return false;  // nothing at or below
    const int top = static_cast<int>(std::min<int64_t>(k, highLevel) - base);
    const double below = factor * tree.Sum(lowLevel - base, top);
    const double above = factor * tree.Sum(top + 1, highLevel - base);
    return ShareOf(below, above, ratio);
  }

 private:
  struct Levels {
    int32_t low, high, close;
  };
  struct Placed {
    Levels at;
    double weight;
    bool in = false;
  };

  int32_t Lowest(int j) const { return std::min({raw[j].low, raw[j].high, raw[j].close}); }
  int32_t Highest(int j) const { return std::max({raw[j].low, raw[j].high, raw[j].close}); }
  // The bars that may be found again when the bounds move (and taken out or reweighted).
  void Track(int j) {
    byLowest.emplace(Lowest(j), j);
    byHighest.emplace(Highest(j), j);
  }
  void Untrack(int j) {
    byLowest.erase({Lowest(j), j});
    byHighest.erase({Highest(j), j});
  }

  Levels Clamped(const Levels& r) const {
    const auto clamp = [this](int32_t x) { return std::min(std::max(x, lowLevel), highLevel); };
    return {clamp(r.low), clamp(r.high), clamp(r.close)};
  }

  void Spread(int j, bool add) {
    const Levels& at = placed[j].at;
    const Triangle t(at.low - base, at.high - base, at.close - base, bars[j].volume);
    add ? tree.AddTriangle(t, placed[j].weight) : tree.RemoveTriangle(t, placed[j].weight);
  }

  // Moves the factor into the leaves and the weights of the bars that may still be taken out.
  void Fold() {
    tree.Scale(factor);
    for (const auto& [level, j] : byLowest) placed[j].weight *= factor;
    largestWeight *= std::fabs(factor);
    factor = 1;
  }

  const BarRecord* bars;
  const int32_t base;
  const bool expanding;
  LevelTree tree;
  std::vector<Levels> raw;
  std::vector<Placed> placed;
  std::set<std::pair<int32_t, int>> byLowest, byHighest;
  std::vector<int> moved;
  int32_t lowLevel = 0, highLevel = -1;
  double factor = 1;
  double largestWeight = 0;
};

// The plain form for one output bar: a grid over bars first … last within the bounds. The grid
// is a fresh one spread bar by bar, so while the first bar and the bounds stay as they were it
// goes on from the last output bar's grid, which is the same sequence of steps: a growing prefix
// with an infinite decay in it then costs a bar per output bar instead of its whole length.
class PlainWindow {
 public:
  PlainWindow(const CalcKernel* k, const std::vector<ShareCapitalRecord>& shares)
      : k(k), shares(shares) {}

  bool Ratio(int first, int last, int32_t low, int32_t high, double price, double& ratio) {
    if (first != from || low != grid.lowLevel || high != grid.highLevel || last < to) {
      grid.Reset(low, high);
      from = first;
      to = first - 1;
    }
    for (; to < last; ++to) {
      const int j = to + 1;
      if (OthersFeed(shares[j].floatShares)) SpreadBar(grid, k->bars[j], shares[j].floatShares, true);
    }
    return ShareAtOrBelow(grid, price, ratio);
  }

 private:
  const CalcKernel* k;
  const std::vector<ShareCapitalRecord>& shares;
  CostGrid grid{100};
  int from = -1, to = -1;  // the grid holds bars from … to
};

// The levels a grid's bars may reach, whatever its bounds: a bar spreads over the levels between
// those of its low and its high, each its price rounded to a level (0 for a price that is not
// finite) and then clamped into the grid. A grid reaching beyond them has a level none touched.
class ReachedLevels {
 public:
  void Add(const BarRecord& bar) {
    const int32_t a = RoundToInt(bar.low * 100), b = RoundToInt(bar.high * 100);
    lowest = std::min({lowest, a, b});
    highest = std::max({highest, a, b});
  }
  // Whether the grid of levels low … high holds a level none of the bars reached.
  bool LeavesUntouched(int32_t low, int32_t high) const { return low < lowest || high > highest; }

 private:
  int32_t lowest = INT32_MAX, highest = INT32_MIN;
};

// Lowest low and highest high of a sliding window as RangeOf takes them: a NaN at the window's
// first bar sticks, later NaNs are passed over.
class SlidingRange {
 public:
  explicit SlidingRange(const BarRecord* bars) : bars(bars) {}
  void Push(int j) {
    if (!IsNaN(bars[j].low)) {
      while (!lows.empty() && !(bars[lows.back()].low < bars[j].low)) lows.pop_back();
      lows.push_back(j);
    }
    if (!IsNaN(bars[j].high)) {
      while (!highs.empty() && !(bars[highs.back()].high > bars[j].high)) highs.pop_back();
      highs.push_back(j);
    }
  }
  PriceRange From(int first) {
    while (!lows.empty() && lows.front() < first) lows.pop_front();
    while (!highs.empty() && highs.front() < first) highs.pop_front();
    const double lo = IsNaN(bars[first].low) ? bars[first].low : bars[lows.front()].low;
    const double hi = IsNaN(bars[first].high) ? bars[first].high : bars[highs.front()].high;
    return {lo, hi};
  }

 private:
  const BarRecord* bars;
  std::deque<int> lows, highs;
};

// LWINNER (`recent`: the last N bars) and PWINNER (bars 0 … i − N + 1), bounded by `bounds` from
// the covered range. LWINNER slides its window, PWINNER grows its prefix; a window holding a bar
// whose decay is not finite is answered as NaN holdings answer, or by the plain form.
template <typename Bounds>
int WindowWinner(CalcKernel* k, double* out, const double* length, const double* price,
                 bool recent, Bounds bounds) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int64_t w64 = TruncatedCount(length, n);
  if (w64 < 1 || w64 > n) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  const int w = static_cast<int>(w64);
  const BarRecord* bars = k->bars;
  const auto coverOf = [&](int i) {
    return recent ? std::pair{i - w + 1, i} : std::pair{0, i - w + 1};
  };

  // The bounds of every output bar, up to the first that stops the series.
  std::vector<int32_t> lowOf(static_cast<size_t>(n)), highOf(static_cast<size_t>(n));
  int end = n;
  int32_t lowest = 0, highest = 0;
  {
    SlidingRange sliding(bars);
    PriceRange prefix{bars[0].low, bars[0].high};
    for (int i = w - 1, covered = -1; i < n; ++i) {
      const auto [first, last] = coverOf(i);
      for (; covered < last; ++covered) {
        const int j = covered + 1;
        sliding.Push(j);
        if (bars[j].low < prefix.lo) prefix.lo = bars[j].low;
        if (bars[j].high > prefix.hi) prefix.hi = bars[j].high;
      }
      const PriceRange range = recent ? sliding.From(first) : prefix;
      if (!WithinGuard(range, kWindowGuard)) {
        end = i;
        break;
      }
      bounds(range, lowOf[i], highOf[i]);
      if (int64_t{highOf[i]} - lowOf[i] + 1 < 1) {
        end = i;
        break;
      }
      lowest = i == w - 1 ? lowOf[i] : std::min(lowest, lowOf[i]);
      highest = i == w - 1 ? highOf[i] : std::max(highest, highOf[i]);
    }
  }
  if (end <= w - 1) return 0;

  std::vector<double> keep(static_cast<size_t>(n));
  std::vector<char> fed(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    fed[j] = OthersFeed(shares[j].floatShares);
    keep[j] = Keep(bars[j], shares[j].floatShares);
  }
  MovingProfile profile(bars, n, lowest, static_cast<int>(int64_t{highest} - lowest + 1),
                        !recent);
  const auto rebuild = [&](int first, int last) {
    profile.Empty();
    for (int j = first; j <= last; ++j) {
      if (fed[j]) profile.Arrive(j, keep[j]);
    }
  };
  PlainWindow plain(k, shares);
  ReachedLevels before;  // by the fed bars before the first infinite decay
  int lastNaN = -1, lastInfinite = -1;  // the latest fed bars whose decay is not finite
  int covered = -1;
  bool stale = true;
  for (int i = w - 1; i < end; ++i) {
    const auto [first, last] = coverOf(i);
    const int newFrom = covered + 1;
    for (int j = newFrom; j <= last; ++j) {
      if (!fed[j]) continue;
      if (!IsValid(keep[j])) (IsNaN(keep[j]) ? lastNaN : lastInfinite) = j;
      else if (lastInfinite < 0) before.Add(bars[j]);
    }
    covered = last;
    double ratio = 0;
    bool formed = false;
    if (lastNaN >= first) {
      stale = true;  // every level NaN: no ratio
    } else if (lastInfinite >= first) {
      stale = true;
      // A level of PWINNER's bounds that no bar before the infinite decay reached held nothing:
      // 0 times an infinity is NaN there for good, so no ratio forms and no grid is needed.
      formed = (recent || !before.LeavesUntouched(lowOf[i], highOf[i])) &&
               plain.Ratio(first, last, lowOf[i], highOf[i], price[i], ratio);
    } else {
      if (stale) {
        profile.SetBounds(lowOf[i], highOf[i]);
        rebuild(first, last);
        stale = false;
      } else {
        if (recent) profile.Depart(first - 1);
        profile.SetBounds(lowOf[i], highOf[i]);
        for (int j = newFrom; j <= last; ++j) {
          if (fed[j]) profile.Arrive(j, keep[j]);
        }
        if (recent && profile.Unbalanced()) rebuild(first, last);
      }
      formed = profile.Ratio(price[i], ratio);
    }
    if (formed) {
      out[i] = ratio;
    } else if (i > 0) {
      out[i] = out[i - 1];
    }
  }
  return 0;
}

// Turnover of bar i.
double Turnover(const CalcKernel* k, const std::vector<ShareCapitalRecord>& shares, int i) {
  return k->bars[i].volume / shares[i].floatShares;
}

// The turnover-weighted average cost of SYS_CMA and SYS_LJWD; `emit` receives bar i and c_i.
template <typename Emit>
int AverageCost(CalcKernel* k, const double* period, Emit emit) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  const BarRecord* bars = k->bars;
  const double t0 = Turnover(k, shares, 0);
  double wsum = (t0 * (bars[0].open + bars[0].close)) / 2;
  double tsum = t0;
  emit(0, (bars[0].open + bars[0].close) / 2);
  for (int i = 1; i < n; ++i) {
    const double t = Turnover(k, shares, i);
    const double m = (bars[i].open + bars[i].close) / 2;
    const double keep = 1 - 1 / period[i];
    wsum = m * t + wsum * (1 - t) * keep;
    tsum = t + tsum * (1 - t) * keep;
    emit(i, wsum / tsum);
  }
  return 0;
}

// SYS_SCRD and SYS_QSDN: prev × (1 − t) kept over `keep(i)`, plus the bar's turnover.
template <typename Keep>
int Retention(CalcKernel* k, double* out, Keep keep) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  out[0] = (1 - (1 - Turnover(k, shares, 0)) / 2) * 100;
  for (int i = 1; i < n; ++i) {
    const double t = Turnover(k, shares, i);
    out[i] = keep(out[i - 1] * (1 - t), i) + t * 100;
  }
  return 0;
}

// The transform SYS_ZJQS applies twice: (100 − 100 / (x / f + 1)) × f.
double Concentrate(double x, double f) { return (100 - 100 / (x / f + 1)) * f; }

}  // namespace

// The price below which the percentage N (read at the last bar) of the holdings lies.
int COST(CalcKernel* k, double* out, const double* percent) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const double p = LastElement(percent, n) / 100;
  if (!(p >= 0.000001 && p <= 1)) return 0;  // NaN is out of range too
  const PriceRange range = RangeOf(k->bars, 0, n - 1);
  if (!WithinGuard(range, kCostGuard)) return 0;
  const int32_t low = RoundToInt(range.lo * 100) + 1, high = RoundToInt(range.hi * 100) + 1;
  if (int64_t{high} - low + 1 <= 0) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  DecayingGrid grid(low, high, true, false);
  const double loP = low / 100.0;
  const double hiP = high / 100.0;
  const int levels = grid.plain.levels;
  double r = 0;
  for (int i = 0; i < n; ++i) {
    if (CostFeeds(shares[i].floatShares)) {
      grid.Feed(k->bars[i], shares[i].floatShares);
      const int64_t j = grid.Reaching(p);
      r = j < 0 ? 0 : ((hiP - loP) * j) / levels + loP;
    }
    out[i] = r;  // a bar not fed keeps the previous result
  }
  return 0;
}

// The profile of all bars so far, through the kernel's environment.
int WINNER(CalcKernel* k, void* const* outs, void* const* ins) {
  if (outs == nullptr || ins == nullptr || outs[0] == nullptr || ins[0] == nullptr) return 0;
  CBasicEnvInfo* env = FindEnvironment(k);
  if (env == nullptr) return 0;
  ComputeWinner(*env, k, static_cast<const double*>(ins[0]), static_cast<double*>(outs[0]));
  return 0;
}

// Share of the last N bars' holdings in profit at P.
int LWINNER(CalcKernel* k, double* out, const double* length, const double* price) {
  return WindowWinner(
      k, out, length, price, true, [](const PriceRange& r, int32_t& low, int32_t& high) {
        low = RoundToInt(r.lo * 100) + 1;
        high = RoundToInt(r.hi * 100) - 1;
      });
}

// The same for the bars before the last N; bar i − N + 1 belongs to both.
int PWINNER(CalcKernel* k, double* out, const double* length, const double* price) {
  return WindowWinner(
      k, out, length, price, false, [](const PriceRange& r, int32_t& low, int32_t& high) {
        low = RoundToInt(r.lo * 100 + 1);
        high = RoundToInt(r.hi * 100 - 1);
      });
}

// Average cost of the holdings between prices A and B.
int COSTEX(CalcKernel* k, double* out, const double* a, const double* b) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const PriceRange range = RangeOf(k->bars, 0, n - 1);
  if (!WithinGuard(range, kWindowGuard)) return 0;
  const int32_t low = RoundToInt(range.lo * 100) + 1, high = RoundToInt(range.hi * 100) + 1;
  if (int64_t{high} - low + 1 <= 0) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  DecayingGrid grid(low, high, false, true);
  for (int i = 0; i < n; ++i) {
    if (!OthersFeed(shares[i].floatShares)) continue;  // the bar stays unwritten
    grid.Feed(k->bars[i], shares[i].floatShares);
    double d, held;
    grid.Between(grid.plain.PriceLevel(a[i]), grid.plain.PriceLevel(b[i]), d, held);
    if (std::fabs(d) > 0.001) {
      out[i] = d / held;
    } else if (i > 0) {
      out[i] = out[i - 1];
    }
  }
  return 0;
}

// Share of the holdings older than N bars: 1 − the volume of the N bars before over the shares.
int PPART(CalcKernel* k, double* out, const double* count) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int64_t c = TruncatedCount(count, n);
  if (c < 0 || c >= n) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  for (int i = static_cast<int>(c); i < n; ++i) {
    if (!CostFeeds(shares[i].floatShares)) continue;
    double s = 0;
    for (int j = i - static_cast<int>(c); j < i; ++j) s += k->bars[j].volume;
    out[i] = 1 - s / shares[i].floatShares;
  }
  return 0;
}

int SYS_SCRD(CalcKernel* k, double* out, const double* period) {
  return Retention(k, out, [period](double kept, int i) {
    return (kept * (period[i] - 1)) / period[i];
  });
}

int SYS_QSDN(CalcKernel* k, double* out) {
  return Retention(k, out, [](double kept, int) { return (kept * 12) / 13; });
}

int SYS_CMA(CalcKernel* k, double* out, const double* period) {
  return AverageCost(k, period, [out](int i, double c) { out[i] = c; });
}

// How far the close lies above the average cost, in percent.
int SYS_LJWD(CalcKernel* k, double* out, const double* period) {
  return AverageCost(k, period, [k, out](int i, double c) {
    out[i] = ((k->bars[i].close - c) / c) * 100;
  });
}

// The 13-bar volume sum, in hundreds, related twice to the tradable shares.
int SYS_ZJQS(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  std::vector<double> volume(n), thirteen(n, 13.0), sum(n, 0.0);
  for (int i = 0; i < n; ++i) volume[i] = k->bars[i].volume / 100;
  // SUM's single-bar form builds on the bar before as its output holds it; a scratch series holds
  // no earlier bars, so the sums always come from its whole-series form and the mode only decides
  // which bars are written here.
  CalcKernel whole{};
  whole.barCount = k->barCount;
  whole.currentIndex = k->currentIndex;
  whole.bars = k->bars;
  whole.fullSeries = 1;
  SUM(&whole, sum.data(), volume.data(), thirteen.data());
  const auto write = [&](int i) {
    const double f = shares[i].floatShares;
    out[i] = Concentrate(Concentrate(sum[i], f), f);
  };
  if (WholeSeries(k)) {
    for (int i = 0; i < n; ++i) write(i);
  } else if (CurrentBar(k) >= 0) {
    write(CurrentBar(k));
  }
  return 0;
}

}  // namespace qorvex::fn
