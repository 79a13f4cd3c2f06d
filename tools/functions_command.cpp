// qorvex functions: the registered rows, or one name's rows with their signatures and help.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "tools/commands.h"

namespace qorvex::tool {

namespace {

// Prints the library's function table, either as a list, optionally limited to one category, or as
// every row sharing a name. The runner opens the library and calls Show when a name was given and
// List otherwise, so a category given along with a name has no effect. Both check their argument
// against the rows before printing, and an unknown one throws with the categories or any nearest
// names.
struct FunctionsOptions {
  std::optional<std::string> category, name;
};

const char* KindName(char code) {
  switch (code) {
    case '0': return "number";
    case '1': return "text";
    case 'E': return "argument array";
    default: return "series";
  }
}

// "MA(series, number) -> series".
std::string Usage(const host::Row& row) {
  std::vector<std::string> args;
  // The first signature character is the result and the rest are arguments, so the loop starts at
  // 1; an empty signature yields none.
  for (size_t i = 1; i < row.signature.size(); ++i) args.push_back(KindName(row.signature[i]));
  if (row.maxArgs > row.ArgumentCount()) args.push_back("...");
  // KindName has no case for '2', so an empty signature falls to its default, series.
  const char result = row.signature.empty() ? '2' : row.signature[0];
  std::string kind = KindName(result);
  // E reads as an argument array only among the arguments; as a result, the draw flag decides
  // between a drawing and a series.
  if (result == 'E') kind = row.drawFlag != 0 ? "drawing" : "series";
  return fmt::format("{}({}) -> {}", row.name, fmt::join(args, ", "), kind);
}

std::string Lines(std::string text) {
  // Each replacement shortens the text by one character, so searching again from the start still
  // ends.
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

int List(const host::Library& library, const std::optional<std::string>& category) {
  // Kept in order of first appearance, which is also the order in the error message.
  std::vector<std::string> categories;
  for (const auto& row : library.Rows()) {
    if (std::find(categories.begin(), categories.end(), row.category) == categories.end()) {
      categories.push_back(row.category);
    }
  }
  if (category && std::find(categories.begin(), categories.end(), *category) == categories.end()) {
    throw std::invalid_argument(fmt::format("no category {}; the categories are {}", *category,
                                            fmt::join(categories, ", ")));
  }
  size_t shown = 0;
  fmt::print("{:>3}  {:<12}  {:<14}  {:<22}  {}\n", "#", "category", "name", "signature", "description");
  for (const auto& row : library.Rows()) {
    if (category && row.category != *category) continue;
    // The category is padded by display width: its texts are Chinese.
    const std::string pad(12 - std::min<size_t>(12, formula::DisplayWidth(row.category)), ' ');
    fmt::print("{:>3}  {}{}  {:<14}  {:<22}  {}\n", row.index, row.category, pad, row.name, row.signature,
               row.shortDesc);
    ++shown;
  }
  fmt::print("{} rows\n", shown);
  return 0;
}

int Show(const host::Library& library, const std::string& name) {
  // Several rows may share a name, so all matches are gathered. The pointers are used after the
  // loop and need Rows() to refer to storage that stays in place.
  std::vector<const host::Row*> rows;
  std::vector<std::string> names;
  for (const auto& row : library.Rows()) {
    // Both sides are folded, so "ma" finds MA.
    if (formula::Upper(row.name) == formula::Upper(name)) rows.push_back(&row);
    names.push_back(row.name);
  }
  if (rows.empty()) {
    const auto nearest = formula::NearestNames(name, names);
    throw std::invalid_argument(nearest.empty() ? fmt::format("no function named {}", name)
                                                : fmt::format("no function named {}; nearest: {}", name,
                                                              fmt::join(nearest, ", ")));
  }
  for (const host::Row* row : rows) {
    if (row != rows.front()) fmt::print("\n");
    fmt::print("{}  [row {}, {}, signature {}]\n{}\n", Usage(*row), row->index, row->category,
               row->signature, row->shortDesc);
    if (!row->help.empty()) fmt::print("\n{}\n", Lines(row->help));
  }
  return 0;
}

}  // namespace

Runner AddFunctionsCommand(CLI::App& command, const Global& global) {
  auto o = std::make_shared<FunctionsOptions>();
  command.add_option("--category", o->category, "list only the rows of this category");
  command.add_option("NAME", o->name, "show every row of this name: signatures and help text");
  return [o, &global] {
    const host::Library library(global.libraryPath);
    return o->name ? Show(library, *o->name) : List(library, o->category);
  };
}

}  // namespace qorvex::tool
