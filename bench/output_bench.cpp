// What `qorvex eval` prints against what it evaluates: ten output lines over 10^6 bars,
// evaluated on a fresh instrument as the tool does (the baseline), then printed as a table, CSV
// and JSON to /dev/null, with daily dates and with intraday ones, on one thread and on all.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "bench/bench_support.h"
#include "formula/formula.h"
#include "output/lines.h"

namespace {

using qorvex::bench::Fixture;
namespace formula = qorvex::formula;

constexpr const char* kTenLines =
    "A:MA(C,5); B:MA(C,10); D:EMA(C,12); E:HHV(H,20); G:LLV(L,20); K:STD(C,20); M:C>MA(C,20); "
    "P:SUM(V,5); Q:REF(C,1); R:C/REF(C,1)-1";
constexpr int kBars = 1000000;
constexpr std::array<int16_t, 8> kSessions{570, 690, 780, 900};

std::unique_ptr<formula::Instrument> Open(Fixture& f) {
  return std::make_unique<formula::Instrument>(f.library, f.kernel.Bars(), 1, "600000",
                                               qorvex::kPeriodDay, kSessions);
}

// The lines, evaluated once, over daily dates or over five-minute bars from 09:35 on.
struct Printed {
  qorvex::datafiles::LoadedInstrument loaded;
  std::vector<formula::Line> lines;

  static const Printed& Get(bool intraday) {
    static const std::array<Printed, 2> printed = {Make(false), Make(true)};
    return printed[intraday];
  }

 private:
  static Printed Make(bool intraday) {
    Fixture& f = Fixture::Get(kBars);
    Printed p;
    p.loaded.market = 1;
    p.loaded.code = "600000";
    p.loaded.period = intraday ? qorvex::kPeriod5Min : qorvex::kPeriodDay;
    p.loaded.bars = f.kernel.Bars();
    if (intraday) {
      for (size_t i = 0; i < p.loaded.bars.size(); ++i) {
        const int64_t day = 20000101 + static_cast<int64_t>(i / 48), minutes = 575 + 5 * (i % 48);
        p.loaded.bars[i].dateTime = day * 1000000000LL + (minutes / 60 * 10000 + minutes % 60 * 100) * 1000;
      }
    }
    const auto instrument = Open(f);
    p.lines = formula::Formula::Compile(kTenLines, f.library).Evaluate(*instrument);
    return p;
  }
};

void BM_EvaluateTenLines(benchmark::State& state) {
  Fixture& f = Fixture::Get(kBars);
  for (auto _ : state) {
    state.PauseTiming();
    auto instrument = Open(f);
    state.ResumeTiming();
    auto lines = formula::Formula::Compile(kTenLines, f.library).Evaluate(*instrument);
    benchmark::DoNotOptimize(lines.front().values.data());
    state.PauseTiming();
    instrument.reset();
    state.ResumeTiming();
  }
  qorvex::bench::ReportBars(state, kBars);
}

// Arguments: the format (table, CSV, JSON), whether the dates carry a time of day, and the
// threads the rows are formed on (0: all the machine has).
void BM_PrintTenLines(benchmark::State& state) {
  const auto format = static_cast<qorvex::output::Format>(state.range(0));
  const Printed& p = Printed::Get(state.range(1) != 0);
  const auto threads = state.range(2) > 0 ? static_cast<size_t>(state.range(2))
                                          : static_cast<size_t>(tbb::info::default_concurrency());
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  state.counters["threads"] = static_cast<double>(threads);
  std::FILE* null = std::fopen("/dev/null", "w");
  if (null == nullptr) throw std::runtime_error("cannot open /dev/null");
  for (auto _ : state) qorvex::output::PrintLines(p.loaded, p.lines, format, std::nullopt, null);
  std::fclose(null);
  qorvex::bench::ReportBars(state, kBars);
}

}  // namespace

BENCHMARK(BM_EvaluateTenLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintTenLines)
    ->ArgNames({"format", "intraday", "threads"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond);
