/*
 * Each fetch zeroes the caller's record, asks the host for one record and caps the result at 1,
 * letting zero and negative results through. One calls the kernel's own callback directly; the
 * others go through HostRequest.
 */
#include "functions/quote/quote_snapshot.h"

#include <algorithm>

#include "frame/host_request.h"

namespace qorvex {

namespace {

// The host's result, never more than the one record asked for.
int32_t CutToOne(int32_t result) { return std::min(result, int32_t{1}); }

}  // namespace

int32_t FetchKernelSnapshot(const CalcKernel* kernel, QuoteSnapshot& snapshot) {
  std::memset(&snapshot, 0, sizeof snapshot);
  // Tested after the zeroing because BookLevel ignores the result and reads the snapshot
  // regardless.
  if (kernel->kernelCallback == nullptr) return 0;
  return CutToOne(kernel->kernelCallback(kernel->code, kernel->market, kRequestQuoteSnapshot,
                                         &snapshot, 1, 0, 0, 1, nullptr));
}

int32_t FetchQuoteSnapshot(const CalcKernel* kernel, QuoteSnapshot& snapshot) {
  std::memset(&snapshot, 0, sizeof snapshot);
  return CutToOne(HostRequest(kernel, kRequestQuoteSnapshot, &snapshot, 1));
}

int32_t FetchInstrumentInfo(const CalcKernel* kernel, InstrumentInfo& info) {
  std::memset(&info, 0, sizeof info);
  return CutToOne(HostRequest(kernel, kRequestInstrumentInfo, &info, 1));
}

}  // namespace qorvex
