// Screening a whole market: 5,000 instruments of 2,500 daily bars each, written once to a data
// directory under the build tree and reused, screened with a formula of ten classic calls, once
// without and once with COST, on 1, 2, 4, 8 and all cores. Each run reports instruments and
// bars a second, the speed-up over one core measured in the same run, and the run's own peak
// resident size (sampled while it runs). A run over the first 500 instruments
// shows that the peak does not grow with their number. Not run by CI: build qorvex_screen_bench
// and run it on a quiet machine.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "host/library.h"
#include "screen/screen.h"

#ifndef QORVEX_BENCH_MARKET_DIR
#error "QORVEX_BENCH_MARKET_DIR must name the cache of the generated market"
#endif

namespace {

namespace fs = std::filesystem;
using namespace qorvex;

constexpr int kInstruments = 5000;
constexpr int kBars = 2500;

// MACD, the stochastic K and Bollinger bands in ten calls: the close, EMA three times, the low
// and LLV, the high and HHV, MA and STD; the selection is operators only. With COST, COST(50)
// takes the place of STD.
constexpr const char* kClassic =
    "CL:=C; DIF:EMA(CL,12)-EMA(CL,26); DEA:EMA(DIF,9); "
    "LL:=LLV(L,9); HH:=HHV(H,9); K:(CL-LL)/(HH-LL)*100; "
    "MID:MA(CL,20); UP:MID+2*STD(CL,20); "
    "DIF>DEA AND K<80 AND CL>MID AND CL<UP";
constexpr const char* kClassicWithCost =
    "CL:=C; DIF:EMA(CL,12)-EMA(CL,26); DEA:EMA(DIF,9); "
    "LL:=LLV(L,9); HH:=HHV(H,9); K:(CL-LL)/(HH-LL)*100; "
    "MID:MA(CL,20); CST:COST(50); "
    "DIF>DEA AND K<80 AND CL>MID AND CL>CST";

// Weekdays from 2015-01-05 on, as YYYY-MM-DD.
std::vector<std::string> TradingDays(int n) {
  using namespace std::chrono;
  std::vector<std::string> out;
  for (sys_days d = sys_days(year(2015) / January / 5); static_cast<int>(out.size()) < n; d += days(1)) {
    const weekday w{d};
    if (w == Saturday || w == Sunday) continue;
    const year_month_day ymd{d};
    out.push_back(fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()),
                               static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())));
  }
  return out;
}

void WriteInstrument(const fs::path& dir, int index, const std::vector<std::string>& days) {
  const std::string code = fmt::format("{:06}", 600000 + index);
  uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(index + 1);
  auto uniform = [&] {  // xorshift: the same market on every machine
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  std::string csv = "date,open,high,low,close,volume,amount\n";
  csv.reserve(static_cast<size_t>(kBars) * 64);
  double close = 5 + 95 * uniform();
  for (const std::string& day : days) {
    const double open = close;
    close = std::max(1.0, open * (1 + 0.04 * (uniform() - 0.5)));
    const double high = std::max(open, close) * (1 + 0.01 * uniform());
    const double low = std::min(open, close) * (1 - 0.01 * uniform());
    const double volume = std::round(1e5 + 1e6 * uniform());
    csv += fmt::format("{},{:.2f},{:.2f},{:.2f},{:.2f},{},{:.0f}\n", day, open, high, low, close,
                       volume, volume * close);
  }
  std::ofstream(dir / ("1." + code + ".day.csv"), std::ios::binary) << csv;
  std::ofstream(dir / ("1." + code + ".json"), std::ios::binary)
      << fmt::format(R"({{"code": "{}", "market": 1, "name": "S{}", "shareCapital": [{{"date": "{}", "totalShares": 1e9, "floatShares": 5e8}}]}})",
                     code, code, days.front());
}

// The generated market, written on first use (a marker file says it is complete).
const fs::path& Market() {
  static const fs::path dir = [] {
    const fs::path path = QORVEX_BENCH_MARKET_DIR;
    const fs::path done = path / fmt::format("complete-{}x{}", kInstruments, kBars);
    if (fs::exists(done)) return path;
    std::fprintf(stderr, "writing %d instruments of %d bars to %s ...\n", kInstruments, kBars,
                 path.c_str());
    fs::remove_all(path);
    fs::create_directories(path);
    const auto days = TradingDays(kBars);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::jthread> writers;
    for (unsigned t = 0; t < threads; ++t) {
      writers.emplace_back([&, t] {
        for (int i = static_cast<int>(t); i < kInstruments; i += static_cast<int>(threads)) {
          WriteInstrument(path, i, days);
        }
      });
    }
    writers.clear();
    std::ofstream(done) << "ok\n";
    return path;
  }();
  return dir;
}

host::Library& Host() {
  static host::Library library;
  return library;
}

// The largest resident size seen while it lives, in MB, sampled every few milliseconds: the
// peak of one run, where the process's own high-water mark would hold every earlier run's.
class PeakResident {
 public:
  PeakResident()
      : sampler([this](std::stop_token stop) {
          while (!stop.stop_requested()) {
            peak = std::max(peak.load(), Megabytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  double Peak() const { return std::max(peak.load(), Megabytes()); }

 private:
  static double Megabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
  }
  std::atomic<double> peak{0};
  std::jthread sampler;
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Arguments: COST or not, threads, instruments.
void BM_Screen(benchmark::State& state) {
  const bool cost = state.range(0) != 0;
  const size_t jobs = static_cast<size_t>(state.range(1));
  const size_t count = static_cast<size_t>(state.range(2));
  const auto market = std::make_shared<const datafiles::DataDirectory>(Market());
  auto instruments = market->Instruments(kPeriodDay);
  instruments.resize(std::min(instruments.size(), count));
  const auto formula = formula::Formula::Compile(cost ? kClassicWithCost : kClassic, Host());
  screen::Options options;
  options.jobs = jobs;
  static std::map<std::pair<bool, size_t>, double> oneCoreSeconds;  // by formula and instruments
  // One screen before the first measured one, on every core, so that no run pays for bringing
  // the files into the page cache and the one-core baseline is measured like the others.
  static const bool warmed = [&] {
    screen::Screen(Host(), formula, market, market->Instruments(kPeriodDay), screen::Options{});
    return true;
  }();
  benchmark::DoNotOptimize(warmed);

  double seconds = 0, cpu = 0, peak = 0;
  size_t selected = 0, failed = 0;
  for (auto _ : state) {
    const PeakResident resident;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    const screen::Result result = screen::Screen(Host(), formula, market, instruments, options);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += ProcessCpuSeconds() - cpuStart;
    peak = std::max(peak, resident.Peak());
    failed = result.failed;
    selected = 0;
    for (const auto& row : result.rows) selected += row.selected;
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  if (jobs == 1) oneCoreSeconds[{cost, count}] = perRun;
  state.counters["instruments/s"] = static_cast<double>(instruments.size()) / perRun;
  state.counters["bars/s"] = static_cast<double>(instruments.size()) * kBars / perRun;
  state.counters["peak_MB"] = peak;
  // The processor time of all threads: flat across jobs when nothing is spent waiting or
  // contending, whatever share of the machine the run was given.
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["cores_used"] = cpu / seconds;
  state.counters["calls"] = static_cast<double>(formula.CalledRows().size());
  state.counters["selected"] = static_cast<double>(selected);
  state.counters["failed"] = static_cast<double>(failed);
  if (const auto one = oneCoreSeconds.find({cost, count}); one != oneCoreSeconds.end()) {
    state.counters["speedup"] = one->second / perRun;
  }
}

void Arguments(benchmark::internal::Benchmark* b) {
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int cost : {0, 1}) {
    for (int jobs : {1, 2, 4, 8, all}) b->Args({cost, jobs, kInstruments});
    b->Args({cost, all, 500});
  }
  b->ArgNames({"cost", "jobs", "instruments"});
}

BENCHMARK(BM_Screen)->Apply(Arguments)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
