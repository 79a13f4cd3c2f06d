// A hostile host: each request of a call is answered as the input chooses. The answer may be
// a well-formed one (records dated like the kernel's bars, so matching code gets deep), fewer
// records than asked, nothing, a failure, random or NUL-free bytes over exactly the area the
// request describes, and any result: the count asked, one more or less, far more, negative.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/kernel.h"
#include "fuzz/input.h"
#include "host/market_data.h"

namespace qorvex::fuzz {

class HostAnswers {
 public:
  // Answers the requests of one call from `input`; `bars` supplies the dates of dated records.
  void Begin(Input* in, const BarRecord* kernelBars, size_t barCount);
  void End() { input = nullptr; }
  int32_t Answer(host::Request& request);
  // Time spent answering since Begin: the host's, not the routine's.
  int64_t HostMicroseconds() const { return hostMicroseconds; }

 private:
  int32_t Respond(host::Request& request);
  // Fills `records` of the request's kind; returns what a truthful host would return.
  int32_t Fill(const host::Request& request, host::RequestKind kind, size_t records);
  int64_t DateTimeOf(size_t record, size_t records);

  Input* input = nullptr;
  const BarRecord* bars = nullptr;
  size_t n = 0;
  int64_t shift = 0;  // dates of this answer's records against the kernel's, in days
  int64_t hostMicroseconds = 0;
};

}  // namespace qorvex::fuzz
