// Loading bar and instrument files, singly or from a data directory read as it is asked.
#include <algorithm>
#include <charconv>
#include <map>
#include <string>

#include "datafiles/dates.h"
#include "datafiles/market_files.h"
#include "datafiles/source_text.h"
#include "host/locate.h"

namespace qorvex::datafiles {

namespace {

// Names are matched after the input is lowercased, so each entry here has to be lowercase. The
// table is searched both ways, name to code and code to name, and its order is the order in which
// ParsePeriod lists the names in its error. That message also spells out the numeric codes by
// hand, so a new entry needs that text changed too.
constexpr std::pair<std::string_view, int16_t> kPeriods[] = {
    {"5min", kPeriod5Min},         {"15min", kPeriod15Min},     {"30min", kPeriod30Min},
    {"60min", kPeriod60Min},       {"day", kPeriodDay},         {"week", kPeriodWeek},
    {"month", kPeriodMonth},       {"1min", kPeriod1Min},       {"multimin", kPeriodMultiMinute},
    {"multiday", kPeriodMultiDay}, {"quarter", kPeriodQuarter}, {"year", kPeriodYear},
    {"realtime", kPeriodRealTime}, {"tick", kPeriodTick},
};

// Only A to Z change, whatever the locale, so the bytes of other characters pass through
// untouched.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "<market>.<code>" into its parts; false when the text is not of that form.
bool SplitInstrument(std::string_view text, uint16_t& market, std::string& code) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= text.size()) return false;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + dot, value);
  // The number has to fill everything before the dot: "0.300750" gives market 0, while "0x.300750"
  // stops at the x and is refused. The range check comes before the cast, which would otherwise
  // wrap 65536 to 0.
  if (ec != std::errc() || end != text.data() + dot || value > 65535) return false;
  market = static_cast<uint16_t>(value);
  code = std::string(text.substr(dot + 1));
  // Both outputs are already written when this last check refuses a code that is too long or holds
  // another dot, so a caller that gets false must set them again before use.
  return code.size() < sizeof(CalcKernel::code) && code.find('.') == std::string::npos;
}

// The record the host answers from for an instrument with facts.
host::Instrument RecordOf(const InstrumentFacts& facts) {
  host::Instrument record = facts.data;
  record.industryIndex = facts.industryIndex;
  return record;
}

// `facts` may be null, for bars without an instrument file: the name is then empty, the default
// sessions apply and `record` is left unset. What is needed from the facts is copied, so the
// pointer only has to live for the call.
LoadedInstrument Loaded(uint16_t market, std::string code, const InstrumentFacts* facts,
                        int16_t period, std::vector<BarRecord> bars,
                        std::vector<std::string> absent, std::vector<std::string> notes = {}) {
  LoadedInstrument out;
  out.market = market;
  out.code = std::move(code);
  out.name = facts != nullptr ? facts->name : std::string();
  out.period = period;
  out.bars = std::move(bars);
  out.sessions = facts != nullptr ? facts->sessions : DefaultSessions();
  out.absentFields = std::move(absent);
  out.notes = std::move(notes);
  if (facts != nullptr) out.record = std::make_shared<host::Instrument>(RecordOf(*facts));
  return out;
}

using DirectoryEntry = DataDirectory::Files;

// Every instrument file of a directory, by market and code. Files whose names do not start with
// "<market>." are not instrument files; those that do must be named as the layout says.
std::map<std::pair<uint16_t, std::string>, DirectoryEntry> ScanDirectory(
    const std::filesystem::path& dir) {
  std::error_code ec;
  // With an error code in place of an exception, a path that cannot be examined gets the same
  // message as one that is not a directory.
  if (!std::filesystem::is_directory(dir, ec)) FailFile(dir.string(), "expected a data directory");
  std::map<std::pair<uint16_t, std::string>, DirectoryEntry> entries;
  // In name order, so a message naming two files names them the same way on every system.
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Each entry has its own error code, so one that cannot be examined is skipped without ending
    // the loop, which stops on `ec`.
    if (std::error_code fileEc; it->is_regular_file(fileEc)) files.push_back(it->path());
  }
  if (ec) FailFile(dir.string(), "cannot list the directory: " + ec.message());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& path : files) {
    const std::string file = path.filename().string();
    const size_t dot = file.find('.');
    // This also passes over blocks.json, which the DataDirectory constructor reads by itself.
    if (dot == std::string::npos || dot == 0 ||
        !std::all_of(file.begin(), file.begin() + dot,
                     [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    // <market>.<code>.json or <market>.<code>.<period>.<csv|tsv>
    const std::string expected =
        "expected a file named <market>.<code>.json or <market>.<code>.<period>.csv";
    // A code holds no dot, so the second dot ends it: in "0.300750.5min.csv" it is at index 8, the
    // first 8 characters are split into market and code, and "5min.csv" is left as the rest.
    const size_t second = file.find('.', dot + 1);
    if (second == std::string::npos) FailFile(path.string(), expected);
    uint16_t market;
    std::string code;
    if (!SplitInstrument(std::string_view(file).substr(0, second), market, code))
      FailFile(path.string(), expected);
    const std::string rest = file.substr(second + 1);
    // The entry is created by either kind of file, so an instrument may have facts without bars or
    // bars without facts, and users of an entry must allow for both.
    DirectoryEntry& entry = entries[{market, code}];
    if (rest == "json") {
      entry.facts = path;
      continue;
    }
    const size_t third = rest.find('.');
    const std::string extension = third == std::string::npos ? "" : Lower(rest.substr(third + 1));
    if (extension != "csv" && extension != "tsv") FailFile(path.string(), expected);
    int16_t period;
    try {
      // ParsePeriod does not know which file it is working for, so its exception is caught and
      // reported again with the path.
      period = ParsePeriod(rest.substr(0, third));
    } catch (const std::invalid_argument& e) {
      FailFile(path.string(), e.what());
    }
    // Two names can mean one period, as with a .csv beside a .tsv, or a period name beside its
    // numeric code. emplace keeps the first path, which is then named in the message.
    if (auto [it, fresh] = entry.bars.emplace(period, path); !fresh) {
      FailFile(path.string(), "expected one bars file per period: " +
                                  it->second.filename().string() + " holds the same bars");
    }
  }
  return entries;
}

// Instruments are looked up by the market and code in the file name, so facts that state another
// instrument are refused here before they can be served under the wrong key.
InstrumentFacts ReadMatchingFacts(const std::filesystem::path& file, uint16_t market,
                                  const std::string& code) {
  InstrumentFacts facts = ReadInstrument(file);
  if (facts.market != market || facts.code != code) {
    FailFile(file.string(), "expected the facts of market " + std::to_string(market) + " code " +
                                code + " as the file name says, found market " +
                                std::to_string(facts.market) + " code " + facts.code);
  }
  return facts;
}

// The period a bars file's name gives as its last part before the extension (0.300750.5min.csv,
// daily.week.csv), by name only: a numeric code could be part of the instrument's code.
std::optional<int16_t> PeriodInName(const std::filesystem::path& file) {
  const std::string stem = file.stem().string();
  const size_t dot = stem.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string part = Lower(stem.substr(dot + 1));
  for (const auto& [name, code] : kPeriods) {
    if (part == name) return code;
  }
  return std::nullopt;
}

// The period of the file an instrument's bars of `period` come from.
std::optional<int16_t> SourceOf(const DirectoryEntry& entry, int16_t period) {
  // SourcePeriod prefers a file of the very period and otherwise takes the coarsest one that can
  // build it: with 1min and 5min files, 15min bars come from the 5min file. Only names are
  // consulted, so no file is opened, and an empty result means nothing fits.
  std::vector<int16_t> have;
  for (const auto& [p, file] : entry.bars) have.push_back(p);
  return SourcePeriod(have, period);
}

}  // namespace

// Names are tried before numbers. A number must fill the whole text and be a code in kPeriods, so
// trailing characters or an unlisted code end in the exception.
int16_t ParsePeriod(std::string_view text) {
  const std::string key = Lower(text);
  for (const auto& [name, code] : kPeriods) {
    if (key == name) return code;
  }
  int value = -1;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (ec == std::errc() && end == key.data() + key.size() && !key.empty()) {
    for (const auto& [name, code] : kPeriods) {
      if (value == code) return code;
    }
  }
  std::string names;
  for (const auto& [name, code] : kPeriods)
    names += (names.empty() ? "" : ", ") + std::string(name);
  throw std::invalid_argument("expected a period (" + names +
                              ", or its code 0-11, 21, 100), found '" + Shown(text) + "'");
}

// A code outside the table comes back as its digits, so error messages can be put together for any
// value.
std::string PeriodName(int16_t period) {
  for (const auto& [name, code] : kPeriods) {
    if (code == period) return std::string(name);
  }
  return std::to_string(period);
}

// Stands in wherever an instrument has no facts. Building bars and reporting sessions both fall
// back to it, so the sessions handed out match those the bars were built with.
std::array<int16_t, 8> DefaultSessions() { return {570, 690, 780, 900, 900, 900, 900, 900}; }

LoadedInstrument LoadFiles(const std::filesystem::path& bars,
                           const std::optional<std::filesystem::path>& instrument, int16_t period,
                           const BarOptions& options) {
  std::optional<InstrumentFacts> facts;
  if (instrument) facts = ReadInstrument(*instrument);
  // The file's own period: the facts', else its name's; a file that names none holds day bars,
  // or the intraday bars asked for.
  const std::optional<int16_t> own = facts && facts->period ? facts->period : PeriodInName(bars);
  // The unset period has to be settled first, because the next line uses it for a file that names
  // none. Such a file asked for as 15min is read as 15min bars; asked for as week, it is read as
  // day bars and then aggregated.
  if (period == kPeriodUnset) period = own.value_or(int16_t{kPeriodDay});
  const int16_t filePeriod = own.value_or(IsIntradayPeriod(period) ? period : int16_t{kPeriodDay});
  BarFile file = ReadBarFile(bars, filePeriod, options);
  // Nothing has checked this pair of periods yet, so a week file asked for month bars ends here in
  // std::invalid_argument.
  std::vector<BarRecord> barList = AggregateBars(std::move(file.bars), filePeriod, period,
                                                 facts ? facts->sessions : DefaultSessions());

  uint16_t market = 0;
  std::string code;
  if (facts) {
    market = facts->market;
    code = facts->code;
  } else {
    // "0.300750.day.csv" names market and code; any other stem is a code on market 0.
    const std::string stem = bars.stem().string();
    // For "0.300750.day" the cut falls at the second dot and leaves "0.300750". For "300750" the
    // inner find gives npos, adding 1 wraps it to 0, the outer find gives npos again and the whole
    // stem is kept, which then fails to split.
    if (!SplitInstrument(stem.substr(0, stem.find('.', stem.find('.') + 1)), market, code)) {
      // The failed split may already have stored a market, so it is put back to 0. The stem is cut
      // to the longest code SplitInstrument would accept.
      market = 0;
      code = stem.substr(0, sizeof(CalcKernel::code) - 1);
    }
  }
  return Loaded(market, code, facts ? &*facts : nullptr, period, std::move(barList),
                std::move(file.absentFields), std::move(file.notes));
}

// ScanDirectory reads the member `dir`, so the class must declare `dir` before `files`. Only file
// names are examined here; bars and facts are read later by Load and Find.
DataDirectory::DataDirectory(std::filesystem::path path, BarOptions barOptions)
    : dir(std::move(path)), options(std::move(barOptions)), files(ScanDirectory(dir)) {
  const std::filesystem::path blocks = dir / "blocks.json";
  if (std::error_code ec; std::filesystem::exists(blocks, ec)) {
    for (auto& [name, count] : ParseBlockCounts(ReadFileBytes(blocks, kMaxJsonFileBytes), blocks.string())) {
      blockMembers[name] = count;
    }
  }
}

host::InstrumentKey DataDirectory::Resolve(std::string_view code) const {
  host::InstrumentKey target;
  if (!SplitInstrument(code, target.first, target.second)) {
    std::vector<uint16_t> markets;
    // The map is ordered by market first, so a bare code has to be sought through all entries.
    for (const auto& [key, entry] : files) {
      if (key.second == code) markets.push_back(key.first);
    }
    if (markets.size() > 1) {
      std::string list;
      for (uint16_t m : markets)
        list += (list.empty() ? "" : ", ") + std::to_string(m) + "." + std::string(code);
      FailFile(dir.string(),
               "expected one instrument for code " + std::string(code) + ": name one of " + list);
    }
    // A code found nowhere is put on market 0 so that the FilesOf call below reports it; that call
    // is made only for its failure.
    target = {markets.empty() ? 0 : markets[0], std::string(code)};
  }
  FilesOf(target);
  return target;
}

const DirectoryEntry& DataDirectory::FilesOf(const host::InstrumentKey& key) const {
  const auto it = files.find(key);
  // FailFile must not return, since `it` is the end iterator here and is dereferenced below.
  if (it == files.end()) {
    FailFile(dir.string(), "expected files of instrument " + std::to_string(key.first) + "." +
                               key.second + " (<market>.<code>.json, <market>.<code>.<period>.csv)");
  }
  return it->second;
}

// Lists instruments that have bars of the period or finer ones to build them from, ordered by
// market and then code.
std::vector<host::InstrumentKey> DataDirectory::Instruments(int16_t period) const {
  std::vector<host::InstrumentKey> keys;
  for (const auto& [key, entry] : files) {
    if (SourceOf(entry, period)) keys.push_back(key);
  }
  return keys;
}

LoadedInstrument DataDirectory::Load(const host::InstrumentKey& key, int16_t period) const {
  const DirectoryEntry& entry = FilesOf(key);
  std::optional<InstrumentFacts> facts;
  // Facts come before the choice of source because they may supply the period when none was asked
  // for.
  if (entry.facts) facts = ReadMatchingFacts(*entry.facts, key.first, key.second);
  if (period == kPeriodUnset) {
    period = facts && facts->period ? *facts->period : int16_t{kPeriodDay};
  }
  const std::optional<int16_t> source = SourceOf(entry, period);
  if (!source) {
    std::string have;
    for (const auto& [p, file] : entry.bars) have += (have.empty() ? "" : ", ") + PeriodName(p);
    FailFile(dir.string(), "expected " + PeriodName(period) + " bars of " +
                               std::to_string(key.first) + "." + key.second +
                               " or finer ones to build them from" +
                               (have.empty() ? "; it has no bars" : "; it has " + have));
  }
  BarFile file = ReadBarFile(entry.bars.at(*source), *source, options);
  // SourceOf has already picked a period that can build the wanted one, so the pair is not refused
  // here, though bars outside the sessions still raise DataError.
  std::vector<BarRecord> barList = AggregateBars(std::move(file.bars), *source, period,
                                                 facts ? facts->sessions : DefaultSessions());
  return Loaded(key.first, key.second, facts ? &*facts : nullptr, period, std::move(barList),
                std::move(file.absentFields), std::move(file.notes));
}

// An unknown instrument gives null, while a known one whose files cannot be read throws. Unlike
// Load, this keeps its results per instrument and period, and a known instrument without fitting
// bars still gets a record, only without bars added for that period.
std::shared_ptr<const host::Instrument> DataDirectory::Find(uint16_t market, std::string_view code,
                                                            int16_t period) const {
  host::InstrumentKey key(market, code);
  const auto entry = files.find(key);
  if (entry == files.end()) return nullptr;
  // Held while files are read, so simultaneous requests for one record read it once; requests for
  // other records wait as well.
  const std::lock_guard lock(cacheMutex);
  // `key` is moved from even when the slot already exists, so the code below takes the
  // instrument's code from `entry`.
  auto [slot, fresh] = cache.try_emplace({std::move(key), period});
  Cached& cached = slot->second;
  if (fresh) {
    try {
      std::optional<InstrumentFacts> facts;
      if (entry->second.facts) facts = ReadMatchingFacts(*entry->second.facts, market, entry->first.second);
      auto record = std::make_shared<host::Instrument>(facts ? RecordOf(*facts) : host::Instrument{});
      if (const auto source = SourceOf(entry->second, period)) {
        // Index bars are read as they are: rows left out or prices adjusted would go unseen.
        BarOptions indexOptions;
        indexOptions.dateFormat = options.dateFormat;
        record->bars[period] =
            AggregateBars(ReadBarFile(entry->second.bars.at(*source), *source, indexOptions).bars,
                          *source, period, facts ? facts->sessions : DefaultSessions());
      }
      cached.data = std::move(record);
    } catch (const DataError& e) {
      // The failure is kept in the slot, so later requests throw the same message without reading
      // the files again.
      cached.error = e.what();
    }
  }
  if (!cached.error.empty()) throw DataError(cached.error);
  return cached.data;
}

// An unlisted block gives an empty result, which callers can tell apart from a listed count of 0.
std::optional<int32_t> DataDirectory::BlockMembers(std::string_view name) const {
  const auto it = blockMembers.find(name);
  return it != blockMembers.end() ? std::optional<int32_t>(it->second) : std::nullopt;
}

int32_t ParseDate(std::string_view text) {
  Stamp stamp;
  const std::string expected = ParseStamp(text, stamp);
  // ParseStamp returns what it expected, or an empty string on success. A stamp with a time of day
  // is refused as well, since dropping the time would hide a mistaken input.
  if (!expected.empty() || stamp.time >= 0) {
    throw std::invalid_argument("expected a date (YYYY-MM-DD or YYYYMMDD), found '" + Shown(text) +
                                "'");
  }
  return stamp.date;
}

std::filesystem::path SampleDirectory() {
  // The source tree's samples from a build tree, or the installed copy.
  const std::string marker = "0." + std::string(DefaultSampleCode()) + ".json";
  // The directory is recognised by the default instrument's facts file, "0.300750.json", so
  // changing DefaultSampleCode requires a sample of that name on market 0.
  if (auto dir = host::SharedDataDirectory("samples", "samples", marker)) return *dir;
  throw DataError("cannot find the bundled sample data (samples/" + marker +
                  " beside the build tree or share/qorvex/samples in the install prefix); set "
                  "QORVEX_SAMPLES to its directory");
}

std::string_view DefaultSampleCode() { return "300750"; }

}  // namespace qorvex::datafiles
