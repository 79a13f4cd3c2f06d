// What the reference host answers the library's data requests from, and how an answer is laid
// out in the request's area.
//
// The host writes only into the area the request describes (count records of the request's
// record size, or the one fixed record of requests 99, 104, 105, 108, 109, 130 and 304) and never
// more than it has. A request it has no data for returns 0 and leaves the area unchanged.
//
// Lists (bars, tables, series) are kept oldest first. When a request asks for fewer records than
// the data holds, the host answers with the most recent ones, still oldest first, and returns
// the number written. Per-bar host series (116-118) and minute averages are answered from their
// first element: element i belongs to bar i, or to minute i of the trading day.
//
// Request code 21 is both the minute-average request and the K-line request of the real-time
// chart period. It is a K-line request when it carries an extra pointer (markets 0 and 1 always
// pass one), or when the named instrument has period-21 bars and no minute averages; otherwise
// it is the minute-average request. Every other code in the period table (0-11, 100) is a K-line
// request, answered with the instrument's bars of that period code: the host trusts the code, so
// a kernel whose period names a data request gets that request's answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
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

// An instrument and its index, as a request names them.
using InstrumentKey = std::pair<uint16_t, std::string>;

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
  // Request 98: these bars when given; else the bars of `industryIndex` from the data source.
  std::vector<BarRecord> industryIndexBars;
  std::optional<InstrumentKey> industryIndex;
  std::vector<RpsRecord> rps;
  std::vector<RpsAverageRecord> rpsAverages;
  std::vector<BreadthRecord> breadth;
  std::optional<BlockRecord> regionBlock, industryBlock;
  std::map<int16_t, std::vector<std::string>> blockLists;  // by request 110, 111, 112
};

// Record builders.
InstrumentInfo MakeInstrumentInfo(std::string_view name, int32_t volumeUnit = 100);
BlockRecord MakeBlock(std::string_view name, int8_t indexMarket = 0,
                      std::string_view indexCode = {});

// Read-only market data behind the host's answers. Every member may be called from many threads
// at once; a source may read an instrument on its first request and keep it for later ones.
class DataSource {
 public:
  virtual ~DataSource() = default;
  // The instrument's data, with its bars of `period` in bars[period] when the source has them
  // (a source may hold other periods too); null when it knows nothing of the instrument. The
  // data stays valid while the pointer is held.
  virtual std::shared_ptr<const Instrument> Find(uint16_t market, std::string_view code,
                                                 int16_t period) const = 0;
  // The member count of a block, for request 167.
  virtual std::optional<int32_t> BlockMembers(std::string_view name) const = 0;
};

// What the host takes the request to be; `named` is the data of the instrument it names (only
// request 21 depends on it).
RequestKind Classify(const Request& request, const Instrument* named);

// The block name a member-count request carries in its area (a text of the library's width);
// empty without an area.
std::string_view BlockNameOf(const Request& request);

// Bytes the host may write for the request: the records its area holds.
size_t AreaSize(const Request& request, RequestKind kind);
size_t RecordSize(RequestKind kind);

// What one request is answered from.
struct AnswerData {
  const Instrument* instrument = nullptr;       // the named instrument, or null
  std::span<const BarRecord> bars;               // its bars of the K-line request's period
  std::span<const BarRecord> industryIndexBars;  // request 98
  std::optional<int32_t> blockMembers;           // request 167
};

// Fills the request's area from the data and returns the count the library is told; 0 and the
// area unchanged when there is no data. With `unterminated`, every text field is filled to its
// width with no NUL (the test rig's fault).
int32_t FillArea(const Request& request, RequestKind kind, const AnswerData& data,
                 bool unterminated = false);

}  // namespace qorvex::host
