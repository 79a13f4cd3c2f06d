/*
 * Runs one formula over a list of instruments and gathers a row for each one begun. The formula's
 * outputs are first turned into columns plus a list of line indices, which the workers share
 * read-only. Workers claim list positions from an atomic counter, load that instrument, cut its
 * bars at the screened one, evaluate, and write the row into the slot of the same position. Once
 * the workers are finished, the filled slots are compacted in list order, which keeps the result
 * independent of thread timing.
 */
#include "screen/screen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qorvex::screen {

namespace {

bool Valid(double v) { return std::isfinite(v); }

// The bar a screen reads: the last one, or the latest on or before the date; none when every
// bar is later (or there are none).
std::optional<size_t> BarAt(const std::vector<BarRecord>& bars, std::optional<int32_t> at) {
  if (!at) return bars.empty() ? std::nullopt : std::optional<size_t>(bars.size() - 1);
  // The binary search needs bars in ascending date order. With bars on 20241227, 20241230 and
  // 20250102 and a date of 20241231, it stops at index 2, so the result is index 1.
  const auto after = std::upper_bound(bars.begin(), bars.end(), int64_t{*at},
                                      [](int64_t date, const BarRecord& bar) {
                                        return date < DateOf(bar.dateTime);
                                      });
  if (after == bars.begin()) return std::nullopt;
  return static_cast<size_t>(after - bars.begin() - 1);
}

// The columns, and where each column's line is among the evaluated lines.
std::vector<Column> ColumnsOf(const formula::Formula& formula, std::vector<size_t>* lineOf) {
  const auto outputs = formula.Outputs();
  std::vector<Column> columns;
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].kind == formula::Line::Kind::Drawing) continue;
    columns.push_back({outputs[i].name, outputs[i].named, outputs[i].kind == formula::Line::Kind::Text});
    // Skipped drawings make column and line numbers differ: for a number, a drawing and a series,
    // lineOf becomes {0, 2}.
    if (lineOf != nullptr) lineOf->push_back(i);
  }
  // Refusing a drawing at the end guarantees that the last column is the formula's last line and
  // that there is at least one column; ScreenOne relies on both when it selects by cells.back().
  if (outputs.empty() || outputs.back().kind == formula::Line::Kind::Drawing ||
      outputs.back().kind == formula::Line::Kind::Text) {
    throw std::invalid_argument(
        "the formula's last line selects the instruments: it must be a number or a series, "
        "true where nonzero");
  }
  return columns;
}

Row ScreenOne(host::Library& library, const formula::Formula& formula,
              const datafiles::MarketSource& market, const host::InstrumentKey& key,
              const std::vector<size_t>& lineOf, const Options& options) {
  Row row;
  row.instrument = key;
  try {
    datafiles::LoadedInstrument loaded = market.Load(key, options.period);
    row.name = loaded.name;
    row.notes = std::move(loaded.notes);
    const std::optional<size_t> bar = BarAt(loaded.bars, options.at);
    // Having no bar is not a failure: the row keeps its name and notes, has no cells, and is
    // neither selected nor counted as failed.
    if (!bar) return row;
    // Later bars did not exist on the day screened: nothing may look ahead to them.
    loaded.bars.resize(*bar + 1);
    // Read before the bars are moved into the instrument below.
    row.dateTime = loaded.bars[*bar].dateTime;
    formula::Instrument instrument(library, std::move(loaded.bars), loaded.market, loaded.code,
                                   loaded.period, loaded.sessions, std::move(loaded.record));
    const std::vector<formula::Line> lines = formula.Evaluate(instrument);
    for (const size_t i : lineOf) {
      const formula::Line& line = lines.at(i);
      Cell cell;
      if (line.kind == formula::Line::Kind::Text) {
        cell.text = line.text;
      } else {
        // The index still fits after the cut, as the screened bar is now the last one. A line with
        // fewer values makes at() throw, which turns into this row's error.
        cell.number = line.values.at(*bar);
        // Infinities become NaN too, so an invalid number has a single form in the cells.
        if (!Valid(cell.number)) cell.number = std::nan("");
      }
      row.cells.push_back(std::move(cell));
    }
    const double last = row.cells.back().number;
    row.selected = Valid(last) && last != 0;
  } catch (const std::exception& e) {
    // Starts afresh so that a failure half-way leaves no name, date or partial cells beside the
    // error.
    row = Row{};
    row.instrument = key;
    row.error = e.what();
  }
  return row;
}

}  // namespace

std::vector<Column> Columns(const formula::Formula& formula) { return ColumnsOf(formula, nullptr); }

Result Screen(host::Library& library, const formula::Formula& formula,
              const std::shared_ptr<const datafiles::MarketSource>& market,
              const std::vector<host::InstrumentKey>& instruments, const Options& options) {
  Result result;
  std::vector<size_t> lineOf;
  result.columns = ColumnsOf(formula, &lineOf);
  const size_t total = instruments.size();
  // A slot is written only by the worker that claimed its index, so the slots need no lock; one
  // left empty marks an instrument never begun.
  std::vector<std::optional<Row>> rows(total);

  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex progressMutex;
  size_t done = 0;
  auto work = [&] {
    // Made inside the worker so that it exists on the very thread that evaluates, including the
    // caller's own when there is one job.
    const host::AnsweringFrom answering(market.get());
    for (size_t i = next++; i < total; i = next++) {
      if (options.stop.stop_requested()) {
        stopped = true;
        return;
      }
      rows[i] = ScreenOne(library, formula, *market, instruments[i], lineOf, options);
      if (options.progress) {
        // Counting and reporting under the same lock makes the reported numbers rise by one from
        // call to call.
        const std::lock_guard lock(progressMutex);
        options.progress(++done, total);
      }
    }
  };
  const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
  // Never more threads than instruments: 8 cores and 3 instruments give 3 jobs. An empty list
  // gives 1, and that worker ends at once.
  const size_t jobs = std::min(options.jobs == 0 ? cores : options.jobs, std::max<size_t>(total, 1));
  if (jobs <= 1) {
    work();
  } else {
    // The jthreads join when this block ends, so the rows are read below only after the workers
    // have finished.
    std::vector<std::jthread> threads;
    for (size_t t = 0; t < jobs; ++t) threads.emplace_back(work);
  }

  for (auto& row : rows) {
    if (!row) continue;
    if (!row->error.empty()) ++result.failed;
    result.rows.push_back(std::move(*row));
  }
  // A stop requested after the last instrument was begun leaves no gap, so the result is then
  // complete and not cancelled.
  result.cancelled = stopped || result.rows.size() < total;
  return result;
}

}  // namespace qorvex::screen
