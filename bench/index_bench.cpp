// INDEXC on 10^5 intraday bars: the host's K-line answer, keying both bar sets into the
// period's buckets, and the matching.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "functions/datetime/calendar.h"

namespace {

using qorvex::BarRecord;
using qorvex::bench::Fixture;

// Bars of a trading day's sessions (09:31-11:30, 13:01-15:00), one a minute or one every five,
// on consecutive days from 2 January 2023; prices from the shared random walk.
std::vector<BarRecord> IntradayBars(int n, int step, unsigned seed) {
  std::vector<BarRecord> bars = qorvex::bench::RandomWalkBars(n, seed);
  const int perDay = 240 / step;
  for (int i = 0; i < n; ++i) {
    const int k = (i % perDay + 1) * step;  // trading minutes since the open
    const int minute = k <= 120 ? 570 + k : 780 + (k - 120);
    const qorvex::CivilDate date =
        qorvex::DateOfDayNumber(qorvex::DayNumber(2023, 1, 2) + i / perDay);
    const int64_t day = date.year * 10000 + date.month * 100 + date.day;
    bars[i].dateTime = day * 1000000000LL + (minute / 60 * 10000 + minute % 60 * 100) * 1000LL;
  }
  return bars;
}

void IndexClose(benchmark::State& state, int16_t period, int step) {
  const int n = static_cast<int>(state.range(0));
  qorvex::host::ScriptedLibrary& library = Fixture::Get(1).library;
  library.SetHandler(nullptr);
  library.Data().Clear();
  library.Data().At(1, "000001").bars[period] = IntradayBars(n, step, 11);
  qorvex::host::Kernel kernel(IntradayBars(n, step, 7));
  kernel.SetPeriod(period).SetInstrument(1, "600000");
  std::vector<double> out(static_cast<size_t>(n));
  const auto& row = library.Find("INDEXC");
  for (auto _ : state) {
    qorvex::host::Invoke(row, kernel.get(), out.data(), {});
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  library.Log().clear();
  library.Data().Clear();
  qorvex::bench::ReportBars(state, static_cast<size_t>(n));
}

void BM_IndexC_1Min(benchmark::State& state) { IndexClose(state, qorvex::kPeriod1Min, 1); }
void BM_IndexC_5Min(benchmark::State& state) { IndexClose(state, qorvex::kPeriod5Min, 5); }

}  // namespace

BENCHMARK(BM_IndexC_1Min)->Arg(10000)->Arg(100000);
BENCHMARK(BM_IndexC_5Min)->Arg(100000);
