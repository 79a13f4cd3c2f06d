/*
 * Turns a scripted model of instruments and blocks into the bytes a data request expects. Answer
 * first looks up a fault, then classifies the request and lets Fill copy records into the caller's
 * area. Capacity bounds those writes, and Describe uses the same classification and capacity to
 * log what a request allowed. Scripts are only read while answering: text is altered in local
 * copies, so a fault never leaks into later answers.
 */
#include "host/market_data.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qorvex::host {

namespace {

// Host-only bytes of the records the host builds itself, so a library that reads them shows up.
constexpr uint8_t kHostFill = 0x6B;
// What an unterminated text field is padded with.
constexpr char kPad = 'X';

// Bytes per record, which Describe multiplies by Capacity to get the writable size: a HostSeries
// request for 10 values allows 80 bytes. Zero means that nothing may be written. A new kind needs
// an entry here and a branch in Fill.
size_t RecordSize(RequestKind kind) {
  switch (kind) {
    case RequestKind::KLine:
    case RequestKind::IndustryIndexBars: return sizeof(BarRecord);
    case RequestKind::MinuteAverage: return sizeof(MinuteAverageRecord);
    case RequestKind::Opening: return sizeof(OpeningRecord);
    case RequestKind::ShareCapital: return sizeof(ShareCapitalRecord);
    case RequestKind::Quote: return sizeof(QuoteSnapshot);
    case RequestKind::InstrumentFacts: return sizeof(InstrumentInfo);
    case RequestKind::RegionBlock:
    case RequestKind::IndustryBlock: return sizeof(BlockRecord);
    case RequestKind::BlockList: return sizeof(BlockListEntry);
    case RequestKind::HostSeries: return sizeof(double);
    case RequestKind::MinutesSinceOpen: return sizeof(int32_t);
    case RequestKind::PriceSpeed: return sizeof(double);
    case RequestKind::RpsTable: return sizeof(RpsRecord);
    case RequestKind::RpsAverage: return sizeof(RpsAverageRecord);
    case RequestKind::BreadthTable: return sizeof(BreadthRecord);
    case RequestKind::BlockMemberCount:  // the area is the library's text: read, never written
    case RequestKind::Unknown: return 0;
  }
  return 0;
}

// Records the host may write. The one-record requests hold one record whatever the count says
// (request 99 asks with count 300 for a single 40-byte record).
size_t Capacity(RequestKind kind, int32_t count) {
  // A negative count must stop here, because the cast to size_t below would turn it into a huge
  // capacity.
  if (count <= 0) return 0;
  switch (kind) {
    case RequestKind::Opening:
    case RequestKind::Quote:
    case RequestKind::InstrumentFacts:
    case RequestKind::RegionBlock:
    case RequestKind::IndustryBlock:
    case RequestKind::MinutesSinceOpen:
    case RequestKind::PriceSpeed: return 1;
    default: return static_cast<size_t>(count);
  }
}

// Overwrites everything from the first NUL to the end of the field: "AB" in a 4-byte field becomes
// "ABXX". A field that is already full stays as it is.
void Unterminate(char* field, size_t width) {
  const size_t length = strnlen(field, width);
  std::memset(field + length, kPad, width - length);
}

// The index counts records, not bytes. Copying bytes avoids assuming that the caller's area is
// aligned for T.
template <typename T>
void Put(void* area, size_t index, const T& record) {
  std::memcpy(static_cast<uint8_t*>(area) + index * sizeof(T), &record, sizeof(T));
}

// The most recent records that fit, oldest first.
template <typename T>
int32_t PutLatest(void* area, size_t capacity, const std::vector<T>& records) {
  // With capacity 3 and 5 records, the copy starts at record 2 and takes 2, 3 and 4. The check for
  // zero keeps memcpy away from the possibly null data pointer of an empty vector.
  const size_t n = std::min(capacity, records.size());
  if (n > 0) std::memcpy(area, records.data() + (records.size() - n), n * sizeof(T));
  return static_cast<int32_t>(n);
}

// Keeps the front where PutLatest keeps the back: capacity 3 and 5 values give values 0, 1 and 2.
template <typename T>
int32_t PutFirst(void* area, size_t capacity, const std::vector<T>& values) {
  const size_t n = std::min(capacity, values.size());
  if (n > 0) std::memcpy(area, values.data(), n * sizeof(T));
  return static_cast<int32_t>(n);
}

// An unset value returns 0 without touching the area, so a scripted zero stays distinct from
// having no data.
template <typename T>
int32_t PutOne(void* area, size_t capacity, const std::optional<T>& value) {
  if (capacity == 0 || !value) return 0;
  Put(area, 0, *value);
  return 1;
}

}  // namespace

// The whole record is filled with the marker first and the known fields are then overwritten, so
// any byte not set below still carries the marker.
InstrumentInfo MakeInstrumentInfo(std::string_view name, int32_t volumeUnit) {
  InstrumentInfo info;
  std::memset(&info, kHostFill, sizeof info);
  std::memset(info.instrumentName, 0, sizeof info.instrumentName);
  // string_view::copy adds no terminator. The field was zeroed and one byte is held back, so a
  // name that is too long is cut and still ends in NUL.
  name.copy(info.instrumentName, sizeof info.instrumentName - 1);
  info.volumeUnit = volumeUnit;
  info.avgMinuteVolume5 = 0;
  info.tradableShares = 0;
  info.pbDenominator = 0;
  info.pbNumerator = 0;
  info.earningsPerShare = 0;
  return info;
}

// Unlike MakeInstrumentInfo, this starts from zeros, which also terminate both text fields.
BlockRecord MakeBlock(std::string_view name, int8_t indexMarket, std::string_view indexCode) {
  BlockRecord block{};
  name.copy(block.name, sizeof block.name - 1);
  block.blockMarket = indexMarket;
  indexCode.copy(block.blockIndexCode, sizeof block.blockIndexCode - 1);
  return block;
}

// The returned reference stays valid while other instruments are added, because map nodes do not
// move; Clear ends it.
Instrument& MarketData::At(uint16_t market, std::string_view code) {
  return instruments[{market, std::string(code)}];
}

// Never creates an entry, so a request for an unknown instrument leaves the model unchanged.
const Instrument* MarketData::Find(uint16_t market, std::string_view code) const {
  const auto it = instruments.find({market, std::string(code)});
  return it != instruments.end() ? &it->second : nullptr;
}

RequestKind MarketData::Classify(const Request& r) const {
  // Settled before the period table is consulted, because this one code can mean either kind. An
  // instrument with no script falls through to MinuteAverage.
  if (r.request == kPeriodRealTime) {
    if (r.extra != nullptr) return RequestKind::KLine;
    const Instrument* inst = Find(r.market, r.code);
    if (inst != nullptr && inst->minuteAverages.empty()) {
      const auto bars = inst->bars.find(kPeriodRealTime);
      if (bars != inst->bars.end() && !bars->second.empty()) return RequestKind::KLine;
    }
    return RequestKind::MinuteAverage;
  }
  if (IsPeriodCode(r.request)) return RequestKind::KLine;
  switch (r.request) {
    case 98: return RequestKind::IndustryIndexBars;
    case 99: return RequestKind::Opening;
    case 103: return RequestKind::ShareCapital;
    case 104: return RequestKind::Quote;
    case 105: return RequestKind::InstrumentFacts;
    case 108: return RequestKind::RegionBlock;
    case 109: return RequestKind::IndustryBlock;
    case 110:
    case 111:
    case 112: return RequestKind::BlockList;
    case 116:
    case 117:
    case 118: return RequestKind::HostSeries;
    case 130: return RequestKind::MinutesSinceOpen;
    case 167: return RequestKind::BlockMemberCount;
    case 304: return RequestKind::PriceSpeed;
    case 310: return RequestKind::RpsTable;
    case 311: return RequestKind::RpsAverage;
    case 312: return RequestKind::BreadthTable;
    default: return RequestKind::Unknown;
  }
}

// Must run while the request's pointers are still valid. The extra data has no type of its own, so
// it is read only in the branches whose kind fixes its layout.
void MarketData::Describe(const Request& r, LoggedRequest& entry) const {
  entry.kind = Classify(r);
  entry.areaSize = r.area != nullptr ? Capacity(entry.kind, r.count) * RecordSize(entry.kind) : 0;
  // A negative count becomes 0, so the ranges built from it below are empty.
  const size_t count = r.count > 0 ? static_cast<size_t>(r.count) : 0;
  const auto* ints = static_cast<const int32_t*>(r.extra);
  switch (entry.kind) {
    case RequestKind::ShareCapital:
      if (ints != nullptr) entry.extraInts.assign(ints, ints + count);
      break;
    case RequestKind::RpsTable:
      // This request always carries three ints, whatever its count says.
      if (ints != nullptr) entry.extraInts.assign(ints, ints + 3);
      break;
    case RequestKind::KLine:
      if (ints != nullptr) entry.extraInts.assign(ints, ints + 1);
      break;
    case RequestKind::RpsAverage:
      if (r.extra != nullptr) {
        const auto* doubles = static_cast<const double*>(r.extra);
        entry.extraDoubles.assign(doubles, doubles + count);
      }
      break;
    case RequestKind::BlockMemberCount:
      if (r.area != nullptr) {
        const auto* text = static_cast<const char*>(r.area);
        entry.text.assign(text, strnlen(text, 256));
      }
      break;
    default:
      break;
  }
}

// A kernel-callback fault of None does not shield the call: the fault set for the request code
// still applies.
Fault MarketData::FaultFor(const Request& r) const {
  if (r.viaKernelCallback && kernelCallbackFault != Fault::None) return kernelCallbackFault;
  const auto it = faults.find(r.request);
  return it != faults.end() ? it->second : Fault::None;
}

int32_t MarketData::Answer(Request& r) {
  const Fault fault = FaultFor(r);
  if (fault == Fault::Fail) return -1;
  // Returned before classification, so the area keeps its old contents. A count of 0 or below
  // still claims one record.
  if (fault == Fault::Unfilled) return std::max(r.count, 1);
  const RequestKind kind = Classify(r);
  // A null area writes nothing, yet the count faults below still replace the result.
  const int32_t written = r.area != nullptr ? Fill(r, kind, fault == Fault::Unterminated) : 0;
  switch (fault) {
    case Fault::CountTooLarge:
      // The sum is taken in 64 bits because a count near the int32_t maximum would overflow; it is
      // then capped there. A count of 10 returns 1010, and -5 returns 1000.
      return static_cast<int32_t>(std::min<int64_t>(int64_t{std::max(r.count, 0)} + kExcessCount,
                                                     std::numeric_limits<int32_t>::max()));
    case Fault::NegativeCount: return std::numeric_limits<int32_t>::min();
    default: return written;
  }
}

int32_t MarketData::Fill(const Request& r, RequestKind kind, bool unterminated) const {
  const size_t capacity = Capacity(kind, r.count);
  void* area = r.area;
  // Handled before the instrument lookup because the key is the block name in the area, not the
  // market and code. The count plays no part, so even 0 gets an answer.
  if (kind == RequestKind::BlockMemberCount) {
    const auto* text = static_cast<const char*>(area);
    const auto it = blockMembers.find(std::string_view(text, strnlen(text, 256)));
    return it != blockMembers.end() ? it->second : 0;
  }
  const Instrument* inst = Find(r.market, r.code);
  // A non-positive count ends here for every remaining kind, including BlockList, whose result
  // otherwise ignores how many entries fit.
  if (inst == nullptr || capacity == 0) return 0;

  switch (kind) {
    case RequestKind::KLine: {
      const auto bars = inst->bars.find(r.request);
      return bars != inst->bars.end() ? PutLatest(area, capacity, bars->second) : 0;
    }
    case RequestKind::MinuteAverage: {
      const size_t n = std::min(capacity, inst->minuteAverages.size());
      for (size_t i = 0; i < n; ++i) {
        MinuteAverageRecord record;
        // Only the average price is set afterwards; the other bytes keep the marker.
        std::memset(&record, kHostFill, sizeof record);
        record.averagePrice = inst->minuteAverages[i];
        Put(area, i, record);
      }
      return static_cast<int32_t>(n);
    }
    case RequestKind::IndustryIndexBars: return PutLatest(area, capacity, inst->industryIndexBars);
    case RequestKind::Opening: {
      if (!inst->openingValue) return 0;
      OpeningRecord record;
      std::memset(&record, kHostFill, sizeof record);
      record.openingValue = *inst->openingValue;
      Put(area, 0, record);
      return 1;
    }
    case RequestKind::ShareCapital: {
      // Record i is the capital in force at the date of bar i; bars dated before the first
      // scripted date get no record.
      if (r.extra == nullptr || inst->shareCapital.empty()) return 0;
      const auto* dates = static_cast<const int32_t*>(r.extra);
      int32_t written = 0;
      for (size_t i = 0; i < capacity; ++i) {
        // upper_bound finds the first entry after the bar's date, so the one before it is in
        // force. With entries at 10 and 20, dates 15 and 20 take the entries at 10 and 20, while 5
        // yields begin() and is skipped. The caller must supply one date per requested record.
        auto it = inst->shareCapital.upper_bound(dates[i]);
        if (it == inst->shareCapital.begin()) continue;
        Put(area, i, std::prev(it)->second);
        // Counts records written, not the last slot used: if the first two of four bars are
        // skipped, slots 2 and 3 are filled and the result is 2.
        ++written;
      }
      return written;
    }
    case RequestKind::Quote: return PutOne(area, capacity, inst->quote);
    case RequestKind::InstrumentFacts: {
      if (!inst->info) return 0;
      // Works on a copy, because Unterminate would otherwise damage the script for later requests.
      InstrumentInfo info = *inst->info;
      if (unterminated) Unterminate(info.instrumentName, sizeof info.instrumentName);
      Put(area, 0, info);
      return 1;
    }
    case RequestKind::RegionBlock:
    case RequestKind::IndustryBlock: {
      const auto& scripted = kind == RequestKind::RegionBlock ? inst->regionBlock : inst->industryBlock;
      if (!scripted) return 0;
      BlockRecord block = *scripted;
      if (unterminated) {
        Unterminate(block.name, sizeof block.name);
        Unterminate(block.blockIndexCode, sizeof block.blockIndexCode);
      }
      Put(area, 0, block);
      return 1;
    }
    case RequestKind::BlockList: {
      // The answer is the number of blocks in the list, however many entries fit.
      const auto list = inst->blockLists.find(r.request);
      if (list == inst->blockLists.end() || list->second.empty()) return 0;
      const auto& names = list->second;
      // With 5 names and room for 3, three entries are written and 5 is returned.
      for (size_t i = 0; i < std::min(capacity, names.size()); ++i) {
        BlockListEntry entry{};
        names[i].copy(entry.name, sizeof entry.name - 1);
        if (unterminated) Unterminate(entry.name, sizeof entry.name);
        Put(area, i, entry);
      }
      return static_cast<int32_t>(names.size());
    }
    case RequestKind::HostSeries: {
      const auto series = inst->hostSeries.find(r.request);
      return series != inst->hostSeries.end() ? PutFirst(area, capacity, series->second) : 0;
    }
    case RequestKind::MinutesSinceOpen: return PutOne(area, capacity, inst->minutesSinceOpen);
    case RequestKind::PriceSpeed: return PutOne(area, capacity, inst->priceSpeed);
    case RequestKind::RpsTable: return PutLatest(area, capacity, inst->rps);
    case RequestKind::RpsAverage: return PutLatest(area, capacity, inst->rpsAverages);
    case RequestKind::BreadthTable: return PutLatest(area, capacity, inst->breadth);
    // BlockMemberCount has already returned above; it is listed so that the switch names each
    // kind.
    case RequestKind::BlockMemberCount:
    case RequestKind::Unknown: return 0;
  }
  return 0;
}

}  // namespace qorvex::host
