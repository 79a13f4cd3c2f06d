/*
 * Turns fuzz input into the host's replies to a routine's data requests: the bytes in the
 * request's area and the returned number. Answer times each reply and leaves it to Respond, which
 * classifies the request, works out how many records fit, then lets one input byte choose what
 * happens to the area and another what result is reported. Well-formed replies come from Fill,
 * which takes its dates from the kernel's bars through DateTimeOf. Begin must precede a call's
 * requests, and its bars must outlive them because just the pointer is kept. Adding or reordering
 * input reads changes what saved inputs mean.
 */
#include "fuzz/host_answers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "frame/host_records.h"
#include "host/library.h"

namespace qorvex::fuzz {

using host::RequestKind;

namespace {

// The most records the host holds for a structured answer: larger areas are answered short.
constexpr size_t kMaxRecordsHeld = 20000;

// The copy goes through memcpy, so the area need not be aligned for T. Nothing here checks bounds:
// callers keep the index below a record count derived from the area's size, which relies on
// host::RecordSize(kind) being no smaller than sizeof(T).
template <typename T>
void Put(void* area, size_t index, const T& record) {
  std::memcpy(static_cast<uint8_t*>(area) + index * sizeof(T), &record, sizeof(T));
}

// Areas can be hundreds of megabytes; the byte loops over them carry no decision worth tracing,
// and traced they took most of a run's time.
__attribute__((no_sanitize("coverage"), noinline)) void RandomBytes(uint8_t* bytes, size_t size,
                                                                    uint32_t seed, bool noNul) {
  // The bytes depend on the seed alone, so a replayed input rebuilds the same area. For one seed,
  // the two noNul settings differ just where a zero byte was drawn.
  Generator g(seed);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = static_cast<uint8_t>(g.Next());
    bytes[i] = noNul && b == 0 ? 'X' : b;
  }
}

// This works on raw bytes and knows nothing of fields, so numbers change along with text: an int32
// of 1, stored little-endian as 01 00 00 00, becomes 0x58585801.
__attribute__((no_sanitize("coverage"), noinline)) void ReplaceNuls(uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == 0) bytes[i] = 'X';
  }
}

}  // namespace

// The clock restarts here because the caller subtracts HostMicroseconds from the time of a single
// call. The date shift needs no reset, as Respond clears it for each answer.
void HostAnswers::Begin(Input* in, const BarRecord* kernelBars, size_t barCount) {
  input = in;
  bars = kernelBars;
  n = barCount;
  hostMicroseconds = 0;
}

// Record i of `records` carries the date of the kernel's bar that many from the end, so the
// most recent records line up with the kernel's bars; records beyond them go back a day each.
// The kernel's dates are fuzzed too, so the steps wrap rather than overflow.
int64_t HostAnswers::DateTimeOf(size_t record, size_t records) {
  // Dates are decimal digits, YYYYMMDD followed by nine digits of time, so this is one step of the
  // day digits and not a calendar day.
  constexpr uint64_t kDay = 1000000000;
  // Needs record < records, or the subtraction wraps. With 3 bars and 5 records, records 4, 3 and
  // 2 take bars 2, 1 and 0, and records 1 and 0 fall one and two days before bar 0.
  const size_t fromEnd = records - 1 - record;
  uint64_t dateTime;
  if (fromEnd < n) {
    dateTime = static_cast<uint64_t>(bars[n - 1 - fromEnd].dateTime);
  } else {
    // Without bars a fixed date stands in. The newest record is then already one step before it,
    // at 20240101150000000, and the next is 20240100150000000, since months are not borrowed from.
    const int64_t first = n > 0 ? bars[0].dateTime : 20240102150000000LL;
    dateTime = static_cast<uint64_t>(first) - static_cast<uint64_t>(fromEnd - n + 1) * kDay;
  }
  // A negative shift works through unsigned wraparound: -1 becomes 2^64 - 1, and multiplying and
  // adding modulo 2^64 takes one day off.
  return static_cast<int64_t>(dateTime + static_cast<uint64_t>(shift) * kDay);
}

int32_t HostAnswers::Fill(const host::Request& r, RequestKind kind, size_t records) {
  Input& in = *input;
  // Here the answer is the returned number itself, so it is drawn before the checks on area and
  // records, which would otherwise turn it into 0.
  if (kind == RequestKind::BlockMemberCount) return in.Count();
  void* area = r.area;
  if (records == 0 || area == nullptr) return 0;
  switch (kind) {
    case RequestKind::KLine:
    case RequestKind::IndustryIndexBars: {
      double close = 3000;
      for (size_t i = 0; i < records; ++i) {
        BarRecord bar{};
        bar.dateTime = DateTimeOf(i, records);
        const uint8_t hostile = in.Byte();
        // Bytes below 200 scale the previous close by 0.98 to 0.9999, so zeros past the input's
        // end give 3000, 2940 and so on. Larger bytes replace it outright, and as close carries
        // over, a NaN drawn here persists until another such byte.
        close = hostile < 200 ? close * (0.98 + 0.0001 * hostile) : in.Value();
        bar.open = bar.high = bar.low = bar.close = close;
        // Just the high is replaced, so it can end up below the low or the close.
        if (hostile == 255) bar.high = in.Value();
        bar.volume = bar.amount = 1e6;
        bar.advancing = in.Count();
        bar.declining = in.Count();
        Put(area, i, bar);
      }
      return static_cast<int32_t>(records);
    }
    case RequestKind::MinuteAverage:
      for (size_t i = 0; i < records; ++i) {
        MinuteAverageRecord record{};
        record.averagePrice = in.Value();
        Put(area, i, record);
      }
      return static_cast<int32_t>(records);
    case RequestKind::Opening: {
      OpeningRecord record{};
      record.openingValue = in.Value();
      Put(area, 0, record);
      return 1;
    }
    case RequestKind::ShareCapital:
      // Braced initialisers are evaluated left to right, so the two draws reach the fields in a
      // set order.
      for (size_t i = 0; i < records; ++i) Put(area, i, ShareCapitalRecord{in.Value(), in.Value()});
      return static_cast<int32_t>(records);
    case RequestKind::Quote: {
      QuoteSnapshot q{};
      // The order of this list decides which input bytes feed which field.
      for (double* f : {&q.prevClose, &q.todayOpen, &q.dayHigh, &q.dayLow, &q.lastPrice,
                        &q.totalVolume, &q.lastVolume, &q.totalAmount, &q.innerVolume,
                        &q.outerVolume, &q.tickChange}) {
        *f = in.Value();
      }
      for (int level = 0; level < 10; ++level) {
        q.bidPrice[level] = in.Value();
        q.bidVolume[level] = in.Value();
        q.askPrice[level] = in.Value();
        q.askVolume[level] = in.Value();
      }
      q.tickCount = in.Value();
      q.tradeDirection = in.Count();
      Put(area, 0, q);
      return 1;
    }
    case RequestKind::InstrumentFacts: {
      InstrumentInfo info{};
      in.Name(info.instrumentName, sizeof info.instrumentName);
      info.volumeUnit = in.Count();
      info.avgMinuteVolume5 = in.Count();
      info.tradableShares = in.Value();
      info.pbDenominator = in.Value();
      info.pbNumerator = in.Value();
      info.earningsPerShare = in.Value();
      Put(area, 0, info);
      return 1;
    }
    case RequestKind::RegionBlock:
    case RequestKind::IndustryBlock: {
      BlockRecord block{};
      in.Name(block.name, sizeof block.name);
      // The first byte picks the range and the second gives the value: 7 then 200 yields -56 as an
      // int8_t, while 4 then 5 yields 1.
      block.blockMarket = static_cast<int8_t>(in.Byte() % 4 == 3 ? in.Byte() : in.Byte() % 2);
      in.Name(block.blockIndexCode, sizeof block.blockIndexCode);
      Put(area, 0, block);
      return 1;
    }
    case RequestKind::BlockList: {
      for (size_t i = 0; i < records; ++i) {
        BlockListEntry entry{};
        in.Name(entry.name, sizeof entry.name);
        Put(area, i, entry);
      }
      // The result may exceed the entries written: with 3 records and a byte of 47, 47 % 24 = 23
      // is returned though the area holds 3.
      return std::max<int32_t>(static_cast<int32_t>(records), in.Byte() % 24);  // blocks held
    }
    case RequestKind::HostSeries:
      for (size_t i = 0; i < records; ++i) Put(area, i, in.Value());
      return static_cast<int32_t>(records);
    case RequestKind::MinutesSinceOpen:
      Put(area, 0, in.Count());
      return 1;
    case RequestKind::PriceSpeed:
      Put(area, 0, in.Value());
      return 1;
    case RequestKind::RpsTable:
      for (size_t i = 0; i < records; ++i) {
        RpsRecord record{};
        record.dateTime = static_cast<uint64_t>(DateTimeOf(i, records));
        for (double& v : record.values) v = in.Value();
        Put(area, i, record);
      }
      return static_cast<int32_t>(records);
    case RequestKind::RpsAverage:
      for (size_t i = 0; i < records; ++i) {
        Put(area, i, RpsAverageRecord{static_cast<int32_t>(DateOf(DateTimeOf(i, records))),
                                      in.Value()});
      }
      return static_cast<int32_t>(records);
    case RequestKind::BreadthTable:
      for (size_t i = 0; i < records; ++i) {
        BreadthRecord record{};
        record.dateTime = static_cast<uint64_t>(DateTimeOf(i, records));
        for (int32_t& count : record.counts) count = in.Count();
        Put(area, i, record);
      }
      return static_cast<int32_t>(records);
    case RequestKind::BlockMemberCount:
    case RequestKind::Unknown: return 0;
  }
  return 0;
}

int32_t HostAnswers::Answer(host::Request& r) {
  // Outside Begin and End there is no input to draw from, so a request gets 0 and its area is left
  // alone.
  if (input == nullptr) return 0;
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = Respond(r);
  // Added up over the call's requests, so that the caller can take the host's share out of the
  // routine's time.
  hostMicroseconds += std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  return result;
}

int32_t HostAnswers::Respond(host::Request& r) {
  Input& in = *input;
  // What the host would take the request to be, with no script of its own.
  const RequestKind kind = host::Classify(r, nullptr);
  const size_t areaSize = host::AreaSize(r, kind);
  // A zero size marks a request with no records to write, and the next line tests it before
  // dividing.
  const size_t recordSize =
      kind == RequestKind::BlockMemberCount || r.area == nullptr ? 0 : host::RecordSize(kind);
  const size_t capacity = recordSize > 0 ? areaSize / recordSize : 0;

  // Both choices are read before any filling, so they stay at the front of the reply's bytes. An
  // exhausted input gives zeros: a full answer with its natural result.
  const uint8_t mode = in.Byte();
  const uint8_t resultChoice = in.Byte();
  // The shift is a member and the default mode below fills without choosing one, so a value left
  // from an earlier request would move its dates.
  shift = 0;
  int32_t natural = 0;
  const char* what = "";
  switch (mode % 8) {
    case 0:
    case 1: {  // well formed, every record asked for, or fewer
      size_t records = std::min(capacity, kMaxRecordsHeld);
      // Gives 0 to capacity - 1 records, always short of the full area: with capacity 10 and a
      // draw of 13, 10 - 1 - 3 = 6.
      if (mode % 8 == 1 && capacity > 0) records = capacity - 1 - in.U16() % capacity;
      const uint8_t dates = in.Byte();
      // Six of every eight values keep the kernel's dates, one moves them a day ahead, and one
      // draws a signed number of days.
      shift = dates % 8 == 7 ? static_cast<int16_t>(in.U16()) : dates % 8 == 6 ? 1 : 0;
      natural = Fill(r, kind, records);
      what = mode % 8 == 0 ? "answered" : "answered short";
      break;
    }
    case 2: what = "no data"; break;
    case 3: what = "failed"; natural = -1; break;
    // Claims records while leaving the area untouched, and at least one even when the count is
    // zero or negative.
    case 4: what = "unfilled"; natural = std::max(r.count, 1); break;
    case 5:
    case 6: {  // bytes over exactly the area: random, or with no NUL for any text to end at
      RandomBytes(static_cast<uint8_t*>(r.area), areaSize, in.U32(), mode % 8 == 6);
      natural = static_cast<int32_t>(capacity);
      what = mode % 8 == 5 ? "random bytes" : "bytes without a NUL";
      break;
    }
    default: {  // well formed, then every text left without its terminator
      natural = Fill(r, kind, std::min(capacity, kMaxRecordsHeld));
      ReplaceNuls(static_cast<uint8_t*>(r.area), areaSize);
      what = "answered without NULs";
      break;
    }
  }
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  int32_t result = natural;
  // The result is chosen apart from the area's contents, so it can promise more or fewer records
  // than were written. Cases 0 to 2 keep the natural one.
  switch (resultChoice % 12) {
    case 0: case 1: case 2: break;
    case 3: result = r.count; break;
    case 4: result = r.count < kMax ? r.count + 1 : r.count; break;
    case 5: result = r.count - 1; break;
    // The comparison is made before adding, so a count near the int32 maximum is capped rather
    // than overflowing.
    case 6: result = r.count <= kMax - host::kExcessCount ? r.count + host::kExcessCount : kMax; break;
    case 7: result = kMax; break;
    case 8: result = -1; break;
    case 9: result = std::numeric_limits<int32_t>::min(); break;
    case 10: result = 0; break;
    default: result = in.Count(); break;
  }
  in.Note("request %d (count %d, area %zu bytes%s): %s, result %d; ", r.request, r.count, areaSize,
          r.viaKernelCallback ? ", kernel callback" : "", what, result);
  return result;
}

}  // namespace qorvex::fuzz
