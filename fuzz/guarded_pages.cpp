/*
 * Places each buffer flush against a PROT_NONE page and rewrites a canary just below it. Place
 * maps again only when buffer and canary outgrow the kept mapping; CanaryIntact then checks those
 * bytes and needs an earlier Place.
 */
#include "fuzz/guarded_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define QORVEX_FUZZ_ASAN 1
#endif
#endif

namespace qorvex::fuzz {

namespace {
size_t PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}
}  // namespace

PageGuarded::~PageGuarded() {
  if (base == nullptr) return;
  // Poison left in the shadow would outlive munmap and taint whatever is mapped at these addresses
  // next.
  Unpoison();
  munmap(base, accessible + PageSize());
}

void PageGuarded::Map(size_t bytes) {
  if (base != nullptr) {
    Unpoison();
    munmap(base, accessible + PageSize());
  }
  const size_t page = PageSize();
  // Rounds up to whole pages with room for the canary: with 4096-byte pages, 4096 bytes need 4160
  // and get 8192.
  accessible = (bytes + kCanaryBytes + page - 1) / page * page;
  void* mapping = mmap(nullptr, accessible + page, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) std::abort();
  base = static_cast<char*>(mapping);
  if (mprotect(base + accessible, page, PROT_NONE) != 0) std::abort();
}

void* PageGuarded::Place(size_t bytes) {
  if (base == nullptr || bytes + kCanaryBytes > accessible) Map(bytes);
  Unpoison();
  // The end is page-aligned, so the start is 8-byte aligned only when `bytes` is a multiple of 8.
  start = base + accessible - bytes;
  length = bytes;
  std::memset(start - kCanaryBytes, kCanaryByte, kCanaryBytes);
  Poison();
  return start;
}

bool PageGuarded::CanaryIntact() const {
  // The check reads the canary itself, which AddressSanitizer would report while it is poisoned.
  Unpoison();
  bool intact = true;
  const char* canary = start - kCanaryBytes;
  for (size_t i = 0; i < kCanaryBytes; ++i) intact = intact && uint8_t(canary[i]) == kCanaryByte;
  Poison();
  return intact;
}

#if defined(QORVEX_FUZZ_ASAN)
void PageGuarded::Poison() const { ASAN_POISON_MEMORY_REGION(start - kCanaryBytes, kCanaryBytes); }
void PageGuarded::Unpoison() const { ASAN_UNPOISON_MEMORY_REGION(base, accessible); }
#else
void PageGuarded::Poison() const {}
void PageGuarded::Unpoison() const {}
#endif

}  // namespace qorvex::fuzz
