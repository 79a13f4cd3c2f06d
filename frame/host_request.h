// The stored host callback and the request wrapper every data-asking routine goes through.
#pragma once

#include <cstdint>

#include "frame/kernel.h"

namespace qorvex {

// Request codes of the host callback (K-line requests use the period code instead).
enum HostRequestCode : int16_t {
  kRequestMinuteAverage = 21,
  kRequestIndustryIndexBars = 98,
  kRequestOpening = 99,
  kRequestShareCapital = 103,
  kRequestQuoteSnapshot = 104,
  kRequestInstrumentInfo = 105,
  kRequestRegionBlock = 108,
  kRequestIndustryBlock = 109,
  kRequestConceptBlocks = 110,
  kRequestUserBlocks = 111,
  kRequestCombinationBlocks = 112,
  kRequestMinPriceStep = 116,
  kRequestSettlementPrice = 117,
  kRequestShortSaleVolume = 118,
  kRequestMinutesSinceOpen = 130,
  kRequestBlockMemberCount = 167,
  kRequestPriceSpeed = 304,
  kRequestRpsTable = 310,
  kRequestRpsAverage = 311,
  kRequestBreadthTable = 312,
};

void StoreHostCallback(HostCallback callback);
HostCallback StoredHostCallback();

// Calls the stored callback for the kernel's own instrument; 0 without a callback.
int32_t HostRequest(const CalcKernel* kernel, int16_t request, void* area, int32_t count,
                    void* extra = nullptr);

// The same for a named instrument, as the cross-instrument requests need.
int32_t HostRequestFor(const CalcKernel* kernel, const char* code, uint16_t market,
                       int16_t request, void* area, int32_t count, void* extra = nullptr);

}  // namespace qorvex
