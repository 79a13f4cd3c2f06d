// Concurrent use as a terminal makes it: many threads run every row at once, each on kernels of
// its own, and every result equals the one the same call gave on its own, bit for bit. The test
// rig answers one request at a time (its log is not shared-safe), and the host itself keeps the
// kernel events apart from each other and from the row that uses the environment registry
// (WINNER), as the library requires.
// Under ThreadSanitizer (the tsan preset) this is the test of the library's thread safety.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/scripted_host.h"
#include "tests/support/harness.h"

// glibc serialises tzset (the calendar rows call it to follow a changed TZ) with a lock of its
// own that ThreadSanitizer cannot see.
extern "C" const char* __tsan_default_suppressions() { return "race:tzset_internal\n"; }

namespace qorvex::test {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 2;

std::mutex hostLock;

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

bool UsesRegistry(const host::Row& row) { return row.usesEnvironment; }

// Rows that read the machine clock or rand: run concurrently like the others, but their results
// are not a function of the inputs.
bool Reproducible(const host::Row& row) {
  static const char* const kVarying[] = {"DATE", "MACHINEDATE", "MACHINETIME", "MACHINEWEEK",
                                         "DATEDIFFDAY", "RAND"};
  return std::none_of(std::begin(kVarying), std::end(kVarying),
                      [&](const char* name) { return row.name == name; });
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
      args.push_back(Num(NumberInName(row.name).value_or(static_cast<double>(1 + rng() % 12))));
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
    Lib().AttachKernel(kernel.get());
    Outcome outcome = Call(job);
    Lib().ReleaseKernel(kernel.get());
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
  std::vector<std::string> registryRows;
  for (const host::Row& row : Lib().Rows()) {
    rows.push_back(&row);
    if (UsesRegistry(row)) registryRows.push_back(row.name);
  }
  ASSERT_EQ(rows.size(), 359u);
  // Told apart by the table alone: the one argument-array row that draws nothing.
  ASSERT_EQ(registryRows, std::vector<std::string>{"WINNER"});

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
