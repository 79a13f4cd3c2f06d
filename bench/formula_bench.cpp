// The evaluator's own cost against the library's: a formula of ten function calls over 10^6
// bars, compiled and evaluated every iteration. The evaluator times each routine call, so the
// run reports the share spent inside library routines and the rest (parsing, resolution,
// dispatch, argument arrays, output areas, operators) as overhead. BM_TenRoutinesAlone calls
// the same ten routines directly with prepared arrays, as a cross-check of the routine time.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "formula/formula.h"

namespace {

using qorvex::bench::Fixture;

// Ten calls: MA, EMA, SMA, HHV, LLV and the five bar fields feeding them, with four operators.
constexpr const char* kTenCalls = "MA(C,5)+EMA(C,12)-SMA(C,9,1)+HHV(H,20)-LLV(L,20)";

// Arguments: bars, single-bar mode, and whether each run starts on a fresh instrument (whose
// work areas are not yet allocated, so every output area faults its pages in; the numbers'
// broadcast arrays are shared by the process's instruments, so only the first run makes them).
void BM_FormulaTenCalls(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto mode = state.range(1) != 0 ? qorvex::formula::Mode::SingleBar
                                        : qorvex::formula::Mode::WholeSeries;
  const bool fresh = state.range(2) != 0;
  Fixture& f = Fixture::Get(n);
  const auto bars = qorvex::bench::RandomWalkBars(n);
  auto open = [&] {
    return std::make_unique<qorvex::formula::Instrument>(f.library, bars, 1, "600000", qorvex::kPeriodDay,
                                                         std::array<int16_t, 8>{570, 690, 780, 900});
  };
  auto instrument = open();
  // A terminal evaluates formula after formula on an instrument: the first run allocates the
  // work areas the later ones reuse.
  if (!fresh) qorvex::formula::Formula::Compile(kTenCalls, f.library).Evaluate(*instrument, mode);
  qorvex::formula::Stats stats;
  std::chrono::nanoseconds total{0};
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      instrument.reset();
      instrument = open();
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    auto formula = qorvex::formula::Formula::Compile(kTenCalls, f.library);
    auto lines = formula.Evaluate(*instrument, mode, &stats);
    benchmark::DoNotOptimize(lines.front().values.data());
    total += std::chrono::steady_clock::now() - start;
  }
  const double share = static_cast<double>(stats.inRoutines.count()) / static_cast<double>(total.count());
  state.counters["in_routines"] = share;
  state.counters["overhead"] = 1.0 - share;
  state.counters["calls/iter"] =
      static_cast<double>(stats.routineCalls) / static_cast<double>(state.iterations());
  qorvex::bench::ReportBars(state, static_cast<size_t>(n));
}
BENCHMARK(BM_FormulaTenCalls)->Args({1000000, 0, 0})->Args({1000000, 0, 1})->Unit(benchmark::kMillisecond);
// Bar by bar, as on each new tick.
BENCHMARK(BM_FormulaTenCalls)->Args({100000, 1, 0})->Unit(benchmark::kMillisecond);

void BM_TenRoutinesAlone(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture& f = Fixture::Get(n);
  const auto& lib = f.library;
  std::vector<double> c1(n), c2(n), c3(n), h(n), l(n), ma(n), ema(n), sma(n), hhv(n), llv(n);
  const auto& close = lib.Find("CLOSE");
  const auto& high = lib.Find("HIGH");
  const auto& low = lib.Find("LOW");
  auto* k = f.kernel.get();
  for (auto _ : state) {
    qorvex::host::Invoke(close, k, c1.data(), {});
    qorvex::host::Invoke(lib.Find("MA"), k, ma.data(), {c1.data(), f.Number(5).data()});
    qorvex::host::Invoke(close, k, c2.data(), {});
    qorvex::host::Invoke(lib.Find("EMA"), k, ema.data(), {c2.data(), f.Number(12).data()});
    qorvex::host::Invoke(close, k, c3.data(), {});
    qorvex::host::Invoke(lib.Find("SMA"), k, sma.data(),
                         {c3.data(), f.Number(9).data(), f.Number(1).data()});
    qorvex::host::Invoke(high, k, h.data(), {});
    qorvex::host::Invoke(lib.Find("HHV"), k, hhv.data(), {h.data(), f.Number(20).data()});
    qorvex::host::Invoke(low, k, l.data(), {});
    qorvex::host::Invoke(lib.Find("LLV"), k, llv.data(), {l.data(), f.Number(20).data()});
    benchmark::DoNotOptimize(llv.data());
    benchmark::ClobberMemory();
  }
  qorvex::bench::ReportBars(state, static_cast<size_t>(n));
}
BENCHMARK(BM_TenRoutinesAlone)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Formulas of many distinct numbers and parameters, up to the limit on a formula's series:
// compiled and evaluated on a fresh instrument of 1,000 bars, which takes every number's
// broadcast anew. The time a term stays flat from 250 to 1,000 terms when compiling and
// broadcasting are linear; each number used to walk all the numbers before it.
void BM_FormulaDistinctNumbers(benchmark::State& state) {
  const size_t numbers = static_cast<size_t>(state.range(0));
  Fixture& f = Fixture::Get(1000);
  const auto bars = qorvex::bench::RandomWalkBars(1000);
  // P0:=0; ...; S0:=C; S1:=S0+P0; ...: a parameter, a number and an operator a term, within
  // the limit of 2,048 series at 1,000 terms.
  std::string text;
  for (size_t i = 0; i < numbers; ++i) text += "P" + std::to_string(i) + ":=" + std::to_string(i) + ";";
  text += "S0:=C;";
  for (size_t i = 0; i < numbers; ++i) {
    text += "S" + std::to_string(i + 1) + ":=S" + std::to_string(i) + "+P" + std::to_string(i) + ";";
  }
  text += "S" + std::to_string(numbers);
  for (auto _ : state) {
    qorvex::formula::Instrument instrument(f.library, bars, 1, "600000", qorvex::kPeriodDay,
                                           std::array<int16_t, 8>{570, 690, 780, 900});
    auto lines = qorvex::formula::Formula::Compile(text, f.library).Evaluate(instrument);
    benchmark::DoNotOptimize(lines.front().values.data());
  }
  state.counters["per_term"] = benchmark::Counter(static_cast<double>(numbers),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormulaDistinctNumbers)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
