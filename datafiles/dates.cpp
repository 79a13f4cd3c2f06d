#include "datafiles/dates.h"

#include <fmt/format.h>

#include "frame/kernel.h"

namespace qorvex::datafiles {

bool IsIntradayPeriod(int16_t period) {
  return period <= kPeriod60Min || period == kPeriod1Min || period == kPeriodMultiMinute ||
         period == kPeriodRealTime || period == kPeriodTick;
}

std::string FormatDate(int64_t dateTime, int16_t period) {
  const int64_t date = DateOf(dateTime);
  std::string text = fmt::format("{:04}-{:02}-{:02}", date / 10000, date / 100 % 100, date % 100);
  if (IsIntradayPeriod(period)) {
    const int64_t time = TimeOfDay(dateTime);
    text += fmt::format(" {:02}:{:02}", time / 10000, time / 100 % 100);
    if (time % 100 != 0) text += fmt::format(":{:02}", time % 100);
  }
  return text;
}

}  // namespace qorvex::datafiles
