// How a table shows a number column: whole numbers (signals, counts, volumes) with no decimals,
// anything else with three, rounded as printf rounds. The tool's output lines and its screen
// rows both follow this rule; the writer is inline so that a table's cells are formed without
// a call per cell.
#pragma once

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ranges>
#include <string>

namespace qorvex::output {

// True where a column holding v needs its three decimals; invalid values show as "-" either way.
inline bool NeedsDecimals(double v) {
  return std::isfinite(v) && (std::fabs(v) >= 1e15 || v != std::trunc(v));
}

// Decimals of a column of these values: 0 or 3.
template <std::ranges::input_range Values>
int ColumnDecimals(Values&& values) {
  return std::ranges::any_of(values, NeedsDecimals) ? 3 : 0;
}

namespace detail {

// Digits of x, for x up to 2^64 − 1.
inline int DigitCount(uint64_t x) {
  static constexpr std::array<uint64_t, 20> kPowers = [] {
    std::array<uint64_t, 20> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  const int t = (std::bit_width(x | 1) * 1233) >> 12;  // about log10
  return t + ((x | 1) >= kPowers[t]);
}

// Two digits at a time, from the end.
inline char* WriteUnsigned(char* p, uint64_t x) {
  static constexpr std::array<char, 200> kPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  char* const end = p + DigitCount(x);
  char* q = end;
  for (; x >= 100; x /= 100) {
    q -= 2;
    std::memcpy(q, &kPairs[2 * (x % 100)], 2);
  }
  if (x >= 10) {
    std::memcpy(q - 2, &kPairs[2 * x], 2);
  } else {
    q[-1] = static_cast<char>('0' + x);
  }
  return end;
}

// A table number as printf rounds it to `decimals` (0 or 3) places, half to even on the exact
// binary value, as an integer count of the last place: false where that is left to fmt. Below
// 2^42, v × 1000 is exactly p + e with e from a fused multiply-add, so a tie or a near-tie in
// p is decided by e.
inline bool RoundedPlaces(double a, int decimals, uint64_t& places) {
  if (decimals == 0 && a < 0x1p53 && a == std::trunc(a)) {
    places = static_cast<uint64_t>(a);
    return true;
  }
  if (decimals != 3 || !(a < 0x1p42)) return false;
  const double p = a * 1000, e = std::fma(a, 1000, -p);
  double r = (p + 0x1p52) - 0x1p52;  // to the nearest integer, ties to even, as p < 2^52
  const double t = p - r;            // exact
  if (t == 0.5 && e > 0) r += 1;
  if (t == -0.5 && e < 0) r -= 1;
  places = static_cast<uint64_t>(r);
  return true;
}

}  // namespace detail

// Characters of the finite v shown with `decimals` (0 or 3) places.
inline size_t FixedLength(double v, int decimals) {
  uint64_t places;
  if (!detail::RoundedPlaces(std::fabs(v), decimals, places)) {
    return fmt::formatted_size(FMT_COMPILE("{:.{}f}"), v, decimals);
  }
  const uint64_t whole = decimals == 0 ? places : places / 1000;
  return std::signbit(v) + static_cast<size_t>(detail::DigitCount(whole)) + (decimals == 0 ? 0 : 4);
}

// The finite v right-aligned in `width` (at least its length) columns at p; returns the end.
inline char* WriteFixed(char* p, double v, int decimals, size_t width) {
  uint64_t places;
  if (!detail::RoundedPlaces(std::fabs(v), decimals, places)) {
    const auto text = fmt::format(FMT_COMPILE("{:.{}f}"), v, decimals);
    p = std::fill_n(p, width - text.size(), ' ');
    return std::copy(text.begin(), text.end(), p);
  }
  const uint64_t whole = decimals == 0 ? places : places / 1000;
  const size_t digits = static_cast<size_t>(detail::DigitCount(whole));
  p = std::fill_n(p, width - (std::signbit(v) + digits + (decimals == 0 ? 0 : 4)), ' ');
  if (std::signbit(v)) *p++ = '-';
  p = detail::WriteUnsigned(p, whole);
  if (decimals == 0) return p;
  const auto part = static_cast<unsigned>(places % 1000);
  p[0] = '.';
  p[1] = static_cast<char>('0' + part / 100);
  p[2] = static_cast<char>('0' + part / 10 % 10);
  p[3] = static_cast<char>('0' + part % 10);
  return p + 4;
}

// The finite v as a cell shows it, unpadded.
inline std::string TableNumber(double v, int decimals) {
  std::string text(FixedLength(v, decimals), ' ');
  WriteFixed(text.data(), v, decimals, text.size());
  return text;
}

}  // namespace qorvex::output
