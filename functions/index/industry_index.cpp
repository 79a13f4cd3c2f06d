// The industry index series: a field of the index of the instrument's industry, which the host
// chooses, matched to the kernel's bars by period bucket. The host may answer with bars of a
// finer period; they share buckets and the latest of each wins. The whole series is computed on
// every call, whatever the mode.
#include "frame/host_request.h"
#include "frame/routines.h"
#include "functions/index/instrument_bars.h"

namespace qorvex {

namespace {

// The request names the instrument itself; the host finds its industry index.
int32_t FetchIndustryIndexBars(const CalcKernel* kernel, std::vector<BarRecord>& bars) {
  return FetchInstrumentBars(kernel, kernel->code, kernel->market, kRequestIndustryIndexBars,
                             bars, nullptr);
}

int IndustryIndexSeries(CalcKernel* kernel, double* out, BarField field) {
  std::vector<BarRecord> bars;
  const int32_t count = FetchIndustryIndexBars(kernel, bars);
  IndexKeyMap(kernel, bars, count, field).WriteTo(kernel, out);
  return 0;
}

}  // namespace

namespace fn {

int HY_INDEXC(CalcKernel* k, double* out) { return IndustryIndexSeries(k, out, BarClose); }
int HY_INDEXH(CalcKernel* k, double* out) { return IndustryIndexSeries(k, out, BarHigh); }
int HY_INDEXL(CalcKernel* k, double* out) { return IndustryIndexSeries(k, out, BarLow); }
int HY_INDEXO(CalcKernel* k, double* out) { return IndustryIndexSeries(k, out, BarOpen); }
int HY_INDEXV(CalcKernel* k, double* out) { return IndustryIndexSeries(k, out, BarVolume); }
int HY_INDEXA(CalcKernel* k, double* out) { return IndustryIndexSeries(k, out, BarAmount); }

// Rows kept for old formulas; they produce no data.
int HY_INDEXADV(CalcKernel*, double*) { return 0; }
int HY_INDEXDEC(CalcKernel*, double*) { return 0; }

}  // namespace fn

}  // namespace qorvex
