/*
 * Checks the arithmetic rows against tables of known results, and RAND by its statistics, since
 * its values cannot be predicted. Tables go through RunMathCases, which settles the shared name LN
 * before the cases run. Tests that need a particular kernel or a raw result build the kernel
 * themselves and use CallChecked. The last test feeds extreme values to the rows by name and
 * compares no results.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {


// The mathematical LN, not the bars-since-lowest row of the same name.
const host::Row& RowOf(const char* name) {
  // Find throws when one name covers rows with different routines, so LN is picked by its
  // category.
  return std::string(name) == "LN" ? Lib().FindIn("LN", "内嵌函数") : Lib().Find(name);
}

// The mathematical LN shares its name with the bars-since-lowest row.
void RunMathCases(const std::vector<Case>& cases) { RunCases(cases, RowOf); }

constexpr Mode W = Mode::Whole, S1 = Mode::Single;
constexpr double Pi = std::numbers::pi, E = std::numbers::e;

// Each row of the one-argument family on known values; the trailing NaN is left untouched and
// infinities go through the function.
TEST(OneArgument, KnownValues) {
  struct Row {
    const char* name;
    std::vector<double> in, out;
  };
  // Neighbouring rows pin down easily confused rules. For -3.5, CEILING and INTPART give -3 but
  // FLOOR gives -4. ROUND sends halves away from zero, so -2.5 gives -3. SGN of 1e-9 is 1, whereas
  // SIGN treats it as 0.
  const std::vector<Row> rows{
      {"SQRT", {4, -1, Inf}, {2, N, Inf}},
      {"EXP", {1, 0, -Inf}, {E, 1, 0}},
      {"LOG", {100, 0, -1}, {2, -Inf, N}},
      {"LOG10", {1000, 1, Inf}, {3, 0, Inf}},
      {"LN", {E, 1, 0}, {1, 0, -Inf}},
      {"ABS", {-2, 3, -Inf}, {2, 3, Inf}},
      {"ACOS", {1, -1, 2}, {0, Pi, N}},
      {"ASIN", {1, 0, -2}, {Pi / 2, 0, N}},
      {"ATAN", {1, Inf, -Inf}, {Pi / 4, Pi / 2, -Pi / 2}},
      {"COS", {0, Pi, Inf}, {1, -1, N}},
      {"COSH", {0, 1, -Inf}, {1, std::cosh(1.0), Inf}},
      {"SIN", {Pi / 2, -Pi / 2, Inf}, {1, -1, N}},
      {"SINH", {0, 1, -Inf}, {0, std::sinh(1.0), -Inf}},
      {"TAN", {Pi / 4, 0, -Pi / 4}, {1, 0, -1}},
      {"TANH", {0, Inf, -Inf}, {0, 1, -1}},
      {"CEILING", {-3.5, 3.2, Inf}, {-3, 4, Inf}},
      {"FLOOR", {-3.5, 3.7, -Inf}, {-4, 3, -Inf}},
      {"INTPART", {-3.5, 3.7, 1e300}, {-3, 3, 1e300}},
      // Beyond 32 bits the integer part is taken in double precision.
      {"FRACPART", {-3.5, 3.25, 3e9 + 0.25, -3e9 - 0.5, Inf}, {-0.5, 0.25, 0.25, -0.5, N}},
      {"ROUND", {2.5, -2.5, 0.49, -0.4, 1.5}, {3, -3, 0, 0, 2}},
      {"SGN", {1e-9, -1e-9, 0, -Inf}, {1, -1, 0, -1}},
      {"SIGN", {1e-9, -2, 5, -Inf}, {0, -1, 1, -1}},
  };
  std::vector<Case> cases;
  // Each table row yields two cases. SQRT is first checked over its whole input; then in single
  // mode at bar 0, where only element 0 may change, so 2 is expected there and U everywhere else.
  for (const Row& r : rows) {
    std::vector<double> in = r.in, out = r.out;
    in.push_back(N);
    out.push_back(U);
    cases.push_back({r.name, {S(in)}, W, 0, out});
    std::vector<double> single(out.size(), U);
    single[0] = out[0];
    cases.push_back({r.name, {S(in)}, S1, 0, single});
  }
  RunMathCases(cases);
}

TEST(TwoArguments, Cases) {
  // MOD takes the sign of its first argument: -7 by 3 gives -1, and 7 by -3 gives 1. In the
  // single-mode cases the number after the mode is the current bar, so MAX at bar 1 yields 5 and
  // leaves element 0 alone.
  RunMathCases({
      {"POW", {S({2, 4, N, -8}), S({10, 0.5, 2, 1.0 / 3})}, W, 0, {1024, 2, U, N}},
      {"MOD", {S({-7, 7, 1, Inf}), S({3, -3, 0, 2})}, W, 0, {-1, 1, N, N}},
      {"FMOD", {S({5.5, 1}), S({2, Inf})}, W, 0, {1.5, 1}},
      {"MAX", {S({N, 3, 1, -Inf}), S({3, N, 2, -1})}, W, 0, {U, U, 2, -1}},
      {"MIN", {S({1, 3, Inf}), S({2, 2, 0})}, W, 0, {1, 2, 0}},
      {"MAX", {S({1, 5}), S({2, 2})}, S1, 1, {U, 5}},
      {"MAX6", {S({1, 1}), S({2, 1}), S({9, 1}), S({3, N}), S({-Inf, 1}), S({Inf, 1})}, W, 0,
       {Inf, U}},
      {"MIN6", {S({1}), S({2}), S({-9}), S({3}), S({-Inf}), S({0})}, W, 0, {-Inf}},
      {"MIN6", {S({1, 4}), S({2, 3}), S({0, 2}), S({3, 1}), S({5, 0}), S({6, 5})}, S1, 1, {U, 0}},
  });
}

// Equal values: the earliest wins, which shows in the sign of zero.
TEST(TwoArguments, EarliestOfEqualValuesWins) {
  host::Kernel k;
  MakeKernel(k, 1, Mode::Whole);
  // The two zeros compare equal, so an ordinary comparison could not tell which argument was
  // returned; signbit can.
  const double z = 0.0, nz = -0.0;
  auto first = [&](const char* name, std::vector<Arg> args) {
    return CallChecked(Lib().Find(name), k, args).out[0];
  };
  // The negative zero comes first and must survive five equal values after it.
  EXPECT_TRUE(std::signbit(first("MAX6", {S({nz}), S({z}), S({z}), S({z}), S({z}), S({z})})));
  // Here the positive zero comes first, and the negative zeros behind it must not count as
  // smaller.
  EXPECT_FALSE(std::signbit(first("MIN6", {S({z}), S({nz}), S({nz}), S({z}), S({z}), S({z})})));
  EXPECT_TRUE(std::signbit(first("MAX", {S({nz}), S({z})})));
  EXPECT_FALSE(std::signbit(first("MIN", {S({z}), S({nz})})));
}

// The digit count is cut to an integer, so 0.9 rounds to whole numbers, and counts above 2 act as
// 2: with 5, 3.14159 still gives 3.14. A count of -1 rounds to tens, taking 125 to 130.
TEST(Rounding, Round2) {
  const std::vector<double> x{2.345, -2.345, 3.14159, 125, N, 0.5};
  RunMathCases({
      {"ROUND2", {S(x), Num(2)}, W, 0, {2.35, -2.35, 3.14, 125, U, 0.5}},
      {"ROUND2", {S(x), Num(5)}, W, 0, {2.35, -2.35, 3.14, 125, U, 0.5}},
      {"ROUND2", {S(x), Num(-1)}, W, 0, {0, -0, 0, 130, U, 0}},
      {"ROUND2", {S(x), Num(0.9)}, W, 0, {2, -2, 3, 125, U, 1}},
      {"ROUND2", {S(x), Num(1)}, S1, 0, {2.3, U, U, U, U, U}},
      // The digit count is read at element 0 only.
      {"ROUND2", {S(x), S({1, N, N, N, N, N})}, W, 0, {2.3, -2.3, 3.1, 125, U, 0.5}},
      {"ROUND2", {S(x), S({N, 2, 2, 2, 2, 2})}, W, 0, {U, U, U, U, U, U}},
  });
}

// Each call builds its own kernel, so two calls share no kernel state.
std::vector<double> Draws(double bound, size_t n, Mode mode = Mode::Whole, int current = 0) {
  host::Kernel k;
  MakeKernel(k, n, mode, current);
  return CallChecked(Lib().Find("RAND"), k, {Num(bound)}).out;
}

TEST(Random, RangeAndIndependence) {
  const size_t n = 6000;
  // All three bounds must behave as 6: the sign is dropped and the fraction cut off.
  for (double bound : {6.0, -6.0, 6.9}) {
    const std::vector<double> d = Draws(bound, n);
    std::vector<int> faces(7, 0);
    int repeats = 0;
    for (size_t i = 0; i < n; ++i) {
      // This has to stop the test on a bad value, because the next line uses the draw as an index
      // into the seven counters.
      ASSERT_TRUE(d[i] >= 1 && d[i] <= 6 && d[i] == std::floor(d[i])) << d[i];
      ++faces[static_cast<int>(d[i])];
      if (i > 0 && d[i] == d[i - 1]) ++repeats;
    }
    // Each face is expected 1000 times in 6000 draws, with a standard deviation of about 29, so a
    // margin of 150 makes a chance failure very unlikely.
    for (int f = 1; f <= 6; ++f) EXPECT_NEAR(faces[f], n / 6.0, 150) << "face " << f;
    // Independent draws repeat the previous one about one time in six.
    EXPECT_NEAR(repeats, n / 6.0, 150);
  }
  // The generator continues from call to call.
  EXPECT_NE(Draws(1000, 50), Draws(1000, 50));
  // Draws span 0 … 32767 whatever the bound.
  const std::vector<double> wide = Draws(1e6, n);
  // A draw is the raw number reduced by the bound, plus 1, which puts the ceiling at 32768 even
  // for a bound of a million. The lower check shows that the range is really used.
  EXPECT_LE(*std::max_element(wide.begin(), wide.end()), 32768);
  EXPECT_GT(*std::max_element(wide.begin(), wide.end()), 30000);
}

TEST(Random, BoundsThatDrawNothing) {
  const std::vector<double> untouched(4, U);
  // 0.7 is cut to 0, which leaves no value to draw.
  EXPECT_TRUE(SeriesMatch(Draws(0.7, 4), untouched));
  EXPECT_TRUE(SeriesMatch(Draws(N, 4), untouched));
  const std::vector<double> single = Draws(3, 4, Mode::Single, 2);
  EXPECT_TRUE(host::SameBits(single[0], U) && host::SameBits(single[3], U));
  EXPECT_TRUE(single[2] >= 1 && single[2] <= 3);
  // The bound is read at the last bar.
  host::Kernel k;
  MakeKernel(k, 3, Mode::Whole);
  // The two calls mirror each other: a final 0 suppresses all draws despite the earlier fives, and
  // a final 1 makes every draw 1 despite the earlier zeros.
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("RAND"), k, {S({5, 5, 0})}).out, {U, U, U}));
  EXPECT_EQ(CallChecked(Lib().Find("RAND"), k, {S({0, 0, 1})}).out, std::vector<double>(3, 1.0));
}

TEST(Arithmetic, HostileArgumentsStayInside) {
  const std::vector<double> x{1, N, Inf, -Inf, 0, -0.0, 1e308, -2, 4.9e-324};
  // These go to the plain number arguments, while x goes to the series. 2147483648 is one more
  // than an int32_t can hold.
  const double numbers[] = {N, Inf, -Inf, 1e300, -1e300, 2147483648.0, -70000, 0, 3};
  const char* names[] = {"SQRT", "EXP",   "LOG",     "LOG10", "LN",      "ABS",     "ACOS",
                         "ASIN", "ATAN",  "COS",     "COSH",  "SIN",     "SINH",    "TAN",
                         "TANH", "POW",   "FMOD",    "MOD",   "MAX",     "MIN",     "CEILING",
                         "FLOOR", "INTPART", "SGN",  "MAX6",  "MIN6",    "FRACPART", "ROUND",
                         "ROUND2", "SIGN", "RAND"};
  for (const char* name : names) {
    const host::Row& row = RowOf(name);
    for (double v : numbers) {
      // With nine elements, 0 and 8 are the first and last bars, and -1 and 9 lie just outside.
      for (int current : {-1, 0, 8, 9}) {
        for (Mode mode : {Mode::Whole, Mode::Single}) {
          SCOPED_TRACE(row.name);
          host::Kernel k;
          MakeKernel(k, x.size(), mode, current);
          std::vector<Arg> args;
          for (size_t i = 0; i < row.ArgumentCount(); ++i) {
            // The first signature character is not an argument, hence the offset of one: a
            // signature of three characters describes two arguments. The character '0' marks a
            // number, and anything else gets the series.
            args.push_back(row.signature[i + 1] == '0' ? Num(v) : S(x));
          }
          CallChecked(row, k, args);
        }
      }
    }
    host::Kernel empty;
    MakeKernel(empty, 3, Mode::Whole).SetBarCount(0);  // bars exist, none are counted
    // Every argument is an empty series here, even where the signature asks for a number.
    CallChecked(row, empty, std::vector<Arg>(row.ArgumentCount(), S({})));
  }
}

}  // namespace
}  // namespace qorvex::test
