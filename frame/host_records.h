// The records the host fills on data requests. Packed, little-endian; bytes the library never
// reads are kept as opaque host bytes so every offset stays pinned (frame/qorvex.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/qorvex.h"

namespace qorvex {

// The records are the C boundary header's; the frame names them in its namespace.
using ::BlockListEntry;
using ::BlockRecord;
using ::BreadthRecord;
using ::InstrumentInfo;
using ::MinuteAverageRecord;
using ::OpeningRecord;
using ::QuoteSnapshot;
using ::RpsAverageRecord;
using ::RpsRecord;
using ::ShareCapitalRecord;

}  // namespace qorvex
