// qorvex: the command-line terminal of the reference host: runs formulas through the library on
// data files, lists the registered functions, and shows a demo on the bundled sample.
#include <fmt/core.h>

#include <exception>
#include <stdexcept>

#include "tools/commands.h"

// Builds the command line, parses it and runs the chosen command. Each Add function registers its
// options on a subcommand and returns a runner, kept beside that subcommand; after parsing, the
// runner of the one that was given does the work. Parse errors and usage errors end with status 2,
// other exceptions with 1, and a runner that returns normally supplies its own status.
int main(int argc, char** argv) {
  CLI::App app{"qorvex: run indicator formulas through the function library"};
  qorvex::tool::Global global;
  app.add_option("--library", global.libraryPath, "path of the libqorvex.so to load");
  app.require_subcommand(1);
  // Set before the commands are added, which take it as their own.
  app.footer(
      "Exit status: 0 on success, 1 for a fault in a formula or a data file, 2 for a usage error (an\n"
      "unknown or malformed option, a missing argument, options that do not go together).\n");
  // CLI11 raises ExtrasError for arguments it could not match, which is where the hint on formulas
  // with a dash belongs; other errors keep the plain message.
  app.failure_message([](const CLI::App* app, const CLI::Error& e) {
    std::string message = CLI::FailureMessage::simple(app, e);
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
      message += std::string(qorvex::tool::kDashFormulaHint) + "\n";
    }
    return message;
  });
  using qorvex::tool::Runner;
  // Filled by a lambda called on the spot, so the list can be const. The runners refer to the
  // global options, which are declared earlier and so outlive them.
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
  constexpr int kUsageError = 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit prints the help or the message; its various nonzero codes are reduced to the single
    // usage status.
    return app.exit(e) == 0 ? 0 : kUsageError;  // --help is a success
  }
  try {
    // Exactly one subcommand is required, so parsing has failed before this point if none was
    // given, and at most one runner is called.
    for (const auto& [command, run] : commands) {
      if (command->parsed()) return run();
    }
  } catch (const qorvex::tool::UsageError& e) {
    fmt::print(stderr, "qorvex: {}\n", e.what());
    return kUsageError;
  } catch (const std::exception& e) {
    fmt::print(stderr, "qorvex: {}\n", e.what());
    return 1;
  }
  return 0;
}
