// Series from the kernel's own bars, the bar tests, positions and the value utilities.
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

// Six bars whose fields differ from each other so a wrong field or bar shows.
std::vector<BarRecord> SixBars() {
  // The open and close pairs give one bar each for up, down, equal, 5e-7 apart, 2e-6 apart and a
  // NaN open. High, low, volume and amount use separate number ranges that grow by 1 per bar, so
  // an expected 24 can only be the high of bar 4.
  std::vector<BarRecord> bars;
  const double opens[] = {10, 11, 12, 13, 14, N};
  const double closes[] = {11, 10, 12, 13.0000005, 14.000002, 15};
  for (int i = 0; i < 6; ++i) {
    BarRecord b = host::MakeBar((20240102 + i) * 1000000000LL + 150000000, opens[i], 20 + i,
                                5 + i, closes[i], 1000 + i, 5000 + i);
    // Set on the record afterwards, as the MakeBar call does not pass it; VOLINSTK is expected to
    // return it.
    b.openInterest = 70 + i;
    bars.push_back(b);
  }
  return bars;
}

// The unnamed namespace keeps this apart from the struct of the same name in bar_dates_test.cpp,
// whose members differ.
struct FieldCase {
  const char* name;
  Mode mode;
  int currentIndex;
  std::vector<double> expected;
};

// A negative index starts at bar 0, and index 6, one past the last bar, writes nothing. Bar 3
// shows that the tests can overlap: its close is 5e-7 above its open, so ISUP and ISEQUAL both
// give 1. At bar 4 the gap of 2e-6 exceeds the tolerance and only ISUP holds. A NaN open makes all
// three give 0.
TEST(BarFields, FieldsAndTestsRunFromTheCurrentBarInEitherMode) {
  const FieldCase cases[] = {
      {"OPEN", Mode::Whole, 0, {10, 11, 12, 13, 14, N}},
      {"OPEN", Mode::Whole, 3, {U, U, U, 13, 14, N}},
      {"OPEN", Mode::Single, 3, {U, U, U, 13, 14, N}},
      {"OPEN", Mode::Whole, -4, {10, 11, 12, 13, 14, N}},
      {"OPEN", Mode::Single, 6, {U, U, U, U, U, U}},
      {"HIGH", Mode::Whole, 4, {U, U, U, U, 24, 25}},
      {"LOW", Mode::Single, 1, {U, 6, 7, 8, 9, 10}},
      {"CLOSE", Mode::Whole, 5, {U, U, U, U, U, 15}},
      {"VOL", Mode::Whole, 2, {U, U, 1002, 1003, 1004, 1005}},
      {"AMO", Mode::Single, 0, {5000, 5001, 5002, 5003, 5004, 5005}},
      {"VOLINSTK", Mode::Single, 3, {70, 71, 72, 73, 74, 75}},
      // open 10 close 11 up; 11/10 down; equal; 5e-7 apart equal; 2e-6 apart up; NaN open
      {"ISUP", Mode::Whole, 0, {1, 0, 0, 1, 1, 0}},  // strict, no tolerance
      {"ISDOWN", Mode::Whole, 0, {0, 1, 0, 0, 0, 0}},
      {"ISEQUAL", Mode::Single, 1, {U, 0, 1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    host::Kernel k(SixBars());
    k.SetWholeSeries(c.mode == Mode::Whole).SetCurrentIndex(c.currentIndex);
    const auto r = CallChecked(Lib().Find(c.name), k, {});
    EXPECT_TRUE(SeriesMatch(r.out, c.expected)) << c.name << " at " << c.currentIndex;
  }
}

TEST(BarFields, AliasesGiveTheSameSeries) {
  const std::pair<const char*, const char*> aliases[] = {
      {"O", "OPEN"},  {"H", "HIGH"},         {"L", "LOW"},        {"C", "CLOSE"},
      {"V", "VOL"},   {"ZST_PRICE", "CLOSE"}, {"ZST_VOLUME", "VOL"}, {"Amount", "AMO"},
  };
  for (const auto& [alias, name] : aliases) {
    // Both rows run on the same kernel, so mode and index cannot account for a difference.
    host::Kernel k(SixBars());
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(alias), k, {}).out,
                            CallChecked(Lib().Find(name), k, {}).out))
        << alias;
  }
}

// Like FieldCase, with an argument series whose length also sets the number of bars.
struct SeriesCase {
  const char* name;
  std::vector<double> x;
  Mode mode;
  int currentIndex;
  std::vector<double> expected;
};

TEST(BarFields, OneArgumentUtilities) {
  // HN and LN skip values that are not finite: the Inf at bar 2 gets no output and does not become
  // the highest, so the 5 after it gives 0. CONST spreads the last finite value over all bars, or
  // 0 if there is none. REVERSE follows the mode, leaves a bar alone for NaN and negates an
  // infinity.
  const SeriesCase cases[] = {
      // Bars since the highest so far: an equal later value does not reset the count.
      {"HN", {N, 3, 5, 5, 4, 6}, Mode::Whole, 0, {U, 0, 0, 1, 2, 0}},
      {"HN", {N, 3, Inf, 5, 4, 6}, Mode::Single, 3, {U, 0, U, 0, 1, 0}},
      {"HN", {N, N, N}, Mode::Whole, 0, {U, U, U}},
      {"LN", {4, 2, 2, 3}, Mode::Whole, 0, {0, 0, 1, 2}},
      {"LN", {4, N, 1, 3}, Mode::Whole, 0, {0, U, 0, 1}},
      {"CONST", {1, 2, N}, Mode::Single, 0, {2, 2, 2}},
      {"CONST", {1, 2, -Inf}, Mode::Whole, 0, {2, 2, 2}},
      {"CONST", {N, Inf, N}, Mode::Whole, 0, {0, 0, 0}},
      {"ISNULL", {Inf, 0, N, -3}, Mode::Single, 2, {1, 0, 1, 0}},
      {"REVERSE", {1, -2, N, Inf}, Mode::Whole, 0, {-1, 2, U, -Inf}},
      {"REVERSE", {1, -2, N, Inf}, Mode::Single, 1, {U, 2, U, U}},
      {"REVERSE", {1, -2, N, Inf}, Mode::Single, 2, {U, U, U, U}},
      {"REVERSE", {1, -2}, Mode::Single, 9, {U, U}},
  };
  for (const auto& c : cases) {
    host::Kernel k;
    MakeKernel(k, c.x.size(), c.mode, c.currentIndex);
    // LN is looked up by category as well as name, to get the row that counts bars since the
    // lowest value: 4, 2, 2, 3 gives 0, 0, 1, 2. The std::string makes this a comparison of text,
    // not of pointers.
    const auto& row = std::string(c.name) == "LN" ? Lib().FindIn("LN", "行情函数")
                                                  : Lib().Find(c.name);
    const auto r = CallChecked(row, k, {S(c.x)});
    EXPECT_TRUE(SeriesMatch(r.out, c.expected)) << c.name;
  }
}

TEST(BarFields, ReverseFlipsTheSignOfZero) {
  host::Kernel k;
  MakeKernel(k, 1, Mode::Whole);
  const auto r = CallChecked(Lib().Find("REVERSE"), k, {S({0.0})});
  // -0.0 equals 0.0 in a comparison, so only the sign bit tells them apart. Computing 0 - x would
  // give +0.0 and fail here.
  EXPECT_TRUE(std::signbit(r.out[0]));
}

// BARPOS counts from 1 and follows the mode, so index -1 in single-bar mode writes nothing. The
// other rows fill every bar whatever the index; CURRBARSCOUNT counts down to 1 at the last bar.
TEST(BarFields, PositionsAndConstants) {
  const FieldCase cases[] = {
      {"DRAWNULL", Mode::Single, 1, {N, N, N}},
      {"NODRAW", Mode::Whole, 0, {N, N, N}},
      {"DATACOUNT", Mode::Single, 1, {3, 3, 3}},
      {"BARPOS", Mode::Whole, 2, {1, 2, 3}},
      {"BARPOS", Mode::Single, 1, {U, 2, U}},
      {"BARPOS", Mode::Single, -1, {U, U, U}},
      {"CURRBARSCOUNT", Mode::Single, 0, {3, 2, 1}},
      {"ISLASTBAR", Mode::Single, 0, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    host::Kernel k;
    MakeKernel(k, 3, c.mode, c.currentIndex);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(c.name), k, {}).out, c.expected)) << c.name;
  }
  // With a single bar the first is also the last, so it must give 1.
  host::Kernel one;
  MakeKernel(one, 1, Mode::Whole);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("ISLASTBAR"), one, {}).out, {1}));
}

}  // namespace
}  // namespace qorvex::test
