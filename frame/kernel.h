// The records shared with the host: the calculation kernel, its bars, and the host callbacks.
// Every layout is packed and little-endian; the static_asserts pin each offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qorvex {

// Both host callbacks: (code, market, request, area, count, 0, 0, flag, extra) -> result.
using HostCallback = int32_t (*)(const char* code, uint16_t market, int16_t request, void* area,
                                 int32_t count, int64_t zero1, int64_t zero2, uint8_t flag,
                                 void* extra);

#pragma pack(push, 1)

struct BarRecord {
  int64_t dateTime;  // decimal digits YYYYMMDDhhmmssmmm
  double open;
  double high;
  double low;
  double close;
  double amount;
  double volume;
  double openInterest;
  uint8_t hostBytes1[12];
  int32_t advancing;
  uint8_t hostBytes2[4];
  int32_t declining;
};

struct CalcKernel {
  uint8_t hostBytes1[17];
  uint16_t market;
  char code[32];
  int16_t period;
  int32_t barCount;
  uint8_t hostBytes2[4];
  uint8_t requestFlag;
  uint8_t hostBytes3[24];
  int32_t currentIndex;
  HostCallback kernelCallback;
  uint8_t hostBytes4[10];
  BarRecord* bars;
  uint8_t hostBytes5[17];
  uint8_t kernelId[16];
  uint16_t sysParam;
  int8_t fullSeries;
  uint8_t hostBytes6[26];
  int16_t sessionMinutes[8];
};

#pragma pack(pop)

static_assert(sizeof(BarRecord) == 88);
static_assert(offsetof(BarRecord, dateTime) == 0);
static_assert(offsetof(BarRecord, open) == 8);
static_assert(offsetof(BarRecord, high) == 16);
static_assert(offsetof(BarRecord, low) == 24);
static_assert(offsetof(BarRecord, close) == 32);
static_assert(offsetof(BarRecord, amount) == 40);
static_assert(offsetof(BarRecord, volume) == 48);
static_assert(offsetof(BarRecord, openInterest) == 56);
static_assert(offsetof(BarRecord, advancing) == 76);
static_assert(offsetof(BarRecord, declining) == 84);

static_assert(sizeof(CalcKernel) == 194);
static_assert(offsetof(CalcKernel, market) == 17);
static_assert(offsetof(CalcKernel, code) == 19);
static_assert(offsetof(CalcKernel, period) == 51);
static_assert(offsetof(CalcKernel, barCount) == 53);
static_assert(offsetof(CalcKernel, requestFlag) == 61);
static_assert(offsetof(CalcKernel, currentIndex) == 86);
static_assert(offsetof(CalcKernel, kernelCallback) == 90);
static_assert(offsetof(CalcKernel, bars) == 108);
static_assert(offsetof(CalcKernel, kernelId) == 133);
static_assert(offsetof(CalcKernel, sysParam) == 149);
static_assert(offsetof(CalcKernel, fullSeries) == 151);
static_assert(offsetof(CalcKernel, sessionMinutes) == 178);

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
