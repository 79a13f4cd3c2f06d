// A kernel record as the terminal would build it, over bars the host owns. The record sits in a
// larger block whose host-only bytes carry a fixed pattern, so a test can tell whether the library
// wrote anything it must not.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/kernel.h"

namespace qorvex::host {

// A bar from its date-time digits and prices.
BarRecord MakeBar(int64_t dateTime, double open, double high, double low, double close,
                  double volume = 0, double amount = 0);

// Daily bars from YYYYMMDD dates and closes, with open = high = low = close.
std::vector<BarRecord> DailyBars(const std::vector<int64_t>& dates,
                                 const std::vector<double>& closes);

// The kernel's own K-line callback, answered by the active host.
int32_t KernelCallback(const char* code, uint16_t market, int16_t request, void* area,
                       int32_t count, int64_t zero1, int64_t zero2, uint8_t flag, void* extra);

class Kernel {
 public:
  static constexpr size_t kBlockSize = 256;  // larger than the 194-byte record
  static constexpr uint8_t kHostPattern = 0x5A;

  explicit Kernel(std::vector<BarRecord> bars = {});
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  CalcKernel* get() { return record; }
  const CalcKernel* get() const { return record; }
  CalcKernel* operator->() { return record; }

  std::vector<BarRecord>& Bars() { return bars; }
  int BarCount() const { return record->barCount; }

  // Replaces the bars and sets barCount to their number.
  Kernel& SetBars(std::vector<BarRecord> newBars);
  Kernel& SetInstrument(uint16_t market, const std::string& code);
  Kernel& SetPeriod(int16_t period);
  Kernel& SetWholeSeries(bool whole);
  Kernel& SetCurrentIndex(int32_t index);
  Kernel& SetBarCount(int32_t count);  // for tests of hostile counts; the bars stay as they are
  Kernel& SetRequestFlag(uint8_t flag);
  Kernel& SetSysParam(uint16_t value);
  Kernel& SetId(const std::array<uint8_t, 16>& id);
  Kernel& SetSessions(const std::array<int16_t, 8>& minutes);
  Kernel& SetKernelCallback(HostCallback callback);

  // True when every byte outside the fields the library may read is still the host pattern.
  bool HostBytesIntact() const;
  // The whole block, host-only bytes and fields alike.
  std::array<uint8_t, kBlockSize> Snapshot() const { return block; }

 private:
  alignas(16) std::array<uint8_t, kBlockSize> block;
  CalcKernel* record;
  std::vector<BarRecord> bars;
};

}  // namespace qorvex::host
