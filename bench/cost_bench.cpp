// The cost-distribution queries on daily random walks between 10 and 100, with a host that
// reports 10^8 tradable shares at every date (turnover around 1 % a bar), or an unbounded share
// count where the holdings are not to decay at all. Each routine runs at 5,000 bars and in a
// scaling run at 10^4, 10^5 and 10^6 bars, with the time per bar beside the rate; PWINNER also
// after one infinite volume, at 5,000 and 10^4 bars.
#include <benchmark/benchmark.h>

#include <limits>

#include "bench/bench_support.h"
#include "frame/host_records.h"

namespace {

using qorvex::bench::Fixture;

constexpr double kDecaying = 1e8;
constexpr double kNoDecay = std::numeric_limits<double>::infinity();

Fixture& WithShares(int bars, double floatShares) {
  Fixture& f = Fixture::Get(bars);
  f.library.SetHandler([floatShares](qorvex::host::Request& r) -> int32_t {
    if (r.request != 103) return 0;
    auto* records = static_cast<qorvex::ShareCapitalRecord*>(r.area);
    for (int i = 0; i < r.count; ++i) records[i] = {2 * floatShares, floatShares};
    return r.count;
  });
  return f;
}

void Report(benchmark::State& state, const Fixture& f) {
  f.library.SetHandler(nullptr);
  qorvex::bench::ReportBars(state, f.bars);
  state.counters["time/bar"] = benchmark::Counter(
      static_cast<double>(f.bars),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Cost(benchmark::State& state, double floatShares) {
  Fixture& f = WithShares(static_cast<int>(state.range(0)), floatShares);
  const auto& row = f.library.Find("COST");
  for (auto _ : state) f.Run(row, {f.Number(50).data()});
  Report(state, f);
}

// Average cost between the close and the close 5 % higher.
void Costex(benchmark::State& state, double floatShares) {
  Fixture& f = WithShares(static_cast<int>(state.range(0)), floatShares);
  const auto& row = f.library.Find("COSTEX");
  std::vector<double> upper(f.close);
  for (double& x : upper) x *= 1.05;
  for (auto _ : state) f.Run(row, {f.close.data(), upper.data()});
  Report(state, f);
}

void BM_Cost(benchmark::State& state) { Cost(state, kDecaying); }
void BM_CostNoDecay(benchmark::State& state) { Cost(state, kNoDecay); }
void BM_Costex(benchmark::State& state) { Costex(state, kDecaying); }
void BM_CostexNoDecay(benchmark::State& state) { Costex(state, kNoDecay); }

void BM_Winner(benchmark::State& state) {
  Fixture& f = WithShares(static_cast<int>(state.range(0)), kDecaying);
  const auto& row = f.library.Find("WINNER");
  f.library.AttachKernel(f.kernel.get());
  void* outs[] = {f.out.data()};
  void* ins[] = {f.close.data()};
  for (auto _ : state) {
    qorvex::host::Invoke(row, f.kernel.get(), outs, {ins});
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  }
  f.library.ReleaseKernel(f.kernel.get());
  Report(state, f);
}

void WindowWinner(benchmark::State& state, const char* name) {
  Fixture& f = WithShares(static_cast<int>(state.range(0)), kDecaying);
  const auto& row = f.library.Find(name);
  for (auto _ : state) f.Run(row, {f.Number(60).data(), f.close.data()});
  Report(state, f);
}

void BM_Lwinner60(benchmark::State& state) { WindowWinner(state, "LWINNER"); }
void BM_Pwinner60(benchmark::State& state) { WindowWinner(state, "PWINNER"); }

// PWINNER when bar 3's volume is infinite: every later prefix holds it and takes the plain grid.
void BM_Pwinner60InfiniteVolume(benchmark::State& state) {
  Fixture& f = WithShares(static_cast<int>(state.range(0)), kDecaying);
  std::vector<qorvex::BarRecord> bars = f.kernel.Bars();
  bars[3].volume = std::numeric_limits<double>::infinity();
  qorvex::host::Kernel kernel(bars);
  const auto& row = f.library.Find("PWINNER");
  for (auto _ : state) {
    qorvex::host::Invoke(row, kernel.get(), f.out.data(), {f.Number(60).data(), f.close.data()});
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  }
  Report(state, f);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(5000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Cost)->Apply(Sizes);
BENCHMARK(BM_CostNoDecay)->Apply(Sizes);
BENCHMARK(BM_Costex)->Apply(Sizes);
BENCHMARK(BM_CostexNoDecay)->Apply(Sizes);
BENCHMARK(BM_Winner)->Apply(Sizes);
BENCHMARK(BM_Lwinner60)->Apply(Sizes);
BENCHMARK(BM_Pwinner60)->Apply(Sizes);
BENCHMARK(BM_Pwinner60InfiniteVolume)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
