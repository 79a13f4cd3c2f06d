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
int BookLevel(CalcKernel* k, double* out, const double* level, double (QuoteSnapshot::*side)[10]) {
  if (BarCount(k) == 0) return 0;
  const int l = std::clamp(RoundToInt(FirstElement(level) - 1), 0, 9);
  QuoteSnapshot q;
  FetchKernelSnapshot(k, q);
  return Fill(k, out, (q.*side)[l]);
}

}  // namespace

int ASKPRICE(CalcKernel* k, double* out, const double* n) {
  return BookLevel(k, out, n, &QuoteSnapshot::askPrice);
}
int ASKVOL(CalcKernel* k, double* out, const double* n) {
  return BookLevel(k, out, n, &QuoteSnapshot::askVolume);
}
int BIDPRICE(CalcKernel* k, double* out, const double* n) {
  return BookLevel(k, out, n, &QuoteSnapshot::bidPrice);
}
int BIDVOL(CalcKernel* k, double* out, const double* n) {
  return BookLevel(k, out, n, &QuoteSnapshot::bidVolume);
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
