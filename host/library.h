// The reference host's side of the boundary: loads a libqorvex.so, registers its rows, answers
// its data requests from a data source and drives its kernel environments.
//
// The library's callbacks carry no user data, so the host keeps one process-wide pointer to the
// Library that registered last (the active host); the C trampolines forward every request to it.
// A process has one Library, shared by its threads.
//
// Threads. These may run at once, on any threads:
//   - routines on different kernels (a kernel is used by one thread at a time), through Invoke,
//     Call or a formula's Evaluate;
//   - the answers to their data requests (the data source must allow it: see DataSource).
// The host serialises the rest under one process-wide lock, as the library requires: the kernel
// events (Notify, AttachKernel, ResetKernel, ReleaseKernel) run alone, and the rows that use
// the library's environment registry (Row::usesEnvironment: WINNER) never overlap an event,
// though they may overlap one another on different kernels. Construction, Register and
// SetSource must not overlap anything: do them before the threads start.
//
// Answers. A request that names the instrument a thread is evaluating (see Evaluating) is
// answered from that instrument: its own bars from the kernel, its facts from the record the
// evaluation gave. Every other request is answered from the data source (the thread's, see
// AnsweringFrom, else the library's); without one, with 0 and nothing written. A source that fails (throws) gets the request answered with 0; the
// failure is kept by the thread's evaluation (Evaluating::Error). The host keeps no state per request. Logging, scripted answers and
// faults are the test rig's (host/scripted_library.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/environment.h"
#include "frame/function_table.h"
#include "frame/kernel.h"
#include "host/data_source.h"
#include "host/locate.h"

namespace qorvex::host {

class Kernel;
class Evaluating;

// A copy of one registered row, and the scratch area as the library showed it at that call.
struct Row {
  int index = 0;
  const FunctionDef* def = nullptr;  // the row as the library handed it over
  std::array<uint8_t, sizeof(FunctionDef)> bytes{};
  std::string category, name, shortDesc, signature, help, argCodes;
  AnyRoutine routine = nullptr;
  uint8_t rowFlag = 0, drawFlag = 0, minArgs = 0, maxArgs = 0;
  std::array<uint8_t, kRegistrationScratchSize> scratchSeen{};
  // An argument-array row that draws nothing computes from state kept for its kernel (WINNER):
  // it reads the environment registry, so it must not overlap a kernel event.
  bool usesEnvironment = false;

  bool ArgumentArrayShape() const { return !signature.empty() && signature[0] == 'E'; }
  size_t ArgumentCount() const { return signature.empty() ? 0 : signature.size() - 1; }
};

class Library {
 public:
  static std::string DefaultPath() { return LibraryPath().string(); }

  // Loads the library and registers its rows with this host's callback.
  explicit Library(const std::string& path = DefaultPath());
  virtual ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const std::vector<Row>& Rows() const { return rows; }
  // The row of a name; throws when the name is unknown or names rows with different routines.
  const Row& Find(std::string_view name) const;
  const Row& Find(std::string_view name, std::string_view signature) const;
  const Row& FindIn(std::string_view name, std::string_view category) const;

  // Calls RegisterExternCalc again with this host's callbacks (or a null one) and recopies rows.
  void Register(bool withRegisterFn = true, bool withHostCallback = true);

  // One kernel event, serialised with every other event and with the environment rows. `event`
  // is a KernelEvent; other numbers go to the library as they are.
  int Notify(CalcKernel* kernel, int32_t event, int64_t a = 0, int64_t b = 0);
  // A kernel's lifecycle: attached with its environment made ready for its bars (reset type 0),
  // reset when its bars change, released when it is done.
  void AttachKernel(CalcKernel* kernel);
  void ResetKernel(CalcKernel* kernel);
  void ReleaseKernel(CalcKernel* kernel);

  // The raw exports, for tests that call them with their own arguments.
  using RegisterExternCalcFn = int (*)(RegisterFn, HostCallback);
  using NotifyFn = int (*)(CalcKernel*, int32_t, int64_t, int64_t);
  RegisterExternCalcFn RawRegister() const { return registerExtern; }
  NotifyFn RawNotify() const { return notify; }

  // Where answers come from (null: none). Shared, so a source outlives the answers made from it.
  void SetSource(std::shared_ptr<const DataSource> source) { dataSource = std::move(source); }
  const std::shared_ptr<const DataSource>& Source() const { return dataSource; }

  // Entry point of both C trampolines.
  virtual int32_t Answer(Request& request);

  static Library* Active();

 private:
  static void RegisterRow(const FunctionDef* row, void* scratch);
  int32_t AnswerFromSource(Request& request, const Evaluating* evaluation) const;

  void* handle = nullptr;
  RegisterExternCalcFn registerExtern = nullptr;
  NotifyFn notify = nullptr;
  std::vector<Row> rows;
  std::shared_ptr<const DataSource> dataSource;
};

// While it lives, requests made on this thread that name the kernel's instrument (its market
// and code when the scope began) are answered from the kernel's bars (K-lines of its period) and
// from `record`, the instrument's facts (null: it has none), never from the data source. So the
// instrument being evaluated needs no place in the data source, and a thread answers for its
// own instrument.
// Scopes nest; the innermost answers.
class Evaluating {
 public:
  Evaluating(Kernel& kernel, const Instrument* record);
  ~Evaluating();
  Evaluating(const Evaluating&) = delete;
  Evaluating& operator=(const Evaluating&) = delete;

  static const Evaluating* Current();
  bool Names(uint16_t market, std::string_view code) const {
    return market == ownMarket && code == ownCode;
  }
  // The first failure of the data source while answering this evaluation's requests (a
  // malformed index file): the request got no data, and the evaluation is not to be trusted.
  void Fail(std::string_view what) const {
    if (error.empty()) error = what;
  }
  const std::string& Error() const { return error; }

  int16_t period;
  std::span<const BarRecord> bars;
  const Instrument* record;

 private:
  uint16_t ownMarket;
  std::string ownCode;
  const Evaluating* outer;
  mutable std::string error;
};

// While it lives, requests made on this thread that no evaluation answers go to `source` in
// place of the library's own: so threads may answer from different sources at once (two screens
// of two directories). Scopes nest; the innermost answers.
class AnsweringFrom {
 public:
  explicit AnsweringFrom(const DataSource* source);
  ~AnsweringFrom();
  AnsweringFrom(const AnsweringFrom&) = delete;
  AnsweringFrom& operator=(const AnsweringFrom&) = delete;

  static const DataSource* Current();

 private:
  const DataSource* outer;
};

// The lock of the kernel events (held alone) and of the environment rows (held shared).
std::shared_mutex& EnvironmentLock();

// The host callback handed to RegisterExternCalc.
int32_t HostCallbackEntry(const char* code, uint16_t market, int16_t request, void* area,
                          int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra);

}  // namespace qorvex::host
