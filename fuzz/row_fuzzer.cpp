// libFuzzer target over every registered row. One input is one call: the input chooses the row,
// the kernel (bar count, current bar, mode, period, instrument, bars, sessions), the environment
// events before the call, whether the host callback is installed, every argument, and how the
// host answers each request the routine makes. Every buffer the routine receives ends at an
// inaccessible page and starts after a canary. A finding is a fault, a sanitizer report, a
// write outside the output, a changed argument, bar or kernel byte, an unterminated text
// result, or a call whose own time (the host's answering left out) exceeds the bound
// (QORVEX_FUZZ_CALL_MS, 100000 by default). The bound is wide because the instrumented build
// runs some routines fifty times slower than the optimised one, and the cost grids over a wide
// price range and the per-date tables over a corrupt bar date are heavy by design. A loop over
// a period of 2^31 - 1 bars, or one that never ends, is far beyond it.
//
// QORVEX_FUZZ_DESCRIBE=1 prints each input as it is decoded, to turn a finding into a test.
// At exit the calls made per row are printed, with the rows never reached.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "frame/kernel.h"
#include "fuzz/guarded_pages.h"
#include "fuzz/host_answers.h"
#include "fuzz/input.h"
#include "host/call.h"
#include "host/scripted_library.h"

namespace qorvex::fuzz {
namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr size_t kMaxBars = 300;
constexpr uint8_t kHostPattern = 0x5A;
constexpr double kUntouched = host::kUntouched;
constexpr char kTextFill = '\x7f';

// One argument or destination, and its bytes before the call.
struct Buffer {
  PageGuarded pages;
  std::vector<uint8_t> before;
  void* Place(size_t bytes) { return pages.Place(bytes); }
  void Keep() {
    const auto* p = static_cast<const uint8_t*>(pages.data());
    before.assign(p, p + pages.size());
  }
  bool Unchanged() const {
    return pages.CanaryIntact() &&
           (before.empty() || std::memcmp(pages.data(), before.data(), before.size()) == 0);
  }
};

struct State {
  host::ScriptedLibrary library;
  HostAnswers answers;
  std::vector<uint64_t> calls;
  std::vector<int64_t> microseconds;  // the routine's own time per row
  PageGuarded kernel, out;
  Buffer bars, insArray, outsArray;
  std::vector<std::unique_ptr<Buffer>> args, dests;
  int64_t boundMs = 100000;
  bool describe = false;
};
State* state = nullptr;

void PrintSummary() {
  if (state == nullptr) return;
  const auto& rows = state->library.Rows();
  uint64_t total = 0;
  size_t reached = 0;
  for (uint64_t c : state->calls) {
    total += c;
    reached += c > 0;
  }
  std::fprintf(stderr, "\nqorvex fuzz: %llu calls; rows reached: %zu of %zu\ncalls per row:\n",
               static_cast<unsigned long long>(total), reached, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::fprintf(stderr, "%4zu %-16s %9llu%s", i, rows[i].name.c_str(),
                 static_cast<unsigned long long>(state->calls[i]), i % 4 == 3 ? "\n" : "   ");
  }
  std::fprintf(stderr, "\n");
  for (size_t i = 0; i < rows.size(); ++i) {
    if (state->calls[i] == 0) std::fprintf(stderr, "row never reached: %zu %s\n", i, rows[i].name.c_str());
  }
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [](size_t a, size_t b) { return state->microseconds[a] > state->microseconds[b]; });
  std::fprintf(stderr, "most time in:");
  for (size_t i = 0; i < 6 && i < order.size(); ++i) {
    std::fprintf(stderr, " %s %.1f s;", rows[order[i]].name.c_str(), state->microseconds[order[i]] / 1e6);
  }
  std::fprintf(stderr, "\n");
}

[[noreturn]] void Finding(const host::Row& row, const std::string& what) {
  std::fprintf(stderr, "\nqorvex fuzz finding: row %d %s (%s): %s\n", row.index, row.name.c_str(),
               row.signature.c_str(), what.c_str());
  std::abort();
}

// Half the calls get at most 64 bars: short series reach the edges (a window longer than the
// series, a period valid only late) as well, and cost far less in the quadratic cost grids.
int32_t DecodeBarCount(Input& in) {
  const uint16_t v = in.U16();
  if (v >> 12 != 0xF) return static_cast<int32_t>(v & 0x800 ? v % (kMaxBars + 1) : v % 65);
  constexpr int32_t kHostile[] = {-1, -300, kIntMin, 0};
  return kHostile[v % 4];
}

int32_t DecodeCurrentIndex(Input& in, int32_t n) {
  const uint8_t choice = in.Byte();
  switch (choice % 10) {
    case 0: return n - 1;
    case 1: return 0;
    case 2: return n > 0 ? static_cast<int32_t>(in.U16() % n) : 0;
    case 3: return -1;
    case 4: return n;
    case 5: return n + 1 + in.Byte();
    case 6: return kIntMax;
    case 7: return kIntMin;
    case 8: return n / 2;
    default: return static_cast<int32_t>(in.U32());
  }
}

int16_t DecodePeriod(Input& in) {
  constexpr int16_t kPeriods[] = {4, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 21, 100};
  const uint8_t choice = in.Byte();
  if (choice < 4 * std::size(kPeriods)) return kPeriods[choice % std::size(kPeriods)];
  return static_cast<int16_t>(in.U16());
}

int64_t ClockDigits(int64_t date, int minuteOfDay) {
  return date * 1000000000LL + (minuteOfDay / 60 * 10000 + minuteOfDay % 60 * 100) * 1000LL;
}

// Dates that walk forward through plausible days (every month has 28 of them here).
int64_t DayNumberToDate(int64_t day) {
  return 20000000 + 10000 * (day / 336) + 100 * (1 + day / 28 % 12) + 1 + day % 28;
}

void DecodeBars(Input& in, BarRecord* bars, size_t n, int16_t period) {
  const uint8_t timeMode = in.Byte();
  const int step = period == 0 ? 5 : period == 1 ? 15 : period == 2 ? 30 : period == 3 ? 60 : 1;
  Generator g(in.U32());
  for (size_t i = 0; i < n; ++i) {
    BarRecord& bar = bars[i];
    std::memset(&bar, 0x6B, sizeof bar);  // host-only bytes carry a pattern
    int64_t t;
    switch (timeMode % 6) {
      case 0: t = DayNumberToDate(static_cast<int64_t>(i)) * 1000000000LL + 150000000; break;
      case 1: {  // intraday bars within 09:30-11:30 and 13:00-15:00, across days
        const int64_t slot = static_cast<int64_t>(i) * step;
        const int perDay = 240;
        const int minute = static_cast<int>(slot % perDay);
        const int clock = minute < 120 ? 570 + minute + step : 780 + (minute - 120) + step;
        t = ClockDigits(DayNumberToDate(slot / perDay), clock);
        break;
      }
      case 2:  // any order, plausible digits
        t = ClockDigits(19900000 + static_cast<int64_t>(g.Next() % 400000),
                        static_cast<int>(g.Next() % 1440));
        break;
      case 3: t = static_cast<int64_t>(g.Next()); break;
      case 4: t = 20240102150000000LL; break;  // all at one time
      default: t = DayNumberToDate(static_cast<int64_t>(n - i)) * 1000000000LL; break;
    }
    bar.dateTime = t;
  }
  std::vector<double> field(n);
  in.Series(field.data(), n);
  const bool independent = in.Byte() & 1;
  for (size_t i = 0; i < n; ++i) bars[i].close = field[i];
  for (double BarRecord::*f : {&BarRecord::open, &BarRecord::high, &BarRecord::low}) {
    if (independent) in.Series(field.data(), n);
    for (size_t i = 0; i < n; ++i) {
      const double c = bars[i].close;
      bars[i].*f = independent ? field[i] : f == &BarRecord::high ? c * 1.01 : f == &BarRecord::low ? c * 0.99 : c;
    }
  }
  for (double BarRecord::*f : {&BarRecord::volume, &BarRecord::amount, &BarRecord::openInterest}) {
    in.Series(field.data(), n);
    for (size_t i = 0; i < n; ++i) bars[i].*f = field[i];
  }
  for (size_t i = 0; i < n; ++i) {
    bars[i].advancing = static_cast<int32_t>(g.Next() % 2000) - (g.Next() % 16 == 0 ? 1000 : 0);
    bars[i].declining = static_cast<int32_t>(g.Next() % 2000);
  }
  const uint8_t splices = in.Byte() % 4;
  for (uint8_t s = 0; s < splices && n > 0; ++s) bars[in.U16() % n].dateTime = static_cast<int64_t>(in.U64());
  in.Note("bars: %zu, time mode %u; ", n, timeMode % 6);
}

void DecodeKernel(Input& in, CalcKernel* k, int32_t barCount, BarRecord* bars) {
  std::memset(k, kHostPattern, sizeof *k);
  const int32_t n = std::max(barCount, 0);
  const uint8_t mode = in.Byte();
  k->fullSeries = static_cast<int8_t>(mode % 4 == 3 ? in.Byte() : mode % 2);
  k->currentIndex = DecodeCurrentIndex(in, n);
  k->period = DecodePeriod(in);
  constexpr uint16_t kMarkets[] = {1, 0, 7, 12, 2, 65535};
  const uint8_t market = in.Byte();
  k->market = market < 6 * std::size(kMarkets) ? kMarkets[market % std::size(kMarkets)] : in.U16();
  static const char* const kCodes[] = {"600000", "000001", "300750", "399001", "880001",
                                       "A0001",  "",       "%s%n%x", "1234567890123456789012345678901"};
  std::memset(k->code, 0, sizeof k->code);
  const uint8_t code = in.Byte();
  if (code < 8 * std::size(kCodes)) {
    const char* text = kCodes[code % std::size(kCodes)];
    std::memcpy(k->code, text, std::strlen(text));
  } else {
    const size_t length = code % 32;
    for (size_t i = 0; i < length; ++i) k->code[i] = static_cast<char>(in.Byte());
  }
  k->barCount = barCount;
  k->requestFlag = in.Byte();
  k->kernelCallback = &host::KernelCallback;
  k->bars = bars;
  std::memset(k->kernelId, 0, sizeof k->kernelId);
  k->kernelId[0] = 0x42;
  k->kernelId[15] = in.Byte() % 3;
  k->sysParam = in.U16();
  const int16_t kSessions[][8] = {{570, 690, 780, 900, 0, 0, 0, 0},
                                  {0, 0, 0, 0, 0, 0, 0, 0},
                                  {-1, 2000, 900, 570, 32767, -32768, 5, 5},
                                  {570, 690, 780, 900, 1260, 1439, 0, 1},
                                  {1260, 1439, 0, 150, 540, 690, 810, 900}};
  const uint8_t sessions = in.Byte();
  if (sessions < 250) {
    std::memcpy(k->sessionMinutes, kSessions[sessions % std::size(kSessions)], sizeof k->sessionMinutes);
  } else {
    for (int16_t& m : k->sessionMinutes) m = static_cast<int16_t>(in.U16());
  }
  in.Note("barCount %d, fullSeries %d, currentIndex %d, period %d, market %u, code '%.32s', "
          "sessions %u; ", barCount, k->fullSeries, k->currentIndex, k->period, k->market, k->code,
          sessions);
}

// Environment events before the call, as a host drives them; the null kernel reaches every one.
void DecodeEnvironment(Input& in, host::Library& library, CalcKernel* k) {
  const uint8_t events = in.Byte() % 4;
  for (uint8_t e = 0; e < events; ++e) {
    const uint8_t choice = in.Byte();
    // Unnamed numbers too: the library must ignore them.
    constexpr int32_t kEvents[] = {kEventAttach, kEventAttach, kEventReset, kEventReset,
                                   kEventReset, kEventRelease, 5, -1};
    const int32_t event = kEvents[choice % std::size(kEvents)];
    const int64_t type = choice / 8 % 5 == 4 ? static_cast<int64_t>(in.U64()) : choice / 8 % 5;
    CalcKernel* target = choice >= 240 ? nullptr : k;
    library.Notify(target, event, type, 0);
    in.Note("event %d type %lld%s; ", event, static_cast<long long>(type),
            target == nullptr ? " (all kernels)" : "");
  }
}

Buffer& Slot(std::vector<std::unique_ptr<Buffer>>& slots, size_t i) {
  while (slots.size() <= i) slots.push_back(std::make_unique<Buffer>());
  return *slots[i];
}

bool MayRenameInstrument(const host::Row& row) { return row.name == "HYSYL" || row.name == "HYSJL"; }

void Run(Input& in) {
  State& s = *state;
  const auto& rows = s.library.Rows();
  const host::Row& row = rows[in.U16() % rows.size()];
  ++s.calls[row.index];
  in.Note("row %d %s (%s): ", row.index, row.name.c_str(), row.signature.c_str());

  const int32_t barCount = DecodeBarCount(in);
  const size_t n = barCount > 0 ? static_cast<size_t>(barCount) : 0;
  auto* k = static_cast<CalcKernel*>(s.kernel.Place(sizeof(CalcKernel)));
  auto* bars = static_cast<BarRecord*>(s.bars.Place(n * sizeof(BarRecord)));
  DecodeKernel(in, k, barCount, bars);
  DecodeBars(in, bars, n, k->period);
  s.bars.Keep();
  DecodeEnvironment(in, s.library, k);
  const bool noCallback = in.Byte() % 16 == 15;
  if (noCallback) {
    s.library.RawRegister()(nullptr, nullptr);
    in.Note("no host callback; ");
  }

  // Arguments, each exactly as long as its code says.
  const bool arrayShape = row.ArgumentArrayShape();
  const std::string codes = arrayShape ? row.argCodes : row.signature.substr(1);
  const size_t items = arrayShape ? std::max<size_t>(codes.size(), row.maxArgs) : codes.size();
  std::vector<void*> ins(items, nullptr), outs(items, nullptr);
  for (size_t i = 0; i < items; ++i) {
    const char code = i < codes.size() ? codes[i] : '2';
    const size_t bytes = code == '1' ? host::kTextSize : n * sizeof(double);
    const uint8_t omit = arrayShape ? in.Byte() % 8 : 0;
    if (omit != 7 && omit != 5) {
      Buffer& arg = Slot(s.args, i);
      void* p = arg.Place(bytes);
      if (code == '1') {
        in.Text(static_cast<char*>(p));
      } else if (code == '0') {
        in.Number(static_cast<double*>(p), n);
      } else {
        in.Series(static_cast<double*>(p), n);
      }
      arg.Keep();
      ins[i] = p;
    }
    if (arrayShape && omit != 7 && omit != 6) {
      void* d = Slot(s.dests, i).Place(bytes);
      if (code == '1') {
        std::memset(d, kTextFill, bytes);
      } else {
        std::fill_n(static_cast<double*>(d), n, kUntouched);
      }
      outs[i] = d;
    }
    if (omit >= 5) in.Note("item %zu: %s; ", i, omit == 7 ? "omitted" : omit == 6 ? "no destination" : "no input");
  }
  void** insArray = nullptr;
  void** outsArray = nullptr;
  if (arrayShape) {
    insArray = static_cast<void**>(s.insArray.Place(items * sizeof(void*)));
    outsArray = static_cast<void**>(s.outsArray.Place(items * sizeof(void*)));
    std::copy(ins.begin(), ins.end(), insArray);
    std::copy(outs.begin(), outs.end(), outsArray);
    s.insArray.Keep();
    s.outsArray.Keep();
  }

  const bool textResult = !row.signature.empty() && row.signature[0] == '1';
  void* out = nullptr;
  if (!arrayShape) {
    out = s.out.Place(textResult ? host::kTextSize : n * sizeof(double));
    if (textResult) {
      std::memset(out, kTextFill, host::kTextSize);
    } else {
      std::fill_n(static_cast<double*>(out), n, kUntouched);
    }
  }
  uint8_t kernelBefore[sizeof(CalcKernel)];
  std::memcpy(kernelBefore, k, sizeof kernelBefore);
  if (in.Describing()) std::fputs("\n", stderr);

  s.answers.Begin(&in, bars, n);
  const auto start = std::chrono::steady_clock::now();
  if (arrayShape) {
    host::Invoke(row, k, outsArray, {insArray});
  } else {
    host::Invoke(row, k, out, ins);
  }
  const int64_t ownMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count() -
                                  s.answers.HostMicroseconds();
  s.microseconds[row.index] += ownMicroseconds;
  const int64_t elapsedMs = ownMicroseconds / 1000;
  s.answers.End();
  if (in.Describing()) std::fputs("\n", stderr);

  if (noCallback) s.library.RawRegister()(nullptr, &host::HostCallbackEntry);
  s.library.Notify(nullptr, kEventRelease);  // every environment the input made
  s.library.Log().clear();

  if (elapsedMs > s.boundMs) {
    Finding(row, "the call took " + std::to_string(elapsedMs) + " ms outside the host on " +
                     std::to_string(n) + " bars (a hang)");
  }
  // An array-shaped row has no output area of its own; s.out may never have been placed.
  if (!s.kernel.CanaryIntact() || (!arrayShape && !s.out.CanaryIntact())) {
    Finding(row, "wrote before a buffer");
  }
  if (!s.bars.Unchanged()) Finding(row, "changed the bars");
  for (size_t i = 0; i < items; ++i) {
    if (ins[i] != nullptr && !s.args[i]->Unchanged()) Finding(row, "changed argument " + std::to_string(i));
    if (outs[i] != nullptr && !s.dests[i]->pages.CanaryIntact()) {
      Finding(row, "wrote before destination " + std::to_string(i));
    }
  }
  if (arrayShape && (!s.insArray.Unchanged() || !s.outsArray.Unchanged())) {
    Finding(row, "changed the argument or destination array");
  }
  const auto* after = reinterpret_cast<const uint8_t*>(k);
  for (size_t i = 0; i < sizeof(CalcKernel); ++i) {
    const bool instrument = i >= offsetof(CalcKernel, market) && i < offsetof(CalcKernel, period);
    if (after[i] != kernelBefore[i] && !(instrument && MayRenameInstrument(row))) {
      Finding(row, "wrote kernel byte " + std::to_string(i));
    }
  }
  if (textResult) {
    const auto* text = static_cast<const char*>(out);
    bool written = false, terminated = false;
    for (size_t i = 0; i < host::kTextSize; ++i) {
      written = written || text[i] != kTextFill;
      terminated = terminated || text[i] == '\0';
    }
    if (written && !terminated) Finding(row, "text result without a terminator");
  }
}

}  // namespace
}  // namespace qorvex::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace qorvex::fuzz;
  state = new State;
  state->calls.assign(state->library.Rows().size(), 0);
  state->microseconds.assign(state->library.Rows().size(), 0);
  if (const char* bound = std::getenv("QORVEX_FUZZ_CALL_MS")) state->boundMs = std::atoll(bound);
  const char* describe = std::getenv("QORVEX_FUZZ_DESCRIBE");
  state->describe = describe != nullptr && describe[0] != '\0' && describe[0] != '0';
  state->library.SetHandler([](qorvex::host::Request& r) { return state->answers.Answer(r); });
  std::atexit(PrintSummary);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qorvex::fuzz::Input in(data, size);
  in.Describe(qorvex::fuzz::state->describe);
  qorvex::fuzz::Run(in);
  return 0;
}
