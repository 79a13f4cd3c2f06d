// What every test file shares: the loaded library, the markers of expected outputs, and the
// runner that calls a row through the real boundary and checks it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/numeric.h"
#include "host/call.h"
#include "host/kernel.h"
#include "host/scripted_library.h"

namespace qorvex::test {

using host::Arg;

// Markers in expected series: U = left untouched, N = any NaN written.
inline constexpr double U = host::kUntouched;
inline constexpr double N = InvalidValue;
inline constexpr double Inf = std::numeric_limits<double>::infinity();

// The library loaded once for the test binary, as the terminal loads it.
host::ScriptedLibrary& Lib();

enum class Mode { Whole, Single };

// A kernel over n daily bars whose closes are `closes` (prices equal), in the given mode.
host::Kernel& MakeKernel(host::Kernel& k, size_t n, Mode mode, int currentIndex = 0);

// Compares a written series with its expectation: U must be the untouched canary bit for bit,
// N any NaN, other values within a relative 1e-9 (exact for zero and infinities).
::testing::AssertionResult SeriesMatch(const std::vector<double>& actual,
                                       const std::vector<double>& expected);

// SeriesMatch for a fast path against its plain oracle: running sums differ from fresh ones in
// the last bits, and a window of values that cancel gives a few ulps around 0 instead of 0, so
// finite values are also accepted within 1e-9 of max(1, |expected|).
::testing::AssertionResult NearSeries(const std::vector<double>& actual,
                                      const std::vector<double>& expected);

// The same bars written (untouched ones bit for bit), the same kind of value (finite, +inf,
// -inf, NaN), and every finite value within tolerance(i) of its expectation.
::testing::AssertionResult SeriesWithin(const std::vector<double>& actual,
                                        const std::vector<double>& expected,
                                        const std::function<double(size_t)>& tolerance);

// Calls the row on the kernel and checks the boundary (guards, arguments, host-only bytes).
host::CallResult CallChecked(const host::Row& row, host::Kernel& kernel,
                             const std::vector<Arg>& args);

// One case of a table: a row, its arguments, the mode and current bar, and the expected output
// over as many daily bars as it lists.
struct Case {
  const char* name;
  std::vector<Arg> args;
  Mode mode;
  int current;  // currentIndex, read in single-bar mode
  std::vector<double> expected;
};

using RowLookup = const host::Row& (*)(const char* name);
const host::Row& RowNamed(const char* name);

// Runs every case through the library and checks its output and the boundary.
void RunCases(const std::vector<Case>& cases, RowLookup lookup = RowNamed);

// Calls the row with hostile numbers (NaN, infinities, huge, negative and fractional) for every
// argument, a series mixing the same at argument `seriesAt`, any currentIndex in both modes and
// empty bar counts, and checks only the boundary: nothing written outside the output, no
// argument or kernel byte changed.
void ExpectHostileInputsStayInBounds(const host::Row& row, size_t seriesAt = 0);

// Shorthand for series arguments.
inline Arg S(std::vector<double> v) { return Arg::Series(std::move(v)); }
inline Arg Num(double x) { return Arg::Number(x); }

// A test that scripts the host afresh: it starts and ends with an empty script and log, no
// handler of its own, and the library registered with this host's callbacks.
class ScriptedHostTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    Lib().Register();
  }
  static void Reset() {
    Lib().Data().Clear();
    Lib().Log().clear();
    Lib().SetHandler(nullptr);
  }
};

}  // namespace qorvex::test
