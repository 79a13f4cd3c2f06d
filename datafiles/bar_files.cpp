// Bars from CSV or tab-separated text (the forms are listed in market_files.h). The text is read
// in place: a row's cells are views of it, numbers are parsed where they stand, and each bar is
// written once into the result.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/dates.h"
#include "datafiles/market_files.h"
#include "datafiles/source_text.h"

namespace qorvex::datafiles {

namespace {

// clang-format off
enum class Column { Date, Time, Open, High, Low, Close, Volume, Amount, OpenInterest, Advancing,
                    Declining, AdjClose, Count };
// clang-format on

constexpr size_t kColumns = static_cast<size_t>(Column::Count);

constexpr std::array<std::string_view, kColumns> kColumnNames = {
    "date",   "time",   "open",          "high",      "low",       "close",
    "volume", "amount", "open interest", "advancing", "declining", "adjusted close"};

// The header words of each field: lower case, without spaces, underscores or hyphens.
const std::array<std::vector<std::string_view>, kColumns> kHeaderWords = {{
    {"date", "datetime", "tradedate", "tradetime", "index", "日期", "交易日期"},
    {"time", "时间"},
    {"open", "开盘", "开盘价"},
    {"high", "最高", "最高价"},
    {"low", "最低", "最低价"},
    {"close", "收盘", "收盘价"},
    {"volume", "vol", "成交量"},
    {"amount", "amo", "turnover", "成交额", "成交金额"},
    {"openinterest", "oi", "持仓量"},
    {"advancing", "advance", "adv", "上涨家数"},
    {"declining", "decline", "dec", "下跌家数"},
    {"adjclose", "adjusted", "adjustedclose"},
}};

constexpr size_t Index(Column c) { return static_cast<size_t>(c); }
std::string Name(Column c) { return std::string(kColumnNames[Index(c)]); }

// "a volume", "an amount".
std::string WithArticle(Column c) {
  const char first = kColumnNames[Index(c)][0];
  return (std::string_view("aeiou").find(first) != std::string_view::npos ? "an " : "a ") + Name(c);
}

std::optional<Column> ColumnOfKey(std::string_view key) {
  for (size_t c = 0; c < kColumns; ++c) {
    const auto& words = kHeaderWords[c];
    if (std::find(words.begin(), words.end(), key) != words.end()) return static_cast<Column>(c);
  }
  return std::nullopt;
}

// Headers of R's time series name a field after the symbol: SYMBOL.Open, SYMBOL.Adjusted.
std::optional<Column> ColumnOf(std::string_view header) {
  std::string key;
  for (char c : header) {
    if (c == ' ' || c == '_' || c == '-') continue;
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (auto column = ColumnOfKey(key)) return column;
  if (const size_t dot = key.rfind('.'); dot != std::string::npos && dot + 1 < key.size())
    return ColumnOfKey(std::string_view(key).substr(dot + 1));
  return std::nullopt;
}

// Far more columns than any bars file has; a header beyond it is not a header.
constexpr size_t kMaxColumns = 1024;

// How often a byte occurs in the text, eight bytes at a time: a byte of the word is 0 after the
// XOR exactly where the text has the byte.
size_t CountByte(std::string_view text, char byte) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(byte);
  size_t count = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const uint64_t x = word ^ pattern;
    const uint64_t found = ~(((x & kLow7) + kLow7) | x | kLow7) >> 7;  // 1 in each such byte
    count += static_cast<size_t>((found * 0x0101010101010101ULL) >> 56);
  }
  for (; i < text.size(); ++i) count += text[i] == byte;
  return count;
}

struct Cell {
  std::string_view text;
  size_t offset;  // of the cell's first character, for messages
};

// RFC 4180 rows with the header's delimiter; spaces around a field are not part of it. Blank
// lines are skipped. A row keeps at most `keep` cells and counts the rest, so an absurdly wide
// row costs no memory.
class Rows {
 public:
  Rows(const SourceText& source, char delimiter, Faults& faults)
      : text(source.text), delimiter(delimiter), faults(faults) {
    for (char c : {delimiter, '\n', '\r', '"'}) stops[static_cast<unsigned char>(c)] = true;
  }

  struct Row {
    std::vector<Cell> cells;
    size_t count = 0;   // every cell of the row, kept or not
    size_t start = 0;   // offset of the row
    size_t line = 0;    // its line number
    bool spansLines = false;  // a quoted cell holds a line break: count a cell's line anew
    bool broken = false;  // a quoting fault, already reported
  };

  // The next row; false at the end of the text.
  bool Next(Row& row, size_t keep) {
    row.cells.clear();
    row.count = 0;
    row.broken = false;
    row.spansLines = false;
    if (unescaped.size() < keep) unescaped.resize(keep);
    SkipBlankLines();
    if (pos >= text.size()) return false;
    row.start = pos;
    row.line = line;
    for (;;) {
      const size_t index = row.count++;
      Cell cell;
      if (!ReadField(cell, index < keep ? &unescaped[index] : nullptr, row.line)) {
        row.broken = true;
        SkipLine();
        return true;
      }
      if (index < keep) row.cells.push_back(cell);
      row.spansLines = line != row.line;
      if (pos >= text.size()) return true;
      if (row.count == keep && text[pos] == delimiter && CountRest(row)) return true;
      const char c = text[pos];
      if (c == delimiter) {
        ++pos;
        continue;
      }
      // the end of the line: LF, or CR LF
      if (c == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') {
        ++pos;
        ++line;
      }
      return true;
    }
  }

 private:
  bool IsSpace(char c) const { return c == ' ' || (c == '\t' && delimiter != '\t'); }

  void SkipBlankLines() {
    for (;;) {
      size_t p = pos;
      while (p < text.size() && (IsSpace(text[p]) || text[p] == '\r')) ++p;
      if (p < text.size() && text[p] == '\n') {
        pos = p + 1;
        ++line;
        continue;
      }
      if (p >= text.size()) pos = p;
      return;
    }
  }

  // The cells no longer kept are only counted: without quotes up to the end of the line, the
  // delimiters tell how many, at memory speed, so an absurdly wide row costs no more than its
  // bytes. False when a quote needs the careful reading.
  bool CountRest(Row& row) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view rest(text.data() + pos, end - pos);
    if (rest.find('"') != std::string_view::npos) return false;
    row.count += CountByte(rest, delimiter);
    pos = end;
    if (pos < text.size()) {
      ++pos;
      ++line;
    }
    return true;
  }

  void SkipLine() {
    const size_t end = text.find('\n', pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (end != std::string::npos) ++line;
  }

  bool AtFieldEnd() const {
    return pos >= text.size() || text[pos] == delimiter || text[pos] == '\n' ||
           (text[pos] == '\r' && (pos + 1 >= text.size() || text[pos + 1] == '\n'));
  }

  std::string DelimiterShown() const {
    return delimiter == '\t' ? "\\t" : std::string(1, delimiter);
  }

  // False after a quoting fault, which it reports.
  bool ReadField(Cell& cell, std::string* scratch, size_t rowLine) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    cell.offset = pos;
    if (pos < text.size() && text[pos] == '"') {
      const size_t open = pos++;
      const size_t begin = pos;
      bool escaped = false;
      for (;;) {
        const size_t quote = text.find('"', pos);
        if (quote == std::string::npos) {
          faults.Fatal(open, "expected a closing quote for the field opened here", rowLine);
        }
        line += static_cast<size_t>(std::count(text.begin() + pos, text.begin() + quote, '\n'));
        pos = quote + 1;
        if (pos < text.size() && text[pos] == '"') {
          escaped = true;
          ++pos;
          continue;
        }
        break;
      }
      const std::string_view inside(text.data() + begin, pos - 1 - begin);
      if (escaped && scratch != nullptr) {
        scratch->clear();
        for (size_t i = 0; i < inside.size(); ++i) {
          *scratch += inside[i];
          if (inside[i] == '"') ++i;  // "" is one quote
        }
        cell.text = *scratch;
      } else {
        cell.text = inside;
      }
      while (pos < text.size() && IsSpace(text[pos])) ++pos;
      if (!AtFieldEnd()) {
        faults.Add(pos,
                   "expected a delimiter ('" + DelimiterShown() +
                       "') or the end of the line after a quoted field",
                   line);
        return false;
      }
      return true;
    }
    const size_t begin = pos;
    const char* p = text.data() + pos;
    const char* const end = text.data() + text.size();
    for (;;) {
      while (p != end && !stops[static_cast<unsigned char>(*p)]) ++p;
      // A CR ends the field only before an LF or at the end of the text.
      if (p != end && *p == '\r' && p + 1 != end && p[1] != '\n') {
        ++p;
        continue;
      }
      break;
    }
    pos = static_cast<size_t>(p - text.data());
    if (p != end && *p == '"') {
      faults.Add(pos, "expected no quote inside an unquoted field (quote the whole field)", line);
      return false;
    }
    size_t length = pos - begin;
    while (length > 0 && IsSpace(text[begin + length - 1])) --length;
    cell.text = std::string_view(text.data() + begin, length);
    return true;
  }

  const std::string& text;
  const char delimiter;
  Faults& faults;
  size_t pos = 0;
  size_t line = 1;
  std::vector<std::string> unescaped;  // cells with "" inside quotes, by cell index
  std::array<bool, 256> stops{};        // the bytes an unquoted field ends at
};

// Bars of these periods are one per date; the others are told apart by their time.
bool EqualsLower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = (s[i] >= 'A' && s[i] <= 'Z') ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// The words data vendors and R write for a value that is not there.
bool IsMissingMarker(std::string_view s) {
  return s.empty() || EqualsLower(s, "na") || EqualsLower(s, "nan") || EqualsLower(s, "null");
}

enum class NumberRead { Ok, Missing, Malformed, OutOfRange };

// Most cells are short plain decimals ("10.31", "123456"): their digits make an integer below
// 2^53 and at most 22 decimals, so one division of two exact doubles gives the correctly rounded
// value. Anything else (signs, exponents, long digit runs) takes the full parse.
inline bool ShortDecimal(std::string_view s, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (s.empty() || s.size() > 16) return false;  // 16 characters hold at most 16 digits < 2^53
  uint64_t digits = 0;
  size_t point = s.size();
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned d = static_cast<unsigned>(s[i] - '0');
    if (d < 10) {
      digits = digits * 10 + d;
    } else if (s[i] == '.' && point == s.size()) {
      point = i;
    } else {
      return false;
    }
  }
  if ((point == 0 && s.size() == 1) || digits > (uint64_t{1} << 53)) return false;  // "." alone
  const size_t decimals = point == s.size() ? 0 : s.size() - point - 1;
  value = static_cast<double>(digits) / kPowers[decimals];
  return true;
}

// A plain decimal, correctly rounded (the same double as strtod gives).
NumberRead ReadNumber(std::string_view s, double& value) {
  if (IsMissingMarker(s)) return NumberRead::Missing;
  const char* p = s.data();
  const char* const end = p + s.size();
  if (*p == '+') {
    ++p;
    if (p == end || *p == '-' || *p == '+') return NumberRead::Malformed;
  }
  const auto [stop, ec] = fast_float::from_chars(p, end, value);
  if (stop != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
    return NumberRead::Malformed;
  if (ec == std::errc::result_out_of_range || !std::isfinite(value)) {
    // Spelled infinities are not numbers of a bar; digits beyond a double's range are.
    const char lead = *p == '-' ? (p + 1 < end ? p[1] : '\0') : *p;
    return (lead >= '0' && lead <= '9') || lead == '.' ? NumberRead::OutOfRange
                                                       : NumberRead::Malformed;
  }
  return NumberRead::Ok;
}

class BarParser {
 public:
  BarParser(const SourceText& source, int16_t period, const BarOptions& options)
      : src(source), period(period), options(options), faults(source) {}

  BarFile Parse() {
    BarFile out;
    const size_t firstLine = src.text.find_first_not_of(" \r\n");
    const size_t headerEnd = src.text.find('\n', firstLine == std::string::npos ? 0 : firstLine);
    const std::string_view header = std::string_view(src.text).substr(
        0, headerEnd == std::string::npos ? std::string::npos : headerEnd);
    delimiter = header.find('\t') != std::string_view::npos  ? '\t'
                : header.find(';') != std::string_view::npos ? ';'
                                                             : ',';
    Rows rows(src, delimiter, faults);
    Rows::Row row;
    if (!rows.Next(row, kMaxColumns + 1))
      FailFile(src.name, "expected a header row and bars, found no text");
    faults.ThrowIfAny();  // a quoting fault in the header
    ReadHeader(row, out);

    // One bar per line at most: the result is allocated once.
    out.bars.reserve(CountByte(src.text, '\n') + 1);
    PreferHugePages(out.bars.data(), out.bars.capacity() * sizeof(BarRecord));
    while (rows.Next(row, headerFields + 1)) {
      if (row.broken) continue;
      // Read in place: a row that fails is taken back.
      BarRecord& bar = out.bars.emplace_back();
      if (ReadBar(row, bar) && InOrder(bar, row)) {
        previous = Previous{Key(bar), bar.dateTime, row.line, hadTime};
      } else {
        out.bars.pop_back();
      }
    }
    if (out.bars.empty() && faults.Count() == 0) {
      faults.Add(src.text.size(),
                 "expected at least one bar after the header" +
                     (skipped > 0 ? ", found only bad rows (" + std::to_string(skipped) + ")"
                                  : std::string()));
    }
    faults.ThrowIfAny();
    if (skipped > 0) {
      out.notes.insert(out.notes.end(), skippedShown.begin(), skippedShown.end());
      out.notes.push_back(src.name + ": " + std::to_string(skipped) +
                          (skipped == 1 ? " bad row" : " bad rows") + " left out");
    }
    out.newestFirst = direction < 0;
    if (out.newestFirst) std::reverse(out.bars.begin(), out.bars.end());
    return out;
  }

 private:
  void ReadHeader(const Rows::Row& header, BarFile& out) {
    if (header.count > kMaxColumns) {
      faults.Fatal(header.start,
                   "expected a header row of at most " + std::to_string(kMaxColumns) +
                       " columns, found " + std::to_string(header.count),
                   header.line);
    }
    headerFields = header.count;
    for (size_t i = 0; i < header.cells.size(); ++i) {
      const auto column = ColumnOf(header.cells[i].text);
      if (!column) continue;  // a column the bars do not use
      auto& slot = columnAt[Index(*column)];
      if (slot) {
        faults.Add(header.cells[i].offset,
                   "expected each field once: '" + Shown(header.cells[i].text) + "' names the " +
                       Name(*column) + " again (column " + std::to_string(*slot + 1) + ")",
                   header.line);
        continue;
      }
      slot = i;
    }
    std::string missing;
    for (Column c : {Column::Date, Column::Open, Column::High, Column::Low, Column::Close}) {
      if (columnAt[Index(c)]) continue;
      std::string accepted;
      for (std::string_view w : kHeaderWords[Index(c)])
        accepted += (accepted.empty() ? "" : ", ") + std::string(w);
      missing += (missing.empty() ? "" : "; ") + Name(c) + " (named " + accepted + ")";
    }
    if (!missing.empty()) {
      std::string seen;
      for (const Cell& cell : header.cells) {
        seen += (seen.empty() ? "'" : ", '") + Shown(cell.text) + "'";
        if (seen.size() > 400) {
          seen += ", ...";
          break;
        }
      }
      const std::string delimiterName =
          delimiter == '\t' ? "tabs" : delimiter == ';' ? "semicolons" : "commas";
      faults.Fatal(header.start,
                   "expected a header row naming the columns date, open, high, low and close; "
                   "found the columns " +
                       seen + " (separated by " + delimiterName + "); missing " + missing,
                   header.line);
    }
    faults.ThrowIfAny();
    if (!columnAt[Index(Column::Volume)]) out.absentFields.push_back("volume");
    if (!columnAt[Index(Column::Amount)]) out.absentFields.push_back("amount");
    if (const auto adj = columnAt[Index(Column::AdjClose)]; adj && !options.adjust) {
      out.notes.push_back(src.name + ": the adjusted close column '" +
                          Shown(header.cells[*adj].text) +
                          "' is not used: prices are as traded (adjusting scales open, high, low "
                          "and close by adjusted close / close)");
    }
    if (options.adjust && !columnAt[Index(Column::AdjClose)]) {
      faults.Fatal(header.start,
                   "expected an adjusted close column (Adj Close, Adjusted, SYMBOL.Adjusted) to "
                   "adjust the prices by",
                   header.line);
    }
  }

  const Cell* At(const Rows::Row& row, Column c) const {
    const auto& at = columnAt[Index(c)];
    return at ? &row.cells[*at] : nullptr;
  }

  // A fault of the row being read; `skippable` when --skip-bad-rows may leave the row out.
  void Fault(const Cell& cell, std::string what, bool skippable = false) {
    rowFaults.push_back({cell.offset, std::move(what), skippable});
  }

  std::optional<double> Number(const Rows::Row& row, Column c) {
    const Cell& cell = *At(row, c);
    double value;
    if (ShortDecimal(cell.text, value)) return value;
    return FullNumber(cell, c);
  }

  [[gnu::noinline]] std::optional<double> FullNumber(const Cell& cell, Column c) {
    double value = 0;
    switch (ReadNumber(cell.text, value)) {
      case NumberRead::Ok:
        return value;
      case NumberRead::Missing:
        Fault(cell,
              "expected a number for " + Name(c) +
                  (cell.text.empty() ? ", found an empty field" : ", found '" + Shown(cell.text) + "'"),
              true);
        return std::nullopt;
      case NumberRead::OutOfRange:
        Fault(cell, "expected a number for " + Name(c) +
                        " within the range of a double (±1.8e308), found '" + Shown(cell.text) +
                        "'");
        return std::nullopt;
      case NumberRead::Malformed:
        break;
    }
    Fault(cell, "expected a number for " + Name(c) + ", found '" + Shown(cell.text) + "'");
    return std::nullopt;
  }

  std::optional<double> NonNegative(const Rows::Row& row, Column c) {
    const auto v = Number(row, c);
    if (v && *v < 0) {
      Fault(*At(row, c), "expected " + WithArticle(c) + " of 0 or more, found " +
                             Shown(At(row, c)->text), true);
      return std::nullopt;
    }
    return v;
  }

  int32_t Count(const Rows::Row& row, Column c) {
    const auto v = NonNegative(row, c);
    if (v && (*v != std::floor(*v) || *v > std::numeric_limits<int32_t>::max())) {
      Fault(*At(row, c), "expected a whole number of issues for " + Name(c) + ", found " +
                             Shown(At(row, c)->text));
    }
    return v ? static_cast<int32_t>(std::min<double>(*v, std::numeric_limits<int32_t>::max())) : 0;
  }

  bool ReadStamp(const Rows::Row& row, Stamp& stamp) {
    const Cell& dateCell = *At(row, Column::Date);
    std::string error = options.dateFormat.empty()
                            ? ParseStamp(dateCell.text, stamp)
                            : ParseStampAs(dateCell.text, options.dateFormat, stamp);
    if (!error.empty()) {
      Fault(dateCell, std::move(error));
      return false;
    }
    if (const Cell* timeCell = At(row, Column::Time)) {
      if (stamp.time >= 0) {
        Fault(dateCell, "expected a date without a time of day: the time column gives the time");
        return false;
      }
      if (std::string e = ParseTimeOfDay(timeCell->text, stamp.time); !e.empty()) {
        Fault(*timeCell, std::move(e));
        return false;
      }
    }
    if (stamp.time < 0 && IsIntradayPeriod(period)) {
      Fault(dateCell,
            "expected a time of day for intraday bars (a time column or a date with a time)");
      return false;
    }
    return true;
  }

  // Prices are checked against the bar's own range, with room for the last digit of a rounding.
  void CheckRange(const Rows::Row& row, const BarRecord& bar) {
    const double slack = 1e-9 * std::max({1.0, std::fabs(bar.high), std::fabs(bar.low)});
    const bool lowAboveHigh = bar.low > bar.high + slack;
    const bool openOutside = bar.open > bar.high + slack || bar.open < bar.low - slack;
    const bool closeOutside = bar.close > bar.high + slack || bar.close < bar.low - slack;
    if (lowAboveHigh || openOutside || closeOutside) RangeFaults(row, bar, slack);
  }

  [[gnu::noinline]] void RangeFaults(const Rows::Row& row, const BarRecord& bar, double slack) {
    const std::string_view low = At(row, Column::Low)->text, high = At(row, Column::High)->text;
    if (bar.low > bar.high + slack) {
      Fault(*At(row, Column::Low),
            "expected a low no higher than the high (" + Shown(high) + "), found " + Shown(low),
            true);
      return;
    }
    for (Column c : {Column::Open, Column::Close}) {
      const double v = c == Column::Open ? bar.open : bar.close;
      if (v > bar.high + slack || v < bar.low - slack) {
        Fault(*At(row, c), "expected the " + Name(c) + " within the bar's low and high (" +
                               Shown(low) + " to " + Shown(high) + "), found " +
                               Shown(At(row, c)->text),
              true);
      }
    }
  }

  // Scales the prices by adjusted close / close; a price equal to the close becomes the
  // adjusted close itself, so the bar's range still holds it exactly.
  void Adjust(const Rows::Row& row, BarRecord& bar) {
    const auto adj = Number(row, Column::AdjClose);
    if (!adj) return;
    if (!(bar.close > 0 && *adj > 0)) {
      Fault(*At(row, Column::AdjClose),
            "expected a close and an adjusted close above 0 to adjust by, found " +
                Shown(At(row, Column::Close)->text) + " and " +
                Shown(At(row, Column::AdjClose)->text));
      return;
    }
    const double factor = *adj / bar.close;
    for (double* price : {&bar.open, &bar.high, &bar.low}) {
      *price = *price == bar.close ? *adj : *price * factor;
    }
    bar.close = *adj;
  }

  // Reads and checks one row; its faults go to the file's list, or, when every one may be
  // skipped and skipping was asked for, the row is left out and listed.
  bool ReadBar(const Rows::Row& row, BarRecord& bar) {
    rowFaults.clear();
    if (row.count != headerFields) {
      const size_t at = row.count > headerFields
                            ? row.cells[headerFields].offset
                            : row.cells.back().offset + row.cells.back().text.size();
      faults.Add(at,
                 "expected " + std::to_string(headerFields) + " fields as in the header, found " +
                     std::to_string(row.count),
                 CellLine(row));
      return false;
    }
    Stamp stamp;
    const bool dated = ReadStamp(row, stamp);
    hadTime = stamp.time >= 0;
    bar.dateTime = stamp.DateTime();

    const auto open = Number(row, Column::Open), high = Number(row, Column::High),
               low = Number(row, Column::Low), close = Number(row, Column::Close);
    if (open && high && low && close) {
      bar.open = *open;
      bar.high = *high;
      bar.low = *low;
      bar.close = *close;
      CheckRange(row, bar);
    }
    const double invalid = std::numeric_limits<double>::quiet_NaN();
    bar.volume = invalid;
    bar.amount = invalid;
    if (At(row, Column::Volume)) bar.volume = NonNegative(row, Column::Volume).value_or(invalid);
    if (At(row, Column::Amount)) bar.amount = NonNegative(row, Column::Amount).value_or(invalid);
    if (At(row, Column::OpenInterest))
      bar.openInterest = NonNegative(row, Column::OpenInterest).value_or(0);
    if (At(row, Column::Advancing)) bar.advancing = Count(row, Column::Advancing);
    if (At(row, Column::Declining)) bar.declining = Count(row, Column::Declining);
    if (options.adjust && rowFaults.empty()) Adjust(row, bar);
    if (rowFaults.empty()) return dated;

    const bool skippable = std::all_of(rowFaults.begin(), rowFaults.end(),
                                       [](const RowFault& f) { return f.skippable; });
    if (skippable && options.skipBadRows && dated) {
      if (skippedShown.size() < kShownFaults) {
        skippedShown.push_back(src.Positioned(rowFaults.front().offset,
                                              "left out: " + rowFaults.front().what,
                                              CellLine(row)));
      }
      ++skipped;
      return false;
    }
    for (const RowFault& f : rowFaults) faults.Add(f.offset, f.what, CellLine(row));
    return false;
  }

  // The line of a cell of the row, when known without counting.
  static size_t CellLine(const Rows::Row& row) { return row.spansLines ? 0 : row.line; }

  int64_t Key(const BarRecord& bar) const {
    return IsCalendarPeriod(period) ? DateOf(bar.dateTime) : bar.dateTime;
  }

  // Checked as the rows come: a bar out of order or a repeat is a fault of its row, and the
  // order goes on from the bar before it.
  bool InOrder(const BarRecord& bar, const Rows::Row& row) {
    if (!previous) return true;
    const bool withTime = !IsCalendarPeriod(period);
    const int64_t key = Key(bar);
    if (key == previous->key) {
      std::string what = "expected one bar per " +
                         std::string(withTime ? "date and time" : "date") + ": " +
                         FormatDateTime(bar.dateTime, withTime) + " is also on line " +
                         std::to_string(previous->line);
      if (!withTime && hadTime && previous->hadTime)
        what += "; bars with a time of day need an intraday period (5min, 1min, 60min, ...)";
      faults.Add(row.start, what, row.line);
      return false;
    }
    const int step = key > previous->key ? 1 : -1;
    if (direction == 0) {
      direction = step;
      directionFrom = previous->line;
    } else if (step != direction) {
      faults.Add(row.start,
                 "expected bars in one date order: " + FormatDateTime(bar.dateTime, withTime) +
                     " follows " + FormatDateTime(previous->dateTime, withTime) + " (line " +
                     std::to_string(previous->line) + ") in a file that runs " +
                     (direction > 0 ? "oldest" : "newest") + " first from line " +
                     std::to_string(directionFrom),
                 row.line);
      return false;
    }
    return true;
  }

  struct RowFault {
    size_t offset;
    std::string what;
    bool skippable;
  };
  struct Previous {
    int64_t key, dateTime;
    size_t line;
    bool hadTime;
  };

  const SourceText& src;
  const int16_t period;
  const BarOptions& options;
  Faults faults;
  char delimiter = ',';
  size_t headerFields = 0;
  std::array<std::optional<size_t>, kColumns> columnAt{};
  std::vector<RowFault> rowFaults;
  std::optional<Previous> previous;
  bool hadTime = false;
  int direction = 0;  // +1 oldest first, -1 newest first
  size_t directionFrom = 0;
  std::vector<std::string> skippedShown;
  size_t skipped = 0;
};

}  // namespace

BarFile ParseBarFile(std::string_view bytes, std::string_view name, int16_t period,
                     const BarOptions& options) {
  const SourceText source = DecodeText(bytes, name);
  return BarParser(source, period, options).Parse();
}

BarFile ReadBarFile(const std::filesystem::path& file, int16_t period, const BarOptions& options) {
  const SourceText source = DecodeText(ReadFileBytes(file, kMaxBarFileBytes), file.string());
  return BarParser(source, period, options).Parse();
}

std::vector<BarRecord> ParseBars(std::string_view bytes, std::string_view name, int16_t period,
                                 std::vector<std::string>* absentFields) {
  BarFile file = ParseBarFile(bytes, name, period);
  if (absentFields != nullptr) *absentFields = std::move(file.absentFields);
  return std::move(file.bars);
}

std::vector<BarRecord> ReadBars(const std::filesystem::path& file, int16_t period,
                                std::vector<std::string>* absentFields) {
  BarFile read = ReadBarFile(file, period);
  if (absentFields != nullptr) *absentFields = std::move(read.absentFields);
  return std::move(read.bars);
}

}  // namespace qorvex::datafiles
