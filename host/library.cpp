/*
 * Drives the loaded library and answers the data requests its routines send back. Construction
 * opens it and registers, which fills the row copies and makes this object the active host. A
 * request then passes from a C trampoline through Forward and the virtual Answer to
 * AnswerFromSource, which gathers the facts and leaves the writing to FillArea. The evaluation and
 * source scopes are thread-local, so they must be opened on the thread that runs the routine.
 */
#include "host/library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "host/kernel.h"

namespace qorvex::host {

namespace {
// Atomic because the trampolines read it on whichever thread a routine runs, without taking the
// environment lock.
std::atomic<Library*> activeHost{nullptr};
Library* registeringHost = nullptr;
thread_local const Evaluating* currentEvaluation = nullptr;
thread_local const DataSource* currentSource = nullptr;

std::string Text(const char* p) { return p != nullptr ? std::string(p) : std::string(); }

std::string Bounded(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}
}  // namespace

std::shared_mutex& EnvironmentLock() {
  static std::shared_mutex lock;
  return lock;
}

Library* Library::Active() { return activeHost.load(std::memory_order_acquire); }

Library::Library(const std::string& path) {
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error("cannot load " + path + ": " + dlerror());
  registerExtern = reinterpret_cast<RegisterExternCalcFn>(dlsym(handle, "RegisterExternCalc"));
  notify = reinterpret_cast<NotifyFn>(dlsym(handle, "NotifyDelICalcKernel"));
  if (registerExtern == nullptr || notify == nullptr) {
    // The destructor does not run when a constructor throws, so the handle is closed by hand.
    dlclose(handle);
    throw std::runtime_error(path + " lacks the two entry points");
  }
  Register();
}

Library::~Library() {
  // The exchange may overwrite its first argument, so it gets a copy. It clears the pointer only
  // if it still names this object; a Library registered later stays active.
  Library* self = this;
  activeHost.compare_exchange_strong(self, nullptr);
  dlclose(handle);
}

void Library::Register(bool withRegisterFn, bool withHostCallback) {
  const std::unique_lock lock(EnvironmentLock());
  activeHost.store(this, std::memory_order_release);
  rows.clear();
  registeringHost = this;
  registerExtern(withRegisterFn ? &Library::RegisterRow : nullptr,
                 withHostCallback ? &HostCallbackEntry : nullptr);
  registeringHost = nullptr;
}

// Static, so it finds its Library through registeringHost, which is set only while registerExtern
// runs; a call at another time is dropped. Register already holds the non-recursive lock, so
// nothing here may take it.
void Library::RegisterRow(const FunctionDef* def, void* scratch) {
  Library* self = registeringHost;
  if (self == nullptr) return;
  Row row;
  row.index = static_cast<int>(self->rows.size());
  row.def = def;
  std::memcpy(row.bytes.data(), def, sizeof(FunctionDef));
  row.category = Text(def->category);
  row.name = Text(def->name);
  row.shortDesc = Text(def->shortDesc);
  row.signature = Bounded(def->signature, sizeof def->signature);
  row.help = Text(def->help);
  row.argCodes = Bounded(def->argCodes, sizeof def->argCodes);
  row.routine = def->routine;
  row.rowFlag = def->rowFlag;
  row.drawFlag = def->drawFlag;
  row.minArgs = def->minArgs;
  row.maxArgs = def->maxArgs;
  // ArgumentArrayShape reads row.signature, so this must follow its assignment. A signature
  // starting with E gives true with drawFlag 0 and false with drawFlag 1.
  row.usesEnvironment = row.ArgumentArrayShape() && row.drawFlag == 0;
  // Copied before the mark below is written, so the row with index 3 shows the mark 2, provided
  // the library kept it.
  std::memcpy(row.scratchSeen.data(), scratch, kRegistrationScratchSize);
  // Leave a mark in the scratch area; the library must keep it for the next row.
  const int32_t mark = row.index;
  std::memcpy(scratch, &mark, sizeof mark);
  self->rows.push_back(std::move(row));
}

// Scans on after a hit, because a later row with the same name and another routine makes the name
// ambiguous. Rows sharing one routine give the first. The reference points into rows, which
// Register clears.
const Row& Library::Find(std::string_view name) const {
  const Row* found = nullptr;
  for (const Row& row : rows) {
    if (row.name != name) continue;
    if (found != nullptr && found->routine != row.routine) {
      throw std::logic_error("ambiguous name " + std::string(name) + ": give signature or category");
    }
    if (found == nullptr) found = &row;
  }
  if (found == nullptr) throw std::out_of_range("no row named " + std::string(name));
  return *found;
}

const Row& Library::Find(std::string_view name, std::string_view signature) const {
  for (const Row& row : rows) {
    if (row.name == name && row.signature == signature) return row;
  }
  throw std::out_of_range("no row " + std::string(name) + " " + std::string(signature));
}

const Row& Library::FindIn(std::string_view name, std::string_view category) const {
  for (const Row& row : rows) {
    if (row.name == name && row.category == category) return row;
  }
  throw std::out_of_range("no row " + std::string(name) + " in " + std::string(category));
}

int Library::Notify(CalcKernel* kernel, int32_t event, int64_t a, int64_t b) {
  const std::unique_lock lock(EnvironmentLock());
  return notify(kernel, event, a, b);
}

// Calls notify directly because Notify would lock the same non-recursive mutex again. Holding one
// lock over both events keeps other events from falling between attach and reset.
void Library::AttachKernel(CalcKernel* kernel) {
  const std::unique_lock lock(EnvironmentLock());
  notify(kernel, kEventAttach, 0, 0);
  notify(kernel, kEventReset, 0, 0);
}

void Library::ResetKernel(CalcKernel* kernel) { Notify(kernel, kEventReset, 0); }

void Library::ReleaseKernel(CalcKernel* kernel) { Notify(kernel, kEventRelease); }

// Market, code and period are copied, so later changes to the kernel do not alter them here. The
// bars are a view into the kernel's vector, which must not be replaced or resized while the scope
// lives.
Evaluating::Evaluating(Kernel& kernel, const Instrument* record)
    : period(kernel->period),
      bars(kernel.Bars()),
      record(record),
      ownMarket(kernel->market),
      ownCode(kernel->code, strnlen(kernel->code, sizeof kernel->code)),
      outer(currentEvaluation) {
  currentEvaluation = this;
}

// Scopes must end in reverse order on the thread that opened them, or the head would point at a
// dead scope.
Evaluating::~Evaluating() { currentEvaluation = outer; }

const Evaluating* Evaluating::Current() { return currentEvaluation; }

// The source is not owned and must outlive the scope. A null source hides an outer scope's source,
// so the library's own is used.
AnsweringFrom::AnsweringFrom(const DataSource* source) : outer(currentSource) {
  currentSource = source;
}

AnsweringFrom::~AnsweringFrom() { currentSource = outer; }

const DataSource* AnsweringFrom::Current() { return currentSource; }

// Turns an exception into the answer 0 and records it with this thread's innermost evaluation;
// with none open, the message is dropped.
int32_t Library::Answer(Request& r) {
  const Evaluating* evaluation = Evaluating::Current();
  // Nothing may unwind through the library's routines.
  try {
    return AnswerFromSource(r, evaluation);
  } catch (const std::exception& e) {
    if (evaluation != nullptr) evaluation->Fail(e.what());
  } catch (...) {
    if (evaluation != nullptr) evaluation->Fail("the data source failed");
  }
  return 0;
}

int32_t Library::AnswerFromSource(Request& r, const Evaluating* evaluation) const {
  const DataSource* threadSource = AnsweringFrom::Current();
  const DataSource* source = threadSource != nullptr ? threadSource : dataSource.get();
  const bool own = evaluation != nullptr && evaluation->Names(r.market, r.code);
  // Requests without a period of their own (industry index bars) take the evaluation's.
  const int16_t period = IsPeriodCode(r.request) ? r.request
                         : evaluation != nullptr ? evaluation->period
                                                 : int16_t{kPeriodDay};
  // Held until the area is filled: the source's data lives at least that long. The instrument
  // being evaluated answers from itself alone: asking the source for it would read and keep it.
  std::shared_ptr<const Instrument> found;
  const Instrument* named = own ? evaluation->record : nullptr;
  if (!own && source != nullptr) {
    found = source->Find(r.market, r.code, period);
    named = found.get();
  }
  RequestKind kind = Classify(r, named);
  // Its real-time bars are in the kernel, not in its record.
  if (own && kind == RequestKind::MinuteAverage && evaluation->period == kPeriodRealTime &&
      !evaluation->bars.empty() && (named == nullptr || named->minuteAverages.empty())) {
    // Reached only when the record has no minute averages; the KLine case then supplies the
    // kernel's bars if the request code equals the evaluated period.
    kind = RequestKind::KLine;
  }
  AnswerData data;
  data.instrument = named;
  std::shared_ptr<const Instrument> industry;
  switch (kind) {
    case RequestKind::KLine:
      // The kernel holds bars of one period. When period 5 is evaluated, its own request for 5
      // uses them, while one for 6 looks in the record.
      if (own && r.request == evaluation->period) {
        data.bars = evaluation->bars;
      } else if (named != nullptr) {
        if (const auto it = named->bars.find(r.request); it != named->bars.end()) data.bars = it->second;
      }
      break;
    case RequestKind::IndustryIndexBars:
      if (named == nullptr) break;
      data.industryIndexBars = named->industryIndexBars;
      // The instrument's own index bars win. Otherwise its industryIndex pair, market then code,
      // is looked up in the source, and industry keeps the result alive until FillArea returns.
      if (data.industryIndexBars.empty() && named->industryIndex && source != nullptr) {
        industry = source->Find(named->industryIndex->first, named->industryIndex->second, period);
        if (industry != nullptr) {
          if (const auto it = industry->bars.find(period); it != industry->bars.end()) {
            data.industryIndexBars = it->second;
          }
        }
      }
      break;
    case RequestKind::BlockMemberCount:
      // The area carries the block's name on entry, so it must be non-null and be read before
      // FillArea runs.
      if (r.area != nullptr && source != nullptr) data.blockMembers = source->BlockMembers(BlockNameOf(r));
      break;
    default:
      break;
  }
  return FillArea(r, kind, data);
}

namespace {
int32_t Forward(bool viaKernel, const char* code, uint16_t market, int16_t request, void* area,
                int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra) {
  Library* host = Library::Active();
  if (host == nullptr) return 0;
  Request r;
  // Reads at most 32 bytes, so a code without a NUL ends there; a 40-character code is cut to its
  // first 32.
  r.code = code != nullptr ? std::string(code, strnlen(code, 32)) : std::string();
  r.market = market;
  r.request = request;
  r.area = area;
  r.count = count;
  r.zero1 = zero1;
  r.zero2 = zero2;
  r.flag = flag;
  r.extra = extra;
  r.viaKernelCallback = viaKernel;
  return host->Answer(r);
}
}  // namespace

int32_t HostCallbackEntry(const char* code, uint16_t market, int16_t request, void* area,
                          int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra) {
  return Forward(false, code, market, request, area, count, zero1, zero2, flag, extra);
}

int32_t KernelCallback(const char* code, uint16_t market, int16_t request, void* area,
                       int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra) {
  return Forward(true, code, market, request, area, count, zero1, zero2, flag, extra);
}

}  // namespace qorvex::host
