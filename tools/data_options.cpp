// Loading the bars a command runs on: files, a data directory, or the bundled sample.
#include <stdexcept>

#include "tools/commands.h"

namespace qorvex::tool {

// Declares the options that choose the bars, turns the parsed choice into a loaded instrument, and
// wraps that instrument for evaluation. CLI11 writes into the given DataOptions during parsing, so
// that object must outlive the parse, and LoadData must run after it. MakeInstrument then takes
// what LoadData returned.
void AddDataOptions(CLI::App& command, DataOptions& o) {
  command.add_option("--bars", o.bars, "bars file (CSV or tab-separated, with a header row)");
  command.add_option("--instrument", o.instrument, "instrument facts file (JSON) for --bars");
  command.add_option("--data", o.data, "data directory of instruments and their indices");
  command.add_option("--code", o.code,
                     "instrument in the data directory (CODE or MARKET.CODE); without --data, "
                     "one of the bundled sample instruments");
  command.add_option("--period", o.period, "period of the bars: day, week, month, 5min, 1min, ...");
}

// Each return settles one source, so the checks after it can assume that source is absent: --bars
// first, then --data, then the bundled sample. Options that do not fit together throw instead of
// being ignored.
datafiles::LoadedInstrument LoadData(const DataOptions& o, host::Library& library) {
  const int16_t period = o.period ? datafiles::ParsePeriod(*o.period) : datafiles::kPeriodUnset;
  if (o.bars) {
    if (o.data || o.code) throw std::invalid_argument("--bars reads one instrument: drop --data and --code");
    return datafiles::LoadFiles(*o.bars, o.instrument ? std::optional<std::filesystem::path>(*o.instrument)
                                                      : std::nullopt,
                                period, library.Data());
  }
  // Reached only without --bars, where the facts file would have nothing to describe.
  if (o.instrument) throw std::invalid_argument("--instrument goes with --bars");
  if (o.data) {
    if (!o.code) throw std::invalid_argument("--data needs --code to name the instrument");
    return datafiles::LoadDirectory(*o.data, *o.code, period, library.Data());
  }
  return datafiles::LoadDirectory(datafiles::SampleDirectory(),
                                  o.code ? std::string_view(*o.code) : datafiles::DefaultSampleCode(),
                                  period, library.Data());
}

formula::Instrument MakeInstrument(host::Library& library, const datafiles::LoadedInstrument& loaded) {
  return formula::Instrument(library, loaded.bars, loaded.market, loaded.code, loaded.period,
                             loaded.sessions);
}

}  // namespace qorvex::tool
