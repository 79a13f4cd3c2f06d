// Drawing and annotation rows draw nothing here: each copies its evaluated arguments into the
// destinations the host supplies, by its own copy codes ('0' one double, '1' a 256-byte text,
// '2' a whole series). RGB packs a colour.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

constexpr size_t kTextBytes = 256;
constexpr size_t kMaxItems = 50;

// Copies item i by codes[i]. A null source or destination skips its item only, so a missing
// argument never shifts the ones after it. With no bars no series element exists, so only texts
// are copied.
int CopyArguments(void* const* ins, void* const* outs, std::string_view codes, int barCount) {
  if (ins == nullptr || outs == nullptr) return 0;
  const size_t bars = barCount > 0 ? static_cast<size_t>(barCount) : 0;
  for (size_t i = 0; i < codes.size() && i < kMaxItems; ++i) {
    const void* from = ins[i];
    void* to = outs[i];
    if (from == nullptr || to == nullptr) continue;
    switch (codes[i]) {
      case '0':
        if (bars > 0) std::memcpy(to, from, sizeof(double));
        break;
      case '1': {
        // Zero-filled after the terminator; a source of 256 bytes or more fills all of it.
        const auto* text = static_cast<const char*>(from);
        const size_t length = strnlen(text, kTextBytes);
        std::memcpy(to, text, length);
        std::memset(static_cast<char*>(to) + length, 0, kTextBytes - length);
        break;
      }
      case '2':
        if (bars > 0) std::memcpy(to, from, bars * sizeof(double));
        break;
      default:
        break;
    }
  }
  return 0;
}

// Fifteen (condition, colour) pairs after the leading series.
constexpr std::string_view kRegionCodes = "22202020202020202020202020202020";
constexpr std::string_view kPartLineCodes = "2202020202020202020202020202020";
static_assert(kRegionCodes.size() == 32 && kPartLineCodes.size() == 31);

}  // namespace

#define COPY_ROUTINE(name, codes)                                    \
  int name(CalcKernel* k, void* const* outs, void* const* ins) {     \
    return CopyArguments(ins, outs, codes, k->barCount);             \
  }

COPY_ROUTINE(PLOYLINE, "22")
COPY_ROUTINE(DRAWLINE, "22222")
COPY_ROUTINE(DRAWKLINE, "2222")
COPY_ROUTINE(DRAWNUMBER, "2222")
COPY_ROUTINE(DRAWNUMBER_FIX, "20002")
COPY_ROUTINE(DRAWTEXTEX, "20001")
COPY_ROUTINE(DRAWTEXT, "221")
COPY_ROUTINE(DRAWTEXT_FIX, "20001")
COPY_ROUTINE(DRAWBMP, "221")
COPY_ROUTINE(DRAWBAND, "2020")
COPY_ROUTINE(DRAWTEXTABS, "001")  // the position is one number even where a series is given
COPY_ROUTINE(DRAWTEXTREL, "001")
COPY_ROUTINE(FILLRGN, kRegionCodes)  // omitted pairs arrive as null entries
COPY_ROUTINE(FILLBACK, "22211")
COPY_ROUTINE(FILLALLBACK, "222")
COPY_ROUTINE(PARTLINE, kPartLineCodes)
COPY_ROUTINE(DRAWGBK, "222212")
COPY_ROUTINE(DRAWSL, "22222")
COPY_ROUTINE(STICKLINE, "22222")
COPY_ROUTINE(STICKLINE3D, "22222")
COPY_ROUTINE(STICKLINE3DEX, "222221")
COPY_ROUTINE(DRAWOX, "2222")
COPY_ROUTINE(STRIP, "000")
COPY_ROUTINE(DRAWRECTREL, "00000")
COPY_ROUTINE(EXPLAIN, "21")
COPY_ROUTINE(EXPLAINEX, "21222")
COPY_ROUTINE(EXPLAINICON, "22")

#undef COPY_ROUTINE

// Three or four leading destinations select the short or the long form; fewer copy nothing.
// The destination array holds the row's four items and no terminator, so no fifth entry is read.
int DRAWICON(CalcKernel* k, void* const* outs, void* const* ins) {
  if (outs == nullptr) return 0;
  size_t given = 0;
  while (given < 4 && outs[given] != nullptr) ++given;
  if (given == 3) return CopyArguments(ins, outs, "222", k->barCount);
  if (given == 4) return CopyArguments(ins, outs, "2222", k->barCount);
  return 0;
}

// Red in the most significant byte; components wrap in unsigned 32-bit arithmetic.
int RGB(CalcKernel* k, double* out, const double* r, const double* g, const double* b) {
  if (BarCount(k) == 0) return 0;
  const uint32_t c = (static_cast<uint32_t>(RoundToInt(r[0])) * 256u +
                      static_cast<uint32_t>(RoundToInt(g[0]))) * 256u +
                     static_cast<uint32_t>(RoundToInt(b[0]));
  return Fill(k, out, static_cast<double>(c));
}

}  // namespace qorvex::fn
