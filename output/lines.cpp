// Printing output lines: an aligned table, CSV, or JSON. Cells are written straight into large
// buffers, with no string per cell; rows are formed in chunks on the thread pool and written in
// order as each chunk is done, so a long output neither waits for its whole text nor keeps it.
#include "output/lines.h"

#include <fmt/compile.h>
#include <fmt/format.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/parallel_reduce.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>

#include "output/table_numbers.h"

namespace qorvex::output {

namespace {

bool Valid(double v) { return std::isfinite(v); }

// Text formed by writing through a pointer into room reserved ahead.
class Text {
 public:
  // At least n characters free at the end; write there, then call End with the new end.
  char* Room(size_t n) {
    if (size + n > capacity) Grow(size + n);
    return data.get() + size;
  }
  void End(char* end) { size = static_cast<size_t>(end - data.get()); }
  void Put(std::string_view s) { End(std::copy(s.begin(), s.end(), Room(s.size()))); }
  void Put(char c) { *Room(1) = c, ++size; }
  void Reserve(size_t n) {
    if (n > capacity) Grow(n);
  }
  // Drops the spaces at the end, back to `start` at most.
  void TrimSpaces(size_t start) {
    while (size > start && data[size - 1] == ' ') --size;
  }
  size_t Size() const { return size; }
  const char* Data() const { return data.get(); }
  void Clear() { size = 0; }

 private:
  void Grow(size_t need) {
    capacity = std::max(need, 2 * capacity + 4096);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size > 0) std::memcpy(grown.get(), data.get(), size);
    data = std::move(grown);
  }

  std::unique_ptr<char[]> data;
  size_t size = 0, capacity = 0;
};

char* Put(char* p, std::string_view s) { return std::copy(s.begin(), s.end(), p); }
char* Spaces(char* p, size_t n) { return std::fill_n(p, n, ' '); }

// A chunk's text on a cache line of its own: threads forming neighbouring chunks would otherwise
// share the lines their sizes are kept on.
struct alignas(64) ChunkText {
  Text text;
};

// Where the text goes, in large pieces: a stream, or a string kept whole.
class Output {
 public:
  explicit Output(std::FILE* file) : file(file) {}
  explicit Output(std::string& kept) : kept(&kept) {}
  Text& Pending() { return pending; }
  // The buffers of chunks of rows, kept from one run of rows to the next so that their pages are
  // faulted in once.
  std::vector<ChunkText>& Chunks() { return chunks; }
  void Write(const Text& text) {
    if (kept != nullptr) {
      kept->append(text.Data(), text.Size());
      return;
    }
    if (text.Size() > 0 && std::fwrite(text.Data(), 1, text.Size(), file) != text.Size()) {
      throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
    }
  }
  void WritePending() {
    Write(pending);
    pending.Clear();
  }
  // Writes out what is pending and what the stream holds, so that a failure shows here.
  void Flush() {
    WritePending();
    if (file != nullptr && std::fflush(file) != 0) {
      throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
    }
  }

 private:
  std::FILE* file = nullptr;
  std::string* kept = nullptr;
  Text pending;  // what is written between the chunks of rows
  std::vector<ChunkText> chunks;
};

constexpr size_t kChunkRows = 4096;

// Rows first … end−1, each formed by row(text, i) in at most `room` characters independently of
// the others: in chunks on the thread pool, written to `out` in order; a short run is formed on
// this thread.
template <typename Row>
void Rows(Output& out, size_t first, size_t end, size_t room, const Row& row) {
  if (end <= first) return;
  if (end - first <= kChunkRows) {
    Text& text = out.Pending();
    for (size_t i = first; i < end; ++i) row(text, i);
    return;
  }
  out.WritePending();
  // A chunk's buffer is reused by the chunk `tokens` later, which starts only after it was written.
  const size_t tokens = 2 * static_cast<size_t>(tbb::this_task_arena::max_concurrency());
  std::vector<ChunkText>& buffers = out.Chunks();
  if (buffers.size() < tokens) buffers.resize(tokens);
  size_t next = first, chunk = 0;
  struct Piece {
    Text* text;
    size_t from, to;
  };
  tbb::parallel_pipeline(
      tokens,
      tbb::make_filter<void, Piece>(tbb::filter_mode::serial_in_order,
                                    [&](tbb::flow_control& control) -> Piece {
                                      if (next >= end) {
                                        control.stop();
                                        return {};
                                      }
                                      const Piece p{&buffers[chunk++ % tokens].text, next,
                                                    std::min(end, next + kChunkRows)};
                                      next = p.to;
                                      return p;
                                    }) &
          tbb::make_filter<Piece, Piece>(tbb::filter_mode::parallel,
                                         [&](Piece p) {
                                           p.text->Clear();
                                           p.text->Reserve(room * (p.to - p.from));
                                           for (size_t i = p.from; i < p.to; ++i) row(*p.text, i);
                                           return p;
                                         }) &
          tbb::make_filter<Piece, void>(tbb::filter_mode::serial_in_order,
                                        [&](Piece p) { out.Write(*p.text); }));
}

// A CSV number holds the value exactly: the shortest text that reads back as it (at most 24).
constexpr size_t kShortestRoom = 32;
char* WriteShortest(char* p, double v) { return fmt::format_to(p, FMT_COMPILE("{}"), v); }

// A JSON number as nlohmann's dump writes it.
constexpr size_t kJsonNumberRoom = 64;
char* WriteJsonNumber(char* p, double v) {
  return nlohmann::detail::to_chars(p, p + kJsonNumberRoom, v);
}

char* WriteDate(char* p, const BarRecord& bar, bool intraday) {
  return datafiles::WriteDate(p, bar.dateTime, intraday);
}


// The lines that have one value (or one text) per bar; drawings are shown by JSON only.
std::vector<const formula::Line*> Columns(const std::vector<formula::Line>& lines) {
  std::vector<const formula::Line*> columns;
  std::vector<std::string> drawings;
  for (const auto& line : lines) {
    if (line.kind == formula::Line::Kind::Drawing) {
      drawings.push_back(line.name);
    } else {
      columns.push_back(&line);
    }
  }
  if (!drawings.empty()) {
    fmt::print(stderr, "qorvex: drawing lines ({}) are shown with --format json\n",
               fmt::join(drawings, ", "));
  }
  return columns;
}

bool IsText(const formula::Line& line) { return line.kind == formula::Line::Kind::Text; }

struct TableColumn {
  const formula::Line* line;
  int decimals;
  size_t width;
  size_t textWidth;  // a text line's, the same on every bar
  bool left;         // texts read from the left, numbers line up on the right

  // The cell padded to the column's width.
  char* Cell(char* p, size_t bar) const {
    if (left) return Spaces(Put(p, line->text), width - textWidth);
    const double v = line->values[bar];
    return Valid(v) ? WriteFixed(p, v, decimals, width) : Put(Spaces(p, width - 1), "-");
  }
};

// The widest date and number cells of the bars shown, measured without keeping any. A number's
// width grows with its magnitude on either side of the sign, so a column's widest cell is that of
// its largest value or of its most negative one (−0 counts as negative: it shows its sign), or
// the invalid bar's "-".
std::vector<size_t> CellWidths(const datafiles::LoadedInstrument& loaded,
                               const std::vector<TableColumn>& columns, size_t first, bool intraday) {
  struct Extremes {
    std::vector<double> high, low;  // largest value, and largest magnitude of the negative ones
    std::vector<char> invalid;
    size_t date = 0;
  };
  const auto measure = [&](const tbb::blocked_range<size_t>& bars, Extremes e) {
    char date[datafiles::kDateCapacity];
    for (size_t bar = bars.begin(); bar < bars.end(); ++bar) {
      e.date = std::max(e.date, static_cast<size_t>(WriteDate(date, loaded.bars[bar], intraday) - date));
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].left) continue;
      const double* values = columns[c].line->values.data();
      for (size_t bar = bars.begin(); bar < bars.end(); ++bar) {
        const double v = values[bar];
        if (!Valid(v)) {
          e.invalid[c] = 1;
        } else if (std::signbit(v)) {
          e.low[c] = std::max(e.low[c], -v);
        } else {
          e.high[c] = std::max(e.high[c], v);
        }
      }
    }
    return e;
  };
  const tbb::blocked_range<size_t> bars(first, std::max(first, loaded.bars.size()), kChunkRows);
  Extremes none{std::vector<double>(columns.size(), -1), std::vector<double>(columns.size(), -1),
                std::vector<char>(columns.size(), 0)};
  const Extremes e =
      bars.size() <= kChunkRows  // not worth the pool
          ? measure(bars, std::move(none))
          : tbb::parallel_reduce(bars, std::move(none), measure, [](Extremes a, const Extremes& b) {
              for (size_t c = 0; c < a.high.size(); ++c) {
                a.high[c] = std::max(a.high[c], b.high[c]);
                a.low[c] = std::max(a.low[c], b.low[c]);
                a.invalid[c] |= b.invalid[c];
              }
              a.date = std::max(a.date, b.date);
              return a;
            });
  std::vector<size_t> widths = {e.date};
  for (size_t c = 0; c < columns.size(); ++c) {
    const int decimals = columns[c].decimals;
    size_t w = e.invalid[c] ? 1 : 0;
    if (e.high[c] >= 0) w = std::max(w, FixedLength(e.high[c], decimals));
    if (e.low[c] >= 0) w = std::max(w, FixedLength(-e.low[c], decimals));
    widths.push_back(w);
  }
  return widths;
}

void PrintTable(const datafiles::LoadedInstrument& loaded,
                const std::vector<const formula::Line*>& lines, size_t first, Output& out) {
  const size_t n = loaded.bars.size();
  const bool intraday = datafiles::IsIntradayPeriod(loaded.period);
  std::vector<TableColumn> columns;
  for (const formula::Line* line : lines) {
    const std::span<const double> shown = std::span(line->values).subspan(std::min(first, line->values.size()));
    const int decimals = IsText(*line) ? 0 : ColumnDecimals(shown);
    columns.push_back({line, decimals, formula::DisplayWidth(line->name),
                       IsText(*line) ? formula::DisplayWidth(line->text) : 0, IsText(*line)});
  }
  const std::vector<size_t> cells = CellWidths(loaded, columns, first, intraday);
  const size_t dateWidth = std::max<size_t>(4, cells[0]);
  // Room for a row and for the header: widths are in terminal columns, texts may take more bytes.
  size_t rowRoom = dateWidth + 1, headerRoom = dateWidth + 1;
  for (size_t c = 0; c < columns.size(); ++c) {
    TableColumn& column = columns[c];
    if (column.left && first < n) column.width = std::max(column.width, column.textWidth);
    column.width = std::max(column.width, cells[c + 1]);
    rowRoom += 2 + column.width + (column.left ? column.line->text.size() : 0);
    headerRoom += 2 + column.width + column.line->name.size();
  }

  // A row ends at its last visible character.
  const auto endRow = [](Text& text, size_t start, char* end) {
    text.End(end);
    text.TrimSpaces(start);
    text.Put('\n');
  };
  Text& header = out.Pending();
  size_t start = header.Size();
  char* p = header.Room(headerRoom);
  p = Spaces(Put(p, "date"), dateWidth - 4);
  for (const TableColumn& c : columns) {
    const size_t pad = c.width - formula::DisplayWidth(c.line->name);
    p = Put(p, "  ");
    p = c.left ? Spaces(Put(p, c.line->name), pad) : Put(Spaces(p, pad), c.line->name);
  }
  endRow(header, start, p);
  Rows(out, first, n, rowRoom, [&](Text& text, size_t bar) {
    const size_t start = text.Size();
    char* const begin = text.Room(rowRoom);
    char* p = WriteDate(begin, loaded.bars[bar], intraday);
    p = Spaces(p, dateWidth - static_cast<size_t>(p - begin));
    for (const TableColumn& c : columns) p = c.Cell(Put(p, "  "), bar);
    endRow(text, start, p);
  });
}

void PrintCsv(const datafiles::LoadedInstrument& loaded, const std::vector<const formula::Line*>& columns,
              size_t first, Output& out) {
  Text& header = out.Pending();
  header.Put("date");
  std::vector<std::string> texts;  // each text line's field, the same on every bar
  size_t rowRoom = datafiles::kDateCapacity + 1;
  for (const auto* line : columns) {
    header.Put(',');
    header.Put(CsvField(line->name));
    texts.push_back(IsText(*line) ? CsvField(line->text) : std::string());
    rowRoom += 1 + std::max(texts.back().size(), kShortestRoom);
  }
  header.Put('\n');
  const bool intraday = datafiles::IsIntradayPeriod(loaded.period);
  Rows(out, first, loaded.bars.size(), rowRoom, [&](Text& text, size_t bar) {
    char* p = WriteDate(text.Room(rowRoom), loaded.bars[bar], intraday);
    for (size_t c = 0; c < columns.size(); ++c) {
      *p++ = ',';
      if (IsText(*columns[c])) {
        p = Put(p, texts[c]);
      } else if (const double v = columns[c]->values[bar]; Valid(v)) {
        p = WriteShortest(p, v);
      }
    }
    *p++ = '\n';
    text.End(p);
  });
}

// JSON laid out as nlohmann's dump with an indent of 2 lays it out, object keys in its (sorted)
// order: the arrays over bars are streamed, the small parts dumped by nlohmann itself.
class JsonWriter {
 public:
  // Compact: no line breaks or spaces, as nlohmann's dump with no indent writes.
  JsonWriter(Output& out, bool compact) : out(out), text(out.Pending()), compact(compact) {}

  // A value dumped by nlohmann, its inner lines indented to the current depth.
  void Dumped(const nlohmann::json& value) {
    // Texts from files or the library may not be valid UTF-8; replace rather than fail.
    const std::string dumped =
        value.dump(compact ? -1 : 2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (compact) return text.Put(dumped);
    for (char c : dumped) {
      text.Put(c);
      if (c == '\n') text.End(Spaces(text.Room(Indent()), Indent()));  // never inside a string
    }
  }
  void Open(char bracket) {
    text.Put(bracket);
    ++depth;
    items.push_back(0);
  }
  void Close(char bracket) {
    --depth;
    const bool empty = items.back() == 0;
    items.pop_back();
    if (!empty) NewLine();
    text.Put(bracket);
  }
  // Starts the next item of the open array or object; `key` names it in an object.
  void Item(const char* key = nullptr) {
    if (items.back()++ > 0) text.Put(',');
    NewLine();
    if (key != nullptr) {
      text.Put('"');
      text.Put(key);
      text.Put(compact ? "\":" : "\": ");
    }
  }
  // An array of the items first … end−1, each written at p by item(p, i) in at most `room`.
  template <typename Write>
  void Array(size_t first, size_t end, size_t room, const Write& item) {
    Open('[');
    const size_t indent = Indent();
    Rows(out, first, end, 2 + indent + room, [&](Text& t, size_t i) {
      char* p = t.Room(2 + indent + room);
      if (i > first) *p++ = ',';
      if (!compact) p = Spaces(Put(p, "\n"), indent);
      t.End(item(p, i));
    });
    items.back() = end > first ? end - first : 0;
    Close(']');
  }
  // Numbers from `first` on, null where invalid.
  void Numbers(const std::vector<double>& values, size_t first) {
    Array(first, values.size(), kJsonNumberRoom, [&](char* p, size_t i) {
      return Valid(values[i]) ? WriteJsonNumber(p, values[i]) : Put(p, "null");
    });
  }

  Text& Pending() { return text; }

 private:
  size_t Indent() const { return compact ? 0 : 2 * static_cast<size_t>(depth); }
  void NewLine() {
    if (compact) return;
    text.Put('\n');
    text.End(Spaces(text.Room(Indent()), Indent()));
  }

  Output& out;
  Text& text;
  bool compact;
  int depth = 0;
  std::vector<size_t> items;  // written so far in each open array or object
};

void PrintDrawing(JsonWriter& json, const formula::Line& line, size_t first) {
  json.Item("function");
  json.Dumped(line.function);
  json.Item("items");
  json.Open('[');
  for (const auto& item : line.items) {
    json.Item();
    json.Open('{');
    json.Item("code");
    json.Dumped(std::string(1, item.code));
    if (item.code == '1') {
      json.Item("text");
      json.Dumped(item.text);
    } else if (item.code == '0') {
      json.Item("value");
      Text& text = json.Pending();
      if (!item.values.empty() && Valid(item.values[0])) {
        text.End(WriteJsonNumber(text.Room(kJsonNumberRoom), item.values[0]));
      } else {
        text.Put("null");
      }
    } else {
      json.Item("values");
      json.Numbers(item.values, first);
    }
    json.Close('}');
  }
  json.Close(']');
}

void PrintJson(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
               size_t first, const JsonExtras& extras, bool compact, Output& out) {
  JsonWriter json(out, compact);
  json.Open('{');
  json.Item("dates");
  const bool intraday = datafiles::IsIntradayPeriod(loaded.period);
  json.Array(first, loaded.bars.size(), datafiles::kDateCapacity + 2, [&](char* p, size_t bar) {
    *p++ = '"';  // a date needs no escaping
    p = WriteDate(p, loaded.bars[bar], intraday);
    *p++ = '"';
    return p;
  });
  json.Item("instrument");
  nlohmann::json instrument = {{"market", loaded.market},
                               {"code", loaded.code},
                               {"name", loaded.name},
                               {"period", datafiles::PeriodName(loaded.period)}};
  instrument.update(extras.instrument);
  json.Dumped(instrument);
  json.Item("lines");
  json.Open('[');
  for (const auto& line : lines) {
    json.Item();
    json.Open('{');
    json.Item("attributes");
    json.Dumped(line.attributes);
    if (line.kind == formula::Line::Kind::Drawing) PrintDrawing(json, line, first);
    json.Item("kind");
    json.Dumped(line.kind == formula::Line::Kind::Series   ? "series"
                : line.kind == formula::Line::Kind::Number ? "number"
                : IsText(line)                             ? "text"
                                                           : "drawing");
    json.Item("name");
    json.Dumped(line.name);
    json.Item("named");
    json.Dumped(line.named);
    if (IsText(line)) {
      json.Item("text");
      json.Dumped(line.text);
    } else if (line.kind != formula::Line::Kind::Drawing) {
      json.Item("values");
      json.Numbers(line.values, first);
    }
    json.Close('}');
  }
  json.Close(']');
  for (const auto& [key, value] : extras.members.items()) {
    json.Item(key.c_str());
    json.Dumped(value);
  }
  json.Close('}');
}

}  // namespace

void PrintLines(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                Format format, std::optional<size_t> last, std::FILE* file) {
  const size_t n = loaded.bars.size();
  const size_t first = last && *last < n ? n - *last : 0;
  Output out(file);
  if (format == Format::Json) {
    PrintJson(loaded, lines, first, {}, false, out);
    out.Pending().Put('\n');
  } else if (format == Format::Csv) {
    PrintCsv(loaded, Columns(lines), first, out);
  } else {
    PrintTable(loaded, Columns(lines), first, out);
  }
  out.Flush();
}

std::string LinesJson(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                      const JsonExtras& extras) {
  std::string text;
  Output out(text);
  PrintJson(loaded, lines, 0, extras, true, out);
  out.Flush();
  return text;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace qorvex::output
