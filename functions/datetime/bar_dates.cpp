// Calendar fields of the kernel's bars, the kernel's period code and other kernel and host facts.
#include "frame/host_request.h"
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/datetime/calendar.h"

namespace qorvex::fn {

namespace {

// The date fields ignore the evaluation mode and cover every bar.
template <typename Field>
int EveryBar(CalcKernel* k, double* out, Field field) {
  const int n = BarCount(k);
  for (int i = 0; i < n; ++i) out[i] = static_cast<double>(field(k->bars[i].dateTime));
  return 0;
}

// Sunday-based week of the year: days before the first Sunday are week 0.
int64_t WeekOfYear(int64_t dayNumber) {
  const int64_t year = DateOfDayNumber(dayNumber).year;
  const int64_t newYear = DayNumber(year, 1, 1);
  const int64_t w1 = WeekdayOf(newYear);
  return (dayNumber - newYear + w1) / 7 + (w1 == 0);
}

}  // namespace

// Unlike the other fields, the year follows the bar-field rule: currentIndex to the last bar.
int YEAR(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  for (int i = StartBar(k); i < n; ++i) out[i] = static_cast<double>(YearOf(k->bars[i].dateTime));
  return 0;
}
int MONTH(CalcKernel* k, double* out) { return EveryBar(k, out, MonthOf); }
int DAY(CalcKernel* k, double* out) { return EveryBar(k, out, DayOf); }
int HOUR(CalcKernel* k, double* out) {
  return EveryBar(k, out, [](int64_t t) { return t / 10000000 % 100; });
}
int MINUTE(CalcKernel* k, double* out) {
  return EveryBar(k, out, [](int64_t t) { return t / 100000 % 100; });
}
int TIME(CalcKernel* k, double* out) { return EveryBar(k, out, TimeOfDay); }
int TIME2(CalcKernel* k, double* out) { return EveryBar(k, out, TimeOfDay); }
int CURRENTDATE(CalcKernel* k, double* out) { return EveryBar(k, out, DateOf); }

int CURTDDATE(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  return Fill(k, out, static_cast<double>(DateOf(k->bars[n - 1].dateTime)));
}

int WEEKDAY(CalcKernel* k, double* out) {
  return EveryBar(k, out, [](int64_t t) { return WeekdayOf(BarDayNumber(t)); });
}
int WEEKOFYEAR(CalcKernel* k, double* out) {
  return EveryBar(k, out, [](int64_t t) { return WeekOfYear(BarDayNumber(t)); });
}

int PERIOD(CalcKernel* k, double* out) {
  double code = InvalidValue;
  switch (k->period) {
    case kPeriod1Min: code = 0; break;
    case kPeriod5Min: code = 1; break;
    case kPeriod15Min: code = 2; break;
    case kPeriod30Min: code = 3; break;
    case kPeriod60Min: code = 4; break;
    case kPeriodDay: code = 5; break;
    case kPeriodWeek: code = 6; break;
    case kPeriodMonth: code = 7; break;
    case kPeriodMultiMinute: code = 8; break;
    case kPeriodMultiDay: code = 9; break;
    case kPeriodQuarter: code = 10; break;
    case kPeriodYear: code = 11; break;
    default: break;
  }
  return Fill(k, out, code);
}

int DATATYPE(CalcKernel* k, double* out) {
  double code = InvalidValue;
  switch (k->period) {
    case kPeriodRealTime: code = -1; break;
    case kPeriodTick: code = 0; break;
    case kPeriod1Min: code = 1; break;
    case kPeriod5Min: code = 2; break;
    case kPeriod15Min: code = 3; break;
    case kPeriod30Min: code = 4; break;
    case kPeriod60Min: code = 5; break;
    case kPeriodDay: code = 6; break;
    case kPeriodWeek: code = 7; break;
    case kPeriodMonth: code = 8; break;
    case kPeriodYear: code = 9; break;
    case kPeriodMultiDay: code = 10; break;
    case kPeriodMultiMinute: code = 11; break;
    default: break;  // the quarter has no code in this scheme
  }
  return Fill(k, out, code);
}

// The argument does not change the result, so it is not read.
int SYSPARAM(CalcKernel* k, double* out, const double*) { return Fill(k, out, k->sysParam); }

// The area starts at 0, so a host that does not answer yields 0.
int FROMOPEN(CalcKernel* k, double* out) {
  if (StoredHostCallback() == nullptr) return 0;
  int32_t minutes = 0;
  HostRequest(k, kRequestMinutesSinceOpen, &minutes, 1);
  return Fill(k, out, minutes);
}

int TOTALFZNUM(CalcKernel* k, double* out) { return FillByMode(k, out, 240); }

}  // namespace qorvex::fn
