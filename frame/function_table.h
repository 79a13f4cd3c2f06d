// The function table: one packed row per formula function, handed to the host in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/qorvex.h"

namespace qorvex {

// The row and the registration function are the C boundary header's.
using ::AnyRoutine;
using ::FunctionDef;
using ::RegisterFn;
inline constexpr size_t kRegistrationScratchSize = QORVEX_REGISTRATION_SCRATCH_SIZE;

// The 359 rows followed by the terminator row.
extern const FunctionDef kFunctionTable[];

}  // namespace qorvex
