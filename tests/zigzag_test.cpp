// ZIG, PEAK, PEAKBARS, TROUGH and TROUGHBARS on price paths whose pivots are worked out by hand.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using Series = std::vector<double>;

// Checks five turning-point functions of the library against outputs written out bar by bar. Most
// tests hand a table of Case rows to RunCases, which has Run build a fresh kernel, load the closes
// and call the named function through CallChecked; SeriesMatch then compares the whole output. The
// expected arrays build on one another: PEAK and TROUGH hold a pivot value on top of the ZIG line,
// and PEAKBARS and TROUGHBARS count bars from those turns. In the arrays, U stands for a cell the
// call left unwritten and N for an invalid value.
constexpr double X = -10000;  // TROUGHBARS: a change right after another change

// Rises 8%, falls 11%, rises 14.6% to 110, then eases back: one confirmed peak (bar 4) and
// one confirmed trough (bar 7), then a falling tail from the candidate peak at bar 11.
const Series kUpDownUp = {100, 102, 104, 106, 108, 104, 100, 96, 98, 102, 106, 110, 107, 104};
// Straight lines between the pivots: 108 down to 96 takes three bars at 4 each, and 96 up to 110
// takes four at 3.5 each, hence 99.5, 103 and 106.5 where the prices read 98, 102 and 106.
const Series kUpDownUpZig = {100, 102, 104, 106, 108, 104, 100,
                              96,  99.5, 103, 106.5, 110, 107, 104};

// Two troughs (bars 2 and 6) around a peak at bar 4; the first move is exactly 5%.
const Series kTwoTroughs = {100, 95, 90, 95, 100, 95, 85, 90, 95};
// Only bar 5 departs from the prices: halfway from 100 at bar 4 to 85 at bar 6 is 92.5, not the 95
// of that bar.
const Series kTwoTroughsZig = {100, 95, 90, 95, 100, 92.5, 85, 90, 95};

// Daily bars with open = high = low = close.
void SetCloses(host::Kernel& k, const Series& closes) {
  std::vector<int64_t> dates;
  // The index is added to the day digits, so the dates are real only up to 31 bars; the longest
  // series here has 20 and ends on 20240120.
  for (size_t i = 0; i < closes.size(); ++i) dates.push_back(20240101 + static_cast<int64_t>(i));
  k.SetBars(host::DailyBars(dates, closes));
  k.SetWholeSeries(true).SetCurrentIndex(0);
}

// A new kernel per call keeps the settings of one case from reaching the next.
Series Run(const std::string& name, const Series& closes, const std::vector<Arg>& args) {
  host::Kernel k;
  SetCloses(k, closes);
  return CallChecked(Lib().Find(name), k, args).out;
}

struct Case {
  const char* what;
  std::string row;
  // Sets the number of bars even when an argument brings its own data series, which then needs one
  // value per bar.
  Series closes;
  std::vector<Arg> args;
  Series expected;
};

void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // Labels such as "M = 1" recur within a table, so the function name goes in front to tell
    // failures apart.
    SCOPED_TRACE(c.row + ": " + c.what);
    EXPECT_TRUE(SeriesMatch(Run(c.row, c.closes, c.args), c.expected));
  }
}

// The runs to the last bar cover 8 in three steps, hence the thirds. A rise of 5.5% passes 5 but
// not 5.9, so the peak kept for N = 5.9 shows that N is truncated. Where no move counts, the line
// joins the first bar to the last: 100 to 103 in four steps of 0.75.
TEST(Zig, PivotsAndSegments) {
  const double third = 8.0 / 3;
  RunCases({
      {"up-down-up, N = 5", "ZIG", kUpDownUp, {Num(3), Num(5)}, kUpDownUpZig},
      {"two troughs, first move exactly 5%", "ZIG", kTwoTroughs, {Num(3), Num(5)}, kTwoTroughsZig},
      {"peak candidate on the bar before last runs on to the last bar", "ZIG",
       {100, 103, 106, 108}, {Num(3), Num(5)}, {100, 100 + third, 100 + 2 * third, 108}},
      {"trough candidate on the bar before last runs on to the last bar", "ZIG",
       {100, 97, 94, 92}, {Num(3), Num(5)}, {100, 92 + 2 * third, 92 + third, 92}},
      {"never moves N per cent: the tail only", "ZIG", {100, 101, 102, 101, 103},
       {Num(3), Num(5)}, {100, 100.75, 101.5, 102.25, 103}},
      {"N = 5.9 acts as 5", "ZIG", {100, 105.5, 100, 100, 100}, {Num(3), Num(5.9)},
       {100, 105.5, 100, 100, 100}},
      {"N = 6 is not reached by 5.5%", "ZIG", {100, 105.5, 100, 100, 100}, {Num(3), Num(6)},
       {100, 100, 100, 100, 100}},
      {"one bar", "ZIG", {100}, {Num(3), Num(5)}, {100}},
      {"two bars", "ZIG", {100, 110}, {Num(3), Num(5)}, {100, 110}},
  });
}

// The function still writes its output here: zeros, not untouched cells. Since 0.9 is itself
// positive, the zeros it gives show that N is truncated before its sign is tested.
TEST(Zig, NonPositiveOrInvalidSourceGivesZeros) {
  const Series zeros(kUpDownUp.size(), 0.0);
  RunCases({
      {"N = 0", "ZIG", kUpDownUp, {Num(3), Num(0)}, zeros},
      {"N = 0.9 truncates to 0", "ZIG", kUpDownUp, {Num(3), Num(0.9)}, zeros},
      {"N = -5", "ZIG", kUpDownUp, {Num(3), Num(-5)}, zeros},
      {"N = NaN", "ZIG", kUpDownUp, {Num(3), Num(InvalidValue)}, zeros},
      {"no valid source value", "ZIG", {1, 2, 3}, {S({N, Inf, -Inf}), Num(5)}, {0, 0, 0}},
  });
}

TEST(Zig, SourceSelection) {
  // Fields differ per bar; with N = 50 no move counts, so the line joins the first and last.
  host::Kernel k;
  // The middle bar lies off each expected line, for instance an open of 10.5 against 12, so
  // handing back the raw field would fail.
  k.SetBars({host::MakeBar(20240102000000000, 10, 20, 5, 7),
             host::MakeBar(20240103000000000, 10.5, 21, 4.9, 7.1),
             host::MakeBar(20240104000000000, 14, 30, 3, 9)});
  k.SetWholeSeries(true);
  const auto& zig = Lib().Find("ZIG");
  struct Selection {
    const char* what;
    // The choice follows K's last value once truncated: 0 to 3 pick a price field, while 4 and 60
    // make K itself the source, so the number 4 gives a flat line at 4.
    Arg K;
    Series expected;
  } cases[] = {
      {"0: open", Num(0), {10, 12, 14}},
      {"1: high", Num(1), {20, 25, 30}},
      {"2: low", Num(2), {5, 4, 3}},
      {"3: close", Num(3), {7, 8, 9}},
      {"3.7 truncates to close", Num(3.7), {7, 8, 9}},
      {"-0.5 truncates to open", Num(-0.5), {10, 12, 14}},
      {"a series whose last bar reads 3.7 picks close", S({50, 60, 3.7}), {7, 8, 9}},
      {"4 is a series", Num(4), {4, 4, 4}},
      {"a data series", S({50, 52, 60}), {50, 55, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SeriesMatch(CallChecked(zig, k, {c.K, Num(50)}).out, c.expected));
  }
}

// The line starts at the first valid value, 100 on bar 2, and climbs 2 over three bars, or 2/3 a
// bar, because no move between them reaches 5%.
TEST(Zig, LeadingInvalidValuesStayZero) {
  RunCases({
      {"NaN and infinity lead a data series", "ZIG", Series(6, 1.0),
       {S({N, Inf, 100, 101, 99, 102}), Num(5)}, {0, 0, 100, 100 + 2.0 / 3, 100 + 4.0 / 3, 102}},
  });
}

// Before the Mth turn the output is still the ZIG line; from there on it holds the value of the
// Mth most recent turn. For M = 2 on kUpDownUp the second peak is bar 11, so bars 0 to 10 follow
// ZIG and bars 11 to 13 read 108, the peak before 110.
TEST(PeakTrough, MostRecentTurns) {
  const Series u(kUpDownUp.size(), U);
  RunCases({
      {"M = 1", "PEAK", kUpDownUp, {Num(3), Num(5), Num(1)},
       {100, 102, 104, 106, 108, 108, 108, 108, 108, 108, 108, 110, 110, 110}},
      {"M = 2", "PEAK", kUpDownUp, {Num(3), Num(5), Num(2)},
       {100, 102, 104, 106, 108, 104, 100, 96, 99.5, 103, 106.5, 108, 108, 108}},
      {"M = 2.9 acts as 2", "PEAK", kUpDownUp, {Num(3), Num(5), Num(2.9)},
       {100, 102, 104, 106, 108, 104, 100, 96, 99.5, 103, 106.5, 108, 108, 108}},
      {"M above the number of peaks keeps ZIG", "PEAK", kUpDownUp, {Num(3), Num(5), Num(3)},
       kUpDownUpZig},
      {"M = 2^31 - 1 keeps ZIG", "PEAK", kUpDownUp, {Num(3), Num(5), Num(2147483647.0)},
       kUpDownUpZig},
      {"M = 0 writes nothing", "PEAK", kUpDownUp, {Num(3), Num(5), Num(0)}, u},
      {"M = NaN writes nothing", "TROUGH", kUpDownUp, {Num(3), Num(5), Num(InvalidValue)}, u},
      {"M = 1", "PEAK", kTwoTroughs, {Num(3), Num(5), Num(1)},
       {100, 95, 90, 95, 100, 100, 100, 100, 100}},
      {"M = 1", "TROUGH", kUpDownUp, {Num(3), Num(5), Num(1)},
       {100, 102, 104, 106, 108, 104, 100, 96, 96, 96, 96, 96, 96, 96}},
      {"M = 2 keeps ZIG", "TROUGH", kUpDownUp, {Num(3), Num(5), Num(2)}, kUpDownUpZig},
      {"M = 1", "TROUGH", kTwoTroughs, {Num(3), Num(5), Num(1)},
       {100, 95, 90, 90, 90, 90, 85, 85, 85}},
      {"M = 2", "TROUGH", kTwoTroughs, {Num(3), Num(5), Num(2)},
       {100, 95, 90, 95, 100, 92.5, 90, 90, 90}},
      {"M = 2^31 - 1 keeps ZIG", "TROUGH", kTwoTroughs, {Num(3), Num(5), Num(2147483647.0)},
       kTwoTroughsZig},
  });
}

// With no usable bar after bar 0 there is no turn to find, so the ZIG output passes through.
// Invalid values after the first valid one stay invalid, unlike leading ones, which read 0.
TEST(PeakTrough, FirstWalkPastTheLastBarKeepsZig) {
  RunCases({
      {"one bar", "PEAK", {100}, {Num(3), Num(5), Num(1)}, {100}},
      {"one bar", "TROUGH", {100}, {Num(3), Num(5), Num(1)}, {100}},
      {"no valid ZIG value from bar 1 on", "PEAK", Series(4, 1.0),
       {S({100, N, N, N}), Num(5), Num(1)}, {100, N, N, N}},
      {"no valid ZIG value from bar 1 on", "TROUGH", Series(4, 1.0),
       {S({100, N, N, N}), Num(5), Num(1)}, {100, N, N, N}},
  });
}

// Bars before the Mth peak read N, which was written, as opposed to U. For M = 2 the count at bar
// 11 starts at 7, the distance back to the peak at bar 4.
TEST(PeakBars, BarsSinceTheMthPeak) {
  const Series none(kUpDownUp.size(), N);
  RunCases({
      {"M = 1", "PEAKBARS", kUpDownUp, {Num(3), Num(5), Num(1)},
       {N, N, N, N, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2}},
      {"M = 2", "PEAKBARS", kUpDownUp, {Num(3), Num(5), Num(2)},
       {N, N, N, N, N, N, N, N, N, N, N, 7, 8, 9}},
      {"M above the number of peaks", "PEAKBARS", kUpDownUp, {Num(3), Num(5), Num(3)}, none},
      {"M = 2^31 - 1", "PEAKBARS", kUpDownUp, {Num(3), Num(5), Num(2147483647.0)}, none},
      {"M = 0 writes nothing", "PEAKBARS", kUpDownUp, {Num(3), Num(5), Num(0)},
       Series(kUpDownUp.size(), U)},
      {"M = 1", "PEAKBARS", kTwoTroughs, {Num(3), Num(5), Num(1)}, {N, N, N, N, 0, 1, 2, 3, 4}},
      // The first peak is the last bar; bars before the first valid K keep PEAK's zeros.
      {"K series with leading NaN", "PEAKBARS", Series(6, 1.0),
       {S({N, N, 100, 101, 99, 102}), Num(5), Num(1)}, {0, 0, N, N, N, 0}},
      {"one bar: no peak", "PEAKBARS", {100}, {Num(3), Num(5), Num(1)}, {N}},
  });
}

// Counts from the last change in TROUGH's output. On kTwoTroughs that output is 100, 95, 90, 90,
// 90, 90, 85, 85, 85: bars 1 and 2 change right after a change and read X, bars 3 to 5 count 1 to
// 3, and bar 6 changes after equal bars and reads 0. With M = 0 the buffer keeps its equal cells,
// which count as one flat stretch.
TEST(TroughBars, CountsSinceTheTroughValueChanged) {
  RunCases({
      {"sloping line", "TROUGHBARS", {10, 11, 12, 13, 14}, {Num(3), Num(50), Num(1)},
       {0, X, X, X, X}},
      {"slope, then a flat stretch", "TROUGHBARS", kUpDownUp, {Num(3), Num(5), Num(1)},
       {0, X, X, X, X, X, X, X, 1, 2, 3, 4, 5, 6}},
      {"a change after a flat stretch reads 0", "TROUGHBARS", kTwoTroughs,
       {Num(3), Num(5), Num(1)}, {0, X, X, 1, 2, 3, 0, 1, 2}},
      {"M = 0 counts over the previous contents", "TROUGHBARS", {10, 11, 12, 13, 14},
       {Num(3), Num(50), Num(0)}, {0, 1, 2, 3, 4}},
  });
}

// Hostile prices and arguments, both modes and any currentIndex: every call must keep inside its
// buffers, leave its arguments alone, and give the same output whatever the mode.
TEST(ZigFamily, SurvivesHostileInputs) {
  // The step from 1e308 to -1e308 overflows a double, and zero or negative prices leave a
  // percentage move without a plain meaning.
  const Series prices = {N,   100, Inf, -50, 1e308, -1e308, 0, 3,    3,   2,
                         5,   N,   7,   -Inf, 8,    1e-310, 9, 10, 9, 8};
  // Infinities, 1e300 and the two values just outside the 32-bit range have no defined conversion
  // to int in C++, so the called code has to bound them first; 2147483647 is the largest that
  // fits.
  const double values[] = {N,     Inf,  -Inf,       1e300,         -1e300,        -3,  0,
                           0.5,   3,    5,          2147483647.0,  2147483648.0,  -2147483649.0};
  // With 20 bars, 19 is the last index and 20 the first one past the end.
  const int indices[] = {INT_MIN, -1, 0, 7, 19, 20, INT_MAX};
  host::Kernel whole, single;
  SetCloses(whole, prices);
  SetCloses(single, prices);
  single.SetWholeSeries(false);
  int call = 0;
  for (const char* name : {"ZIG", "PEAK", "PEAKBARS", "TROUGH", "TROUGHBARS"}) {
    const auto& row = Lib().Find(name);
    for (double K : values) {
      for (double n : values) {
        for (double m : values) {
          if (row.ArgumentCount() == 2 && m != values[0]) continue;
          std::vector<Arg> args = {Num(K), Num(n), Num(m)};
          args.resize(row.ArgumentCount());
          SCOPED_TRACE(std::string(name) + " K=" + std::to_string(K) + " N=" + std::to_string(n) +
                       " M=" + std::to_string(m));
          const Series a = CallChecked(row, whole, args).out;
          // Rotating the index on each call avoids another nested loop; for a three-argument row
          // the 13 values of m run through all seven indices for each pair of K and n.
          single.SetCurrentIndex(indices[call++ % std::size(indices)]);
          EXPECT_TRUE(SeriesMatch(CallChecked(row, single, args).out, a));
        }
      }
    }
    // The prices themselves as the K series.
    CallChecked(row, whole, {S(prices), Num(5), Num(1)});
  }
}

TEST(ZigFamily, NoBarsReadsAndWritesNothing) {
  for (const char* name : {"ZIG", "PEAK", "PEAKBARS", "TROUGH", "TROUGHBARS"}) {
    SCOPED_TRACE(name);
    host::Kernel k;
    SetCloses(k, {1, 2, 3});
    // The bars stay present: only the count says there are none.
    for (int count : {0, -5, INT_MIN}) {
      k.SetBarCount(count);
      CallChecked(Lib().Find(name), k, {Num(3), Num(5), Num(1)});  // the guards catch any write
    }
  }
}

}  // namespace
}  // namespace qorvex::test
