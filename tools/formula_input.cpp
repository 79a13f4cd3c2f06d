// The formula a command runs: its text, a file, or an indicator of the library by @NAME, with
// parameters set from the command line. Every command that takes a formula reads it here.
#include <fmt/core.h>

#include <charconv>
#include <cmath>

#include "formula/source_file.h"
#include "indicators/indicators.h"
#include "tools/commands.h"

namespace qorvex::tool {

// K=V pairs of --set; CLI11 has already split them at commas.
formula::Parameters ParseParameters(const std::vector<std::string>& items) {
  formula::Parameters parameters;
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    const std::string text = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (eq == std::string::npos || name.empty() || text.empty() || ec != std::errc() ||
        end != text.data() + text.size() || !std::isfinite(value)) {
      throw UsageError(fmt::format("--set {}: expected NAME=NUMBER", item));
    }
    if (!parameters.emplace(name, value).second) {
      throw UsageError(fmt::format("--set gives {} twice", name));
    }
  }
  return parameters;
}

namespace {

// Warnings on stderr in the form of errors; past the first few, how many more there are.
void PrintWarnings(const formula::Formula& compiled, std::string_view source, std::string_view origin) {
  constexpr size_t kShownWarnings = 20;
  const auto& warnings = compiled.Warnings();
  for (size_t i = 0; i < warnings.size() && i < kShownWarnings; ++i) {
    fmt::print(stderr, "qorvex: {}:{}\n", origin, warnings[i].Render(source));
  }
  if (warnings.size() > kShownWarnings) {
    fmt::print(stderr, "qorvex: {} more warnings (--no-warnings hides them)\n", warnings.size() - kShownWarnings);
  }
}

}  // namespace

void AddFormulaInput(CLI::App& command, FormulaInput& input) {
  auto* text = command.add_option("FORMULA", input.formula,
                                  "the formula text, or @NAME for an indicator (qorvex indicators)");
  auto* file = command.add_option("--file", input.file, "read the formula from a file");
  text->excludes(file);
  file->excludes(text);
  // One value per --set, so the formula after it is not taken for another parameter.
  command.add_option("--set", input.set, "parameters: NAME=VALUE,... (repeatable)")
      ->delimiter(',')
      ->allow_extra_args(false);
  AddFormulaFolders(command, input.formulaDirs);
  command.add_flag("--no-warnings", input.noWarnings,
                   "do not show warnings on formulas that are legal but almost surely not meant");
}

void AddFormulaFolders(CLI::App& command, std::vector<std::string>& dirs) {
  command.add_option("--formulas", dirs,
                     fmt::format("a folder of your own indicator files (NAME.formula), searched "
                                 "before the shipped ones (repeatable; also ${})",
                                 indicators::kFormulasVariable))
      ->allow_extra_args(false);
}

std::vector<std::filesystem::path> FormulaFolders(const std::vector<std::string>& dirs) {
  return indicators::SearchPath(std::vector<std::filesystem::path>(dirs.begin(), dirs.end()));
}

void RequireFormula(const FormulaInput& input) {
  if (!input.formula && !input.file) throw CLI::RequiredError("FORMULA or --file");
}

std::optional<formula::Formula> CompileFormulaInput(const FormulaInput& input,
                                                    const host::Library& library) {
  const auto folders = FormulaFolders(input.formulaDirs);
  const indicators::Source source =
      input.file ? indicators::Source{formula::ReadFormulaFile(*input.file), *input.file, {}}
                 : indicators::Resolve(*input.formula, folders);
  try {
    formula::Formula compiled = formula::Formula::Compile(source.text, library, ParseParameters(input.set));
    if (!input.noWarnings) PrintWarnings(compiled, source.text, source.origin);
    return compiled;
  } catch (const std::invalid_argument& e) {
    throw UsageError(e.what());  // a --set parameter the formula does not have
  } catch (const formula::FormulaError& e) {
    std::string message = fmt::format("{}:{}", source.origin, e.Render(source.text));
    if (const auto hint = indicators::Hint(e, source.text, folders)) message += "\nhint: " + *hint;
    fmt::print(stderr, "qorvex: {}\n", message);
    return std::nullopt;
  }
}

}  // namespace qorvex::tool
