// The shipped indicators, run through the built tool on the bundled sample, against the classic
// definitions worked out here with plain loops over the same bars; and how formula inputs find
// indicators: @NAME, --set, the user's folders, and the hint for an indicator called as a function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "indicators/indicators.h"
#include "tests/support/tool_runner.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using S = std::vector<double>;
// Marks a bar without a value in each series here. NaN compares unequal even to itself, so the
// code tests for it with Valid or isnan, not with ==.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The output lines of a JSON run, by name; null values become NaN.
std::map<std::string, S> Lines(const Outcome& run) {
  std::map<std::string, S> lines;
  const auto j = nlohmann::json::parse(run.out);
  for (const auto& line : j["lines"]) {
    S values;
    // A null has to be tested before get<double>(), which throws on it.
    for (const auto& v : line["values"]) values.push_back(v.is_null() ? NaN : v.get<double>());
    lines[line["name"].get<std::string>()] = values;
  }
  return lines;
}

// One series for each input, index i being the same bar in all six. Sample fills the struct by
// position, so the order of the fields matters, and Size relies on close alone.
struct Bars {
  S open, high, low, close, volume, amount;
  size_t Size() const { return close.size(); }
};

const Bars& Sample() {
  // The static runs the tool once and shares the bars among the tests. The check is an EXPECT
  // because the lambda returns a value, which the ASSERT macros do not allow. A missing line name
  // would give an empty series.
  static const Bars bars = [] {
    const Outcome run = Tool({"eval", "--format", "json", "O1:O;H1:H;L1:L;C1:C;V1:V;A1:AMO"});
    EXPECT_EQ(run.status, 0) << run.err;
    auto lines = Lines(run);
    return Bars{lines["O1"], lines["H1"], lines["L1"], lines["C1"], lines["V1"], lines["A1"]};
  }();
  return bars;
}

// ---- The plain forms. A bar without a value is NaN; the formula language's operators give
// NaN where an operand has none or the result is not finite (a division by zero).

bool Valid(double x) { return std::isfinite(x); }

// Works bar by bar, with b at least as long as a. The result is checked as well as the operands,
// so 1/0 (infinite) and 0/0 (NaN) both leave the bar without a value.
S Map(const S& a, const S& b, const std::function<double(double, double)>& f) {
  S out(a.size(), NaN);
  for (size_t i = 0; i < a.size(); ++i) {
    if (!Valid(a[i]) || !Valid(b[i])) continue;
    const double r = f(a[i], b[i]);
    if (Valid(r)) out[i] = r;
  }
  return out;
}
// Calls f twice for a valid bar, so f must have no side effects. A result that is not finite, such
// as log(0), leaves the bar empty.
S Map(const S& a, const std::function<double(double)>& f) {
  S out(a.size(), NaN);
  for (size_t i = 0; i < a.size(); ++i) {
    if (Valid(a[i]) && Valid(f(a[i]))) out[i] = f(a[i]);
  }
  return out;
}
S Const(double v, size_t n) { return S(n, v); }
// S is a std::vector, so argument-dependent lookup would search only std; these operators are
// found because they are declared in the namespace that uses them. Going through Map, they carry a
// missing operand on to the result.
S operator+(const S& a, const S& b) { return Map(a, b, [](double x, double y) { return x + y; }); }
S operator-(const S& a, const S& b) { return Map(a, b, [](double x, double y) { return x - y; }); }
S operator*(const S& a, const S& b) { return Map(a, b, [](double x, double y) { return x * y; }); }
S operator/(const S& a, const S& b) { return Map(a, b, [](double x, double y) { return x / y; }); }
S operator*(const S& a, double b) { return a * Const(b, a.size()); }
S operator/(const S& a, double b) { return a / Const(b, a.size()); }
S operator-(double a, const S& b) { return Const(a, b.size()) - b; }
S operator*(double a, const S& b) { return Const(a, b.size()) * b; }
S operator-(const S& a) { return Map(a, [](double x) { return -x; }); }
// Gives 1 or 0, but no value where either side has none. A comparison with the previous bar is
// therefore empty at bar 0, and If passes that on.
S Greater(const S& a, const S& b) { return Map(a, b, [](double x, double y) { return x > y ? 1.0 : 0.0; }); }
S Less(const S& a, const S& b) { return Greater(b, a); }
S Equal(const S& a, const S& b) { return Map(a, b, [](double x, double y) { return x == y ? 1.0 : 0.0; }); }
S And(const S& a, const S& b) {
  return Map(a, b, [](double x, double y) { return x != 0 && y != 0 ? 1.0 : 0.0; });
}
S Abs(const S& a) { return Map(a, [](double x) { return std::fabs(x); }); }
S Max(const S& a, const S& b) { return Map(a, b, [](double x, double y) { return y > x ? y : x; }); }
S Min(const S& a, const S& b) { return Map(a, b, [](double x, double y) { return x > y ? y : x; }); }
// Does not use Map, because a gap in the branch that was not chosen must not blank the result. A
// condition without a value gives none; a chosen bar without a value is copied as it is.
S If(const S& c, const S& a, const S& b) {
  S out(c.size(), NaN);
  for (size_t i = 0; i < c.size(); ++i) {
    if (!std::isnan(c[i])) out[i] = c[i] != 0 ? a[i] : b[i];
  }
  return out;
}

// Returns x.size() when no bar has a value, so callers either test for that or let their loops run
// zero times.
size_t FirstValid(const S& x) {
  size_t f = 0;
  while (f < x.size() && !Valid(x[f])) ++f;
  return f;
}

// The mean of the c bars ending at i, where all of them are values.
S Ma(const S& x, int c) {
  S out(x.size(), NaN);
  // Needs c of at least 1. Each window is added up afresh, so a NaN blanks just the windows that
  // contain it; a running sum would stay NaN for good. With c = 5 the first possible value is at
  // bar 4.
  for (size_t i = c - 1; i < x.size(); ++i) {
    double sum = 0;
    for (size_t j = i + 1 - c; j <= i; ++j) sum += x[j];
    if (Valid(sum)) out[i] = sum / c;
  }
  return out;
}

// Y = (2X + (a-1)Y') / (a+1) from the first value, which it starts with; a bar without a value
// repeats the average.
S Ema(const S& x, double a) {
  S out(x.size(), NaN);
  const size_t f = FirstValid(x);
  if (f == x.size()) return out;
  out[f] = x[f];
  for (size_t i = f + 1; i < x.size(); ++i) {
    // With a = 5, a previous average of 10 and a new value of 16, the result is (2*16 + 4*10) / 6
    // = 12. Since gaps repeat the average, out[i - 1] has a value at each step.
    out[i] = std::isnan(x[i]) ? out[i - 1] : (2 * x[i] + (a - 1) * out[i - 1]) / (a + 1);
  }
  return out;
}

// Y = (mX + (n-m)Y') / n from the first value; a bar without a value has none, and the next
// bar starts again from its X.
S Sma(const S& x, double n, double m) {
  S out(x.size(), NaN);
  const size_t f = FirstValid(x);
  if (f == x.size()) return out;
  out[f] = x[f];
  for (size_t i = f + 1; i < x.size(); ++i) {
    if (std::isnan(x[i])) continue;
    // With n = 3, m = 1, a previous average of 10 and a new value of 16, the result is (16 + 2*10)
    // / 3 = 12. Unlike Ema, a gap here loses the history.
    out[i] = std::isnan(out[i - 1]) ? x[i] : (m * x[i] + (n - m) * out[i - 1]) / n;
  }
  return out;
}

// Looks back k bars, so the first k bars have no value; a k beyond the length leaves the whole
// series empty.
S Ref(const S& x, size_t k) {
  S out(x.size(), NaN);
  for (size_t i = k; i < x.size(); ++i) out[i] = x[i - k];
  return out;
}

// Sum of the values among the last c bars (all bars for c = 0); bars without one count 0.
S Sum(const S& x, int c) {
  S out(x.size(), NaN);
  for (size_t i = 0; i < x.size(); ++i) {
    double sum = 0;
    // With c = 3, bar 1 starts at 0 and bar 4 at 2. The c <= 0 test must come first: for c = 0 the
    // other formula would give i + 1, an empty window, instead of all bars. Each bar gets a sum,
    // even bar 0, which is why missing inputs show up as 0 and not as a gap in the indicators
    // below.
    const size_t from = c <= 0 || i + 1 < static_cast<size_t>(c) ? 0 : i + 1 - c;
    for (size_t j = from; j <= i; ++j) sum += Valid(x[j]) ? x[j] : 0;
    out[i] = sum;
  }
  return out;
}

// Bars among the last c where the condition holds (a value of magnitude 1e-6 or more).
S Count(const S& x, int c) {
  S out(x.size(), NaN);
  for (size_t i = 0; i < x.size(); ++i) {
    int count = 0;
    // With c = 12, bar 3 counts from bar 0 and bar 20 from bar 9. The comparison comes before the
    // subtraction because i + 1 - c is unsigned and would wrap around at the start.
    for (size_t j = i + 1 >= static_cast<size_t>(c) ? i + 1 - c : 0; j <= i; ++j) {
      count += Valid(x[j]) && std::fabs(x[j]) >= 1e-6;
    }
    out[i] = count;
  }
  return out;
}

// The extreme of the window from the first value on, shorter at the start.
S Extreme(const S& x, int c, bool highest) {
  S out(x.size(), NaN);
  const size_t f = FirstValid(x);
  for (size_t k = f; k < x.size(); ++k) {
    double m = x[k];
    // With f = 2 and c = 9 the window starts at bar 2 up to bar 10, then moves to 3 at bar 11. The
    // order of the arguments matters for gaps: std::max and std::min return the first one when the
    // comparison with NaN is false, so a gap inside the window is passed over, while a gap at bar
    // k itself stays.
    for (size_t j = k >= f + c - 1 ? k + 1 - c : f; j < k; ++j) m = highest ? std::max(m, x[j]) : std::min(m, x[j]);
    out[k] = m;
  }
  return out;
}
S Hhv(const S& x, int c) { return Extreme(x, c, true); }
S Llv(const S& x, int c) { return Extreme(x, c, false); }

// Bars since the earliest highest value of the c-bar window, once the window fits in the data.
S HhvBars(const S& x, int c) {
  S out(x.size(), NaN);
  for (size_t j = FirstValid(x) + c - 1; j < x.size(); ++j) {
    size_t m = j + 1 - c;
    for (size_t k = m + 1; k <= j; ++k) {
      // The strict comparison keeps the earliest of equal highs: for 5, 7, 7 the middle bar wins
      // and the result is 1, not 0.
      if (x[k] > x[m]) m = k;
    }
    out[j] = static_cast<double>(j - m);
  }
  return out;
}

// The sample standard deviation of full windows of values.
S Std(const S& x, int n) {
  S out(x.size(), NaN);
  for (size_t i = n - 1; i < x.size(); ++i) {
    double sum = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) sum += x[j];
    if (!Valid(sum)) continue;
    const double mean = sum / n;
    double squares = 0;
    for (size_t j = i + 1 - n; j <= i; ++j) squares += (x[j] - mean) * (x[j] - mean);
    // Dividing by n - 1 makes this the sample form and requires n of at least 2. For 1, 2, 3 the
    // mean is 2, the squares add up to 2, and the result is sqrt(2/2) = 1.
    out[i] = std::sqrt(squares / (n - 1));
  }
  return out;
}

// The mean absolute deviation; at the start of the data the window is shorter but still divided
// by n, as the language defines it.
S Avedev(const S& x, int n) {
  S out(x.size(), NaN);
  for (size_t i = FirstValid(x); i < x.size(); ++i) {
    const size_t from = i + 1 >= static_cast<size_t>(n) ? i + 1 - n : 0;
    double sum = 0;
    for (size_t j = from; j <= i; ++j) sum += x[j];
    if (!Valid(sum)) continue;
    // With n = 4 and a single bar of 8, the mean is 8/4 = 2, the deviation 6 and the result 6/4 =
    // 1.5, where a true one-bar window would give 0.
    const double mean = sum / n;
    double deviations = 0;
    for (size_t j = from; j <= i; ++j) deviations += std::fabs(x[j] - mean);
    out[i] = deviations / n;
  }
  return out;
}

// Parabolic stop and reverse, seeded with the lowest low of the first n bars, rising.
S Sar(const Bars& b, int n, double step, double ceiling) {
  S out(b.Size(), NaN);
  // Also keeps the seed loop below within the data.
  if (static_cast<size_t>(n) >= b.Size()) return out;
  double seed = b.low[0];
  for (int i = 1; i < n; ++i) seed = std::min(seed, b.low[i]);
  out[n - 1] = seed;
  bool rising = true;
  // ep is the extreme price of the current leg and af the share of the distance to it that the
  // line covers per bar. Step and ceiling are percentages: 2 and 20 mean 0.02 and 0.2.
  double ep = b.high[0], af = step / 100;
  for (size_t i = n; i < b.Size(); ++i) {
    // Both are saved before the branches change ep, since a reversal places the new line from the
    // extreme of the leg that has just ended.
    const double prev = ep, line = out[i - 1];
    if (rising && line > b.low[i]) {
      rising = false;
      ep = b.low[i];
      af = step / 100;
      // Turning down, the line jumps to the old high or above. With prev 12, low 9, high 10.5 and
      // af 0.02 the candidates are 10.5, 12 and 11.94, so it starts at 12.
      out[i] = std::max({b.high[i], prev, prev + af * (ep - prev)});
    } else if (rising) {
      if (b.high[i] > prev) {
        ep = b.high[i];
        // The line speeds up just on bars that set a new extreme, by one step each time until the
        // ceiling.
        af = std::min(af + step / 100, ceiling / 100);
      }
      out[i] = std::min({b.low[i], prev, line + af * (ep - line)});
    } else if (b.high[i] > line) {
      rising = true;
      ep = b.high[i];
      af = step / 100;
      out[i] = std::min({b.low[i], prev, line + af * (ep - prev)});
    } else {
      if (prev > b.low[i]) {
        ep = b.low[i];
        af = std::min(af + step / 100, ceiling / 100);
      }
      out[i] = std::max({b.high[i], prev, line + af * (ep - line)});
    }
  }
  return out;
}

// The zig-zag line of moves of at least n per cent, pivots joined by straight lines; a pivot is
// confirmed at a local high or low once the price has left it by n per cent, and the last leg
// runs to the last bar.
S Zig(const S& a, int n) {
  // Needs at least two bars: an empty series would wrap count - 1 around, and a single one would
  // do the same to count - 2 below.
  const size_t count = a.size(), last = count - 1;
  S out(count, 0.0);
  // Both helpers need from < to, as equal ends would divide by zero. They write both end points,
  // so neighbouring legs agree on the pivot they share. A rise from 10 at bar 2 to 14 at bar 6 has
  // slope 1 and gives 11 at bar 3.
  auto rise = [&](size_t from, size_t to) {
    const double slope = (a[to] - a[from]) / static_cast<double>(to - from);
    out[from] = a[from];
    for (size_t m = from + 1; m <= to; ++m) out[m] = a[from] + static_cast<double>(m - from) * slope;
  };
  auto fall = [&](size_t from, size_t to) {
    const double slope = (a[from] - a[to]) / static_cast<double>(to - from);
    out[to] = a[to];
    // Counts down from to - 1 through from: the test uses m before the decrement, and the body
    // uses it after. The line is measured from the low end, here the right one.
    for (size_t m = to; m-- > from;) out[m] = a[to] + static_cast<double>(to - m) * slope;
  };
  size_t pivot = 0;
  // Zero can mean no candidate yet because the search starts at bar 1, so bar 0 is never a
  // candidate.
  long candidate = 0;  // +i a peak candidate at bar i, -i a trough candidate
  size_t i = 1;
  for (; i < last && candidate == 0; ++i) {
    // Looks for the first bar that is n per cent away from bar 0, multiplying instead of dividing.
    // With n = 10, a start of 100 and a bar at 111, 1100 >= 1000 makes it a peak candidate. The
    // loop still advances i before it stops, so the next loop begins one bar later.
    if (std::fabs(a[i] - a[pivot]) * 100 >= n * a[pivot]) candidate = a[i] <= a[pivot] ? -long(i) : long(i);
  }
  for (; candidate != 0 && i < last; ++i) {
    const double x = a[i];
    // Reads both neighbours, so the loop has to stop before the last bar. A bar equal to both of
    // them is handled here as a high and never reaches the low branch.
    if (x >= a[i - 1] && x >= a[i + 1]) {
      // A high far enough above the trough candidate confirms that trough: the leg down to it is
      // drawn, it becomes the pivot, and this high is the new candidate. With n = 10 and a trough
      // of 90, a high of 99 is just enough (900 <= 900).
      if (candidate < 0 && n * a[-candidate] <= (x - a[-candidate]) * 100) {
        fall(pivot, -candidate);
        pivot = -candidate;
        candidate = long(i);
      } else if (candidate >= 0 && x > a[candidate]) {
        // A higher high before any confirmation moves the peak candidate forward without drawing
        // anything.
        candidate = long(i);
      }
    } else if (x <= a[i - 1] && x <= a[i + 1]) {
      if (candidate < 1 && x < a[-candidate]) {
        candidate = -long(i);
      } else if (candidate >= 1 && n * a[candidate] <= (a[candidate] - x) * 100) {
        rise(pivot, candidate);
        pivot = candidate;
        candidate = -long(i);
      }
    }
  }
  // The last bar has no right neighbour and was not examined above. A candidate on the bar before
  // it moves to the last bar if the price went on in the same direction or stayed equal.
  if (static_cast<size_t>(std::labs(candidate)) >= count - 2) {
    if (candidate > 0 && a[candidate] <= a[last]) candidate = long(last);
    if (candidate < 0 && a[last] <= a[-candidate]) candidate = -long(last);
  }
  // If no move reached n per cent, candidate is still 0 and so is pivot: both guarded calls are
  // skipped, and one straight line from bar 0 to the last bar is drawn below.
  const size_t end = std::labs(candidate);
  if (end != pivot && candidate < 1) fall(pivot, end);
  if (end != pivot && candidate >= 1) rise(pivot, end);
  if (end < last && a[last] >= a[end]) rise(end, last);
  if (end < last && a[last] < a[end]) fall(end, last);
  return out;
}

using Expected = std::map<std::string, S>;

// One run of the tool. name follows the @ on the command line, each item of set gets its own --set
// and may hold several assignments, and plain must return exactly the line names that the tool
// prints.
struct IndicatorCase {
  std::string name;
  std::vector<std::string> set;  // --set items, beside the defaults
  std::function<Expected(const Bars&)> plain;
};

Expected Rsi(const Bars& b, const std::vector<int>& periods) {
  const S lc = Ref(b.close, 1), move = b.close - lc;
  Expected e;
  for (size_t k = 0; k < periods.size(); ++k) {
    // Lines are numbered by position in the list, not by period. Bar 0 has no move, so both
    // averages start at bar 1. Average rises of 0.3 against average moves of 0.4 give 75.
    e["RSI" + std::to_string(k + 1)] =
        Sma(Max(move, Const(0, b.Size())), periods[k], 1) / Sma(Abs(move), periods[k], 1) * 100;
  }
  return e;
}

// With high 11, low 10 and a previous close of 8 the candidates are 1, 3 and 2, so the gap counts
// and the result is 3. Bar 0 has no previous close and so no value; a 14-bar average starts at bar
// 14.
S TrueRange(const Bars& b) {
  const S lc = Ref(b.close, 1);
  return Max(Max(b.high - b.low, Abs(lc - b.high)), Abs(lc - b.low));
}

// Drives two tests: one runs each entry against the tool, the other requires an entry for each
// shipped indicator, so a new indicator needs a line here. Numbers in an entry without set items
// must equal the shipped defaults. A name may appear twice to cover changed parameters.
const std::vector<IndicatorCase> kIndicators = {
    {"MA", {}, [](const Bars& b) {
       return Expected{{"MA1", Ma(b.close, 5)}, {"MA2", Ma(b.close, 10)}, {"MA3", Ma(b.close, 20)},
                       {"MA4", Ma(b.close, 60)}};
     }},
    {"EMA", {"N4=30"}, [](const Bars& b) {
       return Expected{{"EMA1", Ema(b.close, 5)}, {"EMA2", Ema(b.close, 10)}, {"EMA3", Ema(b.close, 20)},
                       {"EMA4", Ema(b.close, 30)}};
     }},
    {"EXPMA", {}, [](const Bars& b) { return Expected{{"EXP1", Ema(b.close, 12)}, {"EXP2", Ema(b.close, 50)}}; }},
    {"MACD", {}, [](const Bars& b) {
       // Both averages start with the first close, so DIF is 0 at bar 0 and DEA starts from that
       // 0.
       const S dif = Ema(b.close, 12) - Ema(b.close, 26), dea = Ema(dif, 9);
       return Expected{{"DIF", dif}, {"DEA", dea}, {"MACD", (dif - dea) * 2}};
     }},
    {"KDJ", {}, [](const Bars& b) {
       // A window whose high equals its low divides by zero and leaves rsv empty, after which Sma
       // starts again from the next value.
       const S llv = Llv(b.low, 9), rsv = (b.close - llv) / (Hhv(b.high, 9) - llv) * 100;
       const S k = Sma(rsv, 3, 1), d = Sma(k, 3, 1);
       return Expected{{"K", k}, {"D", d}, {"J", 3 * k - 2 * d}};
     }},
    {"SKDJ", {}, [](const Bars& b) {
       const S low = Llv(b.low, 9), rsv = Ema((b.close - low) / (Hhv(b.high, 9) - low) * 100, 3);
       const S k = Ema(rsv, 3);
       return Expected{{"K", k}, {"D", Ma(k, 3)}};
     }},
    {"RSI", {}, [](const Bars& b) { return Rsi(b, {6, 12, 24}); }},
    {"RSI", {"N1=9,N3=30"}, [](const Bars& b) { return Rsi(b, {9, 12, 30}); }},
    {"WR", {}, [](const Bars& b) {
       // Runs from 0 at the window's high to 100 at its low: high 20, low 10 and close 12 give 80.
       auto wr = [&](int n) { return 100 * (Hhv(b.high, n) - b.close) / (Hhv(b.high, n) - Llv(b.low, n)); };
       return Expected{{"WR1", wr(10)}, {"WR2", wr(6)}};
     }},
    {"BOLL", {}, [](const Bars& b) {
       const S mid = Ma(b.close, 20), sd = Std(b.close, 20);
       return Expected{{"MID", mid}, {"UPPER", mid + 2 * sd}, {"LOWER", mid - 2 * sd}};
     }},
    {"BBI", {}, [](const Bars& b) {
       return Expected{{"BBI", (Ma(b.close, 3) + Ma(b.close, 6) + Ma(b.close, 12) + Ma(b.close, 24)) / 4}};
     }},
    {"BIAS", {}, [](const Bars& b) {
       auto bias = [&](int n) { return (b.close - Ma(b.close, n)) / Ma(b.close, n) * 100; };
       return Expected{{"BIAS1", bias(6)}, {"BIAS2", bias(12)}, {"BIAS3", bias(24)}};
     }},
    {"CCI", {}, [](const Bars& b) {
       const S typ = (b.high + b.low + b.close) / 3;
       return Expected{{"CCI", (typ - Ma(typ, 14)) / (0.015 * Avedev(typ, 14))}};
     }},
    {"ROC", {}, [](const Bars& b) {
       const S roc = 100 * (b.close - Ref(b.close, 12)) / Ref(b.close, 12);
       return Expected{{"ROC", roc}, {"MAROC", Ma(roc, 6)}};
     }},
    {"MTM", {}, [](const Bars& b) {
       const S mtm = b.close - Ref(b.close, 12);
       return Expected{{"MTM", mtm}, {"MTMMA", Ma(mtm, 6)}};
     }},
    {"TRIX", {}, [](const Bars& b) {
       const S mtr = Ema(Ema(Ema(b.close, 12), 12), 12), trix = (mtr - Ref(mtr, 1)) / Ref(mtr, 1) * 100;
       return Expected{{"TRIX", trix}, {"MATRIX", Ma(trix, 9)}};
     }},
    {"DMI", {}, [](const Bars& b) {
       const size_t n = b.Size();
       // Sum counts the missing first bar as 0, so tr is 0 at bar 0 and PDI and MDI have no value
       // there; from bar 1 they use the shorter windows.
       const S tr = Sum(TrueRange(b), 14), hd = b.high - Ref(b.high, 1), ld = Ref(b.low, 1) - b.low;
       const S zero = Const(0, n);
       // A bar counts for one direction at most: with hd 2 and ld 1 only dmp grows, and when both
       // are equal neither does.
       const S dmp = Sum(If(And(Greater(hd, zero), Greater(hd, ld)), hd, zero), 14);
       const S dmm = Sum(If(And(Greater(ld, zero), Greater(ld, hd)), ld, zero), 14);
       const S pdi = dmp * 100 / tr, mdi = dmm * 100 / tr;
       const S adx = Ma(Abs(mdi - pdi) / (mdi + pdi) * 100, 6);
       return Expected{{"PDI", pdi}, {"MDI", mdi}, {"ADX", adx}, {"ADXR", (adx + Ref(adx, 6)) / 2}};
     }},
    {"DMA", {}, [](const Bars& b) {
       const S dif = Ma(b.close, 10) - Ma(b.close, 50);
       return Expected{{"DIF", dif}, {"DIFMA", Ma(dif, 10)}};
     }},
    {"ATR", {}, [](const Bars& b) { return Expected{{"MTR", TrueRange(b)}, {"ATR", Ma(TrueRange(b), 14)}}; }},
    {"OBV", {}, [](const Bars& b) {
       const S lc = Ref(b.close, 1);
       // Bar 0 has no previous close, so its If is empty and Sum counts it as 0; the running total
       // therefore starts at 0 and not at the first volume.
       const S va = If(Greater(b.close, lc), b.volume, If(Less(b.close, lc), -b.volume, Const(0, b.Size())));
       const S obv = Sum(va, 0);
       return Expected{{"OBV", obv}, {"MAOBV", Ma(obv, 30)}};
     }},
    {"VR", {}, [](const Bars& b) {
       const S lc = Ref(b.close, 1), zero = Const(0, b.Size());
       const S th = Sum(If(Greater(b.close, lc), b.volume, zero), 26);
       const S tl = Sum(If(Less(b.close, lc), b.volume, zero), 26);
       const S tq = Sum(If(Equal(b.close, lc), b.volume, zero), 26);
       // Volume on unchanged closes counts half on each side: th 300, tl 100 and tq 100 give 100 *
       // 700 / 300, about 233.
       const S vr = 100 * (th * 2 + tq) / (tl * 2 + tq);
       return Expected{{"VR", vr}, {"MAVR", Ma(vr, 6)}};
     }},
    {"PSY", {}, [](const Bars& b) {
       // The divisor stays 12 in the short windows at the start, so bar 3, with three rises at
       // most, cannot exceed 25.
       const S psy = Count(Greater(b.close, Ref(b.close, 1)), 12) / 12 * 100;
       return Expected{{"PSY", psy}, {"PSYMA", Ma(psy, 6)}};
     }},
    {"ASI", {}, [](const Bars& b) {
       const S lc = Ref(b.close, 1), lo = Ref(b.open, 1);
       const S aa = Abs(b.high - lc), bb = Abs(b.low - lc), cc = Abs(b.high - Ref(b.low, 1)), dd = Abs(lc - lo);
       // The largest of aa, bb and cc picks the formula, and a tie for the largest falls through
       // to the cc form. With aa 4, bb 1, cc 3 and dd 2 the result is 4 + 0.5 + 0.5 = 5.
       const S r = If(And(Greater(aa, bb), Greater(aa, cc)), aa + bb / 2 + dd / 4,
                      If(And(Greater(bb, cc), Greater(bb, aa)), bb + aa / 2 + dd / 4, cc + dd / 4));
       const S x = b.close - lc + (b.close - b.open) / 2 + lc - lo;
       const S asi = Sum(16 * x / r * Max(aa, bb), 26);
       return Expected{{"ASI", asi}, {"ASIT", Ma(asi, 10)}};
     }},
    {"EMV", {}, [](const Bars& b) {
       const S volume = Ma(b.volume, 14) / b.volume, hl = b.high + b.low;
       const S mid = 100 * (hl - Ref(hl, 1)) / hl, range = b.high - b.low;
       // The windows add up: the inner averages start at bar 13, so EMV starts at bar 26. A bar
       // with zero volume has no value and blanks each 14-bar mean that includes it.
       const S emv = Ma(mid * volume * range / Ma(range, 14), 14);
       return Expected{{"EMV", emv}, {"MAEMV", Ma(emv, 9)}};
     }},
    {"ARBR", {}, [](const Bars& b) {
       const S lc = Ref(b.close, 1), zero = Const(0, b.Size());
       return Expected{{"AR", Sum(b.high - b.open, 26) / Sum(b.open - b.low, 26) * 100},
                       {"BR", Sum(Max(zero, b.high - lc), 26) / Sum(Max(zero, lc - b.low), 26) * 100}};
     }},
    {"CR", {}, [](const Bars& b) {
       const S mid = Ref(b.high + b.low, 1) / 2, zero = Const(0, b.Size());
       const S cr = Sum(Max(zero, b.high - mid), 26) / Sum(Max(zero, mid - b.low), 26) * 100;
       // Each average shifted back by M/2.5 + 1 bars: 5, 9, 17 and 25.
       return Expected{{"CR", cr}, {"MA1", Ref(Ma(cr, 10), 5)}, {"MA2", Ref(Ma(cr, 20), 9)},
                       {"MA3", Ref(Ma(cr, 40), 17)}, {"MA4", Ref(Ma(cr, 60), 25)}};
     }},
    {"MFI", {}, [](const Bars& b) {
       const S typ = (b.high + b.low + b.close) / 3, prev = Ref(typ, 1), zero = Const(0, b.Size());
       const S up = Sum(If(Greater(typ, prev), typ * b.volume, zero), 14);
       const S down = Sum(If(Less(typ, prev), typ * b.volume, zero), 14);
       return Expected{{"MFI", 100 * up / (up + down)}};
     }},
    {"DPO", {}, [](const Bars& b) {
       const S dpo = b.close - Ref(Ma(b.close, 20), 11);
       return Expected{{"DPO", dpo}, {"MADPO", Ma(dpo, 6)}};
     }},
    {"MASS", {}, [](const Bars& b) {
       // The ratio starts at bar 16, yet Sum counts the gaps as 0, so MASS has a value from bar 0
       // on. With an unchanging range each ratio is 1 and the full sum is 25.
       const S range = Ma(b.high - b.low, 9), mass = Sum(range / Ma(range, 9), 25);
       return Expected{{"MASS", mass}, {"MAMASS", Ma(mass, 6)}};
     }},
    {"SAR", {}, [](const Bars& b) { return Expected{{"SAR", Sar(b, 10, 2, 20)}}; }},
    {"SAR", {"N=4,S=3,M=15"}, [](const Bars& b) { return Expected{{"SAR", Sar(b, 4, 3, 15)}}; }},
    {"ZIGZAG", {}, [](const Bars& b) {
       const S zz = Zig(b.close, 10), one = Ref(zz, 1), two = Ref(zz, 2);
       const size_t n = b.Size();
       return Expected{{"ZZ", zz},
                       {"TOP", If(And(Greater(one, two), Less(zz, one)), Const(1, n), Const(0, n))},
                       {"BOTTOM", If(And(Less(one, two), Greater(zz, one)), Const(1, n), Const(0, n))}};
     }},
    {"VOL", {}, [](const Bars& b) {
       return Expected{{"VOLUME", b.volume}, {"MAVOL1", Ma(b.volume, 5)}, {"MAVOL2", Ma(b.volume, 10)}};
     }},
    {"AMO", {}, [](const Bars& b) {
       const S amount = b.amount / 10000;
       return Expected{{"AMOW", amount}, {"AMO1", Ma(amount, 5)}, {"AMO2", Ma(amount, 10)}};
     }},
    {"KELTNER", {}, [](const Bars& b) {
       const S mid = Ema(b.close, 20), band = 2 * Ma(TrueRange(b), 10);
       return Expected{{"MID", mid}, {"UPPER", mid + band}, {"LOWER", mid - band}};
     }},
    {"DONCHIAN", {"N=55"}, [](const Bars& b) {
       const S upper = Hhv(b.high, 55), lower = Llv(b.low, 55);
       return Expected{{"UPPER", upper}, {"LOWER", lower}, {"MID", (upper + lower) / 2}};
     }},
    {"ENE", {}, [](const Bars& b) {
       // The 6.0 matters: 6 / 100 in integers would be 0 and both bands would fall on the average.
       const S upper = (1 + 6.0 / 100) * Ma(b.close, 25), lower = (1 - 6.0 / 100) * Ma(b.close, 25);
       return Expected{{"UPPER", upper}, {"LOWER", lower}, {"ENE", (upper + lower) / 2}};
     }},
    {"HV", {}, [](const Bars& b) {
       const S returns = Map(b.close / Ref(b.close, 1), [](double x) { return std::log(x); });
       return Expected{{"HV", Std(returns, 20) * std::sqrt(250.0) * 100}};
     }},
    {"OSC", {}, [](const Bars& b) {
       const S osc = 100 * (b.close - Ma(b.close, 20));
       return Expected{{"OSC", osc}, {"MAOSC", Ema(osc, 6)}};
     }},
    {"VROC", {}, [](const Bars& b) {
       const S vroc = 100 * (b.volume - Ref(b.volume, 12)) / Ref(b.volume, 12);
       return Expected{{"VROC", vroc}, {"MAVROC", Ma(vroc, 6)}};
     }},
    {"PVT", {}, [](const Bars& b) {
       const S lc = Ref(b.close, 1);
       return Expected{{"PVT", Sum((b.close - lc) / lc * b.volume, 0)}};
     }},
    {"AROON", {}, [](const Bars& b) {
       // A high on the current bar gives 100, one 24 bars back gives 4. Negating the lows lets the
       // same search find the lowest low.
       return Expected{{"UP", (25 - HhvBars(b.high, 25)) / 25 * 100},
                       {"DOWN", (25 - HhvBars(-b.low, 25)) / 25 * 100}};
     }},
    {"UOS", {}, [](const Bars& b) {
       const S lc = Ref(b.close, 1), th = Max(b.high, lc), tl = Min(b.low, lc);
       auto acc = [&](int n) { return Sum(b.close - tl, n) / Sum(th - tl, n); };
       // The weights 392, 196 and 98 favour the shorter periods, and their sum 686 is the divisor,
       // so three ratios of 0.5 give 50.
       const S uos = (acc(7) * 14 * 28 + acc(14) * 7 * 28 + acc(28) * 7 * 14) * 100 / (7 * 14 + 7 * 28 + 14 * 28);
       return Expected{{"UOS", uos}, {"MAUOS", Ema(uos, 6)}};
     }},
    {"WVAD", {}, [](const Bars& b) {
       // A bar whose high equals its low divides by zero, and Sum then counts it as 0 instead of
       // losing the window.
       const S wvad = Sum((b.close - b.open) / (b.high - b.low) * b.volume, 24) / 10000;
       return Expected{{"WVAD", wvad}, {"MAWVAD", Ma(wvad, 6)}};
     }},
    {"CHO", {}, [](const Bars& b) {
       // A close at the high adds the whole volume and one at the low subtracts it: high 12, low
       // 10 and close 12 give (24 - 22) / 2 = 1.
       const S mid = Sum(b.volume * (2 * b.close - b.high - b.low) / (b.high - b.low), 0);
       const S cho = Ma(mid, 10) - Ma(mid, 20);
       return Expected{{"CHO", cho}, {"MACHO", Ma(cho, 6)}};
     }},
};

// Running sums and the library's own orders of operations may differ from these plain loops in
// the last bits; ratios of sums amplify that a little.
bool Close(double got, double want) {
  // The tolerance is relative above 1 and absolute below: 5e-5 for 5000, 1e-8 for 0.01. NaN on
  // either side gives false, so the test handles missing values before calling this.
  return std::fabs(got - want) <= 1e-8 * std::max({1.0, std::fabs(want)});
}

TEST(Indicators, EachShippedIndicatorMatchesItsPlainDefinitionOnTheSample) {
  const Bars& bars = Sample();
  // Long windows lose many bars, for example 85 for the slowest average of CR, so a short sample
  // would fail the check on the number of values below.
  ASSERT_GT(bars.Size(), 500u);
  for (const IndicatorCase& c : kIndicators) {
    SCOPED_TRACE("@" + c.name);
    std::vector<std::string> args = {"eval", "@" + c.name, "--format", "json"};
    for (const auto& s : c.set) args.insert(args.end(), {"--set", s});
    const Outcome run = Tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto got = Lines(run);
    const Expected want = c.plain(bars);
    std::vector<std::string> gotNames, wantNames;
    for (const auto& [name, values] : got) gotNames.push_back(name);
    for (const auto& [name, values] : want) wantNames.push_back(name);
    // Both maps are sorted by name, so this compares the sets of names and the order of the tool's
    // lines does not matter. The loop below then skips a missing line, which has already been
    // reported here.
    EXPECT_EQ(gotNames, wantNames);
    for (const auto& [name, values] : want) {
      SCOPED_TRACE(name);
      const auto line = got.find(name);
      if (line == got.end()) continue;
      ASSERT_EQ(line->second.size(), values.size());
      size_t valid = 0, mismatches = 0;
      for (size_t i = 0; i < values.size(); ++i) {
        valid += Valid(values[i]);
        // A gap must be matched by a gap, so the tool may neither invent a value at the start of a
        // series nor leave one out.
        const bool same = Valid(values[i]) ? Valid(line->second[i]) && Close(line->second[i], values[i])
                                           : !Valid(line->second[i]);
        // Every mismatch is counted, but only the first three are printed, to keep a wholly wrong
        // line readable.
        if (!same && mismatches++ < 3) {
          ADD_FAILURE() << "bar " << i << ": tool " << line->second[i] << ", plain " << values[i];
        }
      }
      EXPECT_EQ(mismatches, 0u);
      // A line without values would pass every comparison.
      EXPECT_GT(valid, values.size() / 2);
    }
  }
}

TEST(Indicators, EveryShippedFileHasADescriptionAndIsTested) {
  const auto list = indicators::List({indicators::ShippedDirectory()});
  EXPECT_GE(list.size(), 40u);
  for (const auto& indicator : list) {
    SCOPED_TRACE(indicator.name);
    EXPECT_FALSE(indicator.description.empty());
    EXPECT_EQ(indicator.description.find('\n'), std::string::npos);
    // The names are compared with their case, so an entry in the table has to be spelled as the
    // listing gives it.
    EXPECT_TRUE(std::any_of(kIndicators.begin(), kIndicators.end(),
                            [&](const IndicatorCase& c) { return c.name == indicator.name; }));
  }
}

}  // namespace
}  // namespace qorvex::test

namespace qorvex::test {
namespace {

// A folder of the user's own indicators, removed at exit.
struct UserFolder {
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path path = fs::temp_directory_path() / ("qorvex_indicators_test_" + std::to_string(getpid()));
  UserFolder() {
    fs::create_directories(path);
    Write("rsi.formula", "{My own RSI: twice the close}\nK:=2;\nX:C*K;\n");
    fs::create_directories(path / "broken");
    std::ofstream(path / "broken" / "BROKEN.formula", std::ios::binary) << "// Unfinished\nX:MA(C,;\n";
    Write("TWICE.formula", "{Twice the close}\nX:2*C;\n");
  }
  ~UserFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, which inside a
    // destructor would end the program.
    fs::remove_all(path, ignored);
  }
  void Write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool reads it. Binary mode keeps the line ends as written.
    std::ofstream(path / name, std::ios::binary) << text;
  }
};

const UserFolder& Folder() {
  // Created on first use and shared by the tests that need it, which only read it.
  static const UserFolder folder;
  return folder;
}

TEST(Indicators, UserFoldersOverrideShippedIndicatorsByName) {
  const std::string dir = Folder().path.string();
  const S close = Sample().close;
  // The user's rsi.formula replaces the shipped RSI, whatever the case of its name; the folder
  // comes from --formulas or from the environment.
  for (const auto& [args, env] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{"eval", "@RSI", "--formulas", dir, "--format", "json"}, {}},
           {{"eval", "@Rsi", "--format", "json"}, {std::string(indicators::kFormulasVariable) + "=" + dir}},
       }) {
    const Outcome run = Tool(args, env);
    ASSERT_EQ(run.status, 0) << run.err;
    const S x = Lines(run)["X"];
    ASSERT_EQ(x.size(), close.size());
    // Exact equality is right here, as doubling a double loses nothing. It also requires a value
    // on each bar, since NaN would fail.
    for (size_t i = 0; i < close.size(); ++i) ASSERT_EQ(x[i], close[i] * 2) << i;
  }
  const Outcome list = Tool({"indicators", "--formulas", dir});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("@rsi"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("My own RSI: twice the close"), std::string::npos);
  EXPECT_EQ(list.out.find("Relative strength index"), std::string::npos);
  EXPECT_NE(list.out.find("@TWICE"), std::string::npos);
  EXPECT_NE(list.out.find("@MACD"), std::string::npos);
  // Every shipped one but RSI, and the user's TWICE.
  const size_t shipped = indicators::List({indicators::ShippedDirectory()}).size();
  // The user's rsi takes the place of a shipped one and leaves the count alone, TWICE adds one,
  // and BROKEN in the subfolder is not counted: 40 shipped ones would give 41.
  EXPECT_NE(list.out.find(std::to_string(shipped + 1) + " indicators"), std::string::npos);
}

TEST(Indicators, ListingAndShowingTheShippedOnes) {
  const Outcome list = Tool({"indicators"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("@MACD  "), std::string::npos);
  EXPECT_NE(list.out.find("SHORT=12,LONG=26,MID=9"), std::string::npos);
  const Outcome show = Tool({"indicators", "@macd"});
  ASSERT_EQ(show.status, 0) << show.err;
  // rfind from position 0 matches only at the very start, so the output must begin with the name
  // as shipped although the argument was in lower case.
  EXPECT_EQ(show.out.rfind("@MACD  [", 0), 0u) << show.out;
  EXPECT_NE(show.out.find("parameters: SHORT=12,LONG=26,MID=9"), std::string::npos);
  EXPECT_NE(show.out.find("DEA:EMA(DIF,MID);"), std::string::npos);
}

TEST(Indicators, FormulaInputErrorsSayWhatToDo) {
  const std::string dir = Folder().path.string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> stderrHas;
    int status = 1;  // 2 for a fault of the command line
  };
  // Positions count from 1: in X:rsi(C,14) the unknown name starts at column 3. MAA resembles no
  // indicator by name and so must get no hint, which the check at the end of the loop enforces.
  const std::vector<Case> cases = {
      // An indicator called as a function, or named bare, says how to run it.
      {{"eval", "X:rsi(C,14)"},
       {"formula:1:3: unknown function rsi", "hint: rsi is an indicator: run it as @RSI (parameters N1=6, N2=12, N3=24)"}},
      {{"eval", "MACD"}, {"unknown name MACD", "hint: MACD is an indicator: run it as @MACD (parameters SHORT=12"}},
      {{"eval", "TWICE(C)", "--formulas", dir}, {"hint: TWICE is an indicator: run it as @TWICE\n"}},
      {{"eval", "MAA(C,5)"}, {"unknown function MAA"}},
      {{"eval", "@RSX"}, {"no indicator named RSX; nearest: RSI"}},
      {{"eval", "@RSI", "--set", "N=3"}, {"parameter N is not used by the formula"}, 2},
      {{"eval", "@BROKEN", "--formulas", dir + "/broken"},
       {(Folder().path / "broken" / "BROKEN.formula").string() + ":2:8: expected a number"}},
      {{"indicators", "--formulas", dir + "/broken"},
       {(Folder().path / "broken" / "BROKEN.formula").string() + ":2:8: expected a number"}},
      {{"eval", "@RSI", "--formulas", dir + "/none"}, {"indicator folder " + dir + "/none does not exist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Outcome run = Tool(c.args);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    for (const auto& text : c.stderrHas) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    const bool hinted = std::any_of(c.stderrHas.begin(), c.stderrHas.end(),
                                    [](const std::string& t) { return t.rfind("hint:", 0) == 0; });
    // Works both ways: a hint must appear when the case lists one, and must not when it lists
    // none.
    EXPECT_EQ(hinted, run.err.find("hint:") != std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace qorvex::test
