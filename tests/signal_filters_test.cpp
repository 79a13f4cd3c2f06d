// Signal filters and intraday positions through the registered rows, as tables of cases.
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {


std::vector<double> CallRow(const char* name, host::Kernel& k, const std::vector<Arg>& args) {
  return CallChecked(Lib().Find(name), k, args).out;
}


constexpr Mode W = Mode::Whole, B = Mode::Single;
const std::vector<double> kSignals{1, 1, 1, 1, 0, 1};

TEST(SignalFilters, KeepOneSignalOfACluster) {
  for (Mode mode : {W, B}) {  // both compute the whole series in either mode
    RunCases({
        {"FILTER", {S(kSignals), Num(2)}, mode, 3, {1, 0, 0, 1, 0, 0}},
        {"FILTERX", {S(kSignals), Num(2)}, mode, 3, {0, 0, 1, 0, 0, 1}},
    });
  }
  RunCases({
      // Without a period the holding pattern is copied from the first valid bar on; NaN and
      // values within the tolerance do not hold.
      {"FILTER", {S({N, 0.5, 0, 1e-7, -2, N}), Num(0)}, W, 0, {U, 1, 0, 0, 1, 0}},
      {"FILTERX", {S({N, 0.5, 0, 1e-7, -2}), Num(0)}, W, 0, {0, 1, 0, 0, 1}},
      // The period is read at the signal bar, and blanking stops at the ends of the series.
      {"FILTER", {S({1, 1, 1, 1, 1}), S({1, 9, 0, 5, 0})}, W, 0, {1, 0, 1, 1, 0}},
      {"FILTER", {S({0, 0, 1, 1}), Num(10)}, W, 0, {0, 0, 1, 0}},
      {"FILTERX", {S({1, 1, 0, 1}), Num(10)}, W, 0, {0, 0, 0, 1}},
      {"FILTERX", {S({1, 1, 1, 1, 1}), S({0, 5, 0, 9, 1})}, W, 0, {0, 1, 1, 0, 1}},
      // Periods that are NaN, infinite or wrap below 1 blank nothing.
      {"FILTER", {S({1, 1, 1}), S({N, Inf, 3e9})}, W, 0, {1, 1, 1}},
      {"FILTERX", {S({1, 1, 1}), S({N, Inf, 3e9})}, W, 0, {1, 1, 1}},
  });
}

TEST(SignalFilters, PairOpensAndCloses) {
  const std::vector<double> open{1, 1, 0, 0, 1}, close{0, 1, 1, 0, 0};
  RunCases({
      {"TFILTER", {S(open), S(close), Num(0)}, W, 0, {2, 1, 0, 0, 2}},
      {"TFILTER", {S(open), S(close), Num(1)}, B, 0, {2, 0, 0, 0, 2}},
      {"TFILTER", {S(open), S(close), Num(2)}, W, 0, {0, 1, 0, 0, 0}},
      // A close on the bar where an open is accepted is not considered.
      {"TFILTER", {S({1, 0, 0}), S({1, 1, 1}), Num(0)}, W, 0, {2, 1, 0}},
      // The mode is read at bar 0 only, rounded.
      {"TFILTER", {S(open), S(close), S({0.6, 0, 0, 0, 0})}, W, 0, {2, 0, 0, 0, 2}},
      {"TFILTER", {S(open), S(close), Num(3)}, W, 0, {U, U, U, U, U}},
      {"TFILTER", {S(open), S(close), Num(-1)}, W, 0, {U, U, U, U, U}},
      {"TFILTER", {S(open), S(close), S({N, 0, 0, 0, 0})}, W, 0, {U, U, U, U, U}},
  });
}

TEST(SignalFilters, OpenInterval) {
  RunCases({
      {"RANGE",
       {S({5, 6, 10, 7, N, 7, Inf}), S({5, 5, 5, N, 5, 5, 5}), S({10, 10, 10, 9, 9, 7, Inf})},
       W,
       0,
       {0, 1, 0, U, U, 0, 0}},
      {"RANGE", {S({6, 6, 6}), Num(5), Num(7)}, B, 1, {U, 1, U}},
      {"RANGE", {S({6, 6, 6}), Num(5), Num(7)}, B, 3, {U, U, U}},
  });
}

// Bars of two days: three on the first, three on the second.
host::Kernel& TwoDays(host::Kernel& k, Mode mode) {
  std::vector<BarRecord> bars;
  for (int64_t day : {20240102, 20240103}) {
    for (int64_t time : {93000000, 100000000, 150000000}) {
      bars.push_back(host::MakeBar(day * 1000000000 + time, 1, 1, 1, 1));
    }
  }
  k.SetBars(bars);
  k.SetWholeSeries(mode == W).SetCurrentIndex(2);
  return k;
}

TEST(SignalFilters, PositionWithinTheDay) {
  struct DayCase {
    const char* name;
    std::vector<Arg> args;
    std::vector<double> expected;
  };
  const std::vector<double> x{1, 1, 0, 0.00005, 1, 1};
  const std::vector<DayCase> cases{
      {"BARSPOSONEDAY", {Num(0)}, {1, 2, 3, 1, 2, 3}},
      {"BARSPOSONEDAY", {Num(N)}, {1, 2, 3, 1, 2, 3}},
      {"BARSPOSONEDAY", {Num(0.00005)}, {1, 2, 3, 1, 2, 3}},
      {"BARSPOSONEDAY", {Num(1)}, {3, 2, 1, 3, 2, 1}},
      {"BARSPOSONEDAY", {S({-1, 0, 0, 0, 0, 0})}, {3, 2, 1, 3, 2, 1}},
      // 0.00005 holds for the filters but does not count here.
      {"BARSCOUNTONEDAY", {S(x), Num(0)}, {1, 2, 0, 0, 1, 2}},
      {"BARSCOUNTONEDAY", {S(x), Num(1)}, {2, 1, 0, 0, 2, 1}},
      {"BARSCOUNTONEDAY", {S({N, 0, 1, 1, N, 1}), Num(0)}, {0, 0, 1, 1, 0, 2}},
      {"BARSCOUNTONEDAY", {S({1, 0, 1, N, 1, 0}), Num(2)}, {2, 0, 1, 0, 1, 0}},
  };
  for (Mode mode : {W, B}) {
    for (const DayCase& c : cases) {
      SCOPED_TRACE(c.name);
      host::Kernel k;
      EXPECT_TRUE(SeriesMatch(CallRow(c.name, TwoDays(k, mode), c.args), c.expected));
    }
  }
}

TEST(SignalFilters, NoBarsNothingWritten) {
  for (const char* name :
       {"FILTER", "FILTERX", "TFILTER", "BARSCOUNTONEDAY", "BARSPOSONEDAY", "RANGE"}) {
    SCOPED_TRACE(name);
    host::Kernel k;
    MakeKernel(k, 4, W).SetBarCount(0);  // bars exist, but none is counted
    EXPECT_TRUE(CallRow(name, k, {S({}), S({}), Num(0)}).empty());
  }
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments.
TEST(SignalFilters, HostileInputsStayInBounds) {
  const std::pair<const char*, const char*> rows[] = {
      {"FILTER", "220"}, {"FILTERX", "220"}, {"TFILTER", "2220"},
       {"BARSCOUNTONEDAY", "220"}, {"BARSPOSONEDAY", "20"}, {"RANGE", "2222"}};
  for (const auto& [name, signature] : rows) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, signature));
  }
}

}  // namespace
}  // namespace qorvex::test
