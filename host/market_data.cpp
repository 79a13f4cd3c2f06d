/*
 * Answers requests from a scripted table of instruments and block counts, and can spoil the
 * answers on demand. Answer settles the fault first: some faults return before any lookup, while
 * the others let FillArea run and change its text fields or only the returned count. Describe
 * classifies a request the same way and copies its extra data for the log. The maps have no lock,
 * so scripting must not overlap requests.
 */
#include "host/market_data.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qorvex::host {

Instrument& MarketData::At(uint16_t market, std::string_view code) {
  // Inserts an empty instrument when the key is new. Map nodes do not move, so the reference
  // survives later insertions.
  return instruments[{market, std::string(code)}];
}

const Instrument* MarketData::Find(uint16_t market, std::string_view code) const {
  const auto it = instruments.find(std::pair<uint16_t, std::string>(market, code));
  return it != instruments.end() ? &it->second : nullptr;
}

// The aliasing constructor pairs an empty owner with the raw pointer, so an unknown instrument
// gives a result that compares equal to null.
std::shared_ptr<const Instrument> MarketData::Find(uint16_t market, std::string_view code,
                                                   int16_t) const {
  // Not owned: the script outlives every answer made from it.
  return std::shared_ptr<const Instrument>(std::shared_ptr<void>(), Find(market, code));
}

std::optional<int32_t> MarketData::BlockMembers(std::string_view name) const {
  const auto it = blockMembers.find(name);
  return it != blockMembers.end() ? std::optional<int32_t>(it->second) : std::nullopt;
}

RequestKind MarketData::Classify(const Request& r) const {
  return host::Classify(r, Find(r.market, r.code));
}

void MarketData::Describe(const Request& r, LoggedRequest& entry) const {
  entry.kind = Classify(r);
  entry.areaSize = AreaSize(r, entry.kind);
  // A negative count becomes 0, so the copies below take nothing; converted directly to size_t it
  // would be huge.
  const size_t count = r.count > 0 ? static_cast<size_t>(r.count) : 0;
  const auto* ints = static_cast<const int32_t*>(r.extra);
  switch (entry.kind) {
    case RequestKind::ShareCapital:
      if (ints != nullptr) entry.extraInts.assign(ints, ints + count);
      break;
    case RequestKind::RpsTable:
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
      entry.text = BlockNameOf(r);
      break;
    default:
      break;
  }
}

Fault MarketData::FaultFor(const Request& r) const {
  if (r.viaKernelCallback && kernelCallbackFault != Fault::None) return kernelCallbackFault;
  const auto it = faults.find(r.request);
  return it != faults.end() ? it->second : Fault::None;
}

int32_t MarketData::Answer(Request& r) {
  const Fault fault = FaultFor(r);
  if (fault == Fault::Fail) return -1;
  // Claims at least one record although nothing was written: a count of 5 returns 5, a count of 0
  // returns 1.
  if (fault == Fault::Unfilled) return std::max(r.count, 1);
  const Instrument* inst = Find(r.market, r.code);
  const RequestKind kind = host::Classify(r, inst);
  AnswerData data;
  data.instrument = inst;
  if (inst != nullptr) {
    if (const auto bars = inst->bars.find(r.request); bars != inst->bars.end()) data.bars = bars->second;
    data.industryIndexBars = inst->industryIndexBars;
  }
  // The name is read from the area before FillArea can write there.
  if (kind == RequestKind::BlockMemberCount && r.area != nullptr) data.blockMembers = BlockMembers(BlockNameOf(r));
  const int32_t written = FillArea(r, kind, data, fault == Fault::Unterminated);
  switch (fault) {
    case Fault::CountTooLarge:
      // The sum is made in 64 bits and then capped, since a count near 2147483647 would overflow
      // int32_t. A count of 5 gives 1005, and -3 gives 1000.
      return static_cast<int32_t>(std::min<int64_t>(int64_t{std::max(r.count, 0)} + kExcessCount,
                                                     std::numeric_limits<int32_t>::max()));
    case Fault::NegativeCount: return std::numeric_limits<int32_t>::min();
    default: return written;
  }
}

}  // namespace qorvex::host
