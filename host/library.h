// The reference host's side of the boundary: loads a libqorvex.so, registers its rows, answers
// its data requests and drives its kernel environments.
//
// The library's callbacks carry no user data, so the host keeps one process-wide pointer to the
// Library that registered last (the active host); the C trampolines forward every request to it.
// One Library is active at a time; constructing a second one makes it the active host. The
// active host answers from its own market-data model (Data()) or from the handler a test set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/function_table.h"
#include "frame/kernel.h"
#include "host/locate.h"
#include "host/market_data.h"

namespace qorvex::host {

// A copy of one registered row, and the scratch area as the library showed it at that call.
struct Row {
  int index = 0;
  const FunctionDef* def = nullptr;  // the row as the library handed it over
  std::array<uint8_t, sizeof(FunctionDef)> bytes{};
  std::string category, name, shortDesc, signature, help, argCodes;
  AnyRoutine routine = nullptr;
  uint8_t rowFlag = 0, drawFlag = 0, minArgs = 0, maxArgs = 0;
  std::array<uint8_t, kRegistrationScratchSize> scratchSeen{};

  bool ArgumentArrayShape() const { return !signature.empty() && signature[0] == 'E'; }
  size_t ArgumentCount() const { return signature.empty() ? 0 : signature.size() - 1; }
};

class Library {
 public:
  static std::string DefaultPath() { return LibraryPath().string(); }

  // Loads the library and registers its rows with this host's callback.
  explicit Library(const std::string& path = DefaultPath());
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const std::vector<Row>& Rows() const { return rows; }
  // The row of a name; throws when the name is unknown or names rows with different routines.
  const Row& Find(std::string_view name) const;
  const Row& Find(std::string_view name, std::string_view signature) const;
  const Row& FindIn(std::string_view name, std::string_view category) const;

  // Calls RegisterExternCalc again with this host's callbacks (or a null one) and recopies rows.
  void Register(bool withRegisterFn = true, bool withHostCallback = true);

  int Notify(CalcKernel* kernel, int32_t event, int64_t a = 0, int64_t b = 0);

  // The raw exports, for tests that call them with their own arguments.
  using RegisterExternCalcFn = int (*)(RegisterFn, HostCallback);
  using NotifyFn = int (*)(CalcKernel*, int32_t, int64_t, int64_t);
  RegisterExternCalcFn RawRegister() const { return registerExtern; }
  NotifyFn RawNotify() const { return notify; }

  MarketData& Data() { return data; }
  // Every request in order, with what the host took it to be (kind, area size, extra data).
  RequestLog& Log() { return log; }
  // Replaces the market-data model for every request until reset with nullptr.
  void SetHandler(std::function<int32_t(Request&)> handler) { customHandler = std::move(handler); }

  // Entry point of both C trampolines.
  int32_t Answer(Request& request);

  static Library* Active();

 private:
  static void RegisterRow(const FunctionDef* row, void* scratch);

  void* handle = nullptr;
  RegisterExternCalcFn registerExtern = nullptr;
  NotifyFn notify = nullptr;
  std::vector<Row> rows;
  MarketData data;
  RequestLog log;
  std::function<int32_t(Request&)> customHandler;
};

// The host callback handed to RegisterExternCalc.
int32_t HostCallbackEntry(const char* code, uint16_t market, int16_t request, void* area,
                          int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra);

}  // namespace qorvex::host
