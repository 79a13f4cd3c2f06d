/*
 * Builds a kernel record inside a larger patterned block and keeps the bars it points to. The
 * constructor fills the block with the pattern, clears the named fields and then applies defaults
 * through the same setters that callers use. Those setters write by offset into the block, and
 * kFields tells HostBytesIntact which bytes they may change. The order in the constructor matters,
 * as a later pattern fill would wipe the fields.
 */
#include "host/kernel.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace qorvex::host {

BarRecord MakeBar(int64_t dateTime, double open, double high, double low, double close,
                  double volume, double amount) {
  // Value initialization zeroes the members that are not assigned below.
  BarRecord bar{};
  bar.dateTime = dateTime;
  bar.open = open;
  bar.high = high;
  bar.low = low;
  bar.close = close;
  bar.volume = volume;
  bar.amount = amount;
  return bar;
}

// Stops at the shorter list. Date 20240102 becomes 20240102150000000, the date digits followed by
// 15:00:00.000.
std::vector<BarRecord> DailyBars(const std::vector<int64_t>& dates,
                                 const std::vector<double>& closes) {
  std::vector<BarRecord> bars;
  for (size_t i = 0; i < dates.size() && i < closes.size(); ++i) {
    const double c = closes[i];
    bars.push_back(MakeBar(dates[i] * 1000000000LL + 150000000, c, c, c, c));
  }
  return bars;
}

namespace {

// Byte ranges of the record that belong to named fields; everything else is host-only.
struct Field {
  size_t offset, width;
};
// A field that gets a setter must be listed here with its full width; otherwise it starts out as
// pattern bytes and setting it makes HostBytesIntact fail.
constexpr Field kFields[] = {
    {offsetof(CalcKernel, market), 2},        {offsetof(CalcKernel, code), 32},
    {offsetof(CalcKernel, period), 2},        {offsetof(CalcKernel, barCount), 4},
    {offsetof(CalcKernel, requestFlag), 1},   {offsetof(CalcKernel, currentIndex), 4},
    {offsetof(CalcKernel, kernelCallback), 8}, {offsetof(CalcKernel, bars), 8},
    {offsetof(CalcKernel, kernelId), 16},     {offsetof(CalcKernel, sysParam), 2},
    {offsetof(CalcKernel, fullSeries), 1},    {offsetof(CalcKernel, sessionMinutes), 16},
};

// The end of a range is exclusive: a field of width 4 at offset 40 covers bytes 40 to 43.
bool IsFieldByte(size_t offset) {
  for (const Field& f : kFields) {
    if (offset >= f.offset && offset < f.offset + f.width) return true;
  }
  return false;
}

// The type of `value` decides how many bytes are written, so it must match the field: an int put
// into a 2-byte field would also overwrite the next two bytes. Copying bytes works at any
// alignment.
template <typename T>
void Put(CalcKernel* record, size_t offset, const T& value) {
  std::memcpy(reinterpret_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

}  // namespace

Kernel::Kernel(std::vector<BarRecord> initialBars) {
  block.fill(kHostPattern);
  record = reinterpret_cast<CalcKernel*>(block.data());
  for (const Field& f : kFields) std::memset(block.data() + f.offset, 0, f.width);
  SetInstrument(1, "600000");
  SetPeriod(kPeriodDay);
  SetWholeSeries(true);
  SetKernelCallback(&KernelCallback);
  // Trading sessions 09:30-11:30 and 13:00-15:00; the unused pairs stay 0.
  SetSessions({570, 690, 780, 900, 0, 0, 0, 0});
  std::array<uint8_t, 16> id{};
  id[0] = 0x42;
  SetId(id);
  SetBars(std::move(initialBars));
}

// The address is taken after the move, because the record must point into the vector this object
// owns. Adding bars through Bars() may reallocate that vector, so call SetBars again to refresh
// pointer and count.
Kernel& Kernel::SetBars(std::vector<BarRecord> newBars) {
  bars = std::move(newBars);
  Put(record, offsetof(CalcKernel, bars), bars.empty() ? nullptr : bars.data());
  return SetBarCount(static_cast<int32_t>(bars.size()));
}

Kernel& Kernel::SetInstrument(uint16_t market, const std::string& code) {
  Put(record, offsetof(CalcKernel, market), market);
  // At most 31 characters are copied into a zeroed buffer, so the code always ends in NUL and
  // nothing of a longer previous code remains.
  char text[32] = {};
  std::strncpy(text, code.c_str(), sizeof text - 1);
  std::memcpy(block.data() + offsetof(CalcKernel, code), text, sizeof text);
  return *this;
}

Kernel& Kernel::SetPeriod(int16_t period) {
  Put(record, offsetof(CalcKernel, period), period);
  return *this;
}
Kernel& Kernel::SetWholeSeries(bool whole) {
  Put(record, offsetof(CalcKernel, fullSeries), static_cast<int8_t>(whole ? 1 : 0));
  return *this;
}
Kernel& Kernel::SetCurrentIndex(int32_t index) {
  Put(record, offsetof(CalcKernel, currentIndex), index);
  return *this;
}
Kernel& Kernel::SetBarCount(int32_t count) {
  Put(record, offsetof(CalcKernel, barCount), count);
  return *this;
}
Kernel& Kernel::SetRequestFlag(uint8_t flag) {
  Put(record, offsetof(CalcKernel, requestFlag), flag);
  return *this;
}
Kernel& Kernel::SetSysParam(uint16_t value) {
  Put(record, offsetof(CalcKernel, sysParam), value);
  return *this;
}
Kernel& Kernel::SetId(const std::array<uint8_t, 16>& id) {
  std::memcpy(block.data() + offsetof(CalcKernel, kernelId), id.data(), id.size());
  return *this;
}
// Times are minutes after midnight in start and end pairs: 570 is 9 * 60 + 30, or 09:30. Eight
// 2-byte values fill the 16-byte field.
Kernel& Kernel::SetSessions(const std::array<int16_t, 8>& minutes) {
  std::memcpy(block.data() + offsetof(CalcKernel, sessionMinutes), minutes.data(), 16);
  return *this;
}
Kernel& Kernel::SetKernelCallback(HostCallback callback) {
  Put(record, offsetof(CalcKernel, kernelCallback), callback);
  return *this;
}

// Scans the whole block, including the bytes behind the record. Changes to named fields are not
// seen here; comparing snapshots finds those.
bool Kernel::HostBytesIntact() const {
  for (size_t i = 0; i < kBlockSize; ++i) {
    if (!IsFieldByte(i) && block[i] != kHostPattern) return false;
  }
  return true;
}

}  // namespace qorvex::host
