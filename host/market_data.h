// The scripted market-data model behind the reference host's answers to data requests.
//
// A test scripts what the host knows per instrument (market, code) and for blocks by name; every
// request is answered from that script in the record layouts the library reads. The host writes
// only into the area the request describes (count records of the request's record size, or the
// one fixed record of requests 99, 104, 105, 108, 109, 130 and 304) and never more than it has.
// A request it has no data for returns 0 and leaves the area unchanged.
//
// Lists (bars, tables, series) are kept oldest first. When a request asks for fewer records than
// the script holds, the host answers with the most recent ones, still oldest first, and returns
// the number written. Per-bar host series (116-118) and minute averages are answered from their
// first element: element i belongs to bar i, or to minute i of the trading day.
//
// Request code 21 is both the minute-average request and the K-line request of the real-time
// chart period. It is a K-line request when it carries an extra pointer (markets 0 and 1 always
// pass one), or when the named instrument has period-21 bars scripted and no minute averages;
// otherwise it is the minute-average request. Every other code in the period table (0-11, 100) is
// a K-line request. So a script that gives an instrument period-21 bars must also give it minute
// averages if the minute-average request is made for it: bars (88 bytes each) would not fit the
// minute-average area (56-byte records). A K-line answer uses the bars scripted for that period
// code; the host trusts the code, so a kernel whose period names a data request gets that
// request's answer.
//
// Misbehaviour on demand: a fault set for a request code changes how every request with that
// code is answered (on either callback); a kernel-callback fault applies to kernelCallback calls
// only and takes precedence there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/host_records.h"
#include "frame/kernel.h"

namespace qorvex::host {

// One call of a host callback, as the library made it.
struct Request {
  std::string code;
  uint16_t market = 0;
  int16_t request = 0;
  void* area = nullptr;
  int32_t count = 0;
  int64_t zero1 = 0, zero2 = 0;
  uint8_t flag = 0;
  void* extra = nullptr;
  bool viaKernelCallback = false;
};

// What the host takes a request to be.
enum class RequestKind {
  Unknown,
  KLine,              // bars of a period code, oldest first
  MinuteAverage,      // 21
  IndustryIndexBars,  // 98
  Opening,            // 99
  ShareCapital,       // 103
  Quote,              // 104
  InstrumentFacts,    // 105
  RegionBlock,        // 108
  IndustryBlock,      // 109
  BlockList,          // 110, 111, 112
  HostSeries,         // 116, 117, 118
  MinutesSinceOpen,   // 130
  BlockMemberCount,   // 167
  PriceSpeed,         // 304
  RpsTable,           // 310
  RpsAverage,         // 311
  BreadthTable,       // 312
};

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

// Everything the host knows of one instrument. Unset or empty items have no data.
struct Instrument {
  std::map<int16_t, std::vector<BarRecord>> bars;  // by period code
  std::optional<QuoteSnapshot> quote;
  std::optional<InstrumentInfo> info;
  std::optional<double> openingValue;
  std::map<int32_t, ShareCapitalRecord> shareCapital;  // from date yyyymmdd on
  std::vector<double> minuteAverages;
  std::map<int16_t, std::vector<double>> hostSeries;  // by request 116, 117, 118
  std::optional<int32_t> minutesSinceOpen;
  std::optional<double> priceSpeed;
  std::vector<BarRecord> industryIndexBars;
  std::vector<RpsRecord> rps;
  std::vector<RpsAverageRecord> rpsAverages;
  std::vector<BreadthRecord> breadth;
  std::optional<BlockRecord> regionBlock, industryBlock;
  std::map<int16_t, std::vector<std::string>> blockLists;  // by request 110, 111, 112
};

// Record builders for scripts.
InstrumentInfo MakeInstrumentInfo(std::string_view name, int32_t volumeUnit = 100);
BlockRecord MakeBlock(std::string_view name, int8_t indexMarket = 0,
                      std::string_view indexCode = {});

class MarketData {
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

  // Fills the request's area from the model; 0 and the area unchanged when there is no data.
  int32_t Answer(Request& request);

 private:
  Fault FaultFor(const Request& request) const;
  int32_t Fill(const Request& request, RequestKind kind, bool unterminated) const;

  std::map<std::pair<uint16_t, std::string>, Instrument> instruments;
  std::map<std::string, int32_t, std::less<>> blockMembers;
  std::map<int16_t, Fault> faults;
  Fault kernelCallbackFault = Fault::None;
};

}  // namespace qorvex::host
