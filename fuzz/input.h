// The fuzzer's input decoder: reads choices from the front of the input, and past its end reads
// zeros, so every input decodes and a short input means ordinary choices. Values and series are
// drawn from recipes: a few input bytes pick the kind and seed a generator, and splices put
// chosen values at chosen bars, so the search can steer a single bar without paying for all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorvex::fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data(data), size(size) {}

  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  bool Exhausted() const { return pos >= size; }

  // A double as a number argument or a field may hold: ordinary, special or any bit pattern.
  double Value();
  // A series of n values.
  void Series(double* out, size_t n);
  // A number argument: one value at every bar as a rule, sometimes varying.
  void Number(double* out, size_t n);
  // 256 bytes of text, terminated or not.
  void Text(char* out);
  // A word the host might answer with as a name (terminated, shorter than `width`).
  void Name(char* out, size_t width);
  // An int32 from the counts and sizes that break code: 0, -1, extremes, or any.
  int32_t Count();

  // What was decoded, written to stderr as it is decoded when asked (a crash loses nothing).
  void Describe(bool on) { describing = on; }
  bool Describing() const { return describing; }
  void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool describing = false;
};

// A small deterministic generator for the bulk of a series.
class Generator {
 public:
  explicit Generator(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }

 private:
  uint64_t state;
};

// Values that break numeric code: NaNs, infinities, zeros of both signs, subnormals, extremes,
// halves that round either way, and the integers where 32-bit conversion wraps.
extern const std::vector<double> kSpecialValues;

}  // namespace qorvex::fuzz
