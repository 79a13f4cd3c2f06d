// Date functions: the day-count conversion takes the same time for any count; the calendar
// fields over a million bars.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

namespace {

using qorvex::bench::Fixture;

void BM_DayToDate(benchmark::State& state) {
  Fixture& f = Fixture::Get(1);
  const auto& row = f.library.Find("DAYTODATE");
  void* count = f.Number(static_cast<double>(state.range(0))).data();
  for (auto _ : state) f.Run(row, {count});
}

void BM_CalendarField(benchmark::State& state, const char* name) {
  Fixture& f = Fixture::Get(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find(name);
  for (auto _ : state) f.Run(row, {});
  qorvex::bench::ReportBars(state, f.bars);
}

}  // namespace

BENCHMARK(BM_DayToDate)->Arg(13)->Arg(20000)->Arg(2900000);
BENCHMARK_CAPTURE(BM_CalendarField, WEEKDAY, "WEEKDAY")->Arg(1000000);
BENCHMARK_CAPTURE(BM_CalendarField, WEEKOFYEAR, "WEEKOFYEAR")->Arg(1000000);
BENCHMARK_CAPTURE(BM_CalendarField, DAYSTOTODAY, "DAYSTOTODAY")->Arg(1000000);
BENCHMARK_CAPTURE(BM_CalendarField, TIME, "TIME")->Arg(1000000);
