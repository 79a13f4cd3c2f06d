// The queries on the cost distribution and the turnover recurrences, on bar sets small enough to
// work out level by level.
#include <algorithm>

#include "tests/cost_fixtures.h"

namespace qorvex::test {
namespace {

// LWINNER grids on 10.00 … 10.08 run over levels 1001 … 1007:
//  kWide (close 10.04): peak 3, holdings 0 100 200 300 200 100 0 (sum 900);
//  kLowClose (close at 10.00): peak 1, holdings 0 900 720 540 360 180 0 (sum 2700);
//  kFlat (10.04 alone): rounds to levels 1005 … 1003, no level at all.
constexpr BarSpec kWide = {10.00, 10.08, 10.04, 900};
// The peak level is (low + high + 2 × close) / 4 in whole levels, here (0 + 6 + 2 × 3) / 4 = 3.
// The triangle's height is volume over the peak's distance from the low, 900 / 3 = 300, so its sum
// is 300 × 6 / 2 = 900.
constexpr BarSpec kLowClose = {10.00, 10.08, 10.00, 900};
// With the close on the lowest level the peak is (0 + 6 + 0) / 4 = 1 and the height 900 / 1. The
// height depends on the left side alone, so the sum is 2700, three times the volume.
constexpr BarSpec kFlat = {10.04, 10.04, 10.04, 900};

// One call and its result: bars, floats, price and expected run in parallel, one element per bar,
// and U in expected means the bar must stay unwritten.
struct WindowCase {
  const char* what;
  std::vector<BarSpec> bars;
  std::vector<double> floats;
  // A double, so that cases can pass fractions, negative values and NaN.
  double length;
  std::vector<double> price;
  std::vector<double> expected;
};

void RunWindowCases(const char* row, const std::vector<WindowCase>& cases) {
  for (const WindowCase& c : cases) {
    // A new kernel and share host for each case keep one case's bars and counts out of the next.
    // The share host is not an argument of the call, so it must be declared before it.
    host::Kernel k(Bars(c.bars));
    ShareHost host(c.floats);
    const auto r = CallChecked(Lib().Find(row), k, {Num(c.length), S(c.price)});
    EXPECT_TRUE(SeriesMatch(r.out, c.expected)) << row << ": " << c.what;
  }
}

TEST(Lwinner, RecentWindow) {
  // A turnover of 900 / 1e6, for cases whose ratio does not depend on the decay: one bar in the
  // window, or bars of the same shape, whose sum keeps its proportions.
  const double big = 1e6;
  // A price of 10.03 is level 2 of the grid, so kWide has 0 + 100 + 200 = 300 of 900 at or below
  // it and kLowClose 0 + 900 + 720 = 1620 of 2700. With kFlat added at turnover 0.5 these become
  // 150 of 450 + 900 = 1350. A price of 10.00 is one level below the grid: no ratio forms, and the
  // bar repeats the one before it, if there is one.
  RunWindowCases(
      "LWINNER",
      {
          {"N = 1: each bar alone", {kWide, kLowClose}, {big, big}, 1, {10.03, 10.03},
           {300.0 / 900, 1620.0 / 2700}},
          // Turnover 0.5: bar 0's triangle halves, then the flat bar adds 900 at level 3.
          {"N = 2 decays the older bar", {kWide, kFlat}, {1800, 1800}, 2, {10.03, 10.03},
           {U, 150.0 / 1350}},
          {"N truncates toward zero", {kWide, kFlat}, {1800, 1800}, 2.9, {10.03, 10.03},
           {U, 150.0 / 1350}},
          {"N = barCount: the last bar only", {kWide, kWide}, {big, big}, 2, {10.03, 10.03},
           {U, 300.0 / 900}},
          {"N > barCount", {kWide, kWide}, {big, big}, 3, {10.03, 10.03}, {U, U}},
          {"N below 1 after truncation", {kWide, kWide}, {big, big}, 0.9, {10.03, 10.03}, {U, U}},
          {"N negative", {kWide, kWide}, {big, big}, -2, {10.03, 10.03}, {U, U}},
          {"N not a number", {kWide, kWide}, {big, big}, N, {10.03, 10.03}, {U, U}},
          {"a price below the grid repeats", {kWide, kWide}, {big, big}, 1, {10.03, 10.00},
           {300.0 / 900, 300.0 / 900}},
          {"below the grid at bar 0 leaves it", {kWide, kWide}, {big, big}, 1, {10.00, 10.05},
           {U, 800.0 / 900}},
          {"a window with no level stops", {kWide, kFlat, kWide}, {big, big, big}, 1,
           {10.03, 10.03, 10.03}, {300.0 / 900, U, U}},
          {"a zero share count keeps the bar out", {kLowClose, kWide}, {0, big}, 2,
           {10.03, 10.03}, {U, 300.0 / 900}},
          // A NaN count lets the bar in, and its NaN turnover leaves no ratio to form.
          {"a NaN share count lets the bar in", {kLowClose, kWide}, {N, big}, 2, {10.03, 10.03},
           {U, U}},
      });
}

TEST(Pwinner, EarlierBars) {
  // 10.125 … 10.375 closing at 10.25: LWINNER rounds its bounds then steps (1013 … 1037, peak 12
  // of 25 levels: 13/24 at or below 10.25), PWINNER steps then rounds, ties to even
  // (1014 … 1036, peak 11 of 23 levels: 6/11).
  const BarSpec tie = {10.125, 10.375, 10.25, 1000};
  // Counted in steps of the slope, the levels hold 0 … 12 … 0, together 144, of which 78 lie at or
  // below the peak: 78 / 144 = 13 / 24.
  RunWindowCases("LWINNER", {{"bounds rounded, then stepped", {tie}, {1e6}, 1, {10.25}, {13.0 / 24}}});
  // The narrower grid holds 0 … 11 … 0, together 121, with 66 up to the peak: 66 / 121 = 6 / 11.
  // In the prefix case kFlat never stands alone, since each prefix starts at bar 0 and so takes
  // its bounds from kWide.
  RunWindowCases(
      "PWINNER",
      {
          {"bounds stepped, then rounded", {tie}, {1e6}, 1, {10.25}, {6.0 / 11}},
          // Bar i covers bars 0 … i − 1: bar 1 sees kWide alone, bar 2 adds kFlat after decay.
          {"the prefix ends at bar i − N + 1", {kWide, kFlat, kLowClose}, {1800, 1800, 1800}, 2,
           {10.03, 10.03, 10.03}, {U, 300.0 / 900, 150.0 / 1350}},
          {"N > barCount", {kWide, kWide}, {1e6, 1e6}, 3, {10.03, 10.03}, {U, U}},
          {"N not a number", {kWide, kWide}, {1e6, 1e6}, N, {10.03, 10.03}, {U, U}},
          {"a price below the grid repeats", {kWide, kWide}, {1e6, 1e6}, 1, {10.03, 9},
           {300.0 / 900, 300.0 / 900}},
      });
}

// COSTEX's grid on kWide runs over 1001 … 1009 with holdings 0 100 200 300 225 150 75 0 0:
// between 10.02 and 10.06 lie levels 1003 … 1006.
TEST(Costex, AverageCostBetweenTwoPrices) {
  // The average is the difference of two running sums, so the lower price's own level, 1002, drops
  // out while the upper one's, 1006, counts: 200 + 300 + 225 + 150 = 875.
  const double between = (10.03 * 200 + 10.04 * 300 + 10.05 * 225 + 10.06 * 150) / 875;
  struct Case {
    const char* what;
    std::vector<BarSpec> bars;
    std::vector<double> floats, a, b, expected;
  };
  // Swapping the prices flips the sign of both differences and leaves the ratio alone. Equal
  // prices make the difference 0, which repeats the previous bar, whereas a bar that fails the
  // share test is skipped without repeating.
  const std::vector<Case> cases = {
      {"two prices, then equal prices repeat", {kWide, {10.04, 10.04, 10.04, 9}}, {1e6, 1e6},
       {10.06, 10.04}, {10.02, 10.04}, {between, between}},
      {"in either order", {kWide}, {1e6}, {10.02}, {10.06}, {between}},
      {"equal prices at bar 0 leave it", {kWide, kWide}, {1e6, 1e6}, {10.04, 10.06},
       {10.04, 10.02}, {U, between}},
      {"a bar failing the share test stays unwritten", {kWide, kWide}, {1e6, 0}, {10.06, 10.06},
       {10.02, 10.02}, {between, U}},
  };
  for (const Case& c : cases) {
    host::Kernel k(Bars(c.bars));
    ShareHost host(c.floats);
    const auto r = CallChecked(Lib().Find("COSTEX"), k, {S(c.a), S(c.b)});
    EXPECT_TRUE(SeriesMatch(r.out, c.expected)) << c.what;
  }
}

// The expected value is 1 − (volume of the N bars before the current one) / shares; the current
// bar's own volume is not counted. For N = 2, bar 3 gives 1 − (200 + 300) / 1000 = 0.5.
TEST(Ppart, HoldingsOlderThanNBars) {
  const std::vector<BarSpec> bars = {
      {10, 10, 10, 100}, {10, 10, 10, 200}, {10, 10, 10, 300}, {10, 10, 10, 400}};
  struct Case {
    double n;
    std::vector<double> floats, expected;
  };
  const std::vector<double> f(4, 1000);
  // N truncates toward zero, so 3.7 acts as 3. The first N bars stay unwritten, hence N = 4 on
  // four bars writes nothing, while N = 0 subtracts nothing and gives 1 everywhere.
  const std::vector<Case> cases = {
      {2, f, {U, U, 0.7, 0.5}},
      {3.7, f, {U, U, U, 0.4}},
      {0, f, {1, 1, 1, 1}},
      {4, f, {U, U, U, U}},
      {-1, f, {U, U, U, U}},
      {N, f, {U, U, U, U}},
      {2, {1000, 1000, 1000, 0}, {U, U, 0.7, U}},
  };
  for (const Case& c : cases) {
    host::Kernel k(Bars(bars));
    ShareHost host(c.floats);
    const auto r = CallChecked(Lib().Find("PPART"), k, {Num(c.n)});
    EXPECT_TRUE(SeriesMatch(r.out, c.expected)) << "N " << c.n;
  }
}

// Three bars opening at 10, 12, 14 and closing 2 higher, turnovers 0, 0.1 and 0.2.
host::Kernel& RecurrenceBars(host::Kernel& k) {
  // The bars hold only volumes; the turnovers above follow from a share count of 1000, which the
  // tests must supply.
  k.SetBars({host::MakeBar(20240102000000000, 10, 12, 10, 12, 0),
             host::MakeBar(20240103000000000, 12, 14, 12, 14, 100),
             host::MakeBar(20240104000000000, 14, 16, 14, 16, 200)});
  return k;
}

TEST(Recurrences, TurnoverWeighted) {
  // Starting from 50, each bar takes previous × (1 − turnover) × 12 / 13 + 100 × turnover.
  const double qsdn1 = ((50 * 0.9) * 12) / 13 + 10;
  // A weighted mean with N = 2: bar 1 leaves 13 × 0.1 = 1.3 over a weight of 0.1, both shrink by
  // (1 − 0.2) × (1 − 1/2), then bar 2 adds its middle price 15 with weight 0.2. The result is 3.52
  // / 0.24, about 14.67.
  const double cost2 = (15 * 0.2 + 1.3 * 0.8 * 0.5) / (0.2 + 0.1 * 0.8 * 0.5);
  struct Case {
    const char* row;
    std::vector<Arg> args;
    std::vector<double> floats, expected;
  };
  const std::vector<double> f(3, 1000);
  // SYS_SCRD and SYS_CYF follow previous × (1 − turnover) × (1 − 1/N) + 100 × turnover with N read
  // per bar: 50 × 0.9 × 0.8 + 10 = 46, then 46 × 0.8 × 0.5 + 20 = 38.4. SYS_LJWD is the close's
  // distance from the SYS_CMA value in percent of that value.
  const std::vector<Case> cases = {
      {"SYS_QSDN", {}, f, {50, qsdn1, ((qsdn1 * 0.8) * 12) / 13 + 20}},
      {"SYS_SCRD", {S({5, 5, 2})}, f, {50, 46, 38.4}},
      {"SYS_CYF", {S({5, 5, 2})}, f, {50, 46, 38.4}},
      {"SYS_CMA", {Num(2)}, f, {11, 13, cost2}},
      {"SYS_CYC", {Num(2)}, f, {11, 13, cost2}},
      {"SYS_LJWD", {Num(2)}, f, {100.0 / 11, 100.0 / 13, ((16 - cost2) / cost2) * 100}},
      // No share test: a zero count divides as it is and the NaN carries forward.
      {"SYS_QSDN", {}, {1000, 0, 1000}, {50, N, N}},
      {"SYS_CMA", {Num(2)}, {1000, 0, 1000}, {11, N, N}},
  };
  for (const Case& c : cases) {
    host::Kernel k;
    RecurrenceBars(k);
    ShareHost host(c.floats);
    const auto r = CallChecked(Lib().Find(c.row), k, c.args);
    EXPECT_TRUE(SeriesMatch(r.out, c.expected)) << c.row;
  }
}

TEST(Recurrences, FillTheWholeSeriesInSingleBarMode) {
  host::Kernel k;
  // The current index is the middle bar, so the expected values cover bars on both sides of it.
  RecurrenceBars(k).SetWholeSeries(false).SetCurrentIndex(1);
  ShareHost host(Shares(3, 1000));
  const auto r = CallChecked(Lib().Find("SYS_SCRD"), k, {S({5, 5, 2})});
  EXPECT_TRUE(SeriesMatch(r.out, {50, 46, 38.4}));
}

// SYS_ZJQS against an independent 13-bar sum of volume / 100 (invalid volumes count as 0).
TEST(Zjqs, ThirteenBarVolumeRelatedTwiceToShares) {
  // Sixteen bars let the 13-bar window fill at bar 12 and drop old bars from bar 13 on.
  const int n = 16;
  std::vector<BarSpec> specs;
  std::vector<double> floats;
  for (int i = 0; i < n; ++i) {
    specs.push_back({10, 10, 10, i == 5 ? N : 100.0 * i + 50});
    floats.push_back(10000 + 10.0 * i);
  }
  // Equals 100 × x × f / (x + f). At bar 0 the sum 0.5 with 10000 shares gives about 50, and the
  // second pass about 4975.
  const auto transform = [](double x, double f) { return (100 - 100 / (x / f + 1)) * f; };
  std::vector<double> expected(n);
  for (int i = 0; i < n; ++i) {
    double sum = 0;
    for (int j = std::max(0, i - 12); j <= i; ++j) {
      // An invalid volume adds nothing but still takes up its place among the 13 bars. The one at
      // bar 5 is inside every later window here.
      if (IsValid(specs[j].volume)) sum += specs[j].volume / 100;
    }
    expected[i] = transform(transform(sum, floats[i]), floats[i]);
  }
  for (const char* row : {"SYS_ZJQS", "SYS_CIR"}) {
    host::Kernel k(Bars(specs));
    ShareHost host(floats);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {}).out, expected)) << row;

    // Unlike the recurrences, these rows write only the current bar in single-bar mode, yet its
    // value still needs the twelve bars before it.
    k.SetWholeSeries(false).SetCurrentIndex(14);
    std::vector<double> single(n, U);
    single[14] = expected[14];
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {}).out, single)) << row;
  }
}

// Without share data no query writes anything, and each call asked exactly once.
TEST(CostQueries, FailedShareRequestWritesNothing) {
  struct Case {
    const char* row;
    std::vector<Arg> args;
  };
  // Prices inside the grids, so that with share data the ratios would form and a stray write would
  // show.
  const Arg price = S({10.03, 10.05, 10.04});
  const std::vector<Case> cases = {
      {"COST", {Num(50)}},          {"LWINNER", {Num(1), price}}, {"PWINNER", {Num(1), price}},
      {"COSTEX", {price, S({10.01, 10.01, 10.01})}}, {"PPART", {Num(1)}},
      {"SYS_SCRD", {Num(5)}},       {"SYS_CMA", {Num(5)}},        {"SYS_LJWD", {Num(5)}},
      {"SYS_ZJQS", {}},             {"SYS_QSDN", {}},             {"SYS_ER", {}},
  };
  // Both 0 and −1 count as a failed request, although the counts offered are usable.
  for (int32_t result : {0, -1}) {
    for (const Case& c : cases) {
      host::Kernel k(Bars({kWide, kLowClose, kWide}));
      ShareHost host(Shares(3, 1000), result);
      const auto r = CallChecked(Lib().Find(c.row), k, c.args);
      EXPECT_TRUE(SeriesMatch(r.out, {U, U, U})) << c.row << " with result " << result;
      EXPECT_EQ(host.seen.size(), 1u) << c.row;
    }
  }
}

TEST(CostQueries, NoBarsNoRequest) {
  // The kernel is built with a bar and then told it has none, so the reported count must decide.
  host::Kernel k(Bars({kWide}));
  k.SetBarCount(0);
  ShareHost host({});
  for (const char* row : {"COST", "LWINNER", "PWINNER", "COSTEX", "PPART", "SYS_SCRD", "SYS_CMA",
                          "SYS_LJWD", "SYS_ZJQS", "SYS_QSDN", "SYS_ER", "WINNER"}) {
    const auto& r = Lib().Find(row);
    // Each row gets as many arguments as it declares; their values do not matter without bars.
    CallChecked(r, k, std::vector<Arg>(r.ArgumentCount(), Num(1)));
  }
  EXPECT_TRUE(host.seen.empty());
}

}  // namespace
}  // namespace qorvex::test
