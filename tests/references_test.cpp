// References, sums and counts: cases as (function, arguments, mode, bar, expected), date
// references over explicit calendars, plain oracles for the running and filling paths, and
// bar-by-bar evaluation of the incremental single-bar forms.
#include <bit>
#include <cmath>
#include <random>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using Series = std::vector<double>;



constexpr Mode W = Mode::Whole;
constexpr Mode B = Mode::Single;
const Series X = {1, 2, 3, 4};

TEST(Reference, Cases) {
  RunCases({
      {"REF", {S(X), Num(1)}, W, 0, {U, 1, 2, 3}},
      {"REF", {S(X), Num(0)}, W, 0, {1, 2, 3, 4}},
      {"REF", {S(X), Num(-2)}, W, 0, {1, 2, 3, 4}},
      {"REF", {S(X), Num(1.5)}, W, 0, {U, U, 1, 2}},
      {"REF", {S(X), Num(2.5)}, W, 0, {U, U, 1, 2}},
      {"REF", {S({N, N, 3, 4}), Num(1)}, W, 0, {U, U, N, 3}},  // X[f-1] copied unchanged
      {"REF", {S(X), S({1, 1, N, 1})}, W, 0, {U, 1, 3, 3}},     // a later NaN shift is 0
      {"REF", {S(X), S({N, 1, 1, 1})}, W, 0, {U, 1, 2, 3}},
      {"REF", {S(X), Num(1e10)}, W, 0, {U, U, U, U}},
      {"REF", {S(X), Num(1)}, B, 0, {U, U, U, U}},
      {"REF", {S(X), Num(1)}, B, 3, {U, U, U, 3}},
      {"REF", {S({N, 2}), Num(1)}, B, 1, {U, N}},  // no validity test in single-bar mode
      {"REF", {S(X), S({1, 1, N, 1})}, B, 2, {U, U, 3, U}},
  });
}

TEST(Sum, Cases) {
  RunCases({
      {"SUM", {S(X), Num(0)}, W, 0, {1, 3, 6, 10}},
      {"SUM", {S(X), Num(-1)}, W, 0, {1, 3, 6, 10}},
      {"SUM", {S(X), Num(3)}, W, 0, {1, 3, 6, 9}},
      {"SUM", {S(X), Num(2.5)}, W, 0, {1, 3, 5, 7}},
      {"SUM", {S(X), Num(1e10)}, W, 0, {1, 3, 6, 10}},
      {"SUM", {S({1, N, 3, Inf, 5}), Num(2)}, W, 0, {1, 1, 3, 3, 5}},
      {"SUM", {S({N, N, 1, 2}), Num(2)}, W, 0, {0, 0, 1, 3}},
      {"SUM", {S({1, 2, 3, 4, 5}), S({1, 2, N, 0, 2})}, W, 0, {1, 3, 6, 10, 9}},
      {"SUM", {S(X), Num(2)}, B, 0, {1, U, U, U}},
      {"SUM", {S({1, 2, 3, 4, 5}), S({1, 2, 0, 0, 2})}, B, 2, {U, U, 6, U, U}},
      {"SUM", {S({1, 2, 3, 4, 5}), S({1, 2, 0, 0, 2})}, B, 4, {U, U, U, U, 9}},
  });
}

TEST(Count, Cases) {
  for (const char* name : {"COUNT", "Count"}) {
    RunCases({
        {name, {S({1, 1, 1}), Num(2)}, W, 0, {1, 2, 2}},
        {name, {S({1, 0, 1, N, Inf}), Num(0)}, W, 0, {1, 1, 2, 2, 3}},  // infinity holds
        {name, {S({1, 1e-7, 1, N, Inf, 1}), Num(2)}, W, 0, {1, 1, 1, 1, 1, 2}},
        {name, {S({1, 1, 1}), Num(2.5)}, W, 0, {1, 2, 2}},
        {name, {S({1, 1, 0, 1, 1}), S({1, N, 0, 2, 3})}, W, 0, {1, 0, 2, 1, 2}},
        {name, {S({1, 1, 1}), Num(2)}, B, 0, {1, U, U}},
        {name, {S({1, 1, 0, 1, 1}), S({1, N, 0, 2, 3})}, B, 1, {U, 0, U, U, U}},
        {name, {S({1, 1, 0, 1, 1}), S({1, N, 0, 2, 3})}, B, 4, {U, U, U, U, 2}},
    });
  }
}

TEST(BarsToReach, Cases) {
  RunCases({
      {"SUMBARS", {S(X), Num(5)}, W, 0, {U, U, 2, 2}},
      {"SUMBARS", {S(X), S({1, 3, N, 10})}, W, 0, {1, 2, U, 4}},
      {"SUMBARS", {S({1, 2, N, 4, 5}), Num(6)}, W, 0, {U, U, U, U, 2}},  // a NaN on the way
      {"SUMBARS", {S({N, 2, 3}), Num(2)}, W, 0, {U, 1, 1}},
      {"SUMBARS", {S({1, 2, 3}), S({N, 5, 5})}, W, 0, {U, U, 2}},  // stops at the first usable bar
      {"SUMBARS", {S(X), Num(5)}, B, 3, {U, U, U, 2}},
      {"SUMBARS", {S(X), Num(1)}, B, 0, {1, U, U, U}},
      {"SUMBARS", {S({N, 2, 3}), Num(5)}, B, 2, {U, U, 2}},
      {"SUMBARS", {S({N, 2, 3}), Num(6)}, B, 2, {U, U, U}},
      // Going back, a +infinity reaches any total, a -infinity never; -infinity is reached at once.
      {"SUMBARS", {S({1, Inf, 2}), Num(100)}, W, 0, {U, 1, 2}},
      {"SUMBARS", {S({1, Inf, 2}), S({0, Inf, Inf})}, W, 0, {1, 1, 2}},
      {"SUMBARS", {S({1, -Inf, 2, 5}), Num(6)}, W, 0, {U, U, U, 2}},
      {"SUMBARS", {S({1, -Inf, N, 2}), S({0, -Inf, -Inf, -Inf})}, W, 0, {1, 1, U, 1}},
  }, [](const char* name) -> const host::Row& { return Lib().Find(name, "222"); });
}

TEST(BackSet, Cases) {
  RunCases({
      {"BACKSET", {S({0, 0, 1, 0}), Num(2)}, W, 0, {0, 1, 1, 0}},
      {"BACKSET", {S({0, 0, 0, 1, 0, 0, 1}), Num(3)}, W, 0, {0, 1, 1, 1, 1, 1, 1}},
      {"BACKSET", {S({0, 0, 1, 0}), Num(2)}, B, 3, {0, 1, 1, 0}},  // always the whole series
      {"BACKSET", {S({N, N, 1, 0}), Num(3)}, W, 0, {1, 1, 1, 0}},  // reaches before f
      {"BACKSET", {S({N, N, 0, 1}), Num(1)}, W, 0, {U, U, 0, 1}},
      {"BACKSET", {S({1, 0, 1}), Num(0)}, W, 0, {U, 0, U}},
      {"BACKSET", {S({0, Inf, 1e-7, 1}), Num(1)}, W, 0, {0, 0, 0, 1}},
      {"BACKSET", {S({1, 0, 1, 1, 1}), S({1, 3, N, 2, 0.5})}, W, 0, {1, 0, 1, 1, 0}},
      {"BACKSET", {S({1, 0, 1, 0, 1}), S({1, 1, 1, 1, 4})}, W, 0, {1, 1, 1, 1, 1}},
  });
}

// A kernel over bars at the given dateTime values, closes irrelevant.
void DatedKernel(host::Kernel& k, const std::vector<int64_t>& dateTimes, Mode mode, int t = 0) {
  std::vector<BarRecord> bars;
  for (int64_t d : dateTimes) bars.push_back(host::MakeBar(d, 1, 1, 1, 1));
  k.SetBars(bars);
  k.SetWholeSeries(mode == Mode::Whole).SetCurrentIndex(t);
}

std::vector<int64_t> Days(const std::vector<int64_t>& yyyymmdd, int64_t hhmmss = 150000) {
  std::vector<int64_t> out;
  for (int64_t d : yyyymmdd) out.push_back(d * 1000000000 + hhmmss * 1000);
  return out;
}

struct DateCase {
  std::vector<int64_t> dateTimes;
  Series x;
  Arg date;
  Mode mode;
  int bar;
  Series expected;
};

TEST(DateReference, Cases) {
  const auto five = Days({20240101, 20240102, 20240103, 20240104, 20240105});
  const Series x = {10, 20, 30, 40, 50};
  // Two bars a day: the forward search finds the first of a day, the backward one the last.
  std::vector<int64_t> twice;
  for (int64_t d : {20240101, 20240101, 20240102, 20240102, 20240105, 20240105, 20240106}) {
    twice.push_back(d * 1000000000 + (twice.size() % 2 ? 140000000 : 100000000));
  }
  std::vector<int64_t> gap = twice;
  gap[2] = gap[3] = 20240104LL * 1000000000;
  const Series seven = {1, 2, 3, 4, 5, 6, 7};
  const std::vector<DateCase> cases = {
      {five, x, Num(1240101), W, 0, {10, 10, 10, 10, 10}},
      {five, x, Num(1250101), W, 0, {40, 40, 40, 40, 40}},  // after the data: bar n-2
      {five, x, Num(1230101), W, 0, {U, U, U, U, U}},       // before the data
      {five, x, Num(1240103), W, 0, {30, 30, 30, 30, N}},
      {five, x, Num(1240102), W, 0, {20, 20, 20, 20, N}},
      {five, {N, 20, 30, 40, 50}, S({1240102, 1240103, N, 1240101, 1240103}), W, 0,
       {30, 30, 30, 30, N}},
      {five, x, S({1240102, 1240103, N, 1240101, N}), W, 0, {10, 10, 10, 10, N}},
      {five, {N, 20, 30, 40, 50}, S({1240102, N, N, N, N}), W, 0, {U, N, N, N, N}},
      {five, x, S({1240102, N, N, N, N}), W, 0, {20, N, N, N, N}},
      {twice, seven, Num(1240102), W, 0, {3, 3, 3, 3, 3, 3, N}},
      {gap, seven, Num(1240104), W, 0, {4, 4, 4, 4, 4, 4, N}},
      {gap, seven, Num(1240103), W, 0, {N, N, N, N, N, N, N}},  // a date without a bar
      {Days({19890101, 19890102, 19890103, 19890104, 19890105}), {N, 20, 30, 40, 50},
       Num(890103), W, 0, {30, N, N, N, N}},  // refused below 900000, except by the pre-pass
      {Days({20240101}), {7}, Num(1240101), W, 0, {7}},
      {five, x, Num(1240103), B, 4, {30, 30, 30, 30, 30}},
      {five, x, S({1240101, 1240102, 1240104, N, N}), B, 2, {U, U, 40, U, U}},
      {five, x, S({1240101, 1240102, 1240104, N, N}), B, 3, {U, U, U, N, U}},
  };
  for (const DateCase& c : cases) {
    host::Kernel k;
    DatedKernel(k, c.dateTimes, c.mode, c.bar);
    const auto r = CallChecked(Lib().Find("REFDATE"), k, {S(c.x), c.date});
    EXPECT_TRUE(SeriesMatch(r.out, c.expected)) << "case " << (&c - cases.data());
  }
}

// Plain definitions of the running and filling paths.
Series SumOracle(const Series& x, const Series& p) {
  const int n = int(x.size());
  Series out(n);
  for (int i = 0; i < n; ++i) {
    const int c = std::isfinite(p[i]) ? RoundToInt(p[i]) : 0;
    double s = 0;
    for (int j = c <= 0 ? 0 : std::max(0, i - c + 1); j <= i; ++j) {
      if (std::isfinite(x[j])) s += x[j];
    }
    out[i] = s;
  }
  return out;
}

Series CountOracle(const Series& x, const Series& p) {
  const int n = int(x.size());
  Series out(n, 0);
  for (int i = 0; i < n; ++i) {
    if (std::isnan(p[i])) continue;
    const int c = RoundToInt(p[i]);
    for (int j = c <= 0 ? 0 : std::max(0, i - c + 1); j <= i; ++j) {
      out[i] += !std::isnan(x[j]) && std::fabs(x[j]) >= 1e-6;
    }
  }
  return out;
}

// A constant period fills at every set bar (nothing when it is 0 or less); a varying one only
// where it is at least 1, writing 0 otherwise.
Series BacksetOracle(const Series& x, const Series& p, bool constant) {
  const int n = int(x.size());
  Series out(n, U);
  int f = 0;
  while (f < n && !std::isfinite(x[f])) ++f;
  for (int i = f; i < n; ++i) {
    const bool set = std::isfinite(x[i]) && std::fabs(x[i]) >= 1e-6;
    if (constant && set) {
      for (int j = std::max(0, i - RoundToInt(p[i]) + 1); j <= i; ++j) out[j] = 1;
    } else if (!constant && set && p[i] >= 1) {
      for (int j = std::max(0, i - RoundToInt(p[i]) + 1); j <= i; ++j) out[j] = 1;
    } else {
      out[i] = 0;
    }
  }
  return out;
}

TEST(References, RunningAndFillingPathsMatchPlainDefinitions) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> value(-20, 20);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + trial % 30;
    Series x(n), p(n), constant(n, double(rng() % 8));
    for (int i = 0; i < n; ++i) {
      const int kind = int(rng() % 10);
      x[i] = kind == 0 ? N : kind == 1 ? Inf : kind < 5 ? 0 : value(rng);
      p[i] = rng() % 7 == 0 ? N : double(int(rng() % 9) - 2);
    }
    host::Kernel k;
    MakeKernel(k, n, W);
    for (const Series& period : {p, constant}) {
      const Series oracleBackset = BacksetOracle(x, period, IsConstantSeries(period.data(), n));
      EXPECT_TRUE(NearSeries(CallChecked(Lib().Find("SUM"), k, {S(x), S(period)}).out,
                              SumOracle(x, period)));
      EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("COUNT"), k, {S(x), S(period)}).out,
                              CountOracle(x, period)));
      EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("BACKSET"), k, {S(x), S(period)}).out,
                              oracleBackset));
    }
  }
}

// The backward scan of SUMBARS, summed afresh from each bar.
Series SumBarsOracle(const Series& x, const Series& a) {
  const int n = int(x.size());
  Series out(n, U);
  int s = 0;
  while (s < n && !(std::isfinite(x[s]) && std::isfinite(a[s]))) ++s;
  for (int j = n - 1; j >= s; --j) {
    if (std::isnan(a[j])) continue;
    double sum = 0;
    for (int i = j; i >= s && !std::isnan(x[i]); --i) {
      sum += x[i];
      if (sum >= a[j]) {
        out[j] = j - i + 1;
        break;
      }
    }
  }
  return out;
}

// Series mixing NaN runs, infinities and zeros into values of one sign or of both.
Series Values(std::mt19937& rng, int n, double (*draw)(std::mt19937&)) {
  Series x(n);
  for (int i = 0; i < n; ++i) {
    const int kind = int(rng() % 40);
    x[i] = kind == 0 ? N : kind == 1 ? Inf : kind == 2 ? -Inf : kind < 6 ? 0 : draw(rng);
  }
  return x;
}

// Quarters of moderate size sum exactly, so the fresh scan and the prefix search must agree bar
// for bar, whatever the sign of X and the kind of A.
TEST(BarsToReach, MatchesBackwardScanOnExactSums) {
  std::mt19937 rng(31);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + int(rng() % 300);
    const bool signs = trial % 2 == 1;
    const auto quarter = signs ? +[](std::mt19937& r) { return (int(r() % 81) - 30) / 4.0; }
                               : +[](std::mt19937& r) { return int(r() % 41) / 4.0; };
    const Series x = Values(rng, n, quarter);
    Series a(n);
    const std::vector<double> odd = {N, Inf, -Inf, 0, -5, 1e300, -1e300};
    for (int i = 0; i < n; ++i) {
      a[i] = rng() % 10 == 0 ? odd[rng() % odd.size()] : (int(rng() % 400) - 20) / 4.0;
    }
    if (trial % 5 == 0) std::fill(a.begin(), a.end(), a[0]);
    host::Kernel k;
    MakeKernel(k, n, W);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("SUMBARS", "222"), k, {S(x), S(a)}).out,
                            SumBarsOracle(x, a)))
        << "trial " << trial;
  }
}

// On real-valued data the fresh scan's rounding can cross A where the exact sum does not (or the
// reverse); the counts may then differ, but only where the window sum at the bar one of them
// writes lies within 1e-12 of the window's magnitude from A.
TEST(BarsToReach, DiffersFromBackwardScanOnlyAtTies) {
  std::mt19937 rng(37);
  std::uniform_real_distribution<double> price(9990, 10010), target(0, 2e6);
  for (int trial = 0; trial < 100; ++trial) {
    const int n = 1 + int(rng() % 400);
    Series x(n), a(n);
    for (int i = 0; i < n; ++i) x[i] = price(rng), a[i] = target(rng);
    host::Kernel k;
    MakeKernel(k, n, W);
    const Series out = CallChecked(Lib().Find("SUMBARS", "222"), k, {S(x), S(a)}).out;
    const Series plain = SumBarsOracle(x, a);
    const auto nearTie = [&](int j, double count) {
      if (std::bit_cast<uint64_t>(count) == std::bit_cast<uint64_t>(U)) return false;
      long double sum = 0, magnitude = 0;
      for (int i = j; i > j - int(count); --i) sum += x[i], magnitude += std::fabs(x[i]);
      return std::fabs(double(sum - a[j])) <= 1e-12 * double(magnitude);
    };
    for (int j = 0; j < n; ++j) {
      if (std::bit_cast<uint64_t>(out[j]) == std::bit_cast<uint64_t>(plain[j])) continue;
      EXPECT_TRUE(nearTie(j, out[j]) || nearTie(j, plain[j]))
          << "bar " << j << ": " << out[j] << " vs " << plain[j];
    }
  }
}

// Varying periods on random walks around 1e6 and around 0: the prefix-sum windows keep the bars
// and stay within 1e-12 of the window's sum of |X| from the fresh sums.
TEST(Sum, VaryingPeriodsMatchFreshSums) {
  std::mt19937 rng(41);
  std::normal_distribution<double> step(0, 1);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 2 + int(rng() % 300);
    Series x(n), p(n);
    double level = trial % 2 ? 1e6 : 0;
    const std::vector<double> odd = {N, Inf, 0.5, 0, -3, 2.5, 1e10, 2147483648.0, 4294967297.0};
    for (int i = 0; i < n; ++i) {
      level += (trial % 2 ? 1e-3 : 1) * step(rng);
      const int kind = int(rng() % 30);
      x[i] = kind == 0 ? N : kind == 1 ? Inf : kind == 2 ? -Inf : level;
      p[i] = rng() % 8 == 0 ? odd[rng() % odd.size()] : trial % 3 ? 1 + double(rng() % 20) : i / 2;
    }
    if (IsConstantSeries(p.data(), n)) continue;
    host::Kernel k;
    MakeKernel(k, n, W);
    const Series out = CallChecked(Lib().Find("SUM"), k, {S(x), S(p)}).out;
    const Series plain = SumOracle(x, p);
    for (int i = 0; i < n; ++i) {
      const int c = std::isfinite(p[i]) ? RoundToInt(p[i]) : 0;
      double magnitude = 0;
      for (int j = c <= 0 ? 0 : std::max(0, i - c + 1); j <= i; ++j) {
        if (std::isfinite(x[j])) magnitude += std::fabs(x[j]);
      }
      ASSERT_LE(std::fabs(out[i] - plain[i]), 1e-12 * magnitude) << "trial " << trial << " bar " << i;
    }
  }
}

// Far along a series of 1e6 + k * 2^-30 the total is 2e10, yet each window sum is the correctly
// rounded one (the long double sum of at most 64 such values is exact).
TEST(Sum, WindowsKeepTheirPrecisionFarAlongTheSeries) {
  std::mt19937 rng(43);
  const int n = 20000;
  Series x(n), p(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 1e6 + std::ldexp(double(rng() % (1u << 30)), -30);
    p[i] = 1 + double(rng() % 64);
  }
  host::Kernel k;
  MakeKernel(k, n, W);
  const Series out = CallChecked(Lib().Find("SUM"), k, {S(x), S(p)}).out;
  for (int i = 64; i < n; ++i) {
    long double exact = 0;
    for (int j = i - RoundToInt(p[i]) + 1; j <= i; ++j) exact += x[j];
    ASSERT_EQ(out[i], double(exact)) << "bar " << i;
  }
}

// The per-bar rewrite of the whole fill range, as the definition states it.
Series RefdateOracle(const host::Kernel& k, const Series& x, const Series& a) {
  const int n = int(x.size()), m = n - 1;
  const auto date = [&](int i) { return k.get()->bars[i].dateTime / 1000000000; };
  const int64_t first = date(0), last = date(m >= 1 ? m - 1 : 0);
  // -2 before the data, -1 no bar, else the bar; `edge` for the first and last searchable bar.
  const auto resolve = [&](double d, bool& edge) -> int64_t {
    int64_t g = std::min<int64_t>(RoundToInt(d) + 19000000, last);
    edge = false;
    if (g < first) return -2;
    if (g == first || g == last) return edge = true, g == first ? 0 : m - 1;
    if (g < (first + last) / 2) {
      for (int i = 0; i < m; ++i) if (date(i) == g) return i;
    } else {
      for (int i = m - 1; i >= 0; --i) if (date(i) == g) return i;
    }
    return -1;
  };
  Series out(n, U);
  bool edge;
  if (std::all_of(a.begin(), a.begin() + std::max(m, 1), [&](double v) { return v == a[0]; })) {
    const int64_t h = resolve(a[0], edge);
    if (h == -2) return out;
    if (h >= 0) std::fill(out.begin(), out.begin() + m, x[h]);
  }
  int f = 0;
  while (f < n && !std::isfinite(x[f])) ++f;
  for (int i = f; i < n; ++i) {
    out[i] = N;
    if (std::isnan(a[i]) || a[i] < 900000) continue;
    const int64_t h = resolve(a[i], edge);
    if (h >= 0) std::fill(out.begin(), out.begin() + (edge ? n : m), x[h]);
  }
  return out;
}

TEST(DateReference, MatchesPerBarRewrite) {
  std::mt19937 rng(9);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + trial % 12;
    std::vector<int64_t> days;
    int64_t day = 20240101;
    for (int i = 0; i < n; ++i) days.push_back(day += rng() % 3);  // repeated and missing days
    Series x(n), a(n);
    for (int i = 0; i < n; ++i) {
      x[i] = rng() % 6 == 0 ? N : double(i + 1);
      a[i] = rng() % 5 == 0 ? N : double(1240100 + rng() % (n + 4));
    }
    if (trial % 3 == 0) std::fill(a.begin(), a.end(), a[0]);
    host::Kernel k;
    DatedKernel(k, Days(days), W);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("REFDATE"), k, {S(x), S(a)}).out,
                            RefdateOracle(k, x, a)))
        << "trial " << trial;
  }
}

// Bar by bar in increasing order on the output the host keeps, the incremental single-bar SUM
// and COUNT reproduce the whole series.
TEST(References, BarByBarMatchesWholeSeries) {
  const Series x = {1, N, 3, 0, Inf, 6, 7, 0, 9, 10};
  const size_t n = x.size();
  for (const char* name : {"SUM", "COUNT"}) {
    for (double period : {0.0, 1.0, 3.0, 2.5, -4.0}) {
      const host::Row& row = Lib().Find(name);
      host::Kernel k;
      MakeKernel(k, n, W);
      const Series whole = CallChecked(row, k, {S(x), Num(period)}).out;
      Series out(n, U), xs = x, ps(n, period);
      MakeKernel(k, n, B);
      for (size_t t = 0; t < n; ++t) {
        k.SetCurrentIndex(int(t));
        host::Invoke(row, k.get(), out.data(), {xs.data(), ps.data()});
      }
      EXPECT_TRUE(SeriesMatch(out, whole)) << name << " " << period;
    }
  }
}

// Without a total nothing is written: on the one-argument row, and when a host passes a null
// total to the two-argument row.
TEST(BarsToReach, MissingTargetWritesNothing) {
  RunCases({
      {"SUMBARS", {S(X)}, W, 0, {U, U, U, U}},
      {"SUMBARS", {S({N, 2, 3, 4})}, B, 2, {U, U, U, U}},
  }, [](const char* name) -> const host::Row& { return Lib().Find(name, "22"); });
  Series x = {1, 2, 3}, out(3, U);
  host::Kernel k;
  MakeKernel(k, 3, W);
  host::Invoke(Lib().Find("SUMBARS", "222"), k.get(), out.data(), {x.data(), nullptr});
  EXPECT_TRUE(SeriesMatch(out, {U, U, U}));
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments (the checks of CallChecked).
TEST(References, HostileInputsStayInBounds) {
  for (const char* name : {"REF", "REFDATE", "SUM", "COUNT", "Count", "BACKSET"}) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, "220"));
  }
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments (the checks of CallChecked).
TEST(BarsToReach, HostileInputsStayInBounds) {
  for (const char* name : {"SUMBARS"}) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, "222"));
  }
}

}  // namespace
}  // namespace qorvex::test
