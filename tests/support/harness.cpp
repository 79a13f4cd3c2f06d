/*
 * Builds small synthetic kernels, calls library rows on them and judges both the output series and
 * the memory around it. A table case flows from RunCases through MakeKernel and CallChecked into
 * SeriesMatch, which compares bar by bar and reports the first mismatch. NearSeries and
 * SeriesWithin are looser comparisons for values that carry rounding. All calls share the one
 * library object behind Lib(), while each case gets its own kernel.
 */
#include "tests/support/harness.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qorvex::test {

// The static is built on the first call and lives until the program exits, so any state set on it
// carries over from one test to the next.
host::ScriptedLibrary& Lib() {
  static host::ScriptedLibrary library;
  return library;
}

// Fills the caller's kernel and returns the same reference, so a setter can be chained to override
// the bar count after the bars are in place.
host::Kernel& MakeKernel(host::Kernel& k, size_t n, Mode mode, int currentIndex) {
  std::vector<int64_t> dates;
  std::vector<double> closes;
  for (size_t i = 0; i < n; ++i) {
    dates.push_back(20240101 + static_cast<int64_t>(i));
    closes.push_back(10.0 + static_cast<double>(i));
  }
  k.SetBars(host::DailyBars(dates, closes));
  k.SetWholeSeries(mode == Mode::Whole).SetCurrentIndex(currentIndex);
  return k;
}

namespace {
std::string Show(double v) {
  if (host::SameBits(v, U)) return "U";
  std::ostringstream s;
  // 17 significant digits tell any two different doubles apart, so a mismatch in the last bits
  // stays visible in the message.
  s.precision(17);
  s << v;
  return s.str();
}
}  // namespace

::testing::AssertionResult SeriesMatch(const std::vector<double>& actual,
                                       const std::vector<double>& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "length " << actual.size() << ", expected " << expected.size();
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    const double a = actual[i], e = expected[i];
    bool ok;
    // Must come before the NaN branch: if either side is U, only identical bits pass, so an
    // untouched bar cannot satisfy an expected N.
    if (host::SameBits(e, U) || host::SameBits(a, U)) {
      ok = host::SameBits(a, e);
    } else if (std::isnan(e)) {
      ok = std::isnan(a);
    } else if (!std::isfinite(e) || e == 0) {
      // A relative tolerance is useless here: around 0 it shrinks to 0, and inf - inf is NaN.
      ok = a == e;
    } else {
      ok = std::fabs(a - e) <= 1e-9 * std::fabs(e);
    }
    if (!ok) {
      std::ostringstream all;
      for (double v : actual) all << Show(v) << ' ';
      return ::testing::AssertionFailure()
             << "bar " << i << ": " << Show(a) << ", expected " << Show(e) << "; got [ "
             << all.str() << "]";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult NearSeries(const std::vector<double>& actual,
                                      const std::vector<double>& expected) {
  std::vector<double> rounded = actual;
  for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
    // Close values are replaced by their expectation so that the strict comparison accepts them:
    // 3e-12 against 0 becomes 0. Everything else, including a length difference, is left for
    // SeriesMatch to report.
    if (std::isfinite(actual[i]) && std::isfinite(expected[i]) &&
        std::fabs(actual[i] - expected[i]) <= 1e-9 * std::max(1.0, std::fabs(expected[i]))) {
      rounded[i] = expected[i];
    }
  }
  return SeriesMatch(rounded, expected);
}

::testing::AssertionResult SeriesWithin(const std::vector<double>& actual,
                                        const std::vector<double>& expected,
                                        const std::function<double(size_t)>& tolerance) {
  // Bars are counted by `actual`, so `expected` must be at least as long.
  for (size_t i = 0; i < actual.size(); ++i) {
    const double a = actual[i], e = expected[i];
    const auto fail = [&](const char* what) {
      return ::testing::AssertionFailure() << what << " at bar " << i << ": " << a << " vs " << e;
    };
    if (host::SameBits(a, U) != host::SameBits(e, U)) return fail("written bars differ");
    if (host::SameBits(e, U)) continue;
    if (std::isnan(a) != std::isnan(e) || std::isinf(a) != std::isinf(e)) return fail("kind");
    if (std::isinf(e) && a != e) return fail("infinity");
    // Written as a negated <= so that a NaN tolerance fails instead of passing.
    if (std::isfinite(e) && !(std::fabs(a - e) <= tolerance(i))) return fail("value");
  }
  return ::testing::AssertionSuccess();
}

host::CallResult CallChecked(const host::Row& row, host::Kernel& kernel,
                             const std::vector<Arg>& args) {
  host::CallResult r = host::Call(row, kernel, args);
  // EXPECT rather than ASSERT: all three checks report, and the result is still returned.
  EXPECT_TRUE(r.guardsIntact) << row.name << " wrote outside a buffer";
  EXPECT_TRUE(r.argumentsUnchanged) << row.name << " changed an argument";
  EXPECT_TRUE(r.kernelIntact) << row.name << " wrote into the kernel record";
  return r;
}

void ExpectHostileInputsStayInBounds(const host::Row& row, size_t seriesAt) {
  SCOPED_TRACE(row.name + " " + row.signature);
  const std::vector<double> values = {N, Inf, -Inf, 1e308, -1e308, 0, 2.5, -3.5, 1e10, -1e10,
                                      2147483648.0, -2147483649.0, 4, 0.5};
  const std::vector<double> x = {N, 1e308, 1e308, -Inf, 3, N, 5, Inf, 7, 0, 1};
  const size_t count = row.ArgumentCount();
  for (double v : values) {
    // With 11 bars, 10 is the last valid index and 11 the first past the end.
    for (int t : {-7, 0, 5, 10, 11, 1 << 30}) {
      for (Mode mode : {Mode::Whole, Mode::Single}) {
        host::Kernel k;
        MakeKernel(k, x.size(), mode, t);
        std::vector<Arg> args(count, Num(v));
        // A `seriesAt` at or beyond the argument count leaves every argument a plain number.
        if (seriesAt < count) args[seriesAt] = S(x);
        CallChecked(row, k, args);
      }
    }
  }
  for (int bars : {0, -5}) {
    host::Kernel empty;
    MakeKernel(empty, 3, Mode::Whole).SetBarCount(bars);
    CallChecked(row, empty, std::vector<Arg>(count, Num(1)));
  }
}

const host::Row& RowNamed(const char* name) { return Lib().Find(name); }

void RunCases(const std::vector<Case>& cases, RowLookup lookup) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.mode == Mode::Whole ? " whole" : " single at ") +
                 (c.mode == Mode::Whole ? "" : std::to_string(c.current)));
    host::Kernel k;
    // The expected list sets the number of bars, so series arguments should be equally long.
    MakeKernel(k, c.expected.size(), c.mode, c.current);
    EXPECT_TRUE(SeriesMatch(CallChecked(lookup(c.name), k, c.args).out, c.expected));
  }
}

}  // namespace qorvex::test
