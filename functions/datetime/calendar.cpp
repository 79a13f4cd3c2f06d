// Conversions between dates, day counts, clock times and seconds, and the machine's clock.
// Day counts run from 19 December 1990; short dates are (year - 1900) * 10000 + month * 100 + day.
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "frame/routines.h"
#include "frame/series.h"
#include "functions/datetime/calendar.h"

namespace qorvex::fn {

namespace {

constexpr int64_t kShortDateOffset = 19000000;  // YYYYMMDD minus the short form

// The number argument at the last bar truncated toward zero; none when there are no bars or the
// value has no 32-bit integer (NaN, infinity, out of range), in which case nothing is written.
std::optional<int64_t> LastArgument(const CalcKernel* k, const double* arg) {
  const int n = BarCount(k);
  if (n == 0) return std::nullopt;
  const double x = std::trunc(LastElement(arg, n));
  if (!(x >= -2147483648.0 && x <= 2147483647.0)) return std::nullopt;
  return static_cast<int64_t>(x);
}

// The machine's local time. tzset picks up a changed TZ, which localtime_r alone may not.
std::optional<tm> LocalNow() {
  const time_t now = time(nullptr);
  tzset();
  tm t{};
  if (localtime_r(&now, &t) == nullptr) return std::nullopt;
  return t;
}

int64_t DayNumberOfYyyymmdd(int64_t v) { return DayNumber(v / 10000, v / 100 % 100, v % 100); }

// The bar's date normalised as a calendar time, as the date fields read it: an hour of 24 or
// more belongs to the next day.
int64_t BarDate(const BarRecord& bar) { return BarDayNumber(bar.dateTime); }

}  // namespace

// Machine date in the short form: 1 January 2000 gives 1000101.
int DATE(CalcKernel* k, double* out) {
  if (BarCount(k) == 0) return 0;
  const auto now = LocalNow();
  if (!now) return 0;
  return FillByMode(k, out, now->tm_year * 10000.0 + (now->tm_mon + 1) * 100 + now->tm_mday);
}

int MACHINETIME(CalcKernel* k, double* out) {
  if (BarCount(k) == 0) return 0;
  const auto now = LocalNow();
  if (!now) return 0;
  return FillByMode(k, out, now->tm_hour * 10000.0 + now->tm_min * 100 + now->tm_sec);
}

int MACHINEWEEK(CalcKernel* k, double* out) {
  if (BarCount(k) == 0) return 0;
  const auto now = LocalNow();
  if (!now) return 0;
  return FillByMode(k, out, now->tm_wday);
}

// Out-of-range months and days roll over, as a calendar normalisation does.
int DATETODAY(CalcKernel* k, double* out, const double* date) {
  const auto d = LastArgument(k, date);
  if (!d) return 0;
  return FillByMode(k, out, DayNumberOfYyyymmdd(*d + kShortDateOffset) - kDayCountEpoch);
}

// Counts may be negative (days before the epoch); dates outside years 1..9999 are not written.
int DAYTODATE(CalcKernel* k, double* out, const double* count) {
  const auto c = LastArgument(k, count);
  if (!c) return 0;
  const CivilDate date = DateOfDayNumber(kDayCountEpoch + *c);
  if (date.year < 1 || date.year > 9999) return 0;
  return FillByMode(k, out, date.year * 10000 + date.month * 100 + date.day - kShortDateOffset);
}

// Times of 60 or below are not converted; neither are 60 seconds or minutes and more.
int TIMETOSEC(CalcKernel* k, double* out, const double* time) {
  const auto t = LastArgument(k, time);
  if (!t || *t < 0 || *t > 235959 || *t <= 60) return 0;
  const int64_t seconds = *t % 100, minutes = *t / 100 % 100, hours = *t / 10000;
  if (seconds > 59 || minutes > 59) return 0;
  return FillByMode(k, out, hours * 3600 + minutes * 60 + seconds);
}

int SECTOTIME(CalcKernel* k, double* out, const double* seconds) {
  const auto s = LastArgument(k, seconds);
  if (!s || *s < 0 || *s > 86399) return 0;
  const int64_t h = *s / 3600, m = *s % 3600 / 60;
  return FillByMode(k, out, h * 10000 + m * 100 + *s % 60);
}

// Absolute days between each bar's date and the last bar's date, at every bar.
int DAYSTOTODAY(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const int64_t last = BarDate(k->bars[n - 1]);
  for (int i = 0; i < n; ++i) out[i] = static_cast<double>(std::llabs(BarDate(k->bars[i]) - last));
  return 0;
}

// Days from a YYYYMMDD date to the machine's date, positive for past dates, at every bar.
int DATEDIFFDAY(CalcKernel* k, double* out, const double* date) {
  const auto d = LastArgument(k, date);
  if (!d) return 0;
  const auto now = LocalNow();
  if (!now) return 0;
  const int64_t today = DayNumber(now->tm_year + 1900LL, now->tm_mon + 1, now->tm_mday);
  return Fill(k, out, static_cast<double>(today - DayNumberOfYyyymmdd(*d)));
}

}  // namespace qorvex::fn
