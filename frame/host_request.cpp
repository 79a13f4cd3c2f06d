/*
 * Holds the library's one host callback and sends requests through it, adding the kernel's flag
 * and, by default, its code and market. The callback must be stored before the first request,
 * because until then requests return 0.
 */
#include "frame/host_request.h"

namespace qorvex {

namespace {
HostCallback storedCallback = nullptr;
}

void StoreHostCallback(HostCallback callback) { storedCallback = callback; }

HostCallback StoredHostCallback() { return storedCallback; }

int32_t HostRequestFor(const CalcKernel* kernel, const char* code, uint16_t market,
                       int16_t request, void* area, int32_t count, void* extra) {
  if (storedCallback == nullptr) return 0;
  return storedCallback(code, market, request, area, count, 0, 0, kernel->requestFlag, extra);
}

int32_t HostRequest(const CalcKernel* kernel, int16_t request, void* area, int32_t count,
                    void* extra) {
  // The kernel's market is read before the callback is tested, so the kernel must be valid even
  // when no callback is stored.
  return HostRequestFor(kernel, kernel->code, kernel->market, request, area, count, extra);
}

}  // namespace qorvex
