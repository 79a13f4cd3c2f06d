// qorvex eval: one formula over one instrument's bars.
#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>

#include "formula/function_guide.h"
#include "tools/commands.h"

namespace qorvex::tool {

namespace {

// Evaluates one compiled formula on one instrument and prints its output lines. AddEvalCommand
// binds the command's options to a shared EvalOptions and returns a runner; main calls that runner
// after parsing, so the fields hold the user's values by the time Run reads them. Run compiles,
// loads the bars, evaluates and prints, in that order. SingleBarNote builds the long help passage
// while the command is being registered, before parsing starts.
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
  // CompileFormulaInput has already printed the formula error and its hint, so only the exit
  // status is left to give.
  if (!compiled) return 1;
  const datafiles::LoadedInstrument loaded = LoadData(o.data, library);
  formula::Instrument instrument = MakeInstrument(library, loaded);
  std::vector<formula::Line> lines;
  {
    // The inner scope ends the progress line before printing starts: its destructor erases what it
    // drew on the terminal. std::ref makes Evaluate call this very object, so the destructor knows
    // whether a line was shown.
    ProgressLine progress(!o.quiet, o.progressAfter, "evaluating", o.singleBar ? "bar" : "step");
    lines = compiled->Evaluate(instrument,
                               o.singleBar ? formula::Mode::SingleBar : formula::Mode::WholeSeries,
                               nullptr, std::ref(progress));
  }
  if (lines.empty()) throw std::runtime_error("the formula has no output line");
  // Upper folds the case, so "Json" and "json" choose the same printer; whatever is neither CSV
  // nor JSON prints as a table.
  const std::string format = formula::Upper(o.formatName);
  PrintLines(loaded, lines, format == "CSV" ? Format::Csv : format == "JSON" ? Format::Json : Format::Table,
             o.last);
  return 0;
}

// What --single-bar means, with the rows that make it slow listed from the guide to the table.
std::string SingleBarNote() {
  std::vector<std::string> names;
  for (const std::string_view name : formula::WholeSeriesNames()) {
    // DYNAINFO(3), DYNAINFO(4), ... are one function.
    const std::string base(name.substr(0, name.find('(')));
    // A name is cut only if it has a parenthesis, so DYNAINFO(3) and DYNAINFO(4) both become
    // DYNAINFO(n) and the second is dropped as a duplicate; the guide's order is kept.
    const std::string shown = base.size() < name.size() ? base + "(n)" : base;
    if (std::find(names.begin(), names.end(), shown) == names.end()) names.push_back(shown);
  }
  std::string text =
      "--single-bar follows the terminal's single-bar rules: at bar t the kernel holds bars 0..t and "
      "every routine computes bar t alone, reading its own earlier results. On warm-up bars these "
      "rules differ from the whole-series results (MA(C,5) at bar 0 is C[0]/5, where the whole "
      "series has no value), and functions that look ahead (ZIG, PEAK, XMA, ...) show what a live "
      "chart showed at the time. These rows compute every bar on every call, so bar by bar over n "
      "bars they cost time proportional to n squared (10^5 bars of WMA take seconds, of ZIG half a "
      "minute):";
  std::string line;
  std::string wrapped;
  auto add = [&](const std::string& word) {
    // Greedy wrapping at 98 characters, counting the joining space: after 90 characters a word of
    // 7 still fits (98), one of 8 starts a new line (99).
    if (!line.empty() && line.size() + 1 + word.size() > 98) {
      wrapped += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  };
  for (size_t from = 0; from < text.size();) {
    const size_t space = text.find(' ', from);
    // For the last word space is npos, and substr cuts the oversized count at the end of the text.
    add(text.substr(from, space - from));
    from = space == std::string::npos ? text.size() : space + 1;
  }
  // The comma or full stop is joined to the name first, so wrapping cannot separate them.
  for (size_t i = 0; i < names.size(); ++i) add(names[i] + (i + 1 < names.size() ? "," : "."));
  return "\n" + wrapped + line;
}

}  // namespace

Runner AddEvalCommand(CLI::App& command, const Global& global) {
  // Shared ownership keeps the fields alive after this function returns: CLI11 writes to them
  // during parsing, and both lambdas below hold the pointer. The global options are held by
  // reference and must outlive the runner.
  auto o = std::make_shared<EvalOptions>();
  AddDataOptions(command, o->data);
  AddFormulaInput(command, o->input);
  command.add_option("--last", o->last, "print only the newest N bars (N of 1 or more)")
      ->check(
          [](const std::string& text) {
            long long n = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            // An empty string tells CLI11 the value is accepted. The whole text must be a number,
            // so "5x", "0" and "-3" are refused, as is a count too large for long long.
            if (ec == std::errc() && end == text.data() + text.size() && n >= 1) return std::string();
            return "expected a count of bars of 1 or more, found " + text;
          },
          "N >= 1");
  command.add_option("--format", o->formatName, "table (the default), csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}, CLI::ignore_case));
  command.add_flag("--single-bar", o->singleBar,
                   "evaluate bar by bar through the library's single-bar mode, as on each new tick "
                   "(see below)");
  command.add_flag("--quiet,-q", o->quiet, "show no progress on stderr during long runs");
  // For tests of the progress line: how long a run goes before it shows.
  command.add_option("--progress-after", o->progressAfter)->group("");
  command.footer(fmt::format(
      "{}.\n"
      "Limits: a formula is at most {} bytes, with at most {} output lines and {} calls, operators and\n"
      "distinct numbers or texts; at the limits it needs about 18 KiB per bar.\n{}",
      kDashFormulaHint, formula::kMaxFormulaBytes, formula::kMaxOutputLines, formula::kMaxSeries, SingleBarNote()));
  // Runs during parsing, so a missing formula surfaces as a CLI11 parse error, with usage status
  // 2, before the library is loaded.
  command.callback([o] { RequireFormula(o->input); });
  return [o, &global] { return Run(*o, global); };
}

}  // namespace qorvex::tool
