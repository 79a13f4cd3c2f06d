// The qorvex tool's commands: each file adds one subcommand and returns what runs it.
#pragma once

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/dates.h"
#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "host/library.h"
#include "output/lines.h"

namespace qorvex::tool {

// Told on --help and when an option-like argument was refused.
inline constexpr std::string_view kDashFormulaHint =
    "A formula that starts with '-' goes after the options and '--': qorvex eval [OPTIONS] -- '-C+O'";

using datafiles::FormatDate;
using output::CsvField;
using output::Format;
using output::PrintLines;

struct Global {
  std::string libraryPath = host::Library::DefaultPath();
};

// A fault of the command line itself, such as options that do not go together: the tool exits
// with status 2, as it does for an option CLI11 refuses.
struct UsageError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Runs a parsed command; returns the exit status. Errors are thrown: UsageError for a fault of
// the command line (exit status 2), anything else for one in a formula or data (1).
using Runner = std::function<int()>;

// Each adds its options to the subcommand `command`.
Runner AddEvalCommand(CLI::App& command, const Global& global);
Runner AddFunctionsCommand(CLI::App& command, const Global& global);
Runner AddDemoCommand(CLI::App& command, const Global& global);
Runner AddIndicatorsCommand(CLI::App& command, const Global& global);
Runner AddChartCommand(CLI::App& command, const Global& global);
Runner AddServeCommand(CLI::App& command, const Global& global);
Runner AddScreenCommand(CLI::App& command, const Global& global);

// The formula a command runs: FORMULA (its text, or @NAME of an indicator), or --file; --set
// parameters; --formulas folders of the user's own indicators (tools/formula_input.cpp).
struct FormulaInput {
  std::optional<std::string> formula, file;
  std::vector<std::string> set;
  std::vector<std::string> formulaDirs;
  bool noWarnings = false;
};
void AddFormulaInput(CLI::App& command, FormulaInput& input);
// For a command's callback: one of FORMULA and --file is required.
void RequireFormula(const FormulaInput& input);
// Compiles the formula. A fault in it is printed on stderr with its position (and, for the name
// of an indicator, how to run it) and gives none; an unknown @NAME is thrown.
std::optional<formula::Formula> CompileFormulaInput(const FormulaInput& input, const host::Library& library);
// The parameters of --set items NAME=VALUE; throws std::invalid_argument for a malformed one.
formula::Parameters ParseParameters(const std::vector<std::string>& items);
// Only --formulas, and the folders it gives with those of the environment and the shipped one.
void AddFormulaFolders(CLI::App& command, std::vector<std::string>& dirs);
std::vector<std::filesystem::path> FormulaFolders(const std::vector<std::string>& dirs);

// Where the bars come from: files, a data directory, or the bundled sample.
struct DataOptions {
  std::optional<std::string> bars, instrument, data, code, period;
  datafiles::BarOptions read;  // how bars files are read
};
void AddDataOptions(CLI::App& command, DataOptions& options);
// Only the options of how bars files are read: --skip-bad-rows, --adjust, --date-format.
void AddReadOptions(CLI::App& command, datafiles::BarOptions& read);
datafiles::LoadedInstrument LoadData(const DataOptions& options, host::Library& library);

// An instrument's bars in a kernel, answering for itself while it is evaluated.
formula::Instrument MakeInstrument(host::Library& library, const datafiles::LoadedInstrument& loaded);

// How far a long run has come ("qorvex: VERB UNIT done of total (n%), rate/s, s left"), on
// stderr when it is a terminal and only after `afterSeconds`, rewritten in place and cleared at
// the end, so neither stdout nor a captured stderr ever holds it.
class ProgressLine {
 public:
  ProgressLine(bool enabled, double afterSeconds, const char* verb, const char* unit);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void operator()(size_t done, size_t total);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled;
  double after;
  const char* verb;
  const char* unit;
  bool shown = false;
  Clock::time_point start = Clock::now(), last;
};

}  // namespace qorvex::tool
