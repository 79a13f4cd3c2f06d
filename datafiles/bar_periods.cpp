// Bars of a coarser period from finer ones, as a terminal builds its weekly chart from days and
// its 15-minute chart from minutes.
#include <stdexcept>
#include <string>

#include "datafiles/dates.h"
#include "datafiles/market_files.h"
#include "datafiles/source_text.h"
#include "functions/datetime/calendar.h"
#include "functions/datetime/period_alignment.h"

namespace qorvex::datafiles {

namespace {

int Minutes(int16_t period) {
  switch (period) {
    case kPeriod1Min: return 1;
    case kPeriod5Min: return 5;
    case kPeriod15Min: return 15;
    case kPeriod30Min: return 30;
    case kPeriod60Min: return 60;
    default: return 0;
  }
}

// Order of the calendar periods from fine to coarse (week stands beside month: neither holds
// the other).
int Rank(int16_t p) {
  switch (p) {
    case kPeriodDay: return 1;
    case kPeriodWeek: return 2;
    case kPeriodMonth: return 3;
    case kPeriodQuarter: return 4;
    case kPeriodYear: return 5;
    default: return 0;
  }
}

// Empty when `to` can be built from `from`, else why not.
std::string Unbuildable(int16_t from, int16_t to) {
  const int fromMinutes = Minutes(from), toMinutes = Minutes(to);
  const bool fromCalendar = IsCalendarPeriod(from), toCalendar = IsCalendarPeriod(to);
  if (fromMinutes > 0 && toMinutes > 0) {
    if (toMinutes < fromMinutes) return "it is finer";
    if (toMinutes % fromMinutes != 0) return "it is not a whole multiple of it";
    return {};
  }
  if (fromMinutes > 0 && toCalendar) return {};
  if (fromCalendar && toCalendar) {
    if (Rank(to) < Rank(from) || (from == kPeriodMonth && to == kPeriodWeek)) return "it is finer";
    if (from == kPeriodWeek) return "a week does not divide a month, quarter or year";
    return {};
  }
  if (fromCalendar && toMinutes > 0) return "it is finer";
  return "only minute, day, week, month, quarter and year bars are built from others";
}

// The calendar bucket of a date: the day itself, the Monday of its week (Monday to Sunday), its
// month, quarter or year, each as a number that grows with time.
int64_t CalendarBucket(int64_t dateTime, int16_t to) {
  const int64_t date = DateOf(dateTime);
  const int64_t year = date / 10000, month = date / 100 % 100;
  switch (to) {
    case kPeriodDay: return date;
    case kPeriodWeek: {
      const int64_t day = DayNumber(year, month, date % 100);
      return day - (WeekdayOf(day) + 6) % 7;
    }
    case kPeriodMonth: return year * 12 + month;
    case kPeriodQuarter: return year * 4 + (month - 1) / 3;
    default: return year;
  }
}

// Coarser periods sort after finer ones.
int Length(int16_t p) { return Minutes(p) > 0 ? Minutes(p) : 1000 + Rank(p); }

}  // namespace

std::optional<int16_t> SourcePeriod(const std::vector<int16_t>& available, int16_t wanted) {
  std::optional<int16_t> best;
  for (int16_t p : available) {
    if (p == wanted) return p;
    if (Unbuildable(p, wanted).empty() && (!best || Length(p) > Length(*best))) best = p;
  }
  return best;
}

std::vector<BarRecord> AggregateBars(std::vector<BarRecord> bars, int16_t from, int16_t to,
                                     const std::array<int16_t, 8>& sessions) {
  if (from == to) return bars;
  if (const std::string why = Unbuildable(from, to); !why.empty()) {
    throw std::invalid_argument("expected a period the bars' own (" + PeriodName(from) +
                                ") or a whole multiple of it: " + PeriodName(to) + " bars cannot "
                                "be built from " + PeriodName(from) + " bars, " + why);
  }
  const bool minutes = Minutes(to) > 0;
  // Built in place: a bucket's bar is written at or before the first bar it takes.
  size_t built = 0;
  int64_t bucket = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const BarRecord bar = bars[i];
    const int64_t key =
        minutes ? AlignToPeriod(sessions, bar.dateTime, to) : CalendarBucket(bar.dateTime, to);
    if (built > 0 && key == bucket) {
      BarRecord& b = bars[built - 1];
      b.high = std::max(b.high, bar.high);
      b.low = std::min(b.low, bar.low);
      b.close = bar.close;
      b.volume += bar.volume;
      b.amount += bar.amount;
      b.openInterest = bar.openInterest;
      b.advancing = bar.advancing;
      b.declining = bar.declining;
      if (!minutes) b.dateTime = DateOf(bar.dateTime) * 1000000000LL;
      continue;
    }
    if (built > 0 && key < bucket) {
      // Only a minute outside the sessions maps behind the bucket before it.
      throw DataError("expected bars within the trading sessions to build " + PeriodName(to) +
                      " bars: " + FormatDateTime(bar.dateTime, true) + " falls in the bar of " +
                      FormatDateTime(key, true) + ", after " +
                      FormatDateTime(bars[built - 1].dateTime, true));
    }
    bucket = key;
    BarRecord& b = bars[built++];
    b = bar;
    b.dateTime = minutes ? key : DateOf(bar.dateTime) * 1000000000LL;
  }
  bars.resize(built);
  return bars;
}

}  // namespace qorvex::datafiles
