#include "host/market_data.h"

namespace qorvex::host {

int32_t MarketData::Answer(Request&) { return 0; }

}  // namespace qorvex::host
