// The boundary contract, over every registered row: with no bars nothing is read or written, and
// with hostile inputs (NaN, infinities, huge, negative and fractional numbers, out-of-range
// current bars, odd texts, a misbehaving host) no routine writes outside its output, changes an
// argument or the bars, or touches the kernel record. On ordinary inputs every row writes,
// except the few whose function is defined to write nothing.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "frame/host_records.h"
#include "tests/support/harness.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace qorvex::test {
namespace {

using host::Fault;
using host::Guarded;
using host::kUntouched;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr char kTextFill = '\x7f';

// Two pages no one may touch: every series of a zero-bar call points here, so any read or write
// of an element faults.
void* Forbidden() {
  static void* page = [] {
    const long size = sysconf(_SC_PAGESIZE);
    void* base = mmap(nullptr, 2 * size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return base == MAP_FAILED ? nullptr : static_cast<char*>(base) + size;
  }();
  return page;
}

// What is being called, for a crash report: a fault in a routine ends the process, and the
// report must still name the row and the case.
char currentCall[512] = "no call";

void WriteCurrentCall() {
  const char prefix[] = "\ncontract test stopped in: ";
  [[maybe_unused]] ssize_t ignored = write(2, prefix, sizeof prefix - 1);
  ignored = write(2, currentCall, strnlen(currentCall, sizeof currentCall));
  ignored = write(2, "\n", 1);
}

struct sigaction previousHandlers[NSIG];

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  WriteCurrentCall();
  const struct sigaction& previous = previousHandlers[signal];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
             previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void InstallCrashReport() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, &previousHandlers[s]);
  }
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(&WriteCurrentCall);
#endif
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : engine(seed) {}
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine) < p; }
  int64_t Between(int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(engine);
  }
  double Real(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(engine);
  }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Between(0, N - 1)];
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Between(0, static_cast<int64_t>(items.size()) - 1)];
  }

 private:
  std::mt19937_64 engine;
};

// Values a series may hold besides ordinary prices.
constexpr double kHostileValues[] = {InvalidValue, kInf,  -kInf, 1e300, -1e300, 1e-300,
                                     5e-324,       -5.25, 0.0,   -0.0,  1e9,    -1e9};
// Values a number argument may hold.
constexpr double kNumbers[] = {InvalidValue, kInf, -kInf, 0, 0.5, 2.5, -3, 1e9, 2147483647.0,
                               -2147483648.0, 1e300, -1e300, 1, 2, 3, 5, 7.9, 10, 20, 60, 101,
                               -0.0, 4294967303.0};

std::vector<double> RandomSeries(Rng& rng, size_t n) {
  std::vector<double> v(n);
  const bool hostile = rng.Chance(0.5);
  double price = rng.Real(1, 50);
  for (double& x : v) {
    price = std::max(0.01, price * rng.Real(0.95, 1.05));
    x = hostile && rng.Chance(0.2) ? rng.Pick(kHostileValues) : price;
  }
  return v;
}

std::vector<double> RandomNumber(Rng& rng, size_t n) {
  if (rng.Chance(0.6)) return std::vector<double>(n, rng.Pick(kNumbers));
  std::vector<double> v(n);
  for (double& x : v) x = rng.Pick(kNumbers);
  return v;
}

std::string RandomText(Rng& rng) {
  static const std::vector<std::string> texts = {
      "", "ST", "银行", "A", "600000", "%s%n%s%n", "-12abc", "2365.02",
      std::string(255, 'a'), std::string(256, 'b'), std::string(300, 'c'), "上海 B"};
  return rng.Pick(texts);
}

const std::vector<std::string>& Codes() {
  static const std::vector<std::string> codes = {
      "600000", "000001", "300750", "399001", "880001", "180001", "A0001",
      "",       "%s%n%x", "1234567890123456789012345678901"};
  return codes;
}
constexpr uint16_t kMarkets[] = {0, 1, 1, 0, 7, 12, 2, 65535};
constexpr int16_t kPeriods[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 100};

struct Case {
  uint64_t seed = 0;
  int32_t barCount = 0;
  bool whole = true;
  int32_t currentIndex = 0;
  int16_t period = kPeriodDay;
  uint16_t market = 1;
  std::string code;
  bool faults = false, attach = false, reset = false, noCallback = false;
  bool hostileTimes = false, hostileSessions = false;

  std::string Name() const {
    std::ostringstream s;
    s << "seed " << seed << ", barCount " << barCount << (whole ? ", whole series" : ", single bar")
      << ", currentIndex " << currentIndex << ", period " << period << ", market " << market
      << ", code '" << code << "'" << (faults ? ", misbehaving host" : "")
      << (noCallback ? ", no host callback" : "") << (attach ? ", attached" : "")
      << (reset ? ", reset" : "") << (hostileTimes ? ", disordered times" : "")
      << (hostileSessions ? ", odd sessions" : "");
    return s.str();
  }
};

// `variant` cycles the current bar and the period, so every run covers each of them.
Case MakeCase(uint64_t seed, int32_t barCount, bool whole, size_t variant) {
  Rng rng(seed * 7919 + static_cast<uint64_t>(barCount) * 31 + (whole ? 1 : 0));
  Case c;
  c.seed = seed;
  c.barCount = barCount;
  c.whole = whole;
  const int32_t n = std::max(barCount, 0);
  const int32_t indices[] = {0, n - 1, n / 2, -5, n, n + 10, kIntMax, kIntMin};
  c.currentIndex = indices[variant / 2 % std::size(indices)];  // both modes see every value
  c.period = kPeriods[variant % std::size(kPeriods)];
  c.market = rng.Pick(kMarkets);
  c.code = rng.Pick(Codes());
  c.faults = rng.Chance(0.4);
  c.attach = rng.Chance(0.6);
  c.reset = c.attach && rng.Chance(0.6);
  c.noCallback = rng.Chance(0.1);
  c.hostileTimes = rng.Chance(0.25);
  c.hostileSessions = rng.Chance(0.2);
  return c;
}

bool Intraday(int16_t period) {
  return period == 0 || period == 1 || period == 2 || period == 3 || period == 7 || period == 21 ||
         period == 100;
}

int64_t BarTime(const Case& c, int i) {
  if (Intraday(c.period)) {
    const int day = 2 + i / 240, minute = 570 + i % 240;
    return (20240100 + day) * 1000000000LL + (minute / 60 * 10000 + minute % 60 * 100) * 1000LL;
  }
  const int month = 1 + (i / 28) % 12, day = 1 + i % 28;
  return (20000000LL + 10000LL * (i / 336) + 100 * month + day) * 1000000000LL + 150000000;
}

std::vector<BarRecord> RandomBars(Rng& rng, const Case& c, size_t n) {
  const auto open = RandomSeries(rng, n), high = RandomSeries(rng, n), low = RandomSeries(rng, n),
             close = RandomSeries(rng, n), volume = RandomSeries(rng, n),
             amount = RandomSeries(rng, n);
  constexpr int32_t kCounts[] = {0, 1, 500, -1, kIntMax, kIntMin};
  std::vector<BarRecord> bars;
  for (size_t i = 0; i < n; ++i) {
    int64_t time = BarTime(c, static_cast<int>(i));
    // Disordered, repeated and impossible times of day, still on plausible dates.
    if (c.hostileTimes && rng.Chance(0.3)) {
      time = rng.Chance(0.5) ? BarTime(c, static_cast<int>(rng.Between(0, n)))
                             : time / 1000000000 * 1000000000 + 999999999;
    }
    BarRecord bar = host::MakeBar(time, open[i], high[i], low[i], close[i], volume[i], amount[i]);
    bar.openInterest = rng.Pick(kHostileValues);
    bar.advancing = rng.Pick(kCounts);
    bar.declining = rng.Pick(kCounts);
    bars.push_back(bar);
  }
  return bars;
}

std::string RandomName(Rng& rng, size_t width) {
  const std::string names[] = {"", "银行", "ST浦发", "A", std::string(width - 1, 'n'), "%s%n"};
  return rng.Pick(names);
}

// Scripts every instrument a routine may name: the kernel's own, the market indices, and the
// industry index the kernel may be renamed to.
void Populate(host::MarketData& data, Rng& rng, const Case& c,
              const std::vector<BarRecord>& kernelBars) {
  data.Clear();
  const size_t n = kernelBars.size();
  const std::pair<uint16_t, std::string> instruments[] = {
      {c.market, c.code}, {0, "399001"}, {0, "399006"}, {1, "000001"},
      {7, "XBSI"},        {12, "HXZS"},  {1, "880001"}, {65535, std::string(31, 'i')}};
  const auto pool = [&] { return rng.Chance(0.7) ? rng.Real(-10, 1e6) : rng.Pick(kHostileValues); };
  const size_t lengths[] = {0, n / 2, n, n + 5};
  for (const auto& [market, code] : instruments) {
    if (rng.Chance(0.15)) continue;  // some instruments are unknown to the host
    host::Instrument& s = data.At(market, code);
    s.bars[c.period] = RandomBars(rng, c, rng.Pick(lengths));
    if (rng.Chance(0.3)) s.bars[kPeriodRealTime] = RandomBars(rng, c, rng.Pick(lengths));
    QuoteSnapshot quote;
    std::memset(&quote, 0x6B, sizeof quote);
    for (double* f : {&quote.prevClose, &quote.todayOpen, &quote.dayHigh, &quote.dayLow,
                      &quote.lastPrice, &quote.totalVolume, &quote.lastVolume, &quote.totalAmount,
                      &quote.innerVolume, &quote.outerVolume, &quote.tickChange}) {
      *f = pool();
    }
    for (int level = 0; level < 10; ++level) {
      quote.bidPrice[level] = pool();
      quote.bidVolume[level] = pool();
      quote.askPrice[level] = pool();
      quote.askVolume[level] = pool();
    }
    quote.tickCount = pool();
    quote.tradeDirection = static_cast<int32_t>(rng.Between(-2, 3));
    s.quote = quote;
    constexpr int32_t kUnits[] = {0, 1, 10, 100, -1, kIntMax, kIntMin};
    s.info = host::MakeInstrumentInfo(RandomName(rng, 32), rng.Pick(kUnits));
    s.info->avgMinuteVolume5 = rng.Pick(kUnits);
    s.info->tradableShares = pool();
    s.info->pbDenominator = pool();
    s.info->pbNumerator = pool();
    s.info->earningsPerShare = pool();
    s.openingValue = pool();
    for (size_t i = 0; i < n; ++i) {
      if (rng.Chance(0.5)) {
        s.shareCapital[static_cast<int32_t>(DateOf(kernelBars[i].dateTime))] = {pool(), pool()};
      }
    }
    const size_t minutes[] = {0, 3, 240, 1600};
    s.minuteAverages.resize(rng.Pick(minutes));
    for (double& v : s.minuteAverages) v = pool();
    for (int16_t request : {116, 117, 118}) {
      auto& series = s.hostSeries[request];
      series.resize(rng.Pick(lengths) + (rng.Chance(0.5) ? 10 : 0));
      for (double& v : series) v = pool();
    }
    constexpr int32_t kMinutes[] = {0, 1, 95, 240, -1, kIntMax, kIntMin};
    s.minutesSinceOpen = rng.Pick(kMinutes);
    s.priceSpeed = pool();
    s.industryIndexBars = RandomBars(rng, c, rng.Pick(lengths));
    constexpr int32_t kCounts[] = {0, 7, -3, kIntMax, kIntMin};
    for (size_t i = 0; i < n; ++i) {
      if (rng.Chance(0.3)) continue;
      const int64_t date = DateOf(kernelBars[i].dateTime);
      if (!s.rps.empty() && DateOf(static_cast<int64_t>(s.rps.back().dateTime)) >= date) continue;
      RpsRecord rps;
      rps.dateTime = static_cast<uint64_t>(kernelBars[i].dateTime);
      for (double& v : rps.values) v = pool();
      s.rps.push_back(rps);
      s.rpsAverages.push_back({static_cast<int32_t>(date), pool()});
      BreadthRecord breadth;
      breadth.dateTime = rps.dateTime;
      for (int32_t& count : breadth.counts) count = rng.Pick(kCounts);
      s.breadth.push_back(breadth);
    }
    constexpr int8_t kBlockMarkets[] = {0, 1, -1, 127};
    const std::string indexCodes[] = {"880001", "", std::string(50, '8'), "%n"};
    s.regionBlock = host::MakeBlock(RandomName(rng, 44));
    s.industryBlock =
        host::MakeBlock(RandomName(rng, 44), rng.Pick(kBlockMarkets), rng.Pick(indexCodes));
    for (int16_t request : {110, 111, 112}) {
      const size_t sizes[] = {0, 1, 3, 20};
      auto& list = s.blockLists[request];
      list.resize(rng.Pick(sizes));
      for (std::string& name : list) name = RandomName(rng, 88);
    }
  }
  // The minute-average request names the kernel's own instrument without an extra pointer; with
  // period-21 bars and no minute averages the host would answer it with bars, which do not fit.
  if (const host::Instrument* own = data.Find(c.market, c.code); own != nullptr) {
    const auto bars = own->bars.find(kPeriodRealTime);
    if (bars != own->bars.end() && !bars->second.empty() && own->minuteAverages.empty()) {
      data.At(c.market, c.code).minuteAverages = {pool(), pool(), pool()};
    }
  }
  for (const char* block : {"银行", "ST", "", "A"}) {
    constexpr int32_t kMembers[] = {0, 12, -1, kIntMax};
    data.SetBlockMembers(block, rng.Pick(kMembers));
  }
  if (c.faults) {
    constexpr int16_t kRequests[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10, 11,
                                     21,  100, 98,  99,  103, 104, 105, 108, 109, 110, 111, 112,
                                     116, 117, 118, 130, 167, 304, 310, 311, 312};
    constexpr Fault kFaults[] = {Fault::CountTooLarge, Fault::NegativeCount, Fault::Unfilled,
                                 Fault::Unterminated, Fault::Fail};
    for (int16_t request : kRequests) {
      if (rng.Chance(0.5)) data.SetFault(request, rng.Pick(kFaults));
    }
    if (rng.Chance(0.5)) data.SetKernelCallbackFault(rng.Pick(kFaults));
  }
}

// One call of a row, with every buffer in guard zones and its contents before the call.
class RowCall {
 public:
  // With `forbidden`, every series, number and series output points at the forbidden pages;
  // texts stay real buffers.
  RowCall(const host::Row& row, size_t n, bool forbidden, Rng& rng) : row(row) {
    const std::string codes = row.ArgumentArrayShape() ? row.argCodes : row.signature.substr(1);
    // Argument arrays are as long as the row's largest argument count: some routines copy more
    // items than their row lists codes for, and omitted items arrive as null entries.
    const size_t items = row.ArgumentArrayShape() ? std::max<size_t>(codes.size(), row.maxArgs)
                                                  : codes.size();
    const size_t width = std::max(n, host::kTextSize / sizeof(double));
    for (size_t i = 0; i < items; ++i) {
      const char code = i < codes.size() ? codes[i] : '2';
      if (row.ArgumentArrayShape() && rng.Chance(0.25)) {
        ins.push_back(nullptr);
        outs.push_back(nullptr);
        continue;
      }
      if (code == '1') {
        const std::string text = RandomText(rng);
        auto buffer = std::make_unique<Guarded<char>>(host::kTextSize, '\0');
        std::strncpy(buffer->data(), text.c_str(), host::kTextSize);
        ins.push_back(buffer->data());
        textArgs.push_back({std::move(buffer), {}});
      } else if (forbidden) {
        ins.push_back(Forbidden());
      } else {
        auto values = code == '0' ? RandomNumber(rng, n) : RandomSeries(rng, n);
        auto buffer = std::make_unique<Guarded<double>>(values, n);
        ins.push_back(buffer->data());
        seriesArgs.push_back({std::move(buffer), {}});
      }
      if (row.ArgumentArrayShape()) {
        if (forbidden && code != '1') {
          outs.push_back(Forbidden());
        } else {
          outputs.push_back(std::make_unique<Guarded<double>>(width, kUntouched));
          outs.push_back(outputs.back()->data());
        }
      }
    }
    if (row.ArgumentArrayShape()) outs.push_back(nullptr);  // the end of the destination list
    for (auto& a : seriesArgs) a.before = a.buffer->values();
    for (auto& a : textArgs) a.before = a.buffer->values();
    if (row.ArgumentArrayShape()) return;
    if (!row.signature.empty() && row.signature[0] == '1') {
      textOut = std::make_unique<Guarded<char>>(host::kTextSize, kTextFill);
    } else if (!forbidden) {
      outputs.push_back(std::make_unique<Guarded<double>>(n, kUntouched));
    }
  }

  void Run(CalcKernel* kernel) {
    if (row.ArgumentArrayShape()) {
      host::Invoke(row, kernel, outs.data(), {ins.data()});
      return;
    }
    void* out = textOut         ? static_cast<void*>(textOut->data())
                : outputs.empty() ? Forbidden()
                                  : static_cast<void*>(outputs[0]->data());
    host::Invoke(row, kernel, out, ins);
  }

  // Every breach of the boundary the call made.
  std::vector<std::string> Breaches() const {
    std::vector<std::string> found;
    for (size_t i = 0; i < outputs.size(); ++i) {
      if (!outputs[i]->GuardsIntact()) found.push_back("wrote outside output " + std::to_string(i));
    }
    if (textOut) {
      if (!textOut->GuardsIntact()) found.push_back("wrote outside the text output");
      const auto text = textOut->values();
      const bool written = std::any_of(text.begin(), text.end(), [](char ch) { return ch != kTextFill; });
      if (written && std::find(text.begin(), text.end(), '\0') == text.end()) {
        found.push_back("text output without a terminator");
      }
    }
    for (size_t i = 0; i < seriesArgs.size(); ++i) {
      const auto now = seriesArgs[i].buffer->values();
      const auto& before = seriesArgs[i].before;
      const bool same = std::equal(now.begin(), now.end(), before.begin(), host::SameBits);
      if (!same || !seriesArgs[i].buffer->GuardsIntact()) {
        found.push_back("changed series argument " + std::to_string(i));
      }
    }
    for (size_t i = 0; i < textArgs.size(); ++i) {
      if (textArgs[i].buffer->values() != textArgs[i].before || !textArgs[i].buffer->GuardsIntact()) {
        found.push_back("changed text argument " + std::to_string(i));
      }
    }
    return found;
  }

 private:
  template <typename T>
  struct Argument {
    std::unique_ptr<Guarded<T>> buffer;
    std::vector<T> before;
  };
  const host::Row& row;
  std::vector<void*> ins, outs;
  std::vector<Argument<double>> seriesArgs;
  std::vector<Argument<char>> textArgs;
  std::vector<std::unique_ptr<Guarded<double>>> outputs;
  std::unique_ptr<Guarded<char>> textOut;
};

// Collects failures, a few per row, so one broken routine does not bury the others.
class Failures {
 public:
  void Add(const host::Row& row, const std::string& caseName, const std::string& what) {
    if (++counts[row.index] > 3) return;
    ADD_FAILURE() << row.name << " (row " << row.index << ", signature " << row.signature
                  << "), " << caseName << ": " << what;
  }
  ~Failures() {
    for (const auto& [index, count] : counts) {
      if (count > 3) ADD_FAILURE() << "row " << index << " failed " << count - 3 << " more checks";
    }
  }

 private:
  std::map<int, int> counts;
};

// The kernel block after a call equals the one before, byte for byte.
bool KernelUnchanged(const host::Kernel& k,
                     const std::array<uint8_t, host::Kernel::kBlockSize>& before) {
  return k.HostBytesIntact() && k.Snapshot() == before;
}

void ApplyCase(host::Kernel& k, const Case& c, Rng& rng) {
  k.SetInstrument(c.market, c.code)
      .SetPeriod(c.period)
      .SetWholeSeries(c.whole)
      .SetCurrentIndex(c.currentIndex)
      .SetRequestFlag(static_cast<uint8_t>(rng.Between(0, 255)))
      .SetSysParam(static_cast<uint16_t>(rng.Between(0, 65535)));
  if (c.hostileSessions) {
    const std::array<int16_t, 8> sessions[] = {{0, 0, 0, 0, 0, 0, 0, 0},
                                               {-1, 2000, 900, 570, 32767, -32768, 5, 5},
                                               {570, 690, 780, 900, 1260, 1439, 0, 1}};
    k.SetSessions(rng.Pick(sessions));
  }
}

// Runs every row on one case. `forbidden` makes the zero-bar form: bars and every series at the
// forbidden pages.
void RunCase(const Case& c, bool forbidden, Failures& failures) {
  Rng rng(c.seed * 104729 + static_cast<uint64_t>(c.barCount + 1000));
  host::Kernel k;
  const size_t n = c.barCount > 0 ? static_cast<size_t>(c.barCount) : 0;
  ApplyCase(k, c, rng);
  if (forbidden) {
    k->bars = static_cast<BarRecord*>(Forbidden());
  } else {
    k.SetBars(RandomBars(rng, c, n));
  }
  k.SetBarCount(c.barCount);
  const std::vector<BarRecord> barsBefore = k.Bars();
  Populate(Lib().Data(), rng, c, k.Bars());

  if (c.noCallback) Lib().RawRegister()(nullptr, nullptr);
  if (c.attach) Lib().Notify(k.get(), 0);
  if (c.reset) Lib().Notify(k.get(), 2, 0);
  const std::string name = c.Name();
  const auto pristine = k.Snapshot();
  for (const host::Row& row : Lib().Rows()) {
    // Each row starts from the same kernel and bars, so one faulty row is not blamed on the next.
    std::memcpy(k.get(), pristine.data(), pristine.size());
    std::copy(barsBefore.begin(), barsBefore.end(), k.Bars().begin());
    Rng argRng(c.seed * 1000003 + static_cast<uint64_t>(row.index) * 7 + n);
    RowCall call(row, n, forbidden, argRng);
    std::snprintf(currentCall, sizeof currentCall, "row %d %s (%s), %s", row.index,
                  row.name.c_str(), row.signature.c_str(), name.c_str());
    const auto kernelBefore = k.Snapshot();
    call.Run(k.get());
    for (const std::string& breach : call.Breaches()) failures.Add(row, name, breach);
    if (!KernelUnchanged(k, kernelBefore)) failures.Add(row, name, "wrote into the kernel record");
    if (!forbidden && std::memcmp(k.Bars().data(), barsBefore.data(), n * sizeof(BarRecord)) != 0) {
      failures.Add(row, name, "changed the bars");
    }
  }
  std::snprintf(currentCall, sizeof currentCall, "between calls");
  if (c.attach) Lib().Notify(k.get(), 1);
  if (c.noCallback) Lib().RawRegister()(nullptr, &host::HostCallbackEntry);
  Lib().Data().Clear();
  Lib().Log().clear();
}

TEST(Contract, WithNoBarsNothingIsReadOrWritten) {
  InstallCrashReport();
  ASSERT_NE(Forbidden(), nullptr);
  ASSERT_EQ(Lib().Rows().size(), 359u);
  Failures failures;
  uint64_t seed = 1;
  for (int32_t barCount : {0, -1, kIntMin}) {
    for (bool whole : {true, false}) {
      Case c = MakeCase(seed, barCount, whole, seed);
      ++seed;
      c.hostileTimes = false;
      RunCase(c, true, failures);
    }
  }
}

TEST(Contract, HostileInputsStayInsideTheirAreas) {
  InstallCrashReport();
  ASSERT_EQ(Lib().Rows().size(), 359u);
  Failures failures;
  size_t variant = 0;
  for (uint64_t seed : {11, 12, 13}) {
    for (int32_t barCount : {1, 2, 3, 7, 50, 300}) {
      for (bool whole : {true, false}) {
        RunCase(MakeCase(seed, barCount, whole, variant++), false, failures);
      }
    }
  }
}

// ---- Every row writes on ordinary inputs ----

// Rows whose function is defined to write nothing on any input (by name, or name#row where rows
// of one name differ): placeholders the terminal still lists, and DYNAINFO figures the quote
// does not define.
const std::set<std::string> kWritesNothing = {
    "INDEXDPD",     "DPTZ1",        "DPTZ2",        "DPTZ3",        "DPTZ4",
    "HY_INDEXADV",  "HY_INDEXDEC",  "SHAPE_SHORT",  "SHAPE_MID",    "SHAPE_LONG",
    "DYNAINFO(18)", "DYNAINFO(19)", "DYNAINFO(38)", "DYNAINFO(40)", "DYNAINFO(52)",
    "DYNAINFO(53)", "DYNAINFO(54)",
    // The one-argument rows of DMA and SUMBARS: without a factor or a total there is nothing
    // to compute.
    "DMA#95",       "SUMBARS#109",
};

bool DefinedToWriteNothing(const host::Row& row) {
  return kWritesNothing.count(row.name) > 0 ||
         kWritesNothing.count(row.name + "#" + std::to_string(row.index)) > 0;
}

constexpr int kOrdinaryBars = 30;

// A day's bar on trading day i: prices that wander up and down, ordinary volumes and counts.
BarRecord OrdinaryBar(int i, double scale) {
  const double close = scale * (10 + 2 * std::sin(i * 0.7) + 0.05 * i);
  const int64_t date = 20240102 + 100 * (i / 28) + i % 28;
  BarRecord bar = host::MakeBar(date * 1000000000LL + 150000000, close * 0.99, close * 1.02,
                                close * 0.97, close, 1e5 + 1000 * i, 1e6 + 1e4 * i);
  bar.advancing = 500 + i;
  bar.declining = 400 - i;
  return bar;
}

std::vector<BarRecord> OrdinaryBars(double scale) {
  std::vector<BarRecord> bars;
  for (int i = 0; i < kOrdinaryBars; ++i) bars.push_back(OrdinaryBar(i, scale));
  return bars;
}

QuoteSnapshot OrdinaryQuote(double price) {
  QuoteSnapshot q{};
  q.prevClose = price * 0.98;
  q.todayOpen = price * 0.99;
  q.dayHigh = price * 1.03;
  q.dayLow = price * 0.97;
  q.lastPrice = price;
  q.totalVolume = 2e6;
  q.lastVolume = 300;
  q.totalAmount = 2e6 * price * 100;
  q.innerVolume = 9e5;
  q.outerVolume = 1.1e6;
  q.tickChange = 0.01;
  q.tradeDirection = 0;
  for (int level = 0; level < 10; ++level) {
    q.bidPrice[level] = price - 0.01 * (level + 1);
    q.askPrice[level] = price + 0.01 * (level + 1);
    q.bidVolume[level] = 100.0 * (level + 1);
    q.askVolume[level] = 120.0 * (level + 1);
  }
  q.tickCount = 4200;
  return q;
}

InstrumentInfo OrdinaryInfo(const char* name) {
  InstrumentInfo info = host::MakeInstrumentInfo(name, 100);
  info.avgMinuteVolume5 = 8000;
  info.tradableShares = 5e8;
  info.pbNumerator = 10;
  info.pbDenominator = 4;
  info.earningsPerShare = 0.5;
  return info;
}

// What an ordinary host knows: the instrument (market 1, 600000) with its quote, facts, share
// capital, host series, tables and blocks; the market indices and the industry index with bars
// on the same days.
void ScriptOrdinaryHost(host::MarketData& data, const std::vector<BarRecord>& bars) {
  data.Clear();
  host::Instrument& own = data.At(1, "600000");
  own.quote = OrdinaryQuote(bars.back().close);
  own.info = OrdinaryInfo("浦发银行");
  own.openingValue = 1500;
  own.shareCapital[20000101] = {1e9, 5e8};
  own.minuteAverages.assign(240, bars.back().close);
  for (int16_t request : {116, 117, 118}) own.hostSeries[request].assign(bars.size(), 0.01);
  own.minutesSinceOpen = 95;
  own.priceSpeed = 0.3;
  own.industryIndexBars = OrdinaryBars(100);
  for (size_t i = 0; i < bars.size(); ++i) {
    RpsRecord rps{};
    rps.dateTime = static_cast<uint64_t>(bars[i].dateTime);
    for (int c = 0; c < 20; ++c) rps.values[c] = 50 + c + static_cast<double>(i);
    own.rps.push_back(rps);
    own.rpsAverages.push_back({static_cast<int32_t>(DateOf(bars[i].dateTime)), 60.0 + i});
    BreadthRecord breadth{};
    breadth.dateTime = rps.dateTime;
    for (int c = 0; c < 16; ++c) breadth.counts[c] = 10 + c;
    own.breadth.push_back(breadth);
  }
  own.regionBlock = host::MakeBlock("上海");
  own.industryBlock = host::MakeBlock("银行", 1, "880001");
  own.blockLists[110] = {"融资融券", "沪股通"};
  own.blockLists[111] = {"自选"};
  own.blockLists[112] = {"组合一", "组合二"};
  for (const auto& [market, code] : {std::pair<uint16_t, const char*>{1, "000001"}, {0, "399001"}}) {
    data.At(market, code).bars[kPeriodDay] = OrdinaryBars(300);
  }
  host::Instrument& industry = data.At(1, "880001");
  industry.info = OrdinaryInfo("银行指数");
  industry.quote = OrdinaryQuote(1200);
  data.SetBlockMembers("ST", 12);
}

// Ordinary arguments by code: a price series, a small number, a text. DYNAINFO rows get their
// own figure, and the conversions get values in their domains.
std::vector<Arg> OrdinaryArguments(const host::Row& row, const std::vector<BarRecord>& bars) {
  const std::string codes = row.ArgumentArrayShape() ? row.argCodes : row.signature.substr(1);
  std::vector<double> prices;
  for (const BarRecord& b : bars) prices.push_back(b.close);
  std::vector<Arg> args;
  for (char code : codes) {
    if (code == '1') {
      args.push_back(Arg::Text("ST"));
    } else if (code == '0') {
      args.push_back(Num(2));
    } else {
      args.push_back(S(prices));
    }
  }
  if (row.name.starts_with("DYNAINFO(")) args[0] = Num(std::stod(row.name.substr(9)));
  std::vector<double> highs, lows, signal;
  for (const BarRecord& b : bars) {
    highs.push_back(b.high);
    lows.push_back(b.low);
    signal.push_back(signal.size() % 3 == 0 ? 1 : 0);
  }
  const std::map<std::string, std::vector<Arg>> domains = {
      {"SMA", {S(prices), Num(5), Num(1)}},  // a weight below the period
      {"COSTEX", {S(highs), S(lows)}},       // two different prices
      // A single-bar count adds to the bar before; a signal that enters and none that leaves
      // shows the write.
      {"Count", {S(signal), Num(2)}},        {"COUNT", {S(signal), Num(2)}},
      {"SKNUM", {Num(2), Num(1)}},            // groups 0 and 2 are the ones defined
      {"DATETODAY", {Num(1240105)}},      {"DAYTODATE", {Num(12000)}},
      {"TIMETOSEC", {Num(93000)}},        {"SECTOTIME", {Num(34200)}},
      {"DATEDIFFDAY", {Num(1240105)}},    {"REFDATE", {S(prices), Num(1240105)}},
  };
  if (const auto it = domains.find(row.name); it != domains.end()) args = it->second;
  return args;
}

// True when the call wrote anything: a series element, a text, or a destination.
bool Wrote(const host::Row& row, const host::CallResult& r) {
  const auto changed = [](const std::vector<double>& v) {
    return std::any_of(v.begin(), v.end(), [](double x) { return !host::SameBits(x, kUntouched); });
  };
  if (row.ArgumentArrayShape()) return std::any_of(r.outs.begin(), r.outs.end(), changed);
  if (!row.signature.empty() && row.signature[0] == '1') return r.textTerminated;
  return changed(r.out);
}

TEST(Contract, EveryRowWritesOnOrdinaryInputs) {
  ASSERT_EQ(Lib().Rows().size(), 359u);
  const std::vector<BarRecord> bars = OrdinaryBars(1);
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole series" : "single bar");
    host::Kernel k(bars);
    k.SetInstrument(1, "600000").SetPeriod(kPeriodDay).SetWholeSeries(whole);
    k.SetCurrentIndex(whole ? 0 : kOrdinaryBars / 2);
    Lib().Notify(k.get(), 0);
    Lib().Notify(k.get(), 2);
    for (const host::Row& row : Lib().Rows()) {
      ScriptOrdinaryHost(Lib().Data(), bars);
      const host::CallResult r = CallChecked(row, k, OrdinaryArguments(row, bars));
      const bool wrote = Wrote(row, r);
      if (DefinedToWriteNothing(row)) {
        EXPECT_FALSE(wrote) << row.name << " (row " << row.index << ") is defined to write nothing";
      } else {
        EXPECT_TRUE(wrote) << row.name << " (row " << row.index << ", signature " << row.signature
                           << ") wrote nothing on ordinary inputs";
      }
    }
    Lib().Notify(k.get(), 1);
  }
  Lib().Data().Clear();
  Lib().Log().clear();
}

}  // namespace
}  // namespace qorvex::test
