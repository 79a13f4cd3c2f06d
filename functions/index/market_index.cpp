// The market index series: a field of the instrument's market index, matched to the kernel's
// bars by period bucket. The whole series is computed on every call, whatever the mode.
#include <cstring>
#include <optional>

#include "frame/routines.h"
#include "functions/index/instrument_bars.h"

namespace qorvex {

namespace {

struct MarketIndex {
  const char* code;
  uint16_t market;
  bool flagged;  // the two exchanges' indices are asked with a pointer to the integer 1
};

// The index of the kernel's market; none for a market without one.
std::optional<MarketIndex> MarketIndexOf(const CalcKernel* kernel) {
  switch (static_cast<int16_t>(kernel->market)) {
    case 0: {
      // Growth-board codes begin with 300 or 301; strncmp stops at a shorter code's terminator.
      const bool growth = std::strncmp(kernel->code, "300", 3) == 0 ||
                          std::strncmp(kernel->code, "301", 3) == 0;
      return MarketIndex{growth ? "399006" : "399001", 0, true};
    }
    case 1: return MarketIndex{"000001", 1, true};
    case 7: return MarketIndex{"XBSI", 7, false};
    case 12: return MarketIndex{"HXZS", 12, false};
    default: return std::nullopt;
  }
}

int MarketIndexSeries(CalcKernel* kernel, double* out, BarField field) {
  const std::optional<MarketIndex> index = MarketIndexOf(kernel);
  if (!index) return 0;
  int32_t flag = 1;
  std::vector<BarRecord> bars;
  const int32_t count = FetchPeriodBars(kernel, index->code, index->market, bars,
                                        index->flagged ? &flag : nullptr);
  IndexKeyMap(kernel, bars, count, field).WriteTo(kernel, out);
  return 0;
}

}  // namespace

namespace fn {

int INDEXC(CalcKernel* k, double* out) { return MarketIndexSeries(k, out, BarClose); }
int INDEXH(CalcKernel* k, double* out) { return MarketIndexSeries(k, out, BarHigh); }
int INDEXL(CalcKernel* k, double* out) { return MarketIndexSeries(k, out, BarLow); }
int INDEXO(CalcKernel* k, double* out) { return MarketIndexSeries(k, out, BarOpen); }
int INDEXV(CalcKernel* k, double* out) { return MarketIndexSeries(k, out, BarVolume); }
int INDEXA(CalcKernel* k, double* out) { return MarketIndexSeries(k, out, BarAmount); }
int INDEXADV(CalcKernel* k, double* out) { return MarketIndexSeries(k, out, BarAdvancing); }
int INDEXDEC(CalcKernel* k, double* out) { return MarketIndexSeries(k, out, BarDeclining); }

// Rows kept for old formulas; they produce no data.
int INDEXDPD(CalcKernel*, double*) { return 0; }
int DPTZ1(CalcKernel*, double*) { return 0; }
int DPTZ2(CalcKernel*, double*) { return 0; }
int DPTZ3(CalcKernel*, double*) { return 0; }
int DPTZ4(CalcKernel*, double*) { return 0; }

}  // namespace fn

}  // namespace qorvex
