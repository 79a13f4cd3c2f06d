// SAR and SARTURN on bar paths whose line is worked out by hand, bar by bar.
#include <climits>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using Series = std::vector<double>;

struct HighLow {
  double high, low;
};

// Ten seed bars whose lowest low is bar 0's 10, while bar 0's high (12) is below the others' (13).
// Bar 10 touches the rising line (low 10 = line 10), bar 13 breaks it (turn down), bar 14 touches
// the falling line (high 16 = line 16), bar 16 breaks it (turn up).
const std::vector<HighLow> kTwoReversals = {
    {12, 10}, {13, 11}, {13, 11}, {13, 11}, {13, 11}, {13, 11}, {13, 11},
    {13, 11}, {13, 11}, {13, 11}, {14, 10}, {16, 14}, {15, 13}, {12, 9},
    {16, 8},  {10, 9},  {16, 12}, {17, 15}, {18, 16}};
// Bar by bar, with step 0.02 and ceiling 0.2 (EP, AF after the bar):
//  9: seed, lowest low                                           10
// 10: EP 14, AF .04: min(10, 12, 10 + .04 * (14 - 10) = 10.16)   10
// 11: EP 16, AF .06: min(14, 14, 10 + .06 * 6 = 10.36)           10.36
// 12: no new high:   min(13, 16, 10.36 + .06 * 5.64)             10.6984
// 13: turn down, EP 9, AF .02: max(12, 16, 16 + .02 * (9 - 16))  16
// 14: EP 8, AF .04:  max(16, 9, 16 + .04 * (8 - 16) = 15.68)     16
// 15: no new low:    max(10, 8, 16 - .04 * 8)                    15.68
// 16: turn up, EP 16, AF .02: min(12, 8, 15.68 + .02 * (16 - 8)) 8
// 17: EP 17, AF .04: min(15, 16, 8 + .04 * 9)                    8.36
// 18: EP 18, AF .06: min(16, 17, 8.36 + .06 * 9.64)              8.9384
const Series kTwoReversalsSar = {U,  U,     U,       U,  U,  U,     U, U,    U,     10,
                                 10, 10.36, 10.6984, 16, 16, 15.68, 8, 8.36, 8.9384};

// One seed bar: up, turn down at bar 2, turn up at bar 4.
const std::vector<HighLow> kShort = {{12, 10}, {13, 11}, {11, 8}, {10, 7}, {14, 12}, {15, 13}};
// 1: EP 13, AF .04: min(11, 12, 10.12); 2: turn down: max(11, 13, 12.9); 3: EP 7, AF .04:
// max(10, 8, 13 - .24); 4: turn up: min(12, 7, 12.9); 5: EP 15, AF .04: min(13, 14, 7.32).
const Series kShortSar = {10, 10.12, 13, 12.76, 7, 7.32};

void SetBars(host::Kernel& k, const std::vector<HighLow>& path) {
  std::vector<BarRecord> bars;
  int64_t day = 20240101;
  for (const auto& b : path) {
    bars.push_back(host::MakeBar(day++ * 1000000000LL, b.low, b.high, b.low, b.high));
  }
  k.SetBars(bars);
  k.SetWholeSeries(true).SetCurrentIndex(0);
}

struct Case {
  const char* what;
  std::string row;
  std::vector<HighLow> path;
  double n, s, m;
  Series expected;
};

void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row + ": " + c.what);
    host::Kernel k;
    SetBars(k, c.path);
    const auto r = CallChecked(Lib().Find(c.row), k, {Num(c.n), Num(c.s), Num(c.m)});
    EXPECT_TRUE(SeriesMatch(r.out, c.expected));
  }
}

TEST(Sar, FollowsTheHandCalculation) {
  RunCases({
      {"two reversals, touches without a cross", "SAR", kTwoReversals, 10, 2, 20,
       kTwoReversalsSar},
      {"one seed bar", "SAR", kShort, 1, 2, 20, kShortSar},
      // AF .1 at the start; the first new high sets it to the ceiling .05, not .2.
      {"M below S", "SAR", {{12, 10}, {14, 12}, {16, 14}}, 1, 10, 5, {10, 10.2, 10.49}},
      // A negative step makes the third candidate win at both turns, so it shows that the turn
      // down starts from the old extreme (12 + .5 * 3) and the turn up from the previous line
      // (13.5 - .5 * 11).
      {"the two reversal formulas", "SAR", {{12, 10}, {11, 9}, {20, 12}}, 1, -50, 20,
       {10, 13.5, 8}},
      {"N = 2.9 acts as 2", "SAR", {{12, 10}, {13, 9.5}, {14, 12}}, 2.9, 2, 20, {U, 9.5, 9.68}},
  });
}

TEST(Sar, WritesNothingWithoutASeedOrAScan) {
  const Series u(kShort.size(), U);
  for (double n : {6.0, 7.0, 1e300, 0.0, 0.9, -1.0, -1e300, static_cast<double>(InvalidValue)}) {
    SCOPED_TRACE(n);
    RunCases({{"SAR", "SAR", kShort, n, 2, 20, u}, {"SARTURN", "SARTURN", kShort, n, 2, 20, u}});
  }
}

TEST(SarTurn, MarksStrictLocalExtremesOfTheLine) {
  RunCases({
      {"turn down, turn up, last bar 0", "SARTURN", kShort, 1, 2, 20, {U, 0, -1, 0, 1, 0}},
      // The turn down at bar 13 is flat on one side (16, 16), so it is not marked.
      {"flat sides are not turns", "SARTURN", kTwoReversals, 10, 2, 20,
       {U, U, U, U, U, U, U, U, U, U, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {"N = barCount - 1: only the last bar", "SARTURN", kShort, 5, 2, 20, {U, U, U, U, U, 0}},
  });
}

// Hostile prices and arguments, both modes and any currentIndex: every call must keep inside its
// buffers and give the same output whatever the mode.
TEST(SarFamily, SurvivesHostileInputs) {
  const double inf = Inf;
  const std::vector<HighLow> path = {{12, 10}, {N, 9},     {inf, -inf}, {1e308, -1e308},
                                     {5, N},   {-3, -4},   {0, 0},      {1e-310, 0},
                                     {7, 6},   {-inf, inf}, {9, 8},     {10, 9}};
  const double values[] = {N,   Inf, -Inf,         1e300,        -1e300,       -3, 0, 0.5,
                           1.9, 5,   2147483647.0, 2147483648.0, -2147483649.0};
  const int indices[] = {INT_MIN, -1, 0, 7, 11, 12, INT_MAX};
  host::Kernel whole, single;
  SetBars(whole, path);
  SetBars(single, path);
  single.SetWholeSeries(false);
  int call = 0;
  for (const char* name : {"SAR", "SARTURN"}) {
    const auto& row = Lib().Find(name);
    for (double n : values) {
      for (double s : values) {
        for (double m : values) {
          SCOPED_TRACE(std::string(name) + " N=" + std::to_string(n) + " S=" + std::to_string(s) +
                       " M=" + std::to_string(m));
          const std::vector<Arg> args = {Num(n), Num(s), Num(m)};
          const Series a = CallChecked(row, whole, args).out;
          single.SetCurrentIndex(indices[call++ % std::size(indices)]);
          EXPECT_TRUE(SeriesMatch(CallChecked(row, single, args).out, a));
        }
      }
    }
  }
}

TEST(SarFamily, NoBarsReadsAndWritesNothing) {
  for (const char* name : {"SAR", "SARTURN"}) {
    SCOPED_TRACE(name);
    host::Kernel k;
    SetBars(k, kShort);
    // The bars stay present: only the count says there are none.
    for (int count : {0, -5, INT_MIN}) {
      k.SetBarCount(count);
      CallChecked(Lib().Find(name), k, {Num(1), Num(2), Num(20)});  // the guards catch any write
    }
  }
}

}  // namespace
}  // namespace qorvex::test
