/* qorvex.h: the boundary of libqorvex.so for hosts written in C or C++.
 *
 * The records the host and the library exchange, packed and little-endian, with every offset
 * pinned by a static assertion; the two host callbacks; the registration function; and the two
 * exports. The library's own C++ headers take these definitions from here, so a host built
 * against this header and the library can never disagree on a layout.
 *
 * A host loads the library, calls RegisterExternCalc once with its registration function and
 * data callback, receives every row of the function table in order, then calls a row's routine
 * with a kernel record, an output area of barCount doubles and the row's arguments: a series or
 * number is an array of barCount doubles, a text a NUL-terminated 256-byte buffer. Before
 * evaluating on a kernel it sends QORVEX_EVENT_ATTACH, after resetting or extending its bars
 * QORVEX_EVENT_RESET, and QORVEX_EVENT_RELEASE when the kernel goes away.
 */
#ifndef QORVEX_H
#define QORVEX_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define QORVEX_EXPORT __attribute__((visibility("default")))
#else
#define QORVEX_EXPORT
#endif

#ifdef __cplusplus
#define QORVEX_STATIC_ASSERT(condition) static_assert(condition, #condition)
extern "C" {
#else
#define QORVEX_STATIC_ASSERT(condition) _Static_assert(condition, #condition)
#endif

/* Both host callbacks: (code, market, request, area, count, 0, 0, flag, extra) -> result. */
typedef int32_t (*HostCallback)(const char* code, uint16_t market, int16_t request, void* area,
                                int32_t count, int64_t zero1, int64_t zero2, uint8_t flag,
                                void* extra);

/* The routine's real shape follows the row's signature; the row stores it as a plain pointer. */
typedef void (*AnyRoutine)(void);

#pragma pack(push, 1)

typedef struct BarRecord {
  int64_t dateTime; /* decimal digits YYYYMMDDhhmmssmmm */
  double open;
  double high;
  double low;
  double close;
  double amount;
  double volume;
  double openInterest;
  uint8_t hostBytes1[12];
  int32_t advancing;
  uint8_t hostBytes2[4];
  int32_t declining;
} BarRecord;

typedef struct CalcKernel {
  uint8_t hostBytes1[17];
  uint16_t market;
  char code[32];
  int16_t period;
  int32_t barCount;
  uint8_t hostBytes2[4];
  uint8_t requestFlag;
  uint8_t hostBytes3[24];
  int32_t currentIndex;
  HostCallback kernelCallback;
  uint8_t hostBytes4[10];
  BarRecord* bars;
  uint8_t hostBytes5[17];
  uint8_t kernelId[16];
  uint16_t sysParam;
  int8_t fullSeries; /* nonzero: whole-series mode; 0: the bar at currentIndex only */
  uint8_t hostBytes6[26];
  int16_t sessionMinutes[8];
} CalcKernel;

/* One row of the function table. */
typedef struct FunctionDef {
  const char* category; /* empty text marks the end of the table */
  const char* name;
  const char* shortDesc;
  char signature[52];
  AnyRoutine routine;
  const char* help;
  uint8_t rowFlag;
  char argCodes[51];
  uint8_t drawFlag;
  uint8_t minArgs;
  uint8_t maxArgs;
  uint8_t reserved[134];
} FunctionDef;

/* Records the host fills on data requests; bytes the library never reads are opaque. */

/* Request 104: the real-time quote. */
typedef struct QuoteSnapshot {
  uint8_t hostBytes1[8];
  double prevClose;
  double todayOpen;
  double dayHigh;
  double dayLow;
  double lastPrice;
  double totalVolume;
  double lastVolume;
  double totalAmount;
  double innerVolume; /* traded at the bid */
  double outerVolume; /* traded at the ask */
  double tickChange;
  int32_t tradeDirection; /* 0 = buy-initiated */
  uint8_t hostBytes2[12];
  double bidPrice[10];
  double bidVolume[10];
  double askPrice[10];
  double askVolume[10];
  uint8_t hostBytes3[4];
  double tickCount; /* unaligned in the host's layout */
  uint8_t hostBytes4[36];
} QuoteSnapshot;

/* Request 105: instrument facts. */
typedef struct InstrumentInfo {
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
} InstrumentInfo;

/* Request 99 (count 300): only the opening value is read. */
typedef struct OpeningRecord {
  uint8_t hostBytes1[24];
  double openingValue;
  uint8_t hostBytes2[8];
} OpeningRecord;

/* Request 21: one record per minute of the trading day. */
typedef struct MinuteAverageRecord {
  uint8_t hostBytes1[16];
  double averagePrice;
  uint8_t hostBytes2[32];
} MinuteAverageRecord;

/* Request 103: share capital at each bar's date, one record per bar. */
typedef struct ShareCapitalRecord {
  double totalShares;
  double floatShares;
} ShareCapitalRecord;

/* Request 310: a relative-strength table row. */
typedef struct RpsRecord {
  uint64_t dateTime;
  double values[20];
} RpsRecord;

/* Request 311: a smoothed strength value per date. */
typedef struct RpsAverageRecord {
  int32_t date; /* yyyymmdd */
  double value;
} RpsAverageRecord;

/* Request 312: breadth, depth and width counts per date. */
typedef struct BreadthRecord {
  uint64_t dateTime;
  int32_t counts[16];
} BreadthRecord;

/* Requests 108 and 109: a region or industry block. */
typedef struct BlockRecord {
  char name[44];
  int8_t blockMarket;       /* request 109: market of the block's index */
  char blockIndexCode[51]; /* request 109: code of the block's index */
} BlockRecord;

/* Requests 110-112: one block name of a list. */
typedef struct BlockListEntry {
  char name[88];
} BlockListEntry;

#pragma pack(pop)

/* The host's registration function: one call per row, with the library's scratch area. */
typedef void (*RegisterFn)(const FunctionDef* row, void* scratch);
#define QORVEX_REGISTRATION_SCRATCH_SIZE 500

/* Events of NotifyDelICalcKernel. A null kernel applies the event to every kernel. */
#define QORVEX_EVENT_ATTACH 0
#define QORVEX_EVENT_RELEASE 1
#define QORVEX_EVENT_RESET 2

/* The exports. Both return 0. */
QORVEX_EXPORT int RegisterExternCalc(RegisterFn registerFn, HostCallback hostCallback);
QORVEX_EXPORT int NotifyDelICalcKernel(CalcKernel* kernel, int32_t event, int64_t a, int64_t b);

QORVEX_STATIC_ASSERT(sizeof(BarRecord) == 88);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, dateTime) == 0);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, open) == 8);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, high) == 16);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, low) == 24);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, close) == 32);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, amount) == 40);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, volume) == 48);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, openInterest) == 56);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, advancing) == 76);
QORVEX_STATIC_ASSERT(offsetof(BarRecord, declining) == 84);

QORVEX_STATIC_ASSERT(sizeof(CalcKernel) == 194);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, market) == 17);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, code) == 19);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, period) == 51);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, barCount) == 53);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, requestFlag) == 61);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, currentIndex) == 86);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, kernelCallback) == 90);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, bars) == 108);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, kernelId) == 133);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, sysParam) == 149);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, fullSeries) == 151);
QORVEX_STATIC_ASSERT(offsetof(CalcKernel, sessionMinutes) == 178);

QORVEX_STATIC_ASSERT(sizeof(FunctionDef) == 281);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, category) == 0);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, name) == 8);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, shortDesc) == 16);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, signature) == 24);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, routine) == 76);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, help) == 84);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, rowFlag) == 92);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, argCodes) == 93);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, drawFlag) == 144);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, minArgs) == 145);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, maxArgs) == 146);
QORVEX_STATIC_ASSERT(offsetof(FunctionDef, reserved) == 147);

QORVEX_STATIC_ASSERT(sizeof(QuoteSnapshot) == 480);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, prevClose) == 8);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, lastPrice) == 40);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, innerVolume) == 72);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, outerVolume) == 80);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, tickChange) == 88);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, tradeDirection) == 96);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, bidPrice) == 112);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, bidVolume) == 192);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, askPrice) == 272);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, askVolume) == 352);
QORVEX_STATIC_ASSERT(offsetof(QuoteSnapshot, tickCount) == 436);

QORVEX_STATIC_ASSERT(sizeof(InstrumentInfo) == 416);
QORVEX_STATIC_ASSERT(offsetof(InstrumentInfo, volumeUnit) == 32);
QORVEX_STATIC_ASSERT(offsetof(InstrumentInfo, avgMinuteVolume5) == 36);
QORVEX_STATIC_ASSERT(offsetof(InstrumentInfo, tradableShares) == 112);
QORVEX_STATIC_ASSERT(offsetof(InstrumentInfo, pbDenominator) == 248);
QORVEX_STATIC_ASSERT(offsetof(InstrumentInfo, pbNumerator) == 336);
QORVEX_STATIC_ASSERT(offsetof(InstrumentInfo, earningsPerShare) == 376);

QORVEX_STATIC_ASSERT(sizeof(OpeningRecord) == 40);
QORVEX_STATIC_ASSERT(offsetof(OpeningRecord, openingValue) == 24);
QORVEX_STATIC_ASSERT(sizeof(MinuteAverageRecord) == 56);
QORVEX_STATIC_ASSERT(offsetof(MinuteAverageRecord, averagePrice) == 16);
QORVEX_STATIC_ASSERT(sizeof(ShareCapitalRecord) == 16);
QORVEX_STATIC_ASSERT(sizeof(RpsRecord) == 168);
QORVEX_STATIC_ASSERT(sizeof(RpsAverageRecord) == 12);
QORVEX_STATIC_ASSERT(offsetof(RpsAverageRecord, value) == 4);
QORVEX_STATIC_ASSERT(sizeof(BreadthRecord) == 72);
QORVEX_STATIC_ASSERT(sizeof(BlockRecord) == 96);
QORVEX_STATIC_ASSERT(offsetof(BlockRecord, blockMarket) == 44);
QORVEX_STATIC_ASSERT(offsetof(BlockRecord, blockIndexCode) == 45);
QORVEX_STATIC_ASSERT(sizeof(BlockListEntry) == 88);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QORVEX_H */
