// The plain forms of the cost queries, kept as the oracle of the fast ones: every bar decays the
// whole grid, every query sums the levels one by one, LWINNER and PWINNER rebuild a grid per
// output bar. Each works on the bars and the tradable share counts the host reported, writes into
// a series pre-filled with the untouched canary, and says per bar how far a faithful
// reimplementation may stray: the relative tolerance its sums allow, and whether a decision (a
// level reached, a sign, a threshold) lies within rounding of its boundary.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/kernel.h"
#include "frame/numeric.h"
#include "host/call.h"

namespace qorvex::test::oracle {

struct Result {
  std::vector<double> out;
  std::vector<double> tolerance;  // relative, per bar
  std::vector<bool> ambiguous;    // a decision within rounding of its boundary
  std::string what;               // the arguments, for messages
};

// Per-level rounding allowed on a sum over `terms` levels of a grid fed with `bars` decays.
inline double Slack(double terms, double bars) { return (terms + bars + 16) * 2.3e-16; }
// A tolerance from magnitudes that are not finite leaves only the exact comparison of the
// non-finite result, and 1e-9 otherwise.
inline double Tolerance(double t) { return std::isfinite(t) ? t : 1e-9; }

class Grid {
 public:
  Grid(int scale, int32_t low, int32_t high) : scale(scale), lowLevel(low), highLevel(high) {
    const int64_t count = int64_t{high} - low + 1;
    levels = count > 0 ? static_cast<int>(count) : 0;
    holdings.assign(static_cast<size_t>(levels), 0.0);
    spread.assign(static_cast<size_t>(levels), 0.0);
    magnitude.assign(static_cast<size_t>(levels), 0.0);
  }

  int BarLevel(double price) const {
    int32_t level = RoundToInt(price * scale);
    if (level < lowLevel) level = lowLevel;
    if (level > highLevel) level = highLevel;
    return level - lowLevel;
  }
  int64_t PriceLevel(double price) const {
    return std::min<int64_t>(int64_t{RoundToInt(price * scale)} - lowLevel, levels - 1);
  }
  // Sum of holdings[first … last], and the magnitude of what went into them.
  double Sum(int64_t first, int64_t last, double* size = nullptr) const {
    double s = 0, m = 0;
    for (int64_t j = std::max<int64_t>(first, 0); j <= last && j < levels; ++j) {
      s += holdings[j];
      m += magnitude[j];
    }
    if (size != nullptr) *size = m;
    return s;
  }

  void Spread(const BarRecord& bar, double floatShares, bool decay) {
    const double v = bar.volume;
    const double t = v / floatShares;
    if (decay) {
      for (int j = 0; j < levels; ++j) holdings[j] *= 1 - t;
      for (int j = 0; j < levels; ++j) magnitude[j] *= std::fabs(1 - t);
    }
    const int kL = BarLevel(bar.low);
    const int kH = BarLevel(bar.high);
    const int kC = BarLevel(bar.close);
    const int p = (kL + kH + 2 * kC) / 4;
    std::fill(spread.begin() + std::min({kL, kH, p}), spread.begin() + std::max({kL, kH, p}) + 1,
              0.0);
    if (p == kH || p == kL) {
      spread[p] += v;
    } else {
      const double h = v / (p - kL);
      for (int j = kL; j < p; ++j) spread[j] += (j - kL) * (h / (p - kL));
      for (int j = p; j <= kH; ++j) spread[j] += (j - kH) * (h / (p - kH));
    }
    for (int j = kL; j <= kH; ++j) holdings[j] += spread[j];
    for (int j = kL; j <= kH; ++j) magnitude[j] += std::fabs(spread[j]);
  }

  const int scale;
  const int32_t lowLevel, highLevel;
  int levels = 0;
  std::vector<double> holdings, spread;
  std::vector<double> magnitude;  // the same sums over the contributions' magnitudes
};

struct Range {
  double lo, hi;
};
inline Range RangeOf(const std::vector<BarRecord>& bars, int first, int last) {
  Range r{bars[first].low, bars[first].high};
  for (int i = first + 1; i <= last; ++i) {
    if (bars[i].low < r.lo) r.lo = bars[i].low;
    if (bars[i].high > r.hi) r.hi = bars[i].high;
  }
  return r;
}
inline bool WithinGuard(const Range& r, double guard) {
  return !(r.lo > guard || r.hi > guard || r.hi < 0 || r.lo < -guard);
}

// Bar i repeats bar i − 1, with the tolerance that value carries.
inline void Repeat(Result& r, int i) {
  r.out[i] = r.out[i - 1];
  r.tolerance[i] = std::max(r.tolerance[i], r.tolerance[i - 1]);
}

inline Result Blank(size_t n) {
  return {std::vector<double>(n, host::kUntouched), std::vector<double>(n, 1e-9),
          std::vector<bool>(n, false), {}};
}

// b / S when S > 0, b > 0 and S >= b, as LWINNER and PWINNER form it (and WINNER without the
// last two tests); false when no ratio is formed.
inline bool ShareAtOrBelow(const Grid& g, double price, bool strict, double bars, Result& r,
                           int i) {
  const int64_t k = g.PriceLevel(price);
  double mb = 0, mr = 0;
  const double b = g.Sum(0, k, &mb);
  g.Sum(k + 1, g.levels - 1, &mr);
  const double s = g.Sum(0, g.levels - 1);
  const double slack = Slack(g.levels, bars);
  const double eb = slack * mb, er = slack * mr, es = eb + er;
  r.tolerance[i] =
      Tolerance(1e-9 + (b != 0 ? eb / std::fabs(b) : 0) + (s != 0 ? es / std::fabs(s) : 0));
  // S and b are summed apart, so S >= b is a rounding decision unless nothing is held above.
  const bool near = (std::fabs(s) <= es && es > 0) ||
                    (strict && ((std::fabs(b) <= eb && eb > 0) ||
                                (std::fabs(s - b) <= es + eb && mr > 0)));
  if (near) r.ambiguous[i] = true;
  if (strict ? !(s > 0 && b > 0 && s >= b) : !(s > 0)) return false;
  r.out[i] = b / s;
  return true;
}

inline Result Cost(const std::vector<BarRecord>& bars, const std::vector<double>& floats,
                   double percent) {
  const int n = static_cast<int>(bars.size());
  Result res = Blank(bars.size());
  if (n == 0) return res;
  const double p = percent / 100;
  if (!(p >= 0.000001 && p <= 1)) return res;
  const Range range = RangeOf(bars, 0, n - 1);
  if (!WithinGuard(range, 1000)) return res;
  Grid g(100, RoundToInt(range.lo * 100) + 1, RoundToInt(range.hi * 100) + 1);
  if (g.levels == 0) return res;
  const double loP = g.lowLevel / 100.0, hiP = g.highLevel / 100.0;
  double r = 0;
  bool ambiguous = false;
  for (int i = 0; i < n; ++i) {
    if (floats[i] > 0.0001) {
      g.Spread(bars[i], floats[i], true);
      double magnitude = 0;
      const double target = g.Sum(0, g.levels - 1, &magnitude) * p;
      const double slack = 2 * Slack(g.levels, i + 1) * magnitude;
      double c = 0;
      r = 0;
      ambiguous = false;
      for (int j = 0; j < g.levels; ++j) {
        c += g.holdings[j];
        if (std::fabs(c - target) <= slack && slack > 0) ambiguous = true;
        if (c >= target) {
          r = ((hiP - loP) * j) / g.levels + loP;
          break;
        }
      }
    }
    res.out[i] = r;
    res.ambiguous[i] = ambiguous;
  }
  return res;
}

inline Result Costex(const std::vector<BarRecord>& bars, const std::vector<double>& floats,
                     const std::vector<double>& a, const std::vector<double>& b) {
  const int n = static_cast<int>(bars.size());
  Result res = Blank(bars.size());
  if (n == 0) return res;
  const Range range = RangeOf(bars, 0, n - 1);
  if (!WithinGuard(range, 10000)) return res;
  Grid g(100, RoundToInt(range.lo * 100) + 1, RoundToInt(range.hi * 100) + 1);
  if (g.levels == 0) return res;
  const auto below = [&g](double x, double& q, double& w, double& mq, double& mw) {
    q = w = mq = mw = 0;
    for (int64_t j = 0, kx = g.PriceLevel(x); j <= kx; ++j) {
      const double price = (g.lowLevel + j) * 0.01;
      q += g.holdings[j];
      w += price * g.holdings[j];
      mq += g.magnitude[j];
      mw += std::fabs(price) * g.magnitude[j];
    }
  };
  for (int i = 0; i < n; ++i) {
    if (floats[i] < 0.0001) continue;
    g.Spread(bars[i], floats[i], true);
    double qa, wa, qb, wb, mqa, mwa, mqb, mwb;
    below(a[i], qa, wa, mqa, mwa);
    below(b[i], qb, wb, mqb, mwb);
    const double d = wa - wb, dq = qa - qb;
    const double slack = Slack(g.levels, i + 1);
    const double ed = slack * (mwa + mwb), eq = slack * (mqa + mqb);
    res.tolerance[i] =
        Tolerance(1e-9 + (d != 0 ? ed / std::fabs(d) : 0) + (dq != 0 ? eq / std::fabs(dq) : 0));
    if (std::fabs(std::fabs(d) - 0.001) <= ed) res.ambiguous[i] = true;
    if (std::fabs(d) > 0.001) {
      res.out[i] = d / dq;
    } else if (i > 0) {
      Repeat(res, i);
    }
  }
  return res;
}

// LWINNER (recent = true) and PWINNER over window length w.
inline Result WindowWinner(const std::vector<BarRecord>& bars, const std::vector<double>& floats,
                           int64_t w, const std::vector<double>& price, bool recent) {
  const int n = static_cast<int>(bars.size());
  Result res = Blank(bars.size());
  if (w < 1 || w > n) return res;
  for (int i = static_cast<int>(w - 1); i < n; ++i) {
    const int first = recent ? i - static_cast<int>(w) + 1 : 0;
    const int last = recent ? i : i - static_cast<int>(w) + 1;
    const Range range = RangeOf(bars, first, last);
    if (!WithinGuard(range, 10000)) return res;
    const int32_t low = recent ? RoundToInt(range.lo * 100) + 1 : RoundToInt(range.lo * 100 + 1);
    const int32_t high = recent ? RoundToInt(range.hi * 100) - 1 : RoundToInt(range.hi * 100 - 1);
    Grid g(100, low, high);
    if (g.levels < 1) return res;
    for (int j = first; j <= last; ++j) {
      if (!(floats[j] < 0.0001)) g.Spread(bars[j], floats[j], true);
    }
    if (!ShareAtOrBelow(g, price[i], true, n, res, i) && i > 0) Repeat(res, i);
  }
  return res;
}

// WINNER's whole-history profile on whole price units; `floats` stands for the kept counts.
inline Result Winner(const std::vector<BarRecord>& bars, const std::vector<double>& floats,
                     const std::vector<double>& price) {
  const int n = static_cast<int>(bars.size());
  Result res = Blank(bars.size());
  if (n < 2) return res;
  const Range range = RangeOf(bars, 0, n - 1);
  if (!WithinGuard(range, 100000)) return res;
  Grid g(1, RoundToInt(range.lo), RoundToInt(range.hi));
  if (g.levels < 1) return res;
  for (int i = 0; i < n; ++i) {
    if (floats[i] < 0.0001) return res;
    g.Spread(bars[i], floats[i], false);
    if (!ShareAtOrBelow(g, price[i], false, 0, res, i) && i > 0) Repeat(res, i);
  }
  return res;
}

}  // namespace qorvex::test::oracle
