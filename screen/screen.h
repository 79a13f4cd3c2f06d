// Screening: one compiled formula over many instruments, each evaluated on its own kernel, with
// one result row per instrument at one bar. The tool, the Python module and the server call it;
// nothing here prints.
//
// Threads. Instruments are evaluated on a pool of `jobs` threads, one instrument per thread at
// a time, with the one formula and the one Library (host/library.h says what the host
// serialises). Each instrument is read when its turn comes and released when its row is made,
// so memory does not grow with the number of instruments. Rows come back in the order of the
// list given, whatever the number of jobs, so a screen's result never depends on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "host/library.h"

namespace qorvex::screen {

// An output line shown in the rows: every line with a value per bar (series, numbers and texts;
// drawings have none), in formula order.
struct Column {
  std::string name;
  bool named = false;
  bool text = false;
};

// A column's value at the screened bar: a number (NaN when invalid) or a text.
struct Cell {
  double number = 0;
  std::string text;
};

struct Row {
  host::InstrumentKey instrument;
  std::string name;                 // from the instrument's facts; empty without them
  std::optional<int64_t> dateTime;  // the bar screened; none when there is no bar to screen
  std::vector<Cell> cells;          // one per column; empty without a bar or on an error
  bool selected = false;            // the last column is valid and nonzero at the bar
  std::string error;                // why the instrument was not screened (a file's message)
  std::vector<std::string> notes;   // what the reader left out or did not use, for the user
};

struct Options {
  int16_t period = kPeriodDay;
  // The latest bar on or before this date (YYYYMMDD); none: each instrument's last bar. The
  // formula sees only the bars up to the one screened, as it would have on that day, so
  // nothing looks ahead.
  std::optional<int32_t> at;
  size_t jobs = 0;  // threads; 0: one per core
  // Instruments done of the total, called after each one, never two calls at once; it must not
  // throw.
  std::function<void(size_t done, size_t total)> progress;
  // Once stop is requested, no further instrument is begun.
  std::stop_token stop;
};

struct Result {
  std::vector<Column> columns;
  std::vector<Row> rows;  // one per instrument screened, in the order given
  size_t failed = 0;      // rows with an error
  bool cancelled = false;  // stopped before every instrument was screened
};

// The columns of a formula's screen; throws std::invalid_argument when its last line has no
// value per bar to select by (a drawing) or is a text.
std::vector<Column> Columns(const formula::Formula& formula);

// Screens the instruments of `market` listed in `instruments`. Requests for other instruments
// (indices) are answered from `market` on the screen's threads, whatever the library's own
// source, so screens of different markets may run at once.
Result Screen(host::Library& library, const formula::Formula& formula,
              const std::shared_ptr<const datafiles::MarketSource>& market,
              const std::vector<host::InstrumentKey>& instruments, const Options& options = {});

}  // namespace qorvex::screen
