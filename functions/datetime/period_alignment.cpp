// Period-bucket keys for matching bars of two instruments. Self-contained: it depends on the
// kernel record only, so its test compiles it in directly.
#include "functions/datetime/period_alignment.h"

#include <cstring>

namespace qorvex {

namespace {

constexpr int kMinutesPerDay = 1440;

// The index arithmetic is 16-bit; wrapping keeps malformed session tables defined.
constexpr int16_t Wrap16(int v) { return static_cast<int16_t>(v); }

// Minutes forward from b to a on the circular day.
constexpr int Dist(int a, int b) { return a >= b ? a - b : a - b + kMinutesPerDay; }

// a in (lo, hi]; an interval with lo > hi runs across midnight.
constexpr bool InInterval(int a, int lo, int hi) {
  if (lo <= hi) return lo < a && a <= hi;
  return (lo < a && a < kMinutesPerDay) || (0 <= a && a <= hi);
}

constexpr int BarMinutes(int16_t period) {
  switch (period) {
    case kPeriod5Min: return 5;
    case kPeriod15Min: return 15;
    case kPeriod30Min: return 30;
    case kPeriod60Min: return 60;
    case kPeriod1Min:
    case kPeriodRealTime: return 1;
    default: return 0;
  }
}

constexpr bool IsIntraday(int16_t period) { return BarMinutes(period) > 0; }

// Keys are composed in unsigned arithmetic: absurd timestamps wrap instead of overflowing, and
// keys are only compared for equality.
constexpr int64_t DateKey(int64_t year, int64_t month, int64_t day) {
  const uint64_t v = static_cast<uint64_t>(year) * 10000000000000ULL +
                     static_cast<uint64_t>(month) * 100000000000ULL +
                     static_cast<uint64_t>(day) * 1000000000ULL;
  return static_cast<int64_t>(v);
}

constexpr int64_t TimeKey(int64_t yyyymmdd, int minuteOfDay) {
  const uint64_t v = static_cast<uint64_t>(yyyymmdd) * 1000000000ULL +
                     static_cast<uint64_t>(int64_t{minuteOfDay / 60}) * 10000000ULL +
                     static_cast<uint64_t>(int64_t{minuteOfDay % 60}) * 100000ULL;
  return static_cast<int64_t>(v);
}

constexpr bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Months outside 1..12 only occur in malformed timestamps; any length keeps the steps finite.
constexpr int64_t MonthLength(int64_t y, int64_t m) {
  constexpr int64_t kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 31;
  return m == 2 && IsLeapYear(y) ? 29 : kLength[m - 1];
}

// Zeller's congruence, 0 = Sunday. January and February count as months 13 and 14 of the year
// before.
constexpr int Weekday(int64_t y, int64_t m, int64_t d) {
  if (m == 1 || m == 2) {
    m += 12;
    y -= 1;
  }
  const int64_t w = (y + d + 2 * m + (3 * m + 3) / 5 + y / 4 + y / 400 - y / 100 + 1) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

struct Date {
  int64_t y, m, d;
};

constexpr Date DayBefore(Date t) {
  if (t.d != 1) return {t.y, t.m, t.d - 1};
  if (t.m == 1) return {t.y - 1, 12, 31};
  return {t.y, t.m - 1, MonthLength(t.y, t.m - 1)};
}

constexpr Date DayAfter(Date t) {
  if (t.d != MonthLength(t.y, t.m)) return {t.y, t.m, t.d + 1};
  if (t.m == 12) return {t.y + 1, 1, 1};
  return {t.y, t.m + 1, 1};
}

// Monday to Saturday map to that week's Monday, Sunday to the following Monday.
int64_t WeekKey(int64_t yyyymmdd) {
  Date t{yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100};
  const int w = Weekday(t.y, t.m, t.d);
  if (w == 0) {
    t = DayAfter(t);
  } else {
    for (int step = 1; step < w; ++step) t = DayBefore(t);
  }
  return DateKey(t.y, t.m, t.d);
}

int64_t IntradayKey(const SessionTable& sessions, int64_t dateTime, int16_t period,
                    int32_t multiplier) {
  const int hour = static_cast<int>(dateTime / 10000000 % 100);
  const int minute = static_cast<int>(dateTime / 100000 % 100);
  const int32_t per = multiplier < 1 ? 1 : multiplier;
  int16_t k = BarIndexInDay(sessions, period, hour * 60 + minute);
  k = Wrap16(per * (k / per));
  return TimeKey(DateOf(dateTime), BarEndMinute(sessions, period, k));
}

}  // namespace

SessionTable SessionsOf(const CalcKernel* kernel) {
  SessionTable s;
  const auto* record = reinterpret_cast<const uint8_t*>(kernel);
  std::memcpy(s.data(), record + offsetof(CalcKernel, sessionMinutes), sizeof(s));
  return s;
}

int16_t BarIndexInDay(const SessionTable& s, int16_t period, int m) {
  int opened = 1;
  if (InInterval(m, s[7], s[0])) {
    // Close before the open (or a short overnight gap) counts as the first bar.
    if (Dist(s[0], s[7]) < 30 || Dist(s[0], m) < 30) return 0;
    opened = 0;
  }
  int16_t t = 0;  // trading minutes up to m
  for (int i = 0; i < 7; ++i) {
    if (InInterval(m, s[i], s[i + 1])) {
      if (i % 2 == 0) {
        t = Wrap16(t + Dist(m, s[i]));
        // The real-time chart gives the closing minute no bar of its own.
        if (period == kPeriodRealTime && m == s[i + 1]) t = Wrap16(t - 1);
      } else if (m != s[i + 1]) {
        t = Wrap16(t - 1);  // a break belongs to the bar before it, its last minute included
      }
      break;
    }
    if (i % 2 == 0) t = Wrap16(t + Dist(s[i + 1], s[i]));
  }
  t = Wrap16(t - 1);
  switch (period) {
    case kPeriod5Min: return Wrap16(t / 5);
    case kPeriod15Min: return Wrap16(t / 15);
    case kPeriod30Min: return Wrap16(t / 30);
    case kPeriod60Min: return Wrap16(t / 60);
    case kPeriod1Min: return t;
    case kPeriodRealTime: return Wrap16(t + opened);
    default: return 0;
  }
}

int BarEndMinute(const SessionTable& s, int16_t period, int16_t index) {
  int16_t n = Wrap16((index + 1) * BarMinutes(period));  // trading minutes to the bar's end
  for (int j = 0; j < 4; ++j) {
    const int length = Dist(s[2 * j + 1], s[2 * j]);
    if (length >= n) return (s[2 * j] + n) % kMinutesPerDay;
    n = Wrap16(n - length);
  }
  return s[7];
}

int64_t AlignToPeriod(const SessionTable& sessions, int64_t dateTime, int16_t period,
                      int32_t multiplier) {
  if (IsIntraday(period)) return IntradayKey(sessions, dateTime, period, multiplier);
  const int64_t date = DateOf(dateTime);
  const int64_t year = date / 10000, month = date / 100 % 100;
  switch (period) {
    case kPeriodDay: return DateKey(0, 0, date);
    case kPeriodWeek: return WeekKey(date);
    case kPeriodMonth: return DateKey(year, month, 1);
    case kPeriodQuarter: return DateKey(year, ((month - 1) / 3 + 1) * 3, 1);
    case kPeriodYear: return DateKey(year, 1, 1);
    default: return dateTime;
  }
}

}  // namespace qorvex
