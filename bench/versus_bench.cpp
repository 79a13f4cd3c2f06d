// One run prints, for the functions general technical-analysis libraries also have, Qorvex's
// ns per bar beside the plain loop those libraries use and beside memcpy of the same bytes, and
// for every routine of the averages, windows, statistics and SAR the ns per bar at 10^4, 10^5
// and 10^6 bars with the exponent between the last two (1.0 is linear).
//
//   qorvex_bench --benchmark_filter='Versus|Scaling|SingleBar' --benchmark_repetitions=3
//                --benchmark_report_aggregates_only=true
//
// Versus/<function>/<bars>: ns/bar (Qorvex), plain (the baseline loop), memcpy, ratio = ns/bar /
// plain, at 10^6 bars and at 10^5.
// Scaling/<function>: ns/bar at each size and exponent = log10(t(10^6) / t(10^5)), with the
// arrays as warm as repeated calls leave them; Scaling/memcpy gives the exponent of copying the
// same bytes, which arrays leaving the cache raise above 1.0. "exponent cold" times both sizes
// after the caches were filled with other data, so that it reflects the algorithm alone.
// SingleBar/<function>: ns per single-bar call at the last bar, at each size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/baselines.h"
#include "bench/bench_support.h"

namespace {

using qorvex::bench::Fixture;
namespace baseline = qorvex::bench::baseline;

// An argument of a benchmarked call: the close, the close one bar later (a second series
// correlated with the first), or a number.
struct ArgSpec {
  enum Kind { Close, NextClose, Number } kind;
  double value = 0;
};
const ArgSpec X{ArgSpec::Close}, Y{ArgSpec::NextClose};
ArgSpec Num(double v) { return {ArgSpec::Number, v}; }

std::vector<double>& NextClose(Fixture& f) {
  static std::map<int, std::vector<double>> cache;
  auto& v = cache[f.bars];
  if (v.empty()) {
    v.resize(f.close.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = f.close[i + 1 < v.size() ? i + 1 : i];
  }
  return v;
}

std::vector<void*> Arguments(Fixture& f, const std::vector<ArgSpec>& specs) {
  std::vector<void*> args;
  for (const ArgSpec& s : specs) {
    args.push_back(s.kind == ArgSpec::Close       ? f.close.data()
                   : s.kind == ArgSpec::NextClose ? NextClose(f).data()
                                                  : f.Number(s.value).data());
  }
  return args;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

constexpr int kBars = 1000000;

// The baseline's inputs, prepared once: the close, the next close, the highs and lows; and the
// bar records the kernel hands every routine, for a baseline that starts from them.
struct BaselineInputs {
  const double *x, *y, *high, *low;
  const qorvex::BarRecord* bars;
};

struct Versus {
  std::string label, row;
  std::vector<ArgSpec> args;
  std::function<void(const BaselineInputs&, double*, int)> plain;
};

void RunVersus(benchmark::State& state, const Versus& v, int bars) {
  Fixture& f = Fixture::Get(bars);
  const auto& row = f.library.Find(v.row);
  const std::vector<void*> args = Arguments(f, v.args);
  static std::map<int, std::pair<std::vector<double>, std::vector<double>>> highLow;
  auto& [high, low] = highLow[bars];
  if (high.empty()) {
    for (const auto& b : f.kernel.Bars()) high.push_back(b.high), low.push_back(b.low);
  }
  const BaselineInputs in{f.close.data(), NextClose(f).data(), high.data(), low.data(),
                          f.kernel.Bars().data()};
  std::vector<double> plainOut(bars), copy(bars);
  double ours = 0, plain = 0, memcpyTime = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    f.Run(row, args);
    const auto t1 = Clock::now();
    v.plain(in, plainOut.data(), bars);
    benchmark::DoNotOptimize(plainOut.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    std::memcpy(copy.data(), f.close.data(), bars * sizeof(double));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    ours += Seconds(t0, t1), plain += Seconds(t1, t2), memcpyTime += Seconds(t2, t3);
    state.SetIterationTime(Seconds(t0, t1));
  }
  const double perBar = 1e9 / static_cast<double>(state.iterations()) / bars;
  state.counters["ns/bar"] = ours * perBar;
  state.counters["plain"] = plain * perBar;
  state.counters["memcpy"] = memcpyTime * perBar;
  state.counters["ratio"] = ours / plain;
}

struct Scaling {
  std::string label, row, signature;
  std::vector<ArgSpec> args;
};

// One call of an entry at a size: its row, or for an entry without one memcpy of the close into
// the output, whose exponent is the memory system's own, for the routines that only stream their
// arrays.
std::function<void()> OneCall(const Scaling& s, int bars) {
  Fixture& f = Fixture::Get(bars);
  if (s.row.empty()) {
    return [&f, bars] {
      std::memcpy(f.out.data(), f.close.data(), static_cast<size_t>(bars) * sizeof(double));
      benchmark::DoNotOptimize(f.out.data());
      benchmark::ClobberMemory();
    };
  }
  const auto& row = s.signature.empty() ? f.library.Find(s.row) : f.library.Find(s.row, s.signature);
  return [&f, &row, args = Arguments(f, s.args)] { f.Run(row, args); };
}

// Seconds per call at a size, the call repeated until about 20 ms have passed.
double TimePerCall(const Scaling& s, int bars) {
  const std::function<void()> call = OneCall(s, bars);
  int calls = 0;
  const auto t0 = Clock::now();
  double elapsed = 0;
  do {
    call();
    ++calls;
    elapsed = Seconds(t0, Clock::now());
  } while (elapsed < 0.02);
  return elapsed / calls;
}

// Seconds of the median of 9 calls, each made after the caches were filled with other data, so
// that every size reads its arrays from memory and the exponent between sizes is the algorithm's.
double ColdTimePerCall(const Scaling& s, int bars) {
  static std::vector<char> other(64 << 20);
  const std::function<void()> call = OneCall(s, bars);
  std::vector<double> times;
  for (int k = 0; k < 9; ++k) {
    for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(k + i);
    benchmark::ClobberMemory();
    const auto t0 = Clock::now();
    call();
    times.push_back(Seconds(t0, Clock::now()));
  }
  std::nth_element(times.begin(), times.begin() + 4, times.end());
  return times[4];
}

void RunScaling(benchmark::State& state, const Scaling& s) {
  const int sizes[] = {10000, 100000, 1000000};
  double total[3] = {}, cold[2] = {};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) total[k] += TimePerCall(s, sizes[k]);
    for (int k = 0; k < 2; ++k) cold[k] += ColdTimePerCall(s, sizes[k + 1]);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ns/bar 1e4"] = total[0] / runs / sizes[0] * 1e9;
  state.counters["ns/bar 1e5"] = total[1] / runs / sizes[1] * 1e9;
  state.counters["ns/bar 1e6"] = total[2] / runs / sizes[2] * 1e9;
  state.counters["exponent"] = std::log10(total[2] / total[1]);
  state.counters["exponent cold"] = std::log10(cold[1] / cold[0]);
}

// Single-bar calls at the last bar: ns per call at each size. A call reads a window around the
// bar plus at most one scan of an argument array (the constancy test of a period), so the cost
// per call grows with the bar count no faster than that scan.
void RunSingleBar(benchmark::State& state, const Scaling& s) {
  const int sizes[] = {10000, 100000, 1000000};
  double perCall[3] = {};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      Fixture& f = Fixture::Get(sizes[k]);
      f.kernel.SetWholeSeries(false).SetCurrentIndex(sizes[k] - 1);
      perCall[k] += TimePerCall(s, sizes[k]);
      f.kernel.SetWholeSeries(true).SetCurrentIndex(0);
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ns/call 1e4"] = perCall[0] / runs * 1e9;
  state.counters["ns/call 1e5"] = perCall[1] / runs * 1e9;
  state.counters["ns/call 1e6"] = perCall[2] / runs * 1e9;
}

[[maybe_unused]] const int kRegistered = [] {
  const std::vector<Versus> versus = {
      {"MA", "MA", {X, Num(20)}, [](auto& in, double* o, int n) { baseline::Sma(in.x, o, n, 20); }},
      {"EMA", "EMA", {X, Num(20)}, [](auto& in, double* o, int n) { baseline::Ema(in.x, o, n, 20); }},
      {"WMA", "WMA", {X, Num(20)}, [](auto& in, double* o, int n) { baseline::Wma(in.x, o, n, 20); }},
      {"SUM", "SUM", {X, Num(20)}, [](auto& in, double* o, int n) { baseline::Sum(in.x, o, n, 20); }},
      {"HHV/20", "HHV", {X, Num(20)},
       [](auto& in, double* o, int n) { baseline::Extreme<true>(in.x, o, n, 20); }},
      {"HHV/250", "HHV", {X, Num(250)},
       [](auto& in, double* o, int n) { baseline::Extreme<true>(in.x, o, n, 250); }},
      {"LLV/20", "LLV", {X, Num(20)},
       [](auto& in, double* o, int n) { baseline::Extreme<false>(in.x, o, n, 20); }},
      {"STD", "STD", {X, Num(20)},
       [](auto& in, double* o, int n) { baseline::Variance(in.x, o, n, 20, true); }},
      {"STDP", "STDP", {X, Num(20)},
       [](auto& in, double* o, int n) { baseline::Variance(in.x, o, n, 20, true); }},
      {"VAR", "VAR", {X, Num(20)},
       [](auto& in, double* o, int n) { baseline::Variance(in.x, o, n, 20, false); }},
      {"VARP", "VARP", {X, Num(20)},
       [](auto& in, double* o, int n) { baseline::Variance(in.x, o, n, 20, false); }},
      {"SLOPE", "SLOPE", {X, Num(20)},
       [](auto& in, double* o, int n) { baseline::Regression(in.x, o, n, 20, false); }},
      {"FORCAST", "FORCAST", {X, Num(20)},
       [](auto& in, double* o, int n) { baseline::Regression(in.x, o, n, 20, true); }},
      {"RELATE", "RELATE", {X, Y, Num(20)},
       [](auto& in, double* o, int n) { baseline::Correlation(in.x, in.y, o, n, 20); }},
      {"SAR", "SAR", {Num(10), Num(2), Num(20)},
       [](auto& in, double* o, int n) { baseline::Sar(in.high, in.low, o, n, 0.02, 0.2); }},
      // The same loop fed as a terminal feeds SAR: the highs and lows first taken out of the
      // bar records, which is what reading them costs a routine given only the records.
      {"SAR/from-records", "SAR", {Num(10), Num(2), Num(20)},
       [](auto& in, double* o, int n) {
         static std::vector<double> high, low;
         high.resize(n), low.resize(n);
         for (int i = 0; i < n; ++i) high[i] = in.bars[i].high, low[i] = in.bars[i].low;
         baseline::Sar(high.data(), low.data(), o, n, 0.02, 0.2);
       }},
  };
  // At 10^6 bars every array comes from memory; at 10^5 they stay in cache.
  for (int bars : {kBars, kBars / 10}) {
    for (const Versus& v : versus) {
      benchmark::RegisterBenchmark(("Versus/" + v.label + "/" + std::to_string(bars)).c_str(),
                                   [v, bars](benchmark::State& s) { RunVersus(s, v, bars); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }

  const std::vector<Scaling> scaling = {
      {"memcpy", "", "", {}},
      {"MA", "MA", "", {X, Num(20)}},
      {"EMA", "EMA", "", {X, Num(20)}},
      {"SMA", "SMA", "", {X, Num(20), Num(1)}},
      {"WMA", "WMA", "", {X, Num(20)}},
      {"XMA", "XMA", "", {X, Num(20)}},
      {"DJRJ", "DJRJ", "", {X, X, X, Num(20)}},
      {"MEMA", "MEMA", "", {X, Num(20)}},
      {"EXPMEMA", "EXPMEMA", "", {X, Num(20)}},
      {"DMA", "DMA", "220", {X, Num(0.1)}},
      {"SUM", "SUM", "", {X, Num(20)}},
      {"HHV/20", "HHV", "", {X, Num(20)}},
      {"HHV/250", "HHV", "", {X, Num(250)}},
      {"LLV/20", "LLV", "", {X, Num(20)}},
      {"HhvEx/20", "HhvEx", "", {X, Num(20), X}},
      {"LLVEx/20", "LLVEx", "", {X, Num(20), X}},
      {"HHVBARS/20", "HHVBARS", "", {X, Num(20)}},
      {"LLVBARS/20", "LLVBARS", "220", {X, Num(20)}},
      {"TOPRANGE", "TOPRANGE", "", {X}},
      {"LOWRANGE", "LOWRANGE", "", {X}},
      {"FINDHIGH(0,250,3)", "FINDHIGH", "", {X, Num(0), Num(250), Num(3)}},
      {"FINDLOWBARS(5,20,2)", "FINDLOWBARS", "", {X, Num(5), Num(20), Num(2)}},
      {"AVEDEV/20", "AVEDEV", "", {X, Num(20)}},
      {"AVEDEV/250", "AVEDEV", "", {X, Num(250)}},
      {"DEVSQ/20", "DEVSQ", "", {X, Num(20)}},
      {"VAR/20", "VAR", "", {X, Num(20)}},
      {"VARP/20", "VARP", "", {X, Num(20)}},
      {"STD/20", "STD", "", {X, Num(20)}},
      {"STD/250", "STD", "", {X, Num(250)}},
      {"STDP/20", "STDP", "", {X, Num(20)}},
      {"SLOPE/20", "SLOPE", "", {X, Num(20)}},
      {"FORCAST/20", "FORCAST", "", {X, Num(20)}},
      {"COVAR/20", "COVAR", "", {X, Y, Num(20)}},
      {"RELATE/20", "RELATE", "", {X, Y, Num(20)}},
      {"SAR(10,2,20)", "SAR", "", {Num(10), Num(2), Num(20)}},
      {"SARTURN(10,2,20)", "SARTURN", "", {Num(10), Num(2), Num(20)}},
  };
  for (const Scaling& s : scaling) {
    benchmark::RegisterBenchmark(("Scaling/" + s.label).c_str(),
                                 [s](benchmark::State& st) { RunScaling(st, s); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  const std::vector<Scaling> singleBar = {
      {"MA", "MA", "", {X, Num(20)}},         {"EMA", "EMA", "", {X, Num(20)}},
      {"SUM", "SUM", "", {X, Num(20)}},       {"HHV/20", "HHV", "", {X, Num(20)}},
      {"LLVBARS/20", "LLVBARS", "220", {X, Num(20)}}, {"STD/20", "STD", "", {X, Num(20)}},
      {"SLOPE/20", "SLOPE", "", {X, Num(20)}}, {"RELATE/20", "RELATE", "", {X, Y, Num(20)}},
      {"AVEDEV/250", "AVEDEV", "", {X, Num(250)}},
  };
  for (const Scaling& s : singleBar) {
    benchmark::RegisterBenchmark(("SingleBar/" + s.label).c_str(),
                                 [s](benchmark::State& st) { RunSingleBar(st, s); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
