// Bar-distance and run counters through the registered rows, as tables of cases.
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {



constexpr Mode W = Mode::Whole, B = Mode::Single;

TEST(BarDistance, BarsSinceTheFirstValidValue) {
  RunCases({
      {"BARSCOUNT", {S({N, Inf, 3, N, 5})}, W, 0, {U, U, 0, 1, 2}},
      {"BARSCOUNT", {S({N, Inf, 3, N, 5})}, B, 4, {U, U, U, U, 2}},
      // Nothing valid before the bar: it counts from itself.
      {"BARSCOUNT", {S({N, 1, 3})}, B, 1, {U, 0, U}},
      {"BARSCOUNT", {S({N, N})}, W, 0, {U, U}},
      {"BARSCOUNT", {S({1, 1})}, B, 2, {U, U}},
  });
  std::vector<double> many(250, 250.0);
  RunCases({{"TOTALBARSCOUNT", {S(std::vector<double>(250, N))}, W, 0, many},
            {"TOTALBARSCOUNT", {S(std::vector<double>(250, N))}, B, 7, many}});
}

TEST(BarDistance, BarsSinceTheLastSignal) {
  RunCases({
      // NaN after the first valid bar is a signal; bars before the first signal are untouched.
      {"BARSLAST", {S({0, 1, 0, 0, N, 0})}, W, 0, {U, 0, 1, 2, 0, 1}},
      {"BARSLAST", {S({N, 0, 2, 0})}, W, 0, {U, U, 0, 1}},
      {"BARSLAST", {S({0, 1, 0, 0})}, B, 3, {U, U, U, 2}},
      {"BARSLAST", {S({0, 1, 0, 5})}, B, 3, {U, U, U, 0}},
      {"BARSLAST", {S({0, 0, 0})}, B, 2, {U, U, 2}},
      // The scan stops at the first valid bar, so a leading NaN is no signal.
      {"BARSLAST", {S({N, 0, 0})}, B, 2, {U, U, 2}},
  });
}

TEST(BarDistance, LengthOfTheCurrentRun) {
  const std::vector<double> x{1, 0, 1, 1};
  RunCases({{"BARSLASTCOUNT", {S(x)}, W, 0, {1, 0, 1, 2}},
            {"BARSLASTCOUNT", {S({N, 1, N, 0, -3})}, W, 0, {U, 1, 2, 0, 1}}});
  const std::vector<double> expected{1, 0, 1, 2};
  for (int t = 0; t < 4; ++t) {
    std::vector<double> one(4, U);
    one[t] = expected[t];
    RunCases({{"BARSLASTCOUNT", {S(x)}, B, t, one}});
  }
  // A run back to the first valid bar spans every bar up to t.
  RunCases({{"BARSLASTCOUNT", {S({N, 1, 1})}, B, 2, {U, U, 3}}});
}

TEST(BarDistance, BarsSinceTheFirstSignal) {
  RunCases({
      {"BARSSINCE", {S({0, 0, 1, 0, 1})}, W, 0, {U, U, 0, 1, 2}},
      {"BARSSINCE", {S({N, 0, N, 0})}, W, 0, {U, U, 0, 1}},
      {"BARSSINCE", {S({0, 0, 0})}, W, 0, {U, U, U}},
      {"BARSSINCE", {S({0, 0, 1, 0, 1})}, B, 4, {U, U, U, U, 2}},
      {"BARSSINCE", {S({0, 0, 1})}, B, 1, {U, 0, U}},
  });
}

TEST(BarDistance, BarsSinceTheFirstHoldingBarOfAWindow) {
  const std::vector<double> x{0, 1, 0, 0, 0};
  for (Mode mode : {W, B}) {  // the whole series in either mode
    RunCases({{"BARSSINCEN", {S(x), Num(3)}, mode, 2, {U, 0, 1, 2, U}}});
  }
  RunCases({
      // N is read at bar 0 only.
      {"BARSSINCEN", {S(x), S({3, 0, 0, 0, 0})}, W, 0, {U, 0, 1, 2, U}},
      {"BARSSINCEN", {S(x), Num(0)}, W, 0, {U, U, U, U, U}},
      {"BARSSINCEN", {S(x), Num(3e9)}, W, 0, {U, U, U, U, U}},
      // NaN and values within the tolerance do not hold; the first holding bar of the window wins.
      {"BARSSINCEN", {S({N, 1e-7, 2, 3, 0, 0}), Num(2)}, W, 0, {U, U, 0, 1, 1, U}},
      {"BARSSINCEN", {S({1, 0, 0, 0}), Num(1e10)}, W, 0, {0, 1, 2, 3}},
  });
}

TEST(BarDistance, NoBarsNothingWritten) {
  for (const char* name :
       {"BARSCOUNT", "TOTALBARSCOUNT", "BARSLAST", "BARSLASTCOUNT", "BARSSINCE", "BARSSINCEN"}) {
    for (Mode mode : {W, B}) {
      SCOPED_TRACE(name);
      host::Kernel k;
      MakeKernel(k, 4, mode).SetBarCount(0);  // bars exist, but none is counted
      EXPECT_TRUE(CallChecked(Lib().Find(name), k, {S({}), Num(3)}).out.empty());
    }
  }
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments.
TEST(BarDistance, HostileInputsStayInBounds) {
  const std::pair<const char*, const char*> rows[] = {
      {"BARSCOUNT", "22"}, {"TOTALBARSCOUNT", "22"}, {"BARSLAST", "22"},
       {"BARSLASTCOUNT", "22"}, {"BARSSINCE", "22"}, {"BARSSINCEN", "220"}};
  for (const auto& [name, signature] : rows) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, signature));
  }
}

}  // namespace
}  // namespace qorvex::test
