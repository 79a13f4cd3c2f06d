// The fast paths of the constant-period averages and sums against the plain forms they replace:
// fresh window sums and the bar-by-bar recurrence. Series are long enough to cross the spans in
// which the fast paths work, finite or broken by NaN and infinity runs at random places (where
// the careful path must take over), around 10^4 with steps of 0.01 and around 0.
#include <bit>
#include <cmath>
#include <random>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using Series = std::vector<double>;
constexpr Mode W = Mode::Whole;
constexpr Mode B = Mode::Single;

int FirstFinite(const Series& x) {
  int f = 0;
  while (f < int(x.size()) && !std::isfinite(x[f])) ++f;
  return f;
}

// An oracle's output and the scale its rounding is measured against: running sums and
// recurrences carry rounding from every value they have seen, so the bound is relative to the
// largest finite magnitude of the series, not to the window's own.
struct Expected {
  Series out;
  double scale = 0;
};

double Scale(const Series& x) {
  double m = 0;
  for (double v : x) {
    if (std::isfinite(v)) m = std::max(m, std::fabs(v));
  }
  return m;
}

// MA and WMA with each bar's own period of 1 or more, summed afresh over the c bars ending at
// the bar when they lie at or after the first finite one. MA writes windows of finite values
// only; WMA (weights 1 .. c from the oldest bar) leaves a bar alone for a NaN and writes an
// infinity.
Expected MovingPlain(const Series& x, const Series& period, bool weighted) {
  const int n = int(x.size()), f = FirstFinite(x);
  Expected e{Series(n, U), Scale(x)};
  for (int i = f; i < n; ++i) {
    if (!(period[i] >= 1)) continue;
    const int c = RoundToInt(period[i]);
    if (i - c + 1 < f) continue;
    double s = 0;
    bool ok = true;
    for (int j = 1; j <= c; ++j) {
      const double v = x[i - c + j];
      ok = ok && (weighted ? !std::isnan(v) : std::isfinite(v));
      s += (weighted ? j : 1) * v;
    }
    if (ok) e.out[i] = weighted ? s * 2 / c / (c + 1) : s / c;
  }
  return e;
}

// SUM: every bar gets the sum of the valid values among the c bars ending at it.
Expected SumPlain(const Series& x, int c) {
  const int n = int(x.size());
  Expected e{Series(n, U), Scale(x)};
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = std::max(0, i - c + 1); j <= i; ++j) {
      if (std::isfinite(x[j])) s += x[j];
    }
    e.out[i] = s;
    e.scale = std::max(e.scale, std::fabs(s));
  }
  return e;
}

// EMA: the recurrence bar by bar, as the careful path computes it.
Expected EmaPlain(const Series& x, double a) {
  const int n = int(x.size());
  Expected e{Series(n, U), Scale(x)};
  const int f = FirstFinite(x);
  if (f == n) return e;
  double previous = e.out[f] = x[f];
  for (int i = f + 1; i < n; ++i) {
    if (!std::isnan(x[i]) && !std::isnan(previous)) previous = (2 * x[i] + (a - 1) * previous) / (a + 1);
    else if (std::isnan(previous)) previous = InvalidValue;
    e.out[i] = previous;
  }
  return e;
}

// Finite values within `bound` of the oracle's scale.
::testing::AssertionResult Matches(const Series& actual, const Expected& expected, double bound) {
  return SeriesWithin(actual, expected.out, [&](size_t) { return bound * expected.scale; });
}

// Prices around 10^4 moving by whole cents, or a walk around 0; then nothing, a leading NaN
// run, one NaN run, or scattered NaNs and infinities.
Series RandomSeries(std::mt19937& rng, int n) {
  Series x(n);
  const bool prices = rng() % 2 == 0;
  double level = prices ? 10000 : 0;
  std::normal_distribution<double> step(0, 1);
  for (int i = 0; i < n; ++i) {
    level += prices ? 0.01 * std::round(3 * step(rng)) : step(rng);
    x[i] = prices ? std::round(level * 100) / 100 : level;
  }
  switch (rng() % 4) {
    case 1:
      for (int i = 0, lead = 1 + int(rng() % 30); i < lead && i < n; ++i) x[i] = N;
      break;
    case 2:
      for (int i = int(rng() % n), end = i + 1 + int(rng() % 5); i < end && i < n; ++i) x[i] = N;
      break;
    case 3:
      for (int k = 0; k < 3; ++k) x[rng() % n] = k == 0 ? N : k == 1 ? Inf : -Inf;
      break;
  }
  return x;
}

TEST(AveragesFastPaths, MatchPlainForms) {
  std::mt19937 rng(31);
  const double periods[] = {1, 2, 3, 5, 20, 2.5, 250, 4000};
  for (int trial = 0; trial < 60; ++trial) {
    const int n = trial % 6 == 0 ? 20000 + int(rng() % 9000) : 1 + int(rng() % 600);
    const Series x = RandomSeries(rng, n);
    const double p = periods[trial % 8];
    const int c = RoundToInt(p);
    host::Kernel k;
    MakeKernel(k, n, W);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", period " + std::to_string(p));
    const Series constant(n, p);
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("MA"), k, {S(x), Num(p)}).out, MovingPlain(x, constant, false),
                        1e-11));
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("WMA"), k, {S(x), Num(p)}).out, MovingPlain(x, constant, true),
                        1e-11));
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("SUM", "220"), k, {S(x), Num(p)}).out, SumPlain(x, c),
                        1e-11));
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("EMA"), k, {S(x), Num(p)}).out, EmaPlain(x, p), 1e-12));
  }
}

// Outputs long enough to be streamed past the caches, windows so long that a span is computed in
// place, and long series with values that are not finite: such a value must leave every bar the
// careful path does not write untouched, whether the span holding it was computed before or
// after it was found, and the careful path must not carry rounding along a long broken stretch.
TEST(AveragesFastPaths, LongSeriesMatchPlainForms) {
  struct Case {
    int n;
    double period;
    std::vector<std::pair<int, double>> breaks;
    int nanEvery = 0;
  };
  const Case cases[] = {
      {600000, 20, {}},
      {600000, 20, {{400001, N}, {550000, Inf}, {599999, -Inf}}},
      {530000, 7, {{3, N}, {70000, N}, {70001, N}}},
      {70000, 2100, {}},
      {70000, 2100, {{50000, N}, {69000, Inf}}},
      {300000, 7, {}, 3001},
      {530000, 7, {}, 200},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    Series x(c.n);
    if (c.nanEvery > 0) {
      // Prices around 10^4, where a sum carried along the whole series loses most digits.
      std::normal_distribution<double> step(0, 1);
      double level = 10000;
      for (double& v : x) v = level = std::round((level + 0.01 * std::round(3 * step(rng))) * 100) / 100;
      for (int at = c.nanEvery; at < c.n; at += c.nanEvery) x[at] = N;
    } else {
      x = RandomSeries(rng, c.n);
      for (double& v : x) v = std::isfinite(v) ? v : 1;
    }
    for (auto [at, v] : c.breaks) x[at] = v;
    host::Kernel k;
    MakeKernel(k, c.n, W);
    SCOPED_TRACE(std::to_string(c.n) + " bars, period " + std::to_string(c.period));
    const Series constant(c.n, c.period);
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("MA"), k, {S(x), Num(c.period)}).out,
                        MovingPlain(x, constant, false), 1e-11));
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("WMA"), k, {S(x), Num(c.period)}).out,
                        MovingPlain(x, constant, true), 1e-11));
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("SUM", "220"), k, {S(x), Num(c.period)}).out,
                        SumPlain(x, RoundToInt(c.period)), 1e-11));
  }
}

// A period that changes after a long constant stretch hands the rest of the series to the
// careful recurrence, which goes on from the value the fast path left.
TEST(AveragesFastPaths, EmaPeriodChangingMidSeries) {
  std::mt19937 rng(5);
  const int n = 20000;
  const Series x = RandomSeries(rng, n);
  Series period(n, 12);
  for (int i = 15000; i < n; ++i) period[i] = 30;
  host::Kernel k;
  MakeKernel(k, n, W);
  Expected e = EmaPlain(x, 12);
  const int f = FirstFinite(x);
  double previous = e.out[14999];
  for (int i = 15000; i < n && f < 15000; ++i) {
    if (!std::isnan(x[i]) && !std::isnan(previous)) previous = (2 * x[i] + 29 * previous) / 31;
    e.out[i] = previous;
  }
  EXPECT_TRUE(Matches(CallChecked(Lib().Find("EMA"), k, {S(x), S(period)}).out, e, 1e-12));
}

// The constant-period forms of MA, WMA and SUM check the period span by span as they read the
// series; one that changes late, early, only within the tolerance of a constant, or after the
// careful path has taken over must give what each bar's own period gives.
TEST(AveragesFastPaths, PeriodChangingAfterTheFastPathBegan) {
  std::mt19937 rng(12);
  const int n = 30000;
  Series x = RandomSeries(rng, n);
  for (double& v : x) v = std::isfinite(v) ? v : 1;
  Series withNaN = x;
  for (int i = 21000; i < 21004; ++i) withNaN[i] = N;
  struct Case {
    const char* name;
    int at;
    double from, to;
  } cases[] = {
      {"late change", 15000, 20, 30}, {"change at bar 5", 5, 20, 7},
      {"within tolerance", 18000, 20, 20 + 1e-9}, {"change after a NaN", 25000, 20, 9},
      {"change at the last bar", n - 1, 20, 21}, {"below 1 late", 16000, 12, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Series period(n, c.from);
    for (int i = c.at; i < n; ++i) period[i] = c.to;
    host::Kernel k;
    MakeKernel(k, n, W);
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("MA"), k, {S(withNaN), S(period)}).out,
                        MovingPlain(withNaN, period, false), 1e-11));
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("WMA"), k, {S(x), S(period)}).out,
                        MovingPlain(x, period, true), 1e-11));
    // SUM: the valid values of the c bars ending at each bar, of every bar so far for c <= 0.
    Expected sums{Series(n), Scale(withNaN) * n};
    double total = 0;
    for (int i = 0; i < n; ++i) {
      if (std::isfinite(withNaN[i])) total += withNaN[i];
      const int c = RoundToInt(period[i]);
      if (c <= 0) {
        sums.out[i] = total;
        continue;
      }
      for (int j = std::max(0, i - c + 1); j <= i; ++j) {
        if (std::isfinite(withNaN[j])) sums.out[i] += withNaN[j];
      }
    }
    EXPECT_TRUE(Matches(CallChecked(Lib().Find("SUM", "220"), k, {S(withNaN), S(period)}).out, sums, 1e-11));
  }
}

// Single-bar MA sums its own window; it agrees with the whole series wherever both write.
TEST(AveragesFastPaths, SingleBarAgreesWithWholeSeries) {
  std::mt19937 rng(8);
  const int n = 9000;
  const Series x = RandomSeries(rng, n);
  host::Kernel k;
  MakeKernel(k, n, W);
  const Series whole = CallChecked(Lib().Find("MA"), k, {S(x), Num(20)}).out;
  for (int t : {19, 20, 4095, 4096, 8191, 8192, 8999}) {
    MakeKernel(k, n, B, t);
    const Series one = CallChecked(Lib().Find("MA"), k, {S(x), Num(20)}).out;
    if (std::bit_cast<uint64_t>(whole[t]) == std::bit_cast<uint64_t>(U)) continue;
    EXPECT_NEAR(one[t], whole[t], 1e-11 * std::fabs(whole[t])) << "bar " << t;
  }
}

}  // namespace
}  // namespace qorvex::test
