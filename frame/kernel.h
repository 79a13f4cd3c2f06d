// The records shared with the host: the calculation kernel, its bars, and the host callbacks.
// Every layout is packed and little-endian, defined and pinned offset by offset in the C header
// that hosts build against (frame/qorvex.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/qorvex.h"

namespace qorvex {

// The records and callbacks are the C boundary header's; the frame names them in its namespace.
using ::BarRecord;
using ::CalcKernel;
using ::HostCallback;

// Period codes of the kernel's bars and of K-line requests.
enum PeriodCode : int16_t {
  kPeriod5Min = 0,
  kPeriod15Min = 1,
  kPeriod30Min = 2,
  kPeriod60Min = 3,
  kPeriodDay = 4,
  kPeriodWeek = 5,
  kPeriodMonth = 6,
  kPeriod1Min = 7,
  kPeriodMultiMinute = 8,
  kPeriodMultiDay = 9,
  kPeriodQuarter = 10,
  kPeriodYear = 11,
  kPeriodRealTime = 21,
  kPeriodTick = 100,
};

// Whether a kernel's period is one of the codes above. Only such a code may be sent as a K-line
// request: the host reads any other request code as another kind of request, with its own extra
// data, so a corrupt period would have it read past what the library handed over.
constexpr bool IsPeriodCode(int16_t code) {
  return (code >= kPeriod5Min && code <= kPeriodYear) || code == kPeriodRealTime ||
         code == kPeriodTick;
}

// dateTime decoding, by truncating signed 64-bit division.
constexpr int64_t DateOf(int64_t dateTime) { return dateTime / 1000000000LL; }         // YYYYMMDD
constexpr int64_t TimeOfDay(int64_t dateTime) { return (dateTime / 1000) % 1000000; }  // hhmmss
constexpr int64_t YearOf(int64_t dateTime) { return dateTime / 10000000000000LL; }
constexpr int64_t MonthOf(int64_t dateTime) { return (dateTime / 100000000000LL) % 100; }
constexpr int64_t DayOf(int64_t dateTime) { return (dateTime / 1000000000LL) % 100; }

}  // namespace qorvex
