// Calendar conversions, day differences and the machine clock, called through the library's rows.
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

using namespace std::chrono;

// Oracle: days from 19 December 1990 by the standard library's calendar.
int64_t Days(int y, unsigned m, unsigned d) {
  return (sys_days{year{y} / month{m} / day{d}} - sys_days{1990y / December / 19}).count();
}
double Short(int y, int m, int d) { return (y - 1900) * 10000.0 + m * 100 + d; }

host::Kernel& Daily(host::Kernel& k, const std::vector<int64_t>& dates) {
  k.SetBars(host::DailyBars(dates, std::vector<double>(dates.size(), 10.0)));
  return k;
}

std::vector<double> Convert(const char* row, host::Kernel& k, Arg arg) {
  return CallChecked(Lib().Find(row), k, {std::move(arg)}).out;
}

std::vector<double> Field(const char* row, host::Kernel& k) {
  return CallChecked(Lib().Find(row), k, {}).out;
}

struct Conversion {
  const char* row;
  double argument;
  double expected;  // U: nothing written
};

TEST_P(InZone, Conversions) {
  const Conversion cases[] = {
      {"DATETODAY", 901219, 0},
      {"DATETODAY", 901220, 1},
      {"DATETODAY", 910101, 13},
      {"DATETODAY", 901220.9, 1},  // truncated
      {"DATETODAY", 1000101, double(Days(2000, 1, 1))},
      {"DATETODAY", 691231, double(Days(1969, 12, 31))},
      {"DATETODAY", 10101, double(Days(1901, 1, 1))},
      {"DATETODAY", -18989899, double(Days(1, 1, 1))},
      {"DATETODAY", 1380120, double(Days(2038, 1, 20))},
      {"DATETODAY", 1991231, double(Days(2099, 12, 31))},
      {"DATETODAY", Short(9999, 12, 31), double(Days(9999, 12, 31))},
      {"DATETODAY", 900230, double(Days(1990, 3, 2))},   // 30 February rolls over
      {"DATETODAY", 901301, 13},                          // month 13 is January
      {"DATETODAY", -0.5, double(Days(1899, 11, 30))},    // month 0, day 0
      {"DATETODAY", N, U},
      {"DATETODAY", Inf, U},
      {"DATETODAY", 1e10, U},
      {"DAYTODATE", 0, 901219},
      {"DAYTODATE", 13, 910101},
      {"DAYTODATE", 72, 910301},  // February 1991 has 28 days
      {"DAYTODATE", 13.9, 910101},
      {"DAYTODATE", -1, 901218},
      {"DAYTODATE", double(Days(1969, 12, 31)), 691231},
      {"DAYTODATE", double(Days(2100, 3, 1)), 2000301},
      {"DAYTODATE", double(Days(1, 1, 1)), Short(1, 1, 1)},
      {"DAYTODATE", double(Days(1, 1, 1) - 1), U},
      {"DAYTODATE", double(Days(9999, 12, 31)), Short(9999, 12, 31)},
      {"DAYTODATE", double(Days(9999, 12, 31) + 1), U},
      {"DAYTODATE", INT_MIN, U},
      {"DAYTODATE", INT_MAX, U},
      {"DAYTODATE", -Inf, U},
      {"TIMETOSEC", 93000, 34200},
      {"TIMETOSEC", 100, 60},
      {"TIMETOSEC", 10000, 3600},
      {"TIMETOSEC", 235959, 86399},
      {"TIMETOSEC", 93000.7, 34200},
      {"TIMETOSEC", 45, U},  // 60 and below are not converted
      {"TIMETOSEC", 0, U},
      {"TIMETOSEC", 60, U},
      {"TIMETOSEC", 61, U},    // 61 seconds
      {"TIMETOSEC", 1075, U},  // 75 seconds
      {"TIMETOSEC", 6000, U},  // 60 minutes
      {"TIMETOSEC", 236000, U},
      {"TIMETOSEC", -93000, U},
      {"TIMETOSEC", N, U},
      {"SECTOTIME", 34200, 93000},
      {"SECTOTIME", 59, 59},
      {"SECTOTIME", 0, 0},
      {"SECTOTIME", 3600, 10000},
      {"SECTOTIME", 86399, 235959},
      {"SECTOTIME", 86400, U},
      {"SECTOTIME", -1, U},
      {"SECTOTIME", 1e300, U},
      {"SECTOTIME", N, U},
  };
  host::Kernel k;
  Daily(k, {20240115, 20240116, 20240117}).SetWholeSeries(true);
  for (const Conversion& c : cases) {
    const double e = c.expected;
    EXPECT_TRUE(SeriesMatch(Convert(c.row, k, Num(c.argument)), {e, e, e}))
        << c.row << "(" << c.argument << ")";
  }
}

// The argument is read at the last bar; single-bar mode writes currentIndex only.
TEST_P(InZone, ArgumentAtTheLastBarAndOutputByMode) {
  host::Kernel k;
  Daily(k, {20240115, 20240116, 20240117}).SetWholeSeries(true);
  EXPECT_TRUE(SeriesMatch(Convert("DATETODAY", k, S({N, 0, 901220})), {1, 1, 1}));
  EXPECT_TRUE(SeriesMatch(Convert("SECTOTIME", k, S({34200, 34200, N})), {U, U, U}));
  k.SetWholeSeries(false).SetCurrentIndex(1);
  for (const char* row : {"DATETODAY", "DAYTODATE", "TIMETOSEC", "SECTOTIME"}) {
    const auto out = Convert(row, k, Num(3600));
    EXPECT_TRUE(host::SameBits(out[0], U) && !host::SameBits(out[1], U) &&
                host::SameBits(out[2], U))
        << row;
  }
  k.SetCurrentIndex(3);
  EXPECT_TRUE(SeriesMatch(Convert("DAYTODATE", k, Num(0)), {U, U, U}));
  k.SetBarCount(0);
  for (const char* row : {"DATETODAY", "DAYTODATE", "TIMETOSEC", "SECTOTIME", "DATEDIFFDAY"}) {
    EXPECT_TRUE(Convert(row, k, Num(3600)).empty()) << row;
  }
}

// The plain walk forward one day at a time is the oracle of the constant-time conversion; the
// same walk backward gives the negative counts. Every count within about a century of the epoch
// is checked, and every 97th one out to years 1 and 9999.
TEST_P(InZone, DayToDateMatchesTheDayByDayWalk) {
  host::Kernel k;
  Daily(k, {20240115}).SetWholeSeries(true);
  const auto& row = Lib().Find("DAYTODATE");
  auto check = [&](int64_t count, int y, int m, int d) {
    if (count % 97 != 0 && std::llabs(count) > 40000) return;
    const auto out = CallChecked(row, k, {Num(double(count))}).out;
    ASSERT_TRUE(SeriesMatch(out, {Short(y, m, d)})) << "count " << count;
  };
  auto length = [](int y, int m) {
    static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kLength[m - 1];
  };
  int y = 1990, m = 12, d = 19;
  for (int64_t count = 0; y <= 9999; ++count) {
    check(count, y, m, d);
    if (++d > length(y, m)) {
      d = 1;
      if (++m > 12) m = 1, ++y;
    }
  }
  y = 1990, m = 12, d = 19;
  for (int64_t count = 0; y >= 1; --count) {
    check(count, y, m, d);
    if (--d < 1) {
      if (--m < 1) m = 12, --y;
      d = y >= 1 ? length(y, m) : 31;
    }
  }
}

// Where the runtime's local-midnight conversion works (32-bit seconds from 1970 to January
// 2038), day counts are those it gives.
TEST_P(InZone, DayCountsMatchTheRuntimeFrom1970To2038) {
  auto midnight = [](int y, int m, int d) {
    tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_isdst = 0;
    return static_cast<int32_t>(mktime(&t));
  };
  const int32_t base = midnight(1990, 12, 19);
  host::Kernel k;
  Daily(k, {20240115}).SetWholeSeries(true);
  for (int y = 1970; y <= 2037; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d : {1, 15, 28}) {
        const double expected = (midnight(y, m, d) - base) / 86400;
        ASSERT_TRUE(SeriesMatch(Convert("DATETODAY", k, Num(Short(y, m, d))), {expected}))
            << y << "-" << m << "-" << d;
      }
    }
  }
}

TEST_P(InZone, DaysToTheLastBar) {
  host::Kernel k;
  Daily(k, {20240115, 20240116, 20240117, 20240118, 20240119}).SetWholeSeries(false);
  EXPECT_TRUE(SeriesMatch(Field("DAYSTOTODAY", k), {4, 3, 2, 1, 0}));
  // Dates before 1970 and after 2038, a later bar than the last, and an hour that rolls over
  // into the last bar's day, as the date fields normalise it.
  std::vector<BarRecord> bars;
  for (int64_t t : {19000101000000000, 19691231150000000, 21000101000000000, 20240114250000000,
                    20240115093000000}) {
    bars.push_back(host::MakeBar(t, 1, 1, 1, 1));
  }
  k.SetBars(bars);
  const double last = double(Days(2024, 1, 15));
  EXPECT_TRUE(SeriesMatch(Field("DAYSTOTODAY", k),
                          {last - Days(1900, 1, 1), last - Days(1969, 12, 31),
                           Days(2100, 1, 1) - last, 0, 0}));
}

// The machine's local time, read around the call so a tick of the clock cannot fail the test.
struct Clock {
  time_t before, after;
  std::vector<double> out;
};
Clock AroundCall(const char* row, host::Kernel& k, std::vector<Arg> args = {}) {
  Clock c;
  c.before = time(nullptr);
  c.out = CallChecked(Lib().Find(row), k, args).out;
  c.after = time(nullptr);
  return c;
}
tm Local(time_t t) {
  tm out{};
  localtime_r(&t, &out);
  return out;
}
// True when some second between the two readings gives the value written at every bar.
template <typename Value>
bool SomeSecondGives(const Clock& c, Value value) {
  for (time_t t = c.before; t <= c.after; ++t) {
    const double v = value(Local(t));
    bool all = true;
    for (double x : c.out) all = all && x == v;
    if (all) return true;
  }
  return false;
}

TEST_P(InZone, MachineClock) {
  host::Kernel k;
  Daily(k, {20240115, 20240116, 20240117}).SetWholeSeries(true);
  auto date = [](const tm& t) { return t.tm_year * 10000.0 + (t.tm_mon + 1) * 100 + t.tm_mday; };
  auto clock = [](const tm& t) { return t.tm_hour * 10000.0 + t.tm_min * 100 + t.tm_sec; };
  auto week = [](const tm& t) { return double(t.tm_wday); };
  EXPECT_TRUE(SomeSecondGives(AroundCall("DATE", k), date));
  EXPECT_TRUE(SomeSecondGives(AroundCall("MACHINEDATE", k), date));
  EXPECT_TRUE(SomeSecondGives(AroundCall("MACHINETIME", k), clock));
  EXPECT_TRUE(SomeSecondGives(AroundCall("MACHINEWEEK", k), week));
  k.SetWholeSeries(false).SetCurrentIndex(2);
  for (const char* row : {"MACHINEDATE", "MACHINETIME", "MACHINEWEEK"}) {
    const auto out = AroundCall(row, k).out;
    EXPECT_TRUE(host::SameBits(out[0], U) && host::SameBits(out[1], U) && out[2] != U) << row;
  }
}

// Days from a YYYYMMDD date to the machine's date, at every bar in either mode.
TEST_P(InZone, DaysFromADateToToday) {
  host::Kernel k;
  Daily(k, {20240115, 20240116}).SetWholeSeries(false).SetCurrentIndex(0);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const tm now = Local(time(nullptr));
    const int y = now.tm_year + 1900;
    const unsigned m = now.tm_mon + 1, d = now.tm_mday;
    const int64_t today = Days(y, m, d);
    const year_month_day yesterday{sys_days{year{y} / month{m} / day{d}} - days{1}};
    struct Case {
      double date, expected;
    };
    const Case cases[] = {
        {y * 10000.0 + m * 100 + d, 0},
        {int(yesterday.year()) * 10000.0 + unsigned(yesterday.month()) * 100 +
             unsigned(yesterday.day()), 1},
        {19000101, double(today - Days(1900, 1, 1))},
        {21000101, double(today - Days(2100, 1, 1))},
        {N, U},
    };
    std::vector<Clock> results;
    for (const Case& c : cases) results.push_back(AroundCall("DATEDIFFDAY", k, {Num(c.date)}));
    if (Local(time(nullptr)).tm_mday != now.tm_mday) continue;  // midnight passed: read again
    for (size_t i = 0; i < results.size(); ++i) {
      const double e = cases[i].expected;
      EXPECT_TRUE(SeriesMatch(results[i].out, {e, e})) << cases[i].date;
    }
    return;
  }
  FAIL() << "the date kept changing";
}

INSTANTIATE_TEST_SUITE_P(Zones, InZone, ::testing::ValuesIn(kZones), ZoneName);

}  // namespace
}  // namespace qorvex::test
