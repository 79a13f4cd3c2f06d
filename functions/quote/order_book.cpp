// The current order book and trade direction from the real-time quote. The quote is one value for
// the whole series, so these write every bar in either mode.
#include <algorithm>

#include "frame/host_request.h"
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/quote/quote_snapshot.h"

namespace qorvex::fn {

namespace {

// Level N of one side of the book: N = 1 is the best level; below 1 reads the best and above 10
// the tenth.
template <typename Side>
int BookLevel(CalcKernel* k, double* out, const double* level, Side side) {
  if (BarCount(k) == 0) return 0;
  const int l = std::clamp(RoundToInt(FirstElement(level) - 1), 0, 9);
  QuoteSnapshot q;
  FetchKernelSnapshot(k, q);
  return Fill(k, out, side(q, l));
}

}  // namespace

int ASKPRICE(CalcKernel* k, double* out, const double* n) {
  return BookLevel(k, out, n, [](const QuoteSnapshot& q, int l) { return q.askPrice[l]; });
}
int ASKVOL(CalcKernel* k, double* out, const double* n) {
  return BookLevel(k, out, n, [](const QuoteSnapshot& q, int l) { return q.askVolume[l]; });
}
int BIDPRICE(CalcKernel* k, double* out, const double* n) {
  return BookLevel(k, out, n, [](const QuoteSnapshot& q, int l) { return q.bidPrice[l]; });
}
int BIDVOL(CalcKernel* k, double* out, const double* n) {
  return BookLevel(k, out, n, [](const QuoteSnapshot& q, int l) { return q.bidVolume[l]; });
}

// Outer volume; the level argument of this row is not read.
int BUYVOL(CalcKernel* k, double* out, const double*) {
  if (BarCount(k) == 0) return 0;
  QuoteSnapshot q;
  FetchKernelSnapshot(k, q);
  return Fill(k, out, q.outerVolume);
}

int ISBUYORDER(CalcKernel* k, double* out) {
  if (BarCount(k) == 0 || StoredHostCallback() == nullptr) return 0;
  QuoteSnapshot q;
  FetchQuoteSnapshot(k, q);
  return Fill(k, out, Truth(q.tradeDirection == 0));
}

}  // namespace qorvex::fn
