/*
 * Answers a data request by copying records into the area the caller supplied. Classify turns the
 * request code into a kind, which AreaSize and FillArea then take as input, so it has to run
 * first. FillArea serves bars and block member counts straight from the AnswerData and passes the
 * other known kinds to FillFacts, which reads the instrument. The functions keep no state between
 * requests, and the count returned is what the library is told.
 */
#include "host/data_source.h"

#include <algorithm>
#include <cstring>

#include "frame/host_request.h"
#include "host/call.h"

namespace qorvex::host {

namespace {

// Host-only bytes of the records the host builds itself, so a library that reads them shows up.
constexpr uint8_t kHostFill = 0x6B;
// What an unterminated text field is padded with.
constexpr char kPad = 'X';

// Records the host may write. The one-record requests hold one record whatever the count says
// (request 99 asks with count 300 for a single 40-byte record).
size_t Capacity(RequestKind kind, int32_t count) {
  // A count of zero or less leaves no room even for the one-record kinds. Testing it first also
  // keeps a negative count from becoming a huge size in the cast below.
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

// Keeps the text and overwrites everything from its first NUL: "AB" in a field of 5 becomes
// "ABXXX". A field that is already full stays as it is.
void Unterminate(char* field, size_t width) {
  const size_t length = strnlen(field, width);
  std::memset(field + length, kPad, width - length);
}

// Copies bytes, so the area need not be aligned for T. The index is not checked; callers keep it
// below the capacity.
template <typename T>
void Put(void* area, size_t index, const T& record) {
  std::memcpy(static_cast<uint8_t*>(area) + index * sizeof(T), &record, sizeof(T));
}

// The most recent records that fit, oldest first.
template <typename T>
int32_t PutLatest(void* area, size_t capacity, std::span<const T> records) {
  // With 5 records and room for 3, records 2 to 4 are copied and 3 is returned. The zero test
  // below avoids passing memcpy the possibly null pointer of an empty span.
  const size_t n = std::min(capacity, records.size());
  if (n > 0) std::memcpy(area, records.data() + (records.size() - n), n * sizeof(T));
  return static_cast<int32_t>(n);
}

// Cuts the tail where PutLatest cuts the head, because element i must stay at index i: 5 values
// with room for 3 give values 0 to 2.
template <typename T>
int32_t PutFirst(void* area, size_t capacity, const std::vector<T>& values) {
  const size_t n = std::min(capacity, values.size());
  if (n > 0) std::memcpy(area, values.data(), n * sizeof(T));
  return static_cast<int32_t>(n);
}

template <typename T>
int32_t PutOne(void* area, size_t capacity, const std::optional<T>& value) {
  if (capacity == 0 || !value) return 0;
  Put(area, 0, *value);
  return 1;
}

// Expects a non-null area and a capacity of at least 1, both checked by FillArea. That is why the
// one-record cases write index 0 without testing the capacity.
int32_t FillFacts(const Request& r, RequestKind kind, const Instrument& inst, size_t capacity,
                  bool unterminated) {
  void* area = r.area;
  switch (kind) {
    case RequestKind::MinuteAverage: {
      const size_t n = std::min(capacity, inst.minuteAverages.size());
      for (size_t i = 0; i < n; ++i) {
        MinuteAverageRecord record;
        // The fill has to come before the field is set; bytes outside averagePrice keep the fill
        // value.
        std::memset(&record, kHostFill, sizeof record);
        record.averagePrice = inst.minuteAverages[i];
        Put(area, i, record);
      }
      return static_cast<int32_t>(n);
    }
    case RequestKind::Opening: {
      if (!inst.openingValue) return 0;
      OpeningRecord record;
      std::memset(&record, kHostFill, sizeof record);
      record.openingValue = *inst.openingValue;
      Put(area, 0, record);
      return 1;
    }
    case RequestKind::ShareCapital: {
      // Record i is the capital in force at the date of bar i; bars dated before the first
      // date given get no record.
      if (r.extra == nullptr || inst.shareCapital.empty()) return 0;
      // The extra pointer is read as an array of int32 dates, one per record asked for, so it must
      // hold at least capacity entries.
      const auto* dates = static_cast<const int32_t*>(r.extra);
      int32_t written = 0;
      for (size_t i = 0; i < capacity; ++i) {
        // upper_bound finds the first entry dated after the bar, so the one before it is in force.
        // With entries from 20200101 and 20210101, a bar of 20200615 gets the first. A bar of
        // 20191231 hits begin(): its slot keeps its old bytes and is not counted, while later
        // records still land at their own bar's index.
        auto it = inst.shareCapital.upper_bound(dates[i]);
        if (it == inst.shareCapital.begin()) continue;
        Put(area, i, std::prev(it)->second);
        ++written;
      }
      return written;
    }
    case RequestKind::Quote: return PutOne(area, capacity, inst.quote);
    case RequestKind::InstrumentFacts: {
      if (!inst.info) return 0;
      // Works on a copy, since the instrument is shared read-only data and Unterminate overwrites
      // the field in place.
      InstrumentInfo info = *inst.info;
      if (unterminated) Unterminate(info.instrumentName, sizeof info.instrumentName);
      Put(area, 0, info);
      return 1;
    }
    case RequestKind::RegionBlock:
    case RequestKind::IndustryBlock: {
      const auto& given = kind == RequestKind::RegionBlock ? inst.regionBlock : inst.industryBlock;
      if (!given) return 0;
      BlockRecord block = *given;
      if (unterminated) {
        Unterminate(block.name, sizeof block.name);
        Unterminate(block.blockIndexCode, sizeof block.blockIndexCode);
      }
      Put(area, 0, block);
      return 1;
    }
    case RequestKind::BlockList: {
      // The answer is the number of blocks in the list, however many entries fit.
      const auto list = inst.blockLists.find(r.request);
      if (list == inst.blockLists.end() || list->second.empty()) return 0;
      const auto& names = list->second;
      for (size_t i = 0; i < std::min(capacity, names.size()); ++i) {
        // Zeroed first, and the copy stops one short of the width, so a long name is cut but still
        // ends in NUL unless unterminated text was asked for.
        BlockListEntry entry{};
        names[i].copy(entry.name, sizeof entry.name - 1);
        if (unterminated) Unterminate(entry.name, sizeof entry.name);
        Put(area, i, entry);
      }
      // With 10 names and room for 4, entries 0 to 3 are written and 10 is returned, so the result
      // may exceed the number of records in the area.
      return static_cast<int32_t>(names.size());
    }
    case RequestKind::HostSeries: {
      const auto series = inst.hostSeries.find(r.request);
      return series != inst.hostSeries.end() ? PutFirst(area, capacity, series->second) : 0;
    }
    case RequestKind::MinutesSinceOpen: return PutOne(area, capacity, inst.minutesSinceOpen);
    case RequestKind::PriceSpeed: return PutOne(area, capacity, inst.priceSpeed);
    // The explicit span lets PutLatest deduce its record type, which a vector argument would not
    // allow.
    case RequestKind::RpsTable: return PutLatest(area, capacity, std::span(inst.rps));
    case RequestKind::RpsAverage: return PutLatest(area, capacity, std::span(inst.rpsAverages));
    case RequestKind::BreadthTable: return PutLatest(area, capacity, std::span(inst.breadth));
    default: return 0;
  }
}

}  // namespace

// Every byte starts as the fill value, so a field not assigned here reads as that pattern rather
// than zero. The name is cleared separately to keep a NUL after the copied text, which is cut to
// one less than the field width.
InstrumentInfo MakeInstrumentInfo(std::string_view name, int32_t volumeUnit) {
  InstrumentInfo info;
  std::memset(&info, kHostFill, sizeof info);
  std::memset(info.instrumentName, 0, sizeof info.instrumentName);
  name.copy(info.instrumentName, sizeof info.instrumentName - 1);
  info.volumeUnit = volumeUnit;
  info.avgMinuteVolume5 = 0;
  info.tradableShares = 0;
  info.pbDenominator = 0;
  info.pbNumerator = 0;
  info.earningsPerShare = 0;
  return info;
}

// Starts from zeroed fields, unlike MakeInstrumentInfo, so both texts end in NUL even when cut.
BlockRecord MakeBlock(std::string_view name, int8_t indexMarket, std::string_view indexCode) {
  BlockRecord block{};
  name.copy(block.name, sizeof block.name - 1);
  block.blockMarket = indexMarket;
  indexCode.copy(block.blockIndexCode, sizeof block.blockIndexCode - 1);
  return block;
}

// The view points into the request's area and is valid only as long as that memory is. The scan
// stops at kTextSize, so a text without a NUL yields 256 characters.
std::string_view BlockNameOf(const Request& r) {
  if (r.area == nullptr) return {};
  const auto* text = static_cast<const char*>(r.area);
  return std::string_view(text, strnlen(text, kTextSize));
}

RequestKind Classify(const Request& r, const Instrument* named) {
  // This code has two meanings, so it is settled before the period table is asked. Without an
  // extra pointer, an unknown instrument (null) falls through to the minute average.
  if (r.request == kPeriodRealTime) {
    if (r.extra != nullptr) return RequestKind::KLine;
    if (named != nullptr && named->minuteAverages.empty()) {
      const auto bars = named->bars.find(kPeriodRealTime);
      if (bars != named->bars.end() && !bars->second.empty()) return RequestKind::KLine;
    }
    return RequestKind::MinuteAverage;
  }
  if (IsPeriodCode(r.request)) return RequestKind::KLine;
  switch (r.request) {
    case kRequestIndustryIndexBars: return RequestKind::IndustryIndexBars;
    case kRequestOpening: return RequestKind::Opening;
    case kRequestShareCapital: return RequestKind::ShareCapital;
    case kRequestQuoteSnapshot: return RequestKind::Quote;
    case kRequestInstrumentInfo: return RequestKind::InstrumentFacts;
    case kRequestRegionBlock: return RequestKind::RegionBlock;
    case kRequestIndustryBlock: return RequestKind::IndustryBlock;
    case kRequestConceptBlocks:
    case kRequestUserBlocks:
    case kRequestCombinationBlocks: return RequestKind::BlockList;
    case kRequestMinPriceStep:
    case kRequestSettlementPrice:
    case kRequestShortSaleVolume: return RequestKind::HostSeries;
    case kRequestMinutesSinceOpen: return RequestKind::MinutesSinceOpen;
    case kRequestBlockMemberCount: return RequestKind::BlockMemberCount;
    case kRequestPriceSpeed: return RequestKind::PriceSpeed;
    case kRequestRpsTable: return RequestKind::RpsTable;
    case kRequestRpsAverage: return RequestKind::RpsAverage;
    case kRequestBreadthTable: return RequestKind::BreadthTable;
    default: return RequestKind::Unknown;
  }
}

// A size of 0 marks kinds whose area is not written, which makes AreaSize 0 for them whatever the
// count.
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

// A count of 300 gives 300 * 8 = 2400 bytes for a HostSeries request but 8 for PriceSpeed, which
// holds one record.
size_t AreaSize(const Request& r, RequestKind kind) {
  return r.area != nullptr ? Capacity(kind, r.count) * RecordSize(kind) : 0;
}

// The order of the checks matters: a member count is answered before the capacity test, so it does
// not depend on the request's count, yet it still needs an area because the block name arrives
// there.
int32_t FillArea(const Request& r, RequestKind kind, const AnswerData& data, bool unterminated) {
  if (r.area == nullptr) return 0;
  if (kind == RequestKind::BlockMemberCount) return data.blockMembers.value_or(0);
  const size_t capacity = Capacity(kind, r.count);
  if (capacity == 0) return 0;
  switch (kind) {
    case RequestKind::KLine: return PutLatest(r.area, capacity, data.bars);
    case RequestKind::IndustryIndexBars: return PutLatest(r.area, capacity, data.industryIndexBars);
    case RequestKind::Unknown: return 0;
    default:
      // Bars above come from their own spans and work without an instrument; the remaining kinds
      // answer 0 when it is null.
      return data.instrument != nullptr ? FillFacts(r, kind, *data.instrument, capacity, unterminated)
                                        : 0;
  }
}

}  // namespace qorvex::host
