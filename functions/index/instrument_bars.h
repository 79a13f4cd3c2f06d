// Bars of another instrument (a market or industry index) and their matching to the kernel's own
// bars by period bucket. Shared by the index families and the quote snapshot's market breadth.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/host_request.h"
#include "frame/kernel.h"
#include "frame/series.h"
#include "functions/datetime/period_alignment.h"

namespace qorvex {

// An allocator whose memory arrives zeroed from calloc and whose elements are left as they are
// when made without a value: large areas then come as untouched zero pages, so a long table the
// host fills only in part costs what it fills, not its whole size. For records whose all-zero
// bytes are their zero value.
template <typename T>
struct ZeroedAllocator {
  static_assert(std::is_trivially_copyable_v<T>);
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t count) {
    void* p = std::calloc(count, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <typename U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
};

// Records of a table the host fills, zeroed as they are allocated.
template <typename Record>
using ZeroedRecords = std::vector<Record, ZeroedAllocator<Record>>;

// Asks the host to fill `count` records of a named instrument into `records` (a std::vector or
// ZeroedRecords), made afresh with that many all zero, and returns how many are usable from
// record 0 on: the host's result cut to 0 … count, so a negative or oversized answer never lets a
// caller read past the area. No request is made (and 0 returned) without a stored host callback,
// for no records, or when the area cannot be had.
template <typename Records>
int32_t FetchHostRecords(const CalcKernel* kernel, const char* code, uint16_t market,
                         int16_t request, int32_t count, Records& records, void* extra) {
  records = Records();
  if (count <= 0 || StoredHostCallback() == nullptr) return 0;
  try {
    records.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const int32_t written =
      HostRequestFor(kernel, code, market, request, records.data(), count, extra);
  return std::clamp(written, 0, count);
}

// barCount bars of a named instrument, asked with `request` as the request code (the kernel's
// period for a K-line), as FetchHostRecords fills them.
inline int32_t FetchInstrumentBars(const CalcKernel* kernel, const char* code, uint16_t market,
                                   int16_t request, std::vector<BarRecord>& bars, void* extra) {
  return FetchHostRecords(kernel, code, market, request, BarCount(kernel), bars, extra);
}

// barCount bars of a named instrument in the kernel's own period. A period that is not a period
// code asks nothing, and gives no bars.
inline int32_t FetchPeriodBars(const CalcKernel* kernel, const char* code, uint16_t market,
                               std::vector<BarRecord>& bars, void* extra) {
  if (!IsPeriodCode(kernel->period)) {
    bars.clear();
    return 0;
  }
  return FetchInstrumentBars(kernel, code, market, kernel->period, bars, extra);
}

// The field of a bar a key map carries.
using BarField = double (*)(const BarRecord& bar);
inline double BarOpen(const BarRecord& b) { return b.open; }
inline double BarHigh(const BarRecord& b) { return b.high; }
inline double BarLow(const BarRecord& b) { return b.low; }
inline double BarClose(const BarRecord& b) { return b.close; }
inline double BarVolume(const BarRecord& b) { return b.volume; }
inline double BarAmount(const BarRecord& b) { return b.amount; }
inline double BarAdvancing(const BarRecord& b) { return b.advancing; }
inline double BarDeclining(const BarRecord& b) { return b.declining; }

// One value per period bucket of the kernel: records keyed with AlignToPeriod over the kernel's
// sessions and period. A later record with the same key replaces an earlier one. Lookups search
// the sorted keys, so matching n bars is O(n log n) at most and O(n) for bars in time order.
class IndexKeyMap {
 public:
  IndexKeyMap(const CalcKernel* kernel, const BarRecord* records, int32_t count, BarField field);
  IndexKeyMap(const CalcKernel* kernel, const std::vector<BarRecord>& records, int32_t count,
              BarField field)
      : IndexKeyMap(kernel, records.data(), count, field) {}

  bool Empty() const { return entries.empty(); }
  // The key of a timestamp in this map's period.
  int64_t KeyOf(int64_t dateTime) const;
  // The value of a key, or null when no record fell in its bucket.
  const double* Find(int64_t key) const;

  // out[i] = the value of kernel bar i's bucket; bars whose bucket has no record stay untouched.
  void WriteTo(const CalcKernel* kernel, double* out) const;
  // out[i] += the value, for the same bars.
  void AddTo(const CalcKernel* kernel, double* out) const;

 private:
  template <typename Apply>
  void ForEachMatch(const CalcKernel* kernel, Apply apply) const;

  SessionTable sessions;
  int16_t period;
  std::vector<std::pair<int64_t, double>> entries;  // ascending keys, one entry per key
};

}  // namespace qorvex
