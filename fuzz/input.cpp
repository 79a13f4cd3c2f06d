/*
 * Decodes raw fuzz bytes into numbers, series, text, names and counts. Everything is built on
 * Byte, which moves one shared read position, so the order of calls decides what each byte means.
 * Selector bytes split their range between ordinary and hostile results. Bulk data comes from a
 * Generator seeded by the input, so long series cost few bytes and repeat exactly.
 */
#include "fuzz/input.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "frame/numeric.h"

namespace qorvex::fuzz {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

// Value and Series pick from this list by index, so adding or reordering entries changes what
// existing inputs decode to. 4294967303 is 2^32 + 7, which becomes 7 if cut to 32 bits.
const std::vector<double> kSpecialValues = {
    InvalidValue, -InvalidValue, std::bit_cast<double>(0x7FF4000000000001ULL),  // signalling NaN
    kInf, -kInf, 0.0, -0.0, 5e-324, -5e-324, DBL_MIN, DBL_MIN / 2, DBL_MAX, -DBL_MAX, 1e300,
    -1e300, 1e-300, 0.5, 1.5, 2.5, -0.5, -2.5, 0.49, 7.9, -1, 1, 2, 3, 5, 10, 20, 100, 1e9, -1e9,
    2147483647.0, -2147483648.0, 2147483648.0, 4294967296.0, 4294967303.0, 0x1p52, 0x1p53 + 2,
    1e18, -1e18, 19901219, 20240229, 99991231, 235959};

uint16_t Input::U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
uint32_t Input::U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
uint64_t Input::U64() { return U32() | static_cast<uint64_t>(U32()) << 32; }

void Input::Note(const char* format, ...) {
  if (!describing) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

double Input::Value() {
  // A zero byte, as past the input's end, gives an ordinary period.
  const uint8_t choice = Byte();
  const size_t special = kSpecialValues.size();
  // Byte 0 gives 5, byte 58 gives 63, and bytes 59 to 63 wrap round to 0 to 4.
  if (choice < 64) return (choice + 5) % 64;                            // small counts and periods
  if (choice < 64 + special) return kSpecialValues[choice - 64];
  // The ranges shift with the list's length. With its 46 values, bytes 64 to 109 pick a special,
  // 110 to 141 give 0.5 to 31.5, and 142 to 249 read a 16-bit integer.
  if (choice < 96 + special) return (choice - special - 64) + 0.5;      // halves
  if (choice < 250) return static_cast<double>(static_cast<int16_t>(U16()));
  if (choice < 253) return static_cast<double>(static_cast<int32_t>(U32()));
  return std::bit_cast<double>(U64());
}

void Input::Series(double* out, size_t n) {
  const uint8_t kind = Byte();
  const uint8_t hostile = Byte();  // out of 256: how often a bar holds a special value
  Generator g(U32());
  const double base = kind & 0x10 ? 1000 : kind & 0x20 ? 0.01 : 10;
  double price = base;
  for (size_t i = 0; i < n; ++i) {
    double x;
    switch (kind % 6) {
      case 0:  // a price walk with daily moves of up to 2%, as stocks move
        // The floor, a thousandth of the base, keeps a long falling walk from shrinking towards
        // zero.
        price = std::max(base * 1e-3, price * (0.98 + 0.04 * g.Unit()));
        x = price;
        break;
      case 1: x = kSpecialValues[g.Next() % kSpecialValues.size()]; break;
      case 2: x = std::bit_cast<double>(g.Next()); break;
      // `hostile` doubles as the range here and as the ramp's length below. The added 2 and 1 keep
      // both divisors above zero.
      case 3: x = static_cast<double>(g.Next() % (hostile + 2)); break;  // small integers
      case 4: x = (g.Next() & 1) ? 1.0 : 0.0; break;                      // a condition
      default: x = static_cast<double>(i % (hostile + 1)); break;         // a ramp
    }
    // The rate is a quarter of `hostile`: 255 replaces about 63 bars in 256, and below 4 none.
    // Kind 1 is already all specials.
    if (kind % 6 != 1 && (g.Next() & 0xFF) < hostile / 4) {
      x = kSpecialValues[g.Next() % kSpecialValues.size()];
    }
    out[i] = x;
  }
  // Splices: chosen values at chosen bars.
  const uint8_t splices = Byte() % 8;
  for (uint8_t s = 0; s < splices; ++s) {
    const uint16_t at = U16();
    const double v = Value();
    // Position and value are read even when the series is empty, so the bytes that follow decode
    // alike for any n; the test only guards the modulo.
    if (n > 0) out[at % n] = v;
  }
  Note("series kind %u hostile %u splices %u; ", kind, hostile, splices);
}

void Input::Number(double* out, size_t n) {
  const uint8_t mode = Byte() % 4;
  if (mode == 3) {
    Series(out, n);
    return;
  }
  const double v = Value();
  for (size_t i = 0; i < n; ++i) out[i] = v;
  if (mode == 2) {  // constant but for one bar
    const uint16_t at = U16();
    const double other = Value();
    if (n > 0) out[at % n] = other;
  }
  Note("number %.17g%s; ", v, mode == 2 ? " with one bar changed" : "");
}

// `out` must hold 256 bytes; all of them are cleared first, which terminates the fixed words.
void Input::Text(char* out) {
  static const char* const kWords[] = {"ST", "", "银行", "A", "600000", "%s%n%s%n", "-12abc",
                                       "2365.02", "上海 B", "000001", "1e400", "  7 ", "\xff\xfe"};
  const uint8_t mode = Byte();
  std::memset(out, 0, 256);
  switch (mode % 4) {
    case 0: {
      const char* word = kWords[(mode / 4) % std::size(kWords)];
      std::memcpy(out, word, std::strlen(word));
      Note("text '%s'; ", word);
      return;
    }
    case 1: {  // input bytes, terminated within the 256
      // One byte gives at most 255, so the last of the cleared 256 bytes stays a terminator.
      const size_t length = Byte();
      for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>(Byte());
      Note("text of %zu input bytes; ", length);
      return;
    }
    case 2: {  // no terminator anywhere
      Generator g(U32());
      // Covers '!' to '~', printable characters that can never be NUL.
      for (size_t i = 0; i < 256; ++i) out[i] = static_cast<char>('!' + g.Next() % 94);
      Note("unterminated text; ");
      return;
    }
    default: {  // any bytes, a terminator wherever one falls
      Generator g(U32());
      for (size_t i = 0; i < 256; ++i) out[i] = static_cast<char>(g.Next());
      Note("random text bytes; ");
      return;
    }
  }
}

// `width` must be at least 1: the last byte is kept as the terminator. A longer name is cut by
// bytes, which may split a multibyte character.
void Input::Name(char* out, size_t width) {
  static const char* const kNames[] = {"银行", "ST浦发", "A", "", "%s%n", "880001", "上证指数"};
  std::memset(out, 0, width);
  const uint8_t choice = Byte();
  if (choice % 8 == 7) {
    std::memset(out, 'n', width - 1);  // as long as the field allows
    return;
  }
  const char* name = kNames[choice % std::size(kNames)];
  std::memcpy(out, name, std::min(std::strlen(name), width - 1));
}

int32_t Input::Count() {
  constexpr int32_t kCounts[] = {0, 1, 2, 3, 7, 100, 240, 500, -1, -3,
                                 std::numeric_limits<int32_t>::max(),
                                 std::numeric_limits<int32_t>::min()};
  const uint8_t choice = Byte();
  if (choice < std::size(kCounts)) return kCounts[choice];
  // Bytes 12 to 199 become 0 to 187, following on from the 12 table entries.
  if (choice < 200) return choice - static_cast<int32_t>(std::size(kCounts));
  return static_cast<int32_t>(U32());
}

}  // namespace qorvex::fuzz
