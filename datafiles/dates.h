// How a bar's date is written for people and programs: the tool's tables, CSV and JSON, and
// the chart model all write it this one way.
#pragma once

#include <cstdint>
#include <string>

namespace qorvex::datafiles {

// Whether bars of this period carry a time of day.
bool IsIntradayPeriod(int16_t period);

// YYYY-MM-DD, with hh:mm (hh:mm:ss when the seconds are not zero) on intraday periods.
std::string FormatDate(int64_t dateTime, int16_t period);

}  // namespace qorvex::datafiles
