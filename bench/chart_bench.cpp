// Drawing a chart: 2,500 daily bars as candles with three moving averages, the volume pane and
// MACD in a sub-pane, at 1600x900, each iteration from the model to the finished file's bytes.
// BM_ChartBlank encodes a picture of the same size with nothing on it but the background, the
// floor any PNG of that size costs; BM_ChartDraw draws into pixels without encoding.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "chart/chart.h"
#include "chart/render.h"
#include "formula/formula.h"

namespace {

using qorvex::chart::Chart;

constexpr int kBars = 2500;
const qorvex::chart::RenderOptions kSize{1600, 900, qorvex::chart::Theme::Light};

const Chart& ThreePanes() {
  static const Chart chart = [] {
    qorvex::bench::Fixture& f = qorvex::bench::Fixture::Get(kBars);
    qorvex::datafiles::LoadedInstrument in;
    in.market = 1;
    in.code = "600000";
    in.name = "示例银行";
    in.bars = qorvex::bench::RandomWalkBars(kBars);
    in.sessions = {570, 690, 780, 900, 0, 0, 0, 0};
    qorvex::formula::Instrument instrument(f.library, in.bars, in.market, in.code, in.period, in.sessions);
    std::vector<qorvex::chart::FormulaLines> formulas;
    for (const char* text : {"MA5:MA(C,5); MA10:MA(C,10); MA20:MA(C,20)",
                             "DIF:EMA(C,12)-EMA(C,26); DEA:EMA(DIF,9); MACD:(DIF-DEA)*2,COLORSTICK"}) {
      formulas.push_back({text, qorvex::chart::Placement::Auto,
                          qorvex::formula::Formula::Compile(text, f.library).Evaluate(instrument)});
    }
    return qorvex::chart::Build(in, formulas);
  }();
  return chart;
}

void BM_ChartPng(benchmark::State& state) {
  const Chart& c = ThreePanes();
  if (c.panes.size() != 3) state.SkipWithError("expected three panes");
  for (auto _ : state) benchmark::DoNotOptimize(qorvex::chart::RenderPng(c, kSize));
}
BENCHMARK(BM_ChartPng)->Unit(benchmark::kMillisecond);

void BM_ChartSvg(benchmark::State& state) {
  const Chart& c = ThreePanes();
  for (auto _ : state) benchmark::DoNotOptimize(qorvex::chart::RenderSvg(c, kSize));
}
BENCHMARK(BM_ChartSvg)->Unit(benchmark::kMillisecond);

void BM_ChartDraw(benchmark::State& state) {
  const Chart& c = ThreePanes();
  for (auto _ : state) benchmark::DoNotOptimize(qorvex::chart::RenderImage(c, kSize));
}
BENCHMARK(BM_ChartDraw)->Unit(benchmark::kMillisecond);

void BM_ChartBlank(benchmark::State& state) {
  const Chart blank;
  for (auto _ : state) benchmark::DoNotOptimize(qorvex::chart::RenderPng(blank, kSize));
}
BENCHMARK(BM_ChartBlank)->Unit(benchmark::kMillisecond);

}  // namespace
