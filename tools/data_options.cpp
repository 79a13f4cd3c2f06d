// Loading the bars a command runs on: files, a data directory, or the bundled sample.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "tools/commands.h"

namespace qorvex::tool {

// Chooses where a command's bars come from and loads them. The Add functions bind options by
// reference to structures the caller must keep until parsing is done. LoadData then takes a bars
// file, a data directory or the bundled sample, in that order of preference, and sets the
// library's source to match before loading. MakeInstrument combines the loaded bars with that same
// library for evaluation.
void AddReadOptions(CLI::App& command, datafiles::BarOptions& read) {
  command.add_flag("--skip-bad-rows", read.skipBadRows,
                   "leave out rows with bad values (prices outside low-high, negative volumes, "
                   "empty or NA cells), listing them on stderr");
  command.add_flag("--adjust", read.adjust,
                   "scale open, high, low and close by the Adj Close column / close");
  command.add_option("--date-format", read.dateFormat,
                     "form of the date cells, strftime-style: %m/%d/%Y, %d.%m.%Y, %Y%m%d %H%M, ...")
      ->check([](const std::string& format) {
        // CLI11 takes an empty string from a check as success and any other text as the error
        // message, so the exception is turned into its text.
        try {
          datafiles::CheckDateFormat(format);
        } catch (const std::invalid_argument& e) {
          return std::string(e.what());
        }
        return std::string();
      });
}

// Which options go together is not checked here but in Load, once all of them are parsed.
void AddDataOptions(CLI::App& command, DataOptions& o) {
  command.add_option("--bars", o.bars, "bars file (CSV or tab-separated, with a header row)");
  command.add_option("--instrument", o.instrument, "instrument facts file (JSON) for --bars");
  command.add_option("--data", o.data, "data directory of instruments and their indices");
  command.add_option("--code", o.code,
                     "instrument in the data directory (CODE or MARKET.CODE); without --data, "
                     "one of the bundled sample instruments");
  command.add_option("--period", o.period,
                     "period of the bars: day, week, month, 5min, 1min, ...; coarser than the "
                     "file's, its bars are built from the file's");
  AddReadOptions(command, o.read);
}

namespace {

datafiles::LoadedInstrument Load(const DataOptions& o, host::Library& library) {
  int16_t period = datafiles::kPeriodUnset;
  // Parsed before a source is chosen, so a bad --period is a usage fault whichever source is used.
  // Without the option, kPeriodUnset is passed on.
  try {
    if (o.period) period = datafiles::ParsePeriod(*o.period);
  } catch (const std::invalid_argument& e) {
    throw UsageError(std::string("--period: ") + e.what());
  }
  if (o.bars) {
    if (o.data || o.code) throw UsageError("--bars reads one instrument: drop --data and --code");
    // A bars file comes with no directory, so a source set by an earlier load is cleared.
    library.SetSource(nullptr);
    return datafiles::LoadFiles(*o.bars, o.instrument ? std::optional<std::filesystem::path>(*o.instrument)
                                                      : std::nullopt,
                                period, o.read);
  }
  if (o.instrument) throw UsageError("--instrument goes with --bars");
  if (o.data) {
    if (!o.code) throw UsageError("--data needs --code to name the instrument");
    // Shared between the library, as its source, and this function, which loads the instrument
    // from it.
    auto directory = std::make_shared<const datafiles::DataDirectory>(*o.data, o.read);
    library.SetSource(directory);
    return directory->Load(*o.code, period);
  }
  try {
    auto directory = std::make_shared<const datafiles::DataDirectory>(datafiles::SampleDirectory(), o.read);
    library.SetSource(directory);
    return directory->Load(o.code ? std::string_view(*o.code) : datafiles::DefaultSampleCode(), period);
  } catch (const datafiles::DataError& e) {
    // Without --code the user named nothing that could be missing from the sample, so the error
    // goes on unchanged.
    if (!o.code) throw;
    // A code that is not in the sample: say which ones are.
    std::set<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(datafiles::SampleDirectory())) {
      const std::string name = entry.path().filename().string();
      // Two dots select names of the form MARKET.CODE.json: "A.B.json" is listed as "A.B", while
      // "A.json" and "A.B.C.json" are passed over. The set gives the codes sorted, whatever order
      // the directory is read in.
      if (entry.path().extension() == ".json" && std::count(name.begin(), name.end(), '.') == 2) {
        codes.insert(entry.path().stem().string());
      }
    }
    throw datafiles::DataError(fmt::format("{}; the sample instruments are {}", e.what(), fmt::join(codes, ", ")));
  }
}

}  // namespace

datafiles::LoadedInstrument LoadData(const DataOptions& o, host::Library& library) {
  datafiles::LoadedInstrument loaded = Load(o, library);
  // Rows left out and columns not used: the user sees what the run did not read.
  for (const std::string& note : loaded.notes) fmt::print(stderr, "qorvex: {}\n", note);
  return loaded;
}

formula::Instrument MakeInstrument(host::Library& library, const datafiles::LoadedInstrument& loaded) {
  return formula::Instrument(library, loaded.bars, loaded.market, loaded.code, loaded.period,
                             loaded.sessions, loaded.record);
}

}  // namespace qorvex::tool
