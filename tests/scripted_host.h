// A host that knows everything a row may ask for: the instrument, the market indices and the
// industry index, with tables dated like the bars, so the rows that ask the host compute
// something. Shared by the tests that run every row against a full host.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frame/host_records.h"
#include "host/kernel.h"
#include "host/market_data.h"

namespace qorvex::test {

inline constexpr size_t kBars = 80;

// The number a row's name carries, as in DYNAINFO(7): the terminal passes it as the argument.
inline std::optional<double> NumberInName(const std::string& name) {
  const size_t open = name.find('(');
  if (open == std::string::npos) return std::nullopt;
  return std::stod(name.substr(open + 1));
}

// The date of bar i: a plausible day of 2024.
inline int64_t Day(size_t i) {
  return 20240000 + 100 * static_cast<int64_t>(1 + i / 28 % 12) + 1 + static_cast<int64_t>(i % 28);
}

// Daily bars of a random walk from `start`.
inline std::vector<BarRecord> WalkBars(std::mt19937_64& rng, size_t n, double start) {
  std::uniform_real_distribution<double> step(0.97, 1.03);
  std::vector<BarRecord> bars;
  double close = start;
  for (size_t i = 0; i < n; ++i) {
    const double open = close;
    close *= step(rng);
    BarRecord bar = host::MakeBar(Day(i) * 1000000000LL + 150000000, open,
                                  std::max(open, close) * 1.01, std::min(open, close) * 0.99, close,
                                  1e5 * step(rng), 1e6 * step(rng));
    bar.advancing = static_cast<int32_t>(i % 40) + 100;
    bar.declining = static_cast<int32_t>(i % 30) + 90;
    bars.push_back(bar);
  }
  return bars;
}

// Scripts the host; the kernel's instrument is 600000 on market 1, as host::Kernel sets it.
inline void ScriptHost(host::MarketData& data) {
  data.Clear();
  std::mt19937_64 rng(7);
  const std::pair<uint16_t, const char*> indices[] = {{1, "000001"}, {0, "399001"}, {0, "399006"},
                                                      {1, "880001"}};
  for (const auto& [market, code] : indices) {
    data.At(market, code).bars[kPeriodDay] = WalkBars(rng, kBars, 3000);
  }
  host::Instrument& own = data.At(1, "600000");
  own.bars[kPeriodDay] = WalkBars(rng, kBars, 10);
  QuoteSnapshot quote{};
  quote.prevClose = 10;
  quote.todayOpen = 10.1;
  quote.dayHigh = 10.5;
  quote.dayLow = 9.8;
  quote.lastPrice = 10.2;
  quote.totalVolume = 1e6;
  quote.totalAmount = 1e7;
  quote.innerVolume = 4e5;
  quote.outerVolume = 6e5;
  for (int level = 0; level < 10; ++level) {
    quote.bidPrice[level] = 10.1 - 0.01 * level;
    quote.askPrice[level] = 10.2 + 0.01 * level;
    quote.bidVolume[level] = quote.askVolume[level] = 100 * (level + 1);
  }
  own.quote = quote;
  own.info = host::MakeInstrumentInfo("浦发银行", 100);
  own.info->tradableShares = 1e9;
  own.info->earningsPerShare = 0.5;
  own.openingValue = 10.05;
  own.shareCapital[20240101] = {2e9, 1e9};
  own.minuteAverages.assign(240, 10.1);
  for (int16_t request : {116, 117, 118}) own.hostSeries[request].assign(kBars, 0.01 * request);
  own.minutesSinceOpen = 95;
  own.priceSpeed = 0.3;
  own.industryIndexBars = WalkBars(rng, kBars, 1500);
  for (size_t i = 0; i < kBars; ++i) {
    RpsRecord rps{};
    rps.dateTime = static_cast<uint64_t>(Day(i)) * 1000000000ULL;
    for (int c = 0; c < 20; ++c) rps.values[c] = static_cast<double>(i + c);
    own.rps.push_back(rps);
    own.rpsAverages.push_back({static_cast<int32_t>(Day(i)), static_cast<double>(i) / 2});
    BreadthRecord breadth{};
    breadth.dateTime = rps.dateTime;
    for (int c = 0; c < 16; ++c) breadth.counts[c] = static_cast<int32_t>(i * c);
    own.breadth.push_back(breadth);
  }
  own.regionBlock = host::MakeBlock("上海");
  own.industryBlock = host::MakeBlock("银行", 1, "880001");
  own.blockLists[110] = {"融资融券", "沪股通"};
  own.blockLists[111] = {"自选股"};
  own.blockLists[112] = {"组合一", "组合二", "组合三"};
  data.SetBlockMembers("银行", 42);
}

}  // namespace qorvex::test
