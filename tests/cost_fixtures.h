// Test fixtures of the cost family: scripted share-capital answers, bars from low, high, close
// and volume, and kernels with their own environment.
#pragma once

#include <array>
#include <vector>

#include "frame/host_records.h"
#include "tests/support/harness.h"

namespace qorvex::test {

// Scripted share-capital answers: floatShares per bar (totalShares twice as many), the result to
// return, and what each request carried.
class ShareHost {
 public:
  explicit ShareHost(std::vector<double> floats, int32_t result = 1)
      : floats(std::move(floats)), result(result) {
    Lib().SetHandler([this](host::Request& r) -> int32_t { return Answer(r); });
  }
  ~ShareHost() { Lib().SetHandler(nullptr); }

  struct Seen {
    int32_t count;
    uint8_t flag;
    bool zeroed;
    std::vector<int32_t> dates;
  };
  std::vector<double> floats;
  int32_t result;
  std::vector<Seen> seen;

 private:
  int32_t Answer(host::Request& r) {
    if (r.request != 103) return 0;
    auto* records = static_cast<ShareCapitalRecord*>(r.area);
    Seen s{r.count, r.flag, true, {}};
    for (int i = 0; i < r.count; ++i) {
      s.zeroed = s.zeroed && records[i].totalShares == 0 && records[i].floatShares == 0;
      if (r.extra != nullptr) s.dates.push_back(static_cast<const int32_t*>(r.extra)[i]);
    }
    seen.push_back(s);
    for (int i = 0; i < r.count && i < static_cast<int>(floats.size()); ++i) {
      records[i] = {2 * floats[i], floats[i]};
    }
    return result;
  }
};

struct BarSpec {
  double low, high, close, volume;
};

// Daily bars from 2 January 2024 on, opening at their close.
inline std::vector<BarRecord> Bars(const std::vector<BarSpec>& specs) {
  std::vector<BarRecord> bars;
  for (size_t i = 0; i < specs.size(); ++i) {
    const BarSpec& s = specs[i];
    bars.push_back(host::MakeBar((20240102 + static_cast<int64_t>(i)) * 1000000000LL, s.close,
                                 s.high, s.low, s.close, s.volume));
  }
  return bars;
}

// A kernel of its own identity, so environments of different tests never meet.
inline void Identify(host::Kernel& k, uint8_t tag) {
  std::array<uint8_t, 16> id{};
  id[0] = 0xC7;
  id[15] = tag;
  k.SetId(id);
}

// Attaches the kernel's environment (and resets it unless told not to); releases it at the end.
class Environment {
 public:
  explicit Environment(host::Kernel& k, bool reset = true) : k(k) {
    Lib().Notify(k.get(), 0);
    if (reset) Lib().Notify(k.get(), 2, 0);
  }
  ~Environment() { Lib().Notify(k.get(), 1); }

 private:
  host::Kernel& k;
};

inline std::vector<double> Shares(size_t n, double f) { return std::vector<double>(n, f); }

}  // namespace qorvex::test
