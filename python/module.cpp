// _qorvex: the compiled half of the qorvex Python package. A thin layer over the evaluator and
// the readers that converts arrays and errors; the package's Python half shapes DataFrames.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "formula/function_guide.h"
#include "functions/datetime/calendar.h"
#include "host/library.h"
#include "host/locate.h"
#include "indicators/indicators.h"
#include "screen/screen.h"

namespace py = pybind11;

namespace qorvex::python {

namespace {

// One library per process, shared by every thread; the host serialises what must not overlap.
host::Library& Library() {
  static host::Library library(host::Library::DefaultPath());
  return library;
}

// A vector handed to numpy without a copy: the array owns it.
template <typename T>
py::array_t<T> Adopt(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule free(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>({owned->size()}, {sizeof(T)}, owned->data(), free);
}

struct Bars {
  std::vector<BarRecord> records;  // oldest first
  std::vector<std::string> absentFields;
  std::vector<std::string> notes;  // for the user: rows left out, columns not used
  int16_t period = kPeriodDay;
  bool reversed = false;  // the rows were given newest first
};

constexpr int64_t kNsPerMs = 1000000, kMsPerDay = 86400000;

// A bar's dateTime (YYYYMMDDhhmmssmmm) as nanoseconds since the epoch, for a datetime64 index.
int64_t EpochNanoseconds(int64_t dateTime) {
  const int64_t days = DayNumber(YearOf(dateTime), MonthOf(dateTime), DayOf(dateTime));
  const int64_t t = dateTime % 1000000000;  // hhmmssmmm
  const int64_t ms = (t / 10000000) * 3600000 + (t / 100000 % 100) * 60000 + t % 100000;
  return (days * kMsPerDay + ms) * kNsPerMs;
}

// Text of one column, cell by cell, in the form the bar reader reads.
class CsvWriter {
 public:
  void Cell(std::string_view text) {
    const bool quote = text.find_first_of(",\"\n\r") != std::string_view::npos;
    if (!quote) {
      out.append(text);
      return;
    }
    out += '"';
    for (char c : text) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  void Number(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
  }
  void Integer(int64_t v) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
  }
  // datetime64[ns]: the date, and the time of day where the column has one.
  void Timestamp(int64_t ns, bool withTime) {
    int64_t ms = FloorDiv(ns, kNsPerMs);
    const int64_t days = FloorDiv(ms, kMsPerDay);
    ms -= days * kMsPerDay;
    const CivilDate date = DateOfDayNumber(days);
    const int64_t y = date.year, m = date.month, d = date.day;
    if (y < 0 || y > 9999) {  // the reader refuses it, naming the cell
      Integer(y);
      return;
    }
    Digits(y, 4), out += '-', Digits(m, 2), out += '-', Digits(d, 2);
    if (!withTime) return;
    out += ' ', Digits(ms / 3600000, 2), out += ':', Digits(ms / 60000 % 60, 2), out += ':';
    Digits(ms / 1000 % 60, 2), out += '.', Digits(ms % 1000, 3);
  }
  void Digits(int64_t v, int width) {
    char buffer[4];
    for (int i = width - 1; i >= 0; --i, v /= 10) buffer[i] = static_cast<char>('0' + v % 10);
    out.append(buffer, static_cast<size_t>(width));
  }
  std::string out;
};

// One column as the writer reads it: numbers, integers, timestamps or texts. The array stays
// referenced while its cells are read through the raw pointer, without the GIL.
struct Column {
  char kind = 'f';  // 'f' double, 'i' integer, 'M' datetime64[ns], 'O' text
  py::array array;
  const char* cells = nullptr;
  py::ssize_t stride = 0;
  size_t size = 0;
  std::vector<std::string> texts;
  bool withTime = false;

  void Keep(py::array a) {
    array = std::move(a);
    cells = static_cast<const char*>(array.data());
    if (array.ndim() != 1) throw std::invalid_argument("expected one value per row in every column");
    stride = array.strides(0);
    size = static_cast<size_t>(array.size());
  }
  void Write(CsvWriter& w, size_t row) const {
    const char* cell = cells + static_cast<py::ssize_t>(row) * stride;
    switch (kind) {
      case 'f': return w.Number(*reinterpret_cast<const double*>(cell));
      case 'i': return w.Integer(*reinterpret_cast<const int64_t*>(cell));
      case 'M': return w.Timestamp(*reinterpret_cast<const int64_t*>(cell), withTime);
      default: return w.Cell(texts[row]);
    }
  }
};

Column ReadColumn(const py::handle& object) {
  Column c;
  if (py::isinstance<py::array>(object)) {
    py::array a = py::reinterpret_borrow<py::array>(object);
    const char kind = a.dtype().kind();
    if (kind == 'f') {
      c.kind = 'f';
      c.Keep(py::array_t<double, py::array::forcecast>::ensure(a));
      return c;
    }
    if (kind == 'i' || kind == 'u' || kind == 'b') {
      c.kind = 'i';
      c.Keep(py::array_t<int64_t, py::array::forcecast>::ensure(a));
      return c;
    }
    if (kind == 'M') {
      c.kind = 'M';
      c.Keep(a.attr("astype")("datetime64[ns]").attr("view")("int64"));
      for (size_t i = 0; i < c.size && !c.withTime; ++i) {
        c.withTime = *reinterpret_cast<const int64_t*>(c.cells + static_cast<py::ssize_t>(i) * c.stride) %
                         (kMsPerDay * kNsPerMs) != 0;
      }
      return c;
    }
  }
  c.kind = 'O';
  for (const py::handle item : object) c.texts.push_back(py::str(item).cast<std::string>());
  c.size = c.texts.size();
  return c;
}

// Bars from columns named as a bars file's header names them, read by the bar reader itself,
// so a DataFrame is held to exactly the rules and messages of a file.
Bars BarsFromColumns(const std::vector<std::string>& headers, const py::list& columns,
                     int16_t period, const std::string& name) {
  if (headers.size() != columns.size() || headers.empty())
    throw std::invalid_argument("expected one header per column");
  std::vector<Column> read;
  for (const py::handle column : columns) read.push_back(ReadColumn(column));
  const size_t rows = read[0].size;
  for (const Column& c : read) {
    if (c.size != rows) throw std::invalid_argument("expected columns of one length");
  }
  Bars bars;
  bars.period = period;
  py::gil_scoped_release unlocked;
  CsvWriter w;
  for (size_t i = 0; i < headers.size(); ++i) {
    if (i > 0) w.out += ',';
    w.Cell(headers[i]);
  }
  w.out += '\n';
  for (size_t row = 0; row < rows; ++row) {
    for (size_t i = 0; i < read.size(); ++i) {
      if (i > 0) w.out += ',';
      read[i].Write(w, row);
    }
    w.out += '\n';
  }
  datafiles::BarFile file = datafiles::ParseBarFile(w.out, name, period);
  bars.records = std::move(file.bars);
  bars.absentFields = std::move(file.absentFields);
  bars.notes = std::move(file.notes);
  // The reader turns newest-first rows around; the results go back in the rows' own order.
  bars.reversed = file.newestFirst;
  return bars;
}

// Sets a Python exception instance as the pending error.
void Raise(const py::object& error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

// A formula error as qorvex.FormulaError, with the text the tool prints: position, message, the
// formula's line and a caret under the fault.
[[noreturn]] void RaiseFormulaError(const formula::FormulaError& e, const indicators::Source& source,
                                    const std::vector<std::filesystem::path>& folders) {
  std::string text = source.origin + ":" + e.Render(source.text);
  if (const auto hint = indicators::Hint(e, source.text, folders)) text += "\nhint: " + *hint;
  Raise(py::module_::import("qorvex._errors")
            .attr("_formula_error")(e.Message(), e.Where().offset, e.Where().length, text));
  throw py::error_already_set();
}

py::dict LineToPython(formula::Line&& line) {
  static const char* kKinds[] = {"series", "number", "text", "drawing"};
  py::dict d;
  d["name"] = line.name;
  d["named"] = line.named;
  d["kind"] = kKinds[static_cast<int>(line.kind)];
  d["values"] = Adopt(std::move(line.values));
  d["text"] = line.text;
  d["function"] = line.function;
  py::list items;
  for (auto& item : line.items) {
    py::dict i;
    i["code"] = std::string(1, item.code);
    i["values"] = Adopt(std::move(item.values));
    i["text"] = item.text;
    items.append(std::move(i));
  }
  d["items"] = std::move(items);
  d["attributes"] = line.attributes;
  return d;
}

formula::Parameters ToParameters(const std::optional<py::dict>& params) {
  formula::Parameters out;
  if (!params) return out;
  for (const auto& [key, value] : *params) out[py::str(key).cast<std::string>()] = value.cast<double>();
  return out;
}

// A formula input (a formula, or @INDICATOR) compiled, with its warnings as the tool prints them.
struct Compiled {
  std::optional<formula::Formula> formula;
  std::vector<std::string> warnings;
};

Compiled Compile(const std::string& text, const std::optional<py::dict>& params) {
  const formula::Parameters parameters = ToParameters(params);
  const auto folders = indicators::SearchPath();
  const indicators::Source source = indicators::Resolve(text, folders);
  Compiled compiled;
  try {
    compiled.formula.emplace(formula::Formula::Compile(source.text, Library(), parameters));
  } catch (const formula::FormulaError& e) {
    RaiseFormulaError(e, source, folders);
  }
  for (const formula::Warning& w : compiled.formula->Warnings()) {
    compiled.warnings.push_back(source.origin + ":" + w.Render(source.text));
  }
  return compiled;
}

// Evaluates one formula input on bars, the instrument's facts answering its requests: the lines
// and the warnings. The evaluation runs with the GIL released.
py::tuple Evaluate(const std::string& text, const Bars& bars,
                   const std::optional<datafiles::InstrumentFacts>& facts,
                   const std::optional<py::dict>& params, bool singleBar) {
  host::Library& library = Library();
  Compiled compiled = Compile(text, params);
  std::shared_ptr<const host::Instrument> record;
  if (facts) {
    auto facts_record = std::make_shared<host::Instrument>(facts->data);
    facts_record->industryIndex = facts->industryIndex;
    record = std::move(facts_record);
  }
  std::vector<formula::Line> lines;
  {
    py::gil_scoped_release unlocked;
    formula::Instrument instrument(library, bars.records, facts ? facts->market : 0,
                                   facts ? facts->code : std::string(), bars.period,
                                   facts ? facts->sessions : datafiles::DefaultSessions(), record);
    lines = compiled.formula->Evaluate(instrument, singleBar ? formula::Mode::SingleBar
                                                             : formula::Mode::WholeSeries);
  }
  py::list out;
  for (auto& line : lines) {
    if (bars.reversed) {
      std::reverse(line.values.begin(), line.values.end());
      for (auto& item : line.items) {
        if (item.code == '2') std::reverse(item.values.begin(), item.values.end());
      }
    }
    out.append(LineToPython(std::move(line)));
  }
  return py::make_tuple(out, compiled.warnings);
}

// The data directory of one screen, kept per process, so that the batches of a screen a worker
// runs read the index bars once; another screen (another token) reads the files afresh. The
// token stands for the screen's reading options too: a screen never changes them.
std::shared_ptr<const datafiles::DataDirectory> Market(const std::string& dir, const std::string& token,
                                                       const datafiles::BarOptions& read) {
  static std::mutex lock;
  static std::pair<std::string, std::string> key;
  static std::shared_ptr<const datafiles::DataDirectory> market;
  std::lock_guard<std::mutex> guard(lock);
  if (!market || key != std::pair(dir, token)) {
    market.reset();
    market = std::make_shared<const datafiles::DataDirectory>(dir, read);
    key = {dir, token};
  }
  return market;
}

datafiles::BarOptions ReadOptions(bool skipBadRows, bool adjust, const std::string& dateFormat) {
  datafiles::BarOptions options;
  options.skipBadRows = skipBadRows;
  options.adjust = adjust;
  options.dateFormat = dateFormat;
  return options;
}

using Key = std::pair<uint16_t, std::string>;

// Screens the listed instruments of a data directory (all of them when none are listed): the
// columns, one row per instrument in list order (with the reader's notes), and the formula's
// warnings.
py::tuple Screen(const std::string& text, const std::string& dir, const std::optional<std::vector<Key>>& keys,
                 const std::optional<std::string>& at, int16_t period,
                 const std::optional<py::dict>& params, size_t jobs, const std::string& token,
                 bool skipBadRows, bool adjust, const std::string& dateFormat) {
  host::Library& library = Library();
  Compiled compiled = Compile(text, params);
  const std::vector<screen::Column> columns = screen::Columns(*compiled.formula);
  screen::Options options;
  options.period = period;
  options.jobs = jobs;
  if (at) options.at = datafiles::ParseDate(*at);
  const auto market = Market(dir, token, ReadOptions(skipBadRows, adjust, dateFormat));
  screen::Result result;
  {
    py::gil_scoped_release unlocked;
    const std::vector<host::InstrumentKey> instruments = keys ? *keys : market->Instruments(period);
    if (!keys && instruments.empty()) {
      throw datafiles::DataError(dir + ": expected instruments with " + datafiles::PeriodName(period) + " bars");
    }
    result = screen::Screen(library, *compiled.formula, market, instruments, options);
  }
  py::list names;
  for (const screen::Column& c : columns) names.append(py::make_tuple(c.name, c.text));
  py::list rows;
  for (const screen::Row& row : result.rows) {
    py::list cells;
    for (size_t i = 0; i < row.cells.size(); ++i) {
      if (columns[i].text) {
        cells.append(row.cells[i].text);
      } else {
        cells.append(row.cells[i].number);
      }
    }
    py::object date = row.dateTime ? py::object(py::int_(EpochNanoseconds(*row.dateTime))) : py::none();
    rows.append(py::make_tuple(row.instrument.first, row.instrument.second, row.name, date, cells,
                               row.selected, row.error, row.notes));
  }
  return py::make_tuple(names, rows, compiled.warnings);
}

// The bars as columns: datetime64[ns] nanoseconds and one array per field, in the rows' order.
py::dict BarColumns(const Bars& bars) {
  const size_t n = bars.records.size();
  std::vector<int64_t> dates(n);
  std::vector<double> open(n), high(n), low(n), close(n), volume(n), amount(n), oi(n), adv(n), dec(n);
  for (size_t i = 0; i < n; ++i) {
    const BarRecord& b = bars.records[bars.reversed ? n - 1 - i : i];
    dates[i] = EpochNanoseconds(b.dateTime);
    open[i] = b.open, high[i] = b.high, low[i] = b.low, close[i] = b.close;
    volume[i] = b.volume, amount[i] = b.amount, oi[i] = b.openInterest;
    adv[i] = b.advancing, dec[i] = b.declining;
  }
  py::dict d;
  d["date"] = Adopt(std::move(dates));
  d["open"] = Adopt(std::move(open));
  d["high"] = Adopt(std::move(high));
  d["low"] = Adopt(std::move(low));
  d["close"] = Adopt(std::move(close));
  d["volume"] = Adopt(std::move(volume));
  d["amount"] = Adopt(std::move(amount));
  d["open_interest"] = Adopt(std::move(oi));
  d["advancing"] = Adopt(std::move(adv));
  d["declining"] = Adopt(std::move(dec));
  return d;
}

}  // namespace

}  // namespace qorvex::python

PYBIND11_MODULE(_qorvex, m) {
  using namespace qorvex;
  using namespace qorvex::python;
  m.doc() = "The compiled half of the qorvex package; use the qorvex module.";

  // Reader errors become qorvex.DataError, a ValueError carrying file, line and column.
  py::register_exception<indicators::IndicatorError>(m, "IndicatorError", PyExc_ValueError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const datafiles::DataError& e) {
      Raise(py::module_::import("qorvex._errors").attr("_data_error")(e.what()));
    }
  });

  py::class_<Bars>(m, "Bars")
      .def_property_readonly("period", [](const Bars& b) { return b.period; })
      .def_property_readonly("absent_fields", [](const Bars& b) { return b.absentFields; })
      .def_property_readonly("notes", [](const Bars& b) { return b.notes; })
      .def("__len__", [](const Bars& b) { return b.records.size(); })
      .def("columns", &BarColumns);

  py::class_<datafiles::InstrumentFacts>(m, "Facts")
      .def_readonly("market", &datafiles::InstrumentFacts::market)
      .def_readonly("code", &datafiles::InstrumentFacts::code)
      .def_readonly("name", &datafiles::InstrumentFacts::name)
      .def_property_readonly("period",
                             [](const datafiles::InstrumentFacts& f) -> std::optional<std::string> {
                               if (!f.period) return std::nullopt;
                               return datafiles::PeriodName(*f.period);
                             })
      .def_property_readonly("sessions", [](const datafiles::InstrumentFacts& f) {
        std::vector<std::pair<int, int>> out;
        for (size_t i = 0; i + 1 < f.sessions.size(); i += 2) {
          if (f.sessions[i] < f.sessions[i + 1]) out.emplace_back(f.sessions[i], f.sessions[i + 1]);
        }
        return out;
      });

  m.def("parse_period", [](const std::string& text) { return datafiles::ParsePeriod(text); });
  m.def("period_name", &datafiles::PeriodName);
  // A bars file as the tool reads one: its period from the name when not given, coarser
  // periods built from finer bars.
  m.def("read_bars", [](const std::string& path, int16_t period, bool skipBadRows, bool adjust,
                        const std::string& dateFormat) {
    const datafiles::BarOptions options = ReadOptions(skipBadRows, adjust, dateFormat);
    py::gil_scoped_release unlocked;
    datafiles::LoadedInstrument loaded = datafiles::LoadFiles(path, std::nullopt, period, options);
    Bars bars;
    bars.records = std::move(loaded.bars);
    bars.absentFields = std::move(loaded.absentFields);
    bars.notes = std::move(loaded.notes);
    bars.period = loaded.period;
    return bars;
  });
  m.def("bars_from_columns", &BarsFromColumns);
  m.def("read_instrument", [](const std::string& path) { return datafiles::ReadInstrument(path); });
  m.def("evaluate", &Evaluate, py::arg("source"), py::arg("bars"), py::arg("facts"),
        py::arg("params"), py::arg("single_bar"));
  m.def("rows", [] {
    py::list out;
    for (const host::Row& row : Library().Rows()) {
      out.append(py::make_tuple(row.index, row.category,
                                std::string(formula::EnglishCategory(row.category)), row.name,
                                row.signature, row.shortDesc,
                                std::string(formula::EnglishSummary(row.index, row.name)), row.help));
    }
    return out;
  });
  m.def("describe", [](const std::string& name) { return formula::DescribeRows(Library().Rows(), name); });
  m.def("screen", &Screen, py::arg("formula"), py::arg("data_dir"), py::arg("instruments"),
        py::arg("at"), py::arg("period"), py::arg("params"), py::arg("jobs"), py::arg("token"),
        py::arg("skip_bad_rows"), py::arg("adjust"), py::arg("date_format"));
  m.def("instruments", [](const std::string& dir, int16_t period) {
    return datafiles::DataDirectory(dir).Instruments(period);
  });
  m.def("library_path", [] { return host::Library::DefaultPath(); });
  m.def("sample_directory", [] { return datafiles::SampleDirectory().string(); });
}
