// Recursive averages: cases as (function, arguments, mode, bar, expected), single-bar calls on
// an output the host kept, and bar-by-bar evaluation against the whole series.
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {



using Series = std::vector<double>;

// Calls the row bar by bar in increasing order on one output array the host keeps, starting
// from `out`, and returns that array.
Series BarByBar(const host::Row& row, std::vector<Series> args, Series out) {
  host::Kernel k;
  MakeKernel(k, out.size(), Mode::Single);
  std::vector<void*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  for (size_t t = 0; t < out.size(); ++t) {
    k.SetCurrentIndex(int(t));
    host::Invoke(row, k.get(), out.data(), pointers);
  }
  return out;
}

// One single-bar call at t on an output whose earlier bars the host kept.
Series SingleOn(const host::Row& row, std::vector<Series> args, Series out, int t) {
  host::Kernel k;
  MakeKernel(k, out.size(), Mode::Single, t);
  std::vector<void*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  host::Invoke(row, k.get(), out.data(), pointers);
  return out;
}

Series Whole(const host::Row& row, const std::vector<Arg>& args, size_t n) {
  host::Kernel k;
  MakeKernel(k, n, Mode::Whole);
  return CallChecked(row, k, args).out;
}

Series Const(double v, size_t n) { return Series(n, v); }

constexpr Mode W = Mode::Whole;
constexpr Mode B = Mode::Single;
const Series X = {1, 2, 3, 4};

TEST(SmoothedAverage, Cases) {
  RunCases({
      {"SMA", {S(X), Num(3), Num(1)}, W, 0, {1, 4.0 / 3, 17.0 / 9, 70.0 / 27}},
      {"SMA", {S(X), Num(5), Num(5)}, W, 0, {1, N, N, N}},  // M = N is refused
      {"SMA", {S(X), Num(3), Num(0.5)}, W, 0, {1, N, N, N}},
      {"SMA", {S({N, 2, 4}), Num(2), Num(1)}, W, 0, {U, 2, 3}},
      // An unusable bar writes InvalidValue; the next usable bar restarts from its own value.
      {"SMA", {S(X), S({3, 3, N, 3}), Num(1)}, W, 0, {1, 4.0 / 3, N, 4}},
      {"SMA", {S({1, N, 3}), Num(3), Num(1)}, W, 0, {1, N, 3}},
      {"SMA", {S({N, N}), Num(3), Num(1)}, W, 0, {U, U}},
      {"SMA", {S(X), Num(3), Num(1)}, B, 0, {1, U, U, U}},
      {"SMA", {S({1, N, 3, 4}), Num(3), Num(1)}, B, 2, {U, U, 3, U}},  // restart on X[t-1]
      {"SMA", {S(X), Num(3), Num(3)}, B, 2, {U, U, U, U}},
      {"SMA", {S(X), Num(3), Num(1)}, B, 4, {U, U, U, U}},
  });
}

TEST(ExponentialAverage, Cases) {
  for (const char* name : {"EMA", "EXPMA"}) {
    RunCases({
        {name, {S(X), Num(3)}, W, 0, {1, 1.5, 2.25, 3.125}},
        {name, {S(X), Num(-1)}, W, 0, {U, U, U, U}},
        {name, {S(X), Num(-1.0000005)}, W, 0, {U, U, U, U}},
        {name, {S(X), Num(0)}, W, 0, {1, 3, 3, 5}},
        {name, {S(X), Num(0.5)}, W, 0, {1, 7.0 / 3, 29.0 / 9, 115.0 / 27}},  // not rounded
        {name, {S({1, N, 3}), Num(3)}, W, 0, {1, 1, 2}},  // a gap repeats the last average
        {name, {S({N, 2, 4}), Num(1)}, W, 0, {U, 2, 4}},
        // The period is taken from the first valid N and kept over NaN ones.
        {name, {S({1, 2, 3}), S({N, 3, N})}, W, 0, {1, 1.5, 2.25}},
        {name, {S(X), Num(3)}, B, 0, {1, U, U, U}},
        {name, {S({1, N, 3, 4}), Num(3)}, B, 1, {U, N, U, U}},
        {name, {S(X), Num(-1)}, B, 2, {U, U, U, U}},
        {name, {S({N, N, N}), Num(3)}, B, 1, {U, U, U}},
    });
  }
}

TEST(SeededAverage, Cases) {
  const Series five = {1, 2, 3, 4, 5};
  RunCases({
      {"MEMA", {S(five), Num(3)}, W, 0, {U, U, 2, 8.0 / 3, 31.0 / 9}},
      {"MEMA", {S(five), Num(3.9)}, W, 0, {U, U, 2, 8.0 / 3, 31.0 / 9}},  // truncated
      {"MEMA", {S(five), Num(0.9)}, W, 0, {U, U, U, U, U}},
      {"MEMA", {S({1, 2, 3}), Num(3)}, W, 0, {U, U, U}},  // seed ending on the last bar
      {"MEMA", {S({1, N, 3, 4, 5}), Num(3)}, W, 0, {U, U, 5.0 / 3, 22.0 / 9, 89.0 / 27}},
      {"MEMA", {S({N, 1, 2, 3, 4}), Num(2)}, W, 0, {U, U, 1.5, 2.25, 3.125}},
      // The period at the end of the seed window governs the seed.
      {"MEMA", {S(five), S({3, 3, 2, 2, 2})}, W, 0, {U, 1.5, 2.25, 3.125, 4.0625}},
      {"MEMA", {S({1, 2, 3, N, 5}), Num(2)}, W, 0, {U, 1.5, 2.25, 2.25, 3.625}},
      {"MEMA", {S(five), Num(3)}, B, 1, {U, 1, U, U, U}},
      {"MEMA", {S(five), Num(3)}, B, 0, {1, U, U, U, U}},
      {"MEMA", {S(five), Num(3)}, B, 2, {U, U, U, U, U}},  // t + c reaches the end
      {"MEMA", {S({N, N, 3, 4, 5, 6}), Num(3)}, B, 2, {U, U, 1, U, U, U}},
      {"EXPMEMA", {S(five), Num(3)}, W, 0, {U, U, 2, 3, 4}},
      {"EXPMEMA", {S({1, 2, 3}), Num(3)}, W, 0, {U, U, 2}},
      {"EXPMEMA", {S({1, 2, 3}), Num(4)}, W, 0, {U, U, U}},
      {"EXPMEMA", {S(five), Num(3)}, B, 2, {U, U, 2, U, U}},
      {"EXPMEMA", {S(five), Num(3)}, B, 1, {U, 2, U, U, U}},  // c bars from b, past t
      {"EXPMEMA", {S(five), Num(3)}, B, 3, {U, U, U, U, U}},
  });
}

TEST(DynamicAverage, Cases) {
  RunCases({
      {"DMA", {S(X), Num(0.5)}, W, 0, {1, 1.5, 2.25, 3.125}},
      {"DMA", {S(X), Num(1)}, W, 0, {1, 2, 3, 4}},
      {"DMA", {S({N, 2, 4, 6}), Num(0.5)}, W, 0, {U, 2, 3, 4.5}},
      {"DMA", {S(X), S({0.5, 0.5, N, 0.5})}, W, 0, {1, 1.5, 3, 3.5}},
      {"DMA", {S({1, 2, 4}), S({N, 0.5, 0.5})}, W, 0, {U, 2, 3}},
      {"DMA", {S({1, N, 3}), Num(0.5)}, W, 0, {1, N, N}},  // a NaN runs on until A >= 1
      {"DMA", {S({1, N, 3}), S({0.5, 0.5, 1})}, W, 0, {1, N, 3}},
      {"DMA", {S(X), Num(0.5)}, B, 0, {1, U, U, U}},
      {"DMA", {S(X), S({0.5, N, 0.5, 0.5})}, B, 1, {U, 2, U, U}},
      {"DMA", {S(X), Num(2)}, B, 3, {U, U, U, 4}},
  }, [](const char* name) -> const host::Row& { return Lib().Find(name, "220"); });
}

// Single-bar calls read out[t-1] as the host kept it.
TEST(RecursiveAverages, SingleBarReadsTheKeptOutput) {
  const Series x = {1, 2, 3}, kept = {U, 5, U};
  const size_t n = 3;
  EXPECT_TRUE(SeriesMatch(SingleOn(Lib().Find("SMA"), {x, Const(3, n), Const(1, n)}, kept, 2),
                          {U, 5, 13.0 / 3}));
  EXPECT_TRUE(SeriesMatch(SingleOn(Lib().Find("EMA"), {x, Const(3, n)}, kept, 2), {U, 5, 4}));
  EXPECT_TRUE(SeriesMatch(SingleOn(Lib().Find("DMA", "220"), {x, Const(0.5, n)}, kept, 2), {U, 5, 4}));
  // A previous output of NaN restarts EMA from X.
  EXPECT_TRUE(SeriesMatch(SingleOn(Lib().Find("EMA"), {x, Const(3, n)}, {U, N, U}, 2), {U, N, 3}));
}

// On series without gaps, bar-by-bar evaluation reproduces the whole series.
TEST(RecursiveAverages, BarByBarMatchesWholeSeries) {
  const Series x = {10, 11.5, 9, 12, 13.25, 12.5, 14, 15, 13, 16};
  const size_t n = x.size();
  const Series period = {3, 3, 4, 4.5, 2, 6, 6, 3, 2, 5};
  EXPECT_TRUE(SeriesMatch(BarByBar(Lib().Find("SMA"), {x, Const(5, n), Const(2, n)}, Const(U, n)),
                          Whole(Lib().Find("SMA"), {S(x), Num(5), Num(2)}, n)));
  EXPECT_TRUE(SeriesMatch(BarByBar(Lib().Find("SMA"), {x, period, Const(1, n)}, Const(U, n)),
                          Whole(Lib().Find("SMA"), {S(x), S(period), Num(1)}, n)));
  EXPECT_TRUE(SeriesMatch(BarByBar(Lib().Find("EMA"), {x, period}, Const(U, n)),
                          Whole(Lib().Find("EMA"), {S(x), S(period)}, n)));
  EXPECT_TRUE(SeriesMatch(BarByBar(Lib().Find("EXPMA"), {x, Const(12, n)}, Const(U, n)),
                          Whole(Lib().Find("EXPMA"), {S(x), Num(12)}, n)));
  const Series factor = {0.2, 0.3, 1, 0.5, N, 0.1, 0.9, 2, 0.4, 0.4};
  EXPECT_TRUE(SeriesMatch(BarByBar(Lib().Find("DMA", "220"), {x, factor}, Const(U, n)),
                          Whole(Lib().Find("DMA", "220"), {S(x), S(factor)}, n)));
  // With a leading gap the whole series leaves it untouched, bar by bar writes NaN there.
  const Series gap = {N, N, 3, 4, 5};
  Series expected = Whole(Lib().Find("EMA"), {S(gap), Num(3)}, 5);
  expected[0] = expected[1] = N;
  EXPECT_TRUE(SeriesMatch(BarByBar(Lib().Find("EMA"), {gap, Const(3, 5)}, Const(U, 5)), expected));
}

// Without a factor nothing is written: on the one-argument row, and when a host passes a null
// factor to the two-argument row.
TEST(DynamicAverage, MissingFactorWritesNothing) {
  RunCases({
      {"DMA", {S(X)}, W, 0, {U, U, U, U}},
      {"DMA", {S({N, 2, 3, 4})}, B, 2, {U, U, U, U}},
  }, [](const char* name) -> const host::Row& { return Lib().Find(name, "22"); });
  Series x = {1, 2, 3}, out(3, U);
  host::Kernel k;
  MakeKernel(k, 3, W);
  host::Invoke(Lib().Find("DMA", "220"), k.get(), out.data(), {x.data(), nullptr});
  EXPECT_TRUE(SeriesMatch(out, {U, U, U}));
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments (the checks of CallChecked).
TEST(RecursiveAverages, HostileInputsStayInBounds) {
  for (const char* name : {"EMA", "EXPMA", "MEMA", "EXPMEMA", "DMA"}) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, "220"));
  }
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments (the checks of CallChecked).
TEST(SmoothedAverage, HostileInputsStayInBounds) {
  for (const char* name : {"SMA"}) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, "2200"));
  }
}

}  // namespace
}  // namespace qorvex::test
