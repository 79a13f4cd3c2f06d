// qorvex eval: one formula over one instrument's bars.
#include <fmt/core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>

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
  bool noWarnings = false;
  double progressAfter = 1.0;
};

// How far a long run has come, on stderr when it is a terminal, rewritten in place and cleared
// at the end, so neither stdout nor a captured stderr ever holds it.
class ProgressLine {
 public:
  ProgressLine(bool enabled, double afterSeconds, const char* unit)
      : enabled(enabled && isatty(STDERR_FILENO) == 1), after(afterSeconds), unit(unit) {}
  ~ProgressLine() {
    if (shown) fmt::print(stderr, "\r\033[K");
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void operator()(size_t done, size_t total) {
    if (!enabled) return;
    const auto now = Clock::now();
    if (now - start < std::chrono::duration<double>(after)) return;
    // A few redraws a second are enough to see it move.
    if (shown && now - last < std::chrono::milliseconds(100) && done < total) return;
    last = now;
    shown = true;
    fmt::print(stderr, "\rqorvex: evaluating {} {} of {} ({}%)\033[K", unit, done, total,
               total == 0 ? 100 : done * 100 / total);
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled;
  double after;
  const char* unit;
  bool shown = false;
  Clock::time_point start = Clock::now(), last;
};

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
      throw std::invalid_argument(fmt::format("--set {}: expected NAME=NUMBER", item));
    }
    if (!parameters.emplace(name, value).second) {
      throw std::invalid_argument(fmt::format("--set gives {} twice", name));
    }
  }
  return parameters;
}

// A regular file of at most the longest formula. Opened without blocking and checked on the
// open file, so a FIFO without a writer, a device or a directory is refused, never waited on or
// read without end.
std::string ReadFormulaFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(fmt::format("{}: cannot open the formula file", path));
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    throw std::runtime_error(fmt::format("{}: expected a regular file holding the formula", path));
  }
  // One byte more than the limit tells a file that grew after fstat.
  constexpr size_t kRead = formula::kMaxFormulaBytes + 3 + 1;  // with a byte-order mark
  std::string source(std::min<size_t>(static_cast<size_t>(info.st_size), kRead), '\0');
  size_t got = 0;
  for (;;) {
    if (got == source.size()) {
      if (source.size() >= kRead) break;
      source.resize(std::min(kRead, source.size() + 4096));
    }
    const ssize_t n = read(fd, source.data() + got, source.size() - got);
    if (n < 0) throw std::runtime_error(fmt::format("{}: cannot read the formula file", path));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  source.resize(got);
  if (source.rfind("\xEF\xBB\xBF", 0) == 0) source.erase(0, 3);  // a byte-order mark
  if (source.size() > formula::kMaxFormulaBytes) {
    throw std::runtime_error(fmt::format("{}: expected a formula of at most {} bytes, found {}", path,
                                         formula::kMaxFormulaBytes,
                                         std::max<size_t>(source.size(), static_cast<size_t>(info.st_size))));
  }
  return source;
}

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
  if (!o.noWarnings) PrintWarnings(*compiled, source, origin);
  const datafiles::LoadedInstrument loaded = LoadData(o.data, library);
  formula::Instrument instrument = MakeInstrument(library, loaded);
  std::vector<formula::Line> lines;
  {
    ProgressLine progress(!o.quiet, o.progressAfter, o.singleBar ? "bar" : "step");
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
  command.add_flag("--no-warnings", o->noWarnings,
                   "do not show warnings on formulas that are legal but almost surely not meant");
  // For tests of the progress line: how long a run goes before it shows.
  command.add_option("--progress-after", o->progressAfter)->group("");
  command.footer(fmt::format(
      "A formula that starts with '-' goes after the options and '--': qorvex eval [OPTIONS] -- '-C+O'.\n"
      "Limits: a formula is at most {} bytes, with at most {} output lines and {} calls, operators and\n"
      "distinct numbers or texts; at the limits it needs about 18 KiB per bar.",
      formula::kMaxFormulaBytes, formula::kMaxOutputLines, formula::kMaxSeries));
  command.callback([o, file] {
    if (!o->formula && !o->file) throw CLI::RequiredError("FORMULA or --file");
  });
  return [o, &global] { return Run(*o, global); };
}

}  // namespace qorvex::tool
