// Throughput of the logic, arithmetic and statistical functions at 10^6 bars, whole-series mode.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_support.h"

namespace {

using qorvex::bench::Fixture;

constexpr int kBars = 1000000;

// A second series beside the close: the close shifted by one bar, so crosses and selections are
// taken on realistic data.
std::vector<double>& Shifted(Fixture& f) {
  static std::vector<double> shifted = [&] {
    std::vector<double> s(f.close.size());
    for (size_t i = 0; i < s.size(); ++i) s[i] = f.close[i > 0 ? i - 1 : 0];
    return s;
  }();
  return shifted;
}

// Every second bar set, so EXISTR windows mix set and unset bars.
std::vector<double>& Alternating(Fixture& f) {
  static std::vector<double> v = [&] {
    std::vector<double> s(f.close.size());
    for (size_t i = 0; i < s.size(); ++i) s[i] = f.close[i] > f.close[i > 0 ? i - 1 : 0];
    return s;
  }();
  return v;
}

void BM_Cross(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  const auto& row = f.library.Find("CROSS");
  for (auto _ : state) f.Run(row, {f.close.data(), Shifted(f).data()});
  qorvex::bench::ReportBars(state, f.bars);
}

void BM_If(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  const auto& row = f.library.Find("IF");
  for (auto _ : state) f.Run(row, {Alternating(f).data(), f.close.data(), Shifted(f).data()});
  qorvex::bench::ReportBars(state, f.bars);
}

// Window length 0 in a benchmark's argument stands for a varying length: the bar number, 1 at
// the first bar, as a formula passing a bar count gets. Each window then reaches back to bar 0,
// the worst case for any per-window recomputation.
constexpr int kBarNumber = 0;

std::vector<double>& BarNumbers(Fixture& f) {
  static std::vector<double> v = [&] {
    std::vector<double> s(f.close.size());
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<double>(i + 1);
    return s;
  }();
  return v;
}

double* Length(benchmark::State& state, Fixture& f) {
  const auto n = state.range(0);
  return n == kBarNumber ? BarNumbers(f).data() : f.Number(static_cast<double>(n)).data();
}

// A row over (close, N).
void WindowRow(benchmark::State& state, const char* name) {
  Fixture& f = Fixture::Get(kBars);
  const auto& row = f.library.Find(name);
  double* len = Length(state, f);
  for (auto _ : state) f.Run(row, {f.close.data(), len});
  qorvex::bench::ReportBars(state, f.bars);
}
void BM_Std(benchmark::State& state) { WindowRow(state, "STD"); }
void BM_Slope(benchmark::State& state) { WindowRow(state, "SLOPE"); }
void BM_Forcast(benchmark::State& state) { WindowRow(state, "FORCAST"); }
void BM_Avedev(benchmark::State& state) { WindowRow(state, "AVEDEV"); }

void BM_Relate(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  const auto& row = f.library.Find("RELATE");
  double* len = Length(state, f);
  for (auto _ : state) f.Run(row, {f.close.data(), Shifted(f).data(), len});
  qorvex::bench::ReportBars(state, f.bars);
}

// EXISTR(X, A, 5): the cost must not grow with the window.
void BM_Existr(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  const auto& row = f.library.Find("EXISTR");
  double* a = f.Number(static_cast<double>(state.range(0))).data();
  double* b = f.Number(5).data();
  for (auto _ : state) f.Run(row, {Alternating(f).data(), a, b});
  qorvex::bench::ReportBars(state, f.bars);
}

}  // namespace

BENCHMARK(BM_Cross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_If)->Unit(benchmark::kMillisecond);
// Argument 0 is the varying length (the bar number); 250000 a constant window near the series'
// length. Neither may cost more than a small factor over the short windows.
BENCHMARK(BM_Std)->Arg(20)->Arg(250)->Arg(250000)->Arg(kBarNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Slope)->Arg(20)->Arg(250)->Arg(250000)->Arg(kBarNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Forcast)->Arg(20)->Arg(250)->Arg(kBarNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relate)->Arg(20)->Arg(250)->Arg(250000)->Arg(kBarNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Avedev)->Arg(20)->Arg(250)->Arg(1000)->Arg(250000)->Arg(kBarNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Existr)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);
