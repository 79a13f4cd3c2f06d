// The fast cost queries against their plain forms (tests/cost_oracle.h) on random markets: random
// walks with flat stretches, NaN and infinity runs, closes beyond the bar's range, share counts
// that change, vanish, are not numbers or make the turnover exactly 1 or above it, and window
// lengths from 1 to past the bar count, in both evaluation modes.
#include <random>
#include <string>

#include "tests/cost_fixtures.h"
#include "tests/cost_oracle.h"

namespace qorvex::test {
namespace {

struct Market {
  std::vector<BarRecord> bars;
  std::vector<double> floats;
  std::vector<double> price, other;  // query prices
  std::string what;
};

Market RandomMarket(std::mt19937& rng, int round) {
  std::uniform_real_distribution<double> u(0, 1);
  const auto chance = [&](double p) { return u(rng) < p; };
  static const int sizes[] = {1, 2, 3, 8, 40, 120, 300};
  const int n = sizes[round % 7];
  Market m;
  // High prices only on short series, which keeps the plain forms' grids small enough to run.
  const double base = chance(0.5) || n >= 120 ? 5 + 40 * u(rng) : 100 + 800 * u(rng);
  const double step = 0.002 + 0.03 * u(rng);
  static const double turnovers[] = {0.001, 0.02, 0.2, 0.6, 0.95};
  const double turnover = turnovers[rng() % 5];
  std::normal_distribution<double> z(0, 1);
  double price = base, shares = 1e6 / turnover;
  for (int i = 0; i < n; ++i) {
    price *= 1 + step * z(rng);
    price = std::min(std::max(price, 0.5), 950.0);
    const double open = price * (1 + step * z(rng) / 3);
    double high = std::max(open, price) * (1 + step * u(rng));
    double low = std::min(open, price) * (1 - step * u(rng));
    double close = price, volume = 1e6 * (0.2 + u(rng));
    if (chance(0.05)) close = chance(0.5) ? low : high;
    if (chance(0.02)) close = chance(0.5) ? low * 0.98 : high * 1.02;  // beyond the range
    m.bars.push_back(host::MakeBar((20200101 + i) * 1000000000LL, open, high, low, close, volume));
    if (chance(0.03)) shares *= 0.5 + u(rng);  // share capital changes
    m.floats.push_back(shares);
  }
  // Runs of one kind each: flat bars, NaN fields, share counts that fail or break the decay.
  const int runs = n < 8 ? 1 : 1 + static_cast<int>(rng() % 4);
  for (int r = 0; r < runs; ++r) {
    const int from = static_cast<int>(rng() % n);
    const int to = std::min(n, from + 1 + static_cast<int>(rng() % 6));
    const int kind = static_cast<int>(rng() % 11);
    for (int i = from; i < to; ++i) {
      BarRecord& b = m.bars[i];
      switch (kind) {
        case 0: b.low = b.high = b.close = m.bars[from].close; break;
        case 1: b.close = N; break;
        case 2: b.low = N; break;
        case 3: b.volume = N; break;
        case 4: m.floats[i] = 0; break;
        case 5: m.floats[i] = N; break;
        case 6: m.floats[i] = b.volume; break;       // turnover exactly 1
        case 7: m.floats[i] = b.volume / 1.7; break;  // above 1: holdings change sign
        case 8: b.volume = -b.volume; break;
        case 9: if (chance(0.3)) b.volume = Inf; break;
        case 10: b.high = N; break;
      }
    }
    m.what += " run" + std::to_string(kind) + "@" + std::to_string(from);
  }
  for (int i = 0; i < n; ++i) {
    const double c = IsValid(m.bars[i].close) ? m.bars[i].close : base;
    m.price.push_back(chance(0.03) ? N : c * (1 + 0.03 * z(rng)));
    m.other.push_back(chance(0.1) ? m.price.back() : c * (1 + 0.05 * z(rng)));
  }
  m.what = "market " + std::to_string(round) + ": " + std::to_string(n) + " bars, turnover " + std::to_string(turnover) + m.what;
  return m;
}

// A plain random walk around 50 with ranges of about 2 %.
std::vector<BarRecord> RandomWalk(int n, std::mt19937& rng) {
  std::normal_distribution<double> z(0, 0.01);
  std::vector<BarRecord> bars;
  double price = 50;
  for (int i = 0; i < n; ++i) {
    price *= 1 + z(rng);
    const double open = price * (1 + z(rng) / 4);
    bars.push_back(host::MakeBar((20200101 + i) * 1000000000LL, open,
                                 std::max(open, price) * 1.01, std::min(open, price) * 0.99, price,
                                 1e6 * (1 + std::fabs(z(rng)) * 50)));
  }
  return bars;
}

// Compares the library's series with the oracle's bar by bar. Where the oracle's decision lay
// within rounding of its boundary and the two differ, either branch is right and what follows may
// repeat it, so the comparison ends there. Returns the number of bars compared.
size_t Compared(const std::vector<double>& ours, const oracle::Result& o, const std::string& what) {
  for (size_t i = 0; i < ours.size(); ++i) {
    const double a = ours[i], e = o.out[i];
    bool same;
    if (host::SameBits(e, U) || host::SameBits(a, U)) {
      same = host::SameBits(a, e);
    } else if (IsNaN(e) || IsNaN(a)) {
      same = IsNaN(a) && IsNaN(e);
    } else if (!IsValid(e) || !IsValid(a)) {
      same = a == e;
    } else {
      same = std::fabs(a - e) <= o.tolerance[i] * std::fabs(e) + 1e-300;
    }
    if (same) continue;
    if (o.ambiguous[i]) return i;
    ADD_FAILURE() << what << ": bar " << i << " gives " << a << ", the plain form " << e
                  << " (tolerance " << o.tolerance[i] << ")";
    return ours.size();
  }
  return ours.size();
}

// Runs `call` on every market in both modes and compares it with `expect`; few comparisons may
// end at an ambiguous bar, or the flag would be hiding faults.
template <typename Call, typename Expect>
void CompareOnRandomMarkets(unsigned seed, int rounds, Call call, Expect expect) {
  std::mt19937 rng(seed);
  int compared = 0, endedEarly = 0, written = 0;
  for (int round = 0; round < rounds; ++round) {
    const Market m = RandomMarket(rng, round);
    host::Kernel k(m.bars);
    Identify(k, 40);
    const bool whole = round % 2 == 0;
    k.SetWholeSeries(whole).SetCurrentIndex(static_cast<int>(rng() % m.bars.size()));
    ShareHost host(m.floats);
    const oracle::Result o = expect(m, rng);
    const std::vector<double> ours = call(k, m);
    ++compared;
    const std::string what = m.what + (whole ? "" : ", single-bar mode") + o.what;
    if (Compared(ours, o, what) < ours.size()) ++endedEarly;
    for (double x : o.out) written += !host::SameBits(x, U);
  }
  EXPECT_LE(endedEarly * 20, compared) << endedEarly << " of " << compared << " ended early";
  EXPECT_GT(written, rounds * 10);
}

TEST(CostOracle, CostMatchesThePlainForm) {
  // At 100 % the plain form's level is where its running sum stops growing in the last digit,
  // which only its summation order decides; the tests below hold 100 % to the exact level.
  for (double percent : {0.0001, 10.0, 50.0, 90.0, 99.5}) {
    SCOPED_TRACE(percent);
    CompareOnRandomMarkets(
        11, 140,
        [percent](host::Kernel& k, const Market&) {
          return CallChecked(Lib().Find("COST"), k, {Num(percent)}).out;
        },
        [percent](const Market& m, std::mt19937&) {
          return oracle::Cost(m.bars, m.floats, percent);
        });
  }
}

// Markets whose holdings are never negative and never vanish into underflow: turnovers below 1
// and now and then exactly 1, closes from the low to beyond the high, flat runs, and bars the
// share test keeps out.
Market HoldingMarket(std::mt19937& rng, int round) {
  std::uniform_real_distribution<double> u(0, 1);
  static const int sizes[] = {1, 2, 3, 8, 40, 120, 300};
  const int n = sizes[round % 7];
  static const double turnovers[] = {0.0001, 0.01, 0.2, 0.6};
  const double turnover = turnovers[rng() % 4];
  std::normal_distribution<double> z(0, 1);
  Market m;
  double price = 2 + 60 * u(rng);
  for (int i = 0; i < n; ++i) {
    price = std::min(std::max(price * (1 + 0.02 * z(rng)), 0.5), 900.0);
    const double high = price * (1 + 0.02 * u(rng)), low = price * (1 - 0.02 * u(rng));
    const double volume = 1e6 * (0.2 + u(rng));
    const double pick = u(rng);
    const double close = pick < 0.05 ? low : pick < 0.1 ? high : pick < 0.12 ? high * 1.02 : price;
    m.bars.push_back(host::MakeBar((20200101 + i) * 1000000000LL, price, high, low, close, volume));
    const double kind = u(rng);
    if (kind < 0.05 && i > 0) {  // the bar before, once more
      m.bars[i] = m.bars[i - 1];
      m.bars[i].dateTime += 1000000000LL;
    }
    const double v = m.bars[i].volume;
    m.floats.push_back(kind > 0.95   ? v    // turnover exactly 1 empties the grid
                       : kind > 0.93 ? 0
                       : kind > 0.92 ? N
                                     : v / (turnover * (0.5 + u(rng))));
  }
  m.what = "market " + std::to_string(round) + ": " + std::to_string(n) + " bars, turnover " +
           std::to_string(turnover);
  return m;
}

// COST's plain grid over the market's bars; no level at all when they fail its guard.
oracle::Grid CostGridOf(const Market& m) {
  const oracle::Range r = oracle::RangeOf(m.bars, 0, static_cast<int>(m.bars.size()) - 1);
  if (!oracle::WithinGuard(r, 1000)) return oracle::Grid(100, 0, -1);
  return oracle::Grid(100, RoundToInt(r.lo * 100) + 1, RoundToInt(r.hi * 100) + 1);
}

// COST(100) is the price of the highest level holding anything (or of the first level while all
// are empty, or 0 before any bar is fed): the running sum reaches all holdings there and nowhere
// before, whatever the rounding. Percentages just below 100 reach a level at or below it.
TEST(CostOracle, CostAt100IsTheHighestLevelHoldingAnything) {
  std::mt19937 rng(17);
  for (int round = 0; round < 140; ++round) {
    const Market m = HoldingMarket(rng, round);
    const int n = static_cast<int>(m.bars.size());
    oracle::Grid g = CostGridOf(m);
    const double loP = g.lowLevel / 100.0, hiP = g.highLevel / 100.0;
    std::vector<double> expected(static_cast<size_t>(n), 0.0);
    double r = 0;
    for (int i = 0; i < n; ++i) {
      if (m.floats[i] > 0.0001) {
        g.Spread(m.bars[i], m.floats[i], true);
        int top = g.levels - 1;
        while (top > 0 && g.holdings[top] == 0) --top;
        r = ((hiP - loP) * top) / g.levels + loP;
      }
      expected[i] = r;
    }
    host::Kernel k(m.bars);
    const bool whole = round % 2 == 0;
    k.SetWholeSeries(whole).SetCurrentIndex(static_cast<int>(rng() % m.bars.size()));
    ShareHost host(m.floats);
    const std::string what = m.what + (whole ? "" : ", single-bar mode");
    const std::vector<double> at100 = CallChecked(Lib().Find("COST"), k, {Num(100)}).out;
    ASSERT_EQ(at100, expected) << what;
    for (const double percent : {99.0, 99.9, 99.99, 99.9999}) {
      const std::vector<double> below = CallChecked(Lib().Find("COST"), k, {Num(percent)}).out;
      for (int i = 0; i < n; ++i) {
        ASSERT_LE(below[i], at100[i]) << what << ": COST(" << percent << ") at bar " << i;
      }
    }
  }
}

// On every market, negative and overflowing holdings included, COST(100) finds a level wherever
// the holdings have a finite sum: the last level leaves nothing above it.
TEST(CostOracle, CostAt100FindsALevelWheneverTheHoldingsHaveASum) {
  std::mt19937 rng(18);
  int checked = 0;
  for (int round = 0; round < 140; ++round) {
    const Market m = RandomMarket(rng, round);
    const int n = static_cast<int>(m.bars.size());
    oracle::Grid g = CostGridOf(m);
    if (g.levels == 0) continue;
    host::Kernel k(m.bars);
    const bool whole = round % 2 == 0;
    k.SetWholeSeries(whole).SetCurrentIndex(static_cast<int>(rng() % m.bars.size()));
    ShareHost host(m.floats);
    const std::vector<double> out = CallChecked(Lib().Find("COST"), k, {Num(100)}).out;
    bool fed = false;
    for (int i = 0; i < n; ++i) {
      if (m.floats[i] > 0.0001) g.Spread(m.bars[i], m.floats[i], true), fed = true;
      if (!fed || !IsValid(g.Sum(0, g.levels - 1))) continue;
      ++checked;
      EXPECT_NE(out[i], 0) << m.what << (whole ? "" : ", single-bar mode") << ": bar " << i;
    }
  }
  EXPECT_GT(checked, 5000);
}

TEST(CostOracle, CostexMatchesThePlainForm) {
  CompareOnRandomMarkets(
      12, 300,
      [](host::Kernel& k, const Market& m) {
        return CallChecked(Lib().Find("COSTEX"), k, {S(m.price), S(m.other)}).out;
      },
      [](const Market& m, std::mt19937&) {
        return oracle::Costex(m.bars, m.floats, m.price, m.other);
      });
}

TEST(CostOracle, WindowWinnersMatchThePlainForms) {
  for (const bool recent : {true, false}) {
    int64_t length = 1;
    CompareOnRandomMarkets(
        recent ? 13 : 14, recent ? 300 : 140,
        [&](host::Kernel& k, const Market& m) {
          return CallChecked(Lib().Find(recent ? "LWINNER" : "PWINNER"), k,
                             {Num(static_cast<double>(length)), S(m.price)})
              .out;
        },
        [&](const Market& m, std::mt19937& rng) {
          const int64_t n = static_cast<int64_t>(m.bars.size());
          // Short windows mostly, now and then the whole series or one bar past it.
          const int64_t pick = static_cast<int64_t>(rng() % 8);
          length = pick == 0 ? n : pick == 1 ? n + 1 : 1 + static_cast<int64_t>(rng() % std::min<int64_t>(n, 25));
          oracle::Result o = oracle::WindowWinner(m.bars, m.floats, length, m.price, recent);
          o.what = std::string(recent ? ", LWINNER" : ", PWINNER") + " N = " + std::to_string(length);
          return o;
        });
  }
}

// Many overlapping bars leave rounding in their levels' carried sums; once the last of them has
// left the window, its levels must hold exactly nothing. A window of bars without volume then
// has no holdings, and LWINNER repeats its last ratio, where left-over rounding (of either sign,
// hence several markets) would form one.
TEST(CostOracle, LevelsLeftByEveryBarHoldNothing) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<BarRecord> bars;
    for (int i = 0; i < 60; ++i) {
      const double close = 10.01 + 0.38 * u(rng);
      const double volume = i < 40 ? 1e6 * (0.3 + u(rng)) * (seed % 2 ? 1 : 1e9) : 0;
      bars.push_back(host::MakeBar((20200101 + i) * 1000000000LL, close, 10.4, 10.0, close, volume));
    }
    std::vector<double> price;
    for (const BarRecord& b : bars) price.push_back(b.close);
    host::Kernel k(bars);
    ShareHost host(std::vector<double>(bars.size(), 3e7 * (seed % 2 ? 1 : 1e9)));
    const std::vector<double> out = CallChecked(Lib().Find("LWINNER"), k, {Num(3), S(price)}).out;
    ASSERT_TRUE(IsValid(out[41])) << "seed " << seed;
    for (int i = 42; i < 60; ++i) {
      EXPECT_TRUE(host::SameBits(out[i], out[41])) << "seed " << seed << ", bar " << i << ": " << out[i];
    }
  }
}

// Five hundred bars at one turnover: the decay factor leaves its range many times over (shrinking
// by 0.99 a bar, growing by 3 and alternating in sign, growing by 1.5), so the factor is folded
// into the holdings again and again and LWINNER rebuilds its window when its oldest bars outweigh
// the newest.
TEST(CostOracle, LongDecaysFoldTheFactor) {
  for (const double turnover : {0.99, 4.0, -0.5}) {
    std::mt19937 rng(16);
    Market m;
    m.bars = RandomWalk(500, rng);
    for (const BarRecord& b : m.bars) {
      m.floats.push_back(b.volume / turnover);
      m.price.push_back(b.close);
      m.other.push_back(b.close * 1.04);
    }
    host::Kernel k(m.bars);
    ShareHost host(m.floats);
    const std::string what = "turnover " + std::to_string(turnover);
    // Nearly all bars are compared: an early end is a rare tie, not a way out.
    const auto expectMatch = [&](const char* row, const std::vector<double>& ours,
                                 const oracle::Result& o) {
      EXPECT_GE(Compared(ours, o, row + (", " + what)), 450u) << row << ", " << what;
    };
    expectMatch("COST", CallChecked(Lib().Find("COST"), k, {Num(50)}).out,
                oracle::Cost(m.bars, m.floats, 50));
    // Holdings tripling in alternating sign make the plain COSTEX a difference of two sums far
    // larger than it, which leaves it no digits to compare with.
    if (turnover != 4.0) {
      expectMatch("COSTEX", CallChecked(Lib().Find("COSTEX"), k, {S(m.price), S(m.other)}).out,
                  oracle::Costex(m.bars, m.floats, m.price, m.other));
    }
    for (const bool recent : {true, false}) {
      const char* row = recent ? "LWINNER" : "PWINNER";
      expectMatch(row, CallChecked(Lib().Find(row), k, {Num(200), S(m.price)}).out,
                  oracle::WindowWinner(m.bars, m.floats, 200, m.price, recent));
    }
  }
}

// Two bars of turnover 1e100 fold the factor (1e200) into the holdings; the third, of turnover
// exactly 1, empties them. The grid spans 10 … 99.3, so the emptying must reach levels that
// changed before the fold, not only those changed since.
TEST(CostOracle, AnEmptyingBarAfterAFoldLeavesNothingOfTheBarsBefore) {
  Market m;
  m.bars = Bars({{10.0, 10.3, 10.1, 1e100}, {50.0, 50.3, 50.1, 1e100}, {99.0, 99.3, 99.1, 1},
                 {99.0, 99.3, 99.2, 0.5}});
  m.floats = {1, 1, 1, 1};
  m.price = {10.2, 50.2, 99.15, 99.15};
  host::Kernel k(m.bars);
  ShareHost host(m.floats);
  EXPECT_EQ(Compared(CallChecked(Lib().Find("COST"), k, {Num(50)}).out,
                     oracle::Cost(m.bars, m.floats, 50), "COST"),
            4u);
  for (const bool recent : {true, false}) {
    const char* row = recent ? "LWINNER" : "PWINNER";
    EXPECT_EQ(Compared(CallChecked(Lib().Find(row), k, {Num(3), S(m.price)}).out,
                       oracle::WindowWinner(m.bars, m.floats, 3, m.price, recent), row),
              4u);
  }
}

// The benchmark's market (daily random walk between 10 and 100, turnover about 1 %): the fast
// forms choose the same level as the plain ones at every bar, with no tie to excuse a difference.
TEST(CostOracle, BenchmarkMarketChoosesTheSameLevels) {
  std::mt19937 rng(7);
  std::normal_distribution<double> step(0.0, 0.01);
  std::vector<BarRecord> bars;
  double price = 50.0;
  for (int i = 0; i < 5000; ++i) {
    price = std::min(std::max(price * (1.0 + step(rng)), 10.0), 100.0);
    const double open = price * (1.0 + step(rng) / 4);
    bars.push_back(host::MakeBar((20000101LL + i) * 1000000000LL + 150000000, open,
                                 std::max(open, price) * 1.01, std::min(open, price) * 0.99,
                                 price, 1e6 * (1.0 + std::abs(step(rng)) * 50), price * 1e6));
  }
  const auto exact = [](const std::vector<double>& ours, const oracle::Result& o, const char* row) {
    oracle::Result strict = o;
    strict.ambiguous.assign(o.ambiguous.size(), false);
    strict.tolerance.assign(o.tolerance.size(), 1e-9);
    Compared(ours, strict, row);
  };
  std::vector<double> close, upper;
  for (const BarRecord& b : bars) {
    close.push_back(b.close);
    upper.push_back(b.close * 1.05);
  }
  const std::vector<double> floats(bars.size(), 1e8);
  {
    host::Kernel k(bars);
    ShareHost host(floats);
    const oracle::Result cost = oracle::Cost(bars, floats, 50);
    const std::vector<double> ours = CallChecked(Lib().Find("COST"), k, {Num(50)}).out;
    EXPECT_EQ(ours, cost.out);  // the same level is the same price, bit for bit
    exact(CallChecked(Lib().Find("COSTEX"), k, {S(close), S(upper)}).out,
          oracle::Costex(bars, floats, close, upper), "COSTEX");
    exact(CallChecked(Lib().Find("LWINNER"), k, {Num(60), S(close)}).out,
          oracle::WindowWinner(bars, floats, 60, close, true), "LWINNER");
    Identify(k, 41);
    Environment env(k);
    exact(CallChecked(Lib().Find("WINNER"), k, {S(close)}).outs[0],
          oracle::Winner(bars, floats, close), "WINNER");
  }
  // The plain PWINNER is quadratic: its first 1,000 bars.
  bars.resize(1000);
  close.resize(1000);
  host::Kernel k(bars);
  ShareHost host(std::vector<double>(1000, 1e8));
  exact(CallChecked(Lib().Find("PWINNER"), k, {Num(60), S(close)}).out,
        oracle::WindowWinner(bars, std::vector<double>(1000, 1e8), 60, close, false), "PWINNER");
}

// After an infinite decay PWINNER's prefix is answered by the plain grid, carried from one output
// bar to the next while its bounds hold and built afresh when they widen. Here the holdings are
// all negative before the infinite volume, so they turn +inf and a ratio could still form (NaN);
// once the bounds widen to a level that held nothing, the fresh grid is NaN there and no ratio
// forms, so the earlier value is carried, as the plain form gives: a cent lower reaches the lowest
// bar's own level, half a unit higher reaches levels no bar before the infinite volume reached.
// Without a widening the ratio forms (NaN) at every bar.
TEST(CostOracle, PwinnerAfterAnInfiniteVolumeFollowsTheBoundsAsThePlainFormDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const BarSpec widening : {BarSpec{9.99, 11.00, 11.00, 1e6}, BarSpec{10.50, 12.50, 11.00, 1e6},
                                 BarSpec{11.00, 11.00, 11.00, 1e6}}) {
    const bool widens = widening.low < 11;
    SCOPED_TRACE("bar 9 from " + std::to_string(widening.low) + " to " + std::to_string(widening.high));
    std::vector<BarSpec> specs = {
        {10.00, 12.00, 11.00, 1e7},  // covers every level but the edges
        {10.01, 10.01, 10.01, 1e7},  // fills the low edge
        {11.99, 11.99, 11.99, 1e7},  // and the high one
        {11.00, 11.00, 11.00, 1e9},  // a large holding at 11
        {11.00, 11.00, 11.00, 2e7},  // turnover 2: every holding turns negative
        {11.00, 11.00, 11.00, inf},
    };
    std::vector<double> floats = {1e9, 1e9, 1e9, 1e10, 1e7, 1e8};
    for (int i = 0; i < 3; ++i) specs.push_back({11.00, 11.00, 11.00, 1e6}), floats.push_back(1e8);
    specs.push_back(widening), floats.push_back(1e8);
    for (int i = 0; i < 3; ++i) specs.push_back({11.00, 11.00, 11.00, 1e6}), floats.push_back(1e8);
    const std::vector<BarRecord> bars = Bars(specs);
    std::vector<double> price(bars.size(), 11.0);
    // Below the grid nothing is at or below, so the value of bar 4 is carried.
    for (int i = 5; i < 9 && widens; ++i) price[i] = 5.0;
    host::Kernel k(bars);
    ShareHost host(floats);
    const oracle::Result o = oracle::WindowWinner(bars, floats, 1, price, false);
    ASSERT_FALSE(IsNaN(o.out[4]));
    for (size_t i = 9; i < bars.size(); ++i) {
      ASSERT_TRUE(widens ? o.out[i] == o.out[4] : IsNaN(o.out[i])) << "bar " << i;
    }
    EXPECT_EQ(Compared(CallChecked(Lib().Find("PWINNER"), k, {Num(1), S(price)}).out, o, "PWINNER"),
              bars.size());
  }
}

TEST(CostOracle, WinnerMatchesThePlainForm) {
  CompareOnRandomMarkets(
      15, 300,
      [](host::Kernel& k, const Market& m) {
        Environment env(k);
        return CallChecked(Lib().Find("WINNER"), k, {S(m.price)}).outs[0];
      },
      [](const Market& m, std::mt19937&) { return oracle::Winner(m.bars, m.floats, m.price); });
}

}  // namespace
}  // namespace qorvex::test
