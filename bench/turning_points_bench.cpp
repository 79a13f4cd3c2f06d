// Throughput of the turning-point routines at 10^4 to 10^6 bars; each is one pass, and the
// complexity fit says so.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_support.h"

namespace {

using qorvex::bench::Fixture;

// Takes plain numbers and turns them into fixture arrays before the loop, so building arguments
// stays out of the measured time. Setting the complexity n to the bar count lets the fit compare
// the three registered sizes.
void RunRow(benchmark::State& state, const char* name, std::vector<double> arguments) {
  Fixture& f = Fixture::Get(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find(name);
  std::vector<void*> args;
  // The raw pointers are held while later Number calls follow, so an array must stay in place
  // until the run ends.
  for (double a : arguments) args.push_back(f.Number(a).data());
  for (auto _ : state) f.Run(row, args);
  qorvex::bench::ReportBars(state, f.bars);
  state.SetComplexityN(f.bars);
}

void BM_Zig(benchmark::State& state) { RunRow(state, "ZIG", {3, 5}); }
void BM_Peak(benchmark::State& state) { RunRow(state, "PEAK", {3, 5, 2}); }
void BM_Sar(benchmark::State& state) { RunRow(state, "SAR", {10, 2, 20}); }

}  // namespace

BENCHMARK(BM_Zig)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN);
BENCHMARK(BM_Peak)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN);
BENCHMARK(BM_Sar)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN);
