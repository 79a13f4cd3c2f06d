#include "functions/cost/cost_model.h"

#include <algorithm>
#include <cmath>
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

QORVEX_NO_COVERAGE void SpreadBar(CostGrid& grid, const BarRecord& bar, double floatShares,
                                  bool decay) {
  const double t = bar.volume / floatShares;
  // No clamp: a turnover above 1 turns holdings negative, exactly 1 empties the grid.
  if (decay) {
    for (int j = 0; j < grid.levels; ++j) grid.holdings[j] *= 1 - t;
  }
  double* holdings = grid.holdings.data();
  Triangle(grid.BarLevel(bar.low), grid.BarLevel(bar.high), grid.BarLevel(bar.close), bar.volume)
      .ForEach([holdings](int32_t j, double x) { holdings[j] += x; });
}

void LevelTree::Reset(int n, unsigned features, int32_t firstLevel) {
  levels = n;
  blocks = (n + kBlock - 1) / kBlock;
  size = 1;
  while (size < blocks) size *= 2;
  counted = (features & kCounts) != 0;
  extremes = (features & kSuffixExtremes) != 0;
  weighted = (features & kCost) != 0;
  const size_t levelCount = static_cast<size_t>(n);
  const size_t nodes = 2 * static_cast<size_t>(size);
  value.assign(levelCount, 0.0);
  held.assign(counted ? levelCount : 0, 0.0);
  carry.assign(counted ? levelCount : 0, 0.0);
  count.assign(counted ? levelCount : 0, 0);
  price.resize(weighted ? levelCount : 0);
  for (int j = 0; weighted && j < n; ++j) price[j] = (int64_t{firstLevel} + j) * 0.01;
  sum.assign(nodes, 0.0);
  highSuffix.assign(extremes ? nodes : 0, 0.0);
  lowSuffix.assign(extremes ? nodes : 0, 0.0);
  cost.assign(weighted ? nodes : 0, 0.0);
  dirty.clear();
  isDirty.assign(static_cast<size_t>(blocks), 0);
}

void LevelTree::AddTriangle(const Triangle& t, double w) {
  if (t.Empty()) return;
  if (counted) {
    Counted(t, w, 1);
  } else if (t.spike) {
    value[t.peak] += t.volume * w;
  } else {
    // Nothing added here is taken out again, so the weight may be folded into the slopes, and
    // the loops over a copy of them vectorise: the common case. A weight of 1 changes nothing.
    double* __restrict v = value.data();
    const int32_t low = t.low, high = t.high, riseEnd = t.RiseEnd(), fallStart = t.FallStart();
    const double up = t.up * w, down = t.down * w;
    // The distances from the ends counted in doubles, which holds them exactly.
    double k = 0;
    for (int32_t j = low; j <= riseEnd; ++j, k += 1) v[j] += k * up;
    k = fallStart - high;
    for (int32_t j = fallStart; j <= high; ++j, k += 1) v[j] += k * down;
  }
  Refresh(t.low, t.high);
}

void LevelTree::RemoveTriangle(const Triangle& t, double w) {
  if (t.Empty()) return;
  Counted(t, w, -1);
  Refresh(t.low, t.high);
}

// Adds (sign 1) or takes out (sign -1) the triangle's contributions with their rounding error
// carried, without a branch per level: an emptied level is selected to exactly 0.
namespace {

using Doubles4 = double __attribute__((vector_size(32)));
using Bits4 = int64_t __attribute__((vector_size(32)));
using Counts4 = int32_t __attribute__((vector_size(16)));

// The levels from … to of one part of a triangle, which puts k · slope at distance k from the
// part's end, four levels to a vector where they fit. Every level takes the same steps in the
// same order as on its own, so the vector and the scalar levels agree bit for bit.
QORVEX_NO_COVERAGE QORVEX_LEVEL_CLONES void CountedPart(
    int32_t* __restrict counts, double* __restrict h, double* __restrict c, double* __restrict v,
    int32_t from, int32_t to, double k, double slope, double signedWeight, int32_t sign) {
  int64_t j = from;
  for (; j + 3 <= to; j += 4, k += 4) {
    const Doubles4 distance = {k, k + 1, k + 2, k + 3};
    const Doubles4 d = distance * slope * signedWeight;
    Counts4 was;
    Doubles4 held, carried;
    std::memcpy(&was, counts + j, sizeof was);
    std::memcpy(&held, h + j, sizeof held);
    std::memcpy(&carried, c + j, sizeof carried);
    const Counts4 now = was + (__builtin_convertvector(d != 0, Counts4) & sign);
    const Doubles4 sum = held + d;
    const Doubles4 back = sum - held;
    const Doubles4 error = (held - (sum - back)) + (d - back);
    // An emptied level is exactly 0: its bits cleared.
    const Bits4 kept = __builtin_convertvector(now != 0, Bits4);
    const Doubles4 newHeld = reinterpret_cast<Doubles4>(reinterpret_cast<Bits4>(sum) & kept);
    const Doubles4 newCarry = reinterpret_cast<Doubles4>(reinterpret_cast<Bits4>(carried + error) & kept);
    const Doubles4 newValue = newHeld + newCarry;
    std::memcpy(counts + j, &now, sizeof now);
    std::memcpy(h + j, &newHeld, sizeof newHeld);
    std::memcpy(c + j, &newCarry, sizeof newCarry);
    std::memcpy(v + j, &newValue, sizeof newValue);
  }
  for (; j <= to; ++j, k += 1) {
    const double d = k * slope * signedWeight;
    const int32_t now = counts[j] + (d != 0 ? sign : 0);
    const double sum = h[j] + d;
    const double back = sum - h[j];
    const double error = (h[j] - (sum - back)) + (d - back);
    counts[j] = now;
    h[j] = now != 0 ? sum : 0;
    c[j] = now != 0 ? c[j] + error : 0;
    v[j] = h[j] + c[j];
  }
}

}  // namespace

QORVEX_NO_COVERAGE void LevelTree::Counted(const Triangle& t, double w, int sign) {
  // Negating is exact, so the value taken out is the one put in, negated.
  const double signedWeight = sign * w;
  const auto part = [&](int32_t from, int32_t to, double k, double slope) {
    CountedPart(count.data(), held.data(), carry.data(), value.data(), from, to, k, slope,
                signedWeight, sign);
  };
  // Distances from the ends are exact in doubles; a spike puts its volume at one level.
  if (t.spike) return part(t.peak, t.peak, 1, t.volume);
  part(t.low, t.RiseEnd(), 0, t.up);
  part(t.FallStart(), t.high, t.FallStart() - t.high, t.down);
}

void LevelTree::Summarise(int block) {
  const int first = block * kBlock, end = std::min(first + kBlock, levels);
  const int node = size + block;
  if (extremes) {
    // From the top down, as ScanLeaving forms the sums above each level; 0 above the last.
    double s = 0, high = 0, low = 0;
    for (int j = end - 1; j > first; --j) {
      s += value[j];
      high = std::max(high, s);
      low = std::min(low, s);
    }
    sum[node] = s + value[first];
    highSuffix[node] = high;
    lowSuffix[node] = low;
  } else {
    sum[node] = LevelSum(first, end - 1, false);
  }
  if (weighted) cost[node] = LevelSum(first, end - 1, true);
}

void LevelTree::Pull(int node) {
  const int l = 2 * node, r = l + 1;
  sum[node] = sum[l] + sum[r];
  if (extremes) {
    highSuffix[node] = std::max(highSuffix[r], highSuffix[l] + sum[r]);
    lowSuffix[node] = std::min(lowSuffix[r], lowSuffix[l] + sum[r]);
  }
  if (weighted) cost[node] = cost[l] + cost[r];
}

void LevelTree::Refresh(int first, int last) {
  if (first > last) return;
  const int b0 = first / kBlock, b1 = last / kBlock;
  for (int b = b0; b <= b1; ++b) {
    Summarise(b);
    if (!isDirty[b]) {
      isDirty[b] = 1;
      dirty.push_back(b);
    }
  }
  // The parents of a run of blocks are a run at every height.
  for (int l = (size + b0) / 2, r = (size + b1) / 2; l >= 1; l /= 2, r /= 2) {
    for (int node = l; node <= r; ++node) Pull(node);
  }
}

void LevelTree::RebuildAll() {
  for (int b = 0; b < blocks; ++b) Summarise(b);
  for (int node = size - 1; node >= 1; --node) Pull(node);
}

void LevelTree::AddSuffixExtremes() {
  if (extremes) return;
  extremes = true;
  highSuffix.assign(sum.size(), 0.0);
  lowSuffix.assign(sum.size(), 0.0);
  RebuildAll();
}

// Four partial sums, so the additions do not wait on each other.
QORVEX_NO_COVERAGE double LevelTree::LevelSum(int first, int last, bool weighted) const {
  double s[4] = {0, 0, 0, 0};
  int j = first;
  if (weighted) {
    for (; j + 3 <= last; j += 4) {
      for (int k = 0; k < 4; ++k) s[k] += price[j + k] * value[j + k];
    }
    for (; j <= last; ++j) s[0] += price[j] * value[j];
  } else {
    for (; j + 3 <= last; j += 4) {
      for (int k = 0; k < 4; ++k) s[k] += value[j + k];
    }
    for (; j <= last; ++j) s[0] += value[j];
  }
  return (s[0] + s[1]) + (s[2] + s[3]);
}

double LevelTree::SpanSum(int first, int last, bool weighted) const {
  first = std::max(first, 0);
  last = std::min(last, levels - 1);
  if (first > last) return 0;
  const int b0 = first / kBlock, b1 = last / kBlock;
  if (b0 == b1) return LevelSum(first, last, weighted);
  const std::vector<double>& v = weighted ? cost : sum;
  double inner = 0, right = 0;
  for (int l = size + b0 + 1, r = size + b1; l < r; l /= 2, r /= 2) {
    if (l & 1) inner += v[l++];
    if (r & 1) right = v[--r] + right;
  }
  return LevelSum(first, (b0 + 1) * kBlock - 1, weighted) + (inner + right) +
         LevelSum(b1 * kBlock, last, weighted);
}

// The first of levels first … end−1 whose sum above, `after` plus the levels after it up to
// end−1, is at most `rest` (`atMost`) or at least it; -1 when none is. Without extremes the sums
// above only grow downward, so the first level that fails ends the scan.
int LevelTree::ScanLeaving(int first, int end, double after, double rest, bool atMost) const {
  int found = -1;
  double s = 0;
  for (int j = end - 1; j >= first; --j) {
    const double above = after + s;
    if (atMost ? above <= rest : above >= rest) {
      found = j;
    } else if (!extremes) {
      break;
    }
    s += value[j];
  }
  return found;
}

int LevelTree::FirstLeaving(double rest, bool atMost) const {
  const auto leaves = [&](double x) { return atMost ? x <= rest : x >= rest; };
  // Without extremes the sums above only grow downward, so a node's best is above its last level.
  const auto best = [&](int node) { return extremes ? (atMost ? lowSuffix : highSuffix)[node] : 0.0; };
  if (!leaves(best(1))) return -1;
  double after = 0;
  int node = 1;
  while (node < size) {
    const int l = 2 * node, r = l + 1;
    const double afterLeft = after + sum[r];
    if (leaves(afterLeft + best(l))) {
      after = afterLeft;
      node = l;
    } else {
      node = r;
    }
  }
  // The block's summaries were formed as the scan forms its sums, and without extremes the right
  // child's test is its parent's; should rounding in the nodes above have steered the descent
  // wrong all the same, the plain scan over every level decides.
  const int first = (node - size) * kBlock;
  const int found = ScanLeaving(first, std::min(first + kBlock, levels), after, rest, atMost);
  return found >= 0 ? found : ScanLeaving(0, levels, 0, rest, atMost);
}

// Whole runs of levels at a time, so emptying is a memset and scaling a plain vector loop.
QORVEX_NO_COVERAGE void LevelTree::ScaleLevels(double f, int first, int end) {
  if (first >= end) return;  // no level: the vectors may have no storage
  const size_t bytes = static_cast<size_t>(end - first) * sizeof(double);
  double* v = value.data() + first;
  if (f == 0) {
    std::memset(v, 0, bytes);  // +0, whatever the level held
  } else {
    for (int j = 0; j < end - first; ++j) v[j] *= f;
  }
  if (counted) {
    std::memcpy(held.data() + first, v, bytes);
    std::memset(carry.data() + first, 0, bytes);
    if (f == 0) std::memset(count.data() + first, 0, (end - first) * sizeof(int32_t));
  }
}

void LevelTree::Scale(double f) {
  // Outside the dirty blocks every level is exactly 0, and a finite factor leaves it so. (Its sign
  // may differ from the product's, but no result shows it: sums start from +0, and the suffix
  // extremes are only compared.)
  if (f != 0 && std::isfinite(f) && dirty.size() * 4 <= static_cast<size_t>(blocks)) {
    const std::vector<int> blocksHeld = dirty;
    for (int b : blocksHeld) {
      const int first = b * kBlock, end = std::min(first + kBlock, levels);
      ScaleLevels(f, first, end);
      Refresh(first, end - 1);
    }
    return;
  }
  ScaleLevels(f, 0, levels);
  if (f == 0) {
    // Empty levels summarise to +0 everywhere.
    for (std::vector<double>* nodes : {&sum, &highSuffix, &lowSuffix, &cost}) {
      if (!nodes->empty()) std::memset(nodes->data(), 0, nodes->size() * sizeof(double));
    }
    for (int b : dirty) isDirty[b] = 0;
    dirty.clear();
  } else if (!std::isfinite(f)) {
    // 0 times an infinity or a NaN is NaN: every block may hold something now.
    RebuildAll();
    for (int b = 0; b < blocks; ++b) {
      if (!isDirty[b]) isDirty[b] = 1, dirty.push_back(b);
    }
  } else {
    // Only the dirty blocks' summaries change.
    for (int b : dirty) Summarise(b);
    for (int node = size - 1; node >= 1; --node) Pull(node);
  }
}

void LevelTree::Clear() {
  if (dirty.size() * 4 > static_cast<size_t>(blocks)) {
    Scale(0);
    return;
  }
  std::vector<int> blocksToClear;
  blocksToClear.swap(dirty);
  for (int b : blocksToClear) isDirty[b] = 0;
  for (int b : blocksToClear) {
    const int first = b * kBlock, end = std::min(first + kBlock, levels);
    ScaleLevels(0, first, end);
    Refresh(first, end - 1);
  }
  for (int b : dirty) isDirty[b] = 0;
  dirty.clear();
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
    tree.AddTriangle(Triangle(levelOf(bar.low), levelOf(bar.high), levelOf(bar.close), bar.volume),
                     1);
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
