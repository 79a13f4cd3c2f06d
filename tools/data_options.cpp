// Loading the bars a command runs on: files, a data directory, or the bundled sample.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "tools/commands.h"

namespace qorvex::tool {

void AddDataOptions(CLI::App& command, DataOptions& o) {
  command.add_option("--bars", o.bars, "bars file (CSV or tab-separated, with a header row)");
  command.add_option("--instrument", o.instrument, "instrument facts file (JSON) for --bars");
  command.add_option("--data", o.data, "data directory of instruments and their indices");
  command.add_option("--code", o.code,
                     "instrument in the data directory (CODE or MARKET.CODE); without --data, "
                     "one of the bundled sample instruments");
  command.add_option("--period", o.period, "period of the bars: day, week, month, 5min, 1min, ...");
}

datafiles::LoadedInstrument LoadData(const DataOptions& o, host::Library& library) {
  const int16_t period = o.period ? datafiles::ParsePeriod(*o.period) : datafiles::kPeriodUnset;
  if (o.bars) {
    if (o.data || o.code) throw std::invalid_argument("--bars reads one instrument: drop --data and --code");
    try {
      library.SetSource(nullptr);
      return datafiles::LoadFiles(*o.bars, o.instrument ? std::optional<std::filesystem::path>(*o.instrument)
                                                        : std::nullopt,
                                  period);
    } catch (const datafiles::DataError& e) {
      // Without --period (or a facts file naming one) bars are daily, keyed by date: intraday
      // bars then meet as duplicates, and the fix is not in the file.
      if (o.period || std::string_view(e.what()).find("one bar per date") == std::string_view::npos) throw;
      throw datafiles::DataError(std::string(e.what()) +
                                 "; bars with a time of day need --period (5min, 1min, 60min, ...)");
    }
  }
  if (o.instrument) throw std::invalid_argument("--instrument goes with --bars");
  if (o.data) {
    if (!o.code) throw std::invalid_argument("--data needs --code to name the instrument");
    auto directory = std::make_shared<const datafiles::DataDirectory>(*o.data);
    library.SetSource(directory);
    return directory->Load(*o.code, period);
  }
  try {
    auto directory = std::make_shared<const datafiles::DataDirectory>(datafiles::SampleDirectory());
    library.SetSource(directory);
    return directory->Load(o.code ? std::string_view(*o.code) : datafiles::DefaultSampleCode(), period);
  } catch (const datafiles::DataError& e) {
    if (!o.code) throw;
    // A code that is not in the sample: say which ones are.
    std::set<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(datafiles::SampleDirectory())) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".json" && std::count(name.begin(), name.end(), '.') == 2) {
        codes.insert(entry.path().stem().string());
      }
    }
    throw datafiles::DataError(fmt::format("{}; the sample instruments are {}", e.what(), fmt::join(codes, ", ")));
  }
}

formula::Instrument MakeInstrument(host::Library& library, const datafiles::LoadedInstrument& loaded) {
  return formula::Instrument(library, loaded.bars, loaded.market, loaded.code, loaded.period,
                             loaded.sessions, loaded.record);
}

}  // namespace qorvex::tool
