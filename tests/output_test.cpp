// The printing of output lines (table, CSV, JSON, and the compact JSON the workbench sends)
// against its plain form below, which keeps every cell as a string, formats each number with fmt
// and builds the JSON document with nlohmann: the output must be the same bytes on lines built to
// hit the rounding ties, the width and digit counts, texts that need quoting or take two columns,
// odd dates, and outputs long enough to be formed in chunks on the thread pool.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "output/lines.h"

namespace qorvex::output {
namespace {

namespace oracle {

// Splits the decimal-packed number back into fields: 20240101093501000 gives "2024-01-01 09:35:01"
// for an intraday period and just "2024-01-01" for a daily one.
std::string Date(int64_t dateTime, int16_t period) {
  const int64_t date = DateOf(dateTime);
  std::string text = fmt::format("{:04}-{:02}-{:02}", date / 10000, date / 100 % 100, date % 100);
  if (datafiles::IsIntradayPeriod(period)) {
    const int64_t time = TimeOfDay(dateTime);
    text += fmt::format(" {:02}:{:02}", time / 10000, time / 100 % 100);
    // Seconds appear only when they are not zero, so a bar at 09:40:00 reads "09:40" while one at
    // 09:35:01 keeps all three fields.
    if (time % 100 != 0) text += fmt::format(":{:02}", time % 100);
  }
  return text;
}

bool Valid(double v) { return std::isfinite(v); }

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside, so a"b becomes "a""b". Leading or trailing spaces alone do not cause quoting.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Drawings have no value per bar, so the table and CSV leave them out, while Json walks the lines
// itself and keeps them. The pointers refer into the caller's vector, which must outlive them.
std::vector<const formula::Line*> Columns(const std::vector<formula::Line>& lines) {
  std::vector<const formula::Line*> columns;
  for (const auto& line : lines) {
    if (line.kind != formula::Line::Kind::Drawing) columns.push_back(&line);
  }
  return columns;
}

// Picks one digit count for a whole table column: 0 if each valid value from first on is whole and
// below 1e15, otherwise 3. Bars before first do not count, so {1.5, 2, 3} printed from bar 1 gets
// no decimals.
int Decimals(const formula::Line& line, size_t first) {
  if (line.kind == formula::Line::Kind::Text) return 0;
  for (size_t bar = first; bar < line.values.size(); ++bar) {
    const double v = line.values[bar];
    if (Valid(v) && (std::fabs(v) >= 1e15 || v != std::trunc(v))) return 3;
  }
  return 0;
}

// A Text line ignores bar and repeats its text in every row. Numbers take fmt's shortest
// round-trip form in CSV and a fixed digit count in the table, so 2.5 is "2.5" in one and "2.500"
// in the other.
std::string Cell(const formula::Line& line, size_t bar, bool csv, int decimals = 3) {
  if (line.kind == formula::Line::Kind::Text) return line.text;
  const double v = line.values[bar];
  if (!Valid(v)) return csv ? "" : "-";
  return csv ? fmt::format("{}", v) : fmt::format("{:.{}f}", v, decimals);
}

std::string Table(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                  size_t first) {
  const auto columns = Columns(lines);
  // Cells are held by column, with the dates at index 0, so the line in columns[c] is at cells[c +
  // 1]. All of them are formed before any output because a width depends on its longest cell.
  std::vector<std::vector<std::string>> cells(columns.size() + 1);
  cells[0].push_back("date");
  std::vector<int> decimals;
  for (size_t c = 0; c < columns.size(); ++c) {
    cells[c + 1].push_back(columns[c]->name);
    decimals.push_back(Decimals(*columns[c], first));
  }
  for (size_t bar = first; bar < loaded.bars.size(); ++bar) {
    cells[0].push_back(Date(loaded.bars[bar].dateTime, loaded.period));
    for (size_t c = 0; c < columns.size(); ++c) {
      cells[c + 1].push_back(Cell(*columns[c], bar, false, decimals[c]));
    }
  }
  std::vector<size_t> widths;
  for (const auto& column : cells) {
    size_t w = 0;
    // Widths are counted in display columns, not bytes: the name 成交量 is nine bytes of UTF-8 but
    // takes six columns. The header cell takes part too.
    for (const auto& cell : column) w = std::max(w, formula::DisplayWidth(cell));
    widths.push_back(w);
  }
  std::string out;
  for (size_t row = 0; row < cells[0].size(); ++row) {
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::string& cell = cells[c][row];
      // The width is the maximum over this same column, so the unsigned subtraction cannot wrap
      // below zero.
      const std::string pad(widths[c] - formula::DisplayWidth(cell), ' ');
      if (c > 0) line += "  ";
      // Dates and texts align left, numbers right together with their headers. The c == 0 test
      // must come first, since it keeps columns[c - 1] from being read for the date column.
      const bool left = c == 0 || columns[c - 1]->kind == formula::Line::Kind::Text;
      line += left ? cell + pad : pad + cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The trimming above removes padding and also spaces that belong to the last cell, such as the
    // two that end the T line's text.
    out += line + "\n";
  }
  return out;
}

std::string Csv(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                size_t first) {
  const auto columns = Columns(lines);
  std::string out = "date";
  for (const auto* line : columns) out += "," + CsvField(line->name);
  out += "\n";
  for (size_t bar = first; bar < loaded.bars.size(); ++bar) {
    out += Date(loaded.bars[bar].dateTime, loaded.period);
    for (const auto* line : columns) out += "," + CsvField(Cell(*line, bar, true));
    out += "\n";
  }
  return out;
}

// JSON has no NaN or infinity, so such values become null and the array keeps one element per bar.
nlohmann::json Numbers(const std::vector<double>& values, size_t first) {
  nlohmann::json array = nlohmann::json::array();
  for (size_t i = first; i < values.size(); ++i) {
    array.push_back(Valid(values[i]) ? nlohmann::json(values[i]) : nlohmann::json(nullptr));
  }
  return array;
}

// The order of assignment does not matter for the bytes: nlohmann::json keeps object keys sorted,
// so "dates" comes before "instrument" and "lines".
nlohmann::json Json(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                    size_t first) {
  nlohmann::json out;
  out["instrument"] = {{"market", loaded.market},
                       {"code", loaded.code},
                       {"name", loaded.name},
                       {"period", datafiles::PeriodName(loaded.period)}};
  nlohmann::json dates = nlohmann::json::array();
  for (size_t bar = first; bar < loaded.bars.size(); ++bar) {
    dates.push_back(Date(loaded.bars[bar].dateTime, loaded.period));
  }
  out["dates"] = std::move(dates);
  nlohmann::json array = nlohmann::json::array();
  for (const auto& line : lines) {
    nlohmann::json j = {{"name", line.name}, {"named", line.named}, {"attributes", line.attributes}};
    switch (line.kind) {
      case formula::Line::Kind::Series:
      case formula::Line::Kind::Number:
        j["kind"] = line.kind == formula::Line::Kind::Series ? "series" : "number";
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
          // The code is wrapped in a string because nlohmann would store a bare char as a number.
          nlohmann::json i = {{"code", std::string(1, item.code)}};
          if (item.code == '1') {
            i["text"] = item.text;
          } else if (item.code == '0') {
            // The empty check has to precede values[0]; an item without a value gives null. This
            // single number is not tied to a bar, so first does not apply to it.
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
  return out;
}

// The replace handler turns invalid UTF-8, like the \xff in the instrument's name, into U+FFFD
// where the default handler would throw. An indent of -1 gives the compact form on one line.
std::string Dumped(const nlohmann::json& json, int indent) {
  return json.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace oracle

std::string Printed(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                    Format format, std::optional<size_t> last) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  PrintLines(loaded, lines, format, last, file);
  // The file started empty, so the position after printing is the number of bytes written.
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  // C requires a repositioning call between writing and reading the same stream, and reading has
  // to start from the first byte.
  std::rewind(file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return text;
}

// Bars on consecutive days, or five-minute bars with a second now and then.
datafiles::LoadedInstrument Instrument(size_t n, int16_t period) {
  datafiles::LoadedInstrument loaded;
  loaded.market = 1;
  loaded.code = "600000";
  loaded.name = "示例\xff";  // not valid UTF-8: the JSON replaces it
  loaded.period = period;
  for (size_t i = 0; i < n; ++i) {
    BarRecord bar{};
    // The day advances after 48 bars and starts over after 28 days, which keeps the day of the
    // month within 1 to 28. Minutes run from 575 (09:35) to 810 (13:30).
    const int64_t day = 20240101 + static_cast<int64_t>(i / 48 % 28), minutes = 575 + 5 * (i % 48);
    // Packs date, HHMMSS and milliseconds as decimal digits. Bar 1 is at minute 580, so 9 * 10000
    // + 40 * 100 = 94000 and the result is 20240101094000000; every seventh bar from bar 0 gets
    // one extra second.
    bar.dateTime = day * 1000000000LL + (minutes / 60 * 10000 + minutes % 60 * 100 + (i % 7 == 0)) * 1000;
    loaded.bars.push_back(bar);
  }
  return loaded;
}

// Leaves kind at its default; a caller that wants another kind sets it afterwards, as Lines does
// for C.
formula::Line Series(std::string name, std::vector<double> values) {
  formula::Line line;
  line.name = std::move(name);
  line.named = true;
  line.values = std::move(values);
  return line;
}

// Values that probe the table's own rounding: ties at the third decimal (multiples of 1/16 and
// of 2^-11) on both sides of 2^42 where fmt takes over, their neighbours one ulp away, -0 and
// negatives rounding to it, and digit counts from 1 to 17; NaN and infinities are invalid.
std::vector<double> Probes(std::mt19937_64& rng, size_t n) {
  std::uniform_real_distribution<double> u(0, 1);
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v;
  for (size_t i = 0; i < n; ++i) {
    // Powers of ten from 1e-3 to 1e14.
    const double scale = std::pow(10.0, static_cast<int>(rng() % 18) - 3);
    double x;
    switch (rng() % 9) {
      // For example 1/16 = 0.0625 lies exactly between 0.062 and 0.063, and binary holds it
      // without error, so the tie rule decides.
      case 0: x = std::ldexp(static_cast<double>(rng() % 100000), -4 - static_cast<int>(rng() % 8)); break;
      // Reaches 1/64 to either side of 2^42. Doubles are 2^-11 apart below that point and 2^-10
      // apart above it.
      case 1: x = 0x1p42 + (static_cast<double>(rng() % 64) - 32) / 2048; break;
      case 2: x = std::nextafter(std::ldexp(static_cast<double>(rng() % 4096), -4), u(rng) < 0.5 ? 0.0 : inf); break;
      case 3: x = u(rng) < 0.5 ? -0.0 : -0.0004 * u(rng); break;
      case 4: x = std::round(u(rng) * scale * 100) / 100; break;  // prices
      case 5: x = u(rng) * scale; break;
      case 6: x = u(rng) < 0.3 ? std::numeric_limits<double>::quiet_NaN() : (u(rng) < 0.5 ? inf : -inf); break;
      case 7: x = std::ldexp(u(rng), static_cast<int>(rng() % 2000) - 1000); break;  // any magnitude
      default: x = static_cast<double>(rng() % 1000000); break;
    }
    // A fifth of the values change sign, which also turns some of the -0 probes into +0.
    v.push_back(u(rng) < 0.2 ? -x : x);
  }
  return v;
}

// Each numeric line needs n values, one per bar, because the table and CSV index values by bar
// number.
std::vector<formula::Line> Lines(std::mt19937_64& rng, size_t n) {
  std::vector<formula::Line> lines;
  lines.push_back(Series("A", Probes(rng, n)));
  lines.push_back(Series("成交量", std::vector<double>(n, 1234567)));  // whole numbers, a wide name
  std::vector<double> signal;
  // Repeats NaN, 1, 0, NaN, 0, 1, so gaps sit among whole numbers and the column still prints
  // without decimals.
  for (size_t i = 0; i < n; ++i) signal.push_back(i % 3 == 0 ? std::nan("") : static_cast<double>(i % 2));
  lines.push_back(Series("very long name, with a comma", signal));
  lines.push_back(Series("C", Probes(rng, n)));
  lines.back().kind = formula::Line::Kind::Number;
  formula::Line text;
  text.name = "T";
  text.kind = formula::Line::Kind::Text;
  text.text = "示例 \"a,b\"  ";  // two columns a character, quotes, trailing spaces
  lines.push_back(text);
  formula::Line drawing;
  drawing.name = "DRAWTEXT(C>O,L,'up')";
  drawing.kind = formula::Line::Kind::Drawing;
  drawing.function = "DRAWTEXT";
  drawing.attributes = {"COLORRED", "LINETHICK2"};
  // One item for each branch of the JSON form: an array per bar, a single number, a missing number
  // that becomes null, and a text whose line break must be escaped.
  drawing.items = {{'2', Probes(rng, n), ""}, {'0', {2.5}, ""}, {'0', {}, ""}, {'1', {}, "up\n"}};
  lines.push_back(drawing);
  return lines;
}

TEST(Output, SameBytesAsThePlainForm) {
  std::mt19937_64 rng(5);
  // Row counts below and well above the chunk that goes to the thread pool.
  for (const size_t n : {size_t{0}, size_t{1}, size_t{40}, size_t{20000}}) {
    for (const int16_t period : {kPeriodDay, kPeriod5Min}) {
      const datafiles::LoadedInstrument loaded = Instrument(n, period);
      const std::vector<formula::Line> lines = Lines(rng, n);
      for (const std::optional<size_t> last :
           {std::optional<size_t>(), std::optional<size_t>(0), std::optional<size_t>(3), std::optional<size_t>(n + 2)}) {
        // With last = 0 and some bars, first equals n and only headers or empty arrays remain; a
        // last of n or more prints everything.
        const size_t first = last && *last < n ? n - *last : 0;
        const std::string what = fmt::format("{} bars, period {}, last {}", n, period,
                                             last ? std::to_string(*last) : "all");
        EXPECT_EQ(Printed(loaded, lines, Format::Table, last), oracle::Table(loaded, lines, first)) << what;
        EXPECT_EQ(Printed(loaded, lines, Format::Csv, last), oracle::Csv(loaded, lines, first)) << what;
        EXPECT_EQ(Printed(loaded, lines, Format::Json, last), oracle::Dumped(oracle::Json(loaded, lines, first), 2) + "\n")
            << what;
      }
      // The compact form the workbench sends, with members of its own in and after the lines'.
      const JsonExtras extras{{{"id", "1.600000"}}, {{"parameters", {{{"name", "N"}, {"value", 9.5}}}}}};
      nlohmann::json expected = oracle::Json(loaded, lines, 0);
      // Merges into the instrument object, keeping its market, code, name and period, whereas the
      // update after it adds members at the top level.
      expected["instrument"].update(extras.instrument);
      expected.update(extras.members);
      EXPECT_EQ(LinesJson(loaded, lines, extras), oracle::Dumped(expected, -1)) << n << " bars, period " << period;
    }
  }
}

// Dates written without the formatter where every field has its digits, with it elsewhere.
TEST(Output, DatesAsThePlainFormWritesThem) {
  // Covers the last four-digit year, a five-digit year, a negative number, and values whose date
  // part is zero.
  for (const int64_t dateTime : {int64_t{0}, int64_t{99991231235959000}, int64_t{100000101000000000},
                                 int64_t{-20240102093000000}, int64_t{20240102093007000}, int64_t{5}}) {
    for (const int16_t period : {kPeriodDay, kPeriod1Min}) {
      EXPECT_EQ(datafiles::FormatDate(dateTime, period), oracle::Date(dateTime, period)) << dateTime;
    }
  }
}

TEST(Output, AFailedWriteIsAnError) {
  // Linux lets this device be opened but fails writes to it with "no space left". Output small
  // enough for the stdio buffer meets that only when flushed.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::mt19937_64 rng(6);
  for (const size_t n : {size_t{2}, size_t{20000}}) {  // caught at the end, and on the way
    for (const Format format : {Format::Table, Format::Csv, Format::Json}) {
      EXPECT_THROW(PrintLines(Instrument(n, kPeriodDay), Lines(rng, n), format, std::nullopt, full),
                   std::runtime_error);
      // The stream's error flag stays set until cleared, and would otherwise carry one format's
      // failure into the next.
      std::clearerr(full);
    }
  }
  std::fclose(full);
}

}  // namespace
}  // namespace qorvex::output
