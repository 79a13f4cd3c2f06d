// qorvex: the command-line terminal of the reference host: runs formulas through the library on
// data files, lists the registered functions, and shows a demo on the bundled sample.
#include <fmt/core.h>

#include <exception>

#include "tools/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"qorvex: run indicator formulas through the function library"};
  qorvex::tool::Global global;
  app.add_option("--library", global.libraryPath, "path of the libqorvex.so to load");
  app.require_subcommand(1);
  using qorvex::tool::Runner;
  const std::vector<std::pair<CLI::App*, Runner>> commands = [&] {
    std::vector<std::pair<CLI::App*, Runner>> list;
    auto add = [&](const char* name, const char* what, auto adder) {
      CLI::App* command = app.add_subcommand(name, what);
      list.emplace_back(command, adder(*command, global));
    };
    add("eval", "evaluate a formula over an instrument's bars", qorvex::tool::AddEvalCommand);
    add("functions", "list the registered function rows, or show one name's rows",
        qorvex::tool::AddFunctionsCommand);
    add("indicators", "list the indicator library's formulas, or show one",
        qorvex::tool::AddIndicatorsCommand);
    add("chart", "draw formulas over an instrument's bars as a PNG or SVG chart",
        qorvex::tool::AddChartCommand);
    add("demo", "run a showcase of classic formulas on the bundled sample data",
        qorvex::tool::AddDemoCommand);
    add("serve", "serve the workbench: a local web page to write formulas and see them on the chart",
        qorvex::tool::AddServeCommand);
    add("screen", "run a formula over every instrument of a data directory and list those it selects",
        qorvex::tool::AddScreenCommand);
    return list;
  }();
  CLI11_PARSE(app, argc, argv);
  try {
    for (const auto& [command, run] : commands) {
      if (command->parsed()) return run();
    }
  } catch (const std::exception& e) {
    fmt::print(stderr, "qorvex: {}\n", e.what());
    return 1;
  }
  return 0;
}
