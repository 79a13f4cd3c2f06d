/*
 * Turns a packed date and time number into text by splitting it with divisions and writing the
 * digits straight into the caller's buffer, with the period code deciding whether a time of day
 * follows.
 */
#include "datafiles/dates.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include "frame/kernel.h"

namespace qorvex::datafiles {

bool IsIntradayPeriod(int16_t period) {
  // A period code at or below kPeriod60Min counts as intraday without being named here.
  return period <= kPeriod60Min || period == kPeriod1Min || period == kPeriodMultiMinute ||
         period == kPeriodRealTime || period == kPeriodTick;
}

bool IsCalendarPeriod(int16_t period) {
  return period == kPeriodDay || period == kPeriodWeek || period == kPeriodMonth ||
         period == kPeriodQuarter || period == kPeriodYear;
}

namespace {

// n as exactly `width` digits; n lies in 0 … 10^width − 1.
char* Digits(char* out, int64_t n, int width) {
  // Filled from the right, so 7 at width 2 becomes "07"; a larger n would lose its leading digits.
  for (int i = width - 1; i >= 0; --i, n /= 10) out[i] = static_cast<char>('0' + n % 10);
  return out + width;
}

}  // namespace

char* WriteDate(char* out, int64_t dateTime, bool intraday) {
  const int64_t date = DateOf(dateTime);
  const int64_t time = TimeOfDay(dateTime);
  // The common case, every field its fixed number of digits, without the formatter.
  if (dateTime >= 0 && date <= 99999999) {
    // For date 20240315 the divisions give 2024, 03 and 15.
    out = Digits(out, date / 10000, 4);
    *out++ = '-';
    out = Digits(out, date / 100 % 100, 2);
    *out++ = '-';
    out = Digits(out, date % 100, 2);
    if (!intraday) return out;
    *out++ = ' ';
    // A time of 93005 gives 09, 30 and 05.
    out = Digits(out, time / 10000, 2);
    *out++ = ':';
    out = Digits(out, time / 100 % 100, 2);
    if (time % 100 == 0) return out;
    *out++ = ':';
    return Digits(out, time % 100, 2);
  }
  // Negative values and years past 9999 come here, since Digits writes no sign and fmt's widths
  // are only minimums.
  out = fmt::format_to(out, FMT_COMPILE("{:04}-{:02}-{:02}"), date / 10000, date / 100 % 100,
                       date % 100);
  if (intraday) {
    out = fmt::format_to(out, FMT_COMPILE(" {:02}:{:02}"), time / 10000, time / 100 % 100);
    if (time % 100 != 0) out = fmt::format_to(out, FMT_COMPILE(":{:02}"), time % 100);
  }
  return out;
}

std::string FormatDate(int64_t dateTime, int16_t period) {
  char text[kDateCapacity];
  // WriteDate adds no terminator, so the returned end sets the string's length.
  return std::string(text, WriteDate(text, dateTime, IsIntradayPeriod(period)));
}

}  // namespace qorvex::datafiles
