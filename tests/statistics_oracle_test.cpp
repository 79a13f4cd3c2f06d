// The block forms of the constant-length statistics against the two-pass per-window forms
// (and the mean deviation against its plain form):
// prices around 10^4 moving by whole cents, a random walk, stretches of equal values, and jumps
// with tiny moves between them (where block sums lose their digits and windows are recomputed),
// on series long enough to cross many blocks. Every written value within 1e-10 of the two-pass
// value (relative, with a floor where the statistic itself cancels to near 0), exactly 0 on
// windows of equal values.
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using Series = std::vector<double>;

// The two-pass forms, in extended precision: in double, the rounding of the mean alone can
// reach 1e-10 of a deviation sum whose values differ in their last ten digits.
using Wide = long double;

Wide Mean(const Series& x, int64_t lo, int64_t hi) {
  Wide s = 0;
  for (int64_t j = lo; j <= hi; ++j) s += x[j];
  return s / static_cast<Wide>(hi - lo + 1);
}

double DevSq(const Series& x, int64_t lo, int64_t hi) {
  const Wide mean = Mean(x, lo, hi);
  Wide s = 0;
  for (int64_t j = lo; j <= hi; ++j) s += (x[j] - mean) * (x[j] - mean);
  return static_cast<double>(s);
}

double Cov(const Series& x, const Series& y, int64_t lo, int64_t hi) {
  const Wide mx = Mean(x, lo, hi), my = Mean(y, lo, hi);
  Wide s = 0;
  for (int64_t j = lo; j <= hi; ++j) s += (x[j] - mx) * (y[j] - my);
  return static_cast<double>(s / static_cast<Wide>(hi - lo + 1));
}

// Slope against positions 1..m and its spread, centred.
double Slope(const Series& x, int64_t lo, int64_t hi) {
  const Wide my = Mean(x, lo, hi), c = static_cast<Wide>(hi - lo + 2) / 2;
  Wide sxy = 0, sxx = 0;
  for (int64_t j = lo; j <= hi; ++j) {
    const Wide p = static_cast<Wide>(j - lo + 1) - c;
    sxy += p * (x[j] - my), sxx += p * p;
  }
  return static_cast<double>(sxy / sxx);
}

bool Flat(const Series& x, int64_t lo, int64_t hi) {
  for (int64_t j = lo; j < hi; ++j) {
    if (!(x[j] == x[hi])) return false;
  }
  return true;
}

Series Prices(std::mt19937& rng, int n, int shape) {
  std::normal_distribution<double> step(0, 1);
  Series x(n);
  double level = shape == 0 ? 10000 : 50;
  for (int i = 0; i < n; ++i) {
    if (shape == 0) level = std::round((level + 0.01 * std::round(2 * step(rng))) * 100) / 100;
    if (shape == 1) level *= 1 + 0.01 * step(rng);
    if (shape == 2 && rng() % 30 == 0) level = std::round(100 + 5 * step(rng));
    if (shape == 3 && rng() % 25 == 0) level += 10 * step(rng);
    x[i] = shape == 3 ? level + 1e-7 * step(rng) : level;
  }
  return x;
}

Series Output(const char* name, const std::vector<Arg>& args, size_t n) {
  host::Kernel k;
  MakeKernel(k, n, Mode::Whole);
  return CallChecked(Lib().Find(name), k, args).out;
}

TEST(StatisticsBlockForms, MatchTwoPassWindows) {
  std::mt19937 rng(41);
  const int n = 60000;
  for (int shape = 0; shape < 4; ++shape) {
    const Series x = Prices(rng, n, shape), y = Prices(rng, n, shape);
    // Lengths below, at and above the four lanes, and long.
    for (int m : {2, 3, 4, 5, 7, 20, 250}) {
      SCOPED_TRACE("shape " + std::to_string(shape) + " length " + std::to_string(m));
      const Series devsq = Output("DEVSQ", {S(x), Num(m)}, n), varp = Output("VARP", {S(x), Num(m)}, n);
      const Series var = Output("VAR", {S(x), Num(m)}, n), stdp = Output("STDP", {S(x), Num(m)}, n);
      const Series std_ = Output("STD", {S(x), Num(m)}, n), covar = Output("COVAR", {S(x), S(y), Num(m)}, n);
      const Series slope = Output("SLOPE", {S(x), Num(m)}, n), line = Output("FORCAST", {S(x), Num(m)}, n);
      const Series relate = Output("RELATE", {S(x), S(y), Num(m)}, n);
      const Series avedev = Output("AVEDEV", {S(x), Num(m)}, n);
      for (int i = 0; i < m - 1; ++i) {
        ASSERT_TRUE(host::SameBits(devsq[i], U) && host::SameBits(slope[i], U)) << "bar " << i;
      }
      for (int64_t i = m - 1; i < n; ++i) {
        const int64_t lo = i - m + 1;
        const double dx = DevSq(x, lo, i), dy = DevSq(y, lo, i);
        // The mean deviation rounds its mean and its sum of deviations by about m ulp of the
        // window's magnitude each.
        const double mean = static_cast<double>(Mean(x, lo, i));
        double deviations = 0, magnitude = 0;
        for (int64_t j = lo; j <= i; ++j) {
          deviations += std::fabs(x[j] - mean), magnitude = std::max(magnitude, std::fabs(x[j]));
        }
        if (Flat(x, lo, i)) {
          ASSERT_EQ(avedev[i], 0) << "bar " << i;
        } else {
          ASSERT_NEAR(avedev[i], deviations / m, 4 * m * std::ldexp(magnitude, -52)) << "bar " << i;
        }
        if (Flat(x, lo, i)) {
          ASSERT_EQ(devsq[i], 0) << "bar " << i;
          ASSERT_EQ(var[i], 0) << "bar " << i;
          ASSERT_EQ(stdp[i], 0) << "bar " << i;
          ASSERT_EQ(slope[i], 0) << "bar " << i;
          ASSERT_EQ(covar[i], 0) << "bar " << i;
          ASSERT_EQ(line[i], x[i]) << "bar " << i;
          continue;
        }
        ASSERT_NEAR(devsq[i], dx, 1e-10 * dx) << "bar " << i;
        ASSERT_NEAR(varp[i], dx / m, 1e-10 * dx / m) << "bar " << i;
        ASSERT_NEAR(var[i], dx / (m - 1), 1e-10 * dx / (m - 1)) << "bar " << i;
        ASSERT_NEAR(std_[i], std::sqrt(dx / (m - 1)), 1e-10 * std::sqrt(dx / (m - 1))) << "bar " << i;
        ASSERT_NEAR(stdp[i], std::sqrt(dx / m), 1e-10 * std::sqrt(dx / m)) << "bar " << i;
        const double c = Cov(x, y, lo, i), spread = std::sqrt(dx * dy) / m;
        if (!Flat(y, lo, i)) {
          ASSERT_NEAR(covar[i], c, 1e-10 * std::fabs(c) + 1e-12 * spread) << "bar " << i;
          const double r = c / std::sqrt(dx / m * dy / m);
          ASSERT_NEAR(relate[i], r, 1e-10 * std::fabs(r) + 1e-12) << "bar " << i;
        }
        const double b = Slope(x, lo, i), noise = std::sqrt(dx / (double(m) * m * m));
        ASSERT_NEAR(slope[i], b, 1e-10 * std::fabs(b) + 1e-12 * noise) << "bar " << i;
        const double f = static_cast<double>(Mean(x, lo, i)) + b * (m - 1) / 2.0;
        ASSERT_NEAR(line[i], f, 1e-10 * std::fabs(f)) << "bar " << i;
      }
    }
  }
}

// A NaN or an infinity hands the series to the careful forms, also after the block form has
// written the bars before it, which are then written again. A bar whose window holds a NaN is
// left alone (the variance family still transforms it, RELATE divides 0 by 0); an infinity
// gives NaN, or leaves the bar alone for SLOPE, which takes it as invalid; every other bar
// matches the two-pass form. The value arrives in the first window, in the first group of
// blocks and in its last lane, mid-series, in the last lane of the last group, among the blocks
// left over and at the last bar; in X and, for the pairs, in Y.
TEST(StatisticsBlockForms, InvalidValuesHandOverToTheCarefulForms) {
  // Blocks of 5 bars from bar 5, grouped by four: the last group covers bars 565 .. 584.
  const int n = 600, m = 5;
  std::mt19937 rng(43);
  const Series cleanX = Prices(rng, n, 1), cleanY = Prices(rng, n, 1);
  struct Statistic {
    const char* name;
    bool pair;
    std::function<double(const Series&, const Series&, int64_t, int64_t)> value;
    double holdingNaN;  // the bar whose window holds a NaN
  };
  auto devsq = [](const Series& x, const Series&, int64_t lo, int64_t hi) { return DevSq(x, lo, hi); };
  auto per = [&](double d, bool root) {
    return [=](const Series& x, const Series&, int64_t lo, int64_t hi) {
      return root ? std::sqrt(DevSq(x, lo, hi) / d) : DevSq(x, lo, hi) / d;
    };
  };
  const std::vector<Statistic> statistics = {
      {"DEVSQ", false, devsq, U},
      {"VARP", false, per(m, false), U / m},
      {"VAR", false, per(m - 1, false), U / (m - 1)},
      {"STDP", false, per(m, true), N},
      {"STD", false, per(m - 1, true), N},
      {"SLOPE", false, [](const Series& x, const Series&, int64_t lo, int64_t hi) { return Slope(x, lo, hi); }, U},
      {"FORCAST", false,
       [](const Series& x, const Series&, int64_t lo, int64_t hi) {
         return static_cast<double>(Mean(x, lo, hi)) + Slope(x, lo, hi) * static_cast<double>(hi - lo) / 2;
       },
       U},
      {"AVEDEV", false,
       [](const Series& x, const Series&, int64_t lo, int64_t hi) {
         const Wide mean = Mean(x, lo, hi);
         Wide s = 0;
         for (int64_t j = lo; j <= hi; ++j) s += std::fabs(x[j] - mean);
         return static_cast<double>(s / static_cast<Wide>(hi - lo + 1));
       },
       U},
      {"COVAR", true, Cov, U},
      {"RELATE", true,
       [](const Series& x, const Series& y, int64_t lo, int64_t hi) {
         const double w = static_cast<double>(hi - lo + 1);
         return Cov(x, y, lo, hi) / std::sqrt(DevSq(x, lo, hi) / w * DevSq(y, lo, hi) / w);
       },
       N},
  };
  for (const Statistic& st : statistics) {
    for (int at : {2, 12, 22, 300, 583, 590, n - 1}) {
      for (double bad : {N, Inf}) {
        for (bool inY : {false, true}) {
          if (inY && !st.pair) continue;
          SCOPED_TRACE(std::string(st.name) + " bad value at " + std::to_string(at) + (inY ? " in Y" : " in X") +
                       (std::isnan(bad) ? ", NaN" : ", infinity"));
          Series x = cleanX, y = cleanY;
          (inY ? y : x)[at] = bad;
          std::vector<Arg> args = {S(x)};
          if (st.pair) args.push_back(S(y));
          args.push_back(Num(m));
          const Series out = Output(st.name, args, n);
          for (int64_t i = m - 1; i < n; ++i) {
            const int64_t lo = i - m + 1;
            if (lo <= at && at <= i) {
              const double expected = std::isnan(bad) || std::string(st.name) == "SLOPE" ? st.holdingNaN : N;
              if (std::isnan(expected)) {
                ASSERT_TRUE(std::isnan(out[i])) << "bar " << i << ": " << out[i];
              } else {
                ASSERT_TRUE(host::SameBits(out[i], expected)) << "bar " << i << ": " << out[i];
              }
              continue;
            }
            const double v = st.value(x, y, lo, i);
            ASSERT_NEAR(out[i], v, 1e-9 * std::fabs(v) + 1e-12) << "bar " << i;
          }
        }
      }
    }
  }
}

// A length that differs at one late bar hands the series to the per-bar forms after the block
// form has written the bars before it: every bar then takes its own length, or, for the
// regressions, whose length is read at bar 0 when all lengths are within tolerance of it, that
// one. The bar's length is one more than the others, or the same plus 1e-9.
TEST(StatisticsBlockForms, ALengthChangingLateHandsOverToThePerBarForms) {
  const int n = 600;
  std::mt19937 rng(59);
  const Series x = Prices(rng, n, 1), y = Prices(rng, n, 1);
  for (int at : {12, 300, 583, 590}) {
    for (double other : {6.0, 5 + 1e-9}) {
      Series len(n, 5.0);
      len[at] = other;
      const bool tolerated = other < 5.5;
      SCOPED_TRACE("length " + std::to_string(other) + " at " + std::to_string(at));
      const Series devsq = Output("DEVSQ", {S(x), S(len)}, n), varp = Output("VARP", {S(x), S(len)}, n);
      const Series slope = Output("SLOPE", {S(x), S(len)}, n), line = Output("FORCAST", {S(x), S(len)}, n);
      const Series covar = Output("COVAR", {S(x), S(y), S(len)}, n);
      for (int64_t i = 6; i < n; ++i) {
        const int64_t m = i == at && !tolerated ? 6 : 5, lo = i - m + 1;
        const double d = DevSq(x, lo, i), c = Cov(x, y, lo, i);
        ASSERT_NEAR(devsq[i], d, 1e-9 * d) << "bar " << i;
        ASSERT_NEAR(varp[i], d / len[i], 1e-9 * d) << "bar " << i;
        ASSERT_NEAR(covar[i], c, 1e-9 * std::fabs(c) + 1e-12) << "bar " << i;
        // The regressions take one length for all bars when all are within tolerance.
        const double b = Slope(x, lo, i), f = static_cast<double>(Mean(x, lo, i)) + b * (m - 1) / 2.0;
        ASSERT_NEAR(slope[i], b, 1e-9 * std::fabs(b) + 1e-12) << "bar " << i;
        ASSERT_NEAR(line[i], f, 1e-9 * std::fabs(f)) << "bar " << i;
      }
    }
  }
}

// A bar's value does not depend on how many bars follow it: a terminal that extends the data
// sees the bars it already had unchanged, to the bit, whether their blocks now run in the lanes
// or one by one.
TEST(StatisticsBlockForms, LaterBarsLeaveEarlierValuesAlone) {
  std::mt19937 rng(53);
  const int n = 3000;
  const Series x = Prices(rng, n, 0), y = Prices(rng, n, 0);
  for (int m : {2, 3, 7, 64}) {
    for (const char* name : {"DEVSQ", "STD", "SLOPE", "FORCAST", "COVAR", "RELATE"}) {
      const bool pair = std::string(name) == "COVAR" || std::string(name) == "RELATE";
      auto call = [&](int bars) {
        std::vector<Arg> args = {S(Series(x.begin(), x.begin() + bars))};
        if (pair) args.push_back(S(Series(y.begin(), y.begin() + bars)));
        args.push_back(Num(m));
        return Output(name, args, bars);
      };
      const Series whole = call(n);
      // Short enough that every block goes one by one; just short of the end of a group; long.
      for (int bars : {4 * m + m - 1, 4 * m * 5 + m - 2, n - 1}) {
        SCOPED_TRACE(std::string(name) + " length " + std::to_string(m) + " bars " + std::to_string(bars));
        const Series part = call(bars);
        for (int i = 0; i < bars; ++i) ASSERT_TRUE(host::SameBits(part[i], whole[i])) << "bar " << i;
      }
    }
  }
}

// Single-bar RELATE takes the same three values at its bar as the whole series, without series
// of scratch: written NaN where a window reaches before the first valid bar or holds a NaN.
TEST(StatisticsBlockForms, SingleBarRelateAgreesWithWholeSeries) {
  std::mt19937 rng(47);
  const int n = 400;
  Series x = Prices(rng, n, 1), y = Prices(rng, n, 1);
  x[0] = N;
  y[200] = N;
  const Series whole = Output("RELATE", {S(x), S(y), Num(10)}, n);
  for (int t : {0, 5, 10, 11, 150, 205, 209, 210, 399}) {
    host::Kernel k;
    MakeKernel(k, n, Mode::Single, t);
    const Series one = CallChecked(Lib().Find("RELATE"), k, {S(x), S(y), Num(10)}).out;
    if (std::isnan(whole[t])) {
      EXPECT_TRUE(std::isnan(one[t])) << "bar " << t;
    } else {
      EXPECT_NEAR(one[t], whole[t], 1e-10) << "bar " << t;
    }
  }
}

}  // namespace
}  // namespace qorvex::test
