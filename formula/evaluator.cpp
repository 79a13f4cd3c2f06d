// Evaluation of a compiled formula over a kernel: constants first, then the steps in order, over
// all bars at once or bar by bar.
#include <algorithm>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "formula/program.h"
#include "host/call.h"

namespace qorvex::formula {

std::unique_ptr<Program> CompileProgram(std::string_view source, const host::Library& library,
                                        const Parameters& parameters);

namespace {

// NaN fails the comparison in Finite, as both infinities do, so one test catches each form of
// invalid bar.
constexpr double kInvalid = std::numeric_limits<double>::quiet_NaN();

// Finite, written so that loops over it vectorise.
inline bool Finite(double x) { return std::fabs(x) <= std::numeric_limits<double>::max(); }
inline double Truth(bool b) { return b ? 1.0 : 0.0; }

template <typename F>
void Map2(const double* a, const double* b, double* out, size_t from, size_t to, F f) {
  for (size_t i = from; i < to; ++i) out[i] = f(a[i], b[i]);
}

// Cloned for AVX2 where the processor has it: the loops are short enough that the width counts.
// Not under ThreadSanitizer: in an executable the clones' resolver runs before its runtime has
// started, and crashes.
#if defined(__SANITIZE_THREAD__)
#define QORVEX_OPERATOR_CLONES
#else
#define QORVEX_OPERATOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
QORVEX_OPERATOR_CLONES
void RunBinary(TokenKind op, const double* a, const double* b, double* out, size_t from, size_t to) {
  // One loop per operator, so each compiles to a tight loop without a switch inside. A sum,
  // difference or product is not finite whenever an operand is not, so its result alone is
  // tested; a quotient by an infinity is 0, so the divisor is tested too.
  auto arithmetic = [&](auto f) {
    Map2(a, b, out, from, to, [f](double x, double y) {
      const double r = f(x, y);
      return Finite(r) ? r : kInvalid;
    });
  };
  auto logical = [&](auto f) {
    Map2(a, b, out, from, to,
         [f](double x, double y) { return Finite(x) && Finite(y) ? Truth(f(x, y)) : kInvalid; });
  };
  switch (op) {
    case TokenKind::Plus: return arithmetic([](double x, double y) { return x + y; });
    case TokenKind::Minus: return arithmetic([](double x, double y) { return x - y; });
    case TokenKind::Star: return arithmetic([](double x, double y) { return x * y; });
    case TokenKind::Slash:
      return Map2(a, b, out, from, to, [](double x, double y) {
        const double r = x / y;
        return Finite(r) && Finite(y) ? r : kInvalid;
      });
    case TokenKind::Greater: return logical([](double x, double y) { return x > y; });
    case TokenKind::Less: return logical([](double x, double y) { return x < y; });
    case TokenKind::GreaterEqual: return logical([](double x, double y) { return x >= y; });
    case TokenKind::LessEqual: return logical([](double x, double y) { return x <= y; });
    case TokenKind::Equal: return logical([](double x, double y) { return x == y; });
    case TokenKind::NotEqual: return logical([](double x, double y) { return x != y; });
    case TokenKind::And: return logical([](double x, double y) { return x != 0 && y != 0; });
    case TokenKind::Or: return logical([](double x, double y) { return x != 0 || y != 0; });
    default: return;
  }
}

// Atomic, so instruments built on different threads still draw different numbers; the first gets
// 1.
std::atomic<uint32_t> nextKernelId{1};

}  // namespace

// Tokens other than Not and Minus hand a finite x back unchanged, which is what a unary plus
// needs.
double ApplyUnary(TokenKind op, double x) {
  if (!Finite(x)) return kInvalid;
  if (op == TokenKind::Not) return Truth(x == 0);
  return op == TokenKind::Minus ? -x : x;
}

// Runs the series loop over a single element, so a single pair of numbers follows exactly the same
// validity rules as a bar.
double ApplyBinary(TokenKind op, double a, double b) {
  double out = 0;
  RunBinary(op, &a, &b, &out, 0, 1);
  return out;
}

Instrument::Instrument(host::Library& library, std::vector<BarRecord> barRecords, uint16_t market,
                       const std::string& code, int16_t period,
                       const std::array<int16_t, 8>& sessions,
                       std::shared_ptr<const host::Instrument> facts)
    : library(library),
      kernel(std::make_unique<host::Kernel>()),
      record(std::move(facts)),
      bars(barRecords.size()) {
  kernel->SetBars(std::move(barRecords));
  kernel->SetInstrument(market, code).SetPeriod(period).SetSessions(sessions);
  // Each instrument is a kernel of its own identity, so environments never meet.
  std::array<uint8_t, 16> id{};
  const uint32_t n = nextKernelId++;
  id[0] = 0x51;
  std::memcpy(id.data() + 12, &n, sizeof n);
  kernel->SetId(id);
}

Instrument::~Instrument() {
  if (attached) library.ReleaseKernel(kernel->get());
}

namespace {

// Areas of many megabytes are asked for in huge pages where the system offers them on request:
// a fresh area then faults in a few pages instead of thousands.
constexpr size_t kHugePage = size_t{2} << 20;

double* AllocateArea(size_t doubles) {
  const size_t bytes = doubles * sizeof(double);
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = bytes < kHugePage ? std::malloc(bytes) : std::aligned_alloc(kHugePage, rounded);
  if (p == nullptr) throw std::bad_alloc();
  // Hints, both: without huge pages the area works the same, and faulting every page in at once
  // is cheaper than one fault at a time as the area is first filled.
  if (bytes >= kHugePage) {
    madvise(p, rounded, MADV_HUGEPAGE);
    madvise(p, rounded, MADV_POPULATE_WRITE);
  }
  return static_cast<double*>(p);
}

}  // namespace

// Both malloc and aligned_alloc memory is released with free; the default delete[] of unique_ptr
// would not match either.
void Instrument::FreeArea::operator()(double* p) const { std::free(p); }

struct Instrument::SharedArea {
  std::unique_ptr<double[], FreeArea> values;
  size_t width = 0;
};

namespace {

// The process's broadcasts by the value's bits. An instrument holds the ones it uses; the rest
// are kept while they take less than kKeptBroadcastBytes in all. The bytes are counted as
// broadcasts come and go, and the unused ones are looked for only when the total has doubled
// since the last look, so making n broadcasts costs O(n log n), not a walk over all per new one.
constexpr size_t kKeptBroadcastBytes = size_t{256} << 20;
std::mutex broadcastMutex;
std::map<uint64_t, std::shared_ptr<const Instrument::SharedArea>> sharedBroadcasts;
size_t sharedBroadcastBytes = 0;
size_t nextDropAbove = kKeptBroadcastBytes;

void DropUnusedBroadcasts() {
  if (sharedBroadcastBytes <= nextDropAbove) return;
  for (auto it = sharedBroadcasts.begin(); it != sharedBroadcasts.end() && sharedBroadcastBytes > kKeptBroadcastBytes;) {
    if (it->second.use_count() == 1) {
      sharedBroadcastBytes -= it->second->width * sizeof(double);
      it = sharedBroadcasts.erase(it);
    } else {
      ++it;
    }
  }
  nextDropAbove = std::max(kKeptBroadcastBytes, 2 * sharedBroadcastBytes);
}

}  // namespace

const double* Instrument::Broadcast(double value, size_t width) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  auto& mine = broadcasts[bits];
  if (mine == nullptr || mine->width < width) {
    const std::lock_guard lock(broadcastMutex);
    auto& shared = sharedBroadcasts[bits];
    if (shared == nullptr || shared->width < width) {
      auto area = std::make_shared<SharedArea>();
      area->values.reset(AllocateArea(width));
      std::fill_n(area->values.get(), width, value);
      area->width = width;
      if (shared != nullptr) sharedBroadcastBytes -= shared->width * sizeof(double);
      sharedBroadcastBytes += width * sizeof(double);
      shared = std::move(area);
    }
    mine = shared;
    DropUnusedBroadcasts();
  }
  return mine->values.get();
}

const std::vector<double*>& Instrument::WorkAreas(size_t count, size_t width) {
  // A wider request drops every area, as all of them share one width; a narrower one reuses the
  // larger areas. Pointers from earlier calls are then dead.
  if (width > workAreaWidth) {
    workAreas.clear();
    workAreaWidth = width;
  }
  while (workAreas.size() < count) workAreas.emplace_back(AllocateArea(workAreaWidth));
  // The returned reference is to this member, which the next call rewrites. It may list more areas
  // than were asked for.
  workAreaPointers.clear();
  for (const auto& area : workAreas) workAreaPointers.push_back(area.get());
  return workAreaPointers;
}

Formula::Formula(std::unique_ptr<Program> p) : program(std::move(p)) {}
// Defaulted here and not in the header, where Program is only declared: destroying the unique_ptr
// needs the complete type.
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;
Formula::~Formula() = default;

Formula Formula::Compile(std::string_view source, const host::Library& library,
                         const Parameters& parameters) {
  return Formula(CompileProgram(source, library, parameters));
}

std::vector<int> Formula::CalledRows() const {
  std::vector<int> rows;
  for (const Step& step : program->steps) {
    // A row called at several places is listed once for each call.
    if (step.op == Step::Op::Call) rows.push_back(step.row.index);
  }
  return rows;
}

std::vector<std::pair<std::string, double>> Formula::ParameterValues() const {
  return program->parameters;
}

const std::vector<Warning>& Formula::Warnings() const { return program->warnings; }

namespace {

Line::Kind LineKindOf(ValueKind kind) {
  return kind == ValueKind::Series   ? Line::Kind::Series
         : kind == ValueKind::Number ? Line::Kind::Number
         : kind == ValueKind::Text   ? Line::Kind::Text
                                     : Line::Kind::Drawing;
}

}  // namespace

std::vector<Formula::OutputLine> Formula::Outputs() const {
  std::vector<OutputLine> lines;
  for (const Output& o : program->outputs) lines.push_back({o.name, o.named, LineKindOf(o.kind)});
  return lines;
}

namespace {

// One call site's pointer arrays, built once per evaluation.
struct CallSite {
  std::vector<void*> args;  // positional: the argument slots
  std::vector<void*> ins, outs;  // argument-array shape
  void* out = nullptr;
};

// Bars between two progress reports in single-bar mode.
constexpr size_t kProgressBars = 1024;

// The argument-array routines index ins and outs up to their own code count (at most 50).
constexpr size_t kArrayItems = 50;

}  // namespace

std::vector<Line> Formula::Evaluate(Instrument& instrument, Mode mode, Stats* stats,
                                    const Progress& progress) const {
  Program& p = *program;
  host::Kernel& kernel = instrument.Kernel();
  const host::Evaluating answering(kernel, instrument.record.get());
  if (!instrument.attached && std::any_of(p.steps.begin(), p.steps.end(), [](const Step& step) {
        return step.op == Step::Op::Call && step.row.usesEnvironment;
      })) {
    instrument.library.AttachKernel(kernel.get());
    instrument.attached = true;
  }
  const size_t n = instrument.BarCount();
  const size_t width = std::max(n, kMinSlotDoubles);
  // Numbers come from the instrument's broadcasts; every other slot gets a work area.
  std::vector<double*> at(static_cast<size_t>(p.slotCount), nullptr);
  for (const Constant& c : p.constants) {
    if (!c.isText) at[static_cast<size_t>(c.slot)] = const_cast<double*>(instrument.Broadcast(c.number, width));
  }
  if (mode == Mode::WholeSeries) {
    const auto& areas = instrument.WorkAreas(static_cast<size_t>(p.wholeAreaCount), width);
    for (size_t slot = 0; slot < at.size(); ++slot) {
      if (at[slot] == nullptr) at[slot] = areas[static_cast<size_t>(p.wholeArea[slot])];
    }
  } else {
    const size_t working = static_cast<size_t>(std::count(at.begin(), at.end(), nullptr));
    const auto& areas = instrument.WorkAreas(working, width);
    for (size_t slot = 0, next = 0; slot < at.size(); ++slot) {
      if (at[slot] == nullptr) at[slot] = areas[next++];
    }
  }
  auto data = [&](int slot) { return at[static_cast<size_t>(slot)]; };

  for (const Constant& c : p.constants) {
    if (!c.isText) continue;
    double* d = data(c.slot);
    std::memset(d, 0, kTextBytes);
    std::memcpy(d, c.text.data(), std::min(c.text.size(), kTextBytes - 1));
  }

  std::vector<CallSite> sites(p.steps.size());
  for (size_t s = 0; s < p.steps.size(); ++s) {
    const Step& step = p.steps[s];
    if (step.op != Step::Op::Call) continue;
    CallSite& site = sites[s];
    if (step.argumentArray) {
      site.ins.assign(std::max(kArrayItems, step.inputs.size()), nullptr);
      site.outs.assign(site.ins.size(), nullptr);
      for (size_t i = 0; i < step.inputs.size(); ++i) site.ins[i] = data(step.inputs[i]);
      if (step.out >= 0) site.outs[0] = data(step.out);  // WINNER: its result in outs[0]
      for (size_t i = 0; i < step.destinations.size(); ++i) site.outs[i] = data(step.destinations[i]);
      site.args = {site.ins.data()};
      site.out = site.outs.data();
    } else {
      for (int in : step.inputs) site.args.push_back(data(in));
      site.out = data(step.out);
    }
  }

  // Fresh output areas: InvalidValue for series and numbers, zero bytes for texts.
  auto prefill = [&](const Step& step) {
    if (step.op != Step::Op::Call) return;
    if (step.textResult) {
      std::memset(data(step.out), 0, kTextBytes);
      return;
    }
    if (step.out >= 0) std::fill_n(data(step.out), width, kInvalid);
    for (int d : step.destinations) std::fill_n(data(d), width, kInvalid);
  };

  auto call = [&](const Step& step, CallSite& site) {
    if (stats == nullptr) {
      host::Invoke(step.row, kernel.get(), site.out, site.args);
    } else {
      const auto start = std::chrono::steady_clock::now();
      host::Invoke(step.row, kernel.get(), site.out, site.args);
      stats->inRoutines += std::chrono::steady_clock::now() - start;
      ++stats->routineCalls;
    }
    // A text handed on to another routine must end within its buffer.
    if (step.textResult) reinterpret_cast<char*>(site.out)[kTextBytes - 1] = '\0';
  };

  auto run = [&](const Step& step, CallSite& site, size_t from, size_t to) {
    switch (step.op) {
      case Step::Op::Call: return call(step, site);
      case Step::Op::Negate:
      case Step::Op::Not: {
        const double* x = data(step.inputs[0]);
        double* out = data(step.out);
        for (size_t i = from; i < to; ++i) out[i] = ApplyUnary(step.binary, x[i]);
        return;
      }
      case Step::Op::Binary:
        return RunBinary(step.binary, data(step.inputs[0]), data(step.inputs[1]), data(step.out), from, to);
    }
  };

  if (mode == Mode::WholeSeries) {
    kernel.SetWholeSeries(true).SetCurrentIndex(0);
    for (size_t s = 0; s < p.steps.size(); ++s) {
      prefill(p.steps[s]);
      run(p.steps[s], sites[s], 0, n);
      if (progress) progress(s + 1, p.steps.size());
    }
  } else {
    kernel.SetWholeSeries(false);
    for (const Step& step : p.steps) prefill(step);
    for (size_t t = 0; t < n; ++t) {
      // On the tick of bar t the newest bar is t: later bars do not exist yet.
      kernel.SetBarCount(static_cast<int32_t>(t + 1)).SetCurrentIndex(static_cast<int32_t>(t));
      for (size_t s = 0; s < p.steps.size(); ++s) run(p.steps[s], sites[s], t, t + 1);
      if (progress && ((t + 1) % kProgressBars == 0 || t + 1 == n)) progress(t + 1, n);
    }
    kernel.SetBarCount(static_cast<int32_t>(n)).SetWholeSeries(true).SetCurrentIndex(0);
  }

  if (!answering.Error().empty()) throw std::runtime_error(answering.Error());

  std::vector<Line> lines;
  for (const Output& o : p.outputs) {
    Line line;
    line.name = o.name;
    line.named = o.named;
    line.attributes = o.attributes;
    line.kind = LineKindOf(o.kind);
    switch (o.kind) {
      case ValueKind::Series:
      case ValueKind::Number:
        line.values.assign(data(o.slot), data(o.slot) + n);
        break;
      case ValueKind::Text: {
        const char* text = reinterpret_cast<const char*>(data(o.slot));
        line.text.assign(text, strnlen(text, kTextBytes));
        break;
      }
      case ValueKind::Drawing:
        line.function = o.function;
        for (size_t i = 0; i < o.destinations.size(); ++i) {
          DrawItem item;
          item.code = o.codes[i];
          const double* d = data(o.destinations[i]);
          if (item.code == '1') {
            const char* text = reinterpret_cast<const char*>(d);
            item.text.assign(text, strnlen(text, kTextBytes));
          } else {
            item.values.assign(d, d + (item.code == '0' ? std::min<size_t>(1, width) : n));
          }
          line.items.push_back(std::move(item));
        }
        break;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qorvex::formula
