/*
 * Builds benchmark inputs once and keeps them for the process. Fixtures are cached by bar count,
 * each with its own kernel, close series and output array, which Run overwrites on every call. One
 * library serves them all, so a handler set through one fixture stays in force for the others.
 */
#include "bench/bench_support.h"

#include <random>

namespace qorvex::bench {

namespace {
host::ScriptedLibrary& SharedLibrary() {
  static host::ScriptedLibrary library;
  return library;
}
}  // namespace

std::vector<BarRecord> RandomWalkBars(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> step(0.0, 0.01);
  std::vector<BarRecord> bars;
  bars.reserve(n);
  double price = 50.0;
  int64_t day = 20000101;
  for (int i = 0; i < n; ++i) {
    price *= 1.0 + step(rng);
    // Clamped before the open is derived, so only closes are held to 10 to 100: a close of 100
    // gives a high of at least 101.
    if (price < 10) price = 10;
    if (price > 100) price = 100;
    const double open = price * (1.0 + step(rng) / 4);
    bars.push_back(host::MakeBar(day * 1000000000LL + 150000000, open,
                                 std::max(open, price) * 1.01, std::min(open, price) * 0.99, price,
                                 1e6 * (1.0 + std::abs(step(rng)) * 50), price * 1e6));
    ++day;
  }
  return bars;
}

Fixture& Fixture::Get(int n) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[n];
  if (!slot) slot = std::make_unique<Fixture>(n);
  return *slot;
}

Fixture::Fixture(int n)
    : bars(n), library(SharedLibrary()), kernel(RandomWalkBars(n)), out(n) {
  kernel.SetWholeSeries(true).SetCurrentIndex(0);
  close.reserve(n);
  for (const auto& b : kernel.Bars()) close.push_back(b.close);
}

void Fixture::Run(const host::Row& row, const std::vector<void*>& args) {
  host::Invoke(row, kernel.get(), out.data(), args);
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
}

std::vector<double>& Fixture::Number(double value) {
  // Map nodes do not move, so arrays already handed out stay valid as other values are added.
  auto& v = numbers[value];
  if (v.empty()) v.assign(bars, value);
  return v;
}

}  // namespace qorvex::bench
