// The holding-cost distribution: share capital from the host, the price grid, the per-bar
// spread-and-decay step, and the whole-history profile behind WINNER.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/environment.h"
#include "frame/host_records.h"
#include "frame/kernel.h"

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

// Calls add(j, x) for every level j = kL … kH with what a bar of volume v and clamped levels kL,
// kH, kC puts there: a triangle from 0 at kL up to v / (p − kL) at the peak p and down to 0 at
// kH, not scaled to sum to v, or all of v at p when the peak sits on an edge. Levels may be
// absolute: the peak is floored, which for indices from the grid's first level is the
// truncation the grid uses.
template <typename Add>
void ForEachSpread(int32_t kL, int32_t kH, int32_t kC, double v, Add add) {
  if (kL > kH) return;
  const int64_t sum = int64_t{kL} + kH + 2 * int64_t{kC};
  const auto p = static_cast<int32_t>(sum >= 0 ? sum / 4 : -((-sum + 3) / 4));
  if (p == kH || p == kL) {
    add(p, v);
    return;
  }
  const double h = v / (p - kL);
  const double up = h / (p - kL);
  const double down = h / (p - kH);
  for (int32_t j = kL; j < p && j <= kH; ++j) add(j, (j - kL) * up);
  for (int32_t j = std::max(p, kL); j <= kH; ++j) add(j, (j - kH) * down);
}

// Adds one bar to the grid: with decay the holdings first shrink by the bar's turnover
// volume / floatShares; the volume is then spread as a triangle over the bar's levels.
void SpreadBar(CostGrid& grid, const BarRecord& bar, double floatShares, bool decay);

// Holdings over levels 0 … levels−1 in a bottom-up segment tree. Inner nodes are recomputed
// from their children after every change, never adjusted by a difference, so a stretch of empty
// levels sums to exactly 0 and no sum drifts from its leaves. Leaves may count the contributions
// they hold, so that one emptied by removals is exactly 0 again, and carry their rounding error. Optional per node: the largest
// and smallest prefix sum (for the first level a cumulative sum reaches), and the sum weighted
// by each level's price.
class LevelTree {
 public:
  enum : unsigned { kCounts = 1, kPrefixExtremes = 2, kCost = 4 };

  // `firstLevel` names leaf 0 for the price weights ((firstLevel + j) × 0.01).
  void Reset(int levels, unsigned features, int32_t firstLevel = 0);

  // Leaf changes; Refresh(first, last) brings the nodes above leaves first … last up to date.
  void Add(int j, double x) {
    if (!counted) {
      leaf(j) += x;
    } else if (x != 0) {
      Accumulate(j, x);
      ++count[j];
    }
  }
  void Remove(int j, double x) {
    if (x == 0) return;
    if (--count[j] == 0) {
      held[j] = carry[j] = 0;
    } else {
      Accumulate(j, -x);
    }
  }
  void Refresh(int first, int last);

  double Leaf(int j) const { return sum[size + j]; }
  double Total() const { return sum[1]; }
  // Sums over leaves first … last; 0 for an empty span.
  double Sum(int first, int last) const { return SpanSum(sum, first, last); }
  double CostSum(int first, int last) const { return SpanSum(cost, first, last); }

  // First leaf whose prefix sum is at least `target` (`atLeast`) or at most it; -1 when none is.
  int FirstReaching(double target, bool atLeast) const;

  // Multiplies every leaf by f, or empties the tree (f = 0), in O(levels).
  void Scale(double f);
  // Empties the leaves changed since the last Scale or Clear, in time proportional to them.
  void Clear();

  int levels = 0;

 private:
  double& leaf(int j) { return sum[size + j]; }
  // Counted leaves sum their contributions with the rounding error carried along, so that taking
  // out a bar that outweighed what stays leaves no trace of it.
  void Accumulate(int j, double x) {
    const double s = held[j] + x;
    const double back = s - held[j];
    carry[j] += (held[j] - (s - back)) + (x - back);
    held[j] = s;
  }
  double SpanSum(const std::vector<double>& v, int first, int last) const;
  void Pull(int node);

  int size = 1;
  bool counted = false, extremes = false, weighted = false;
  std::vector<double> sum, highPrefix, lowPrefix, cost, price;
  std::vector<int32_t> count;
  std::vector<double> held, carry;
  std::vector<std::pair<int, int>> touched;
  bool touchedAll = false;
};

// WINNER's profile: the accumulated volume of bars 0 … i on whole price units, and the share of
// it held at or below the level of price[i]. Reads the kernel's bars and writes out; keeps the
// share counts in the environment's buffers and the grid bounds in its cost state.
void ComputeWinner(CBasicEnvInfo& env, const CalcKernel* kernel, const double* price,
                   double* out);

}  // namespace qorvex
