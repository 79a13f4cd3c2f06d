// Period-bucket keys. The operation is internal (no table row), so it is compiled in here.
#include "functions/datetime/period_alignment.cpp"

#include <gtest/gtest.h>

#include <climits>

namespace qorvex {
namespace {

// 09:30-11:30 and 13:00-15:00, the unused sessions closed at 15:00.
constexpr SessionTable kStock = {570, 690, 780, 900, 900, 900, 900, 900};
// A futures day opening with a night session across midnight: 21:00-02:30, 09:00-10:15,
// 10:30-11:30, 13:30-15:00.
constexpr SessionTable kNight = {1260, 150, 540, 615, 630, 690, 810, 900};

constexpr int64_t At(int64_t yyyymmdd, int64_t hhmm, int64_t ss = 0, int64_t ms = 0) {
  return yyyymmdd * 1000000000 + hhmm / 100 * 10000000 + hhmm % 100 * 100000 + ss * 1000 + ms;
}

struct Case {
  const char* what;
  SessionTable sessions;
  int16_t period;
  int32_t multiplier;
  int64_t dateTime;
  int64_t key;
};

constexpr int64_t D = 20240115;  // a Monday

const Case kCases[] = {
    // 5 minutes: bars end at 09:35, 09:40, ...; the lunch break up to 13:00 belongs to 11:30.
    {"5m inside first bar", kStock, 0, 1, At(D, 931, 20, 500), At(D, 935)},
    {"5m bar end", kStock, 0, 1, At(D, 935), At(D, 935)},
    {"5m next bar", kStock, 0, 1, At(D, 936), At(D, 940)},
    {"5m morning close", kStock, 0, 1, At(D, 1130), At(D, 1130)},
    {"5m lunch", kStock, 0, 1, At(D, 1210), At(D, 1130)},
    {"5m afternoon open", kStock, 0, 1, At(D, 1300), At(D, 1130)},
    {"5m first afternoon minute", kStock, 0, 1, At(D, 1301), At(D, 1305)},
    {"5m opening minute", kStock, 0, 1, At(D, 930), At(D, 935)},
    {"5m within half an hour of the open", kStock, 0, 1, At(D, 905), At(D, 935)},
    {"5m early morning", kStock, 0, 1, At(D, 840), At(D, 1500)},
    {"5m after the close", kStock, 0, 1, At(D, 1600), At(D, 1500)},
    {"5m close", kStock, 0, 1, At(D, 1500), At(D, 1500)},
    // 15 and 30 minutes.
    {"15m", kStock, 1, 1, At(D, 946), At(D, 1000)},
    {"15m lunch", kStock, 1, 1, At(D, 1259), At(D, 1130)},
    {"30m", kStock, 2, 1, At(D, 1001), At(D, 1030)},
    {"30m afternoon", kStock, 2, 1, At(D, 1431), At(D, 1500)},
    // 60 minutes: the second bar is 10:30-11:30, the third 13:00-14:00.
    {"60m", kStock, 3, 1, At(D, 1029), At(D, 1030)},
    {"60m second bar", kStock, 3, 1, At(D, 1031), At(D, 1130)},
    {"60m afternoon", kStock, 3, 1, At(D, 1330), At(D, 1400)},
    // 1 minute.
    {"1m", kStock, 7, 1, At(D, 931), At(D, 931)},
    {"1m afternoon open", kStock, 7, 1, At(D, 1300), At(D, 1130)},
    {"1m after the open", kStock, 7, 1, At(D, 1301), At(D, 1301)},
    // Real-time chart: the opening minute is a bar of its own, the closing minute is not.
    {"rt opening minute", kStock, 21, 1, At(D, 930), At(D, 931)},
    {"rt", kStock, 21, 1, At(D, 931), At(D, 932)},
    {"rt before the morning close", kStock, 21, 1, At(D, 1129), At(D, 1130)},
    {"rt morning close", kStock, 21, 1, At(D, 1130), At(D, 1130)},
    {"rt close", kStock, 21, 1, At(D, 1500), At(D, 1500)},
    // Merged bars; a multiplier below 1 counts as 1.
    {"5m x2 first half", kStock, 0, 2, At(D, 941), At(D, 945)},
    {"5m x2 second half", kStock, 0, 2, At(D, 950), At(D, 945)},
    {"5m x0", kStock, 0, 0, At(D, 936), At(D, 940)},
    {"5m x-3", kStock, 0, -3, At(D, 936), At(D, 940)},
    // A night session across midnight; the key stays on the timestamp's own date.
    {"night open", kNight, 0, 1, At(D, 2101), At(D, 2105)},
    {"night before midnight", kNight, 0, 1, At(D, 2358), At(D, 0)},
    {"night after midnight", kNight, 0, 1, At(D, 1), At(D, 5)},
    {"night close", kNight, 0, 1, At(D, 230), At(D, 230)},
    {"night to morning gap", kNight, 0, 1, At(D, 850), At(D, 230)},
    {"morning open", kNight, 0, 1, At(D, 900), At(D, 230)},
    {"morning first bar", kNight, 0, 1, At(D, 901), At(D, 905)},
    {"morning break", kNight, 0, 1, At(D, 1020), At(D, 1015)},
    {"day close", kNight, 0, 1, At(D, 1500), At(D, 1500)},
    {"evening far from the open", kNight, 0, 1, At(D, 2030), At(D, 1500)},
    {"evening near the open", kNight, 0, 1, At(D, 2045), At(D, 2105)},
    {"night 60m across midnight", kNight, 3, 1, At(D, 2230), At(D, 2300)},
    {"night 60m after midnight", kNight, 3, 1, At(D, 10), At(D, 100)},
    {"night 1m at midnight", kNight, 7, 1, At(D, 0), At(D, 0)},
    // Day: the date at midnight.
    {"day", kStock, 4, 1, At(D, 1435, 20, 123), At(D, 0)},
    // Week: Monday of the week, Sunday to the next Monday, across month and year ends.
    {"week Saturday", kStock, 5, 1, At(20240113, 1500), At(20240108, 0)},
    {"week Sunday", kStock, 5, 1, At(20240114, 1500), At(20240115, 0)},
    {"week Monday", kStock, 5, 1, At(20240115, 930), At(20240115, 0)},
    {"week Wednesday", kStock, 5, 1, At(20240103, 0), At(20240101, 0)},
    {"week Tuesday", kStock, 5, 1, At(20240102, 0), At(20240101, 0)},
    {"week back into last year", kStock, 5, 1, At(20250101, 0), At(20241230, 0)},
    {"week back across a leap February", kStock, 5, 1, At(20240302, 0), At(20240226, 0)},
    {"week back across February", kStock, 5, 1, At(20230302, 0), At(20230227, 0)},
    {"week Sunday into the next year", kStock, 5, 1, At(20231231, 0), At(20240101, 0)},
    {"week Sunday into the next month", kStock, 5, 1, At(20240331, 0), At(20240401, 0)},
    {"week Sunday to leap day", kStock, 5, 1, At(20160228, 0), At(20160229, 0)},
    {"week Sunday to 1 March", kStock, 5, 1, At(20210228, 0), At(20210301, 0)},
    {"week of 1900", kStock, 5, 1, At(19000103, 0), At(19000101, 0)},
    // Month, quarter (first day of its last month) and year.
    {"month leap day", kStock, 6, 1, At(20240229, 1345), At(20240201, 0)},
    {"month year end", kStock, 6, 1, At(20241231, 2359), At(20241201, 0)},
    {"quarter January 1", kStock, 10, 1, At(20240101, 0), At(20240301, 0)},
    {"quarter February", kStock, 10, 1, At(20240215, 1000), At(20240301, 0)},
    {"quarter April 1", kStock, 10, 1, At(20240401, 0), At(20240601, 0)},
    {"quarter September 30", kStock, 10, 1, At(20240930, 0), At(20240901, 0)},
    {"quarter November", kStock, 10, 1, At(20241111, 0), At(20241201, 0)},
    {"quarter December 31", kStock, 10, 1, At(20241231, 2359), At(20241201, 0)},
    {"year end", kStock, 11, 1, At(20241231, 2359, 59, 999), At(20240101, 0)},
    {"year start", kStock, 11, 1, At(20250101, 0), At(20250101, 0)},
    // Every other code keeps the timestamp.
    {"multi-minute", kStock, 8, 1, At(D, 931, 20, 500), At(D, 931, 20, 500)},
    {"multi-day", kStock, 9, 1, At(D, 931, 20, 500), At(D, 931, 20, 500)},
    {"tick", kStock, 100, 1, At(D, 931, 20, 500), At(D, 931, 20, 500)},
    {"unknown code", kStock, -1, 1, At(D, 931, 20, 500), At(D, 931, 20, 500)},
};

TEST(AlignToPeriod, KeysOfEveryPeriodKind) {
  for (const Case& c : kCases) {
    EXPECT_EQ(AlignToPeriod(c.sessions, c.dateTime, c.period, c.multiplier), c.key) << c.what;
  }
}

TEST(AlignToPeriod, BarIndexAndEndOfTheStockDay) {
  struct Step {
    int16_t period;
    int minute;
    int16_t index;
    int end;
  };
  const Step steps[] = {
      {0, 571, 0, 575},  {0, 575, 0, 575},  {0, 686, 23, 690}, {0, 690, 23, 690},
      {0, 781, 24, 785}, {0, 900, 47, 900}, {3, 900, 3, 900},  {21, 570, 0, 571},
      {21, 900, 239, 900}, {7, 900, 239, 900},
      // Codes without intraday bars: index 0, ending where the first session opens.
      {4, 600, 0, 570},  {100, 600, 0, 570},
  };
  for (const Step& s : steps) {
    const int16_t index = BarIndexInDay(kStock, s.period, s.minute);
    EXPECT_EQ(index, s.index) << s.period << " at " << s.minute;
    EXPECT_EQ(BarEndMinute(kStock, s.period, index), s.end) << s.period << " at " << s.minute;
  }
}

// Two minutes share a key exactly when they fall in the same bar, over the whole day: the
// 5-minute keys step once per five trading minutes.
TEST(AlignToPeriod, FiveMinuteKeysStepEveryFiveTradingMinutes) {
  int64_t previous = 0;
  int changes = 0;
  for (int m = 571; m <= 900; ++m) {
    if (m > 690 && m <= 780) continue;  // the lunch break
    const int64_t key = AlignToPeriod(kStock, At(D, m / 60 * 100 + m % 60), kPeriod5Min);
    if (key != previous) ++changes;
    previous = key;
  }
  EXPECT_EQ(changes, 48);
}

// Malformed sessions and absurd timestamps still give a key, the same one every time.
TEST(AlignToPeriod, HostileInputsAreDefined) {
  const SessionTable tables[] = {
      kStock, kNight, {INT16_MIN, INT16_MAX, INT16_MIN, INT16_MAX, -1, 0, 1439, 1440},
      {INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX}};
  const int64_t times[] = {INT64_MIN, INT64_MAX, -1, 0, At(D, 9999, 99, 999),
                           99999999999999999, -20240115093500000};
  const int16_t periods[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 21, INT16_MIN, INT16_MAX};
  const int32_t multipliers[] = {INT32_MIN, -1, 0, 1, 7, INT32_MAX};
  for (const auto& s : tables) {
    for (int64_t t : times) {
      for (int16_t p : periods) {
        for (int32_t m : multipliers) {
          EXPECT_EQ(AlignToPeriod(s, t, p, m), AlignToPeriod(s, t, p, m));
        }
      }
      EXPECT_EQ(AlignToPeriod(s, t, kPeriodDay), t / 1000000000 * 1000000000);
      EXPECT_EQ(AlignToPeriod(s, t, kPeriodTick), t);
    }
  }
}

}  // namespace
}  // namespace qorvex
