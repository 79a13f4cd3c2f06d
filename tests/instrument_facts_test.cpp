// Host-supplied per-bar facts, the intraday average price, limit prices and breadth counts.
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

class InstrumentFacts : public ScriptedHostTest {
 protected:
  // Kernels in these tests keep their default instrument, market 1 code 600000, so data scripted
  // under another key would never reach the rows.
  static host::Instrument& Script() { return Lib().Data().At(1, "600000"); }
};

// Each row passes its request number to the host once and leaves the filling to it. The count is
// all 4 bars even in single-bar mode, so the current index 3 does not narrow what is written.
TEST_F(InstrumentFacts, HostSeriesAreWrittenByTheHostIntoTheOutput) {
  Script().hostSeries[116] = {0.01, 0.02, 0.03, 0.04};
  Script().hostSeries[117] = {7, 8};  // shorter than the bars: the rest stays
  const std::tuple<const char*, int16_t, std::vector<double>> cases[] = {
      {"MINDIFF", 116, {0.01, 0.02, 0.03, 0.04}},
      {"QHJSJ", 117, {7, 8, U, U}},
      {"HKSHORTVOL", 118, {U, U, U, U}},  // nothing scripted
  };
  for (const auto& [row, request, expected] : cases) {
    SCOPED_TRACE(row);
    host::Kernel k;
    MakeKernel(k, 4, Mode::Single, 3);
    // Cleared for each row so that the size check below counts this call alone.
    Lib().Log().clear();
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {}).out, expected));
    ASSERT_EQ(Lib().Log().size(), 1u);
    EXPECT_EQ(Lib().Log()[0].request, request);
    EXPECT_EQ(Lib().Log()[0].count, 4);
  }
  host::Kernel k;
  MakeKernel(k, 4, Mode::Whole);
  // Without the host callback the output stays untouched, although request 116 is still scripted.
  Lib().Register(true, false);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("MINDIFF"), k, {}).out, {U, U, U, U}));
}

TEST_F(InstrumentFacts, MinuteAveragesCoverTheFirst1500Bars) {
  // 100 more minutes than the row asks for, each with its own value, so a shifted or overlong copy
  // shows: bar 1499 must read 11.499 and bar 1500 stay unwritten.
  std::vector<double> minutes(1600);
  for (size_t i = 0; i < minutes.size(); ++i) minutes[i] = 10 + 0.001 * static_cast<double>(i);
  struct MinuteCase {
    const char* what;
    size_t scripted;
  };
  for (const MinuteCase& c : {MinuteCase{"a full table", 1600}, MinuteCase{"three minutes", 3}}) {
    SCOPED_TRACE(c.what);
    Script().minuteAverages.assign(minutes.begin(), minutes.begin() + c.scripted);
    host::Kernel k;
    // The current bar lies past the 1500 limit, yet bars 0 to 1499 are still written and bar 1800
    // is not.
    MakeKernel(k, 2000, Mode::Single, 1800);
    Lib().Log().clear();
    const auto r = CallChecked(Lib().Find("ZSTJJ"), k, {});
    std::vector<double> expected(2000, U);
    // The records are zeroed first: minutes the host leaves out read 0.
    for (size_t i = 0; i < 1500; ++i) expected[i] = i < c.scripted ? minutes[i] : 0;
    EXPECT_TRUE(SeriesMatch(r.out, expected));
    ASSERT_EQ(Lib().Log().size(), 1u);
    EXPECT_EQ(Lib().Log()[0].request, 21);
    EXPECT_EQ(Lib().Log()[0].count, 1500);
  }
  host::Kernel k;
  MakeKernel(k, 3, Mode::Whole);
  // With no callback the bars stay unwritten, unlike the zeros left by a short table.
  Lib().Register(true, false);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("ZSTJJ"), k, {}).out, {U, U, U}));
}

TEST_F(InstrumentFacts, LimitPrices) {
  const std::vector<double> x = {10, 20, N, Inf};
  // The price is scaled by 1 plus or minus the rate: 10 at 0.1 gives 11 and 9. One rate, read at
  // bar 0, serves every bar even in single-bar mode, so a NaN there suppresses all output. A NaN
  // price or a current index past the end writes nothing.
  RunCases({
      {"ZTPRICE", {S(x), Num(0.1)}, Mode::Whole, 0, {11, 22, U, Inf}},
      {"DTPRICE", {S(x), Num(0.1)}, Mode::Whole, 0, {9, 18, U, Inf}},
      {"ZTPRICE", {S(x), Num(0.1)}, Mode::Single, 0, {11, U, U, U}},
      {"DTPRICE", {S(x), Num(0.1)}, Mode::Single, 1, {U, 18, U, U}},
      {"DTPRICE", {S(x), Num(0.1)}, Mode::Single, 2, {U, U, U, U}},
      {"ZTPRICE", {S(x), Num(N)}, Mode::Whole, 0, {U, U, U, U}},
      {"ZTPRICE", {S(x), S({0.5, N, 2, 2})}, Mode::Whole, 0, {15, 30, U, Inf}},  // rate at 0
      {"DTPRICE", {S(x), S({N, 0.5, 0.5, 0.5})}, Mode::Single, 1, {U, U, U, U}},
      {"ZTPRICE", {S(x), Num(0.1)}, Mode::Single, 9, {U, U, U, U}},
  });
}

TEST_F(InstrumentFacts, BreadthCountsRunFromTheCurrentBar) {
  host::Kernel k;
  MakeKernel(k, 4, Mode::Whole);
  for (int i = 0; i < 4; ++i) {
    k.Bars()[i].advancing = 100 + i;
    // Negative counts show that the sign survives into the output.
    k.Bars()[i].declining = -i;
  }
  // The current index is the first bar written in both modes, and single-bar mode also runs on to
  // the last bar. A negative index such as -3 starts at bar 0.
  const std::tuple<const char*, Mode, int, std::vector<double>> cases[] = {
      {"ADVANCE", Mode::Whole, 0, {100, 101, 102, 103}},
      {"ADVANCE", Mode::Single, 2, {U, U, 102, 103}},
      {"DECLINE", Mode::Whole, 1, {U, -1, -2, -3}},
      {"DECLINE", Mode::Single, -3, {0, -1, -2, -3}},
  };
  for (const auto& [row, mode, current, expected] : cases) {
    SCOPED_TRACE(row);
    k.SetWholeSeries(mode == Mode::Whole).SetCurrentIndex(current);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {}).out, expected));
  }
}

}  // namespace
}  // namespace qorvex::test
