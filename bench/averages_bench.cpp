// Throughput of the constant-period running paths at period 20, beside the memcpy baseline of
// bench/harness.cpp (BM_MemcpyBaseline).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

namespace {

using qorvex::bench::Fixture;

// Runs the row over the fixture's close series with a constant period of 20 as every further
// number argument (SMA's weight gets 1).
void RunWithPeriod(benchmark::State& state, const char* name) {
  Fixture& f = Fixture::Get(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find(name);
  std::vector<void*> args = {f.close.data(), f.Number(20).data()};
  if (row.ArgumentCount() == 3) args.push_back(f.Number(1).data());
  for (auto _ : state) {
    f.Run(row, args);
    benchmark::DoNotOptimize(f.out.data());
  }
  qorvex::bench::ReportBars(state, f.bars);
}

void BM_MA(benchmark::State& s) { RunWithPeriod(s, "MA"); }
void BM_EMA(benchmark::State& s) { RunWithPeriod(s, "EMA"); }
void BM_SMA(benchmark::State& s) { RunWithPeriod(s, "SMA"); }
void BM_WMA(benchmark::State& s) { RunWithPeriod(s, "WMA"); }
void BM_SUM(benchmark::State& s) { RunWithPeriod(s, "SUM"); }
void BM_COUNT(benchmark::State& s) { RunWithPeriod(s, "COUNT"); }
void BM_REF(benchmark::State& s) { RunWithPeriod(s, "REF"); }

}  // namespace

BENCHMARK(BM_MA)->Arg(1000000);
BENCHMARK(BM_EMA)->Arg(1000000);
BENCHMARK(BM_SMA)->Arg(1000000);
BENCHMARK(BM_WMA)->Arg(1000000);
BENCHMARK(BM_SUM)->Arg(1000000);
BENCHMARK(BM_COUNT)->Arg(1000000);
BENCHMARK(BM_REF)->Arg(1000000);
