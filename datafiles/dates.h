// How a bar's date is written for people and programs: the tool's tables, CSV and JSON, and
// the chart model all write it this one way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qorvex::datafiles {

// Whether bars of this period carry a time of day.
bool IsIntradayPeriod(int16_t period);
// Whether bars of this period are calendar ones, one per date: day, week, month, quarter, year.
bool IsCalendarPeriod(int16_t period);

// YYYY-MM-DD, with hh:mm (hh:mm:ss when the seconds are not zero) on intraday periods.
std::string FormatDate(int64_t dateTime, int16_t period);

// The same written at `out`, which has room for kDateCapacity characters (any dateTime fits);
// returns the end. For writers of many dates, which need no string per date.
inline constexpr size_t kDateCapacity = 32;
char* WriteDate(char* out, int64_t dateTime, bool intraday);

}  // namespace qorvex::datafiles
