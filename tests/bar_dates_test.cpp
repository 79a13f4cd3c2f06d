// Calendar fields of bars, period codes and kernel facts, called through the library's rows.
#include <time.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/time_zones.h"

namespace qorvex::test {
namespace {

using host::MakeBar;

// Builds one bar per dateTime, in order. The digits read yyyymmdd, hhmmss and milliseconds, so
// 20240115093500000 is 09:35:00.000 on 15 January 2024. The prices are a constant 10 because the
// tests here look only at dates and kernel settings.
std::vector<BarRecord> BarsAt(const std::vector<int64_t>& dateTimes) {
  std::vector<BarRecord> bars;
  for (int64_t t : dateTimes) bars.push_back(MakeBar(t, 10, 10, 10, 10));
  return bars;
}

// Calls a row without arguments.
std::vector<double> Field(const std::string& name, host::Kernel& k) {
  return CallChecked(Lib().Find(name), k, {}).out;
}

// Mondays, Sundays and Saturdays around year starts, dates before 1970 and after 2038, a year's
// last day, an hour of 25 that rolls over into the next day, and a summer evening that stays on
// its own day even where daylight saving is in force.
const std::vector<int64_t> kMixed = {
    20240115093500000, 20230101000000000, 20220101120000000, 20050102000000000,
    19000101000000000, 21000101000000000, 20241231235959999, 20240115250000000,
    20240715233000000};

// One row called with a given mode and current index on the kMixed bars. A U in expected marks a
// bar the row must leave unwritten, so the vector has one entry per bar of kMixed.
struct FieldCase {
  const char* row;
  Mode mode;
  int currentIndex;
  std::vector<double> expected;
};

TEST_P(InZone, BarFields) {
  // YEAR starts at the current index in both modes, and from bar 0 when the index is negative; the
  // other rows fill every bar wherever the index stands. For the bar with hour 25, DAY and TIME
  // keep the raw digits (15 and 250000), while WEEKDAY rolls over to Tuesday, 2. Its week is that
  // of 16 January: (15 + 7 - 2) / 7 = 2.
  const FieldCase cases[] = {
      {"YEAR", Mode::Whole, 5, {U, U, U, U, U, 2100, 2024, 2024, 2024}},
      {"YEAR", Mode::Single, 5, {U, U, U, U, U, 2100, 2024, 2024, 2024}},
      {"YEAR", Mode::Whole, -3, {2024, 2023, 2022, 2005, 1900, 2100, 2024, 2024, 2024}},
      {"MONTH", Mode::Single, 5, {1, 1, 1, 1, 1, 1, 12, 1, 7}},
      {"DAY", Mode::Whole, 0, {15, 1, 1, 2, 1, 1, 31, 15, 15}},
      {"HOUR", Mode::Whole, 0, {9, 0, 12, 0, 0, 0, 23, 25, 23}},
      {"MINUTE", Mode::Whole, 0, {35, 0, 0, 0, 0, 0, 59, 0, 30}},
      {"TIME", Mode::Single, 3, {93500, 0, 120000, 0, 0, 0, 235959, 250000, 233000}},
      {"CURRENTTIME", Mode::Whole, 0, {93500, 0, 120000, 0, 0, 0, 235959, 250000, 233000}},
      {"TIME2", Mode::Whole, 0, {93500, 0, 120000, 0, 0, 0, 235959, 250000, 233000}},
      {"CURRENTDATE", Mode::Single, 7,
       {20240115, 20230101, 20220101, 20050102, 19000101, 21000101, 20241231, 20240115,
        20240715}},
      {"WEEKDAY", Mode::Whole, 0, {1, 0, 6, 0, 1, 5, 2, 2, 1}},
      {"WEEKOFYEAR", Mode::Single, 0, {2, 1, 0, 1, 0, 0, 52, 2, 28}},
  };
  host::Kernel k(BarsAt(kMixed));
  for (const FieldCase& c : cases) {
    // The kernel is shared by all cases, so mode and index are both set anew each time; otherwise
    // a case would inherit them from the one before.
    k.SetWholeSeries(c.mode == Mode::Whole).SetCurrentIndex(c.currentIndex);
    EXPECT_TRUE(SeriesMatch(Field(c.row, k), c.expected)) << c.row << " from " << c.currentIndex;
  }
}

// Every bar gets the date of the last one, so the first bar shows 20240116 although its own date
// is the 15th.
TEST_P(InZone, LastBarDateEverywhere) {
  host::Kernel k(BarsAt({20240115150000000, 20240116093000000, 20240116150000000}));
  EXPECT_TRUE(SeriesMatch(Field("CURTDDATE", k), {20240116, 20240116, 20240116}));
}

// Independent oracle: the standard library's calendar, and the Sunday-based week number as
// (yday + 7 - wday) / 7.
TEST_P(InZone, WeekdayAndWeekOfYearOverYears1To9999) {
  using namespace std::chrono;
  std::vector<int64_t> times;
  std::vector<double> weekdays, weeks;
  const sys_days first{year{1} / January / 1}, last{year{9999} / December / 31};
  // A step of 89 days is 5 more than a multiple of 7, so successive dates run through all
  // weekdays, and the dates also drift through the months and leap years without testing every
  // day.
  for (sys_days d = first; d <= last; d += days{89}) {
    const year_month_day ymd{d};
    const int64_t yyyymmdd = int64_t{int(ymd.year())} * 10000 + unsigned(ymd.month()) * 100 +
                             unsigned(ymd.day());
    const int wday = static_cast<int>(weekday{d}.c_encoding());
    // Zero-based, as the week formula needs: a Sunday 1 January gives (0 + 7 - 0) / 7 = 1, a
    // Saturday one gives (0 + 7 - 6) / 7 = 0.
    const int yday = (d - sys_days{ymd.year() / January / 1}).count();
    // The date takes the digits above the lowest nine; the added part is 12:30:00.000, far enough
    // from midnight that the day is not in doubt.
    times.push_back(yyyymmdd * 1000000000 + 123000000);
    weekdays.push_back(wday);
    weeks.push_back((yday + 7 - wday) / 7);
  }
  host::Kernel k(BarsAt(times));
  k.SetWholeSeries(true);
  EXPECT_TRUE(SeriesMatch(Field("WEEKDAY", k), weekdays));
  EXPECT_TRUE(SeriesMatch(Field("WEEKOFYEAR", k), weeks));
}

// Where the runtime's local calendar conversion works, the results are those it gives.
TEST_P(InZone, WeekdayAndWeekOfYearMatchTheRuntimeFrom1970To2037) {
  std::vector<int64_t> times;
  std::vector<double> weekdays, weeks;
  for (int y = 1970; y <= 2037; ++y) {
    // Stops at 363, so the day number passed to mktime is at most 364 and the date never leaves
    // the year y.
    for (int yday = 0; yday < 366; yday += 11) {
      tm t{};
      t.tm_year = y - 1900;
      t.tm_mday = 1 + yday;  // rolls over into the later months
      // Noon with daylight saving declared off: where it is in force, mktime may move the hour to
      // 13, but the date stays the same.
      t.tm_hour = 12;
      t.tm_isdst = 0;
      // mktime also normalises t and fills in tm_wday and tm_yday, which strftime and the lines
      // below read, so it has to run first. Day 34 of January becomes 3 February here.
      ASSERT_NE(mktime(&t), -1);
      char week[8];
      // %U counts weeks from the first Sunday of the year, and days before it are in week 0, the
      // same numbering as the formula in the test above.
      strftime(week, sizeof week, "%U", &t);
      times.push_back((t.tm_year + 1900LL) * 10000000000000 + (t.tm_mon + 1LL) * 100000000000 +
                      t.tm_mday * 1000000000LL + 120000000);
      weekdays.push_back(t.tm_wday);
      weeks.push_back(std::atoi(week));
    }
  }
  host::Kernel k(BarsAt(times));
  EXPECT_TRUE(SeriesMatch(Field("WEEKDAY", k), weekdays));
  EXPECT_TRUE(SeriesMatch(Field("WEEKOFYEAR", k), weeks));
}

TEST_P(InZone, PeriodCodesInBothSchemes) {
  // A kernel period code with the value each row must give for it. N means that NaN is written,
  // which differs from U, a bar left alone.
  struct Code {
    int16_t period;
    double period12, dataType;
  };
  // The two schemes are not a fixed offset apart: codes 0 to 6 give a DATATYPE two higher, but 8
  // gives 11, 9 gives 10 and 11 gives 9. Codes 21 and 100 have a DATATYPE only, 10 has a PERIOD
  // only, and the last three have neither.
  const Code codes[] = {{7, 0, 1},   {0, 1, 2},   {1, 2, 3},   {2, 3, 4},   {3, 4, 5},
                        {4, 5, 6},   {5, 6, 7},   {6, 7, 8},   {8, 8, 11},  {9, 9, 10},
                        {10, 10, N}, {11, 11, 9}, {21, N, -1}, {100, N, 0}, {12, N, N},
                        {-1, N, N},  {INT16_MAX, N, N}};
  host::Kernel k(BarsAt({20240115000000000, 20240116000000000}));
  for (const Code& c : codes) {
    // Index 99 lies far past the two bars, in single-bar mode, yet both bars must be filled: these
    // rows use neither setting.
    k.SetPeriod(c.period).SetWholeSeries(false).SetCurrentIndex(99);
    EXPECT_TRUE(SeriesMatch(Field("PERIOD", k), {c.period12, c.period12})) << c.period;
    EXPECT_TRUE(SeriesMatch(Field("DATATYPE", k), {c.dataType, c.dataType})) << c.period;
  }
}

TEST_P(InZone, SysParamIgnoresItsArgument) {
  host::Kernel k(BarsAt({20240115000000000, 20240116000000000}));
  // 65535 would come out as -1 if the parameter were read as a signed 16-bit number.
  for (uint16_t value : {uint16_t{37}, uint16_t{65535}}) {
    k.SetSysParam(value);
    for (double p : {2.0, 0.0, N, -Inf}) {
      EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("SYSPARAM"), k, {Num(p)}).out,
                              {double(value), double(value)}));
    }
  }
}

// Unlike most field rows, this one honours the mode: single-bar mode writes the current bar alone,
// and index 3, one past the last bar, writes nothing.
TEST_P(InZone, TradingMinutesPerDay) {
  host::Kernel k(BarsAt({20240115000000000, 20240116000000000, 20240117000000000}));
  k.SetWholeSeries(true);
  EXPECT_TRUE(SeriesMatch(Field("TOTALFZNUM", k), {240, 240, 240}));
  k.SetWholeSeries(false).SetCurrentIndex(1);
  EXPECT_TRUE(SeriesMatch(Field("TOTALFZNUM", k), {U, 240, U}));
  k.SetCurrentIndex(3);
  EXPECT_TRUE(SeriesMatch(Field("TOTALFZNUM", k), {U, U, U}));
}

// Runs each InZone test above once per entry of kZones. The literal expectations are the same for
// all of them, so a result that shifted with the local zone would fail.
INSTANTIATE_TEST_SUITE_P(Zones, InZone, ::testing::ValuesIn(kZones), ZoneName);

// The host's minutes since the open at every bar, in either mode.
TEST(FromOpen, AsksTheHostOnceAndFillsEveryBar) {
  host::Kernel k(BarsAt({20240115093500000, 20240115094000000}));
  k.SetInstrument(1, "600000").SetRequestFlag(7).SetWholeSeries(false).SetCurrentIndex(0);
  // Answers only the expected request, and only if it has room for a value; any other request
  // leaves the area as it was, so 95 would not appear in the output.
  Lib().SetHandler([](host::Request& r) {
    if (r.request == 130 && r.count >= 1) *static_cast<int32_t*>(r.area) = 95;
    return 1;
  });
  Lib().Log().clear();
  const auto out = Field("FROMOPEN", k);
  // The handler belongs to the shared library object, so it is removed before the assertions: a
  // failing ASSERT leaves the test at once and would otherwise pass the handler on to later tests.
  Lib().SetHandler(nullptr);
  EXPECT_TRUE(SeriesMatch(out, {95, 95}));
  // Has to stop the test on failure, since the next line takes the first log entry.
  ASSERT_EQ(Lib().Log().size(), 1u);
  const auto& r = Lib().Log()[0];
  EXPECT_EQ(r.request, 130);
  EXPECT_EQ(r.code, "600000");
  EXPECT_EQ(r.market, 1);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.flag, 7);
  EXPECT_FALSE(r.extraGiven);
  EXPECT_FALSE(r.viaKernelCallback);
}

TEST(FromOpen, SilentHostYieldsZeroAndNoHostWritesNothing) {
  host::Kernel k(BarsAt({20240115093500000, 20240115094000000}));
  Lib().SetHandler([](host::Request&) { return 0; });
  EXPECT_TRUE(SeriesMatch(Field("FROMOPEN", k), {0, 0}));
  Lib().SetHandler(nullptr);

  Lib().Register(true, false);  // no host callback stored
  const auto out = Field("FROMOPEN", k);
  // Restores the normal registration before the result is checked, because later tests use the
  // same library object.
  Lib().Register();
  EXPECT_TRUE(SeriesMatch(out, {U, U}));
}

// Absurd dateTime digits, counts and indexes: every field row stays inside its buffers, and the
// rows that cover every bar write a finite number at each.
TEST(BarDates, HostileBarsAndCounts) {
  const char* everyBar[] = {"MONTH", "DAY", "HOUR", "MINUTE", "TIME", "TIME2", "CURRENTDATE",
                            "CURTDDATE", "WEEKDAY", "WEEKOFYEAR", "YEAR"};
  // The extremes of int64_t, negative values, zero, all nines, and a date with month 13 and day
  // 99.
  host::Kernel k(BarsAt({INT64_MIN, INT64_MAX, -1, 0, 99999999999999999, -20240115093500000,
                         20241399999999999}));
  for (int index : {INT_MIN, -1, 0, INT_MAX}) {
    k.SetCurrentIndex(index).SetWholeSeries(index != 0);
    for (const char* row : everyBar) {
      const auto out = Field(row, k);
      // The row has still been called with this index; only the look at its values is skipped.
      if (index == INT_MAX) continue;  // YEAR then writes nothing
      for (double v : out) EXPECT_TRUE(std::isfinite(v) && v != U) << row << " at " << index;
    }
  }
  const char* all[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "TIME", "TIME2", "CURRENTDATE",
                       "CURTDDATE", "WEEKDAY", "WEEKOFYEAR", "PERIOD", "DATATYPE", "FROMOPEN",
                       "TOTALFZNUM"};
  // The bars stay in place and only the count changes, so a row that relied on the bars themselves
  // would still write. SYSPARAM is called separately because it takes an argument.
  for (int count : {0, -5}) {
    k.SetBarCount(count);
    for (const char* row : all) EXPECT_TRUE(Field(row, k).empty()) << row;
    EXPECT_TRUE(CallChecked(Lib().Find("SYSPARAM"), k, {Num(1)}).out.empty());
  }
}

}  // namespace
}  // namespace qorvex::test
