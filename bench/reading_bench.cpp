// Reading a daily bar file of 10^6 rows: the reader (decoding, splitting, numbers, dates, checks)
// beside a plain getline + strtod loop over the same bytes, which checks nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafiles/market_files.h"
#include "functions/datetime/calendar.h"

namespace {

// Consecutive calendar days from 1990 on, prices with two decimals, whole volumes, amounts with
// one decimal: the layout of a downloaded daily file.
const std::string& DailyFile(int rows) {
  static std::string text;
  if (!text.empty()) return text;
  text = "date,open,high,low,close,volume,amount\n";
  const int64_t first = qorvex::DayNumber(1990, 1, 2);
  unsigned state = 12345;
  double close = 50;
  char line[160];
  for (int i = 0; i < rows; ++i) {
    state = state * 1103515245u + 12345u;
    close = std::max(1.0, close + (static_cast<double>(state >> 16 & 0xFFFF) / 65535.0 - 0.5));
    const qorvex::CivilDate d = qorvex::DateOfDayNumber(first + i);
    const double open = close - 0.13, high = close + 0.41, low = close - 0.37;
    const int n = std::snprintf(line, sizeof line, "%04lld-%02d-%02d,%.2f,%.2f,%.2f,%.2f,%u,%.1f\n",
                                static_cast<long long>(d.year), d.month, d.day, open, high, low,
                                close, 100000 + (state >> 8) % 900000,
                                close * (100000 + (state >> 8) % 900000));
    text.append(line, n);
  }
  return text;
}

constexpr int kRows = 1000000;

// Time per iteration in ms is ns per row: 10^6 rows are read each time.
void ReportRows(benchmark::State& state) {
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows),
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The generated file on disk (in the page cache after the first read), removed at exit.
const std::filesystem::path& DailyPath() {
  static const struct File {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("qorvex_reading_bench_" + std::to_string(::getpid()) + ".csv");
    File() { std::ofstream(path, std::ios::binary) << DailyFile(kRows); }
    ~File() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } file;
  return file.path;
}

void BM_ReadDaily(benchmark::State& state) {
  const std::filesystem::path& path = DailyPath();
  for (auto _ : state) {
    auto bars = qorvex::datafiles::ReadBars(path, qorvex::kPeriodDay);
    benchmark::DoNotOptimize(bars.data());
  }
  ReportRows(state);
}

// The floor a general reader starts from: lines, fields at commas, strtod, no checks.
void BM_ReadDaily_GetlineStrtod(benchmark::State& state) {
  const std::filesystem::path& path = DailyPath();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    double sum = 0;
    while (std::getline(in, line)) {
      const char* p = line.c_str();
      p = std::strchr(p, ',');
      while (p != nullptr) {
        char* end;
        sum += std::strtod(p + 1, &end);
        p = std::strchr(end, ',');
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  ReportRows(state);
}

}  // namespace

BENCHMARK(BM_ReadDaily)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDaily_GetlineStrtod)->Unit(benchmark::kMillisecond);
