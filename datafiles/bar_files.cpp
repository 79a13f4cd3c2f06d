// Bars from CSV or tab-separated text (the forms are listed in market_files.h).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/market_files.h"
#include "datafiles/source_text.h"

namespace qorvex::datafiles {

namespace {

// clang-format off
enum class Column { Date, Time, Open, High, Low, Close, Volume, Amount, OpenInterest, Advancing,
                    // Count must stay last: its value, 11, sizes kColumnNames and columnAt. The
                    // names in kColumnNames follow the enumerator order, so a new column needs its
                    // name at the same position.
                    Declining, Count };
// clang-format on

constexpr std::array<std::string_view, static_cast<size_t>(Column::Count)> kColumnNames = {
    "date",   "time",   "open",          "high",      "low",      "close",
    "volume", "amount", "open interest", "advancing", "declining"};

// The header words of each field: lower case, without spaces, underscores or hyphens.
const std::vector<std::pair<Column, std::vector<std::string_view>>> kHeaderWords = {
    {Column::Date, {"date", "datetime", "tradedate", "tradetime", "日期", "交易日期"}},
    {Column::Time, {"time", "时间"}},
    {Column::Open, {"open", "开盘", "开盘价"}},
    {Column::High, {"high", "最高", "最高价"}},
    {Column::Low, {"low", "最低", "最低价"}},
    {Column::Close, {"close", "收盘", "收盘价"}},
    {Column::Volume, {"volume", "vol", "成交量"}},
    {Column::Amount, {"amount", "amo", "turnover", "成交额", "成交金额"}},
    {Column::OpenInterest, {"openinterest", "oi", "持仓量"}},
    {Column::Advancing, {"advancing", "advance", "adv", "上涨家数"}},
    {Column::Declining, {"declining", "decline", "dec", "下跌家数"}},
};

// Reduces the header to the form used in kHeaderWords and looks for an exact match:
// "Open_Interest" becomes "openinterest" and is found, while "Close Price" becomes "closeprice"
// and gives no column. Only ASCII letters are folded, so the bytes of the Chinese words pass
// through unchanged.
std::optional<Column> ColumnOf(std::string_view header) {
  std::string key;
  for (char c : header) {
    if (c == ' ' || c == '_' || c == '-') continue;
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const auto& [column, words] : kHeaderWords) {
    if (std::find(words.begin(), words.end(), key) != words.end()) return column;
  }
  return std::nullopt;
}

// The text has its quotes already undone, so its length can differ from the span in the source.
// For a quoted field the offset is that of the opening quote.
struct Field {
  std::string text;
  size_t offset;  // of the field's first character, for messages
};

// RFC 4180 fields with either delimiter; spaces around a field are not part of it. Blank lines
// are skipped.
class Rows {
 public:
  // Keeps references to the source and its text, so the SourceText must outlive the reader.
  Rows(const SourceText& source, char delimiter)
      : src(source), text(source.text), delimiter(delimiter) {}

  // The next row's fields and the offset at which it starts; false at the end of the text.
  bool Next(std::vector<Field>& row, size_t& start) {
    row.clear();
    SkipBlankLines();
    if (pos >= text.size()) return false;
    start = pos;
    for (;;) {
      row.push_back(ReadField());
      // A last line without a line break still counts as a row.
      if (pos >= text.size()) return true;
      const char c = text[pos];
      // A delimiter promises another field, even at the end of the line or text: "1,2," gives
      // three fields, the last one empty.
      if (c == delimiter) {
        ++pos;
        continue;
      }
      // the end of the line: LF, or CR LF
      if (c == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
      return true;
    }
  }

 private:
  void SkipBlankLines() {
    for (;;) {
      // Looks ahead with p and moves pos only once the line proves blank, so a row that starts
      // with spaces keeps its position. In a tab-separated file a line of tabs is a row of empty
      // fields, not a blank line.
      size_t p = pos;
      while (p < text.size() &&
             (text[p] == ' ' || (text[p] == '\t' && delimiter != '\t') || text[p] == '\r'))
        ++p;
      if (p < text.size() && text[p] == '\n') {
        pos = p + 1;
        continue;
      }
      // Trailing blanks without a line break are consumed here, so that Next sees the end of the
      // text instead of a row with one empty field.
      if (p >= text.size()) pos = p;
      return;
    }
  }

  bool IsSpace(char c) const { return c == ' ' || (c == '\t' && delimiter != '\t'); }
  bool AtFieldEnd() const {
    // A carriage return ends a field only before a line feed or at the end of the text; elsewhere
    // it is part of the field.
    return pos >= text.size() || text[pos] == delimiter || text[pos] == '\n' ||
           (text[pos] == '\r' && (pos + 1 >= text.size() || text[pos + 1] == '\n'));
  }

  // Leaves pos on the delimiter, the line end or the end of the text. Next relies on this to tell
  // whether the row goes on.
  Field ReadField() {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    Field field{{}, pos};
    if (pos < text.size() && text[pos] == '"') {
      // The position of the opening quote is kept for the message, because a missing closing quote
      // is noticed only at the end of the text. The code after Fail relies on it not returning.
      const size_t open = pos++;
      for (;;) {
        if (pos >= text.size())
          src.Fail(open, "expected a closing quote for the field opened here");
        if (text[pos] == '"') {
          // A doubled quote stands for one quote character and does not close the field, so "a""b"
          // in quotes-and-all form reads as a"b.
          if (pos + 1 < text.size() && text[pos + 1] == '"') {
            field.text += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        // Delimiters and line breaks inside the quotes are ordinary content, so one row can span
        // several lines.
        field.text += text[pos++];
      }
      while (pos < text.size() && IsSpace(text[pos])) ++pos;
      if (!AtFieldEnd()) {
        src.Fail(pos, std::string("expected a delimiter ('") + (delimiter == '\t' ? "\\t" : ",") +
                          "') or the end of the line after a quoted field");
      }
      // Spaces within the quotes are kept; the trimming further down applies to unquoted fields.
      return field;
    }
    const size_t begin = pos;
    while (!AtFieldEnd()) {
      if (text[pos] == '"')
        src.Fail(pos, "expected no quote inside an unquoted field (quote the whole field)");
      ++pos;
    }
    field.text.assign(text, begin, pos - begin);
    while (!field.text.empty() && IsSpace(field.text.back())) field.text.pop_back();
    return field;
  }

  const SourceText& src;
  const std::string& text;
  const char delimiter;
  size_t pos = 0;
};

// Decides whether ReadBar insists on a time of day. It is not the opposite of KeyedByDate: a
// period in neither list needs no time but is still keyed by its full date and time.
bool IsIntraday(int16_t period) {
  return period == kPeriod5Min || period == kPeriod15Min || period == kPeriod30Min ||
         period == kPeriod60Min || period == kPeriod1Min || period == kPeriodRealTime ||
         period == kPeriodMultiMinute || period == kPeriodTick;
}

// Bars of these periods are one per date; the others are told apart by their time.
bool KeyedByDate(int16_t period) {
  return period == kPeriodDay || period == kPeriodWeek || period == kPeriodMonth ||
         period == kPeriodQuarter || period == kPeriodYear;
}

// Holds the state of one parse: ReadHeader fills headerFields and columnAt, ReadBar looks cells up
// through them, and CheckOrder sets descending for Parse to act on. An object serves one Parse
// call, because columnAt is not cleared and a second header would find its columns already taken.
class BarParser {
 public:
  BarParser(const SourceText& source, int16_t period) : src(source), period(period) {}

  std::vector<BarRecord> Parse(std::vector<std::string>* absentFields) {
    // Leading blank lines are passed over so that the delimiter is judged from the header line
    // itself.
    const size_t firstLine = src.text.find_first_not_of(" \r\n");
    const size_t headerEnd = src.text.find('\n', firstLine == std::string::npos ? 0 : firstLine);
    const std::string_view header = std::string_view(src.text).substr(
        0, headerEnd == std::string::npos ? std::string::npos : headerEnd);
    // One tab in the header makes the whole file tab-separated, and commas are then plain content.
    // Without a tab the comma applies.
    const char delimiter = header.find('\t') != std::string_view::npos ? '\t' : ',';
    Rows rows(src, delimiter);
    std::vector<Field> row;
    size_t start = 0;
    if (!rows.Next(row, start)) FailFile(src.name, "expected a header row and bars, found no text");
    ReadHeader(row, start);
    // The list is cleared first, so names left from an earlier call do not mix in. Volume and
    // amount are reported because their bars get NaN; other missing optional columns are not
    // listed.
    if (absentFields != nullptr) {
      absentFields->clear();
      if (!columnAt[Index(Column::Volume)]) absentFields->push_back("volume");
      if (!columnAt[Index(Column::Amount)]) absentFields->push_back("amount");
    }

    std::vector<BarRecord> bars;
    std::vector<size_t> lineOffsets;  // of each bar's row, for messages about order
    while (rows.Next(row, start)) {
      bars.push_back(ReadBar(row));
      lineOffsets.push_back(start);
    }
    if (bars.empty()) src.Fail(src.text.size(), "expected at least one bar after the header");
    // The order is checked before reversing because lineOffsets matches the bars in file order.
    // Callers receive the bars oldest first whichever way the file runs.
    CheckOrder(bars, lineOffsets);
    if (descending) std::reverse(bars.begin(), bars.end());
    return bars;
  }

 private:
  static size_t Index(Column c) { return static_cast<size_t>(c); }

  void ReadHeader(const std::vector<Field>& header, size_t start) {
    // Counts unknown columns too, since a data row must have as many fields as the header,
    // including those the bars ignore.
    headerFields = header.size();
    for (size_t i = 0; i < header.size(); ++i) {
      const auto column = ColumnOf(header[i].text);
      if (!column) continue;  // a column the bars do not use
      auto& slot = columnAt[Index(*column)];
      // Tests whether an index is present, not its value, so column 0 counts as taken. Two
      // different words for one field also clash, such as "vol" and "volume".
      if (slot) {
        src.Fail(header[i].offset, "expected each field once: '" + Shown(header[i].text) +
                                       "' names the " + std::string(kColumnNames[Index(*column)]) +
                                       " again (column " + std::to_string(*slot + 1) + ")");
      }
      slot = i;
    }
    // ReadBar dereferences the cells of these five columns without a null check, which holds
    // because a header lacking one of them fails here.
    for (Column c : {Column::Date, Column::Open, Column::High, Column::Low, Column::Close}) {
      if (!columnAt[Index(c)]) {
        src.Fail(start,
                 "expected a header row naming the columns date, open, high, low and close "
                 "(separated by commas or tabs); no " +
                     std::string(kColumnNames[Index(c)]) + " column found");
      }
    }
  }

  // Null means the header has no such column. The index is within the row because ReadBar compares
  // the field count with the header's before its first lookup.
  const Field* Cell(const std::vector<Field>& row, Column c) const {
    const auto& at = columnAt[Index(c)];
    return at ? &row[*at] : nullptr;
  }

  double Number(const Field& f, Column c) const {
    std::string_view s = f.text;
    // std::from_chars does not accept a leading plus sign, so it is removed to let "+1.5" read as
    // 1.5.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole field must be consumed: "12.5x" stops after 12.5 and is refused. An overflow such
    // as 1e999 sets ec, and "inf" or "nan" parse but fail the finiteness test.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
      src.Fail(f.offset,
               "expected a number for " + std::string(kColumnNames[Index(c)]) +
                   (f.text.empty() ? ", found an empty field" : ", found '" + Shown(f.text) + "'"));
    }
    return value;
  }

  double NonNegative(const Field& f, Column c) const {
    const double v = Number(f, c);
    if (v < 0)
      src.Fail(f.offset, "expected a " + std::string(kColumnNames[Index(c)]) +
                             " of 0 or more, found " + f.text);
    return v;
  }

  int32_t Count(const Field& f, Column c) const {
    const double v = NonNegative(f, c);
    // The upper limit, 2147483647, is tested before the cast because converting a double outside
    // the range of int32_t is undefined. A value written as "12.0" passes.
    if (v != std::floor(v) || v > std::numeric_limits<int32_t>::max()) {
      src.Fail(f.offset, "expected a whole number of issues for " +
                             std::string(kColumnNames[Index(c)]) + ", found " + f.text);
    }
    return static_cast<int32_t>(v);
  }

  BarRecord ReadBar(const std::vector<Field>& row) {
    if (row.size() != headerFields) {
      // Points at the first surplus field when the row is too long, and just past the last field's
      // text when it is too short.
      const size_t at = row.size() > headerFields ? row[headerFields].offset
                                                  : row.back().offset + row.back().text.size();
      src.Fail(at, "expected " + std::to_string(headerFields) + " fields as in the header, found " +
                       std::to_string(row.size()));
    }
    BarRecord bar{};
    const Field& dateCell = *Cell(row, Column::Date);
    Stamp stamp;
    // ParseStamp reports failure through a non-empty message, which is passed on with the position
    // of the cell.
    if (std::string error = ParseStamp(dateCell.text, stamp); !error.empty())
      src.Fail(dateCell.offset, error);
    if (const Field* timeCell = Cell(row, Column::Time)) {
      // A negative stamp.time means that the date cell held no time. When both cells give one, the
      // row is refused instead of one silently winning.
      if (stamp.time >= 0) {
        src.Fail(dateCell.offset,
                 "expected a date without a time of day: the time column gives the time");
      }
      if (std::string error = ParseTimeOfDay(timeCell->text, stamp.time); !error.empty()) {
        src.Fail(timeCell->offset, error);
      }
    }
    // Tested after the time column has had its chance to fill stamp.time. Periods outside the
    // intraday list may go without a time.
    if (stamp.time < 0 && IsIntraday(period)) {
      src.Fail(dateCell.offset,
               "expected a time of day for intraday bars (a time column or a date with a time)");
    }
    bar.dateTime = stamp.DateTime();

    bar.open = Number(*Cell(row, Column::Open), Column::Open);
    bar.high = Number(*Cell(row, Column::High), Column::High);
    bar.low = Number(*Cell(row, Column::Low), Column::Low);
    bar.close = Number(*Cell(row, Column::Close), Column::Close);
    CheckRange(row, bar);
    // NaN keeps a missing volume or amount column apart from a real value of 0. Open interest and
    // the issue counts instead keep what bar{} gave them when their column is missing.
    const double invalid = std::numeric_limits<double>::quiet_NaN();
    const Field* f = Cell(row, Column::Volume);
    bar.volume = f ? NonNegative(*f, Column::Volume) : invalid;
    f = Cell(row, Column::Amount);
    bar.amount = f ? NonNegative(*f, Column::Amount) : invalid;
    if ((f = Cell(row, Column::OpenInterest)))
      bar.openInterest = NonNegative(*f, Column::OpenInterest);
    if ((f = Cell(row, Column::Advancing))) bar.advancing = Count(*f, Column::Advancing);
    if ((f = Cell(row, Column::Declining))) bar.declining = Count(*f, Column::Declining);
    return bar;
  }

  // Prices are checked against the bar's own range, with room for the last digit of a rounding.
  void CheckRange(const std::vector<Field>& row, const BarRecord& bar) const {
    // The slack grows with the price but does not fall below 1e-9. With a high of 10.5 it is about
    // 1e-8, so a close of 10.500000001 passes and 10.51 fails.
    const double slack = 1e-9 * std::max({1.0, std::fabs(bar.high), std::fabs(bar.low)});
    if (bar.low > bar.high + slack) {
      src.Fail(Cell(row, Column::Low)->offset,
               "expected a low no higher than the high (" + Cell(row, Column::High)->text + ")");
    }
    for (Column c : {Column::Open, Column::Close}) {
      const double v = c == Column::Open ? bar.open : bar.close;
      if (v > bar.high + slack || v < bar.low - slack) {
        src.Fail(Cell(row, c)->offset, "expected the " + std::string(kColumnNames[Index(c)]) +
                                           " within the bar's low and high (" +
                                           Cell(row, Column::Low)->text + " to " +
                                           Cell(row, Column::High)->text + ")");
      }
    }
  }

  // Under a date-keyed period the time of day is dropped, so two rows of one date count as
  // duplicates even if their times differ.
  int64_t Key(const BarRecord& bar) const {
    return KeyedByDate(period) ? DateOf(bar.dateTime) : bar.dateTime;
  }

  // The first pair of bars fixes the direction and later pairs must agree. Dates 1, 2, 3 and 3, 2,
  // 1 both pass; 1, 3, 2 fails at the third bar, and the message names the line of the first as
  // where the direction began.
  void CheckOrder(const std::vector<BarRecord>& bars, const std::vector<size_t>& offsets) {
    const bool withTime = !KeyedByDate(period);
    int direction = 0;  // +1 oldest first, -1 newest first
    size_t directionFrom = 0;
    for (size_t i = 1; i < bars.size(); ++i) {
      const int64_t a = Key(bars[i - 1]), b = Key(bars[i]);
      // Equal keys are refused before the step is computed, because the step below would count
      // them as descending.
      if (a == b) {
        src.Fail(offsets[i], "expected one bar per " +
                                 std::string(withTime ? "date and time" : "date") + ": " +
                                 FormatDateTime(bars[i].dateTime, withTime) + " is also on line " +
                                 std::to_string(src.LineOf(offsets[i - 1])));
      }
      const int step = b > a ? 1 : -1;
      if (direction == 0) {
        direction = step;
        directionFrom = i - 1;
      } else if (step != direction) {
        src.Fail(offsets[i],
                 "expected bars in one date order: " + FormatDateTime(bars[i].dateTime, withTime) +
                     " follows " + FormatDateTime(bars[i - 1].dateTime, withTime) + " (line " +
                     std::to_string(src.LineOf(offsets[i - 1])) + ") in a file that runs " +
                     (direction > 0 ? "oldest" : "newest") + " first from line " +
                     std::to_string(src.LineOf(offsets[directionFrom])));
      }
    }
    // A single bar leaves the direction at 0 and is treated as oldest first.
    descending = direction < 0;
  }

  const SourceText& src;
  const int16_t period;
  size_t headerFields = 0;
  std::array<std::optional<size_t>, static_cast<size_t>(Column::Count)> columnAt{};
  bool descending = false;
};

}  // namespace

std::vector<BarRecord> ParseBars(std::string_view bytes, std::string_view name, int16_t period,
                                 std::vector<std::string>* absentFields) {
  // The decoded source is a named local because BarParser and Rows hold references to it
  // throughout Parse.
  const SourceText source = DecodeText(bytes, name);
  return BarParser(source, period).Parse(absentFields);
}

std::vector<BarRecord> ReadBars(const std::filesystem::path& file, int16_t period,
                                std::vector<std::string>* absentFields) {
  // The temporary bytes and path string live until ParseBars returns, so the views it takes of
  // them stay valid during the call.
  return ParseBars(ReadFileBytes(file), file.string(), period, absentFields);
}

}  // namespace qorvex::datafiles
