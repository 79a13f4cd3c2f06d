// qorvex functions: the registered rows, or one name's rows with their signatures and help.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "formula/function_guide.h"
#include "tools/commands.h"

namespace qorvex::tool {

namespace {

// Lists the library's registered function rows, optionally for one category, or describes the rows
// of one name. The runner loads the library only when the command is run, then hands its rows to
// Show if a NAME was given and to List otherwise; with a NAME, the category is not consulted.
struct FunctionsOptions {
  std::optional<std::string> category, name;
};

// A column of `width` display columns: the registered texts are Chinese.
std::string Padded(const std::string& text, size_t width) {
  // The min keeps the unsigned subtraction from wrapping: at width 16 a text 4 columns wide gets
  // 12 spaces, one 20 wide gets none and is not cut.
  return text + std::string(width - std::min(width, formula::DisplayWidth(text)), ' ');
}

int List(const host::Library& library, const std::optional<std::string>& category) {
  // The registered category a name stands for: as registered, or in English (any case).
  std::optional<std::string> wanted;
  if (category) {
    // Rows are compared by registered category, so an English name is translated once here. The
    // distinct "English (registered)" pairs gathered below, in row order, serve the error message.
    wanted = formula::RegisteredCategory(*category);
    std::vector<std::string> categories;
    for (const auto& row : library.Rows()) {
      const std::string both = fmt::format("{} ({})", formula::EnglishCategory(row.category), row.category);
      if (std::find(categories.begin(), categories.end(), both) == categories.end()) categories.push_back(both);
    }
    if (!wanted) {
      throw std::invalid_argument(fmt::format("no category {}; the categories are {}", *category,
                                              fmt::join(categories, ", ")));
    }
  }
  size_t shown = 0;
  fmt::print("{:>3}  {:<12}  {:<14}  {:<22}  {}  {}\n", "#", "category", "name", "signature",
             Padded("description", 16), "summary");
  for (const auto& row : library.Rows()) {
    if (wanted && row.category != *wanted) continue;
    fmt::print("{:>3}  {}  {:<14}  {:<22}  {}  {}\n", row.index, Padded(row.category, 12), row.name,
               row.signature, Padded(row.shortDesc, 16), formula::EnglishSummary(row.index, row.name));
    ++shown;
  }
  // Counts the rows printed, so with a category it is the size of that category and not of the
  // library.
  fmt::print("{} rows\n", shown);
  return 0;
}

int Show(const host::Library& library, const std::string& name) {
  // The description goes in as an argument, so braces in a help text are not read as format
  // fields.
  fmt::print("{}", formula::DescribeRows(library.Rows(), name));
  return 0;
}

}  // namespace

Runner AddFunctionsCommand(CLI::App& command, const Global& global) {
  auto o = std::make_shared<FunctionsOptions>();
  command.add_option("--category", o->category,
                     fmt::format("list only the rows of this category, registered or in English: {}",
                                 fmt::join(formula::EnglishCategories(), ", ")));
  command.add_option("NAME", o->name, "show every row of this name: signatures and help text");
  return [o, &global] {
    const host::Library library(global.libraryPath);
    return o->name ? Show(library, *o->name) : List(library, o->category);
  };
}

}  // namespace qorvex::tool
