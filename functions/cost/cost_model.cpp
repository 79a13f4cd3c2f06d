#include "functions/cost/cost_model.h"

#include <algorithm>
#include <cstring>

#include "frame/host_request.h"
#include "frame/numeric.h"
#include "frame/series.h"

namespace qorvex {

bool FetchShareCapital(const CalcKernel* kernel, ShareCapitalRecord* records) {
  const int n = BarCount(kernel);
  std::memset(records, 0, sizeof(ShareCapitalRecord) * static_cast<size_t>(n));
  // The host keys share capital by date, not by bar number.
  std::vector<int32_t> dates(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) dates[i] = static_cast<int32_t>(DateOf(kernel->bars[i].dateTime));
  return HostRequest(kernel, kRequestShareCapital, records, n, dates.data()) > 0;
}

std::vector<ShareCapitalRecord> ShareCapital(const CalcKernel* kernel) {
  std::vector<ShareCapitalRecord> records(static_cast<size_t>(BarCount(kernel)));
  if (records.empty() || !FetchShareCapital(kernel, records.data())) return {};
  return records;
}

PriceRange RangeOf(const BarRecord* bars, int first, int last) {
  PriceRange r{bars[first].low, bars[first].high};
  for (int i = first + 1; i <= last; ++i) {
    if (bars[i].low < r.lo) r.lo = bars[i].low;
    if (bars[i].high > r.hi) r.hi = bars[i].high;
  }
  return r;
}

bool WithinGuard(const PriceRange& range, double guard) {
  return !(range.lo > guard || range.hi > guard || range.hi < 0 || range.lo < -guard);
}

bool CostGrid::Reset(int32_t low, int32_t high) {
  lowLevel = low;
  highLevel = high;
  const int64_t count = int64_t{high} - low + 1;
  levels = count > 0 ? static_cast<int>(count) : 0;
  if (levels == 0) return false;
  holdings.assign(static_cast<size_t>(levels), 0.0);
  spread.assign(static_cast<size_t>(levels), 0.0);
  return true;
}

int CostGrid::BarLevel(double price) const {
  int32_t level = RoundToInt(price * scale);
  if (level < lowLevel) level = lowLevel;
  if (level > highLevel) level = highLevel;
  return level - lowLevel;
}

int64_t CostGrid::PriceLevel(double price) const {
  const int64_t k = int64_t{RoundToInt(price * scale)} - lowLevel;
  return std::min<int64_t>(k, levels - 1);
}

double CostGrid::Total() const {
  double s = 0;
  for (int j = 0; j < levels; ++j) s += holdings[j];
  return s;
}

double CostGrid::SumThrough(int64_t k) const {
  double s = 0;
  for (int64_t j = 0; j <= k; ++j) s += holdings[j];
  return s;
}

void SpreadBar(CostGrid& grid, const BarRecord& bar, double floatShares, bool decay) {
  const double v = bar.volume;
  const double t = v / floatShares;
  // No clamp: a turnover above 1 turns holdings negative, exactly 1 empties the grid.
  if (decay) {
    for (int j = 0; j < grid.levels; ++j) grid.holdings[j] *= 1 - t;
  }
  const int kL = grid.BarLevel(bar.low);
  const int kH = grid.BarLevel(bar.high);
  const int kC = grid.BarLevel(bar.close);
  const int p = (kL + kH + 2 * kC) / 4;
  // Only the span the triangle may touch is read, so only it needs zeroing; a close beyond the
  // bar's range puts the peak outside [kL, kH].
  const int first = std::min({kL, kH, p});
  const int last = std::max({kL, kH, p});
  std::fill(grid.spread.begin() + first, grid.spread.begin() + last + 1, 0.0);
  double* spread = grid.spread.data();
  if (p == kH || p == kL) {
    spread[p] += v;  // low and high on one level, or the peak at an edge
  } else {
    // A triangle from 0 at kL up to h at p and down to 0 at kH, not scaled to sum to v.
    const double h = v / (p - kL);
    for (int j = kL; j < p; ++j) spread[j] += (j - kL) * (h / (p - kL));
    for (int j = p; j <= kH; ++j) spread[j] += (j - kH) * (h / (p - kH));
  }
  for (int j = kL; j <= kH; ++j) grid.holdings[j] += spread[j];
}

namespace {

constexpr double kWinnerGuard = 100000;
constexpr double kMinShares = 0.0001;

// Buffers missing or shorter than the bars are reallocated as a reset would; only this kernel's
// own record is trusted for the size.
bool EnsureBuffers(CBasicEnvInfo& env, const CalcKernel* kernel, int n) {
  const bool ready = env.bufferA != nullptr && env.bufferB != nullptr && env.BufferLength() >= n;
  if (!ready && env.kernel == kernel) env.ResetBuffers();
  return env.bufferA != nullptr && env.bufferB != nullptr && env.BufferLength() >= n;
}

}  // namespace

void ComputeWinner(CBasicEnvInfo& env, const CalcKernel* kernel, const double* price,
                   double* out) {
  const int n = BarCount(kernel);
  if (n < 2 || !EnsureBuffers(env, kernel, n)) return;
  const PriceRange range = RangeOf(kernel->bars, 0, n - 1);
  if (!WithinGuard(range, kWinnerGuard)) return;

  CostGrid grid(1);
  const int32_t low = RoundToInt(range.lo);
  const int32_t high = RoundToInt(range.hi);
  env.costState[0] = low;
  env.costState[1] = high;
  if (int64_t{high} - low + 1 < 1) return;

  // Without fresh share data the counts kept from an earlier call stand.
  const std::vector<ShareCapitalRecord> shares = ShareCapital(kernel);
  for (size_t i = 0; i < shares.size(); ++i) {
    env.bufferA[i] = shares[i].totalShares;
    env.bufferB[i] = shares[i].floatShares;
  }

  grid.Reset(low, high);
  for (int i = 0; i < n; ++i) {
    if (env.bufferB[i] < kMinShares) return;  // this bar and every later one stay unwritten
    SpreadBar(grid, kernel->bars[i], env.bufferB[i], false);
    const double total = grid.Total();
    if (total > 0) {
      out[i] = grid.SumThrough(grid.PriceLevel(price[i])) / total;
    } else if (i > 0) {
      out[i] = out[i - 1];  // no holdings to form a share of
    }
  }
}

}  // namespace qorvex
