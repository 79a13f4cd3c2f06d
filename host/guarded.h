// Buffers with guard zones on both sides, so a routine that writes outside its area is caught,
// and a canary fill, so "left untouched" can be told from "written".
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QORVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QORVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QORVEX_POISON(p, n) ((void)(p), (void)(n))
#define QORVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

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
    Poison();
  }
  Guarded(const std::vector<T>& values, size_t n) : Guarded(n, T{}) {
    std::copy_n(values.begin(), std::min(values.size(), n), data());
  }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
  ~Guarded() { Unpoison(); }

  T* data() { return storage.data() + kGuardElements; }
  const T* data() const { return storage.data() + kGuardElements; }
  size_t size() const { return count; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  std::vector<T> values() const { return std::vector<T>(data(), data() + count); }

  // True when no byte of either guard zone changed.
  bool GuardsIntact() const {
    Unpoison();
    const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());
    const size_t zone = kGuardElements * sizeof(T);
    const size_t after = (kGuardElements + count) * sizeof(T);
    bool intact = true;
    for (size_t i = 0; i < zone; ++i) {
      intact = intact && bytes[i] == kGuardByte && bytes[after + i] == kGuardByte;
    }
    Poison();
    return intact;
  }

 private:
  // Under AddressSanitizer the guard zones are off limits, so a read past the buffer is caught
  // as well as a write.
  void Poison() const {
    QORVEX_POISON(storage.data(), kGuardElements * sizeof(T));
    QORVEX_POISON(storage.data() + kGuardElements + count, kGuardElements * sizeof(T));
  }
  void Unpoison() const { QORVEX_UNPOISON(storage.data(), storage.size() * sizeof(T)); }

  static constexpr unsigned char kGuardByte = 0xA5;
  size_t count;
  std::vector<T> storage;
};

// Bitwise equality, so NaN payloads and -0 are compared exactly.
inline bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

}  // namespace qorvex::host
