// The formula functions on the cost distribution (COST, WINNER, LWINNER, PWINNER, COSTEX, PPART)
// and the turnover-weighted recurrences of the SYS_ family. Each asks the host for share capital
// on every call and fills the whole series whatever the mode, except SYS_ZJQS, which follows SUM.
#include <cmath>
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

// LWINNER and PWINNER: a fresh grid per output bar i over the bars `cover` names, bounded by
// `bounds` from their range. The first bar whose range fails stops the series there.
template <typename Cover, typename Bounds>
int WindowWinner(CalcKernel* k, double* out, const double* length, const double* price,
                 Cover cover, Bounds bounds) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int64_t w = TruncatedCount(length, n);
  if (w < 1 || w > n) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  CostGrid grid(100);
  for (int i = static_cast<int>(w - 1); i < n; ++i) {
    int first, last;
    cover(i, static_cast<int>(w), first, last);
    const PriceRange range = RangeOf(k->bars, first, last);
    if (!WithinGuard(range, kWindowGuard)) return 0;
    int32_t low, high;
    bounds(range, low, high);
    if (!grid.Reset(low, high)) return 0;
    for (int j = first; j <= last; ++j) {
      if (OthersFeed(shares[j].floatShares)) SpreadBar(grid, k->bars[j], shares[j].floatShares, true);
    }
    double ratio;
    if (ShareAtOrBelow(grid, price[i], ratio)) {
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
  CostGrid grid(100);
  if (!grid.Reset(RoundToInt(range.lo * 100) + 1, RoundToInt(range.hi * 100) + 1)) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  const double loP = grid.lowLevel / 100.0;
  const double hiP = grid.highLevel / 100.0;
  double r = 0;
  for (int i = 0; i < n; ++i) {
    if (CostFeeds(shares[i].floatShares)) {
      SpreadBar(grid, k->bars[i], shares[i].floatShares, true);
      const double target = grid.Total() * p;
      double c = 0;
      r = 0;
      for (int j = 0; j < grid.levels; ++j) {
        c += grid.holdings[j];
        if (c >= target) {
          r = ((hiP - loP) * j) / grid.levels + loP;
          break;
        }
      }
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
      k, out, length, price,
      [](int i, int w, int& first, int& last) {
        first = i - w + 1;
        last = i;
      },
      [](const PriceRange& r, int32_t& low, int32_t& high) {
        low = RoundToInt(r.lo * 100) + 1;
        high = RoundToInt(r.hi * 100) - 1;
      });
}

// The same for the bars before the last N; bar i − N + 1 belongs to both.
int PWINNER(CalcKernel* k, double* out, const double* length, const double* price) {
  return WindowWinner(
      k, out, length, price,
      [](int i, int w, int& first, int& last) {
        first = 0;
        last = i - w + 1;
      },
      [](const PriceRange& r, int32_t& low, int32_t& high) {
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
  CostGrid grid(100);
  if (!grid.Reset(RoundToInt(range.lo * 100) + 1, RoundToInt(range.hi * 100) + 1)) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  // Holdings and their cost at or below the price's level.
  const auto below = [&grid](double x, double& q, double& w) {
    q = 0;
    w = 0;
    for (int64_t j = 0, kx = grid.PriceLevel(x); j <= kx; ++j) {
      q += grid.holdings[j];
      w += ((grid.lowLevel + j) * 0.01) * grid.holdings[j];
    }
  };
  for (int i = 0; i < n; ++i) {
    if (!OthersFeed(shares[i].floatShares)) continue;  // the bar stays unwritten
    SpreadBar(grid, k->bars[i], shares[i].floatShares, true);
    double qa, wa, qb, wb;
    below(a[i], qa, wa);
    below(b[i], qb, wb);
    const double d = wa - wb;
    if (std::fabs(d) > 0.001) {
      out[i] = d / (qa - qb);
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
