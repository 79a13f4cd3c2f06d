// The library's only two entry points.
#include <cstdint>

#include "frame/environment.h"
#include "frame/function_table.h"
#include "frame/host_request.h"

using qorvex::CalcKernel;

extern "C" {

// Registration stores the host's callback, then offers the table's rows to the host one by one;
// notification forwards a kernel's event to NotifyKernel. Both report 0 whatever happened.
__attribute__((visibility("default"))) int RegisterExternCalc(qorvex::RegisterFn registerFn,
                                                              qorvex::HostCallback hostCallback) {
  unsigned char scratch[qorvex::kRegistrationScratchSize] = {};  // one area, zeroed once
  qorvex::StoreHostCallback(hostCallback);                          // even without registerFn
  if (registerFn == nullptr) return 0;
  // The end row's category is a non-null empty string, so its first character can be read and ends
  // the walk before registration.
  for (const qorvex::FunctionDef* row = qorvex::kFunctionTable; row->category[0] != '\0'; ++row) {
    registerFn(row, scratch);
  }
  return 0;
}

__attribute__((visibility("default"))) int NotifyDelICalcKernel(CalcKernel* kernel, int32_t event,
                                                                int64_t a, int64_t b) {
  qorvex::NotifyKernel(kernel, event, a, b);
  return 0;
}

}  // extern "C"
