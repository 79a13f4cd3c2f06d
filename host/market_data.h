// The scripted market-data model behind the reference host's answers to data requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qorvex::host {

// One call of a host callback, as the library made it.
struct Request {
  std::string code;
  uint16_t market = 0;
  int16_t request = 0;
  void* area = nullptr;
  int32_t count = 0;
  int64_t zero1 = 0, zero2 = 0;
  uint8_t flag = 0;
  void* extra = nullptr;
  bool viaKernelCallback = false;
};

// What the host was asked, in order; the area and extra pointers are only valid during the call.
struct LoggedRequest {
  std::string code;
  uint16_t market = 0;
  int16_t request = 0;
  int32_t count = 0;
  int64_t zero1 = 0, zero2 = 0;
  uint8_t flag = 0;
  bool extraGiven = false;
  bool viaKernelCallback = false;
  int32_t result = 0;
};

using RequestLog = std::vector<LoggedRequest>;

class MarketData {
 public:
  // Fills the request's area from the model; 0 and the area unchanged when there is no data.
  int32_t Answer(Request& request);
};

}  // namespace qorvex::host
