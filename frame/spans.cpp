// Writing a fast path's finished span to the output, at the width the processor offers: each
// function is built for AVX2 as well and chosen at load time. A quotient is the same IEEE
// division whichever width computes it.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "frame/fast_paths.h"

#pragma GCC diagnostic ignored "-Wpsabi"  // vectors stay inside these functions

namespace qorvex {

namespace {

typedef double Quad __attribute__((vector_size(32)));

// Streaming stores need 16-byte alignment; the head up to it is stored as usual.
[[gnu::always_inline]] inline int64_t StreamHead(const double* out, int64_t n) {
  int64_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) ++i;
  return i;
}

template <bool kStream, typename Map>
[[gnu::always_inline]] inline void Write(double* out, const double* v, int64_t n, Map map) {
  int64_t i = 0;
  if (kStream) {
    for (const int64_t head = StreamHead(out, n); i < head; ++i) out[i] = map(v[i]);
  }
  for (; i + 4 <= n; i += 4) {
    Quad q;
    std::memcpy(&q, v + i, sizeof q);
    q = map(q);
    if (kStream) {
      __m128d low, high;
      std::memcpy(&low, &q, sizeof low);
      std::memcpy(&high, reinterpret_cast<const char*>(&q) + sizeof low, sizeof high);
      _mm_stream_pd(out + i, low);
      _mm_stream_pd(out + i + 2, high);
    } else {
      std::memcpy(out + i, &q, sizeof q);
    }
  }
  for (; i < n; ++i) out[i] = map(v[i]);
  // Streamed lines are ordered before any later store, so a host that hands the output to
  // another thread sees all of it.
  if (kStream) _mm_sfence();
}

}  // namespace

__attribute__((target_clones("avx2", "default"))) void WriteSpan(double* out, const double* v,
                                                                  int64_t n, bool stream) {
  const auto same = [](auto e) __attribute__((always_inline)) { return e; };
  if (stream) Write<true>(out, v, n, same);
  else Write<false>(out, v, n, same);
}

__attribute__((target_clones("avx2", "default"))) void WriteScaledSpan(double* out,
                                                                        const double* v, int64_t n,
                                                                        double times, double by,
                                                                        bool stream) {
  const auto scaled = [times, by](auto e) __attribute__((always_inline)) { return e * times / by; };
  if (stream) Write<true>(out, v, n, scaled);
  else Write<false>(out, v, n, scaled);
}

}  // namespace qorvex
