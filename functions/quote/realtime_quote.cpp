// The real-time quote figures of DYNAINFO(n): taken from the quote snapshot, the instrument
// record and small host requests, or computed from them. A figure is one value written at every
// bar in either mode; the numbers without a figure write nothing.
#include <memory>
#include <new>
#include <vector>

#include "frame/host_request.h"
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/index/instrument_bars.h"
#include "functions/quote/quote_snapshot.h"

namespace qorvex::fn {

namespace {

// A figure, or nothing to write. Taken by value: snapshot fields may sit unaligned, so no
// reference to one is ever formed.
struct Figure {
  Figure() = default;
  Figure(double v) : written(true), value(v) {}
  bool written = false;
  double value = 0;
};

// The opening record comes with count 300, so the host gets room for 300 records; only the
// first is read.
constexpr int32_t kOpeningRecords = 300;

double OpeningValue(const CalcKernel* k) {
  const std::unique_ptr<OpeningRecord[]> records(new (std::nothrow)
                                                     OpeningRecord[kOpeningRecords]());
  if (!records) return 0;
  HostRequest(k, kRequestOpening, records.get(), kOpeningRecords);
  return records[0].openingValue;
}

int32_t MinutesSinceOpen(const CalcKernel* k) {
  int32_t minutes = 0;
  HostRequest(k, kRequestMinutesSinceOpen, &minutes, 1);
  return minutes;
}

double PriceSpeed(const CalcKernel* k) {
  double speed = 0;
  HostRequest(k, kRequestPriceSpeed, &speed, 1);
  return speed;
}

InstrumentInfo Info(const CalcKernel* k) {
  InstrumentInfo info;
  FetchInstrumentInfo(k, info);
  return info;
}

// The day's average trade price. Indices take the second bid; other instruments divide amount by
// traded quantity, falling back to the previous close (or, for indices and lettered codes, the
// third ask when there is one). Codes of "18" on market 0 and of "2" on the others take the
// latest price.
double AveragePrice(std::string_view code, uint16_t market, const QuoteSnapshot& q,
                    const InstrumentInfo& info) {
  const unsigned char c0 = code.empty() ? 0 : static_cast<unsigned char>(code[0]);
  double fallback = q.prevClose;
  const int kind = market == 0 ? 1 : c0 < 'A' ? 2 : 3;
  const int mode = IsIndexCode(code, market) ? 1 : c0 >= 'A' && c0 <= 'N' ? 2 : 0;
  if (mode != 0 && q.askPrice[2] > 0.01) fallback = q.askPrice[2];
  double result;
  if (mode == 1) {
    result = 0.01 > q.bidPrice[1] ? fallback : q.bidPrice[1];
  } else if (q.totalVolume != 0 && !(0.001 > q.totalAmount)) {
    result = q.totalAmount / (q.totalVolume * info.volumeUnit);
  } else {
    result = fallback;
  }
  if ((kind == 1 && code.starts_with("18")) || (kind == 2 && c0 == '2')) result = q.lastPrice;
  return result;
}

double BidVolumes(const QuoteSnapshot& q) {
  double s = 0;
  for (int i = 0; i < 10; ++i) s += q.bidVolume[i];
  return s;
}
double AskVolumes(const QuoteSnapshot& q) {
  double s = 0;
  for (int i = 0; i < 10; ++i) s += q.askVolume[i];
  return s;
}

// The figure of number n, or nothing. `index` says the instrument is an index, for the figures
// that have no meaning there.
Figure QuoteFigure(const CalcKernel* k, int n, const QuoteSnapshot& q, bool index) {
  switch (n) {
    case 3: return q.prevClose;
    case 4: return q.todayOpen;
    case 5: return q.dayHigh;
    case 6: return q.dayLow;
    case 7: return q.lastPrice;
    case 8: return q.totalVolume;
    case 9: return q.lastVolume;
    case 10: return q.totalAmount;
    case 11: return AveragePrice(KernelCode(k), k->market, q, Info(k));
    case 12: return q.lastPrice > 0.01 ? q.lastPrice - q.prevClose : 0.0;
    case 13: {
      if (!(q.prevClose > 0.01)) return {};
      const double range = q.dayHigh > 0.01 && q.dayLow > 0.01 ? q.dayHigh - q.dayLow : 0.0;
      return range / q.prevClose;
    }
    case 14: {
      if (!(q.prevClose > 0.01)) return {};
      const double change = q.lastPrice > 0.01 ? q.lastPrice - q.prevClose : 0.0;
      return change / q.prevClose;
    }
    case 15:
    case 100: {
      const InstrumentInfo info = Info(k);
      return OpeningValue(k) * info.volumeUnit;
    }
    case 16:
      if (index) return {};
      return static_cast<double>(Info(k).avgMinuteVolume5);
    case 17: {
      if (index) return {};
      const InstrumentInfo info = Info(k);
      const int32_t minutes = MinutesSinceOpen(k);
      if (minutes == 0 || info.avgMinuteVolume5 == 0) return {};
      return q.totalVolume / minutes / info.avgMinuteVolume5;
    }
    case 20: return q.bidPrice[0];
    case 21: return q.askPrice[0];
    case 22: return q.innerVolume;
    case 23: return q.outerVolume;
    case 24:
      if (index) return {};
      return PriceSpeed(k);
    case 25:
      if (index) return {};
      return k->bars[BarCount(k) - 1].close;
    case 39: {
      const InstrumentInfo info = Info(k);
      if (index || 0.0001 > info.earningsPerShare) return {};
      if (q.lastPrice > 0.0001) return q.lastPrice / info.earningsPerShare;
      if (q.prevClose > 0.0001) return q.prevClose / info.earningsPerShare;
      return {};
    }
    case 49: return q.tradeDirection == 0 || q.tradeDirection == 1 ? q.tradeDirection : 2;
    case 50: return q.tickCount;
    // Unguarded: a zero outer volume gives infinity or NaN, written as it comes.
    case 51:
      if (index) return {};
      return q.innerVolume / q.outerVolume;
    case 57: return q.tickChange;
    case 58: return q.bidVolume[0];
    case 59: return q.askVolume[0];
    case 80: case 81: case 82: case 83: return q.bidPrice[n - 79];
    case 84: case 85: case 86: case 87: return q.bidVolume[n - 83];
    case 88: case 89: case 90: case 91: return q.askVolume[n - 87];
    case 92: case 93: case 94: case 95: return q.askPrice[n - 91];
    // Unguarded like 51: an empty book gives NaN.
    case 101: {
      if (index) return {};
      const double b = BidVolumes(q), a = AskVolumes(q);
      return (b - a) / (b + a);
    }
    case 102:
      if (index) return {};
      return BidVolumes(q) - AskVolumes(q);
    default: return {};
  }
}

// Turnover per bar: volume in lots over the tradable shares, as a percentage figure.
void Turnover(CalcKernel* k, double* out, bool index) {
  const InstrumentInfo info = Info(k);
  if (index || !(info.tradableShares > 1)) return;
  const int n = BarCount(k);
  for (int i = 0; i < n; ++i) out[i] = k->bars[i].volume * 100 / info.tradableShares / 10000;
}

// Both markets' figure: the Shenzhen index's bars written at the bars whose period bucket they
// share, then the Shanghai index's added on.
void MarketBreadth(CalcKernel* k, double* out, BarField field) {
  int32_t flagA = 1, flagB = 1;
  std::vector<BarRecord> a, b;
  const int32_t dA = FetchPeriodBars(k, "399001", 0, a, &flagA);
  const int32_t dB = FetchPeriodBars(k, "000001", 1, b, &flagB);
  IndexKeyMap(k, a, dA, field).WriteTo(k, out);
  IndexKeyMap(k, b, dB, field).AddTo(k, out);
}

int QuoteFigureRoutine(CalcKernel* k, double* out, int n) {
  if (BarCount(k) == 0 || StoredHostCallback() == nullptr) return 0;
  QuoteSnapshot q;
  FetchQuoteSnapshot(k, q);
  const bool index = IsIndexCode(KernelCode(k), k->market);
  switch (n) {
    case 37: Turnover(k, out, index); return 0;
    case 60: MarketBreadth(k, out, BarAdvancing); return 0;
    case 61: MarketBreadth(k, out, BarDeclining); return 0;
    case 62: MarketBreadth(k, out, BarAmount); return 0;
    default: break;
  }
  const Figure figure = QuoteFigure(k, n, q, index);
  if (figure.written) Fill(k, out, figure.value);
  return 0;
}

}  // namespace

// The number is read at the last bar and truncated, so 7.9 selects 7.
int DYNAINFO(CalcKernel* k, double* out, const double* n) {
  const int bars = BarCount(k);
  if (bars == 0) return 0;
  return QuoteFigureRoutine(k, out, TruncateToInt(LastElement(n, bars)));
}

int SELLVOL(CalcKernel* k, double* out) { return QuoteFigureRoutine(k, out, 22); }
int BUYVOL_DYNA(CalcKernel* k, double* out) { return QuoteFigureRoutine(k, out, 23); }

}  // namespace qorvex::fn
