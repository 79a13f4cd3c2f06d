// Buffers that end exactly where an inaccessible page begins, with a canary before them: a read
// or write one byte past the end faults at once, and a write before the start shows in the
// canary (under AddressSanitizer a read there is caught too).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qorvex::fuzz {

class PageGuarded {
 public:
  static constexpr size_t kCanaryBytes = 64;
  static constexpr uint8_t kCanaryByte = 0xC3;

  PageGuarded() = default;
  ~PageGuarded();
  PageGuarded(const PageGuarded&) = delete;
  PageGuarded& operator=(const PageGuarded&) = delete;

  // A buffer of exactly `bytes` bytes whose last byte sits before the guard page; its contents
  // are left as they were. The mapping is kept and reused by the next Place.
  void* Place(size_t bytes);
  bool CanaryIntact() const;

  void* data() const { return start; }
  size_t size() const { return length; }

 private:
  void Map(size_t bytes);
  void Poison() const;
  void Unpoison() const;

  char* base = nullptr;     // first accessible byte
  size_t accessible = 0;    // bytes before the guard page
  char* start = nullptr;
  size_t length = 0;
};

}  // namespace qorvex::fuzz
