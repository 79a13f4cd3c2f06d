// qorvex eval: one formula over one instrument's bars.
#include <fmt/core.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>

#include "tools/commands.h"

namespace qorvex::tool {

namespace {

struct EvalOptions {
  DataOptions data;
  FormulaInput input;
  std::optional<size_t> last;
  std::string formatName = "table";
  bool singleBar = false;
  bool quiet = false;
  double progressAfter = 1.0;
};

int Run(const EvalOptions& o, const Global& global) {
  host::Library library(global.libraryPath);
  // The formula first: a fault in it is reported before any data is read.
  std::optional<formula::Formula> compiled = CompileFormulaInput(o.input, library);
  if (!compiled) return 1;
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
  AddFormulaInput(command, o->input);
  command.add_option("--last", o->last, "print only the newest N bars (N of 1 or more)")
      ->check(
          [](const std::string& text) {
            long long n = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (ec == std::errc() && end == text.data() + text.size() && n >= 1) return std::string();
            return "expected a count of bars of 1 or more, found " + text;
          },
          "N >= 1");
  command.add_option("--format", o->formatName, "table (the default), csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}, CLI::ignore_case));
  command.add_flag("--single-bar", o->singleBar,
                   "evaluate bar by bar through the library's single-bar mode, as on each new tick");
  command.add_flag("--quiet,-q", o->quiet, "show no progress on stderr during long runs");
  // For tests of the progress line: how long a run goes before it shows.
  command.add_option("--progress-after", o->progressAfter)->group("");
  command.footer(fmt::format(
      "A formula that starts with '-' goes after the options and '--': qorvex eval [OPTIONS] -- '-C+O'.\n"
      "Limits: a formula is at most {} bytes, with at most {} output lines and {} calls, operators and\n"
      "distinct numbers or texts; at the limits it needs about 18 KiB per bar.\n",
      formula::kMaxFormulaBytes, formula::kMaxOutputLines, formula::kMaxSeries));
  command.callback([o] { RequireFormula(o->input); });
  return [o, &global] { return Run(*o, global); };
}

}  // namespace qorvex::tool
