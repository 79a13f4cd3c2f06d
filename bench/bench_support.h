// Shared set-up for benchmarks: one loaded library, kernels of a given size over a random walk,
// and argument arrays built once so that only the routine is timed.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "host/call.h"
#include "host/kernel.h"
#include "host/scripted_library.h"

namespace qorvex::bench {

inline void ReportBars(benchmark::State& state, size_t bars) {
  state.counters["bars/s"] =
      benchmark::Counter(static_cast<double>(bars), benchmark::Counter::kIsIterationInvariantRate);
}

// Daily bars of a random walk around 50, closes drifting between 10 and 100.
std::vector<BarRecord> RandomWalkBars(int n, unsigned seed = 7);

struct Fixture {
  static Fixture& Get(int bars);

  explicit Fixture(int n);
  // Calls the row's routine on the fixture's kernel in whole-series mode with prepared arrays.
  void Run(const host::Row& row, const std::vector<void*>& args);

  int bars;
  host::ScriptedLibrary& library;
  host::Kernel kernel;
  std::vector<double> close;  // the close series, ready as an argument
  std::vector<double> out;

  // A per-bar number array of the fixture's length.
  std::vector<double>& Number(double value);

 private:
  std::map<double, std::vector<double>> numbers;
};

}  // namespace qorvex::bench
