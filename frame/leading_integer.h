// The leading decimal integer of a text, as the C runtime's atoi and atol read it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace qorvex {

// Blanks, an optional sign, then digits; anything else ends the number. The magnitude saturates
// at `cap`, so a digit run of any length cannot overflow.
inline int64_t LeadingInteger(std::string_view text, int64_t cap) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = std::min(v * 10 + (text[i] - '0'), cap);
  }
  return negative ? -v : v;
}

}  // namespace qorvex
