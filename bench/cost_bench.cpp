// The cost-distribution queries on daily random walks between 10 and 100, with a host that
// reports 10^8 tradable shares at every date (turnover around 1 % a bar).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "frame/host_records.h"

namespace {

using qorvex::bench::Fixture;

Fixture& WithShares(int bars) {
  Fixture& f = Fixture::Get(bars);
  f.library.SetHandler([](qorvex::host::Request& r) -> int32_t {
    if (r.request != 103) return 0;
    auto* records = static_cast<qorvex::ShareCapitalRecord*>(r.area);
    for (int i = 0; i < r.count; ++i) records[i] = {2e8, 1e8};
    return r.count;
  });
  return f;
}

void BM_Cost(benchmark::State& state) {
  Fixture& f = WithShares(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find("COST");
  for (auto _ : state) f.Run(row, {f.Number(50).data()});
  f.library.SetHandler(nullptr);
  qorvex::bench::ReportBars(state, f.bars);
}

void BM_Winner(benchmark::State& state) {
  Fixture& f = WithShares(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find("WINNER");
  f.library.Notify(f.kernel.get(), 0);
  f.library.Notify(f.kernel.get(), 2, 0);
  void* outs[] = {f.out.data()};
  void* ins[] = {f.close.data()};
  for (auto _ : state) {
    qorvex::host::Invoke(row, f.kernel.get(), outs, {ins});
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  }
  f.library.Notify(f.kernel.get(), 1);
  f.library.SetHandler(nullptr);
  qorvex::bench::ReportBars(state, f.bars);
}

void WindowWinner(benchmark::State& state, const char* name) {
  Fixture& f = WithShares(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find(name);
  for (auto _ : state) f.Run(row, {f.Number(60).data(), f.close.data()});
  f.library.SetHandler(nullptr);
  qorvex::bench::ReportBars(state, f.bars);
}

void BM_Lwinner60(benchmark::State& state) { WindowWinner(state, "LWINNER"); }
void BM_Pwinner60(benchmark::State& state) { WindowWinner(state, "PWINNER"); }

}  // namespace

BENCHMARK(BM_Cost)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Winner)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lwinner60)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
// Rebuilds a grid over the whole prefix for every bar: quadratic in bars.
BENCHMARK(BM_Pwinner60)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
