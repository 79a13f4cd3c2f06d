// qorvex eval: one formula over one instrument's bars.
#include <fmt/core.h>

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>

#include "tools/commands.h"

namespace qorvex::tool {

namespace {

struct EvalOptions {
  DataOptions data;
  std::optional<std::string> formula, file;
  std::vector<std::string> set;
  std::optional<size_t> last;
  std::string formatName = "table";
  bool singleBar = false;
  bool quiet = false;
  double progressAfter = 1.0;
};

int Run(const EvalOptions& o, const Global& global) {
  const std::string source = o.file ? ReadFormulaFile(*o.file) : *o.formula;
  const std::string origin = o.file ? *o.file : "formula";
  host::Library library(global.libraryPath);
  // The formula first: a fault in it is reported before any data is read.
  std::optional<formula::Formula> compiled;
  try {
    compiled.emplace(formula::Formula::Compile(source, library, ParseParameters(o.set)));
  } catch (const formula::FormulaError& e) {
    fmt::print(stderr, "qorvex: {}\n", DescribeFormulaError(e, source, origin));
    return 1;
  }
  const datafiles::LoadedInstrument loaded = LoadData(o.data, library);
  formula::Instrument instrument = MakeInstrument(library, loaded);
  std::vector<formula::Line> lines;
  {
    ProgressLine progress(!o.quiet, o.progressAfter, "evaluating", o.singleBar ? "bar" : "step");
    lines = compiled->Evaluate(instrument,
                               o.singleBar ? formula::Mode::SingleBar : formula::Mode::WholeSeries,
                               nullptr, std::ref(progress));
  }
  if (lines.empty()) throw std::runtime_error("the formula has no output line");
  const std::string format = formula::Upper(o.formatName);
  PrintLines(loaded, lines, format == "CSV" ? Format::Csv : format == "JSON" ? Format::Json : Format::Table,
             o.last);
  return 0;
}

}  // namespace

Runner AddEvalCommand(CLI::App& command, const Global& global) {
  auto o = std::make_shared<EvalOptions>();
  AddDataOptions(command, o->data);
  auto* formula = command.add_option("FORMULA", o->formula, "the formula text");
  auto* file = command.add_option("--file", o->file, "read the formula from a file");
  formula->excludes(file);
  file->excludes(formula);
  // One value per --set, so the formula after it is not taken for another parameter.
  command.add_option("--set", o->set, "parameters: NAME=VALUE,... (repeatable)")
      ->delimiter(',')
      ->allow_extra_args(false);
  command.add_option("--last", o->last, "print only the newest N bars");
  command.add_option("--format", o->formatName, "table (the default), csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}, CLI::ignore_case));
  command.add_flag("--single-bar", o->singleBar,
                   "evaluate bar by bar through the library's single-bar mode, as on each new tick");
  command.add_flag("--quiet,-q", o->quiet, "show no progress on stderr during long runs");
  // For tests of the progress line: how long a run goes before it shows.
  command.add_option("--progress-after", o->progressAfter)->group("");
  command.callback([o, file] {
    if (!o->formula && !o->file) throw CLI::RequiredError("FORMULA or --file");
  });
  return [o, &global] { return Run(*o, global); };
}

}  // namespace qorvex::tool
