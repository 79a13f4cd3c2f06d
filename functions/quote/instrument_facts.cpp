// Facts about the instrument itself rather than its bar history: host-supplied per-bar series,
// the intraday average price, limit prices, turnover, and what its market and code say.
#include <algorithm>
#include <memory>
#include <new>

#include "frame/host_request.h"
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/cost/cost_model.h"
#include "functions/quote/quote_snapshot.h"

namespace qorvex::fn {

namespace {

// The host writes the series straight into the output; the routine writes nothing itself.
int HostSeries(CalcKernel* k, double* out, int16_t request) {
  const int n = BarCount(k);
  if (n > 0) HostRequest(k, request, out, n);
  return 0;
}

// X moved by the rate R[0] in direction `sign`; bars where X or the rate is NaN stay untouched.
int LimitPrice(CalcKernel* k, double* out, const double* x, const double* r, double sign) {
  if (BarCount(k) == 0) return 0;
  const double rate = FirstElement(r);
  if (IsNaN(rate)) return 0;
  const BarSpan bars = ComputedBars(k);
  for (int i = bars.first; i <= bars.last; ++i) {
    if (!IsNaN(x[i])) out[i] = x[i] * (1 + sign * rate);
  }
  return 0;
}

constexpr int kTradingMinutes = 1500;

}  // namespace

int MINDIFF(CalcKernel* k, double* out) { return HostSeries(k, out, kRequestMinPriceStep); }
int QHJSJ(CalcKernel* k, double* out) { return HostSeries(k, out, kRequestSettlementPrice); }
int HKSHORTVOL(CalcKernel* k, double* out) { return HostSeries(k, out, kRequestShortSaleVolume); }

// The average price of each minute of the trading day, bar i taking minute i; bars past the
// host's minute table stay untouched.
int ZSTJJ(CalcKernel* k, double* out) {
  if (BarCount(k) == 0 || StoredHostCallback() == nullptr) return 0;
  const std::unique_ptr<MinuteAverageRecord[]> minutes(
      new (std::nothrow) MinuteAverageRecord[kTradingMinutes]());
  if (!minutes) return 0;
  HostRequest(k, kRequestMinuteAverage, minutes.get(), kTradingMinutes);
  const int n = std::min(BarCount(k), kTradingMinutes);
  for (int i = 0; i < n; ++i) out[i] = minutes[i].averagePrice;
  return 0;
}

int ZTPRICE(CalcKernel* k, double* out, const double* x, const double* r) {
  return LimitPrice(k, out, x, r, 1);
}
int DTPRICE(CalcKernel* k, double* out, const double* x, const double* r) {
  return LimitPrice(k, out, x, r, -1);
}

// Turnover: each bar's volume over the tradable shares at its date, a zero count dividing as is.
int SYS_ER(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  for (int i = 0; i < n; ++i) out[i] = k->bars[i].volume / shares[i].floatShares;
  return 0;
}

// Lots of 10 for the bond-like security types, 100 for the rest.
int VOLUNIT(CalcKernel* k, double* out) {
  switch (SecurityType(k->market, KernelCode(k))) {
    case 2: case 3: case 4: case 5: case 11: case 12: case 13: case 15:
      return Fill(k, out, 10.0);
    default:
      return Fill(k, out, 100.0);
  }
}

// 0 index (block indices included), 1 A share, 2 B share, 3 fund, 4 any other kind.
int STKTYPE(CalcKernel* k, double* out) {
  const std::string_view code = KernelCode(k);
  if (IsIndexCode(code, k->market)) return Fill(k, out, 0.0);
  switch (SecurityType(k->market, code)) {
    case 0: case 10: return Fill(k, out, 1.0);
    case 7: case 17: return Fill(k, out, 2.0);
    case 6: case 16: return Fill(k, out, 3.0);
    default: return Fill(k, out, 4.0);
  }
}

}  // namespace qorvex::fn
