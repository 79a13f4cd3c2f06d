// The instrument's real-time quote and facts as the host gives them, and what its market and
// code say about it. Shared by the quote, order-book and text families.
//
// Every area handed to the host is zeroed first, so whatever the host leaves unfilled reads 0.
// The fetches return the host's result cut to the one record asked for (0 or less: no answer).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/host_records.h"
#include "frame/kernel.h"

namespace qorvex {

// Request 104 through the kernel's own callback (the order book reads this one). A missing
// callback or a failed call leaves the zeroed snapshot.
int32_t FetchKernelSnapshot(const CalcKernel* kernel, QuoteSnapshot& snapshot);

// Request 104 through the stored host callback, for the kernel's instrument.
int32_t FetchQuoteSnapshot(const CalcKernel* kernel, QuoteSnapshot& snapshot);

// Request 105 through the stored host callback, for the kernel's instrument.
int32_t FetchInstrumentInfo(const CalcKernel* kernel, InstrumentInfo& info);

// A text field of a host record up to its NUL, never past the field's width, so an
// unterminated field cannot be read beyond.
template <size_t Width>
std::string_view FieldText(const char (&field)[Width]) {
  return std::string_view(field, strnlen(field, Width));
}

inline std::string_view KernelCode(const CalcKernel* kernel) { return FieldText(kernel->code); }

// An index or block index, by market and code.
bool IsIndexCode(std::string_view code, uint16_t market);

// The instrument's security type (0-18) by market and the first characters of its code.
int SecurityType(uint16_t market, std::string_view code);

// The UTF-8 name of the board the code trades on; empty when no board matches. The view points
// at a literal and stays valid.
std::string_view BoardName(uint16_t market, std::string_view code);

}  // namespace qorvex
