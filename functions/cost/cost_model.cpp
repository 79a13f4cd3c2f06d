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
  const double t = bar.volume / floatShares;
  // No clamp: a turnover above 1 turns holdings negative, exactly 1 empties the grid.
  if (decay) {
    for (int j = 0; j < grid.levels; ++j) grid.holdings[j] *= 1 - t;
  }
  double* holdings = grid.holdings.data();
  ForEachSpread(grid.BarLevel(bar.low), grid.BarLevel(bar.high), grid.BarLevel(bar.close),
                bar.volume, [holdings](int32_t j, double x) { holdings[j] += x; });
}

void LevelTree::Reset(int n, unsigned features, int32_t firstLevel) {
  levels = n;
  size = 1;
  while (size < n) size *= 2;
  counted = (features & kCounts) != 0;
  extremes = (features & kPrefixExtremes) != 0;
  weighted = (features & kCost) != 0;
  const size_t nodes = 2 * static_cast<size_t>(size);
  sum.assign(nodes, 0.0);
  highPrefix.assign(extremes ? nodes : 0, 0.0);
  lowPrefix.assign(extremes ? nodes : 0, 0.0);
  cost.assign(weighted ? nodes : 0, 0.0);
  price.resize(weighted ? static_cast<size_t>(n) : 0);
  for (int j = 0; weighted && j < n; ++j) price[j] = (int64_t{firstLevel} + j) * 0.01;
  count.assign(counted ? static_cast<size_t>(size) : 0, 0);
  held.assign(counted ? static_cast<size_t>(size) : 0, 0.0);
  carry.assign(counted ? static_cast<size_t>(size) : 0, 0.0);
  touched.clear();
  touchedAll = false;
}

void LevelTree::Pull(int node) {
  const int l = 2 * node, r = l + 1;
  sum[node] = sum[l] + sum[r];
  if (extremes) {
    highPrefix[node] = std::max(highPrefix[l], sum[l] + highPrefix[r]);
    lowPrefix[node] = std::min(lowPrefix[l], sum[l] + lowPrefix[r]);
  }
  if (weighted) cost[node] = cost[l] + cost[r];
}

void LevelTree::Refresh(int first, int last) {
  if (first > last) return;
  if (touched.size() < static_cast<size_t>(size)) {
    touched.emplace_back(first, last);
  } else {
    touchedAll = true;
  }
  for (int j = first; j <= last; ++j) {
    const int node = size + j;
    if (counted) sum[node] = held[j] + carry[j];
    if (extremes) highPrefix[node] = lowPrefix[node] = sum[node];
    if (weighted) cost[node] = price[j] * sum[node];
  }
  // The parents of a run of leaves are a run at every height.
  for (int l = (size + first) / 2, r = (size + last) / 2; l >= 1; l /= 2, r /= 2) {
    for (int node = l; node <= r; ++node) Pull(node);
  }
}

double LevelTree::SpanSum(const std::vector<double>& v, int first, int last) const {
  first = std::max(first, 0);
  last = std::min(last, levels - 1);
  double left = 0, right = 0;
  for (int l = size + first, r = size + last + 1; l < r; l /= 2, r /= 2) {
    if (l & 1) left += v[l++];
    if (r & 1) right = v[--r] + right;
  }
  return left + right;
}

int LevelTree::FirstReaching(double target, bool atLeast) const {
  const std::vector<double>& bound = atLeast ? highPrefix : lowPrefix;
  const auto reaches = [&](double x) { return atLeast ? x >= target : x <= target; };
  if (!reaches(bound[1])) return -1;
  double before = 0;
  int node = 1;
  while (node < size) {
    const int l = 2 * node;
    if (reaches(before + bound[l])) {
      node = l;
    } else {
      before += sum[l];
      node = l + 1;
    }
  }
  return node - size < levels ? node - size : -1;
}

void LevelTree::Scale(double f) {
  for (int j = 0; j < levels; ++j) {
    double& x = leaf(j);
    x = f == 0 ? 0 : x * f;
    if (counted) {
      held[j] = x;
      carry[j] = 0;
      if (f == 0) count[j] = 0;
    }
  }
  touched.clear();
  touchedAll = false;
  Refresh(0, levels - 1);
  touched.clear();
}

void LevelTree::Clear() {
  if (touchedAll) {
    Scale(0);
    return;
  }
  std::vector<std::pair<int, int>> spans;
  spans.swap(touched);
  for (const auto& [first, last] : spans) {
    for (int j = first; j <= last; ++j) {
      leaf(j) = 0;
      if (counted) count[j] = 0, held[j] = carry[j] = 0;
    }
    Refresh(first, last);
  }
  touched.clear();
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

  // Without decay the leaves take the bars' values exactly as a plain grid would; only the
  // sums are formed in another order.
  const int levels = static_cast<int>(int64_t{high} - low + 1);
  LevelTree tree;
  tree.Reset(levels, 0);
  const auto levelOf = [&](double x) {
    return std::min(std::max(RoundToInt(x), low), high) - low;
  };
  for (int i = 0; i < n; ++i) {
    if (env.bufferB[i] < kMinShares) return;  // this bar and every later one stay unwritten
    const BarRecord& bar = kernel->bars[i];
    const int kL = levelOf(bar.low), kH = levelOf(bar.high);
    ForEachSpread(kL, kH, levelOf(bar.close), bar.volume,
                  [&tree](int32_t j, double x) { tree.Add(j, x); });
    tree.Refresh(kL, kH);
    const int64_t k = std::min<int64_t>(int64_t{RoundToInt(price[i])} - low, levels - 1);
    const double below = k < 0 ? 0 : tree.Sum(0, static_cast<int>(k));
    const double total = below + tree.Sum(static_cast<int>(std::max<int64_t>(k + 1, 0)), levels - 1);
    if (total > 0) {
      out[i] = below / total;
    } else if (i > 0) {
      out[i] = out[i - 1];  // no holdings to form a share of
    }
  }
}

}  // namespace qorvex
