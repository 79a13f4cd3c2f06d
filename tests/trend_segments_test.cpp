// Trend segments: runs of bars moving one way, each bar taking its run's close, open, high, low
// or accumulated close.
#include <random>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

// Checks five trend-segment functions against a table worked out by hand, then against separately
// written oracles on random bars. Ohlc rows become kernel bars through Bars, CallChecked runs the
// function named in kRows, and SeriesMatch compares its output. The order of kRows ties the parts
// together: the expected vectors of SegmentCase and the choice of oracle both go by its index.
struct Ohlc {
  double open, high, low, close;
};

std::vector<BarRecord> Bars(const std::vector<Ohlc>& prices) {
  std::vector<BarRecord> bars;
  for (size_t i = 0; i < prices.size(); ++i) {
    const Ohlc& p = prices[i];
    // The date part goes up by one per bar, so bar times rise strictly in the order of the rows.
    bars.push_back(host::MakeBar((20240102 + static_cast<int64_t>(i)) * 1000000000LL + 150000000,
                                 p.open, p.high, p.low, p.close));
  }
  return bars;
}

struct SegmentCase {
  const char* what;
  std::vector<Ohlc> bars;
  // One expected value per bar, in the order of kRows; the test pairs them by index.
  std::vector<double> dclose, dopen, dhigh, dlow, dvol;
};

const char* const kRows[] = {"DCLOSE", "DOPEN", "DHIGH", "DLOW", "DVOL"};

TEST(TrendSegments, EveryBarTakesItsSegmentsValueInEitherMode) {
  // In the first case bar 0 is up because its close 10 is above its own open 9. The closes 10, 11,
  // 12 form one rising segment with DVOL (10 + 11 + 12) * 100 = 3300; the fall to 11 and 10 keeps
  // the last bar's 10 * 100 = 1000.
  const SegmentCase cases[] = {
      {"up three, then down two",
       {{9, 10, 8, 10}, {10.5, 11.5, 10, 11}, {11.5, 12.5, 11, 12}, {12.5, 13, 10.5, 11},
        {11, 11.5, 9.5, 10}},
       {12, 12, 12, 10, 10},
       {9, 9, 9, 12.5, 12.5},
       {12.5, 12.5, 12.5, 13, 13},
       {8, 8, 8, 9.5, 9.5},
       {3300, 3300, 3300, 1000, 1000}},
      {"a flat bar is not up and joins the fall",
       {{9, 11, 9, 10}, {10, 12, 10, 11}, {11, 12, 10, 11}, {11, 11, 9, 10}},
       {11, 11, 10, 10},
       {9, 9, 11, 11},
       {12, 12, 12, 12},
       {9, 9, 9, 9},
       {2100, 2100, 1000, 1000}},
      {"alternating one-bar segments keep their own values",
       {{10.5, 11, 9, 10}, {10, 12, 10, 11}, {11, 11, 9, 10}, {10, 12, 10, 11}},
       {10, 11, 10, 11},
       {10.5, 10, 11, 10},
       {11, 12, 11, 12},
       {9, 10, 9, 10},
       {1000, 1100, 1000, 1100}},
      {"rising closes accumulate",
       {{0.5, 1, 1, 1}, {1, 2, 2, 2}, {2, 3, 3, 3}},
       {3, 3, 3},
       {0.5, 0.5, 0.5},
       {3, 3, 3},
       {1, 1, 1},
       {600, 600, 600}},
      {"falling closes keep the last bar's value",
       {{2.5, 3, 3, 3}, {3, 2, 2, 2}, {2, 1, 1, 1}},
       {3, 1, 1},
       {2.5, 3, 3},
       {3, 2, 2},
       {3, 1, 1},
       {300, 100, 100}},
      {"a NaN close is not up, nor is the bar after it",
       {{9, 10.5, 9.5, 10}, {10, 11, 9, N}, {11, 12.5, 11.5, 12}},
       {10, 12, 12},
       {9, 10, 10},
       {10.5, 12.5, 12.5},
       {9.5, 9, 9},
       {1000, 1200, 1200}},
      {"a NaN inside a segment is passed over, a NaN at its last bar sticks",
       {{9, 10, 9, 10}, {10, N, 10, 11}, {11, 13, N, 12}, {12, 12, 10.5, 11}, {11, N, 9, 10}},
       {12, 12, 12, 10, 10},
       {9, 9, 9, 12, 12},
       {13, 13, 13, N, N},
       {N, N, N, 9, 9},
       {3300, 3300, 3300, 1000, 1000}},
      {"a zero reference: 0/0 is not up, 5/0 is",
       {{0, 0, 0, 0}, {0, 5, 0, 5}, {5, 6, 4, 4}},
       {0, 5, 4},
       {0, 0, 5},
       {0, 5, 6},
       {0, 0, 4},
       {0, 500, 400}},
      {"a single bar", {{9, 11, 8, 10}}, {10}, {9}, {11}, {8}, {1000}},
  };
  for (const SegmentCase& c : cases) {
    const std::vector<double>* expected[] = {&c.dclose, &c.dopen, &c.dhigh, &c.dlow, &c.dvol};
    for (size_t f = 0; f < 5; ++f) {
      for (Mode mode : {Mode::Whole, Mode::Single}) {
        SCOPED_TRACE(std::string(c.what) + ": " + kRows[f] +
                     (mode == Mode::Whole ? " whole" : " single"));
        host::Kernel k(Bars(c.bars));
        // Single mode is held to the full expected series, so neither the mode nor the current
        // index may change the result. In the one-bar case index 1 even lies past the end.
        k.SetWholeSeries(mode == Mode::Whole).SetCurrentIndex(mode == Mode::Whole ? 0 : 1);
        EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(kRows[f]), k, {}).out, *expected[f]));
      }
    }
  }
}

// The plain form: two run lengths, each run folded into place when the other direction starts or
// the series ends. Bar 0 compares with its own open.
std::vector<double> RunLengthOracle(const std::vector<BarRecord>& bars, int mode) {
  const int n = static_cast<int>(bars.size());
  auto up = [&](int i) {
    const double ref = i > 0 ? bars[i - 1].close : bars[0].open;
    // A NaN close or reference makes the comparison false, so that bar counts as not up. 0/0 is
    // NaN and also not up, while 5/0 is infinite and up.
    return (bars[i].close - ref) / ref > 0;
  };
  auto fill = [&](std::vector<double>& v, int skip, int len, int e) {
    // The fold runs backwards from the run's last bar. Comparisons with NaN are false, so a NaN
    // further back is passed over, but one at the last bar stays in b and fills the run.
    double b = v[e - skip];
    for (int i = skip + 1; i < len; ++i) {
      const double x = v[e - i];
      if (mode == 0 && x > b) b = x;
      if (mode == 1 && b > x) b = x;
      // An earlier value is added only while the total exceeds it. Rising 100, 200, 300 gives 300
      // + 200 + 100 = 600; falling 300, 200, 100 starts at 100 and adds nothing.
      if (mode == 2 && b > x) b = b + x;
    }
    for (int i = skip; i < len; ++i) v[e - i] = b;
  };
  std::vector<double> out(n);
  int u = 0, d = 0;
  for (int i = 0; i < n; ++i) {
    out[i] = mode == 0 ? bars[i].high : mode == 1 ? bars[i].low : bars[i].close * 100;
    if (up(i)) {
      ++u;
      // Bar i already belongs to the new direction, so skip 1 leaves it out and the fold covers
      // the d bars before it. A run of one bar already holds its own value.
      if (d > 1) fill(out, 1, d + 1, i);
      d = 0;
    } else {
      ++d;
      if (u > 1) fill(out, 1, u + 1, i);
      u = 0;
    }
    if (i == n - 1) {
      // No opposite bar follows the last run, so it is folded here with skip 0, which includes bar
      // i.
      if (u > 1) fill(out, 0, u, i);
      if (d > 1) fill(out, 0, d, i);
    }
  }
  return out;
}

// The plain form of DCLOSE and DOPEN: a bar of the same direction as its neighbour takes the
// neighbour's value, spreading the last close backwards and the first open forwards.
std::vector<double> SpreadOracle(const std::vector<BarRecord>& bars, bool closes) {
  const int n = static_cast<int>(bars.size());
  auto up = [&](int i) {
    const double ref = i > 0 ? bars[i - 1].close : bars[0].open;
    return (bars[i].close - ref) / ref > 0;
  };
  std::vector<double> out(n);
  if (closes) {
    // The direction of the loop matters: the neighbour's value must be final before it is copied.
    // For rising closes 10, 11, 12 the last bar sets 12 and both earlier bars take it over; opens
    // need the forward order.
    for (int i = n - 1; i >= 0; --i) {
      out[i] = bars[i].close;
      if (i < n - 1 && up(i) == up(i + 1)) out[i] = out[i + 1];
    }
  } else {
    for (int i = 0; i < n; ++i) {
      out[i] = bars[i].open;
      if (i > 0 && up(i) == up(i - 1)) out[i] = out[i - 1];
    }
  }
  return out;
}

TEST(TrendSegments, MatchThePlainFormsOnRandomBars) {
  // The fixed seed gives the same step and pick values on every run with the same library, so a
  // failing trial can be repeated.
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> step(-2, 2), pick(0, 19);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Ohlc> prices;
    double close = 50;
    const int n = 1 + trial * 3;
    for (int i = 0; i < n; ++i) {
      close += step(rng);  // zero steps make flat bars
      const double open = close - step(rng) * 0.5;
      Ohlc p{open, close + 1 + pick(rng) * 0.1, close - 1 - pick(rng) * 0.1, close};
      // Each field turns NaN about once in 20 bars. Only the stored bar changes, so the walk goes
      // on from the finite close.
      if (pick(rng) == 0) p.close = N;
      if (pick(rng) == 0) p.high = N;
      if (pick(rng) == 0) p.low = N;
      prices.push_back(p);
    }
    const std::vector<BarRecord> bars = Bars(prices);
    for (int f = 0; f < 5; ++f) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " " << kRows[f]);
      host::Kernel k(bars);
      // f - 2 turns the kRows index into the oracle's mode: DHIGH 0, DLOW 1, DVOL 2.
      const auto expected = f < 2 ? SpreadOracle(bars, f == 0) : RunLengthOracle(bars, f - 2);
      EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(kRows[f]), k, {}).out, expected));
    }
  }
}

}  // namespace
}  // namespace qorvex::test
