// qorvex indicators: the indicator library, or one indicator's formula.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "indicators/indicators.h"
#include "tools/commands.h"

namespace qorvex::tool {

namespace {

// Lists the indicators found in the search folders, or prints one indicator's description,
// parameters and source. The runner turns the --formulas options into folders when it runs, then
// passes them to Show or List depending on whether a NAME was given.
struct IndicatorsOptions {
  std::optional<std::string> name;
  std::vector<std::string> formulaDirs;
};

// Joins the parameters as NAME=VALUE with commas, the form --set accepts, such as N=14,M=3; with
// no parameters the result is empty.
std::string ParameterList(const indicators::Indicator& indicator) {
  std::vector<std::string> items;
  for (const auto& [name, value] : indicator.parameters) items.push_back(fmt::format("{}={}", name, value));
  return fmt::format("{}", fmt::join(items, ","));
}

int List(const std::vector<std::filesystem::path>& folders) {
  const auto list = indicators::List(folders);
  // The starting widths are the lengths of the headings "name" and "parameters", so a short list
  // still lines up under them.
  size_t width = 4, parameters = 10;
  for (const auto& i : list) {
    // One more for the "@" put before each name when it is printed.
    width = std::max(width, i.name.size() + 1);
    parameters = std::max(parameters, ParameterList(i).size());
  }
  fmt::print("{:<{}}  {:<{}}  {}\n", "name", width, "parameters", parameters, "description");
  for (const auto& i : list) {
    fmt::print("{:<{}}  {:<{}}  {}\n", "@" + i.name, width, ParameterList(i), parameters, i.description);
  }
  fmt::print("{} indicators; run one with qorvex eval @NAME [--set NAME=VALUE,...]\n", list.size());
  return 0;
}

int Show(const std::vector<std::filesystem::path>& folders, const std::string& name) {
  // "@RSI" and "RSI" both name it.
  const std::string bare = !name.empty() && name.front() == '@' ? name.substr(1) : name;
  // The "@" asks Resolve for a library entry and not for formula text, which is why it is put back
  // after being stripped.
  const indicators::Source source = indicators::Resolve("@" + bare, folders);
  const indicators::Indicator& i = *source.indicator;
  fmt::print("@{}  [{}]\n{}\nparameters: {}\n\n{}", i.name, i.path.string(), i.description,
             i.parameters.empty() ? "none" : ParameterList(i), i.source);
  // Ends the output with a line break when the source lacks one, without adding a blank line when
  // it has one.
  if (!i.source.empty() && i.source.back() != '\n') fmt::print("\n");
  return 0;
}

}  // namespace

Runner AddIndicatorsCommand(CLI::App& command, const Global&) {
  auto o = std::make_shared<IndicatorsOptions>();
  command.add_option("NAME", o->name, "show this indicator's formula");
  AddFormulaFolders(command, o->formulaDirs);
  return [o] {
    const auto folders = FormulaFolders(o->formulaDirs);
    return o->name ? Show(folders, *o->name) : List(folders);
  };
}

}  // namespace qorvex::tool
