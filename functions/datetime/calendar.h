// Proleptic Gregorian day numbers shared by the date functions. Day differences, weekdays and
// week numbers come from this exact arithmetic rather than from the runtime's local-midnight
// conversion: the results agree wherever that conversion works and stay correct before 1970 and
// beyond 2038. Every function accepts any field values (they roll over into the next unit, as a
// calendar normalisation does) without overflow for the years a dateTime can carry.
#pragma once

#include <cstdint>

namespace qorvex {

constexpr int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
constexpr int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days from 1970-01-01 to the date; month and day out of range roll over (month 13 is January of
// the next year, day 0 the last day of the month before).
constexpr int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
  const int64_t y0 = year + FloorDiv(month - 1, 12);
  const int64_t m = FloorMod(month - 1, 12) + 1;
  const int64_t y = y0 - (m <= 2);
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;  // from 1 March
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (day - 1);
}

struct CivilDate {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

constexpr CivilDate DateOfDayNumber(int64_t z) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

// 0 = Sunday .. 6 = Saturday; 1970-01-01 was a Thursday.
constexpr int WeekdayOf(int64_t dayNumber) { return static_cast<int>(FloorMod(dayNumber + 4, 7)); }

// Day 0 of the day counts of the conversion functions: 19 December 1990.
inline constexpr int64_t kDayCountEpoch = DayNumber(1990, 12, 19);

// Day number of a bar's date and time normalised as a calendar time: hour, minute and second out
// of range move the day, milliseconds are ignored.
constexpr int64_t BarDayNumber(int64_t dateTime) {
  const int64_t seconds = dateTime / 10000000 % 100 * 3600 + dateTime / 100000 % 100 * 60 +
                          dateTime / 1000 % 100;
  return DayNumber(dateTime / 10000000000000LL, dateTime / 100000000000LL % 100,
                   dateTime / 1000000000LL % 100) +
         FloorDiv(seconds, 86400);
}

}  // namespace qorvex
