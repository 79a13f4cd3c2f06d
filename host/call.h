// Calling a row's routine as the terminal does: argument arrays built from the row's signature,
// outputs pre-filled with a canary inside guard zones, and checks that nothing outside the
// output was written.
#pragma once

#include <string>
#include <vector>

#include "host/guarded.h"
#include "host/kernel.h"
#include "host/library.h"

namespace qorvex::host {

// One evaluated argument. A number is handed over as a per-bar array, like the terminal does.
struct Arg {
  enum class Kind { Series, Number, Text, Omitted };
  Kind kind = Kind::Omitted;
  std::vector<double> values;
  double number = 0;
  std::string text;

  static Arg Series(std::vector<double> v) { return {Kind::Series, std::move(v), 0, {}}; }
  static Arg Number(double x) { return {Kind::Number, {}, x, {}}; }
  static Arg Text(std::string s) { return {Kind::Text, {}, 0, std::move(s)}; }
  static Arg None() { return {}; }
};

struct CallResult {
  std::vector<double> out;               // the output series (positional series rows)
  std::string text;                      // the output text (text rows), up to its terminator
  bool textTerminated = true;            // a NUL within the 256 bytes
  std::vector<std::vector<double>> outs;  // argument-array rows: each destination as doubles
  bool guardsIntact = true;               // no write outside any buffer
  bool argumentsUnchanged = true;         // no argument array was modified
  bool kernelIntact = true;               // no host-only kernel byte was written
};

inline constexpr size_t kTextSize = 256;

// Calls the routine with raw pointers in the shape its signature gives, as a terminal does: a
// positional routine receives exactly the row's arguments (throws when `args` holds another
// count); an argument-array routine receives outs and args[0], the array of inputs. A row that
// uses the environment registry runs under the host's environment lock (shared).
int Invoke(const Row& row, CalcKernel* kernel, void* out, const std::vector<void*>& args);

// Builds every argument from the row's signature, calls, and checks the boundary. An
// argument-array row gets one destination per item, null where the argument was omitted, and a
// null entry after the last, as the terminal ends its destination list.
CallResult Call(const Row& row, Kernel& kernel, const std::vector<Arg>& args,
                double fill = kUntouched);

// A per-bar number array for a value.
std::vector<double> Constant(double value, size_t n);

}  // namespace qorvex::host
