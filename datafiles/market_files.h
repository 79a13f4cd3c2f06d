// Market data from files: bars from CSV, semicolon- or tab-separated text, instrument facts from
// JSON, and a data directory of instruments with their market and industry indices, loaded into
// the reference host's market-data model so the library's data requests get their answers from
// files.
//
// Bars (CSV or TSV; the delimiter is the header row's: a tab if it has one, else a semicolon if
// it has one, else a comma)
//   - A header row names the columns in any order and case, English or Chinese:
//       date      date, datetime, trade_date, trade_time, Index, 日期, 交易日期
//       time      time, 时间 (optional; or the date cell carries the time of day)
//       open, high, low, close   开盘, 最高, 最低, 收盘 (also with 价: 开盘价 …)
//       volume    volume, vol, 成交量          amount    amount, amo, turnover, 成交额
//       openInterest  open_interest, openinterest, oi, 持仓量
//       advancing advancing, advance, adv, 上涨家数   declining  declining, decline, dec, 下跌家数
//       adjusted close  adj_close, Adj Close, adjusted (used with BarOptions::adjust only)
//     A name the table lacks is tried again after its last dot, so R's SYMBOL.Open, SYMBOL.High,
//     … SYMBOL.Adjusted are read. date, open, high, low and close are required. A missing volume
//     or amount column makes the field InvalidValue on every bar (never 0) and is listed in
//     absentFields; missing open interest and breadth counts are 0. Other columns are ignored; a
//     field named twice is an error. A header has at most 1024 columns.
//   - Dates: YYYY-MM-DD, YYYY/MM/DD (month and day may have one digit), YYYYMMDD; optionally
//     followed by a space or 'T' and hh:mm[:ss[.mmm]]; or the digits YYYYMMDDhhmm[ss[mmm]]; or
//     the form BarOptions::dateFormat gives. A time column holds hh:mm[:ss[.mmm]] or the digits
//     hhmm[ss] (hmm[ss] with one hour digit).
//   - Numbers are plain decimals (exponents allowed), read to the nearest double; every cell of a
//     used column must hold one. Prices are finite, low <= open, close <= high; volume, amount and
//     open interest are >= 0.
//   - Rows oldest first or newest first (then reversed); any other order is an error naming the
//     two lines. Two bars of the same date (day and longer periods) or the same date and time
//     (intraday periods) are an error naming both lines. Intraday bars need a time of day.
//   - UTF-8 with or without a byte-order mark; a file that is not valid UTF-8 is read as GBK.
//     Blank lines are skipped; fields may be double-quoted ("" inside quotes is one quote). A
//     file is at most kMaxBarFileBytes.
//   - The whole file is checked: its DataError lists the first kShownFaults faults, each with
//     what was found, and counts all of them.
//
// Instrument facts (JSON, one object; unknown keys are an error, every key is optional except
// code and market):
//   { "code": "300750", "market": 0, "name": "示例电池",
//     "period": "day",                            // the period of the bars read with this file
//     "sessions": ["09:30-11:30", "13:00-15:00"],  // up to four; default these two
//     "info": { "volumeUnit": 100, "avgMinuteVolume5": 0, "tradableShares": 0,
//               "earningsPerShare": 0, "pbNumerator": 0, "pbDenominator": 0 },
//     "shareCapital": [ { "date": "2021-01-04", "totalShares": 1e9, "floatShares": 8e8 }, … ],
//     "quote": { "prevClose", "todayOpen", "dayHigh", "dayLow", "lastPrice", "totalVolume",
//                "lastVolume", "totalAmount", "innerVolume", "outerVolume", "tickChange": numbers,
//                "tradeDirection": integer, "tickCount": number,
//                "bidPrice", "bidVolume", "askPrice", "askVolume": up to 10 numbers each },
//     "openingValue": 0, "minutesSinceOpen": 0, "priceSpeed": 0,
//     "industry": { "name": "电池", "indexMarket": 1, "indexCode": "880310" },
//     "region": "福建板块",
//     "concepts": [ … ], "userBlocks": [ … ], "combinationBlocks": [ … ],
//     "rps": [ { "date": …, "values": [up to 20 numbers] } ],
//     "rpsAverage": [ { "date": …, "value": number } ],
//     "breadth": [ { "date": …, "counts": [up to 16 integers] } ] }
//   Dates are as in the bars, without a time. Share capital applies from its date on. Quote and
//   info fields not given are 0 (the lot 100); table columns not given are InvalidValue (breadth
//   counts 0). Volumes are in the bars' unit (shares in the samples). Texts must fit their records
//   (name 31 bytes, block names 43, list entries 87, industry index code 31, as it becomes
//   a kernel code).
//
// Data directory
//   DIR/<market>.<code>.json          facts of one instrument (market and code must match)
//   DIR/<market>.<code>.<period>.csv  its bars of one period (.tsv also read); the period as
//                                     ParsePeriod names it: day, week, month, 5min, 1min, …
//   DIR/blocks.json                   optional: { "<block name>": <member count>, … }
//   Other files are ignored unless their names start with digits and a dot: those must follow
//   the layout. A bare code must name one instrument of the directory; "<market>.<code>" always
//   does. Without a period the instrument's facts name it, else day bars are loaded.
//   DataDirectory lists the files once and reads nothing more until asked: an instrument's facts
//   and bars when it is loaded for evaluation (kept by nobody but the caller), and those of any
//   other instrument a request names (the market and industry indices) on the first request,
//   kept for every later one. An instrument whose industry names an index of the directory gets
//   that index's bars as its industry index bars.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/kernel.h"
#include "host/data_source.h"

namespace qorvex::datafiles {

// what() = "FILE:LINE:COLUMN: what was expected" (LINE and COLUMN are 1-based; COLUMN counts
// characters; an error about a whole file has no line and column). A bars file is checked whole:
// its error carries the first kShownFaults faults and the count of all, and what() lists them one
// a line, then "FILE: N faults" when there is more than one.
struct DataError : std::runtime_error {
  explicit DataError(const std::string& fault);
  DataError(std::vector<std::string> faults, size_t total, std::string_view name);

  std::vector<std::string> faults;  // the first few, each "FILE:LINE:COLUMN: expected …"
  size_t total = 1;                 // every fault found
};

inline constexpr size_t kShownFaults = 10;

struct LoadedInstrument {
  uint16_t market = 0;
  std::string code;
  std::string name;
  int16_t period = kPeriodDay;
  std::vector<BarRecord> bars;            // oldest first
  std::array<int16_t, 8> sessions{};      // sessionMinutes for the kernel
  std::vector<std::string> absentFields;  // "volume", "amount": columns the bars file lacked
  std::vector<std::string> notes;         // for the user: rows left out, columns not used
  // What the host answers for this instrument while it is evaluated (its facts); null without
  // a facts file.
  std::shared_ptr<const host::Instrument> record;
};

// Period passed to LoadFiles when the user named none: the instrument file's, else day.
inline constexpr int16_t kPeriodUnset = -1;

// "day", "week", "month", "quarter", "year", "1min", "5min", "15min", "30min", "60min",
// "multimin", "multiday", "realtime", "tick" (any case), or a numeric period code. Throws
// std::invalid_argument naming the accepted forms.
int16_t ParsePeriod(std::string_view text);
// The file-name form of a period code ("day", "5min", …).
std::string PeriodName(int16_t period);

// The trading sessions of the Shanghai and Shenzhen markets: 09:30-11:30, 13:00-15:00.
std::array<int16_t, 8> DefaultSessions();

// How a bars file is read.
struct BarOptions {
  // Rows whose values fail a check (open or close outside low-high, a low above the high,
  // a negative volume, amount or open interest, an empty, NA, NaN or null cell in a used column)
  // are left out and listed in BarFile::notes instead of failing the file.
  bool skipBadRows = false;
  // Open, high, low and close scaled by adjusted close / close, bar by bar; volumes as they are.
  bool adjust = false;
  // strftime-style form of the date cells (%Y %y %m %b %B %d %e %H %M %S %T %%); empty: the
  // usual forms.
  std::string dateFormat;
};

// Throws std::invalid_argument when the form has an unknown directive or lacks a date part.
void CheckDateFormat(std::string_view format);

// The largest bars file read (a documented cap, far above any real file).
inline constexpr uintmax_t kMaxBarFileBytes = uintmax_t{4} << 30;

struct BarFile {
  std::vector<BarRecord> bars;            // oldest first
  std::vector<std::string> absentFields;  // "volume", "amount": columns the file lacked
  std::vector<std::string> notes;         // rows left out (the first kShownFaults, then the
                                          // count) and columns read but not used
  bool newestFirst = false;               // the rows were written newest first
};

// Bars of one file. `name` is the file name used in messages.
BarFile ParseBarFile(std::string_view bytes, std::string_view name, int16_t period,
                     const BarOptions& options = {});
BarFile ReadBarFile(const std::filesystem::path& file, int16_t period,
                    const BarOptions& options = {});
std::vector<BarRecord> ParseBars(std::string_view bytes, std::string_view name, int16_t period,
                                 std::vector<std::string>* absentFields = nullptr);
std::vector<BarRecord> ReadBars(const std::filesystem::path& file, int16_t period,
                                std::vector<std::string>* absentFields = nullptr);

// Bars of a coarser period built from finer ones: open of the first bar, highest high, lowest
// low, close of the last, summed volume and amount, open interest and breadth counts of the last.
// Weeks run Monday to Sunday; months, quarters and years are calendar ones; such a bar is dated
// by its last bar's date. Minute buckets follow the sessions (never across a break or two days)
// and are dated by their end. A bucket without bars gives no bar. `to` must be `from` or a whole
// multiple of it (minutes of minutes; day or longer of minutes; week, month, quarter and year of
// days; quarter and year of months; year of quarters); otherwise std::invalid_argument names both.
// The bars are taken by value and built in place: move them in, and nothing is copied.
std::vector<BarRecord> AggregateBars(std::vector<BarRecord> bars, int16_t from, int16_t to,
                                     const std::array<int16_t, 8>& sessions);
// Of the periods a source has, the one `wanted` is best built from: `wanted` itself, else the
// coarsest that AggregateBars builds it from.
std::optional<int16_t> SourcePeriod(const std::vector<int16_t>& available, int16_t wanted);

// Facts of one instrument, as read from its JSON file.
struct InstrumentFacts {
  uint16_t market = 0;
  std::string code;
  std::string name;
  std::optional<int16_t> period;
  std::array<int16_t, 8> sessions = DefaultSessions();
  host::Instrument data;  // everything but bars and industry index bars
  std::optional<std::pair<uint16_t, std::string>> industryIndex;  // market and code
};

// Instrument facts and block counts files are at most this long: a facts file is a few hundred
// kilobytes even with decades of daily tables, and reading one takes at most about 16 times its
// size (a list of one-letter names), so a file at the limit is read within 150 MB. Arrays and
// objects nest at most 64 levels deep.
inline constexpr size_t kMaxJsonFileBytes = size_t{8} << 20;

InstrumentFacts ParseInstrument(std::string_view bytes, std::string_view name);
InstrumentFacts ReadInstrument(const std::filesystem::path& file);

// Block member counts of a blocks.json.
std::vector<std::pair<std::string, int32_t>> ParseBlockCounts(std::string_view bytes,
                                                              std::string_view name);

// Reads a bars file and, optionally, the instrument's facts; returns what the kernel needs.
// Without a facts file the instrument is named by the bars file: "<market>.<code>[.<period>].csv"
// gives both, any other stem is the code on market 0. The file's own period is the facts'
// period, else the one its name gives (NAME.<period>.csv), else day, or the intraday period
// asked for; a coarser `period` is built from it (AggregateBars).
LoadedInstrument LoadFiles(const std::filesystem::path& bars,
                           const std::optional<std::filesystem::path>& instrument, int16_t period,
                           const BarOptions& options = {});

// Instruments to evaluate one by one, and the data source answering for the others: what a
// screen runs over.
class MarketSource : public host::DataSource {
 public:
  // The instruments that have bars of the period, by market and code.
  virtual std::vector<host::InstrumentKey> Instruments(int16_t period) const = 0;
  // Reads one instrument's facts and bars of the period (kPeriodUnset: the period its facts
  // name, else day); nothing is kept. Throws DataError for a missing or malformed file.
  virtual LoadedInstrument Load(const host::InstrumentKey& key, int16_t period) const = 0;
};

// A data directory (layout above) as the host's data source. Safe to use from many threads.
class DataDirectory : public MarketSource {
 public:
  // Lists the directory and reads blocks.json; throws DataError when the directory is missing
  // or a file name breaks the layout.
  explicit DataDirectory(std::filesystem::path dir, BarOptions options = {});

  const std::filesystem::path& Path() const { return dir; }
  // "<code>" (unique in the directory) or "<market>.<code>"; throws DataError when the directory
  // has no such instrument, naming the choices when the code is on several markets.
  host::InstrumentKey Resolve(std::string_view code) const;
  // The instruments that have bars of the period (or finer ones to build them from), by market
  // and code.
  std::vector<host::InstrumentKey> Instruments(int16_t period) const override;
  // Reads one instrument's facts and bars of the period (kPeriodUnset: the period its facts
  // name, else day), built from the closest finer bars file when it has none of the period;
  // nothing is kept. Throws DataError for a missing or malformed file. The options apply to
  // this instrument's bars; the index bars Find reads take only the date form.
  LoadedInstrument Load(const host::InstrumentKey& key, int16_t period) const override;
  LoadedInstrument Load(std::string_view code, int16_t period) const {
    return Load(Resolve(code), period);
  }

  // Read on the first request, kept for the later ones; a malformed file throws its DataError
  // on every request for it (the host reports it with the evaluation that asked).
  std::shared_ptr<const host::Instrument> Find(uint16_t market, std::string_view code,
                                               int16_t period) const override;
  std::optional<int32_t> BlockMembers(std::string_view name) const override;

  struct Files {
    std::optional<std::filesystem::path> facts;
    std::map<int16_t, std::filesystem::path> bars;  // by period
  };

 private:
  struct Cached {
    std::shared_ptr<const host::Instrument> data;
    std::string error;
  };

  // The instrument's files; throws DataError when the directory has none.
  const Files& FilesOf(const host::InstrumentKey& key) const;

  std::filesystem::path dir;
  BarOptions options;
  std::map<host::InstrumentKey, Files> files;
  std::map<std::string, int32_t, std::less<>> blockMembers;
  mutable std::mutex cacheMutex;
  mutable std::map<std::pair<host::InstrumentKey, int16_t>, Cached> cache;
};

// A date as the bar files write it (YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD, no time of day), as
// YYYYMMDD; throws std::invalid_argument saying what was expected.
int32_t ParseDate(std::string_view text);

// The bundled synthetic sample data (a data directory) and its default instrument.
std::filesystem::path SampleDirectory();
std::string_view DefaultSampleCode();

}  // namespace qorvex::datafiles
