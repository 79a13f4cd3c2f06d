// The records the host fills on data requests. Packed, little-endian; bytes the library never
// reads are kept as opaque host bytes so every offset stays pinned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qorvex {

#pragma pack(push, 1)

// Request 104: the real-time quote.
struct QuoteSnapshot {
  uint8_t hostBytes1[8];
  double prevClose;
  double todayOpen;
  double dayHigh;
  double dayLow;
  double lastPrice;
  double totalVolume;
  double lastVolume;
  double totalAmount;
  double innerVolume;  // traded at the bid
  double outerVolume;  // traded at the ask
  double tickChange;
  int32_t tradeDirection;  // 0 = buy-initiated
  uint8_t hostBytes2[12];
  double bidPrice[10];
  double bidVolume[10];
  double askPrice[10];
  double askVolume[10];
  uint8_t hostBytes3[4];
  double tickCount;  // unaligned in the host's layout
  uint8_t hostBytes4[36];
};

// Request 105: instrument facts.
struct InstrumentInfo {
  char instrumentName[32];
  int32_t volumeUnit;
  int32_t avgMinuteVolume5;
  uint8_t hostBytes1[72];
  double tradableShares;
  uint8_t hostBytes2[128];
  double pbDenominator;
  uint8_t hostBytes3[80];
  double pbNumerator;
  uint8_t hostBytes4[32];
  double earningsPerShare;
  uint8_t hostBytes5[32];
};

// Request 99 (count 300): only the opening value is read.
struct OpeningRecord {
  uint8_t hostBytes1[24];
  double openingValue;
  uint8_t hostBytes2[8];
};

// Request 21: one record per minute of the trading day.
struct MinuteAverageRecord {
  uint8_t hostBytes1[16];
  double averagePrice;
  uint8_t hostBytes2[32];
};

// Request 103: share capital at each bar's date, one record per bar.
struct ShareCapitalRecord {
  double totalShares;
  double floatShares;
};

// Request 310: a relative-strength table row.
struct RpsRecord {
  uint64_t dateTime;
  double values[20];
};

// Request 311: a smoothed strength value per date.
struct RpsAverageRecord {
  int32_t date;  // yyyymmdd
  double value;
};

// Request 312: breadth, depth and width counts per date.
struct BreadthRecord {
  uint64_t dateTime;
  int32_t counts[16];
};

// Requests 108 and 109: a region or industry block.
struct BlockRecord {
  char name[44];
  int8_t blockMarket;      // request 109: market of the block's index
  char blockIndexCode[51];  // request 109: code of the block's index
};

// Requests 110-112: one block name of a list.
struct BlockListEntry {
  char name[88];
};

#pragma pack(pop)

static_assert(sizeof(QuoteSnapshot) == 480);
static_assert(offsetof(QuoteSnapshot, prevClose) == 8);
static_assert(offsetof(QuoteSnapshot, lastPrice) == 40);
static_assert(offsetof(QuoteSnapshot, innerVolume) == 72);
static_assert(offsetof(QuoteSnapshot, outerVolume) == 80);
static_assert(offsetof(QuoteSnapshot, tickChange) == 88);
static_assert(offsetof(QuoteSnapshot, tradeDirection) == 96);
static_assert(offsetof(QuoteSnapshot, bidPrice) == 112);
static_assert(offsetof(QuoteSnapshot, bidVolume) == 192);
static_assert(offsetof(QuoteSnapshot, askPrice) == 272);
static_assert(offsetof(QuoteSnapshot, askVolume) == 352);
static_assert(offsetof(QuoteSnapshot, tickCount) == 436);

static_assert(sizeof(InstrumentInfo) == 416);
static_assert(offsetof(InstrumentInfo, volumeUnit) == 32);
static_assert(offsetof(InstrumentInfo, avgMinuteVolume5) == 36);
static_assert(offsetof(InstrumentInfo, tradableShares) == 112);
static_assert(offsetof(InstrumentInfo, pbDenominator) == 248);
static_assert(offsetof(InstrumentInfo, pbNumerator) == 336);
static_assert(offsetof(InstrumentInfo, earningsPerShare) == 376);

static_assert(sizeof(OpeningRecord) == 40 && offsetof(OpeningRecord, openingValue) == 24);
static_assert(sizeof(MinuteAverageRecord) == 56);
static_assert(offsetof(MinuteAverageRecord, averagePrice) == 16);
static_assert(sizeof(ShareCapitalRecord) == 16);
static_assert(sizeof(RpsRecord) == 168);
static_assert(sizeof(RpsAverageRecord) == 12 && offsetof(RpsAverageRecord, value) == 4);
static_assert(sizeof(BreadthRecord) == 72);
static_assert(sizeof(BlockRecord) == 96);
static_assert(offsetof(BlockRecord, blockMarket) == 44);
static_assert(offsetof(BlockRecord, blockIndexCode) == 45);
static_assert(sizeof(BlockListEntry) == 88);

}  // namespace qorvex
