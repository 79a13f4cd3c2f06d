// Reading text arguments and writing text results within their 256-byte buffers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace qorvex {

inline constexpr size_t kTextBuffer = 256;
inline constexpr size_t kMaxTextLength = kTextBuffer - 1;

// A text argument up to its terminator, never past its 256 bytes.
inline std::string_view ArgumentText(const char* text) {
  return std::string_view(text, strnlen(text, kTextBuffer));
}

// A text of at most 255 bytes, built by appending; what does not fit is cut.
class BoundedText {
 public:
  BoundedText& Append(std::string_view s) {
    const size_t n = std::min(s.size(), kMaxTextLength - length);
    std::memcpy(bytes + length, s.data(), n);
    length += n;
    return *this;
  }
  bool Empty() const { return length == 0; }
  std::string_view View() const { return std::string_view(bytes, length); }

 private:
  char bytes[kTextBuffer];
  size_t length = 0;
};

// Writes the text, cut to 255 bytes, and its terminator into a 256-byte result; the bytes after
// the terminator keep what they held.
inline int PutText(char* out, std::string_view text) {
  const size_t n = std::min(text.size(), kMaxTextLength);
  std::memmove(out, text.data(), n);  // the text may be read from the output itself
  out[n] = '\0';
  return 0;
}

}  // namespace qorvex
