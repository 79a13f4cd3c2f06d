// The indicator library: classic indicators written as formula files, one file per indicator
// (`NAME.formula`), which a formula input names as `@NAME`.
//
// A file opens with a comment giving its one-line description (`{Relative strength index}` or
// `// ...`); its parameters are the variables defined as a plain number (`N:=14;`), which
// `--set` replaces. Folders are searched in order and the first file of a name wins (names
// ignore case), so a user's folder given before the shipped one overrides a shipped indicator.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/error.h"

namespace qorvex::indicators {

// A file that cannot be read or listed, or an @NAME that names no indicator.
class IndicatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Indicator {
  std::string name;  // the file's stem, as written
  std::string description;
  std::vector<std::pair<std::string, double>> parameters;  // defaults, in formula order
  std::filesystem::path path;
  std::string source;  // the file's text, byte-order mark removed
};

// The folder of the shipped indicators.
std::filesystem::path ShippedDirectory();

// The environment variable holding more folders (separated by ':'), searched after the ones
// given on the command line and before the shipped folder.
inline constexpr const char* kFormulasVariable = "QORVEX_FORMULAS";

// The folders to search: `userDirs` in order, then those of QORVEX_FORMULAS, then the shipped one.
std::vector<std::filesystem::path> SearchPath(const std::vector<std::filesystem::path>& userDirs = {});

// Every indicator of the folders, sorted by name, the first of each name kept. A folder that
// does not exist is an error, as is a formula file whose stem is not a name.
std::vector<Indicator> List(const std::vector<std::filesystem::path>& dirs);

// The indicator of that name (ignoring case), or none.
std::optional<Indicator> Find(std::string_view name, const std::vector<std::filesystem::path>& dirs);

// Reads one indicator file.
Indicator Load(const std::filesystem::path& file);

// A formula input: "@NAME" (surrounding blanks allowed) is the indicator's source, with its file
// as the origin; any other text is itself, from `origin`. Throws IndicatorError for an unknown
// NAME, with the nearest indicator names.
struct Source {
  std::string text;
  std::string origin;  // what error messages name: "formula", a file path
  std::optional<Indicator> indicator;
};
Source Resolve(std::string_view text, const std::vector<std::filesystem::path>& dirs,
               std::string_view origin = "formula");

// For a name a formula calls or uses that names no registered row: when it is an indicator's
// name, how to run that indicator ("RSI is an indicator: run it as @RSI (parameters N=14)").
std::optional<std::string> HowToRun(std::string_view name, const std::vector<std::filesystem::path>& dirs);

// The same for a compile error of `source`: a hint when the error is an unknown function or
// name that is an indicator's.
std::optional<std::string> Hint(const formula::FormulaError& error, std::string_view source,
                                const std::vector<std::filesystem::path>& dirs);

}  // namespace qorvex::indicators
