// qorvex screen: one formula over every instrument of a data directory; the instruments where
// its last line is true.
#include <fmt/format.h>

#include <cmath>
#include <ranges>
#include <nlohmann/json.hpp>

#include "screen/json.h"
#include "screen/screen.h"
#include "tools/commands.h"
#include "output/table_numbers.h"

namespace qorvex::tool {

namespace {

// Exit status when some instruments could not be screened.
constexpr int kSomeFailed = 1;

// Runs one formula over the instruments of a data directory and prints those its last line
// selects. Run compiles the formula, checks that it can select, collects the instruments and
// passes them to screen::Screen; faults and notes of single rows go to stderr, and the results to
// stdout. Choose picks the columns and rows for the table and CSV, while JSON is built from the
// full result. The exit status reports whether any instrument failed, even though the rest were
// printed.
struct ScreenOptions {
  std::optional<std::string> data, at, period;
  FormulaInput input;
  size_t jobs = 0;
  bool all = false;
  bool quiet = false;
  double progressAfter = 1.0;
  std::string formatName = "table";
  datafiles::BarOptions read;
};

bool Valid(double v) { return std::isfinite(v); }

// The rows printed and their columns: the named lines before the selecting one, then the
// selection itself with --all.
struct Shown {
  // Indexes into the result's columns, and equally into a row's cells.
  std::vector<size_t> columns;
  // Points into the result's rows, so the result must outlive this and must not change meanwhile.
  std::vector<const screen::Row*> rows;
};

Shown Choose(const screen::Result& result, bool all) {
  Shown shown;
  // Stops before the last column, the selecting one. Writing it as c + 1 < size keeps an empty
  // list from wrapping round, as size - 1 would.
  for (size_t c = 0; c + 1 < result.columns.size(); ++c) {
    if (result.columns[c].named) shown.columns.push_back(c);
  }
  for (const screen::Row& row : result.rows) {
    // A row that failed is left out even with --all; its error has gone to stderr.
    if (row.error.empty() && (all || row.selected)) shown.rows.push_back(&row);
  }
  return shown;
}

std::string Code(const screen::Row& row) {
  return fmt::format("{}.{}", row.instrument.first, row.instrument.second);
}

// The caller chooses the text for a missing date: "-" in the table, nothing in CSV.
std::string Date(const screen::Row& row, int16_t period, const char* none) {
  return row.dateTime ? FormatDate(*row.dateTime, period) : none;
}

// The column's decimals, by the values of the rows shown (a row that failed has no cells).
int Decimals(const Shown& shown, size_t column) {
  // The filter must come first: reading a cell of a row that has none would go out of bounds.
  auto values = shown.rows | std::views::filter([](const screen::Row* row) { return !row->cells.empty(); }) |
                std::views::transform([&](const screen::Row* row) { return row->cells[column].number; });
  return output::ColumnDecimals(values);
}

void PrintTable(const screen::Result& result, const Shown& shown, bool all, int16_t period) {
  std::vector<std::vector<std::string>> cells(1);
  // One entry per heading, true where the column is set to the left; it has to grow together with
  // cells[0], because the printing loop reads both by the same index.
  std::vector<bool> left = {true, true, true};
  cells[0] = {"code", "name", "date"};
  for (size_t c : shown.columns) {
    cells[0].push_back(result.columns[c].name);
    left.push_back(result.columns[c].text);
  }
  if (all) {
    cells[0].push_back("selected");
    left.push_back(true);
  }
  std::vector<int> decimals;
  // Ordered like shown.columns, so it is read with the position i and not with the result's column
  // number.
  for (size_t c : shown.columns) decimals.push_back(Decimals(shown, c));
  for (const screen::Row* row : shown.rows) {
    std::vector<std::string> line = {Code(*row), row->name, Date(*row, period, "-")};
    for (size_t i = 0; i < shown.columns.size(); ++i) {
      // A row without cells still gets a dash in each column, which keeps the "selected" field
      // under its heading.
      if (row->cells.empty()) {
        line.push_back("-");
        continue;
      }
      const screen::Cell& cell = row->cells[shown.columns[i]];
      line.push_back(result.columns[shown.columns[i]].text ? cell.text
                     : Valid(cell.number) ? output::TableNumber(cell.number, decimals[i])
                                          : "-");
    }
    if (all) line.push_back(row->selected ? "yes" : "no");
    cells.push_back(std::move(line));
  }
  // Sized from the heading. Each row adds the same number of fields, so the index stays in range.
  std::vector<size_t> widths(cells[0].size(), 0);
  for (const auto& line : cells) {
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], formula::DisplayWidth(line[c]));
  }
  for (const auto& line : cells) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      const std::string pad(widths[c] - formula::DisplayWidth(line[c]), ' ');
      if (c > 0) text += "  ";
      text += left[c] ? line[c] + pad : pad + line[c];
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    fmt::print("{}\n", text);
  }
}

void PrintCsv(const screen::Result& result, const Shown& shown, bool all, int16_t period) {
  std::string header = "code,name,date";
  for (size_t c : shown.columns) header += "," + CsvField(result.columns[c].name);
  if (all) header += ",selected";
  fmt::print("{}\n", header);
  for (const screen::Row* row : shown.rows) {
    std::string line = Code(*row) + "," + CsvField(row->name) + "," + Date(*row, period, "");
    for (size_t c : shown.columns) {
      // Written before the check for cells, so a row without any still has the right number of
      // fields.
      line += ",";
      if (row->cells.empty()) continue;
      const screen::Cell& cell = row->cells[c];
      // The shortest text that reads back as the value.
      line += result.columns[c].text ? CsvField(cell.text)
              : Valid(cell.number)   ? fmt::format("{}", cell.number)
                                     : "";
    }
    // CSV marks the selection with 1 or 0, where the table says yes or no.
    if (all) line += row->selected ? ",1" : ",0";
    fmt::print("{}\n", line);
  }
}

// Every row with --all (those that failed with their error), else the selected ones.
void PrintJson(const screen::Result& result, bool all, int16_t period) {
  // Texts from files or the library may not be valid UTF-8; replace rather than fail.
  fmt::print("{}\n", screen::ResultJson(result, period, !all)
                         .dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

int Run(const ScreenOptions& o, const Global& global) {
  const int16_t period = o.period ? datafiles::ParsePeriod(*o.period) : int16_t{kPeriodDay};
  screen::Options options;
  options.period = period;
  options.jobs = o.jobs;
  // Parsed here and not by an option check, so a malformed date is reported when the command runs,
  // before the library is loaded.
  if (o.at) options.at = datafiles::ParseDate(*o.at);

  host::Library library(global.libraryPath);
  const std::optional<formula::Formula> compiled = CompileFormulaInput(o.input, library);
  if (!compiled) return 1;
  screen::Columns(*compiled);  // a formula with nothing to select by stops before any reading

  const auto market = std::make_shared<const datafiles::DataDirectory>(
      o.data ? std::filesystem::path(*o.data) : datafiles::SampleDirectory(), o.read);
  const std::vector<host::InstrumentKey> instruments = market->Instruments(period);
  // An empty directory is treated as an error, so it cannot be mistaken for a screen that selected
  // nothing.
  if (instruments.empty()) {
    throw datafiles::DataError(fmt::format("{}: expected instruments with {} bars",
                                           market->Path().string(), datafiles::PeriodName(period)));
  }
  screen::Result result;
  {
    // The scope closes before anything below is printed, so the progress line is wiped before the
    // errors and notes reach the same terminal.
    ProgressLine progress(!o.quiet, o.progressAfter, "screening", "instrument");
    options.progress = std::ref(progress);
    result = screen::Screen(library, *compiled, market, instruments, options);
  }
  // Goes through every row, shown or not, so failures are reported in each output format.
  for (const screen::Row& row : result.rows) {
    if (!row.error.empty()) fmt::print(stderr, "qorvex: {}\n", row.error);
    for (const std::string& note : row.notes) fmt::print(stderr, "qorvex: {}: {}\n", Code(row), note);
  }
  const Shown shown = Choose(result, o.all);
  const std::string format = formula::Upper(o.formatName);
  if (format == "CSV") {
    PrintCsv(result, shown, o.all, period);
  } else if (format == "JSON") {
    // JSON takes the result and not the chosen rows, because with --all it also lists the failed
    // ones.
    PrintJson(result, o.all, period);
  } else {
    PrintTable(result, shown, o.all, period);
  }
  size_t selected = 0;
  // Counted over the whole result, so the summary is the same with and without --all.
  for (const screen::Row& row : result.rows) selected += row.selected ? 1 : 0;
  fmt::print(stderr, "qorvex: {} instruments screened, {} selected, {} failed\n", result.rows.size(),
             selected, result.failed);
  // With 3 failures among 500 instruments the other rows are printed as usual and the status is
  // still 1.
  return result.failed > 0 ? kSomeFailed : 0;
}

}  // namespace

Runner AddScreenCommand(CLI::App& command, const Global& global) {
  // Both the callback and the runner hold this pointer, so the fields that CLI11 fills stay valid
  // until the run is over.
  auto o = std::make_shared<ScreenOptions>();
  command.add_option("--data", o->data, "data directory of instruments (default: the bundled sample)");
  AddFormulaInput(command, o->input);
  command.add_option("--at", o->at,
                     "screen at the latest bar on or before DATE (YYYY-MM-DD); the formula sees no "
                     "later bar");
  // Left at 0 when the option is absent, which stands for one thread per core.
  command.add_option("--jobs,-j", o->jobs, "threads (default: one per core)");
  command.add_option("--period", o->period, "period of the bars: day (the default), week, 5min, ...");
  AddReadOptions(command, o->read);
  command.add_flag("--all", o->all, "print every instrument, with a selected column");
  command.add_option("--format", o->formatName, "table (the default), csv or json")
      ->check(CLI::IsMember({"table", "csv", "json"}, CLI::ignore_case));
  command.add_flag("--quiet,-q", o->quiet, "show no progress on stderr");
  // For tests of the progress bar: how long a run goes before it shows.
  command.add_option("--progress-after", o->progressAfter)->group("");
  command.footer(
      "The formula's last line selects: an instrument is selected where it is valid and nonzero. "
      "Rows are ordered by market and code, the same for any --jobs. An instrument whose files are "
      "malformed is reported on stderr with the file's message and the run goes on; rows a reader "
      "left out (--skip-bad-rows) are listed on stderr by instrument; a summary "
      "closes the run on stderr.\n"
      "Exit status: 0 when every instrument was screened; 1 when some could not be (their files "
      "are malformed) or the run could not start (a bad formula or directory); 2 on a usage "
      "error.");
  // Checked while parsing, so a missing formula is a usage error and the data directory is not
  // opened.
  command.callback([o] { RequireFormula(o->input); });
  return [o, &global] { return Run(*o, global); };
}

}  // namespace qorvex::tool
