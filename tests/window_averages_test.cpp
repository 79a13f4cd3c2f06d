// Window averages: cases as (function, arguments, mode, bar, expected), plain oracles for the
// running-sum and prefix-sum paths, and single-bar agreement with the whole series.
#include <bit>
#include <cmath>
#include <random>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using Series = std::vector<double>;



const std::vector<double> X = {1, 2, 3, 4, 5, 6};
constexpr Mode W = Mode::Whole;
constexpr Mode B = Mode::Single;

TEST(MovingAverage, Cases) {
  RunCases({
      {"MA", {S(X), Num(3)}, W, 0, {U, U, 2, 3, 4, 5}},
      {"MA", {S(X), Num(2.5)}, W, 0, {U, 1.5, 2.5, 3.5, 4.5, 5.5}},  // ties to even
      {"MA", {S(X), Num(3.5)}, W, 0, {U, U, U, 2.5, 3.5, 4.5}},
      {"MA", {S({N, N, 1, 2, 3, 4}), Num(2)}, W, 0, {U, U, U, 1.5, 2.5, 3.5}},
      {"MA", {S({1, 2, N, 4, 5, 6, 7}), Num(2)}, W, 0, {U, 1.5, U, U, 4.5, 5.5, 6.5}},
      {"MA", {S({1, 2, Inf, 4, 5, 6}), Num(2)}, W, 0, {U, 1.5, U, U, 4.5, 5.5}},
      {"MA", {S({N, 1, 2, N, 3}), Num(0)}, W, 0, {U, N, N, U, N}},
      {"MA", {S({N, 1, 2, N, 3}), Num(0.5)}, W, 0, {U, N, N, U, N}},
      {"MA", {S(X), Num(-2)}, W, 0, {U, U, U, U, U, U}},
      {"MA", {S(X), Num(1e10)}, W, 0, {U, U, U, U, U, U}},  // wraps to a period beyond the data
      {"MA", {S({N, N, N}), Num(1)}, W, 0, {U, U, U}},
      // Varying periods: a bar whose period is below 1 or not valid is untouched.
      {"MA", {S(X), S({1, 2, 3, 0, 2, 2})}, W, 0, {1, 1.5, 2, U, 4.5, 5.5}},
      {"MA", {S({1, N, 3, 4, 5, 6}), S({2, 2, N, 2, 3, 2})}, W, 0, {U, U, U, 3.5, 4, 5.5}},
      {"MA", {S(X), S({1, Inf, 2, 0.4, 2, 2})}, W, 0, {1, U, 2.5, U, 4.5, 5.5}},
      // Single bar: the window is cut at bar 0 but the divisor stays c.
      {"MA", {S(X), Num(5)}, B, 1, {U, 0.6, U, U, U, U}},
      {"MA", {S(X), Num(3)}, B, 0, {1.0 / 3, U, U, U, U, U}},
      {"MA", {S(X), Num(3)}, B, 5, {U, U, U, U, U, 5}},
      {"MA", {S(X), Num(2.5)}, B, 2, {U, U, 2.5, U, U, U}},
      {"MA", {S({1, 2, N, 4, 5, 6}), Num(2)}, B, 3, {U, U, U, U, U, U}},
      {"MA", {S(X), Num(0.5)}, B, 3, {U, U, U, U, U, U}},
      {"MA", {S(X), Num(3)}, B, 6, {U, U, U, U, U, U}},
      {"MA", {S(X), Num(3)}, B, -1, {U, U, U, U, U, U}},
      // An N of 1 or more that rounds to 0 (2^32) or wraps negative (3e9) averages no bars,
      // 0 / c, in both modes; +infinity is not a valid N in either.
      {"MA", {S(X), Num(0x1p32)}, W, 0, {N, N, N, N, N, N}},
      {"MA", {S(X), Num(0x1p32)}, B, 2, {U, U, N, U, U, U}},
      {"MA", {S(X), Num(3e9)}, W, 0, {0, 0, 0, 0, 0, 0}},
      {"MA", {S(X), Num(3e9)}, B, 2, {U, U, 0, U, U, U}},
      {"MA", {S(X), Num(Inf)}, W, 0, {U, U, U, U, U, U}},
      {"MA", {S(X), Num(Inf)}, B, 2, {U, U, U, U, U, U}},
      {"MA", {S(X), S({2, 2, 0x1p32, 3e9, 2, 2})}, W, 0, {U, 1.5, N, 0, 4.5, 5.5}},
      {"MA", {S(X), S({2, 2, 0x1p32, 3e9, 2, 2})}, B, 3, {U, U, U, 0, U, U}},
  });
}

TEST(WeightedAverage, Cases) {
  RunCases({
      {"WMA", {S(X), Num(3)}, W, 0, {U, U, 14.0 / 6, 20.0 / 6, 26.0 / 6, 32.0 / 6}},
      // The whole series is computed in single-bar mode too.
      {"WMA", {S(X), Num(3)}, B, 4, {U, U, 14.0 / 6, 20.0 / 6, 26.0 / 6, 32.0 / 6}},
      {"WMA", {S(X), Num(2.5)}, W, 0, {U, 5.0 / 3, 8.0 / 3, 11.0 / 3, 14.0 / 3, 17.0 / 3}},
      {"WMA", {S({N, 1, 2, 3}), Num(2)}, W, 0, {U, U, 5.0 / 3, 8.0 / 3}},
      {"WMA",
       {S({1, 2, N, 4, 5, 6, 7}), Num(2)},
       W,
       0,
       {U, 5.0 / 3, U, U, 14.0 / 3, 17.0 / 3, 20.0 / 3}},
      // An infinity gives infinity while in the window and nothing after it has left.
      {"WMA", {S({1, 2, Inf, 4, 5, 6}), Num(2)}, W, 0, {U, 5.0 / 3, Inf, Inf, 14.0 / 3, 17.0 / 3}},
      {"WMA", {S({1, Inf, -Inf, 4, 5}), Num(2)}, W, 0, {U, Inf, N, -Inf, 14.0 / 3}},
      {"WMA", {S(X), Num(0)}, W, 0, {U, U, U, U, U, U}},
      {"WMA", {S(X), Num(-1)}, W, 0, {U, U, U, U, U, U}},
      {"WMA", {S(X), Num(7)}, W, 0, {U, U, U, U, U, U}},
      // Varying: a window reaching before bar 0 is untouched, a NaN in it writes NaN.
      {"WMA", {S({1, 2, N, 4, 5, 6}), S({2, 2, N, 0.5, 3, 1})}, W, 0, {U, 5.0 / 3, U, U, N, 6}},
  });
}

TEST(CentredAverage, Cases) {
  RunCases({
      {"XMA", {S(X), Num(3)}, W, 0, {U, 3, 4, 5, 5.5, 6}},
      {"XMA", {S(X), Num(4)}, W, 0, {U, U, 3.5, 4.5, 5, 5.5}},
      {"XMA", {S(X), Num(1)}, W, 0, {2, 3, 4, 5, 6, N}},
      {"XMA", {S(X), Num(2.5)}, W, 0, {U, 2.5, 3.5, 4.5, 5.5, 6}},
      {"XMA", {S({N, 1, N, 3}), Num(0)}, W, 0, {U, N, U, N}},
      {"XMA", {S(X), Num(-3)}, W, 0, {U, U, U, U, U, U}},
      {"XMA", {S({N, 1, 2, 3, 4}), Num(2)}, W, 0, {U, U, 2.5, 3.5, 4}},
      {"XMA", {S({1, 2, 3, N, 5, 6, 7}), Num(2)}, W, 0, {U, 2.5, U, U, 5.5, 6.5, 7}},
      {"XMA", {S({1, 2, 3, Inf, 5, 6, 7}), Num(2)}, W, 0, {U, 2.5, Inf, Inf, 5.5, 6.5, 7}},
      // Varying: window i-h .. i+r-1, cut at both ends, divisor c.
      {"XMA", {S(X), S({2, 3, N, 0, 2, 1})}, W, 0, {0.5, 2, U, U, 4.5, 6}},
      {"XMA", {S(X), Num(1)}, B, 0, {2, U, U, U, U, U}},
      {"XMA", {S(X), Num(1)}, B, 5, {U, U, U, U, U, N}},
      {"XMA", {S(X), Num(4)}, B, 3, {U, U, U, 4.5, U, U}},
      {"XMA", {S(X), Num(4)}, B, 1, {U, U, U, U, U, U}},
  });
}

TEST(CutCentredAverage, Cases) {
  const Arg a = S({9, 9, 9, 9, 9, 9});
  RunCases({
      {"DJRJ", {a, Num(9), S(X), Num(3)}, W, 0, {1.5, 2, 3, 4, 5, 5.5}},
      {"DJRJ", {a, Num(9), S(X), Num(3)}, B, 2, {1.5, 2, 3, 4, 5, 5.5}},
      // The period at the last bar applies everywhere.
      {"DJRJ", {a, Num(9), S(X), S({1, 1, 1, 1, 1, 3})}, W, 0, {1.5, 2, 3, 4, 5, 5.5}},
      {"DJRJ", {a, Num(9), S({N, 2, 3, 4}), Num(2)}, W, 0, {U, 2, 2.5, 3.5}},
      {"DJRJ", {a, Num(9), S({1, N, 3, 4}), Num(2)}, W, 0, {1, N, N, 3.5}},
      // A large value that has left the window leaves no rounding behind.
      {"DJRJ", {a, Num(9), S({1e20, 1, 2, 3, 4, 5, 6}), Num(2)}, W, 0,
       {1e20, 5e19, 1.5, 2.5, 3.5, 4.5, 5.5}},
      {"DJRJ", {a, Num(9), S(X), S({3, 3, 3, 3, 3, 0.4})}, W, 0, {U, U, U, U, U, U}},
  });
}

// Plain per-bar definitions of the running paths.
std::vector<double> MaOracle(const std::vector<double>& x, int c) {
  std::vector<double> out(x.size(), U);
  int f = 0;
  while (f < int(x.size()) && !std::isfinite(x[f])) ++f;
  for (int i = f + c - 1; i < int(x.size()); ++i) {
    double s = 0;
    bool ok = true;
    for (int j = i - c + 1; j <= i; ++j) ok = ok && std::isfinite(x[j]), s += x[j];
    if (ok) out[i] = s / c;
  }
  return out;
}

std::vector<double> WmaOracle(const std::vector<double>& x, int c) {
  std::vector<double> out(x.size(), U);
  int f = 0;
  while (f < int(x.size()) && !std::isfinite(x[f])) ++f;
  for (int i = f + c - 1; i < int(x.size()); ++i) {
    double s = 0;
    bool nan = false;
    for (int j = 1; j <= c; ++j) nan = nan || std::isnan(x[i - c + j]), s += j * x[i - c + j];
    if (!nan) out[i] = s * 2 / c / (c + 1);
  }
  return out;
}

std::vector<double> XmaOracle(const std::vector<double>& x, int c) {
  const int n = int(x.size()), h = c / 2, r = h + c % 2;
  std::vector<double> out(x.size(), U);
  int f = 0;
  while (f < n && !std::isfinite(x[f])) ++f;
  for (int i = f + h; i < n; ++i) {
    double s = 0;
    bool nan = false;
    const int last = std::min(i + r, n - 1);
    for (int j = i - h + 1; j <= last; ++j) nan = nan || std::isnan(x[j]), s += x[j];
    if (!nan) out[i] = s / (last - i + h);
  }
  return out;
}

std::vector<double> DjrjOracle(const std::vector<double>& x, int c) {
  const int n = int(x.size()), h = c / 2, r = h + c % 2;
  std::vector<double> out(x.size(), U);
  int f = 0;
  while (f < n && !std::isfinite(x[f])) ++f;
  for (int i = f; i < n; ++i) {
    const int lo = std::max(i - h, f), hi = std::min(i + r, n);
    double s = 0;
    for (int j = lo; j < hi; ++j) s += x[j];
    out[i] = s / (hi - lo);
  }
  return out;
}

std::vector<double> RandomSeries(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> value(-50, 50);
  std::uniform_int_distribution<int> kind(0, 19);
  std::vector<double> x(n);
  for (double& v : x) {
    const int k = kind(rng);
    v = k == 0 ? N : k == 1 ? Inf : k == 2 ? -Inf : value(rng);
  }
  return x;
}

TEST(WindowAverages, RunningPathsMatchPlainDefinitions) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + trial % 40;
    const auto x = RandomSeries(rng, n);
    const int c = 1 + int(rng() % 12);
    host::Kernel k;
    MakeKernel(k, n, W);
    const auto a = S(std::vector<double>(n, 0));
    EXPECT_TRUE(NearSeries(CallChecked(Lib().Find("MA"), k, {S(x), Num(c)}).out, MaOracle(x, c)));
    EXPECT_TRUE(NearSeries(CallChecked(Lib().Find("WMA"), k, {S(x), Num(c)}).out, WmaOracle(x, c)));
    EXPECT_TRUE(NearSeries(CallChecked(Lib().Find("XMA"), k, {S(x), Num(c)}).out, XmaOracle(x, c)));
    EXPECT_TRUE(NearSeries(CallChecked(Lib().Find("DJRJ"), k, {a, Num(0), S(x), Num(c)}).out,
                            DjrjOracle(x, c)));
  }
}

// Long enough that the cut centred average builds its sums over several stretches: values that
// are not finite and a flat run sit across the stretch boundaries, whose windows must come out
// as a fresh sum of the whole window gives them.
TEST(CutCentredAverage, LongSeriesMatchesPlainDefinition) {
  std::mt19937 rng(5);
  std::normal_distribution<double> step(0, 1);
  std::vector<double> x(30000);
  double price = 1e4;
  for (double& v : x) v = price += step(rng);
  for (int i = 0; i < 5; ++i) x[i] = N;
  x[8191 + 5] = N;
  x[16384 + 3] = Inf;
  x[16384 + 9] = -Inf;
  x[20003] = Inf;
  for (int i = 24570; i < 24600; ++i) x[i] = 10000.25;
  x.back() = -Inf;
  host::Kernel k;
  MakeKernel(k, x.size(), W);
  const auto a = S(std::vector<double>(x.size(), 0));
  for (int c : {1, 2, 9, 2500}) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(NearSeries(CallChecked(Lib().Find("DJRJ"), k, {a, Num(0), S(x), Num(c)}).out,
                           DjrjOracle(x, c)));
  }
}

// ---- Varying periods: plain per-bar sums as the oracle of the prefix-sum paths.

// An oracle's output and, per written bar, the sum of |terms| over its window on the scale of the
// output: a fresh sum of m terms is within about m ulps of that, a prefix-sum window within one.
struct Windows {
  Series out, magnitude;
};

int FirstFinite(const Series& x) {
  int f = 0;
  while (f < int(x.size()) && !std::isfinite(x[f])) ++f;
  return f;
}

Windows MaVaryingOracle(const Series& x, const Series& p) {
  const int n = int(x.size());
  Windows w{Series(n, U), Series(n, 0)};
  int64_t lastInvalid = FirstFinite(x) - 1;
  for (int i = lastInvalid + 1; i < n; ++i) {
    if (!std::isfinite(x[i])) {
      lastInvalid = i;
      continue;
    }
    if (!std::isfinite(p[i]) || p[i] < 1) continue;
    const int64_t c = RoundToInt(p[i]);  // 0 or negative: no bars, 0 / c
    if (lastInvalid + c > i) continue;
    double s = 0, m = 0;
    for (int64_t j = i - c + 1; j <= i; ++j) s += x[j], m += std::fabs(x[j]);
    w.out[i] = s / double(c);
    w.magnitude[i] = m / double(c);
  }
  return w;
}

Windows WmaVaryingOracle(const Series& x, const Series& p) {
  const int n = int(x.size());
  Windows w{Series(n, U), Series(n, 0)};
  for (int i = FirstFinite(x); i < n; ++i) {
    if (std::isnan(p[i]) || p[i] < 1) continue;
    const int64_t c = RoundToInt(p[i]);
    if (c < 1 || i - c + 1 < 0) continue;
    double s = 0, m = 0;
    for (int64_t j = 1; j <= c; ++j) {
      const double v = x[i - c + j];
      if (std::isnan(v)) {
        s = N;
        break;
      }
      s += double(j) * v, m += double(j) * std::fabs(v);
    }
    w.out[i] = s * 2 / double(c) / double(c + 1);
    w.magnitude[i] = m * 2 / double(c) / double(c + 1);
  }
  return w;
}

Windows XmaVaryingOracle(const Series& x, const Series& p) {
  const int64_t n = int64_t(x.size());
  Windows w{Series(n, U), Series(n, 0)};
  for (int64_t i = FirstFinite(x); i < n; ++i) {
    if (std::isnan(p[i]) || p[i] < 1) continue;
    const int64_t c = RoundToInt(p[i]);
    if (c < 1) continue;
    const int64_t h = c / 2, r = h + c % 2;
    double s = 0, m = 0;
    for (int64_t j = std::max<int64_t>(i - h, 0); j < std::min(i + r, n); ++j) {
      if (std::isnan(x[j])) {
        s = N;
        break;
      }
      s += x[j], m += std::fabs(x[j]);
    }
    w.out[i] = s / double(c);
    w.magnitude[i] = m / double(c);
  }
  return w;
}

// Finite values within 1e-12 of the window's magnitude.
::testing::AssertionResult WindowsMatch(const Series& actual, const Windows& expected) {
  return SeriesWithin(actual, expected.out, [&](size_t i) { return 1e-12 * expected.magnitude[i]; });
}

// Random walks around 0, around 1e6 with small noise, and prices with flat stretches, all with
// leading and inner NaN runs and scattered infinities.
Series Walk(std::mt19937& rng, int n) {
  std::normal_distribution<double> step(0, 1);
  const int style = int(rng() % 3);
  const double offset = style == 1 ? 1e6 : style == 2 ? 50 : 0;
  const double noise = style == 1 ? 1e-3 : 1;
  Series x(n);
  double level = 0;
  for (int i = 0; i < n; ++i) {
    level += noise * step(rng);
    x[i] = offset + level;
    if (style == 2 && i > 0 && rng() % 4 != 0) x[i] = x[i - 1];  // flat stretches
    const int kind = int(rng() % 60);
    if (kind == 0) x[i] = Inf;
    if (kind == 1) x[i] = -Inf;
    if (kind == 2) {
      const int run = 1 + int(rng() % 5);
      for (int j = i; j < i + run && j < n; ++j) x[j] = N;
      i += run - 1;
    }
  }
  for (int i = 0, lead = int(rng() % 4); i < lead && i < n; ++i) x[i] = N;
  return x;
}

// Fractional, sub-1, zero, negative, huge and wrapping periods, NaN and infinity, and periods
// growing with the bar index.
Series VaryingPeriods(std::mt19937& rng, int n) {
  const std::vector<double> odd = {0.5, 0, -3, 2.5, 3.5, 1, N, Inf, -Inf, 1e10, 1e300,
                                   -1e300, 2147483648.0, -2147483649.0, 4294967297.0};
  std::uniform_real_distribution<double> fraction(0, n + 5.0);
  const int style = int(rng() % 4);
  Series p(n);
  for (int i = 0; i < n; ++i) {
    p[i] = style == 0   ? i + 1.0
           : style == 1 ? i / 2 + 1.0
           : style == 2 ? fraction(rng)
                        : 1 + double(rng() % 12);
    if (rng() % 8 == 0) p[i] = odd[rng() % odd.size()];
  }
  return p;
}

TEST(WindowAverages, VaryingPeriodsMatchPlainSums) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 400; ++trial) {
    const int n = trial % 50 == 0 ? 1000 : 2 + int(rng() % 200);
    const Series x = Walk(rng, n), p = VaryingPeriods(rng, n);
    if (IsConstantSeries(p.data(), n)) continue;
    host::Kernel k;
    MakeKernel(k, n, W);
    const struct {
      const char* name;
      Windows (*oracle)(const Series&, const Series&);
    } rows[] = {{"MA", MaVaryingOracle}, {"WMA", WmaVaryingOracle}, {"XMA", XmaVaryingOracle}};
    for (const auto& row : rows) {
      EXPECT_TRUE(WindowsMatch(CallChecked(Lib().Find(row.name), k, {S(x), S(p)}).out,
                               row.oracle(x, p)))
          << row.name << " trial " << trial;
    }
  }
}

// A window of one repeated value averages to that value exactly, where a fresh sum rounds
// (0.1 + 0.1 + 0.1 is not 3 * 0.1); windows cut by the series' ends keep the divisor c instead.
TEST(WindowAverages, FlatWindowsGiveTheirValue) {
  for (double v : {0.1, 1e6 + 0.1, 10.37, -0.0}) {
    const int n = 40;
    Series x(n, v), p(n);
    for (int i = 0; i < n; ++i) p[i] = 1 + i % 7;
    host::Kernel k;
    MakeKernel(k, n, W);
    for (const char* name : {"MA", "WMA", "XMA"}) {
      const Series out = CallChecked(Lib().Find(name), k, {S(x), S(p)}).out;
      for (int i = 8; i < n - 8; ++i) {
        EXPECT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(v + 0.0))
            << name << " of " << v << " at bar " << i;
      }
    }
  }
}

// Values 1e6 + k * 2^-30 over 20000 bars: the running total reaches 2e10, where a plain prefix
// difference would be thousands of ulps off a 10-bar window; each mean is that of the correctly
// rounded window sum (the long double sum of at most 64 such values is exact).
TEST(WindowAverages, WindowsKeepTheirPrecisionFarAlongTheSeries) {
  std::mt19937 rng(23);
  const int n = 20000;
  Series x(n), p(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 1e6 + std::ldexp(double(rng() % (1u << 30)), -30);
    p[i] = 1 + double(rng() % 64);
  }
  host::Kernel k;
  MakeKernel(k, n, W);
  const Series out = CallChecked(Lib().Find("MA"), k, {S(x), S(p)}).out;
  for (int i = 64; i < n; ++i) {
    const int c = RoundToInt(p[i]);
    long double exact = 0;
    for (int j = i - c + 1; j <= i; ++j) exact += x[j];
    const double expected = double(exact) / c;
    ASSERT_LE(std::fabs(out[i] - expected), std::nextafter(expected, Inf) - expected)
        << "bar " << i;
  }
}

// Single-bar XMA writes at each bar what the whole series writes there, for constant and
// varying periods alike.
TEST(CentredAverage, SingleBarAgreesWithWholeSeries) {
  const std::vector<double> x = {N, 3, 1, 4, N, 1, 5, 9, 2, 6, Inf, 5, 3};
  const int n = int(x.size());
  const std::vector<Arg> periods = {Num(0), Num(1), Num(2), Num(2.5), Num(3), Num(4), Num(5),
                                    Num(20), Num(-2), S({2, 3, 1, 4, N, 2, 0, 5, 3, 2, 1, 3, 2})};
  for (const Arg& p : periods) {
    host::Kernel k;
    MakeKernel(k, n, W);
    const auto whole = CallChecked(Lib().Find("XMA"), k, {S(x), p}).out;
    for (int t = 0; t < n; ++t) {
      MakeKernel(k, n, B, t);
      std::vector<double> expected(n, U);
      expected[t] = whole[t];
      EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("XMA"), k, {S(x), p}).out, expected))
          << "bar " << t;
    }
  }
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments (the checks of CallChecked).
TEST(WindowAverages, HostileInputsStayInBounds) {
  for (const char* name : {"MA", "WMA", "XMA"}) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, "220"));
  }
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments (the checks of CallChecked).
TEST(CutCentredAverage, HostileInputsStayInBounds) {
  for (const char* name : {"DJRJ"}) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, "22020"), 2);  // A and B are not read
  }
}

}  // namespace
}  // namespace qorvex::test
