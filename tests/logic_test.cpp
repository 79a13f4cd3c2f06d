#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {



constexpr Mode W = Mode::Whole, S1 = Mode::Single;

TEST(Crossings, Cases) {
  const std::vector<double> a{1, 2, 3, 1, 3}, b{2, 2, 2, 2, 2};
  RunCases({
      // Touching and staying equal is no cross; the first bar is not written.
      {"CROSS", {S(a), S(b)}, W, 0, {U, 0, 0, 0, 1}},
      {"CROSS", {S(a), S(b)}, S1, 4, {U, U, U, U, 1}},
      {"CROSS", {S(a), S(b)}, S1, 2, {U, U, 0, U, U}},
      {"CROSS", {S(a), S(b)}, S1, 0, {0, U, U, U, U}},
      // Gaps under the 1e-6 tolerance do not count.
      {"CROSS", {S({2 - 1e-7, 2.5}), S({2, 2})}, W, 0, {U, 0}},
      {"CROSS", {S({2 - 2e-6, 2.5}), S({2, 2})}, W, 0, {U, 1}},
      {"CROSS", {S({2, 2 + 1e-7}), S({2 + 1e-5, 2})}, W, 0, {U, 0}},
      // Output starts after the first bar where both are valid; NaN makes the test false.
      {"CROSS", {S({N, 1, 3, N, 3}), S({2, 2, 2, 2, 2})}, W, 0, {U, U, 1, 0, 0}},
      {"CROSS", {S({1, Inf}), S({2, 2})}, W, 0, {U, 1}},
      // Three bars below, then equal: fires; above after the reset: does not.
      {"LONGCROSS", {S({1, 1, 1, 2, 3}), S(b), Num(3)}, W, 0, {0, 0, 0, 1, 0}},
      {"LONGCROSS", {S({1, 1, 1, 2, 3}), S(b), Num(3)}, S1, 3, {U, U, U, 1, U}},
      {"LONGCROSS", {S({1, 1, 1, 2, 3}), S(b), Num(3)}, S1, 4, {U, U, U, U, 0}},
      {"LONGCROSS", {S({1, 1, 2, 2, 3}), S(b), Num(3)}, W, 0, {0, 0, 0, 0, 0}},
      {"LONGCROSS", {S({1, 1, 2, 2, 3}), S(b), Num(3)}, S1, 2, {U, U, 0, U, U}},
      {"LONGCROSS", {S({1, 1, 1, 2, 3}), S(b), Num(0)}, W, 0, {0, 0, 0, 0, 0}},
      // A NaN bar counts as below in whole-series mode but breaks the single-bar run.
      {"LONGCROSS", {S({1, N, 1, 2}), S({2, 2, 2, 2}), Num(3)}, W, 0, {0, 0, 0, 1}},
      {"LONGCROSS", {S({1, N, 1, 2}), S({2, 2, 2, 2}), Num(3)}, S1, 3, {U, U, U, 0}},
      // Not enough bars before the current one.
      {"LONGCROSS", {S({1, 1, 2}), S({2, 2, 2}), Num(3)}, S1, 2, {U, U, 0}},
  });
}

TEST(Runs, Cases) {
  const std::vector<double> rising{1, 2, 3, 4, 5};
  RunCases({
      {"UPNDAY", {S(rising), Num(3)}, W, 0, {0, 0, 0, 1, 1}},
      {"UPNDAY", {S(rising), Num(3)}, S1, 3, {U, U, U, 1, U}},
      {"UPNDAY", {S(rising), Num(3)}, S1, 4, {U, U, U, U, 1}},
      {"UPNDAY", {S(rising), Num(3)}, S1, 2, {U, U, 0, U, U}},
      // A fractional count: every rising bar in whole-series mode, any bar in single-bar mode.
      {"UPNDAY", {S({1, 2, 1, 3}), Num(0.5)}, W, 0, {0, 1, 0, 1}},
      {"UPNDAY", {S({1, 2, 1, 3}), Num(0.5)}, S1, 2, {U, U, 1, U}},
      {"UPNDAY", {S({1, 2, 1, 3}), Num(-1)}, S1, 3, {U, U, U, 0}},
      // NaN breaks the run and compares false as the previous value.
      {"UPNDAY", {S({N, 1, 2, N, 3, 4}), Num(1)}, W, 0, {U, 0, 1, 0, 0, 1}},
      {"DOWNNDAY", {S({5, 4, 3, 3, 2}), Num(2)}, W, 0, {0, 0, 1, 0, 0}},
      {"DOWNNDAY", {S({5, 4, 3, 3, 2}), Num(2)}, S1, 2, {U, U, 1, U, U}},
      {"DOWNNDAY", {S({5, 4, 3, 3, 2}), Num(2)}, S1, 4, {U, U, U, U, 0}},
      // The count varies per bar.
      {"DOWNNDAY", {S({5, 4, 3, 2}), S({1, 3, 3, 3})}, W, 0, {0, 0, 0, 1}},
      {"NDAY", {S({3, 3, 1, 3, 3}), S({1, 1, 1, 1, 1}), Num(2)}, W, 0, {0, 1, 0, 0, 1}},
      {"NDAY", {S({3, 3, 1, 3, 3}), S({1, 1, 1, 1, 1}), Num(2)}, S1, 4, {U, U, U, U, 1}},
      {"NDAY", {S({3, 3, 1, 3, 3}), S({1, 1, 1, 1, 1}), Num(2)}, S1, 3, {U, U, U, 0, U}},
      {"NDAY", {S({3, 3, 1}), S({1, 1, 1}), Num(3)}, S1, 1, {U, 0, U}},
      {"NDAY", {S({3, 3, 3}), S({N, 1, 1}), Num(2)}, W, 0, {0, 0, 1}},
  });
}

TEST(LookBack, ExistAndEvery) {
  const std::vector<double> x{0, 1, 0, 0, 0, 1};
  RunCases({
      // The bar's own value never counts.
      {"EXIST", {S(x), Num(2)}, W, 0, {U, 0, 1, 1, 0, 0}},
      {"ANY", {S(x), Num(2)}, W, 0, {U, 0, 1, 1, 0, 0}},
      {"EXIST", {S(x), Num(1)}, W, 0, {U, 0, 1, 0, 0, 0}},
      {"EXIST", {S(x), Num(2)}, S1, 3, {U, U, U, 1, U, U}},
      {"EXIST", {S(x), Num(2)}, S1, 4, {U, U, U, U, 0, U}},
      {"EXIST", {S(x), Num(N)}, S1, 2, {U, U, 0, U, U, U}},
      {"EXIST", {S({N, 1, 0, 0}), Num(2)}, W, 0, {U, U, 1, 1}},
      // Near-zero and infinite values are not set.
      {"EXIST", {S({1e-7, Inf, 0}), Num(3)}, W, 0, {U, 0, 0}},
      // N is read at the bar before.
      {"EXIST", {S({1, 0, 0, 0}), S({3, 3, 1, 3})}, W, 0, {U, 1, 1, 0}},
      {"EVERY", {S({1, 1, 0, 1, 1, 1}), Num(2)}, W, 0, {U, 0, 1, 0, 0, 1}},
      // Fewer than N earlier bars, all qualifying: 1 in single-bar mode.
      {"EVERY", {S({1, 1, 0, 1, 1, 1}), Num(2)}, S1, 1, {U, 1, U, U, U, U}},
      {"EVERY", {S({1, 1, 0, 1, 1, 1}), Num(2)}, S1, 3, {U, U, U, 0, U, U}},
      {"EVERY", {S({1, 1, 0, 1, 1, 1}), Num(0)}, S1, 3, {U, U, U, 0, U, U}},
      {"EVERY", {S({1, N, 1, 1}), Num(1)}, W, 0, {U, 1, 0, 1}},
  });
}

TEST(LookBack, ExistrAndLast) {
  const std::vector<double> x{1, 0, 0, 0, 0, 0};
  const std::vector<double> y{1, 1, 0, 1, 1, 1, 1};
  RunCases({
      {"EXISTR", {S(x), Num(3), Num(1)}, W, 0, {U, 0, 0, 1, 0, 0}},
      // A and B are taken at the last bar for every bar.
      {"EXISTR", {S(x), S({1, 1, 1, 1, 1, 3}), S({0, 0, 0, 0, 0, 1})}, W, 0, {U, 0, 0, 1, 0, 0}},
      {"EXISTR", {S(x), S({3, 3, 3, 3, 3, N}), Num(1)}, W, 0, {U, U, U, U, U, U}},
      // A window reaching past the last bar is cut to it.
      {"EXISTR", {S({0, 0, 0, 0, 0, 1}), Num(2), Num(-2)}, W, 0, {U, 0, 0, 1, 1, 1}},
      // Single-bar windows end one bar earlier, and B = 0 gives 0.
      {"EXISTR", {S(x), Num(3), Num(1)}, S1, 3, {U, U, U, 1, U, U}},
      {"EXISTR", {S({0, 0, 1, 0}), Num(3), Num(1)}, S1, 3, {U, U, U, 0}},
      {"EXISTR", {S({0, 0, 1, 0}), Num(3), Num(1)}, W, 0, {U, 0, 0, 1}},
      {"EXISTR", {S(x), Num(3), Num(0)}, S1, 3, {U, U, U, 0, U, U}},
      // LAST(X, 3, 1) and LAST(X, 1, 3) are the same window.
      {"LAST", {S(y), Num(3), Num(1)}, W, 0, {0, 1, 1, 0, 0, 0, 1}},
      {"LAST", {S(y), Num(1), Num(3)}, W, 0, {0, 1, 1, 0, 0, 0, 1}},
      {"LAST", {S(y), Num(0), Num(2)}, W, 0, {0, 0, 1, 1, 0, 0, 0}},
      {"LAST", {S(y), Num(2), Num(0)}, W, 0, {1, 1, 0, 0, 0, 1, 1}},
      {"LAST", {S(y), Num(3), Num(1)}, S1, 6, {U, U, U, U, U, U, 1}},
      {"LAST", {S(y), Num(-1), Num(1)}, S1, 6, {U, U, U, U, U, U, 0}},
      // No window: whole-series writes 0, single-bar leaves the bar.
      {"LAST", {S({1, 1, 1, 1, 1}), Num(10), Num(5)}, W, 0, {0, 0, 0, 0, 0}},
      {"LAST", {S({1, 1, 1, 1, 1}), Num(10), Num(5)}, S1, 4, {U, U, U, U, U}},
      // Infinity counts as present, NaN does not.
      {"LAST", {S({Inf, 1, N, 1}), Num(1), Num(0)}, W, 0, {U, 1, 0, 0}},
  });
}

TEST(Selection, Cases) {
  const std::vector<double> x{1e-9, 0, N, 2, -0.0}, a{10, N, 10, 10, 10}, b{20, 20, 20, 20, N};
  RunCases({
      // The zero test is exact and the chosen value is copied, NaN included.
      {"IF", {S(x), S(a), S(b)}, W, 0, {10, 20, U, 10, N}},
      {"IFF", {S(x), S(a), S(b)}, W, 0, {10, 20, U, 10, N}},
      {"IFN", {S(x), S(a), S(b)}, W, 0, {20, N, U, 20, 10}},
      {"IF", {S(x), S(a), S(b)}, S1, 1, {U, 20, U, U, U}},
      {"IF", {S({Inf}), S({1}), S({2})}, W, 0, {1}},
      // NOT uses the tolerance where IF does not.
      {"NOT", {S({1e-9, 0, N, 2, -1e-7, Inf})}, W, 0, {1, 1, U, 0, 1, 0}},
      {"NOT", {S({1e-9, 0, N, 2, -1e-7, Inf})}, S1, 3, {U, U, U, 0, U, U}},
      {"BETWEEN", {S({5, 5, N, 6, 4, 5}), S({7, 7, 1, 5, 5, 5 + 1e-9}), S({5, 3, 2, 7, 6, 9})},
       W, 0, {1, 1, U, 1, 0, 0}},
      {"BETWEEN", {S({1, Inf}), S({-Inf, 0}), S({Inf, Inf})}, W, 0, {1, 1}},
      {"BETWEEN", {S({1, 4}), S({0, 0}), S({2, 2})}, S1, 1, {U, 0}},
  });
}

// The per-bar window scans the fast routines replace.
std::vector<double> ExistrOracle(const std::vector<double>& x, double a, double b,
                                 const std::vector<double>& before) {
  std::vector<double> out = before;
  const int64_t n = static_cast<int64_t>(x.size());
  if (!std::isfinite(a) || !std::isfinite(b)) return out;
  const int64_t far = static_cast<int64_t>(a), near = static_cast<int64_t>(b);
  for (int64_t j = n - 1; j >= 1; --j) {
    bool any = false;
    if (j - far >= 0) {
      for (int64_t q = j - far; q <= j - near && q < n; ++q) {
        any = any || (std::isfinite(x[q]) && std::fabs(x[q]) >= 1e-6);
      }
    }
    out[j] = any ? 1 : 0;
  }
  return out;
}

std::vector<double> LastOracle(const std::vector<double>& x, const std::vector<double>& a,
                               const std::vector<double>& b, const std::vector<double>& before) {
  std::vector<double> out = before;
  const int64_t n = static_cast<int64_t>(x.size());
  int64_t f = 0;
  while (f < n && !std::isfinite(x[f])) ++f;
  for (int64_t i = f; i < n; ++i) {
    out[i] = 0;
    if (std::isnan(a[i]) || std::isnan(b[i]) || a[i] < 0 || b[i] < 0) continue;
    int64_t lo, hi;
    if (a[i] == 0) {
      lo = RoundToInt(b[i]);
      hi = i;
    } else {
      lo = RoundToInt(MinOf(b[i], a[i]));
      hi = int64_t{RoundToInt(a[i])} + RoundToInt(b[i]) - lo;
    }
    if (i < lo || hi < lo) continue;
    bool all = true, any = false;
    // Distances that would reach past the last bar are cut.
    for (int64_t d = std::max(lo, i - n + 1); d <= std::min(hi, i); ++d) {
      any = true;
      all = all && !std::isnan(x[i - d]) && std::fabs(x[i - d]) >= 1e-6;
    }
    if (any) out[i] = all ? 1 : 0;
  }
  return out;
}

TEST(LookBack, FastWindowsMatchPerBarScan) {
  std::mt19937 rng(11);
  const double specials[] = {0, 1, 1, 1, 2e-7, N, Inf, -3};
  const double counts[] = {0, 1, 2, 3, 5, 7.5, 40, -2, 0.4, 3e9, N};
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(rng() % 60);
    std::vector<double> x(n), a(n), b(n);
    for (int i = 0; i < n; ++i) {
      x[i] = specials[rng() % 8];
      a[i] = counts[rng() % 11];
      b[i] = counts[rng() % 11];
    }
    const std::vector<double> before(n, U);
    host::Kernel k;
    MakeKernel(k, n, Mode::Whole);
    const auto existr = CallChecked(Lib().Find("EXISTR"), k, {S(x), S(a), S(b)});
    EXPECT_TRUE(SeriesMatch(existr.out, ExistrOracle(x, a[n - 1], b[n - 1], before)));
    const auto last = CallChecked(Lib().Find("LAST"), k, {S(x), S(a), S(b)});
    EXPECT_TRUE(SeriesMatch(last.out, LastOracle(x, a, b, before)));
  }
}

// Hostile counts, values and bar positions must never reach outside the series.
TEST(Logic, HostileArgumentsStayInside) {
  const std::vector<double> x{1, N, Inf, -Inf, 0, 3, 1e300, -2};
  const double counts[] = {N, Inf, -Inf, 1e300, -1e300, 2147483648.0, -2147483649.0, 4294967296.0,
                           1e10, -1, 0.5};
  const char* names[] = {"CROSS", "LONGCROSS", "UPNDAY", "DOWNNDAY", "NDAY", "EXIST", "EXISTR",
                         "EVERY", "LAST", "IF", "IFN", "NOT", "BETWEEN"};
  for (const char* name : names) {
    const host::Row& row = Lib().Find(name);
    for (double c : counts) {
      for (int current : {-5, 0, 3, 7, 8, 1 << 30}) {
        for (Mode mode : {Mode::Whole, Mode::Single}) {
          SCOPED_TRACE(std::string(name) + " count " + std::to_string(c));
          host::Kernel k;
          MakeKernel(k, x.size(), mode, current);
          std::vector<Arg> args;
          for (size_t i = 0; i < row.ArgumentCount(); ++i) {
            args.push_back(row.signature[i + 1] == '0' ? Num(c) : S(x));
          }
          CallChecked(row, k, args);
        }
      }
    }
  }
  host::Kernel empty;
  MakeKernel(empty, 3, Mode::Whole).SetBarCount(0);  // bars exist, none are counted
  for (const char* name : names) {
    const host::Row& row = Lib().Find(name);
    CallChecked(row, empty, std::vector<Arg>(row.ArgumentCount(), S({})));
  }
}

}  // namespace
}  // namespace qorvex::test
