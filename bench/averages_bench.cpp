// Throughput of the constant-period running paths at period 20, beside the memcpy baseline of
// bench/harness.cpp (BM_MemcpyBaseline); then the varying-period paths and SUMBARS, whose cost
// must not grow with the period.
#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <random>
#include <utility>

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

// The close with a NaN every 5,000 bars, as a series with suspended sessions has: only the bars
// near each gap take the careful loop, so the cost per bar stays near the finite series'.
void RunWithGaps(benchmark::State& state, const char* name) {
  Fixture& f = Fixture::Get(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find(name);
  static std::map<int, std::vector<double>> gapped;
  auto& x = gapped[f.bars];
  if (x.empty()) {
    x = f.close;
    for (size_t i = 2500; i < x.size(); i += 5000) x[i] = std::numeric_limits<double>::quiet_NaN();
  }
  const std::vector<void*> args = {x.data(), f.Number(20).data()};
  for (auto _ : state) f.Run(row, args);
  qorvex::bench::ReportBars(state, f.bars);
}

void BM_MA_Gaps(benchmark::State& s) { RunWithGaps(s, "MA"); }
void BM_WMA_Gaps(benchmark::State& s) { RunWithGaps(s, "WMA"); }
void BM_SUM_Gaps(benchmark::State& s) { RunWithGaps(s, "SUM"); }

// Varying periods: "since listing" (bar index + 1, the window grows with the series), half the
// history (SUM takes a window from bar 0 as its running total, so "since listing" is cheap
// there), and a period drawn from 10 .. 30 per bar.
enum class Periods { SinceListing, HalfHistory, From10To30 };

const std::vector<double>& VaryingPeriod(int n, Periods kind) {
  static std::map<std::pair<int, Periods>, std::vector<double>> cache;
  auto& v = cache[{n, kind}];
  if (v.empty()) {
    std::mt19937 rng(3);
    v.resize(n);
    for (int i = 0; i < n; ++i) {
      v[i] = kind == Periods::SinceListing ? i + 1.0
             : kind == Periods::HalfHistory ? i / 2 + 1.0
                                            : 10.0 + static_cast<double>(rng() % 21);
    }
  }
  return v;
}

void RunVarying(benchmark::State& state, const char* name, Periods kind) {
  Fixture& f = Fixture::Get(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find(name);
  auto& period = const_cast<std::vector<double>&>(VaryingPeriod(f.bars, kind));
  const std::vector<void*> args = {f.close.data(), period.data()};
  for (auto _ : state) f.Run(row, args);
  qorvex::bench::ReportBars(state, f.bars);
}

void BM_MA_SinceListing(benchmark::State& s) { RunVarying(s, "MA", Periods::SinceListing); }
void BM_MA_Varying10To30(benchmark::State& s) { RunVarying(s, "MA", Periods::From10To30); }
void BM_WMA_SinceListing(benchmark::State& s) { RunVarying(s, "WMA", Periods::SinceListing); }
void BM_WMA_Varying10To30(benchmark::State& s) { RunVarying(s, "WMA", Periods::From10To30); }
void BM_XMA_Varying10To30(benchmark::State& s) { RunVarying(s, "XMA", Periods::From10To30); }
void BM_SUM_HalfHistory(benchmark::State& s) { RunVarying(s, "SUM", Periods::HalfHistory); }
void BM_SUM_Varying10To30(benchmark::State& s) { RunVarying(s, "SUM", Periods::From10To30); }

// SUMBARS of the close (10 .. 100) to a total reached after about 100 bars, and to one never
// reached, which scans back to the first bar from every bar.
void RunSumBars(benchmark::State& state, double target) {
  Fixture& f = Fixture::Get(static_cast<int>(state.range(0)));
  const auto& row = f.library.Find("SUMBARS", "222");
  const std::vector<void*> args = {f.close.data(), f.Number(target).data()};
  for (auto _ : state) f.Run(row, args);
  qorvex::bench::ReportBars(state, f.bars);
}

void BM_SUMBARS_Reached(benchmark::State& s) { RunSumBars(s, 5000); }
void BM_SUMBARS_NeverReached(benchmark::State& s) { RunSumBars(s, 1e12); }

}  // namespace

BENCHMARK(BM_MA)->Arg(1000000);
BENCHMARK(BM_EMA)->Arg(1000000);
BENCHMARK(BM_SMA)->Arg(1000000);
BENCHMARK(BM_WMA)->Arg(1000000);
BENCHMARK(BM_SUM)->Arg(1000000);
BENCHMARK(BM_COUNT)->Arg(1000000);
BENCHMARK(BM_REF)->Arg(1000000);

BENCHMARK(BM_MA_Gaps)->Arg(1000000);
BENCHMARK(BM_WMA_Gaps)->Arg(1000000);
BENCHMARK(BM_SUM_Gaps)->Arg(1000000);
BENCHMARK(BM_MA_SinceListing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MA_Varying10To30)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WMA_SinceListing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WMA_Varying10To30)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMA_Varying10To30)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SUM_HalfHistory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SUM_Varying10To30)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SUMBARS_Reached)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SUMBARS_NeverReached)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
