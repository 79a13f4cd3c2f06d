// Window extremes: tables of cases through the registered rows, and the plain per-bar scans as
// the oracle of the fast routines on random series with ties, NaN, infinities and signed zeros.
#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

struct Case {
  const char* name;
  const char* signature;  // picks one of the rows of a name; "" when the name has one routine
  std::vector<Arg> args;
  Mode mode;
  int current;
  std::vector<double> expected;
};

const host::Row& RowOf(const char* name, const char* signature) {
  return *signature ? Lib().Find(name, signature) : Lib().Find(name);
}

// A kernel of n bars; with n = 0 the bars exist but none is counted.
std::vector<double> CallRow(const host::Row& row, size_t n, Mode mode, int current,
                            const std::vector<Arg>& args) {
  host::Kernel k;
  MakeKernel(k, std::max<size_t>(n, 1), mode, current);
  if (n == 0) k.SetBarCount(0);
  return CallChecked(row, k, args).out;
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.signature + " at " + std::to_string(c.current));
    EXPECT_TRUE(SeriesMatch(
        CallRow(RowOf(c.name, c.signature), c.expected.size(), c.mode, c.current, c.args),
        c.expected));
  }
}

constexpr Mode W = Mode::Whole, B = Mode::Single;
const std::vector<double> kRise{1, 5, 2, 4, 3};

TEST(WindowExtremes, ValuesOfFixedWindows) {
  RunCases({
      {"HHV", "", {S(kRise), Num(3)}, W, 0, {1, 5, 5, 5, 4}},
      {"LLV", "", {S(kRise), Num(3)}, W, 0, {1, 1, 1, 2, 2}},
      {"Hhv", "", {S(kRise), Num(3)}, W, 0, {1, 5, 5, 5, 4}},
      // Period 0 or below is every bar from the first valid one.
      {"HHV", "", {S(kRise), Num(0)}, W, 0, {1, 5, 5, 5, 5}},
      {"LLV", "", {S({4, 5, 2, 4, 3}), Num(-2)}, W, 0, {4, 4, 2, 2, 2}},
      // HHV truncates before testing, so 0.6 is every bar; LLV rounds it to one bar.
      {"HHV", "", {S(kRise), Num(0.6)}, W, 0, {1, 5, 5, 5, 5}},
      {"LLV", "", {S(kRise), Num(0.6)}, W, 0, {1, 5, 2, 4, 3}},
      {"LLV", "", {S(kRise), Num(0.5)}, W, 0, {1, 1, 1, 1, 1}},
      // A period that wraps to 0 or below in the rounding is every bar.
      {"HHV", "", {S({3, 1, 2}), Num(4294967296.0)}, W, 0, {3, 3, 3}},
      {"HHV", "", {S({3, 1, 2}), Num(Inf)}, W, 0, {3, 3, 3}},
  });
}

TEST(WindowExtremes, StartBarAndNaN) {
  RunCases({
      // Bars before the first valid value are untouched; windows are cut at it.
      {"HHV", "", {S({N, -Inf, 3, 1, 2}), Num(2)}, W, 0, {U, U, 3, 3, 2}},
      // A NaN inside the window never replaces the candidate.
      {"HHV", "", {S({1, N, 3, 2, 1}), Num(2)}, W, 0, {1, 1, 3, 3, 2}},
      // A rescan that starts on a NaN bar keeps it: nothing compares better than NaN.
      {"HHV", "", {S({5, 1, N, 2, 3}), Num(2)}, W, 0, {5, 5, N, N, 3}},
      // LLV needs a valid period somewhere; HHV takes a NaN period as every bar.
      {"LLV", "", {S(kRise), S({N, N, N, N, N})}, W, 0, {U, U, U, U, U}},
      {"LLVEx", "", {S(kRise), S({N, N, N, N, N}), Num(1)}, W, 0, {U, U, U, U, U}},
      {"HHV", "", {S(kRise), S({N, N, N, N, N})}, W, 0, {1, 5, 5, 5, 5}},
      {"HHV", "", {S({N, N}), Num(2)}, W, 0, {U, U}},
  });
}

TEST(WindowExtremes, PeriodsThatChangeFromBarToBar) {
  // Windows shorter and longer than the first bar's period, cut at the start bar.
  const std::vector<double> x{1, 5, 2, 4, 3, 0, 6, 2};
  const std::vector<double> period{1, 1, 3, 6, 2, 4, 1, 20};
  RunCases({
      {"HHV", "", {S(x), S(period)}, W, 0, {1, 5, 5, 5, 4, 4, 6, 6}},
      {"LLV", "", {S(x), S(period)}, W, 0, {1, 5, 1, 1, 3, 0, 6, 0}},
      {"HHV", "", {S(x), S({3, 3, 1, 2, 7, 3, 2, 2})}, W, 0, {1, 5, 2, 4, 5, 4, 6, 6}},
      {"LLV", "", {S(x), S({3, 3, 1, 2, 7, 3, 2, 2})}, W, 0, {1, 1, 2, 2, 1, 0, 0, 2}},
  });
}

TEST(WindowExtremes, ConditionalForms) {
  RunCases({
      // 0 wherever the condition is 0, negative or NaN.
      {"HhvEx", "", {S(kRise), Num(5), S({1, 0, -1, N, 2})}, W, 0, {1, 0, 0, 0, 5}},
      {"LLVEx", "", {S(kRise), Num(2), S({1, 1, 0.5, 0, 3})}, W, 0, {1, 1, 2, 0, 3}},
      {"HhvEx", "", {S(kRise), Num(2), S({1, 1, 1, 1, -3})}, B, 4, {U, U, U, U, 0}},
      {"LLVEx", "", {S(kRise), Num(2), S({1, 1, 1, 1, 1})}, B, 4, {U, U, U, U, 3}},
  });
}

TEST(WindowExtremes, SingleBarMode) {
  RunCases({
      {"HHV", "", {S(kRise), Num(3)}, B, 3, {U, U, U, 5, U}},
      {"LLV", "", {S(kRise), Num(3)}, B, 4, {U, U, U, U, 2}},
      // The first valid bar itself gets nothing in this mode.
      {"HHV", "", {S(kRise), Num(3)}, B, 0, {U, U, U, U, U}},
      {"LLV", "", {S({N, 4, 3}), Num(3)}, B, 1, {U, U, U}},
      // Here every period is rounded, HHV's too: 0.6 is one bar.
      {"HHV", "", {S(kRise), Num(0.6)}, B, 4, {U, U, U, U, 3}},
      {"HHV", "", {S(kRise), Num(-1)}, B, 4, {U, U, U, U, 5}},
      // The period is read at the current bar.
      {"LLV", "", {S({2, 1, 3, 1, 4}), S({1, 1, 1, 1, 3})}, B, 4, {U, U, U, U, 1}},
      {"HHV", "", {S(kRise), Num(3)}, B, 7, {U, U, U, U, U}},
      {"HHV", "", {S(kRise), Num(3)}, B, -1, {U, U, U, U, U}},
  });
}

TEST(WindowExtremes, DistanceToTheExtreme) {
  RunCases({
      // The earlier of equal lows; the period is never read, as the "22" row passes none.
      {"LLVBARS", "220", {S({2, 1, 1}), Num(3)}, W, 0, {0, 0, 1}},
      {"LLVBARS", "22", {S({2, 1, 1})}, W, 0, {0, 0, 1}},
      {"LLVBARS", "220", {S({N, 3, 1, 2, 1, 4}), Num(N)}, W, 0, {U, U, U, U, U, U}},
      {"LLVBARS", "220", {S({N, 3, 1, 2, 1, 4}), Num(2)}, W, 0, {U, 0, 0, 1, 0, 1}},
      {"LLVBARS", "220", {S({N, 3, 1, 2, 1, 4}), Num(2)}, B, 5, {U, U, U, U, U, 1}},
      {"LLVBARS", "220", {S({N, 3, 1, 2, 1, 4}), Num(N)}, B, 5, {U, U, U, U, U, U}},
      {"LLVBARS", "22", {S({N, 3, 1, 2, 1, 4})}, W, 0, {U, 0, 0, 1, 2, 3}},
      {"LLVBARS", "22", {S({N, 3, 1, 2, 1, 4})}, B, 5, {U, U, U, U, U, 3}},
      {"LLVBARS", "22", {S({N, 3, 1})}, B, 1, {U, 0, U}},
      // A window must fit after the first valid bar; the earliest of equal highs wins.
      {"HHVBARS", "", {S({2, 3, 3}), Num(3)}, W, 0, {U, U, 1}},
      {"HHVBARS", "", {S({N, 2, 3, 3, 1}), Num(0)}, W, 0, {U, 0, 0, 1, 2}},
      {"HHVBARS", "", {S({2, 3, 3, 1}), S({1, 2, 3, 9})}, W, 0, {0, 0, 1, U}},
      // A positive period that rounds to 0 is one bar; a huge one never fits.
      {"HHVBARS", "", {S({2, 3, 1}), Num(0.4)}, W, 0, {0, 0, 0}},
      {"HHVBARS", "", {S({2, 3, 1}), Num(1e10)}, W, 0, {U, U, U}},
      // An N of 1 or more that rounds to 0 takes every bar, one that wraps negative starts the
      // window after the bar (distance c - 1), in both modes.
      {"HHVBARS", "", {S({1, 3, 2, 3}), Num(Inf)}, W, 0, {0, 0, 1, 2}},
      {"HHVBARS", "", {S({1, 3, 2, 3}), Num(Inf)}, B, 3, {U, U, U, 2}},
      {"HHVBARS", "", {S({1, 3, 2, 3}), Num(0x1p32)}, W, 0, {0, 0, 1, 2}},
      {"HHVBARS", "", {S({1, 3, 2, 3}), Num(0x1p32)}, B, 3, {U, U, U, 2}},
      {"HHVBARS", "", {S({1, 3, 2}), Num(3e9)}, W, 0, {-1294967297, -1294967297, -1294967297}},
      {"HHVBARS", "", {S({1, 3, 2}), Num(3e9)}, B, 2, {U, U, -1294967297}},
      // A NaN at the window's first bar is never left.
      {"HHVBARS", "", {S({1, N, 2, 3}), Num(3)}, W, 0, {U, U, 0, 2}},
      {"HHVBARS", "", {S({2, 3, 3}), Num(3)}, B, 2, {U, U, 1}},
      {"HHVBARS", "", {S({2, 3, 3}), Num(0)}, B, 2, {U, U, 1}},
      // A negative period starts the window after the bar: the distance is c - 1.
      {"HHVBARS", "", {S({2, 3, 3}), Num(-2)}, B, 2, {U, U, -3}},
  });
}

TEST(WindowExtremes, HowFarTheValueStaysTheExtreme) {
  for (Mode mode : {W, B}) {
    RunCases({
        {"TOPRANGE", "", {S({3, 1, 2, 5})}, mode, 2, {U, 0, 1, 3}},
        {"LOWRANGE", "", {S({3, 1, 2, 5})}, mode, 2, {U, 1, 0, 0}},
        // Equal values and NaN do not stop the walk back; an infinity does.
        {"TOPRANGE", "", {S({3, N, 1, 2, 2})}, mode, 0, {U, U, 1, 2, 3}},
        {"TOPRANGE", "", {S({1, Inf, 2})}, mode, 0, {U, U, 0}},
        {"LOWRANGE", "", {S({1, -Inf, 2, N})}, mode, 0, {U, U, 0, U}},
    });
  }
}

TEST(WindowExtremes, RankedValuesOfOffsetWindows) {
  const std::vector<double> x{5, 1, 4, 2, 3, 4};
  RunCases({
      // Second highest of the last five bars; of equal values the earlier ranks first.
      {"FINDHIGH", "", {S(x), Num(0), Num(5), Num(2)}, W, 0, {U, 1, 4, 4, 4, 4}},
      {"FINDHIGHBARS", "", {S(x), Num(0), Num(5), Num(2)}, W, 0, {U, 0, 0, 1, 2, 0}},
      {"FINDHIGHBARS", "", {S(x), Num(0), Num(5), Num(1)}, B, 0, {U, 1, 2, 3, 4, 3}},
      // Highest of bars k-4 .. k-2; bar 1's window is empty.
      {"FINDHIGH", "", {S(x), Num(2), Num(3), Num(1)}, W, 0, {U, U, 5, 5, 5, 4}},
      // A rank beyond the values available gives InvalidValue.
      {"FINDLOW", "", {S(x), Num(0), Num(3), Num(3)}, W, 0, {U, N, 5, 4, 4, 4}},
      {"FINDLOWBARS", "", {S(x), Num(1), Num(2), Num(2)}, W, 0, {U, N, 2, 1, 2, 1}},
      // NaN ranks after every number.
      {"FINDHIGHBARS", "", {S({1, N, 2}), Num(0), Num(3), Num(2)}, W, 0, {U, U, 2}},
      {"FINDLOWBARS", "", {S({1, N, 2}), Num(0), Num(3), Num(3)}, W, 0, {U, U, 1}},
      // Parameters are read at the last bar; unusable ones write nothing.
      {"FINDHIGH", "", {S(x), S({9, 9, 9, 9, 9, 0}), Num(5), Num(1)}, W, 0, {U, 5, 5, 5, 5, 4}},
      {"FINDHIGH", "", {S(x), Num(0), Num(2), Num(3)}, W, 0, {U, U, U, U, U, U}},
      {"FINDHIGH", "", {S(x), Num(-1), Num(2), Num(1)}, W, 0, {U, U, U, U, U, U}},
      {"FINDHIGH", "", {S(x), Num(N), Num(2), Num(1)}, W, 0, {U, U, U, U, U, U}},
      {"FINDHIGH", "", {S(x), Num(9), Num(2), Num(1)}, W, 0, {U, U, U, U, U, U}},
  });
  // Equal values keep bar order in windows of any length.
  std::vector<double> flat(40, 7.0), expected(40);
  for (int i = 0; i < 40; ++i) expected[i] = i == 0 ? U : i - 1;
  RunCases({{"FINDHIGHBARS", "", {S(flat), Num(0), Num(40), Num(2)}, W, 0, expected}});
}

TEST(WindowExtremes, NoBarsNothingWritten) {
  for (const char* name : {"HHV", "LLV", "HHVBARS", "TOPRANGE", "LOWRANGE", "FINDHIGH",
                           "FINDLOWBARS", "HhvEx", "LLVEx"}) {
    for (Mode mode : {W, B}) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(CallRow(Lib().Find(name), 0, mode, 0, {S({}), Num(3), Num(3), Num(1)}).empty());
    }
  }
}

// The plain algorithms, scan by scan, on the unclamped periods.
namespace plain {

struct Order {
  bool (*better)(double, double);
  bool takesEqual;
};
const Order kHigh{[](double a, double b) { return a > b; }, true};
const Order kLow{[](double a, double b) { return a < b; }, false};

enum class Conversion { Truncated, Rounded };

int64_t Period(double v, Conversion conversion, int n) {
  int64_t p = n;
  if (conversion == Conversion::Truncated) p = std::trunc(v) > 0 ? RoundToInt(v) : n;
  if (conversion == Conversion::Rounded) p = RoundToInt(v);
  return p > 0 ? p : n;
}

// The index each bar's output comes from, -1 for untouched bars.
std::vector<int> Block(const std::vector<double>& x, int s0, const std::vector<int64_t>& c,
                       Order o) {
  const int n = static_cast<int>(x.size());
  std::vector<int> V(n, -1), result(n, -1);
  if (s0 >= n) return result;
  const int64_t P = c[s0];
  auto takes = [&](int a, int b) { return o.better(x[a], x[b]) || (o.takesEqual && x[a] == x[b]); };
  int M = s0;
  for (int k = s0; k < n; ++k) {
    if (k - M == P) {
      M = k;
      for (int64_t l = k - P + 1; l < k; ++l) {
        if (takes(static_cast<int>(l), M)) M = static_cast<int>(l);
      }
    } else if (takes(k, M)) {
      M = k;
    }
    V[k] = M;
  }
  for (int k = s0; k < n; ++k) {
    int m = V[k];
    if (c[k] > P) {
      const int64_t cut = std::min<int64_t>(c[k], k + 1), q = cut / P;
      int64_t s = k - cut % P;
      for (int64_t r = 0; r < q; ++r, s -= P) {
        if (s >= s0 && o.better(x[V[s]], x[m])) m = V[s];
      }
    } else if (c[k] < P && V[k] <= k - c[k]) {
      m = k;
      for (int64_t j = k - c[k] + 1; j < k; ++j) {
        if (o.better(x[j], x[m])) m = static_cast<int>(j);
      }
    }
    result[k] = m;
  }
  return result;
}

int FirstValidOf(const std::vector<double>& v, int end) {
  int i = 0;
  while (i < end && !std::isfinite(v[i])) ++i;
  return i;
}

// HHV, LLV, HhvEx, LLVEx, LLVBARS in whole-series mode.
std::vector<double> WholeExtreme(const std::vector<double>& x, const std::vector<double>& period,
                                 const std::vector<double>* cond, Order o, Conversion conversion,
                                 bool needsValidPeriod, bool distance) {
  const int n = static_cast<int>(x.size());
  std::vector<double> out(n, U);
  if (needsValidPeriod && FirstValidOf(period, n) >= n) return out;
  std::vector<int64_t> c(n);
  for (int k = 0; k < n; ++k) c[k] = Period(period[k], conversion, n);
  const auto m = Block(x, FirstValidOf(x, n), c, o);
  for (int k = 0; k < n; ++k) {
    if (m[k] < 0) continue;
    const bool on = cond == nullptr || (!std::isnan((*cond)[k]) && (*cond)[k] > 0);
    out[k] = distance ? k - m[k] : on ? x[m[k]] : 0.0;
  }
  return out;
}

std::vector<double> BarExtreme(const std::vector<double>& x, const std::vector<double>& period,
                               const std::vector<double>* cond, Order o, int t) {
  std::vector<double> out(x.size(), U);
  const int b = FirstValidOf(x, t);
  if (b >= t) return out;
  const int c = RoundToInt(period[t]);
  int m = c <= 0 ? b : static_cast<int>(std::max<int64_t>(b, int64_t{t} - c + 1));
  for (int j = m + 1; j <= t; ++j) {
    if (o.better(x[j], x[m])) m = j;
  }
  const bool on = cond == nullptr || (!std::isnan((*cond)[t]) && (*cond)[t] > 0);
  out[t] = on ? x[m] : 0.0;
  return out;
}

// LLVBARS starts where X and N are both valid; the short row passes no N and takes every bar.
std::vector<double> Llvbars(const std::vector<double>& x, const std::vector<double>* period) {
  const int n = static_cast<int>(x.size());
  std::vector<double> out(n, U);
  int s0 = 0;
  while (s0 < n && !(std::isfinite(x[s0]) && (period == nullptr || std::isfinite((*period)[s0]))))
    ++s0;
  std::vector<int64_t> c(n, n);
  if (period != nullptr) {
    for (int k = 0; k < n; ++k) c[k] = Period((*period)[k], Conversion::Rounded, n);
  }
  const auto m = Block(x, s0, c, kLow);
  for (int k = 0; k < n; ++k) {
    if (m[k] >= 0) out[k] = k - m[k];
  }
  return out;
}

std::vector<double> LlvbarsBar(const std::vector<double>& x, const std::vector<double>* period,
                               int t) {
  std::vector<double> out(x.size(), U);
  if (period != nullptr && std::isnan((*period)[t])) return out;
  const int c = period == nullptr ? 0 : RoundToInt((*period)[t]);
  int m = FirstValidOf(x, t);
  if (c > 0) m = static_cast<int>(std::max<int64_t>(m, int64_t{t} - c + 1));
  for (int j = m + 1; j <= t; ++j) {
    if (x[j] < x[m]) m = j;
  }
  out[t] = t - m;
  return out;
}

std::vector<double> Hhvbars(const std::vector<double>& x, const std::vector<double>& period) {
  const int n = static_cast<int>(x.size());
  std::vector<double> out(n, U);
  const int f = FirstValidOf(x, n);
  for (int j = f; j < n; ++j) {
    int64_t c = j - f + 1;
    if (period[j] > 0) {
      c = RoundToInt(period[j]);  // negative: the window starts after j, distance c - 1
      if (c == 0) c = period[j] <= 0.5 ? 1 : j - f + 1;
    }
    const int64_t a = j - c + 1;
    if (a < f) continue;
    int64_t M = a;
    for (int64_t k = a + 1; k <= j; ++k) {
      if (x[k] > x[M]) M = k;
    }
    out[j] = static_cast<double>(j - M);
  }
  return out;
}

std::vector<double> Range(const std::vector<double>& x, Order o) {
  const int n = static_cast<int>(x.size());
  std::vector<double> out(n, U);
  for (int i = n - 1; i >= 1; --i) {
    if (!std::isfinite(x[i])) continue;
    int j = i;
    while (j > 0 && !o.better(x[j - 1], x[i])) --j;
    out[i] = i - j;
  }
  return out;
}

std::vector<double> Find(const std::vector<double>& x, double bv, double cv, double rv, Order o,
                         bool distance) {
  const int n = static_cast<int>(x.size());
  std::vector<double> out(n, U);
  const double b = std::trunc(bv), c = std::trunc(cv), r = std::trunc(rv);
  if (!(b >= 0 && c >= 0 && r > 0 && c >= r)) return out;
  for (int i = n - 1; i > 0 && i >= b - 1; --i) {
    if (!std::isfinite(x[i])) continue;
    std::vector<int> window;
    for (double j = i - b; j >= std::max(0.0, i - b - c + 1); --j) window.push_back(int(j));
    if (window.empty()) continue;
    std::reverse(window.begin(), window.end());
    std::stable_sort(window.begin(), window.end(), [&](int p, int q) {
      if (std::isnan(x[p]) != std::isnan(x[q])) return std::isnan(x[q]);
      return o.better(x[p], x[q]);
    });
    if (window.size() < r) {
      out[i] = InvalidValue;
    } else {
      const int h = window[static_cast<size_t>(r) - 1];
      out[i] = distance ? i - h : x[h];
    }
  }
  return out;
}

}  // namespace plain

bool SameSeries(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), host::SameBits);
}

struct RandomSeries {
  std::mt19937 rng{20240611};

  double Pick(const std::vector<double>& pool) {
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
  }
  // Few distinct values, so ties are common; signed zeros make a tie's winner visible.
  std::vector<double> Values(int n) {
    static const std::vector<double> pool{1,   2,    3,     2.5, 0.0, -0.0, -0.0, 0.0, InvalidValue,
                                          Inf, -Inf, 1e300, -1,  2,   1};
    std::vector<double> v(n);
    for (double& e : v) e = Pick(pool);
    if (n > 0 && rng() % 4 == 0) v[0] = InvalidValue;
    return v;
  }
  std::vector<double> Periods(int n) {
    static const std::vector<double> constants{
        0,   0.4,          0.5, 0.6,          1,   2, 3, 5, 7, -3, N, Inf, 1e10,
        0.9, 2147483648.0, 40,  4294967298.0, 2.5, 13};
    static const std::vector<double> perBar{1,  2, 3,   4,   5,   6,    8,   11, 0,
                                            -1, N, 0.6, 1.5, 100, 1e12, 2.5, 17, 30};
    if (rng() % 3 == 0) return std::vector<double>(n, Pick(constants));
    std::vector<double> v(n);
    for (double& e : v) e = Pick(perBar);
    return v;
  }
};

TEST(WindowExtremes, MatchThePlainScansOnRandomSeries) {
  RandomSeries random;
  struct Extreme {
    const char* name;
    plain::Order order;
    plain::Conversion conversion;
    bool conditional, needsValidPeriod;
  };
  const std::vector<Extreme> extremes{
      {"HHV", plain::kHigh, plain::Conversion::Truncated, false, false},
      {"LLV", plain::kLow, plain::Conversion::Rounded, false, true},
      {"HhvEx", plain::kHigh, plain::Conversion::Rounded, true, false},
      {"LLVEx", plain::kLow, plain::Conversion::Rounded, true, true},
  };
  for (int round = 0; round < 600; ++round) {
    const int n = 1 + static_cast<int>(random.rng() % (round % 10 == 0 ? 120 : 40));
    const auto x = random.Values(n), period = random.Periods(n), cond = random.Values(n);
    const int t = static_cast<int>(random.rng() % n);
    SCOPED_TRACE("round " + std::to_string(round));
    for (const Extreme& e : extremes) {
      SCOPED_TRACE(e.name);
      const auto& row = Lib().Find(e.name);
      std::vector<Arg> args{S(x), S(period)};
      if (e.conditional) args.push_back(S(cond));
      const auto* c = e.conditional ? &cond : nullptr;
      EXPECT_TRUE(SameSeries(
          CallRow(row, n, W, 0, args),
          plain::WholeExtreme(x, period, c, e.order, e.conversion, e.needsValidPeriod, false)));
      EXPECT_TRUE(
          SameSeries(CallRow(row, n, B, t, args), plain::BarExtreme(x, period, c, e.order, t)));
    }
    const auto& llvbars = Lib().Find("LLVBARS", "220");
    const auto& llvbarsShort = Lib().Find("LLVBARS", "22");
    EXPECT_TRUE(SameSeries(CallRow(llvbars, n, W, 0, {S(x), S(period)}), plain::Llvbars(x, &period)));
    EXPECT_TRUE(SameSeries(CallRow(llvbars, n, B, t, {S(x), S(period)}),
                           plain::LlvbarsBar(x, &period, t)));
    EXPECT_TRUE(SameSeries(CallRow(llvbarsShort, n, W, 0, {S(x)}), plain::Llvbars(x, nullptr)));
    EXPECT_TRUE(
        SameSeries(CallRow(llvbarsShort, n, B, t, {S(x)}), plain::LlvbarsBar(x, nullptr, t)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("HHVBARS"), n, W, 0, {S(x), S(period)}),
                           plain::Hhvbars(x, period)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("TOPRANGE"), n, W, 0, {S(x)}),
                           plain::Range(x, plain::kHigh)));
    EXPECT_TRUE(
        SameSeries(CallRow(Lib().Find("LOWRANGE"), n, B, t, {S(x)}), plain::Range(x, plain::kLow)));

    const double b = random.Pick({0, 0, 1, 2, 5, -1, N, 1e12, 0.7});
    const double c = random.Pick({1, 2, 3, 5, 8, 40, 0, 1e12, N, 2.9});
    const double r = random.Pick({1, 2, 3, 5, 0, 1e11, 1.9});
    const std::vector<Arg> findArgs{S(x), Num(b), Num(c), Num(r)};
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("FINDHIGH"), n, W, 0, findArgs),
                           plain::Find(x, b, c, r, plain::kHigh, false)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("FINDHIGHBARS"), n, W, 0, findArgs),
                           plain::Find(x, b, c, r, plain::kHigh, true)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("FINDLOW"), n, B, t, findArgs),
                           plain::Find(x, b, c, r, plain::kLow, false)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("FINDLOWBARS"), n, W, 0, findArgs),
                           plain::Find(x, b, c, r, plain::kLow, true)));
  }
}

// Rising and falling runs are the worst case of the per-bar scans and of the candidate stacks.
TEST(WindowExtremes, MatchThePlainScansOnTrends) {
  std::vector<double> rise(300), fall(300);
  for (int i = 0; i < 300; ++i) rise[i] = std::floor(i / 3.0), fall[i] = -rise[i];
  for (const auto& x : {rise, fall}) {
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("TOPRANGE"), 300, W, 0, {S(x)}),
                           plain::Range(x, plain::kHigh)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("LOWRANGE"), 300, W, 0, {S(x)}),
                           plain::Range(x, plain::kLow)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("HHVBARS"), 300, W, 0, {S(x), Num(25)}),
                           plain::Hhvbars(x, std::vector<double>(300, 25))));
    const std::vector<double> period(300, 25);
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("HHV"), 300, W, 0, {S(x), Num(25)}),
                           plain::WholeExtreme(x, period, nullptr, plain::kHigh,
                                               plain::Conversion::Truncated, false, false)));
  }
}

// Constant periods over long series that are finite from the first valid bar (the fast paths),
// with ties on a coarse grid, or broken by one NaN, infinity or -0 at a random bar (where the
// careful paths take over): every bar as the plain scans give it, bit for bit.
TEST(WindowExtremes, FastPathsMatchThePlainScans) {
  std::mt19937 rng(77);
  const double periods[] = {1, 2, 3, 5, 20, 250, 0, 0.6, 2.5, 1e9};
  for (int round = 0; round < 80; ++round) {
    const int n = 1 + static_cast<int>(rng() % (round % 4 == 0 ? 5000 : 700));
    std::vector<double> x(n);
    double level = 100;
    for (double& v : x) v = level += 0.25 * static_cast<int>(rng() % 5) - 0.5;  // many ties
    for (int i = 0, lead = static_cast<int>(rng() % 3); i < lead && i < n; ++i) x[i] = N;
    const double breaks[] = {N, Inf, -Inf, -0.0, 0.0};
    if (round % 3 == 1) x[rng() % n] = breaks[rng() % 5];
    const double p = periods[round % 10];
    const std::vector<double> period(n, p);
    const std::vector<double> cond = x;
    SCOPED_TRACE("round " + std::to_string(round) + ", period " + std::to_string(p));
    const std::vector<Arg> args{S(x), Num(p)}, withCond{S(x), Num(p), S(cond)};
    using plain::Conversion;
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("HHV"), n, W, 0, args),
                           plain::WholeExtreme(x, period, nullptr, plain::kHigh,
                                               Conversion::Truncated, false, false)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("LLV"), n, W, 0, args),
                           plain::WholeExtreme(x, period, nullptr, plain::kLow,
                                               Conversion::Rounded, true, false)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("HhvEx"), n, W, 0, withCond),
                           plain::WholeExtreme(x, period, &cond, plain::kHigh,
                                               Conversion::Rounded, false, false)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("LLVEx"), n, W, 0, withCond),
                           plain::WholeExtreme(x, period, &cond, plain::kLow,
                                               Conversion::Rounded, true, false)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("LLVBARS", "220"), n, W, 0, args),
                           plain::Llvbars(x, &period)));
    EXPECT_TRUE(SameSeries(CallRow(Lib().Find("HHVBARS"), n, W, 0, args), plain::Hhvbars(x, period)));
    // Ranks up to 16 take the block lists, larger ones the rank tree.
    for (const auto& [b, c, r] : {std::tuple{0.0, 250.0, 3.0}, {2.0, 7.0, 7.0}, {1.0, 40.0, 20.0}}) {
      const std::vector<Arg> find{S(x), Num(b), Num(c), Num(r)};
      EXPECT_TRUE(SameSeries(CallRow(Lib().Find("FINDHIGH"), n, W, 0, find),
                             plain::Find(x, b, c, r, plain::kHigh, false)));
      EXPECT_TRUE(SameSeries(CallRow(Lib().Find("FINDLOWBARS"), n, W, 0, find),
                             plain::Find(x, b, c, r, plain::kLow, true)));
    }
  }
}

// Hostile periods, values and bar indices never make a routine write outside its output or
// touch its arguments.
TEST(WindowExtremes, HostileInputsStayInBounds) {
  const std::pair<const char*, const char*> rows[] = {
      {"HHV", "220"}, {"LLV", "220"}, {"HhvEx", "2202"}, {"LLVEx", "2202"},
       {"HHVBARS", "220"}, {"LLVBARS", "220"}, {"LLVBARS", "22"}, {"TOPRANGE", "20"},
       {"LOWRANGE", "20"}, {"FINDHIGH", "20000"}, {"FINDLOW", "20000"},
       {"FINDHIGHBARS", "20000"}, {"FINDLOWBARS", "20000"}};
  for (const auto& [name, signature] : rows) {
    ExpectHostileInputsStayInBounds(Lib().Find(name, signature));
  }
}

}  // namespace
}  // namespace qorvex::test
