// Bars of coarser periods built from finer ones: calendar buckets across year ends and holidays,
// minute buckets along the sessions, and the requests that cannot be built.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "datafiles/market_files.h"

namespace qorvex::datafiles {
namespace {

constexpr int64_t D(int64_t yyyymmdd, int64_t hhmm = 0) {
  return yyyymmdd * 1000000000LL + hhmm * 100000LL;
}

// A bar whose fields tell it apart: open i, high 10 + i, low -i, close 100 + i, volume 1,
// amount i, open interest i, breadth i and 2i.
BarRecord Bar(int64_t dateTime, int i) {
  BarRecord b{};
  b.dateTime = dateTime;
  b.open = i;
  b.high = 10 + i;
  b.low = -i;
  b.close = 100 + i;
  b.volume = 1;
  b.amount = i;
  b.openInterest = i;
  b.advancing = i;
  b.declining = 2 * i;
  return b;
}

// The bar a bucket of bars first..last (by their Bar index) should give.
struct Bucket {
  int64_t dateTime;
  int first, last;
};

std::vector<BarRecord> Built(const std::vector<BarRecord>& bars, const std::vector<Bucket>& want) {
  std::vector<BarRecord> out;
  for (const Bucket& w : want) {
    BarRecord b = Bar(w.dateTime, w.last);
    b.open = w.first;
    b.low = -w.last;  // the lows fall with the index, the highs rise
    b.volume = w.last - w.first + 1;
    b.amount = 0;
    for (int i = w.first; i <= w.last; ++i) b.amount += bars[static_cast<size_t>(i)].amount;
    out.push_back(b);
  }
  return out;
}

void ExpectSame(const std::vector<BarRecord>& got, const std::vector<BarRecord>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("bar " + std::to_string(i));
    EXPECT_EQ(got[i].dateTime, want[i].dateTime);
    EXPECT_EQ(got[i].open, want[i].open);
    EXPECT_EQ(got[i].high, want[i].high);
    EXPECT_EQ(got[i].low, want[i].low);
    EXPECT_EQ(got[i].close, want[i].close);
    EXPECT_EQ(got[i].volume, want[i].volume);
    EXPECT_EQ(got[i].amount, want[i].amount);
    EXPECT_EQ(got[i].openInterest, want[i].openInterest);
    EXPECT_EQ(got[i].advancing, want[i].advancing);
    EXPECT_EQ(got[i].declining, want[i].declining);
  }
}

struct Case {
  const char* name;
  int16_t from, to;
  std::vector<BarRecord> bars;
  std::vector<Bucket> want;
};

TEST(BarPeriods, BuildsCoarserBarsFromFinerOnes) {
  // Friday 27 December 2024 to Monday 6 January 2025, without the New Year holiday, with one
  // Sunday session (5 January), which closes the week it ends.
  const std::vector<BarRecord> days = {
      Bar(D(20241227), 0), Bar(D(20241230), 1), Bar(D(20241231), 2), Bar(D(20250102), 3),
      Bar(D(20250103), 4), Bar(D(20250105), 5), Bar(D(20250106), 6), Bar(D(20250331), 7),
      Bar(D(20250401), 8)};
  const std::array<int16_t, 8> sessions = DefaultSessions();  // 09:30-11:30, 13:00-15:00
  // One-minute bars dated by their end, around the midday break and across two days, with a gap.
  const std::vector<BarRecord> minutes = {
      Bar(D(20240115, 1129), 0), Bar(D(20240115, 1130), 1), Bar(D(20240115, 1301), 2),
      Bar(D(20240115, 1302), 3), Bar(D(20240115, 1316), 4), Bar(D(20240115, 1500), 5),
      Bar(D(20240116, 931), 6),  Bar(D(20240116, 946), 7)};
  const std::vector<Case> cases = {
      {"weeks run Monday to Sunday, across the year end",
       kPeriodDay, kPeriodWeek, days,
       {{D(20241227), 0, 0}, {D(20250105), 1, 5}, {D(20250106), 6, 6}, {D(20250401), 7, 8}}},
      {"calendar months", kPeriodDay, kPeriodMonth, days,
       {{D(20241231), 0, 2}, {D(20250106), 3, 6}, {D(20250331), 7, 7}, {D(20250401), 8, 8}}},
      {"calendar quarters", kPeriodDay, kPeriodQuarter, days,
       {{D(20241231), 0, 2}, {D(20250331), 3, 7}, {D(20250401), 8, 8}}},
      {"years", kPeriodDay, kPeriodYear, days, {{D(20241231), 0, 2}, {D(20250401), 3, 8}}},
      {"the same period is the bars themselves", kPeriodDay, kPeriodDay, days,
       {{D(20241227), 0, 0}, {D(20241230), 1, 1}, {D(20241231), 2, 2}, {D(20250102), 3, 3},
        {D(20250103), 4, 4}, {D(20250105), 5, 5}, {D(20250106), 6, 6}, {D(20250331), 7, 7},
        {D(20250401), 8, 8}}},
      {"5 minutes: never across the break; an empty bucket gives no bar",
       kPeriod1Min, kPeriod5Min, minutes,
       {{D(20240115, 1130), 0, 1}, {D(20240115, 1305), 2, 3}, {D(20240115, 1320), 4, 4},
        {D(20240115, 1500), 5, 5}, {D(20240116, 935), 6, 6}, {D(20240116, 950), 7, 7}}},
      {"15 minutes", kPeriod1Min, kPeriod15Min, minutes,
       {{D(20240115, 1130), 0, 1}, {D(20240115, 1315), 2, 3}, {D(20240115, 1330), 4, 4},
        {D(20240115, 1500), 5, 5}, {D(20240116, 945), 6, 6}, {D(20240116, 1000), 7, 7}}},
      {"30 minutes", kPeriod1Min, kPeriod30Min, minutes,
       {{D(20240115, 1130), 0, 1}, {D(20240115, 1330), 2, 4}, {D(20240115, 1500), 5, 5},
        {D(20240116, 1000), 6, 7}}},
      {"60 minutes: 10:31-11:30, then 13:01-14:00", kPeriod1Min, kPeriod60Min, minutes,
       {{D(20240115, 1130), 0, 1}, {D(20240115, 1400), 2, 4}, {D(20240115, 1500), 5, 5},
        {D(20240116, 1030), 6, 7}}},
      {"days of minutes", kPeriod1Min, kPeriodDay, minutes,
       {{D(20240115), 0, 5}, {D(20240116), 6, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSame(AggregateBars(c.bars, c.from, c.to, sessions), Built(c.bars, c.want));
  }

  // Invalid volumes stay invalid.
  std::vector<BarRecord> noVolume = days;
  for (BarRecord& b : noVolume) b.volume = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(AggregateBars(noVolume, kPeriodDay, kPeriodWeek, sessions)[1].volume));
}

TEST(BarPeriods, ARequestThatCannotBeBuiltNamesBothPeriods) {
  const std::vector<std::pair<std::pair<int16_t, int16_t>, std::string>> cases = {
      {{kPeriodDay, kPeriod5Min},
       "expected a period the bars' own (day) or a whole multiple of it: 5min bars cannot be "
       "built from day bars, it is finer"},
      {{kPeriod5Min, kPeriod1Min},
       "expected a period the bars' own (5min) or a whole multiple of it: 1min bars cannot be "
       "built from 5min bars, it is finer"},
      {{kPeriodMonth, kPeriodWeek},
       "expected a period the bars' own (month) or a whole multiple of it: week bars cannot be "
       "built from month bars, it is finer"},
      {{kPeriodWeek, kPeriodMonth},
       "expected a period the bars' own (week) or a whole multiple of it: month bars cannot be "
       "built from week bars, a week does not divide a month, quarter or year"},
      {{kPeriodTick, kPeriodDay},
       "expected a period the bars' own (tick) or a whole multiple of it: day bars cannot be "
       "built from tick bars, only minute, day, week, month, quarter and year bars are built "
       "from others"},
  };
  for (const auto& [periods, message] : cases) {
    try {
      AggregateBars({}, periods.first, periods.second, DefaultSessions());
      ADD_FAILURE() << message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  // Long before the open a minute counts as the day's last bar, so the bars after it would fall
  // behind: no bar is built out of order.
  try {
    AggregateBars({Bar(D(20240116, 840), 0), Bar(D(20240116, 935), 1)}, kPeriod5Min,
                  kPeriod15Min, DefaultSessions());
    ADD_FAILURE() << "built";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(),
                 "expected bars within the trading sessions to build 15min bars: 2024-01-16 "
                 "09:35:00 falls in the bar of 2024-01-16 09:45:00, after 2024-01-16 15:00:00");
  }
}

TEST(BarPeriods, TheClosestFinerSourceIsChosen) {
  EXPECT_EQ(SourcePeriod({kPeriod5Min, kPeriodDay}, kPeriodWeek), kPeriodDay);
  EXPECT_EQ(SourcePeriod({kPeriod5Min, kPeriodDay}, kPeriodDay), kPeriodDay);
  EXPECT_EQ(SourcePeriod({kPeriod1Min, kPeriod5Min, kPeriodDay}, kPeriod30Min), kPeriod5Min);
  EXPECT_EQ(SourcePeriod({kPeriod1Min, kPeriod15Min}, kPeriodDay), kPeriod15Min);
  EXPECT_EQ(SourcePeriod({kPeriodWeek, kPeriodDay}, kPeriodMonth), kPeriodDay);
  EXPECT_EQ(SourcePeriod({kPeriod5Min, kPeriodDay}, kPeriod1Min), std::nullopt);
  EXPECT_EQ(SourcePeriod({kPeriodWeek}, kPeriodMonth), std::nullopt);
}

}  // namespace
}  // namespace qorvex::datafiles
