// qorvex: the command-line face of the reference host.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <exception>
#include <string>

#include "host/library.h"

namespace {

int ListFunctions(const std::string& libraryPath) {
  qorvex::host::Library library(libraryPath);
  fmt::print("{:>3}  {:<12}  {:<14}  {:<22}  {}\n", "#", "category", "name", "signature",
             "description");
  for (const auto& row : library.Rows()) {
    fmt::print("{:>3}  {:<12}  {:<14}  {:<22}  {}\n", row.index, row.category, row.name,
               row.signature, row.shortDesc);
  }
  fmt::print("{} rows\n", library.Rows().size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"qorvex: evaluate the formula function library through the reference host"};
  std::string libraryPath = qorvex::host::Library::DefaultPath();
  app.add_option("--library", libraryPath, "path of the libqorvex.so to load");
  app.require_subcommand(1);
  auto* functions = app.add_subcommand("functions", "list the registered function rows");
  CLI11_PARSE(app, argc, argv);
  try {
    if (functions->parsed()) return ListFunctions(libraryPath);
  } catch (const std::exception& e) {
    fmt::print(stderr, "qorvex: {}\n", e.what());
    return 1;
  }
  return 0;
}
