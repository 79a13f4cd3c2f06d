// The holding-cost distribution: share capital from the host, the price grid, the per-bar
// spread-and-decay step, the level tree the fast queries keep their holdings in, and the
// whole-history profile behind WINNER.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/environment.h"
#include "frame/host_records.h"
#include "frame/kernel.h"

// The per-level loops are the fuzzer's hottest on wide grids; their branches are few and simple,
// so coverage tracing is left out of them (the sanitizers still check every access), and they
// are not inlined into traced callers, where they would be traced after all. clang, which builds
// only the fuzzer, cannot clone a function it leaves untraced: there the vectors take the
// default target.
#if defined(__clang__)
#define QORVEX_NO_COVERAGE __attribute__((no_sanitize("coverage"), noinline))
#define QORVEX_LEVEL_CLONES
#else
#define QORVEX_NO_COVERAGE
#define QORVEX_LEVEL_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace qorvex {

// Asks the host for share capital at every bar's date into `records` (barCount entries, zeroed
// first). True when the host answered with a positive result.
bool FetchShareCapital(const CalcKernel* kernel, ShareCapitalRecord* records);

// The same into a vector sized to the kernel's bars; empty when the host has no share data.
std::vector<ShareCapitalRecord> ShareCapital(const CalcKernel* kernel);

// Lowest low and highest high of bars first … last: a later bar replaces the extreme only when
// strictly beyond it, so a NaN at the first bar sticks.
struct PriceRange {
  double lo;
  double hi;
};
PriceRange RangeOf(const BarRecord* bars, int first, int last);

// A range the grid can be built on: no price beyond the guard either way and a high not below
// zero. NaN bounds pass, as they round to level 0. The lower bound keeps the grid finite and
// the rounding unwrapped whatever the lows hold.
bool WithinGuard(const PriceRange& range, double guard);

// Whole price levels lowLevel … highLevel, `scale` levels per price unit.
class CostGrid {
 public:
  explicit CostGrid(int scale) : scale(scale) {}

  // Sets the bounds and zeroes the holdings; false when there is no level.
  bool Reset(int32_t low, int32_t high);

  // Index of a bar price: clamped into the grid.
  int BarLevel(double price) const;
  // Index of a query price: lowered to the top level but not raised, so negative below the grid.
  int64_t PriceLevel(double price) const;

  double Total() const;
  // Sum of holdings[0 … k]; 0 when k < 0.
  double SumThrough(int64_t k) const;

  const int scale;
  int32_t lowLevel = 0;
  int32_t highLevel = -1;
  int levels = 0;
  std::vector<double> holdings;
};

// What a bar of volume v with clamped levels kL, kH, kC puts on the levels kL … kH: a triangle
// from 0 at kL up to v / (p − kL) at the peak p and down to 0 at kH, not scaled to sum to v, or
// all of v at p when the peak sits on an edge. Levels may be absolute: the peak is floored, which
// for indices from the grid's first level is the truncation the grid uses.
struct Triangle {
  Triangle(int32_t kL, int32_t kH, int32_t kC, double v) : low(kL), high(kH), volume(v) {
    const int64_t sum = int64_t{kL} + kH + 2 * int64_t{kC};
    peak = static_cast<int32_t>(sum >= 0 ? sum / 4 : -((-sum + 3) / 4));
    spike = peak == kH || peak == kL;
    if (!spike) {
      const double h = v / (peak - kL);
      up = h / (peak - kL);
      down = h / (peak - kH);
    }
  }

  bool Empty() const { return low > high; }
  // The rising part covers low … riseEnd, the falling part fallStart … high.
  int32_t RiseEnd() const { return std::min(peak - 1, high); }
  int32_t FallStart() const { return std::max(peak, low); }
  double Rise(int32_t j) const { return (j - low) * up; }
  double Fall(int32_t j) const { return (j - high) * down; }

  // Calls add(j, x) for every level with what the bar puts there.
  template <typename Add>
  void ForEach(Add add) const {
    if (Empty()) return;
    if (spike) return add(peak, volume);
    for (int32_t j = low, e = RiseEnd(); j <= e; ++j) add(j, Rise(j));
    for (int32_t j = FallStart(); j <= high; ++j) add(j, Fall(j));
  }

  // Whether any level receives less than 0 (a negative volume, or a close far beyond the range).
  bool AnyNegative() const {
    if (Empty()) return false;
    if (spike) return volume < 0;
    return (RiseEnd() > low && up < 0) || (FallStart() < high && down > 0);
  }

  int32_t low, high, peak;
  double volume, up = 0, down = 0;
  bool spike;
};

// Adds one bar to the grid: with decay the holdings first shrink by the bar's turnover
// volume / floatShares; the volume is then spread as a triangle over the bar's levels.
void SpreadBar(CostGrid& grid, const BarRecord& bar, double floatShares, bool decay);

// Holdings over levels 0 … levels−1: the levels in blocks of 32, and a bottom-up segment tree
// over the blocks. A block's summary is recomputed from its levels after every change and the
// tree's nodes from their children, never adjusted by a difference, so a stretch of empty levels
// sums to exactly 0 and no sum drifts from its levels. Levels may count the contributions they
// hold, so that one emptied by removals is exactly 0 again, and carry their rounding error.
// Optional: the largest and smallest sum of the levels after each level of a block or node (for
// the first level leaving a given rest above it when holdings may be negative), and the sum
// weighted by each level's price (firstLevel + j) × 0.01.
class LevelTree {
 public:
  enum : unsigned { kCounts = 1, kSuffixExtremes = 2, kCost = 4 };

  void Reset(int levels, unsigned features, int32_t firstLevel = 0);

  // Adds or takes out every level of the triangle times w, and refreshes its span. The value
  // taken out is formed exactly as the one put in.
  void AddTriangle(const Triangle& t, double w);
  void RemoveTriangle(const Triangle& t, double w);

  double Leaf(int j) const { return value[j]; }
  double Total() const { return sum[1]; }
  // Sums over levels first … last; 0 for an empty span.
  double Sum(int first, int last) const { return SpanSum(first, last, false); }
  double CostSum(int first, int last) const { return SpanSum(first, last, true); }

  // First level above which the levels sum to at most `rest` (`atMost`) or at least it; -1 when
  // none does. The sums above are formed directly, never as the total less a prefix, so above the
  // last non-empty level they are exactly 0. Without suffix extremes the holdings must not be
  // negative, and only `atMost` is asked.
  int FirstLeaving(double rest, bool atMost) const;
  // Starts keeping the suffix extremes, from the levels as they stand.
  void AddSuffixExtremes();

  // Multiplies every level by f, or empties them all (f = 0). A finite f touches only the blocks
  // that may hold anything, while they are few; otherwise it takes O(levels).
  void Scale(double f);
  // Empties every level, in time proportional to the blocks that may hold anything.
  void Clear();

  int levels = 0;

 private:
  static constexpr int kBlock = 32;

  // Brings the summaries over levels first … last up to date after their values changed.
  void Refresh(int first, int last);
  // Levels first … end−1 times f (emptied for f = 0), their carried sums restarted.
  void ScaleLevels(double f, int first, int end);
  void Counted(const Triangle& t, double w, int sign);
  void Summarise(int block);
  void Pull(int node);
  void RebuildAll();
  double SpanSum(int first, int last, bool weighted) const;
  int ScanLeaving(int first, int end, double after, double rest, bool atMost) const;
  double LevelSum(int first, int last, bool weighted) const;

  int blocks = 0, size = 1;
  bool counted = false, extremes = false, weighted = false;
  std::vector<double> value, held, carry, price;
  std::vector<int32_t> count;
  std::vector<double> sum, highSuffix, lowSuffix, cost;  // per node over blocks
  std::vector<int> dirty;  // blocks changed since the levels were last all emptied
  std::vector<char> isDirty;
};

// WINNER's profile: the accumulated volume of bars 0 … i on whole price units, and the share of
// it held at or below the level of price[i]. Reads the kernel's bars and writes out; keeps the
// share counts in the environment's buffers and the grid bounds in its cost state.
void ComputeWinner(CBasicEnvInfo& env, const CalcKernel* kernel, const double* price,
                   double* out);

}  // namespace qorvex
