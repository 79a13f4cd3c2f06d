// The function table: one packed row per formula function, handed to the host in order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qorvex {

// The routine's real shape follows the row's signature; the row stores it as a plain pointer.
using AnyRoutine = void (*)();  // the generic function pointer that casts cleanly

#pragma pack(push, 1)
struct FunctionDef {
  const char* category;  // empty text marks the end of the table
  const char* name;
  const char* shortDesc;
  char signature[52];
  AnyRoutine routine;
  const char* help;
  uint8_t rowFlag;
  char argCodes[51];
  uint8_t drawFlag;
  uint8_t minArgs;
  uint8_t maxArgs;
  uint8_t reserved[134];
};
#pragma pack(pop)

static_assert(sizeof(FunctionDef) == 281);
static_assert(offsetof(FunctionDef, category) == 0);
static_assert(offsetof(FunctionDef, name) == 8);
static_assert(offsetof(FunctionDef, shortDesc) == 16);
static_assert(offsetof(FunctionDef, signature) == 24);
static_assert(offsetof(FunctionDef, routine) == 76);
static_assert(offsetof(FunctionDef, help) == 84);
static_assert(offsetof(FunctionDef, rowFlag) == 92);
static_assert(offsetof(FunctionDef, argCodes) == 93);
static_assert(offsetof(FunctionDef, drawFlag) == 144);
static_assert(offsetof(FunctionDef, minArgs) == 145);
static_assert(offsetof(FunctionDef, maxArgs) == 146);
static_assert(offsetof(FunctionDef, reserved) == 147);

// The host's registration function: one call per row, with the library's 500-byte scratch area.
using RegisterFn = void (*)(const FunctionDef* row, void* scratch);
inline constexpr size_t kRegistrationScratchSize = 500;

// The 359 rows followed by the terminator row.
extern const FunctionDef kFunctionTable[];

}  // namespace qorvex
