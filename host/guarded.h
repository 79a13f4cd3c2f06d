// Buffers with guard zones on both sides, so a routine that writes outside its area is caught,
// and a canary fill, so "left untouched" can be told from "written".
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qorvex::host {

// What an output element holds before the call: finite, and different from InvalidValue.
inline constexpr double kUntouched = -123456789.125;
inline constexpr size_t kGuardElements = 32;

template <typename T>
class Guarded {
 public:
  Guarded(size_t n, T fill) : count(n), storage(n + 2 * kGuardElements) {
    std::memset(storage.data(), kGuardByte, storage.size() * sizeof(T));
    std::fill_n(data(), n, fill);
  }
  Guarded(const std::vector<T>& values, size_t n) : Guarded(n, T{}) {
    std::copy_n(values.begin(), std::min(values.size(), n), data());
  }

  T* data() { return storage.data() + kGuardElements; }
  const T* data() const { return storage.data() + kGuardElements; }
  size_t size() const { return count; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  std::vector<T> values() const { return std::vector<T>(data(), data() + count); }

  // True when no byte of either guard zone changed.
  bool GuardsIntact() const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());
    const size_t zone = kGuardElements * sizeof(T);
    const size_t after = (kGuardElements + count) * sizeof(T);
    for (size_t i = 0; i < zone; ++i) {
      if (bytes[i] != kGuardByte || bytes[after + i] != kGuardByte) return false;
    }
    return true;
  }

 private:
  static constexpr unsigned char kGuardByte = 0xA5;
  size_t count;
  std::vector<T> storage;
};

// Bitwise equality, so NaN payloads and -0 are compared exactly.
inline bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

}  // namespace qorvex::host
