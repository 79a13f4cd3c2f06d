// A compiled formula: constants, steps in evaluation order, and the output lines, all over
// numbered work areas (slots) of max(bar count, 32) doubles.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formula/formula.h"
#include "formula/lexer.h"

namespace qorvex::formula {

enum class ValueKind { Series, Number, Text, Drawing };

// A text slot is viewed as the 256-byte buffer the library takes.
inline constexpr size_t kTextBytes = 256;
inline constexpr size_t kMinSlotDoubles = kTextBytes / sizeof(double);

struct Constant {
  int slot = -1;
  bool isText = false;
  double number = 0;
  std::string text;
};

struct Step {
  enum class Op { Call, Negate, Not, Binary };
  Op op = Op::Call;
  TokenKind binary = TokenKind::End;
  host::Row row;               // Call: a copy of the row it calls
  bool argumentArray = false;  // Call: the row has the argument-array shape
  bool textResult = false;     // Call: the output is a text buffer
  std::vector<int> inputs;     // slots of the arguments or operands
  int out = -1;                // the result slot; -1 for a drawing
  std::vector<int> destinations;  // drawing: one slot per argument given
};

struct Output {
  std::string name;
  bool named = false;
  ValueKind kind = ValueKind::Series;
  int slot = -1;
  std::string function;
  std::vector<int> destinations;
  std::vector<char> codes;
  std::vector<std::string> attributes;
};

struct Program {
  std::vector<Constant> constants;
  std::vector<Step> steps;
  std::vector<Output> outputs;
  std::vector<std::pair<std::string, double>> parameters;
  std::vector<Warning> warnings;
  int slotCount = 0;

  // Whole-series mode: the work area of each slot (-1 for broadcast numbers), shared by slots
  // whose values are never live at once. Single-bar mode keeps every slot apart, since every
  // call site's area must survive from bar to bar.
  std::vector<int> wholeArea;
  int wholeAreaCount = 0;
};

// The operators on one bar, shared by constant folding and evaluation.
double ApplyUnary(TokenKind op, double x);
double ApplyBinary(TokenKind op, double a, double b);

}  // namespace qorvex::formula
