// The formula evaluator: compiles a formula text against the rows a loaded library registered
// and evaluates it over an instrument's bars through the library's own routines.
//
// Language. Statements are separated by ';'. `NAME:expr` is an output line, `NAME:=expr` an
// intermediate variable, a bare expression an unnamed output line (named by its text). Comments
// are `{ ... }` and `//` to the end of the line. Names are case-insensitive. An output line may
// carry drawing attributes after commas (`MA5:MA(C,5),COLORRED,LINETHICK2`): any name is kept as
// written, for charts, and never checked.
//
// Names. A bare name is, in this order: a variable or output line defined earlier; a registered
// row taking no arguments (`C`, `CLOSE`, `DATACOUNT`); a parameter; otherwise an error naming the
// nearest registered names. `NAME(...)` is always a call. A row registered as `NAME(k)`, such as
// `DYNAINFO(7)`, is called as `NAME(k)` with k written as a number (or a parameter), and
// receives k as its argument.
//
// Rows sharing a name. All rows whose name equals the written name, ignoring case, are
// candidates. First the argument count picks: a row takes as many arguments as its signature
// lists, or minArgs to maxArgs for the drawing rows that take a variable number. Then the kinds:
// each argument scores 2 when its kind is the one the row lists (series for '2', number for '0',
// text for '1'), 1 when a number goes where a series is listed (it is broadcast to every bar) or
// a series where a number is listed (the routine reads the array as its row says), and rules the
// row out when a text meets a number or series or the other way round. The highest total wins;
// on a tie the row registered last wins. So `DMA(X,A)` is the "220" row and `DMA(X)` the "22"
// row, `BUYVOL(1)` the order-book row and `BUYVOL` the quote row, and `LN(X)` the natural
// logarithm (the bars-since-lowest `LN` ties with it and was registered first).
//
// Row numbers. `NAME#N`, written without spaces, calls row N of the table (the number `qorvex
// functions` lists), which must be a row named NAME; its arguments are checked against that row
// alone. So every row is reached, also where rows of one name take the same arguments:
// `LN#10(C)` is the bars-since-lowest row, `LN#66(C)` the natural logarithm, `VOLUNIT#31` and
// `VOLUNIT#114` the two lot-size rows. Rows registered as `NAME(k)` are told apart by k instead.
//
// Parameters. A bare name that is not defined and names no registered row taking no arguments
// takes its value from the parameters given to Compile (`--set N=9`). A variable defined as a plain number (`N:=9;`) is
// a parameter with that default: a given value replaces it. Giving a parameter the formula does
// not use is an error, so a misspelt name does not pass unnoticed.
//
// Operators, loosest first: OR ||; AND &&; NOT; > < >= <= = == <> !=; + -; * /; unary - +. All
// binary operators are left-associative. `NOT x` binds looser than comparisons (`NOT A>B` is
// `NOT (A>B)`); `NOT(x)` is a call of the registered NOT. Truth values are 1 and 0; a nonzero
// operand is true. A bar is invalid when its value is not finite (InvalidValue, or an infinity
// from a routine). Every operator gives InvalidValue on a bar where an operand is invalid, and
// arithmetic gives InvalidValue where its result is not finite (a division by zero, an
// overflow); so AND and OR do not short-circuit past an invalid bar. Comparisons are exact.
// Operators on numbers written in the formula, parameters included, are folded at compile time;
// texts and drawings have no operators.
//
// Evaluation calls each row's routine with the argument arrays its signature lists: series and
// numbers as arrays of one value per bar (a number repeated), texts in 256-byte buffers. Every
// call writes into an area pre-filled with InvalidValue (a text area with zero bytes), so bars a
// routine leaves untouched read as invalid. Whole-series mode calls every routine once. Single-bar mode walks the bars oldest
// first and calls every routine once per bar at that bar, as a terminal does on each new tick:
// the kernel then holds the bars up to that one (barCount is the bar's index + 1), so functions
// that look ahead (ZIG, REF with a negative offset) give what a live chart showed at the time.
// Each call site keeps its output area across the bars, since recursive routines read their own
// previous bar. Drawing rows are called like the others and their destinations returned as they
// were filled.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/error.h"
#include "host/kernel.h"
#include "host/library.h"

namespace qorvex::formula {

enum class Mode { WholeSeries, SingleBar };

// Parameter values by name; names are matched ignoring case.
using Parameters = std::map<std::string, double>;

// One destination of a drawing row, by its argument's code: '2' a series, '0' a number (element
// 0 of values), '1' a text.
struct DrawItem {
  char code = '2';
  std::vector<double> values;
  std::string text;
};

struct Line {
  enum class Kind { Series, Number, Text, Drawing };
  std::string name;                     // as written; an unnamed line's expression text
  bool named = false;
  Kind kind = Kind::Series;
  std::vector<double> values;           // Series and Number: one per bar, NaN where invalid
  std::string text;                     // Text
  std::string function;                 // Drawing: the row's name
  std::vector<DrawItem> items;          // Drawing: one per argument given
  std::vector<std::string> attributes;  // drawing attributes as written
};

// An instrument's bars in a kernel record. The library's environment for the kernel (where
// WINNER keeps its buffers) is attached before the first formula that calls such a row and
// released with the instrument, so instruments that never need one never take the host's
// environment lock. While a formula is evaluated on it,
// the host answers requests naming it from its bars and `record`, its facts (null: it has
// none).
class Instrument {
 public:
  Instrument(host::Library& library, std::vector<BarRecord> bars, uint16_t market,
             const std::string& code, int16_t period, const std::array<int16_t, 8>& sessions,
             std::shared_ptr<const host::Instrument> record = nullptr);
  ~Instrument();
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  host::Kernel& Kernel() { return *kernel; }
  size_t BarCount() const { return bars; }

  // Work areas of the formulas evaluated on this instrument: `count` areas of at least `width`
  // doubles, contents undefined. Kept between evaluations, so running formula after formula
  // does not fault fresh pages in for every output area.
  const std::vector<double*>& WorkAreas(size_t count, size_t width);
  // A number broadcast to at least `width` elements. Routines never write their arguments, so
  // every call site passing the number shares one array, on this instrument and on every other
  // one of the process: opening instrument after instrument does not make them again.
  const double* Broadcast(double value, size_t width);

  struct SharedArea;  // a broadcast, shared between instruments

 private:
  friend class Formula;
  host::Library& library;
  std::unique_ptr<host::Kernel> kernel;
  std::shared_ptr<const host::Instrument> record;
  bool attached = false;
  size_t bars = 0;
  struct FreeArea {
    void operator()(double* p) const;
  };
  // Not value-initialised, so the pages stay untouched until a call site fills them.
  std::vector<std::unique_ptr<double[], FreeArea>> workAreas;
  std::vector<double*> workAreaPointers;
  size_t workAreaWidth = 0;
  std::map<uint64_t, std::shared_ptr<const SharedArea>> broadcasts;  // by the value's bits
};

// Where an evaluation spent its time: inside library routines, against the whole.
struct Stats {
  std::chrono::nanoseconds inRoutines{0};
  size_t routineCalls = 0;
};

// Limits on a formula, each refused at compile time with its position; a real formula never
// meets them. Every call, operator, drawing argument and distinct number or text takes one
// series of the bars' length, so a formula at the limits needs at most 16 KiB per bar for
// its series and 2 KiB per bar for its output lines.
inline constexpr size_t kMaxFormulaBytes = size_t{64} << 10;
inline constexpr size_t kMaxOutputLines = 256;
inline constexpr size_t kMaxSeries = 2048;

struct Program;

class Formula {
 public:
  // Throws FormulaError for a fault in the text, std::invalid_argument for a parameter the
  // formula does not use. The formula keeps copies of the rows it calls; the library must stay
  // loaded while it is evaluated.
  //
  // Warnings, in text order: a constant period beyond ±2^31 (periods are 32-bit in the
  // library, so REF(C,2147483648) is not a reference that far back); a variable defined and
  // never used; a variable or output line named as a parameter given from outside, which it
  // hides from there on.
  static Formula Compile(std::string_view source, const host::Library& library,
                         const Parameters& parameters = {});

  Formula(Formula&&) noexcept;
  Formula& operator=(Formula&&) noexcept;
  ~Formula();

  // Told how far an evaluation has come: bars done of the bars in single-bar mode, steps done of
  // the steps in whole-series mode. Called every few thousand bars or after each step.
  using Progress = std::function<void(size_t done, size_t total)>;

  // The output lines in formula order. Evaluates in the instrument's work areas, so one
  // instrument is evaluated by one thread at a time; different instruments may be evaluated on
  // different threads at once with one formula. Throws std::runtime_error with the data
  // source's message when it failed to answer a request (a malformed index file).
  std::vector<Line> Evaluate(Instrument& instrument, Mode mode = Mode::WholeSeries,
                             Stats* stats = nullptr, const Progress& progress = {}) const;

  // The output lines Evaluate gives, in formula order, without their values.
  struct OutputLine {
    std::string name;
    bool named = false;
    Line::Kind kind = Line::Kind::Series;
  };
  std::vector<OutputLine> Outputs() const;

  // The table index of every row the formula calls, in evaluation order.
  std::vector<int> CalledRows() const;

  // The parameters the formula uses, with the values in force.
  std::vector<std::pair<std::string, double>> ParameterValues() const;

  const std::vector<Warning>& Warnings() const;

 private:
  explicit Formula(std::unique_ptr<Program> program);
  std::unique_ptr<Program> program;
};

}  // namespace qorvex::formula
