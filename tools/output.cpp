// Printing output lines: an aligned table, CSV, or JSON.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "tools/commands.h"

namespace qorvex::tool {

// Turns evaluated lines into an aligned table, CSV or JSON on stdout. PrintLines works out the
// first bar to show and picks the printer; table and CSV first pass through Columns, which sets
// drawings aside with a notice on stderr, while JSON receives the lines whole. The printers walk
// the bars from that same first index, so values stay matched to dates. CsvField is also used by
// the screen command.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

namespace {

// NaN and the infinities count as no value: "-" in a table, an empty field in CSV, null in JSON.
bool Valid(double v) { return std::isfinite(v); }

// The lines that have one value (or one text) per bar; drawings are shown by JSON only.
std::vector<const formula::Line*> Columns(const std::vector<formula::Line>& lines) {
  // The pointers refer into the caller's vector, which must stay alive and unchanged while the
  // columns are in use.
  std::vector<const formula::Line*> columns;
  std::vector<std::string> drawings;
  for (const auto& line : lines) {
    if (line.kind == formula::Line::Kind::Drawing) {
      drawings.push_back(line.name);
    } else {
      columns.push_back(&line);
    }
  }
  // The notice goes to stderr so that a redirected table or CSV holds nothing but data.
  if (!drawings.empty()) {
    fmt::print(stderr, "qorvex: drawing lines ({}) are shown with --format json\n",
               fmt::join(drawings, ", "));
  }
  return columns;
}

// Decimals shown in a table column: none where every bar shown holds a whole number (signals,
// counts, volumes), else three.
int Decimals(const formula::Line& line, size_t first) {
  if (line.kind == formula::Line::Kind::Text) return 0;
  // Only the bars shown decide, and missing values are skipped: 1, 2 and a gap give 0 decimals, 1
  // and 2.5 give 3. With no valid value the result is 0.
  for (size_t bar = first; bar < line.values.size(); ++bar) {
    const double v = line.values[bar];
    if (Valid(v) && (std::fabs(v) >= 1e15 || v != std::trunc(v))) return 3;
  }
  return 0;
}

// A CSV field holds the value exactly (the shortest text that reads back as it).
std::string Cell(const formula::Line& line, size_t bar, bool csv, int decimals = 3) {
  // A text line has a single text, so each bar repeats it.
  if (line.kind == formula::Line::Kind::Text) return line.text;
  const double v = line.values[bar];
  if (!Valid(v)) return csv ? "" : "-";
  return csv ? fmt::format("{}", v) : fmt::format("{:.{}f}", v, decimals);
}

void PrintTable(const datafiles::LoadedInstrument& loaded, const std::vector<const formula::Line*>& columns,
                size_t first) {
  const size_t n = loaded.bars.size();
  // Cells are stored by column, with the heading at row 0. Column 0 holds the dates, so output
  // line c sits at c + 1. Lines other than texts must hold a value for each bar, since Cell
  // indexes them by bar.
  std::vector<std::vector<std::string>> cells(columns.size() + 1);
  cells[0].push_back("date");
  std::vector<int> decimals;
  for (size_t c = 0; c < columns.size(); ++c) {
    cells[c + 1].push_back(columns[c]->name);
    decimals.push_back(Decimals(*columns[c], first));
  }
  for (size_t bar = first; bar < n; ++bar) {
    cells[0].push_back(FormatDate(loaded.bars[bar].dateTime, loaded.period));
    for (size_t c = 0; c < columns.size(); ++c) {
      cells[c + 1].push_back(Cell(*columns[c], bar, false, decimals[c]));
    }
  }
  std::vector<size_t> widths;
  for (const auto& column : cells) {
    size_t w = 0;
    // Widths count display columns and not bytes, so names and texts in Chinese line up too.
    for (const auto& cell : column) w = std::max(w, formula::DisplayWidth(cell));
    widths.push_back(w);
  }
  for (size_t row = 0; row < cells[0].size(); ++row) {
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::string& cell = cells[c][row];
      // The width is the largest in the column, heading included, so the difference cannot fall
      // below zero.
      const std::string pad(widths[c] - formula::DisplayWidth(cell), ' ');
      if (c > 0) line += "  ";
      // Dates and texts read from the left, numbers line up on the right.
      const bool left = c == 0 || columns[c - 1]->kind == formula::Line::Kind::Text;
      line += left ? cell + pad : pad + cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    fmt::print("{}\n", line);
  }
}

void PrintCsv(const datafiles::LoadedInstrument& loaded, const std::vector<const formula::Line*>& columns,
              size_t first) {
  std::string header = "date";
  for (const auto* line : columns) header += "," + CsvField(line->name);
  fmt::print("{}\n", header);
  for (size_t bar = first; bar < loaded.bars.size(); ++bar) {
    std::string row = FormatDate(loaded.bars[bar].dateTime, loaded.period);
    for (const auto* line : columns) row += "," + CsvField(Cell(*line, bar, true));
    fmt::print("{}\n", row);
  }
}

// JSON has no NaN, so a missing value becomes null; it keeps its place, and entry i still belongs
// to date i.
nlohmann::json Numbers(const std::vector<double>& values, size_t first) {
  nlohmann::json array = nlohmann::json::array();
  for (size_t i = first; i < values.size(); ++i) {
    array.push_back(Valid(values[i]) ? nlohmann::json(values[i]) : nlohmann::json(nullptr));
  }
  return array;
}

void PrintJson(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
               size_t first) {
  nlohmann::json out;
  out["instrument"] = {{"market", loaded.market},
                       {"code", loaded.code},
                       {"name", loaded.name},
                       {"period", datafiles::PeriodName(loaded.period)}};
  nlohmann::json dates = nlohmann::json::array();
  for (size_t bar = first; bar < loaded.bars.size(); ++bar) {
    dates.push_back(FormatDate(loaded.bars[bar].dateTime, loaded.period));
  }
  out["dates"] = std::move(dates);
  nlohmann::json array = nlohmann::json::array();
  for (const auto& line : lines) {
    // These three keys are common to every kind of line; the switch adds "kind" and the fields
    // that go with it.
    nlohmann::json j = {{"name", line.name}, {"named", line.named}, {"attributes", line.attributes}};
    switch (line.kind) {
      case formula::Line::Kind::Series:
      case formula::Line::Kind::Number:
        j["kind"] = line.kind == formula::Line::Kind::Series ? "series" : "number";
        // A number line is written like a series, with one value per bar shown; only "kind" tells
        // them apart.
        j["values"] = Numbers(line.values, first);
        break;
      case formula::Line::Kind::Text:
        j["kind"] = "text";
        j["text"] = line.text;
        break;
      case formula::Line::Kind::Drawing: {
        j["kind"] = "drawing";
        j["function"] = line.function;
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : line.items) {
          // Wrapped in a string because the JSON library would store a bare char as an integer.
          nlohmann::json i = {{"code", std::string(1, item.code)}};
          // The code decides the shape of an item: '1' carries a text, '0' a single number taken
          // from the first value (null if there is none or it is not finite), and other codes a
          // series cut to the bars shown.
          if (item.code == '1') {
            i["text"] = item.text;
          } else if (item.code == '0') {
            i["value"] = !item.values.empty() && Valid(item.values[0]) ? nlohmann::json(item.values[0])
                                                                       : nlohmann::json(nullptr);
          } else {
            i["values"] = Numbers(item.values, first);
          }
          items.push_back(std::move(i));
        }
        j["items"] = std::move(items);
        break;
      }
    }
    array.push_back(std::move(j));
  }
  out["lines"] = std::move(array);
  // Texts from files or the library may not be valid UTF-8; replace rather than fail.
  fmt::print("{}\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

void PrintLines(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                Format format, std::optional<size_t> last) {
  const size_t n = loaded.bars.size();
  // With 10 bars and last = 3 printing starts at index 7. No limit, or one that reaches the number
  // of bars, starts at 0.
  const size_t first = last && *last < n ? n - *last : 0;
  // JSON returns before Columns is called, so the notice about drawings is not printed for a
  // format that shows them.
  if (format == Format::Json) return PrintJson(loaded, lines, first);
  const auto columns = Columns(lines);
  if (format == Format::Csv) return PrintCsv(loaded, columns, first);
  PrintTable(loaded, columns, first);
}

std::string DescribeFormulaError(const formula::FormulaError& error, std::string_view source,
                                 std::string_view origin) {
  // Gives the same origin-and-error text that CompileFormulaInput prints before its hint.
  return fmt::format("{}:{}", origin, error.Render(source));
}

}  // namespace qorvex::tool
