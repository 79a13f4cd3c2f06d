// Per-date tables of the host put onto the kernel's bars (relative strength, its smoothed form,
// breadth counts), and the instrument's strength against its market index. The whole series is
// computed on every call.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "frame/host_records.h"
#include "frame/routines.h"
#include "functions/datetime/calendar.h"
#include "functions/index/instrument_bars.h"

namespace qorvex {

namespace {

constexpr int kRpsColumns = 20;
constexpr int kBreadthCounts = 16;
constexpr int32_t kRpsTableKind = 4;  // the host's kind of relative-strength table

int64_t DayNumberOfDate(int64_t yyyymmdd) {
  return DayNumber(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

// A table holds at most one record per date of years 1 to 9999.
constexpr int64_t kCalendarDays = DayNumber(9999, 12, 31) - DayNumber(1, 1, 1) + 1;

// Records offered for a per-date table: the number of calendar days between the first bar's
// date and the last bar's, and never fewer than there are bars. Exact day numbers, so any year
// works; a corrupt bar date spans no more than the calendar, so it cannot ask for gigabytes.
int32_t TableSize(const CalcKernel* kernel) {
  const int n = BarCount(kernel);
  if (n == 0) return 0;
  const int64_t span = std::llabs(DayNumberOfDate(DateOf(kernel->bars[n - 1].dateTime)) -
                                  DayNumberOfDate(DateOf(kernel->bars[0].dateTime)));
  return static_cast<int32_t>(std::max<int64_t>(n, std::min(span, kCalendarDays)));
}

int32_t FetchOwn(const CalcKernel* kernel, int16_t request, int32_t count, auto& records,
                 void* extra) {
  return FetchHostRecords(kernel, kernel->code, kernel->market, request, count, records, extra);
}

// Matches records to bars by date from the newest of both, records in ascending date order.
// Only the latest bar of a date can receive a value; the others keep what they held.
template <typename Records, typename RecordDate, typename Write>
void WalkDates(const CalcKernel* kernel, const Records& records, int32_t count,
               RecordDate recordDate, Write write) {
  int j = BarCount(kernel) - 1;
  int k = count - 1;
  while (j >= 0 && k >= 0) {
    const int64_t bar = DateOf(kernel->bars[j].dateTime);
    const int64_t record = recordDate(records[k]);
    if (bar == record) {
      write(j, records[k]);
      --j;
      --k;
    } else if (bar < record) {
      --k;
    } else {
      --j;
    }
  }
}

// The kernel as whole-series mode sees it: every field the routines read, nothing else copied.
CalcKernel WholeSeriesView(const CalcKernel* k) {
  CalcKernel view{};
  view.market = k->market;
  std::memcpy(view.code, k->code, sizeof view.code);
  view.period = k->period;
  view.barCount = k->barCount;
  view.requestFlag = k->requestFlag;
  view.kernelCallback = k->kernelCallback;
  view.bars = k->bars;
  std::memcpy(view.kernelId, k->kernelId, sizeof view.kernelId);
  view.sysParam = k->sysParam;
  view.fullSeries = 1;
  view.currentIndex = 0;
  std::memcpy(view.sessionMinutes, k->sessionMinutes, sizeof view.sessionMinutes);
  return view;
}

// The date of a table record, from its unsigned date and time.
int64_t DateOfStamp(uint64_t dateTime) { return static_cast<int64_t>(dateTime / 1000000000ULL); }

}  // namespace

namespace fn {

// Column N of the relative-strength table.
int RPS(CalcKernel* k, double* out, const double* column) {
  if (BarCount(k) == 0) return 0;
  const int32_t c = RoundToInt(FirstElement(column));
  int32_t extra[3] = {kRpsTableKind, 0, c};
  ZeroedRecords<RpsRecord> table;
  const int32_t count = FetchOwn(k, kRequestRpsTable, TableSize(k), table, extra);
  // A column beyond the record is asked for as given but never read.
  if (c < 0 || c >= kRpsColumns) return 0;
  WalkDates(
      k, table, count, [](const RpsRecord& r) { return DateOfStamp(r.dateTime); },
      [&](int j, const RpsRecord& r) { out[j] = r.values[c]; });
  return 0;
}

// The host's smoothed strength; it reads the smoothing argument from the array itself.
int RPSMA(CalcKernel* k, double* out, const double* smoothing) {
  std::vector<RpsAverageRecord> table;
  const int32_t count =
      FetchOwn(k, kRequestRpsAverage, BarCount(k), table, const_cast<double*>(smoothing));
  WalkDates(
      k, table, count, [](const RpsAverageRecord& r) { return int64_t{r.date}; },
      [&](int j, const RpsAverageRecord& r) { out[j] = r.value; });
  return 0;
}

// Item B of breadth group A: group 0 starts at count 0, group 2 at count 3; other groups have
// no counts.
int SKNUM(CalcKernel* k, double* out, const double* group, const double* item) {
  if (BarCount(k) == 0) return 0;
  const int32_t g = RoundToInt(FirstElement(group));
  const int64_t m = RoundToInt(FirstElement(item));
  ZeroedRecords<BreadthRecord> table;
  const int32_t count = FetchOwn(k, kRequestBreadthTable, TableSize(k), table, nullptr);
  const int64_t element = g == 0 ? m : g == 2 ? m + 3 : -1;
  if (element < 0 || element >= kBreadthCounts) return 0;
  WalkDates(
      k, table, count, [](const BreadthRecord& r) { return DateOfStamp(r.dateTime); },
      [&](int j, const BreadthRecord& r) { out[j] = r.counts[element]; });
  return 0;
}

// (close / close N bars ago) / (index close / index close N bars ago) at every bar. Bars where a
// term is missing (before N bars of history, or without a matching index bar) divide by zero as
// they come. The terms are taken over the whole series in either mode: in single-bar mode the
// close N bars back would otherwise never have been written.
int BETAVALUE(CalcKernel* kernel, double* out, const double* lookBack) {
  const int n = BarCount(kernel);
  if (n == 0) return 0;
  std::vector<double> scratch;
  try {
    scratch.assign(4 * static_cast<size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  double* price = scratch.data();
  double* index = price + n;
  double* priceBack = index + n;
  double* indexBack = priceBack + n;
  CalcKernel whole = WholeSeriesView(kernel);
  CalcKernel* k = &whole;
  CLOSE(k, price);
  INDEXC(k, index);
  REF(k, priceBack, price, lookBack);
  REF(k, indexBack, index, lookBack);
  for (int i = 0; i < n; ++i) out[i] = (price[i] / priceBack[i]) / (index[i] / indexBack[i]);
  return 0;
}

// Rows kept for old formulas; they produce no data.
int SHAPE_SHORT(CalcKernel*, double*) { return 0; }
int SHAPE_MID(CalcKernel*, double*) { return 0; }
int SHAPE_LONG(CalcKernel*, double*) { return 0; }

}  // namespace fn

}  // namespace qorvex
