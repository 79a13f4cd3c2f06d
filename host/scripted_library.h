// The test rig: the host with a scripted market-data model, faults, a handler a test may put in
// place of the model, and a log of every request. The tests, the fuzzer and the benchmarks use
// it; the tool and the screener use the plain Library, which keeps nothing per request.
//
// Requests are answered one at a time (the log and the script are not shared-safe), so threads
// may share the rig as they share the plain host. Answers come from, in this order: the handler, when one is set; the data source, when one is
// set on the library or the thread (Library's answers, evaluations first); else the script
// (Data()) with its faults.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "host/library.h"
#include "host/market_data.h"

namespace qorvex::host {

class ScriptedLibrary : public Library {
 public:
  explicit ScriptedLibrary(const std::string& path = DefaultPath()) : Library(path) {}

  MarketData& Data() { return data; }
  // Every request in order, with what the host took it to be (kind, area size, extra data).
  RequestLog& Log() { return log; }
  // Replaces the market-data model for every request until reset with nullptr.
  void SetHandler(std::function<int32_t(Request&)> handler) { customHandler = std::move(handler); }

  int32_t Answer(Request& request) override;

 private:
  std::mutex answering;
  MarketData data;
  RequestLog log;
  std::function<int32_t(Request&)> customHandler;
};

}  // namespace qorvex::host
