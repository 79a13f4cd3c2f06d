// Throughput of routines called through the built library and the reference host, beside a
// memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"

namespace {

using qorvex::bench::Fixture;

void BM_MemcpyBaseline(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<double> source(n, 1.0), target(n);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), n * sizeof(double));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  qorvex::bench::ReportBars(state, n);
}

void BM_Close(benchmark::State& state) {
  Fixture& f = Fixture::Get(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find("CLOSE");
  for (auto _ : state) {
    f.Run(row, {});
  }
  qorvex::bench::ReportBars(state, f.bars);
}

}  // namespace

BENCHMARK(BM_MemcpyBaseline)->Arg(1000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_Close)->Arg(1000)->Arg(100000)->Arg(1000000);
