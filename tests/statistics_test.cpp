#include <cmath>
#include <random>
#include <string>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {



std::vector<double> Output(const char* name, const std::vector<Arg>& args, size_t n,
                        Mode mode = Mode::Whole, int current = 0) {
  host::Kernel k;
  MakeKernel(k, n, mode, current);
  return CallChecked(Lib().Find(name), k, args).out;
}

constexpr Mode W = Mode::Whole, S1 = Mode::Single;

std::vector<double> Line(size_t n, double slope, double intercept) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = slope * static_cast<double>(i) + intercept;
  return v;
}

TEST(Deviations, Cases) {
  const std::vector<double> x{1, 2, 3, 4};
  std::vector<double> gap = Line(10, 1, 0);
  gap[5] = N;
  RunCases({
      {"DEVSQ", {S(x), Num(3)}, W, 0, {U, U, 2, 2}},
      // A NaN skips every window holding it.
      {"DEVSQ", {S(gap), Num(3)}, W, 0, {U, U, 2, 2, 2, U, U, U, 2, 2}},
      // Single-bar windows are cut at bar 0 and still divide by n.
      {"DEVSQ", {S(x), Num(3)}, S1, 1, {U, 1, U, U}},
      {"DEVSQ", {S(x), Num(3)}, S1, 3, {U, U, U, 2}},
      {"DEVSQ", {S(x), S({3, 3, N, 3})}, W, 0, {U, U, U, 2}},
      {"DEVSQ", {S(x), S({3, 3, 3, 2})}, W, 0, {U, U, 2, 0.5}},
      // A positive N that rounds to 0 sums an empty window: 0 for DEVSQ, 0 / 0 for AVEDEV.
      {"DEVSQ", {S(x), Num(0.4)}, S1, 3, {U, U, U, 0}},
      {"VARP", {S(x), Num(0.4)}, S1, 3, {U, U, U, 0}},
      {"AVEDEV", {S(x), Num(0.4)}, S1, 3, {U, U, U, N}},
      // Infinity is not skipped: it makes its windows NaN.
      {"DEVSQ", {S({1, 2, Inf, 4, 5, 6}), Num(2)}, W, 0, {U, 0.5, N, N, 0.5, 0.5}},
      // The transforms cover every bar from the first valid input, written by DEVSQ or not.
      {"VARP", {S(x), Num(3)}, W, 0, {U / 3, U / 3, 2.0 / 3, 2.0 / 3}},
      {"VAR", {S(x), Num(3)}, W, 0, {U / 2, U / 2, 1, 1}},
      {"STD", {S(x), Num(3)}, W, 0, {N, N, 1, 1}},
      {"STDP", {S(x), Num(3)}, W, 0, {N, N, std::sqrt(2.0 / 3), std::sqrt(2.0 / 3)}},
      {"VAR", {S({N, 1, 2, 3}), Num(3)}, W, 0, {U, U / 2, U / 2, 1}},
      {"STD", {S(x), Num(3)}, S1, 3, {U, U, U, 1}},
      {"VARP", {S(x), Num(3)}, S1, 2, {U, U, 2.0 / 3, U}},
      // N = 1: zero divided by zero.
      {"VAR", {S(x), Num(1)}, W, 0, {N, N, N, N}},
      {"AVEDEV", {S(x), Num(3)}, W, 0, {2.0 / 9, 1.0 / 3, 2.0 / 3, 2.0 / 3}},
      {"AVEDEV", {S(x), Num(3)}, S1, 1, {U, 1.0 / 3, U, U}},
      {"AVEDEV", {S({1, N, 3, 4, 5}), Num(2)}, W, 0, {0.25, U, U, 0.5, 0.5}},
      {"AVEDEV", {S(x), S({3, 0.5, N, 2})}, W, 0, {2.0 / 9, U, U, 0.5}},
  });
}

TEST(Regression, Cases) {
  const std::vector<double> line = Line(8, 2, 7);
  std::vector<double> broken = line;
  broken[3] = Inf;
  std::vector<double> holed = line;
  holed[3] = N;
  const std::vector<double> varying{3, 3, 3, 3, 4, 3, 3, 3};
  RunCases({
      {"SLOPE", {S(line), Num(5)}, W, 0, {U, U, U, U, 2, 2, 2, 2}},
      {"SLOPE", {S(line), S({5, 5, 5, 5, 5, 5, 6, 5})}, W, 0, {U, U, U, U, 2, 2, 2, 2}},
      // An invalid bar, infinity included, skips every window holding it, in both paths.
      {"SLOPE", {S(broken), Num(3)}, W, 0, {U, U, 2, U, U, U, 2, 2}},
      {"SLOPE", {S(broken), S(varying)}, W, 0, {U, U, 2, U, U, U, 2, 2}},
      {"SLOPE", {S(line), Num(5)}, S1, 6, {U, U, U, U, U, U, 2, U}},
      {"SLOPE", {S(line), Num(5)}, S1, 3, {U, U, U, U, U, U, U, U}},
      {"SLOPE", {S(line), Num(1)}, S1, 3, {U, U, U, N, U, U, U, U}},
      {"SLOPE", {S(line), Num(1)}, W, 0, {U, U, U, U, U, U, U, U}},
      // An empty window divides zero by zero whatever the bar holds.
      {"SLOPE", {S({5, 2, 1, Inf, 2}), Num(0)}, S1, 3, {U, U, U, N, U}},
      {"FORCAST", {S({1, 2, 4, N}), Num(0)}, S1, 3, {U, U, U, N}},
      {"SLOPE", {S(line), S({5, 5, 5, 5, 5, 5, N, 5})}, W, 0, {U, U, U, U, 2, 2, U, 2}},
      // The line itself, and a constant window gives its constant.
      {"FORCAST", {S(Line(7, 1, 1)), Num(5)}, W, 0, {U, U, U, U, 5, 6, 7}},
      {"FORCAST", {S(line), Num(3)}, W, 0, {U, U, 11, 13, 15, 17, 19, 21}},
      {"FORCAST", {S(std::vector<double>(5, 4.25)), Num(3)}, W, 0, {U, U, 4.25, 4.25, 4.25}},
      {"FORCAST", {S(holed), Num(3)}, W, 0, {U, U, 11, U, U, U, 19, 21}},
      {"FORCAST", {S(holed), S(varying)}, W, 0, {U, U, 11, U, U, U, 19, 21}},
      {"FORCAST", {S(line), Num(3)}, S1, 5, {U, U, U, U, U, 17, U, U}},
      {"FORCAST", {S(line), Num(3)}, S1, 1, {U, U, U, U, U, U, U, U}},
      {"FORCAST", {S(line), Num(N)}, S1, 5, {U, U, U, U, U, U, U, U}},
      {"FORCAST", {S(line), Num(1)}, S1, 5, {U, U, U, U, U, N, U, U}},
  });
}

// The least-squares line of each window, centred so it stays exact on long series.
std::vector<double> ForcastOracle(const std::vector<double>& x, const std::vector<double>& len) {
  const int64_t n = static_cast<int64_t>(x.size());
  std::vector<double> out(n, U);
  int64_t f = 0;
  while (f < n && !std::isfinite(x[f])) ++f;
  for (int64_t i = f; i < n; ++i) {
    if (std::isnan(x[i]) || std::isnan(len[i])) continue;
    const int64_t m = RoundToInt(len[i]);
    if (m < 2 || i - m + 1 < f) continue;
    bool hole = false;
    for (int64_t j = i - m + 1; j <= i; ++j) hole = hole || std::isnan(x[j]);
    if (hole) continue;
    double mx = 0, my = 0;
    for (int64_t j = i - m + 1; j <= i; ++j) {
      mx += static_cast<double>(j + 1) / static_cast<double>(m);
      my += x[j] / static_cast<double>(m);
    }
    double sxy = 0, sxx = 0;
    for (int64_t j = i - m + 1; j <= i; ++j) {
      sxy += (static_cast<double>(j + 1) - mx) * (x[j] - my);
      sxx += (static_cast<double>(j + 1) - mx) * (static_cast<double>(j + 1) - mx);
    }
    out[i] = my + sxy / sxx * (static_cast<double>(i + 1) - mx);
  }
  return out;
}

// The running sums of the constant-length path, and the per-window varying path, agree with a
// fresh computation on a long random walk with holes and infinities.
TEST(Regression, ForcastMatchesPerWindowLine) {
  std::mt19937 rng(5);
  std::normal_distribution<double> step(0, 1);
  const size_t n = 20000;
  std::vector<double> x(n);
  double level = 1e6;
  for (size_t i = 0; i < n; ++i) {
    level += step(rng);
    x[i] = level;
    if (rng() % 500 == 0) x[i] = N;
    if (rng() % 700 == 0) x[i] = (rng() % 2) ? Inf : -Inf;
  }
  std::vector<double> varying(n);
  for (double& v : varying) v = 2 + static_cast<double>(rng() % 30);
  for (const std::vector<double>& len : {std::vector<double>(n, 20), varying}) {
    const std::vector<double> expected = ForcastOracle(x, len);
    const std::vector<double> got = Output("FORCAST", {S(x), S(len)}, n);
    for (size_t i = 0; i < n; ++i) {
      if (host::SameBits(expected[i], U) || !std::isfinite(expected[i])) {
        // Skipped bars stay untouched; windows holding an infinity give no finite line.
        EXPECT_EQ(host::SameBits(got[i], U), host::SameBits(expected[i], U)) << "bar " << i;
        if (!host::SameBits(expected[i], U)) {
          EXPECT_FALSE(std::isfinite(got[i])) << "bar " << i;
        }
        continue;
      }
      ASSERT_NEAR(got[i], expected[i], 1e-9 * std::fabs(expected[i])) << "bar " << i;
    }
  }
}

// The plain per-window forms the whole-series routines replaced, kept as the oracle: each
// written bar's window summed afresh, mean first, then the deviations.
struct Plain {
  const std::vector<double>& x;
  const std::vector<double>& len;
  int64_t n = static_cast<int64_t>(x.size());
  int64_t First() const {
    int64_t f = 0;
    while (f < n && !std::isfinite(x[f])) ++f;
    return f;
  }
  static double Mean(const std::vector<double>& v, int64_t lo, int64_t hi) {
    double s = 0;
    for (int64_t j = lo; j <= hi; ++j) s += v[j];
    return s / static_cast<double>(hi - lo + 1);
  }
  // Bars whose m bars back to the last bar failing `ok` (or to the first valid bar) pass.
  template <typename Ok, typename Length, typename Value>
  std::vector<double> Windows(Ok ok, Length length, int64_t minLength, Value value) const {
    std::vector<double> out(n, U);
    const int64_t f = First();
    int64_t last = f - 1;
    for (int64_t i = f; i < n; ++i) {
      if (!ok(i)) {
        last = i;
        continue;
      }
      const int64_t m = length(i);
      if (m < minLength || last + m > i) continue;
      out[i] = value(i - m + 1, i);
    }
    return out;
  }
  int64_t Rounded(int64_t i) const { return RoundToInt(len[i]); }
  std::vector<double> DevSq() const {
    return Windows([&](int64_t i) { return !std::isnan(x[i]); },
                   [&](int64_t i) { return std::isnan(len[i]) || len[i] < 1 ? 0 : Rounded(i); }, 1,
                   [&](int64_t lo, int64_t hi) {
                     const double mean = Mean(x, lo, hi);
                     double s = 0;
                     for (int64_t j = lo; j <= hi; ++j) s += (x[j] - mean) * (x[j] - mean);
                     return s;
                   });
  }
  std::vector<double> Covar(const std::vector<double>& y) const {
    return Windows([&](int64_t i) { return !std::isnan(x[i]) && !std::isnan(y[i]); },
                   [&](int64_t i) { return std::isnan(len[i]) || len[i] < 1 ? 0 : Rounded(i); }, 1,
                   [&](int64_t lo, int64_t hi) {
                     const double mx = Mean(x, lo, hi), my = Mean(y, lo, hi);
                     double s = 0;
                     for (int64_t j = lo; j <= hi; ++j) s += (x[j] - mx) * (y[j] - my);
                     return s / static_cast<double>(hi - lo + 1);
                   });
  }
  // Slope against positions 1 … m, centred.
  std::vector<double> Slope(bool constant) const {
    return Windows([&](int64_t i) { return std::isfinite(x[i]); },
                   [&](int64_t i) {
                     const int64_t at = constant ? 0 : i;
                     return std::isfinite(len[at]) ? Rounded(at) : 0;
                   },
                   2,
                   [&](int64_t lo, int64_t hi) {
                     const double my = Mean(x, lo, hi), c = static_cast<double>(hi - lo + 2) / 2;
                     double sxy = 0, sxx = 0;
                     for (int64_t j = lo; j <= hi; ++j) {
                       const double p = static_cast<double>(j - lo + 1) - c;
                       sxy += p * (x[j] - my);
                       sxx += p * p;
                     }
                     return sxy / sxx;
                   });
  }
};

// A random series of one of the shapes that break naive sums.
std::vector<double> Series(std::mt19937& rng, int shape, size_t n) {
  std::normal_distribution<double> step(0, 1);
  std::vector<double> x(n);
  double level = shape == 1 ? 1e6 : 50;
  for (size_t i = 0; i < n; ++i) {
    switch (shape) {
      case 0: level += step(rng); break;                          // random walk
      case 1: level = 1e6 + 1e-3 * step(rng); break;              // huge offset, tiny noise
      case 2: level += 0.5 + 0.01 * step(rng); break;             // trend
      case 3: if (rng() % 40 == 0) level = std::round(50 + 10 * step(rng)); break;  // flat runs
      case 4: level += step(rng); break;                          // walk with NaN runs, below
    }
    x[i] = level;
    if (shape != 2 && rng() % 300 == 0) x[i] = N;  // the trend stays whole: windows from bar 0 on
    if (shape == 0 && rng() % 400 == 0) x[i] = (rng() % 2) ? Inf : -Inf;
  }
  // One stretch longer than any short window, so long windows of equal values occur too.
  if (shape == 3) std::fill(x.begin() + n / 3, x.begin() + 2 * n / 3, 42.5);
  if (shape == 4) {
    // Invalid bars before the first valid one, runs of NaN, and values too wide to sum safely.
    x[0] = Inf;
    x[1] = N;
    for (size_t i = 2; i < n; ++i) {
      if (rng() % 500 == 0) {
        for (size_t end = std::min(n, i + 1 + rng() % 60); i < end; ++i) x[i] = N;
      } else if (rng() % 700 == 0) {
        x[i] = (rng() % 2) ? 1e300 : -1e300;
      }
    }
  }
  return x;
}

// Largest magnitude in the window of bar i, the scale of its rounding.
double Scale(const std::vector<double>& x, int64_t lo, int64_t hi) {
  double s = 1;
  for (int64_t j = lo; j <= hi; ++j) {
    if (std::isfinite(x[j])) s = std::max(s, std::fabs(x[j]));
  }
  return s;
}

bool Flat(const std::vector<double>& x, int64_t lo, int64_t hi) {
  for (int64_t j = lo; j < hi; ++j) {
    if (!(x[j] == x[hi])) return false;
  }
  return true;
}

// Same written bars, untouched ones bit for bit; NaN where the oracle has NaN; written values
// within `tol(lo, hi)` where lo … hi is the bar's window of length `length(i)`; exact 0 on
// windows of equal values.
template <typename Length, typename Tol>
void ExpectMatches(const std::vector<double>& got, const std::vector<double>& want,
                   const std::vector<double>& x, Length length, Tol tol, bool flatIsZero) {
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(host::SameBits(got[i], U), host::SameBits(want[i], U)) << "bar " << i;
    if (host::SameBits(want[i], U)) continue;
    if (std::isnan(want[i])) {
      ASSERT_TRUE(std::isnan(got[i])) << "bar " << i;
      continue;
    }
    const int64_t hi = static_cast<int64_t>(i), lo = hi - length(hi) + 1;
    if (flatIsZero && Flat(x, lo, hi)) {
      ASSERT_EQ(got[i], 0) << "bar " << i;
      continue;
    }
    ASSERT_NEAR(got[i], want[i], tol(lo, hi)) << "bar " << i << " window " << lo << ".." << hi;
  }
}

// Tolerances, relative to the window's scale s (its largest magnitude): the plain two-pass
// forms themselves round to about n ulp of s^2 in DEVSQ and COVAR; 1e-9 s^2 leaves room for
// that on windows of 10^3 bars and still catches any wrong bar or window. The slope's rounding
// is that of s spread over the positions.
TEST(Statistics, FastFormsMatchPlainWindows) {
  std::mt19937 rng(11);
  const size_t n = 3000;
  for (int shape = 0; shape < 4; ++shape) {
    const std::vector<double> x = Series(rng, shape, n), y = Series(rng, shape, n);
    std::vector<double> varying(n), barNumber(n);
    for (size_t i = 0; i < n; ++i) {
      varying[i] = rng() % 50 == 0 ? N : 1 + static_cast<double>(rng() % 400) + 0.5 * (rng() % 2);
      barNumber[i] = static_cast<double>(i + 1);
    }
    for (const std::vector<double>& len :
         {std::vector<double>(n, 5), std::vector<double>(n, 40), std::vector<double>(n, 700.4),
          std::vector<double>(n, 0.5), std::vector<double>(n, 1e9), std::vector<double>(n, N),
          varying, barNumber}) {
      SCOPED_TRACE("shape " + std::to_string(shape) + " length " + std::to_string(len[0]));
      const Plain plain{x, len};
      const bool constant = IsConstantSeries(len.data(), static_cast<int>(n));
      auto length = [&](int64_t i) {
        return static_cast<int64_t>(RoundToInt(len[constant ? 0 : i]));
      };
      auto squared = [&](int64_t lo, int64_t hi) {
        const double s = Scale(x, lo, hi) * Scale(y, lo, hi);
        return 1e-9 * s;
      };
      ExpectMatches(Output("DEVSQ", {S(x), S(len)}, n), plain.DevSq(), x, length,
                    [&](int64_t lo, int64_t hi) { return 1e-9 * Scale(x, lo, hi) * Scale(x, lo, hi); },
                    true);
      ExpectMatches(Output("COVAR", {S(x), S(y), S(len)}, n), plain.Covar(y), x, length, squared,
                    true);
      ExpectMatches(Output("SLOPE", {S(x), S(len)}, n), plain.Slope(constant), x, length,
                    [&](int64_t lo, int64_t hi) { return 1e-9 * Scale(x, lo, hi); }, true);
      if (!constant) {
        ExpectMatches(Output("FORCAST", {S(x), S(len)}, n), ForcastOracle(x, len), x, length,
                      [&](int64_t lo, int64_t hi) { return 1e-9 * Scale(x, lo, hi); }, false);
      }
    }
  }
}

// The plain mean deviation the whole-series form replaced, kept as the oracle: every window
// cut at bar 0, summed afresh, both divisions by n.
std::vector<double> PlainAveDev(const std::vector<double>& x, const std::vector<double>& len) {
  const int64_t n = static_cast<int64_t>(x.size());
  std::vector<double> out(n, U);
  int64_t f = 0;
  while (f < n && !std::isfinite(x[f])) ++f;
  for (int64_t i = f; i < n; ++i) {
    if (std::isnan(len[i]) || len[i] < 1) continue;
    const int64_t m = RoundToInt(len[i]);  // 0 or negative: an empty window, 0 / m
    const int64_t lo = std::max<int64_t>(0, i - m + 1);
    double sum = 0;
    for (int64_t j = lo; j <= i; ++j) sum += x[j];
    if (std::isnan(sum)) continue;
    const double mean = sum / static_cast<double>(m);
    double dev = 0;
    for (int64_t j = lo; j <= i; ++j) dev += std::fabs(x[j] - mean);
    out[i] = dev / static_cast<double>(m);
  }
  return out;
}

// Same written bars (untouched ones bit for bit), the same kind (NaN, ±inf, finite), exact 0 on
// full windows of equal values. Tolerance: the plain form rounds its sum, and so its mean, by
// up to about c ulp of the window's scale s (its largest finite magnitude, c its bar count),
// and its sum of deviations by as much again; 4 c ulp of s allows both and still catches a
// wrong window, mean or side of the mean.
TEST(Statistics, AveDevMatchesPlainWindows) {
  std::mt19937 rng(17);
  const size_t n = 3000;
  for (int shape = 0; shape < 5; ++shape) {
    const std::vector<double> x = Series(rng, shape, n);
    std::vector<double> varying(n), longVarying(n), barNumber(n);
    for (size_t i = 0; i < n; ++i) {
      varying[i] = rng() % 50 == 0 ? N : 1 + static_cast<double>(rng() % 400) + 0.5 * (rng() % 2);
      longVarying[i] = rng() % 50 == 0 ? 0.5 : 100 + static_cast<double>(rng() % 3000) + 0.3;
      barNumber[i] = static_cast<double>(i + 1);
    }
    for (const std::vector<double>& len :
         {std::vector<double>(n, 5), std::vector<double>(n, 200), std::vector<double>(n, 700.4),
          std::vector<double>(n, 2999.5), std::vector<double>(n, 0.5), std::vector<double>(n, 1e9),
          std::vector<double>(n, 3e9), std::vector<double>(n, N), varying, longVarying, barNumber}) {
      SCOPED_TRACE("shape " + std::to_string(shape) + " length " + std::to_string(len[0]));
      const std::vector<double> want = PlainAveDev(x, len);
      const std::vector<double> got = Output("AVEDEV", {S(x), S(len)}, n);
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(host::SameBits(got[i], U), host::SameBits(want[i], U)) << "bar " << i;
        if (host::SameBits(want[i], U)) continue;
        if (!std::isfinite(want[i])) {
          ASSERT_TRUE(std::isnan(want[i]) ? std::isnan(got[i]) : got[i] == want[i]) << "bar " << i;
          continue;
        }
        const int64_t hi = static_cast<int64_t>(i), m = RoundToInt(len[i]);
        const int64_t lo = std::max<int64_t>(0, hi - m + 1);
        if (hi - m + 1 >= 0 && Flat(x, lo, hi)) {
          ASSERT_EQ(got[i], 0) << "bar " << i;
          continue;
        }
        const double ulp = std::ldexp(Scale(x, lo, hi), -52);
        ASSERT_NEAR(got[i], want[i], 4 * static_cast<double>(hi - lo + 1) * ulp)
            << "bar " << i << " window " << lo << ".." << hi;
      }
    }
  }
}

TEST(Covariance, Cases) {
  const std::vector<double> x{1, 2, 3, 4}, y{2, 4, 6, 8};
  RunCases({
      {"COVAR", {S(x), S(y), Num(3)}, W, 0, {U, U, 4.0 / 3, 4.0 / 3}},
      {"COVAR", {S(x), S(y), Num(3)}, S1, 1, {U, 2.0 / 3, U, U}},
      {"COVAR", {S(x), S({2, N, 6, 8}), Num(2)}, W, 0, {U, U, U, 0.5}},
      {"COVAR", {S(x), S(y), S({2, 2, N, 2})}, W, 0, {U, 0.5, U, 0.5}},
      {"COVAR", {S(x), S(y), Num(0.3)}, S1, 3, {U, U, U, N}},
      {"RELATE", {S(x), S(y), Num(3)}, W, 0, {N, N, 1, 1}},
      {"RELATE", {S(x), S({8, 6, 4, 2}), Num(3)}, S1, 3, {U, U, U, -1}},
  });
}

// An N of 1 or more whose rounding is 0 (+infinity, 2^32) or wraps negative (3e9) is an empty
// window in both modes: no squared deviations, so 0 through the variance family, and 0 / n for
// the mean deviation and covariance (NaN for n = 0, zero for a negative n).
TEST(Statistics, PeriodsThatRoundToNoBarsAgreeInBothModes) {
  const std::vector<double> x{1, 2, 3, 4}, y{2, 4, 6, 8};
  const struct {
    const char* name;
    double roundsToZero, wraps;
  } empty[] = {{"DEVSQ", 0, 0},     {"VAR", 0, 0},   {"VARP", 0, 0},  {"STD", 0, 0},
               {"STDP", 0, 0},      {"AVEDEV", N, 0}, {"COVAR", N, 0}, {"RELATE", N, N}};
  std::vector<Case> cases;
  for (const auto& e : empty) {
    const bool pair = std::string(e.name) == "COVAR" || std::string(e.name) == "RELATE";
    for (const double period : {Inf, 0x1p32, 3e9}) {
      const double v = period == 3e9 ? e.wraps : e.roundsToZero;
      std::vector<Arg> args = pair ? std::vector<Arg>{S(x), S(y), Num(period)}
                                   : std::vector<Arg>{S(x), Num(period)};
      cases.push_back({e.name, args, W, 0, {v, v, v, v}});
      cases.push_back({e.name, args, S1, 2, {U, U, v, U}});
    }
  }
  // Among ordinary lengths the empty windows are written and the others go on as before.
  const std::vector<Arg> mixed{S({1, 2, 3, 4, 5}), S({2, Inf, 2, 0x1p32, 3e9})};
  cases.push_back({"DEVSQ", mixed, W, 0, {U, 0, 0.5, 0, 0}});
  cases.push_back({"DEVSQ", mixed, S1, 1, {U, 0, U, U, U}});
  cases.push_back({"AVEDEV", mixed, W, 0, {0.25, N, 0.5, N, 0}});
  RunCases(cases);
}

TEST(Covariance, IdentitiesOnRandomData) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> value(10, 100);
  const size_t n = 400;
  std::vector<double> x(n), affine(n), negated(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = i == 0 || i == 150 ? N : value(rng);
    affine[i] = 2 * x[i] + 1;
    negated[i] = -x[i];
  }
  for (double len : {2.0, 7.0, 10.0}) {
    SCOPED_TRACE(len);
    const auto cov = Output("COVAR", {S(x), S(x), Num(len)}, n);
    const auto varp = Output("VARP", {S(x), Num(len)}, n);
    const auto devsq = Output("DEVSQ", {S(x), Num(len)}, n);
    const auto rel = Output("RELATE", {S(x), S(affine), Num(len)}, n);
    const auto anti = Output("RELATE", {S(x), S(negated), Num(len)}, n);
    int written = 0;
    for (size_t i = 0; i < n; ++i) {
      // COVAR and DEVSQ write the same bars: full NaN-free windows from the first valid bar.
      ASSERT_EQ(host::SameBits(cov[i], U), host::SameBits(devsq[i], U)) << "bar " << i;
      if (host::SameBits(cov[i], U)) {
        EXPECT_TRUE(std::isnan(rel[i])) << "bar " << i;
        continue;
      }
      ++written;
      EXPECT_NEAR(cov[i], varp[i], 1e-9 * varp[i]) << "bar " << i;
      EXPECT_NEAR(rel[i], 1, 1e-9) << "bar " << i;
      EXPECT_NEAR(anti[i], -1, 1e-9) << "bar " << i;
    }
    EXPECT_GT(written, 350);
  }
}

TEST(Statistics, HostileArgumentsStayInside) {
  const std::vector<double> x{1, N, Inf, -Inf, 0, 3, 1e300, -2, 5, 6};
  const std::vector<double> lengths{N, Inf, -Inf, 1e300, -5, 0.3, 2147483648.0, 4294967296.0,
                                    3e9, 1, 2, 25};
  const char* names[] = {"AVEDEV", "DEVSQ", "VAR", "VARP", "STD", "STDP",
                         "SLOPE", "FORCAST", "COVAR", "RELATE"};
  for (const char* name : names) {
    const host::Row& row = Lib().Find(name);
    std::vector<std::vector<double>> lens;
    for (double v : lengths) lens.push_back(std::vector<double>(x.size(), v));
    lens.push_back({3, 1e10, N, -4, 0.5, 4294967296.0, Inf, 2, 1e300, 9});
    for (const auto& len : lens) {
      for (int current : {-3, 0, 4, 9, 10}) {
        for (Mode mode : {Mode::Whole, Mode::Single}) {
          SCOPED_TRACE(std::string(name) + " length " + std::to_string(len[0]));
          host::Kernel k;
          MakeKernel(k, x.size(), mode, current);
          std::vector<Arg> args(row.ArgumentCount() - 1, S(x));
          args.push_back(S(len));
          CallChecked(row, k, args);
        }
      }
    }
    host::Kernel empty;
    MakeKernel(empty, 3, Mode::Whole).SetBarCount(0);  // bars exist, none are counted
    CallChecked(row, empty, std::vector<Arg>(row.ArgumentCount(), S({})));
  }
}

}  // namespace
}  // namespace qorvex::test
