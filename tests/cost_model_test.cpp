// The cost distribution model seen through its consumers: the share-capital request (SYS_ER),
// the grid levels and the triangle spread (COST), the price guards, and WINNER's whole-history
// profile with the environment buffers it keeps.
#include <cstring>
#include <limits>

#include "tests/cost_fixtures.h"

namespace qorvex::test {
namespace {

TEST(ShareCapital, AsksByDateAndDividesVolume) {
  // Two bars on one day: the host is handed dates, not bar numbers.
  host::Kernel k({host::MakeBar(20240102093500000, 10, 10, 10, 10, 300),
                  host::MakeBar(20240102094000000, 10, 10, 10, 10, 600),
                  host::MakeBar(20240103150000000, 10, 10, 10, 10, 900)});
  k.SetInstrument(0, "000002").SetRequestFlag(7);
  ShareHost host({1000, 2000, 0});
  const size_t logged = Lib().Log().size();
  const auto r = CallChecked(Lib().Find("SYS_ER"), k, {});
  EXPECT_TRUE(SeriesMatch(r.out, {0.3, 0.3, Inf}));

  ASSERT_EQ(Lib().Log().size(), logged + 1);
  const host::LoggedRequest& asked = Lib().Log().back();
  EXPECT_EQ(asked.request, 103);
  EXPECT_EQ(asked.code, "000002");
  EXPECT_EQ(asked.market, 0);
  EXPECT_EQ(asked.count, 3);
  EXPECT_EQ(asked.flag, 7);
  EXPECT_TRUE(asked.extraGiven);
  ASSERT_EQ(host.seen.size(), 1u);
  EXPECT_TRUE(host.seen[0].zeroed);
  EXPECT_EQ(host.seen[0].dates, (std::vector<int32_t>{20240102, 20240102, 20240103}));
}

TEST(ShareCapital, OnlyAPositiveResultCounts) {
  host::Kernel k(Bars({{10, 10, 10, 500}, {10, 10, 10, 500}}));
  for (int32_t result : {1000, 0, -1}) {
    ShareHost host(Shares(2, 1000), result);
    const auto r = CallChecked(Lib().Find("SYS_ER"), k, {});
    EXPECT_TRUE(SeriesMatch(r.out, result > 0 ? std::vector<double>{0.5, 0.5}
                                              : std::vector<double>{U, U}))
        << "result " << result;
  }
}

// COST shows the grid: its result is ((hiP − loP) × j) / levels + loP for the first level j at
// which the cumulative holdings reach the percentage, on levels round(lo·100)+1 … round(hi·100)+1.
TEST(CostGrid, LevelsAndTriangleThroughCost) {
  // 10.00 … 10.08 closing at 10.04: levels 1001 … 1009, bar levels kL 0, kC 3, kH 7, peak 3, and
  // h = 900 / 3, so the holdings are 0 100 200 300 225 150 75 0 0 (sum 1050).
  const std::vector<BarSpec> triangle = {{10.00, 10.08, 10.04, 900}};
  const auto at = [](double lo, double hi, int j, int levels) {
    return ((hi - lo) * j) / levels + lo;
  };
  struct Case {
    const char* what;
    std::vector<BarSpec> bars;
    std::vector<double> floats;
    double percent;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"flat bar: one level, raised to the first", {{10, 10, 10, 500}}, {1000}, 50, {10.01}},
      {"triangle, 10 %: cumulative 300 >= 105 at level 2", triangle, {1e6}, 10,
       {at(10.01, 10.09, 2, 9)}},
      {"triangle, 50 %: 600 >= 525 at level 3", triangle, {1e6}, 50, {at(10.01, 10.09, 3, 9)}},
      {"triangle, 100 %: the last level holding anything", triangle, {1e6}, 100,
       {at(10.01, 10.09, 6, 9)}},
      // 1.00 … 1.06 closing at the low: levels 101 … 107, peak 1, holdings 0 100 75 50 25 0 0,
      // each weighted by the inexact 1 / (1 − 1e-4), so sums taken in different orders differ in
      // the last bit; the last level holding anything still qualifies at 100 %.
      {"one ordinary bar, 100 %", {{1.00, 1.06, 1.00, 100}}, {1e6}, 100, {at(1.01, 1.07, 4, 7)}},
      {"one ordinary bar, 99.9 %", {{1.00, 1.06, 1.00, 100}}, {1e6}, 99.9,
       {at(1.01, 1.07, 4, 7)}},
      // Peak (0 + 2 + 0) / 4 = 0 = kL: the whole volume lands on the low's level.
      {"close at the low over three levels", {{10.00, 10.03, 10.00, 900}}, {1e6}, 100,
       {at(10.01, 10.04, 0, 4)}},
      // Turnover 1 empties the grid before the second bar adds its own volume at level 4.
      {"turnover 1 empties the grid", {{10, 10, 10, 500}, {10.05, 10.05, 10.05, 1000}},
       {1000, 1000}, 1, {10.01, at(10.01, 10.06, 4, 6)}},
      // A bar whose share count fails the test is not fed and repeats the result; bar 2 decays
      // bar 0's holdings by 0.1 and the top level holding anything is its own.
      {"zero share count in the middle",
       {{10, 10, 10, 100}, {10.05, 10.05, 10.05, 100}, {10.05, 10.05, 10.05, 100}},
       {1000, 0, 1000}, 100, {10.01, 10.01, at(10.01, 10.06, 4, 6)}},
      {"NaN share count fails the test too",
       {{10, 10, 10, 100}, {10.05, 10.05, 10.05, 100}, {10.05, 10.05, 10.05, 100}},
       {1000, N, 1000}, 100, {10.01, 10.01, at(10.01, 10.06, 4, 6)}},
      {"no share count passes: 0 throughout", {{10, 10, 10, 100}, {10, 11, 10, 100}}, {0, 0}, 50,
       {0, 0}},
      {"percentage 0", triangle, {1e6}, 0, {U}},
      {"percentage 101", triangle, {1e6}, 101, {U}},
      {"percentage NaN", triangle, {1e6}, N, {U}},
  };
  for (const Case& c : cases) {
    for (const bool whole : {true, false}) {  // COST fills the whole series in either mode
      host::Kernel k(Bars(c.bars));
      k.SetWholeSeries(whole).SetCurrentIndex(0);
      ShareHost host(c.floats);
      const auto r = CallChecked(Lib().Find("COST"), k, {Num(c.percent)});
      EXPECT_TRUE(SeriesMatch(r.out, c.expected)) << c.what << (whole ? "" : ", single-bar mode");
    }
  }
}

TEST(CostGrid, PercentageIsReadAtTheLastBar) {
  host::Kernel k(Bars({{10, 10, 10, 100}, {10, 10, 10, 100}}));
  ShareHost host(Shares(2, 1000));
  const auto first = CallChecked(Lib().Find("COST"), k, {S({50, 0})});
  EXPECT_TRUE(SeriesMatch(first.out, {U, U}));
  const auto last = CallChecked(Lib().Find("COST"), k, {S({0, 50})});
  EXPECT_TRUE(SeriesMatch(last.out, {10.01, 10.01}));
}

// Each query builds its grid only when the covered prices lie within its guard; a NaN bound
// rounds to level 0 and stays bounded, an infinite one fails.
TEST(CostGrid, PriceGuards) {
  struct Case {
    const char* row;
    std::vector<Arg> args;
    double low, high;
    bool written;
  };
  const auto p = [](double x) { return S({x, x}); };
  const std::vector<Case> cases = {
      {"COST", {Num(50)}, 999.9, 1000, true},
      {"COST", {Num(50)}, 999.9, 1000.01, false},
      {"COST", {Num(50)}, -1000, -999.9, false},  // a high below 0
      {"COST", {Num(50)}, -1000.01, 10, false},  // a low beyond the guard downward
      {"COST", {Num(50)}, -1000, 10, true},
      {"LWINNER", {Num(1), p(10000)}, 9999.9, 10000, true},
      {"LWINNER", {Num(1), p(10000)}, 9999.9, 10000.01, false},
      {"PWINNER", {Num(1), p(10000)}, 9999.9, 10000, true},
      {"PWINNER", {Num(1), p(10000)}, 9999.9, 10000.01, false},
      {"COSTEX", {p(10000), p(9999.9)}, 9999.9, 10000, true},
      {"COSTEX", {p(10000), p(9999.9)}, 9999.9, 10000.01, false},
      {"WINNER", {p(50000)}, 0, 100000, true},
      {"WINNER", {p(50000)}, 0, 100000.01, false},
      {"WINNER", {p(50000)}, -100000.01, 10, false},
      {"COST", {Num(50)}, 10, Inf, false},
      {"LWINNER", {Num(1), p(10)}, -Inf, 10, false},
      {"WINNER", {p(10)}, 10, Inf, false},
  };
  for (const Case& c : cases) {
    host::Kernel k(Bars({{c.low, c.high, c.high, 1000}, {c.low, c.high, c.low, 1000}}));
    Identify(k, 1);
    Environment env(k);
    ShareHost host(Shares(2, 1e6));
    const auto r = CallChecked(Lib().Find(c.row), k, c.args);
    const auto& out = std::string(c.row) == "WINNER" ? r.outs[0] : r.out;
    const bool any = !host::SameBits(out[0], U) || !host::SameBits(out[1], U);
    EXPECT_EQ(any, c.written) << c.row << " on " << c.low << " … " << c.high;
  }
}

TEST(CostGrid, NaNAndInfinitePricesStayInsideTheBuffers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<BarSpec>> sets = {
      {{nan, 10, 10, 100}, {9, 11, 10, 100}},
      {{9, nan, 10, 100}, {9, 11, nan, 100}},
      {{9, 11, Inf, 100}, {9, 11, -Inf, nan}},
      {{11, 9, 10, 100}, {9, 11, 30, 100}},  // low above high, close beyond the range
      {{-1e300, 5, 4, 100}, {1e-300, 1e-300, 1e-300, Inf}},
  };
  for (size_t s = 0; s < sets.size(); ++s) {
    host::Kernel k(Bars(sets[s]));
    Identify(k, 2);
    Environment env(k);
    ShareHost host(Shares(2, 1000));
    const Arg price = S({nan, 1e300});
    for (const auto& [name, args] : std::vector<std::pair<const char*, std::vector<Arg>>>{
             {"COST", {Num(50)}},
             {"WINNER", {price}},
             {"LWINNER", {Num(2), price}},
             {"PWINNER", {Num(1), price}},
             {"COSTEX", {price, S({-Inf, Inf})}}}) {
      SCOPED_TRACE(std::string(name) + " on set " + std::to_string(s));
      CallChecked(Lib().Find(name), k, args);
    }
  }
}

// Two bars on whole-unit levels 10 … 14: bar 0 (10 … 14, close 12, volume 100) gives
// 0 25 50 25 0; bar 1 (flat at 11, volume 50) adds 50 at level 11: 0 75 50 25 0.
TEST(Winner, ShareAtOrBelowThePriceOnTheWholeProfile) {
  const std::vector<BarSpec> profile = {{10, 14, 12, 100}, {11, 11, 11, 50}};
  struct Case {
    std::vector<double> price;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {{12, 12}, {75.0 / 100, 125.0 / 150}},
      {{12.4, 11.6}, {75.0 / 100, 125.0 / 150}},  // prices round to their level
      {{11, 10}, {25.0 / 100, 0}},
      {{9, 15}, {0, 1}},  // below the grid nothing is held at or below; above it everything
  };
  for (const Case& c : cases) {
    host::Kernel k(Bars(profile));
    Identify(k, 3);
    Environment env(k);
    ShareHost host(Shares(2, 1000));
    const auto r = CallChecked(Lib().Find("WINNER"), k, {S(c.price)});
    EXPECT_TRUE(SeriesMatch(r.outs[0], c.expected)) << "price " << c.price[0];
  }
}

TEST(Winner, BarsWithoutARatioAndTheShareStop) {
  struct Case {
    const char* what;
    std::vector<BarSpec> bars;
    std::vector<double> floats;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"one bar writes nothing", {{10, 14, 12, 100}}, {1000}, {U}},
      {"no holdings yet: bar 0 unwritten", {{10, 14, 12, 0}, {10, 14, 12, 100}}, {1000, 1000},
       {U, 0.75}},
      {"no holdings: the previous ratio repeats",
       {{10, 14, 12, 100}, {10, 14, 12, -100}, {10, 14, 12, 100}}, {1000, 1000, 1000},
       {0.75, 0.75, 0.75}},
      {"a share count below 0.0001 stops there",
       {{10, 14, 12, 100}, {10, 14, 12, 100}, {10, 14, 12, 100}}, {1000, 0.00009, 1000},
       {0.75, U, U}},
      {"a NaN share count does not stop", {{10, 14, 12, 100}, {10, 14, 12, 100}}, {1000, N},
       {0.75, 0.75}},
  };
  for (const Case& c : cases) {
    host::Kernel k(Bars(c.bars));
    Identify(k, 4);
    Environment env(k);
    ShareHost host(c.floats);
    const auto r = CallChecked(Lib().Find("WINNER"), k, {S(std::vector<double>(c.bars.size(), 12))});
    EXPECT_TRUE(SeriesMatch(r.outs[0], c.expected)) << c.what;
  }
}

TEST(Winner, NeedsTheKernelsEnvironment) {
  host::Kernel k(Bars({{10, 14, 12, 100}, {11, 11, 11, 50}}));
  Identify(k, 5);
  ShareHost host(Shares(2, 1000));
  const auto& winner = Lib().Find("WINNER");
  EXPECT_TRUE(SeriesMatch(CallChecked(winner, k, {S({12, 12})}).outs[0], {U, U}));
  Lib().Notify(k.get(), 0);
  Lib().Notify(k.get(), 1);
  EXPECT_TRUE(SeriesMatch(CallChecked(winner, k, {S({12, 12})}).outs[0], {U, U}));
}

TEST(Winner, AllocatesBuffersMissingOrTooShort) {
  host::Kernel k(Bars({{10, 14, 12, 100}, {11, 11, 11, 50}}));
  Identify(k, 6);
  ShareHost host(Shares(400, 1000));
  const auto& winner = Lib().Find("WINNER");
  {
    Environment attachedOnly(k, false);
    EXPECT_TRUE(SeriesMatch(CallChecked(winner, k, {S({12, 12})}).outs[0], {0.75, 125.0 / 150}));
  }
  Environment env(k);  // buffers of 2 + 300
  std::vector<BarSpec> many(400, BarSpec{11, 11, 11, 50});
  many[0] = {10, 14, 12, 100};
  k.SetBars(Bars(many));
  std::vector<double> expected(400);
  for (int i = 0; i < 400; ++i) expected[i] = (75.0 + 50 * i) / (100 + 50 * i);
  EXPECT_TRUE(SeriesMatch(CallChecked(winner, k, {S(std::vector<double>(400, 12))}).outs[0],
                          expected));
}

// A failed share request leaves the counts of the last good one in place; a reset clears them,
// and with zero counts the profile stops at bar 0.
TEST(Winner, KeepsShareCountsAcrossFailedRequests) {
  host::Kernel k(Bars({{10, 14, 12, 100}, {11, 11, 11, 50}}));
  Identify(k, 7);
  Environment env(k);
  const auto& winner = Lib().Find("WINNER");
  const std::vector<double> expected = {0.75, 125.0 / 150};
  {
    ShareHost good(Shares(2, 1000));
    EXPECT_TRUE(SeriesMatch(CallChecked(winner, k, {S({12, 12})}).outs[0], expected));
  }
  ShareHost failing(Shares(2, 1000), 0);
  EXPECT_TRUE(SeriesMatch(CallChecked(winner, k, {S({12, 12})}).outs[0], expected));
  Lib().Notify(k.get(), 2, 0);
  EXPECT_TRUE(SeriesMatch(CallChecked(winner, k, {S({12, 12})}).outs[0], {U, U}));
}

}  // namespace
}  // namespace qorvex::test
