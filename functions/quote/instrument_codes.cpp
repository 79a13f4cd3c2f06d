// What an instrument's market and code say about it: index or not, security type, board.
#include <algorithm>

#include "frame/leading_integer.h"
#include "functions/quote/quote_snapshot.h"

namespace qorvex {

namespace {

// The code's leading decimal number, saturated far beyond any bound it is compared with.
int64_t LeadingNumber(std::string_view code) {
  return LeadingInteger(code, 1'000'000'000'000'000LL);
}

// Character i of the code as a byte, NUL past its end.
unsigned char At(std::string_view code, size_t i) {
  // The NUL matches no digit or letter test, so a short code drops to the later cases instead of
  // reading out of bounds.
  return i < code.size() ? static_cast<unsigned char>(code[i]) : 0;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Market 1 adds its own ranges and prefixes, other markets the prefix 399; a code that matches
// none of these still gets the shared ranges at the end.
bool IsIndexCode(std::string_view code, uint16_t market) {
  const int64_t v = LeadingNumber(code);
  if (market == 1) {
    // "000300" reads as 300 and is an index; 999000 itself is not.
    if (v > 999000 || v <= 999) return true;
    if (code.starts_with("777") || code.starts_with("778") || code.starts_with("779")) return true;
  } else if (code.starts_with("399")) {
    return true;
  }
  // Both bounds are exclusive: 880000 to 884999 and 990000 to 993999, on every market.
  return (v > 879999 && v < 885000) || (v > 989999 && v < 994000);
}

int SecurityType(uint16_t market, std::string_view code) {
  const unsigned char c0 = At(code, 0), c1 = At(code, 1);
  if (market == 0) {
    switch (c0) {
      case '0':
        if (c1 == '0') return 0;
        return c1 == '3' || c1 == '8' ? 1 : 9;
      case '1':
        // The second digit picks the type in sequence, so "12" gives 2 + 2 = 4.
        if (c1 >= '0' && c1 <= '3') return 2 + (c1 - '0');
        return c1 == '7' || c1 == '8' ? 6 : 9;
      case '2': return 7;
      case '3': return c1 != '9' ? 8 : 9;
      default: return 9;
    }
  }
  if (market == 1) {
    switch (c0) {
      // Compared as a number: "000016" gives 18, "000300" gives 12.
      case '0': return LeadingNumber(code) <= 30 ? 18 : 12;
      case '1': return 13;
      case '2': return 15;
      case '5': return 16;
      case '6': return 10;
      case '7':
        if (c1 == '5' || c1 == '7') return 12;
        return c1 == '0' ? 11 : 18;
      // "990001" gives 17 like "900901", so STKTYPE must ask IsIndexCode first or it would report
      // such an index as a B share.
      case '9': return LeadingNumber(code) < 999000 ? 17 : 18;
      default: return 18;
    }
  }
  return 18;
}

std::string_view BoardName(uint16_t market, std::string_view code) {
  const unsigned char c0 = At(code, 0), c1 = At(code, 1), c2 = At(code, 2);
  if (market == 0) {
    if (c0 == '0' && c1 == '0') {
      if (c2 == '2') return "中小企业板";
      if (c2 == '0' || c2 == '1') return "上证Ａ股";
    }
    if (c0 == '2') return "上证B股";
    if (code.starts_with("399")) return "指数";
    if (code.starts_with("300")) return "创业板";
    return {};
  }
  if (market == 1) {
    if (code.starts_with("000")) return "指数";
    if (c0 == '6') return "上海A股";
    if (c0 == '8' && c1 == '8' && IsDigit(c2)) return "板块指数";
    if (code.starts_with("900")) return "上海B股";
    // "900" has already returned, so this takes "901" to "999".
    if (c0 == '9' && (c1 > '0' || c2 > '0')) return "板块指数";
    if (c0 != '0' && c0 != '6' && c0 != '8' && c0 != '9') return "板块指数";
  }
  return {};
}

}  // namespace qorvex
