#include "functions/index/instrument_bars.h"

#include <algorithm>

namespace qorvex {

IndexKeyMap::IndexKeyMap(const CalcKernel* kernel, const BarRecord* records, int32_t count,
                         BarField field)
    : sessions(SessionsOf(kernel)), period(kernel->period) {
  if (count <= 0 || records == nullptr) return;
  try {
    entries.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t r = 0; r < count; ++r) {
    entries.emplace_back(KeyOf(records[r].dateTime), field(records[r]));
  }
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Hosts answer oldest first, so the keys are nearly always sorted already; the stable sort
  // keeps records of one key in their order, so the last of each run is the latest record.
  if (!std::is_sorted(entries.begin(), entries.end(), byKey)) {
    std::stable_sort(entries.begin(), entries.end(), byKey);
  }
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (kept > 0 && entries[kept - 1].first == entries[i].first) {
      entries[kept - 1].second = entries[i].second;
    } else {
      entries[kept++] = entries[i];
    }
  }
  entries.resize(kept);
}

int64_t IndexKeyMap::KeyOf(int64_t dateTime) const {
  return AlignToPeriod(sessions, dateTime, period, 1);
}

const double* IndexKeyMap::Find(int64_t key) const {
  const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const auto& e, int64_t k) { return e.first < k; });
  return it != entries.end() && it->first == key ? &it->second : nullptr;
}

// Kernel bars come oldest first, so their keys mostly ascend: each search gallops forward from
// where the previous one ended, and starts over from the first entry when a key steps back.
template <typename Apply>
void IndexKeyMap::ForEachMatch(const CalcKernel* kernel, Apply apply) const {
  if (entries.empty()) return;
  const size_t size = entries.size();
  const int n = BarCount(kernel);
  size_t from = 0;  // every entry before it has a key below the previous bar's key
  for (int i = 0; i < n; ++i) {
    const int64_t key = KeyOf(kernel->bars[i].dateTime);
    if (from > 0 && entries[from - 1].first >= key) from = 0;
    size_t lo = from, hi = from, step = 1;
    while (hi < size && entries[hi].first < key) {
      lo = hi + 1;
      hi = from + step;
      step *= 2;
    }
    const auto begin = entries.begin();
    const auto it = std::lower_bound(begin + static_cast<std::ptrdiff_t>(lo),
                                     begin + static_cast<std::ptrdiff_t>(std::min(hi, size)), key,
                                     [](const auto& e, int64_t k) { return e.first < k; });
    from = static_cast<size_t>(it - entries.begin());
    if (it != entries.end() && it->first == key) apply(i, it->second);
  }
}

void IndexKeyMap::WriteTo(const CalcKernel* kernel, double* out) const {
  ForEachMatch(kernel, [out](int i, double v) { out[i] = v; });
}

void IndexKeyMap::AddTo(const CalcKernel* kernel, double* out) const {
  ForEachMatch(kernel, [out](int i, double v) { out[i] += v; });
}

}  // namespace qorvex
