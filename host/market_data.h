// The test rig's market data: a scripted model, faults on demand and a log of every request. The
// tests, the fuzzer and the benchmarks add this layer to the host (ScriptedLibrary); the host
// the tool and the screener use has none of it.
//
// A test scripts what the host knows per instrument (market, code) and for blocks by name; every
// request is answered from that script as host/data_source.h says. So a script that gives an
// instrument period-21 bars must also give it minute averages if the minute-average request is
// made for it: bars (88 bytes each) would not fit the minute-average area (56-byte records).
//
// Misbehaviour on demand: a fault set for a request code changes how every request with that
// code is answered (on either callback); a kernel-callback fault applies to kernelCallback calls
// only and takes precedence there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/data_source.h"

namespace qorvex::host {

// What the host was asked, in order; the area and extra pointers are only valid during the call,
// so the parts of the extra data whose meaning is known are copied.
struct LoggedRequest {
  std::string code;
  uint16_t market = 0;
  int16_t request = 0;
  int32_t count = 0;
  int64_t zero1 = 0, zero2 = 0;
  uint8_t flag = 0;
  bool extraGiven = false;
  bool viaKernelCallback = false;
  int32_t result = 0;

  RequestKind kind = RequestKind::Unknown;
  size_t areaSize = 0;  // bytes the host may write for this request
  // The extra data: the dates of 103 (count of them), the three ints of 310, the int of a K-line
  // request; the doubles of 311 (count of them, the smoothing argument as the library gave it).
  std::vector<int32_t> extraInts;
  std::vector<double> extraDoubles;
  std::string text;  // the block name of 167 (the area itself)
};

using RequestLog = std::vector<LoggedRequest>;

// How the host misbehaves when asked.
enum class Fault {
  None,
  CountTooLarge,  // fills as usual, returns the count asked plus 1000
  NegativeCount,  // fills as usual, returns INT32_MIN
  Unfilled,       // writes nothing, returns the count asked (at least 1) as if it had
  Unterminated,   // fills as usual, but every text field is filled to its width with no NUL
  Fail,           // writes nothing, returns -1
};

inline constexpr int32_t kExcessCount = 1000;

class MarketData : public DataSource {
 public:
  // The instrument's script, created empty on first use.
  Instrument& At(uint16_t market, std::string_view code);
  const Instrument* Find(uint16_t market, std::string_view code) const;
  // Answer of request 167 for a block name.
  void SetBlockMembers(std::string name, int32_t count) { blockMembers[std::move(name)] = count; }

  void SetFault(int16_t request, Fault fault) { faults[request] = fault; }
  void SetKernelCallbackFault(Fault fault) { kernelCallbackFault = fault; }
  // Forgets every script and fault.
  void Clear() { *this = MarketData(); }

  RequestKind Classify(const Request& request) const;
  // Fills the log entry's kind, area size and copies of the extra data.
  void Describe(const Request& request, LoggedRequest& entry) const;

  // Fills the request's area from the script, with the faults set; 0 and the area unchanged
  // when there is no data.
  int32_t Answer(Request& request);

  // The script as a data source: every period's bars, whatever `period` asks for.
  std::shared_ptr<const Instrument> Find(uint16_t market, std::string_view code,
                                         int16_t period) const override;
  std::optional<int32_t> BlockMembers(std::string_view name) const override;

 private:
  Fault FaultFor(const Request& request) const;

  std::map<std::pair<uint16_t, std::string>, Instrument> instruments;
  std::map<std::string, int32_t, std::less<>> blockMembers;
  std::map<int16_t, Fault> faults;
  Fault kernelCallbackFault = Fault::None;
};

}  // namespace qorvex::host
