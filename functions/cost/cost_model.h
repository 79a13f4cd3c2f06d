// The holding-cost distribution: share capital from the host, the price grid, the per-bar
// spread-and-decay step, and the whole-history profile behind WINNER.
#pragma once

#include <cstdint>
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

  // Sets the bounds and zeroes the holdings; false when there is no level. Storage is reused
  // from one bounds to the next.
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
  std::vector<double> spread;
};

// Adds one bar to the grid: with decay the holdings first shrink by the bar's turnover
// volume / floatShares; the volume is then spread as a triangle over the bar's levels.
void SpreadBar(CostGrid& grid, const BarRecord& bar, double floatShares, bool decay);

// WINNER's profile: the accumulated volume of bars 0 … i on whole price units, and the share of
// it held at or below the level of price[i]. Reads the kernel's bars and writes out; keeps the
// share counts in the environment's buffers and the grid bounds in its cost state.
void ComputeWinner(CBasicEnvInfo& env, const CalcKernel* kernel, const double* price,
                   double* out);

}  // namespace qorvex
