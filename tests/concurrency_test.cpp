// Concurrent use as a terminal makes it: many threads run every row at once, each on kernels of
// its own, and every result equals the one the same call gave on its own, bit for bit. The host
// answers one request at a time (its own lock), and serialises the environment events and the
// row that uses the environment registry (WINNER) under one more lock, as the terminal does.
// Under ThreadSanitizer (the tsan preset) this is the test of the library's thread safety.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frame/host_records.h"
#include "tests/support/harness.h"

// glibc serialises tzset (the calendar rows call it to follow a changed TZ) with a lock of its
// own that ThreadSanitizer cannot see.
extern "C" const char* __tsan_default_suppressions() { return "race:tzset_internal\n"; }

namespace qorvex::test {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 2;
constexpr size_t kBars = 80;

std::mutex hostLock;
std::mutex registryLock;

int32_t SerialHostCallback(const char* code, uint16_t market, int16_t request, void* area,
                           int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra) {
  std::lock_guard lock(hostLock);
  return host::HostCallbackEntry(code, market, request, area, count, zero1, zero2, flag, extra);
}

int32_t SerialKernelCallback(const char* code, uint16_t market, int16_t request, void* area,
                             int32_t count, int64_t zero1, int64_t zero2, uint8_t flag,
                             void* extra) {
  std::lock_guard lock(hostLock);
  return host::KernelCallback(code, market, request, area, count, zero1, zero2, flag, extra);
}

bool UsesRegistry(const host::Row& row) { return row.name == "WINNER"; }

// Rows that read the machine clock or rand: run concurrently like the others, but their results
// are not a function of the inputs.
bool Reproducible(const host::Row& row) {
  static const char* const kVarying[] = {"DATE", "MACHINEDATE", "MACHINETIME", "MACHINEWEEK",
                                         "DATEDIFFDAY", "RAND"};
  return std::none_of(std::begin(kVarying), std::end(kVarying),
                      [&](const char* name) { return row.name == name; });
}

int64_t Day(size_t i) {
  return 20240000 + 100 * static_cast<int64_t>(1 + i / 28 % 12) + 1 + static_cast<int64_t>(i % 28);
}

std::vector<BarRecord> WalkBars(std::mt19937_64& rng, size_t n, double start) {
  std::uniform_real_distribution<double> step(0.97, 1.03);
  std::vector<BarRecord> bars;
  double close = start;
  for (size_t i = 0; i < n; ++i) {
    const double open = close;
    close *= step(rng);
    BarRecord bar = host::MakeBar(Day(i) * 1000000000LL + 150000000, open,
                                  std::max(open, close) * 1.01, std::min(open, close) * 0.99, close,
                                  1e5 * step(rng), 1e6 * step(rng));
    bar.advancing = static_cast<int32_t>(i % 40) + 100;
    bar.declining = static_cast<int32_t>(i % 30) + 90;
    bars.push_back(bar);
  }
  return bars;
}

// Everything the host knows: the instrument, the indices and the industry index, with tables
// dated like the bars, so the rows that ask the host compute something.
void ScriptHost(host::MarketData& data) {
  data.Clear();
  std::mt19937_64 rng(7);
  const std::pair<uint16_t, const char*> indices[] = {{1, "000001"}, {0, "399001"}, {0, "399006"},
                                                      {1, "880001"}};
  for (const auto& [market, code] : indices) {
    data.At(market, code).bars[kPeriodDay] = WalkBars(rng, kBars, 3000);
  }
  host::Instrument& own = data.At(1, "600000");
  own.bars[kPeriodDay] = WalkBars(rng, kBars, 10);
  QuoteSnapshot quote{};
  quote.prevClose = 10;
  quote.todayOpen = 10.1;
  quote.dayHigh = 10.5;
  quote.dayLow = 9.8;
  quote.lastPrice = 10.2;
  quote.totalVolume = 1e6;
  quote.totalAmount = 1e7;
  quote.innerVolume = 4e5;
  quote.outerVolume = 6e5;
  for (int level = 0; level < 10; ++level) {
    quote.bidPrice[level] = 10.1 - 0.01 * level;
    quote.askPrice[level] = 10.2 + 0.01 * level;
    quote.bidVolume[level] = quote.askVolume[level] = 100 * (level + 1);
  }
  own.quote = quote;
  own.info = host::MakeInstrumentInfo("浦发银行", 100);
  own.info->tradableShares = 1e9;
  own.info->earningsPerShare = 0.5;
  own.openingValue = 10.05;
  own.shareCapital[20240101] = {2e9, 1e9};
  own.minuteAverages.assign(240, 10.1);
  for (int16_t request : {116, 117, 118}) own.hostSeries[request].assign(kBars, 0.01 * request);
  own.minutesSinceOpen = 95;
  own.priceSpeed = 0.3;
  own.industryIndexBars = WalkBars(rng, kBars, 1500);
  for (size_t i = 0; i < kBars; ++i) {
    RpsRecord rps{};
    rps.dateTime = static_cast<uint64_t>(Day(i)) * 1000000000ULL;
    for (int c = 0; c < 20; ++c) rps.values[c] = static_cast<double>(i + c);
    own.rps.push_back(rps);
    own.rpsAverages.push_back({static_cast<int32_t>(Day(i)), static_cast<double>(i) / 2});
    BreadthRecord breadth{};
    breadth.dateTime = rps.dateTime;
    for (int c = 0; c < 16; ++c) breadth.counts[c] = static_cast<int32_t>(i * c);
    own.breadth.push_back(breadth);
  }
  own.regionBlock = host::MakeBlock("上海");
  own.industryBlock = host::MakeBlock("银行", 1, "880001");
  own.blockLists[110] = {"融资融券", "沪股通"};
  own.blockLists[111] = {"自选股"};
  own.blockLists[112] = {"组合一", "组合二", "组合三"};
  data.SetBlockMembers("银行", 42);
}

// The arguments a row gets in every run: the same for the serial and the concurrent call.
std::vector<Arg> ArgumentsFor(const host::Row& row, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> price(9, 11);
  const std::string codes = row.ArgumentArrayShape() ? row.argCodes : row.signature.substr(1);
  std::vector<Arg> args;
  for (char code : codes) {
    if (code == '1') {
      args.push_back(Arg::Text(rng() % 2 ? "银行" : "ST"));
    } else if (code == '0') {
      args.push_back(Num(static_cast<double>(1 + rng() % 12)));
    } else {
      std::vector<double> v(kBars);
      for (double& x : v) x = rng() % 7 == 0 ? static_cast<double>(rng() % 2) : price(rng);
      args.push_back(S(std::move(v)));
    }
  }
  return args;
}

// One call a thread makes: a row in one mode on the thread's kernel.
struct Job {
  const host::Row* row;
  bool whole;
  int32_t current;
  std::vector<Arg> args;
};

struct Outcome {
  std::vector<double> out;
  std::string text;
  std::vector<std::vector<double>> outs;
  bool intact = true;

  bool operator==(const Outcome& o) const {
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(), host::SameBits);
    };
    return same(out, o.out) && text == o.text && intact == o.intact &&
           std::equal(outs.begin(), outs.end(), o.outs.begin(), o.outs.end(), same);
  }
};

// A thread's own kernel: its own identity and bars.
class Worker {
 public:
  Worker(int id, const std::vector<const host::Row*>& rows) : id(id) {
    std::mt19937_64 rng(100 + id);
    kernel.SetBars(WalkBars(rng, kBars, 10 + id));
    std::array<uint8_t, 16> identity{};
    identity[0] = 0x77;
    identity[15] = static_cast<uint8_t>(id);
    kernel.SetId(identity).SetKernelCallback(&SerialKernelCallback);
    for (const host::Row* row : rows) {
      for (bool whole : {true, false}) {
        const int32_t current = static_cast<int32_t>((row->index * 7 + id) % kBars);
        jobs.push_back({row, whole, current, ArgumentsFor(*row, row->index * 31 + id)});
      }
    }
  }

  Outcome Run(const Job& job) {
    // HYSYL and HYSJL rename the kernel's instrument; every call starts from the same one.
    kernel.SetInstrument(1, "600000").SetWholeSeries(job.whole).SetCurrentIndex(job.current);
    if (!UsesRegistry(*job.row)) return Call(job);
    std::lock_guard lock(registryLock);
    Lib().Notify(kernel.get(), 0);
    Lib().Notify(kernel.get(), 2, 0);
    Outcome outcome = Call(job);
    Lib().Notify(kernel.get(), 1);
    return outcome;
  }

  int id;
  std::vector<Job> jobs;
  std::vector<Outcome> serial;

 private:
  Outcome Call(const Job& job) {
    const host::CallResult r = host::Call(*job.row, kernel, job.args);
    return {r.out, r.text, r.outs, r.guardsIntact && r.argumentsUnchanged};
  }

  host::Kernel kernel;
};

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    Lib().SetHandler(nullptr);
    ScriptHost(Lib().Data());
    Lib().RawRegister()(nullptr, &SerialHostCallback);
  }
  void TearDown() override {
    Lib().RawRegister()(nullptr, &host::HostCallbackEntry);
    Lib().Data().Clear();
    Lib().Log().clear();
  }
};

TEST_F(Concurrency, EveryRowOnItsOwnKernelMatchesTheSerialRun) {
  std::vector<const host::Row*> rows;
  for (const host::Row& row : Lib().Rows()) rows.push_back(&row);
  ASSERT_EQ(rows.size(), 359u);

  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < kThreads; ++t) workers.push_back(std::make_unique<Worker>(t, rows));
  for (auto& w : workers) {
    for (const Job& job : w->jobs) w->serial.push_back(w->Run(job));
  }

  // Each thread walks its jobs from a different starting point, so different rows overlap.
  std::atomic<int> ready{0};
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Worker& w = *workers[t];
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      const size_t n = w.jobs.size();
      for (int round = 0; round < kRounds; ++round) {
        for (size_t j = 0; j < n; ++j) {
          const size_t i = (j + static_cast<size_t>(t) * n / kThreads) % n;
          const Job& job = w.jobs[i];
          const Outcome outcome = w.Run(job);
          if (Reproducible(*job.row) ? !(outcome == w.serial[i]) : !outcome.intact) {
            mismatches[t].push_back(job.row->name + " (row " + std::to_string(job.row->index) +
                                    (job.whole ? ", whole series" : ", single bar") + ")");
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(mismatches[t].empty())
        << "thread " << t << ": " << mismatches[t].size() << " calls differ from the serial run, "
        << "first " << (mismatches[t].empty() ? "" : mismatches[t].front());
  }
  // The comparison is not vacuous: the host answered, and the rows wrote.
  EXPECT_FALSE(Lib().Log().empty());
  const auto& winner = workers[0]->serial[std::find_if(workers[0]->jobs.begin(),
                                                       workers[0]->jobs.end(),
                                                       [](const Job& j) {
                                                         return UsesRegistry(*j.row) && j.whole;
                                                       }) -
                                          workers[0]->jobs.begin()];
  ASSERT_FALSE(winner.outs.empty());
  EXPECT_TRUE(std::any_of(winner.outs[0].begin(), winner.outs[0].end(),
                          [](double v) { return !host::SameBits(v, U); }))
      << "WINNER wrote nothing: the registry path went untested";
}

}  // namespace
}  // namespace qorvex::test
