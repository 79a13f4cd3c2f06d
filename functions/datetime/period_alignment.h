// Keys of period buckets: two timestamps get the same key exactly when they fall in the same bar
// of a period. Index and quote functions key their own bars and another instrument's bars with
// these and match equal keys.
//
// Intraday periods follow the instrument's trading sessions, so a bar never spans a break;
// daily and longer periods follow the calendar. Every operation is a pure function that accepts
// any input (malformed sessions, absurd timestamps) without undefined behaviour; a key is only
// meant to be compared for equality.
#pragma once

#include <array>
#include <cstdint>

#include "frame/kernel.h"

namespace qorvex {

// The four trading sessions as (start, end] minute-of-day pairs: start of session 1, its end,
// start of session 2, ... end of session 4.
using SessionTable = std::array<int16_t, 8>;

// A copy of the kernel's sessions (the packed record gives no aligned access to them).
SessionTable SessionsOf(const CalcKernel* kernel);

// The key of the bucket holding dateTime (YYYYMMDDhhmmssmmm digits), itself such a timestamp:
// for intraday codes the end of the bar on the timestamp's own date; for day, week (Monday),
// month, quarter (first day of its last month) and year the bucket's first day at midnight; for
// every other code dateTime unchanged. A multiplier merges that many intraday bars into one
// bucket; a multiplier below 1 counts as 1.
int64_t AlignToPeriod(const SessionTable& sessions, int64_t dateTime, int16_t period,
                      int32_t multiplier = 1);

// The index within the trading day of the intraday bar holding a minute of the day
// (hour * 60 + minute). Minutes of a break belong to the bar before it; minutes from half an hour
// before the first open count as the first bar; other overnight minutes as the day's last bar.
int16_t BarIndexInDay(const SessionTable& sessions, int16_t period, int minute);

// The minute of the day at which intraday bar `index` ends.
int BarEndMinute(const SessionTable& sessions, int16_t period, int16_t index);

}  // namespace qorvex
