// Throughput of the window extremes, bar-distance counters and signal filters on 10^6 bars of a
// random walk, with constant and with varying periods, and on the trends that are the worst case
// of a per-bar scan.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "bench/bench_support.h"

namespace {

using qorvex::bench::Fixture;
constexpr int kBars = 1000000;

// Per-bar periods drawn from base/2 .. 3*base/2, so windows are shorter and longer than the
// first bar's.
std::vector<double>& VaryingPeriods(int base) {
  // The cache is static because callers pass on a raw pointer to the vector's data, and a map
  // keeps its elements in place when further bases are added.
  static std::map<int, std::vector<double>> cache;
  auto& v = cache[base];
  if (v.empty()) {
    // Seeding with the base makes repeated runs draw the same periods. A base of 20 gives 10 to
    // 30, and 250 gives 125 to 375.
    std::mt19937 rng(base);
    std::uniform_int_distribution<int> pick(base / 2, base + base / 2);
    v.resize(kBars);
    for (double& p : v) p = pick(rng);
  }
  return v;
}

std::vector<double>& Rising() {
  static std::vector<double> v;
  if (v.empty()) {
    v.resize(kBars);
    // Each bar exceeds the one before it, so the highest value up to a bar is the bar itself, and
    // a backward search for a higher one would run to the first bar.
    for (int i = 0; i < kBars; ++i) v[i] = i * 0.01;
  }
  return v;
}

// Callers prepare the argument arrays first. The same pointers serve all iterations, so filling a
// static cache on first use is not timed.
void RunRow(benchmark::State& state, const char* name, std::vector<void*> args) {
  Fixture& f = Fixture::Get(kBars);
  const auto& row = f.library.Find(name);
  for (auto _ : state) f.Run(row, args);
  qorvex::bench::ReportBars(state, kBars);
}

void BM_HhvConstant(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  RunRow(state, "HHV", {f.close.data(), f.Number(static_cast<double>(state.range(0))).data()});
}
void BM_LlvConstant(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  RunRow(state, "LLV", {f.close.data(), f.Number(static_cast<double>(state.range(0))).data()});
}
void BM_HhvVarying(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  RunRow(state, "HHV", {f.close.data(), VaryingPeriods(static_cast<int>(state.range(0))).data()});
}
void BM_LlvVarying(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  RunRow(state, "LLV", {f.close.data(), VaryingPeriods(static_cast<int>(state.range(0))).data()});
}
// A first period of 1 and long windows after it: every long window combines many blocks.
void BM_HhvLongAfterShortFirst(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  // Keyed by window length, since the two registered lengths need separate arrays that outlive
  // this call.
  static std::map<int64_t, std::vector<double>> cache;
  auto& periods = cache[state.range(0)];
  if (periods.empty()) {
    periods.assign(kBars, static_cast<double>(state.range(0)));
    // Bar 0 alone has period 1. With the argument 1000000 the later periods equal the series
    // length, so their windows reach past the start of the data.
    periods[0] = 1;
  }
  RunRow(state, "HHV", {f.close.data(), periods.data()});
}
void BM_Hhvbars(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  RunRow(state, "HHVBARS", {f.close.data(), f.Number(static_cast<double>(state.range(0))).data()});
}
void BM_HhvbarsRising(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  RunRow(state, "HHVBARS", {Rising().data(), f.Number(0).data()});
}
void BM_ToprangeRising(benchmark::State& state) { RunRow(state, "TOPRANGE", {Rising().data()}); }
void BM_LowrangeRandomWalk(benchmark::State& state) {
  RunRow(state, "LOWRANGE", {Fixture::Get(kBars).close.data()});
}
void BM_Barslast(benchmark::State& state) {
  static std::vector<double> signals;
  if (signals.empty()) {
    std::mt19937 rng(3);
    signals.resize(kBars);
    // About one bar in twenty carries a signal, roughly 50,000 of the 10^6, and the fixed seed
    // puts them at the same bars on each run.
    for (double& s : signals) s = rng() % 20 == 0 ? 1 : 0;
  }
  RunRow(state, "BARSLAST", {signals.data()});
}
void BM_Filter(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  RunRow(state, "FILTER", {f.close.data(), f.Number(5).data()});
}
void BM_FindHigh(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  RunRow(state, "FINDHIGH",
         {f.close.data(), f.Number(0).data(), f.Number(250).data(), f.Number(3).data()});
}

}  // namespace

BENCHMARK(BM_HhvConstant)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LlvConstant)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
// For the varying runs the argument is the base of the drawn periods, not the period itself, so
// these times compare with the constant runs at a similar mean window length.
BENCHMARK(BM_HhvVarying)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LlvVarying)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HhvLongAfterShortFirst)->Arg(250)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hhvbars)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HhvbarsRising)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToprangeRising)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowrangeRandomWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Barslast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindHigh)->Unit(benchmark::kMillisecond);
