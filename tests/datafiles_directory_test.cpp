// Loading files and data directories into the host's model, the bundled samples, and the library
// answering from them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace qorvex::datafiles {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

constexpr const char* kDay =
    "date,open,high,low,close,volume,amount\n2024-01-02,1,2,1,1.5,10,15\n2024-01-03,1.5,2,1,2,20,"
    "30\n";
// One intraday bar. The time column is what lets it load for a minute period, where kDay is
// refused.
constexpr const char* kMin =
    "date,time,open,high,low,close,volume,amount\n2024-01-03,09:35,1,1,1,1,1,1\n";

// Runs a load and returns the text of its DataError, so a test can compare whole messages with
// EXPECT_EQ. A load that succeeds returns "accepted", which then shows up in the failed
// comparison. Other exception types are not caught here and fail the test by themselves.
std::string Error(const std::function<void()>& load) {
  try {
    load();
  } catch (const DataError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(Periods, NamesAndCodes) {
  // Upper and lower case are mixed on purpose ("DAY", "15Min"), and the last four rows give the
  // code itself as digits. The codes do not follow the length of the period: 5min is 0 while 1min
  // is 7.
  const std::vector<std::pair<std::string, int16_t>> accepted = {
      {"day", 4},   {"DAY", 4},      {"week", 5},     {"month", 6},     {"quarter", 10},
      {"year", 11}, {"1min", 7},     {"5min", 0},     {"15Min", 1},     {"30min", 2},
      {"60min", 3}, {"multimin", 8}, {"multiday", 9}, {"realtime", 21}, {"tick", 100},
      {"0", 0},     {"4", 4},        {"21", 21},      {"100", 100}};
  for (const auto& [text, code] : accepted) {
    EXPECT_EQ(ParsePeriod(text), code) << text;
    // The round trip: the name printed for a code has to parse back to that code, so "DAY" gives
    // 4, 4 gives a name, and that name gives 4 again.
    EXPECT_EQ(ParsePeriod(PeriodName(code)), code) << text;
  }
  // The whole text has to match: a leading space, a sign or a decimal part is refused, not trimmed
  // or rounded. "12" is a well-formed number that is no period code, since the codes jump from 11
  // to 21.
  for (const char* text : {"", "days", "12", "-1", "4.0", " 4", "2min"}) {
    EXPECT_THROW(ParsePeriod(text), std::invalid_argument) << text;
  }
}

TEST(LoadFiles, NamesTheInstrumentFromItsFactsOrItsFileName) {
  TempDir dir;
  // Without facts: "<market>.<code>[.<period>].csv" names both, any other stem is a code on market
  // 0.
  LoadedInstrument a = LoadFiles(dir.Write("1.600000.day.csv", kDay), std::nullopt, kPeriodUnset);
  // The market, code and period all come from the file name here, because there are no facts and
  // the period argument is unset.
  EXPECT_EQ(a.market, 1);
  EXPECT_EQ(a.code, "600000");
  EXPECT_EQ(a.period, kPeriodDay);
  EXPECT_EQ(a.sessions, DefaultSessions());
  ASSERT_EQ(a.bars.size(), 2u);
  // Without facts there is no host record at all, so callers have to expect a null pointer here.
  EXPECT_EQ(a.record, nullptr);
  // The stem "prices" has no dots to split, so it becomes the code as a whole. The period comes
  // from the argument, as neither the name nor any facts give one.
  LoadedInstrument b = LoadFiles(dir.Write("prices.csv", kDay), std::nullopt, kPeriodWeek);
  EXPECT_EQ(b.market, 0);
  EXPECT_EQ(b.code, "prices");
  EXPECT_EQ(b.period, kPeriodWeek);

  // With facts: their market, code, name, sessions and period; a period given outright wins.
  const fs::path facts =
      dir.Write("f.json", R"({"code": "300750", "market": 0, "name": "示例", "period": "5min",
      "sessions": ["09:30-11:30"], "shareCapital": [{"date": "2024-01-02", "totalShares": 2, "floatShares": 1}]})");
  // The facts win over the file name: the stem "x" would have been the code without them. With the
  // argument unset, the period is the "5min" of the facts.
  LoadedInstrument c = LoadFiles(dir.Write("x.csv", kMin), facts, kPeriodUnset);
  EXPECT_EQ(c.code, "300750");
  EXPECT_EQ(c.name, "示例");
  EXPECT_EQ(c.period, kPeriod5Min);
  // Sessions are pairs of open and close in minutes after midnight: 09:30 is 9 * 60 + 30 = 570 and
  // 11:30 is 690. The three sessions not given are empty ones that open and close at 690.
  EXPECT_EQ(c.sessions, (std::array<int16_t, 8>{570, 690, 690, 690, 690, 690, 690, 690}));
  EXPECT_EQ(c.bars.size(), 1u);
  ASSERT_NE(c.record, nullptr);
  EXPECT_EQ(c.record->shareCapital.size(), 1u);
  EXPECT_TRUE(c.record->bars.empty()) << "the bars go to the kernel, not into the record";
  // The facts name the file's period: a coarser one is built from it, a finer one cannot be.
  EXPECT_EQ(LoadFiles(dir.path / "x.csv", facts, kPeriod15Min).period, kPeriod15Min);
  // A request that cannot be met is a std::invalid_argument and not a DataError, because the fault
  // lies in the argument and not in the file.
  EXPECT_THROW(LoadFiles(dir.path / "x.csv", facts, kPeriod1Min), std::invalid_argument);
  // The bars are read for the period the facts give: these daily bars have no time of day.
  const std::string prices = (dir.path / "prices.csv").string();
  // Both bad rows are reported in one go, followed by a line with the count, so a reader is not
  // stopped at the first fault. Each fault carries the path, line and column.
  EXPECT_EQ(Error([&] { LoadFiles(prices, facts, kPeriodUnset); }),
            prices + ":2:1: expected a time of day for intraday bars (a time column or a date with a "
                     "time)\n" +
                prices + ":3:1: expected a time of day for intraday bars (a time column or a date "
                         "with a time)\n" +
                prices + ": 2 faults");
}

TEST(LoadDirectory, RejectedDirectories) {
  struct Case {
    const char* name;
    // File name and contents of what is written before the load. An empty list means that the
    // directory itself is missing.
    std::vector<std::pair<std::string, std::string>> files;
    std::string code;
    int16_t period;
    std::string message;  // after the directory's path
  };
  // The facts name market 0 code 000001. One case stores them as 0.000002.json to get a file name
  // and contents that disagree.
  const std::string facts0 = R"({"code": "000001", "market": 0})";
  // The messages say what was expected and, where it helps, what was found, so each case checks
  // the full wording. The cases cover faults in choosing the instrument, in choosing the period,
  // in file names and in file contents; the stray names are refused even though a good
  // 0.000001.day.csv lies beside them.
  const std::vector<Case> cases = {
      {"not a directory", {}, "x", kPeriodDay, "/missing: expected a data directory"},
      {"code on two markets",
       {{"0.000001.day.csv", kDay}, {"1.000001.day.csv", kDay}},
       "000001",
       kPeriodDay,
       ": expected one instrument for code 000001: name one of 0.000001, 1.000001"},
      {"no such instrument",
       {{"0.000001.day.csv", kDay}},
       "1.000001",
       kPeriodDay,
       ": expected files of instrument 1.000001 (<market>.<code>.json, "
       "<market>.<code>.<period>.csv)"},
      {"no bars of the period",
       {{"0.000001.day.csv", kDay}, {"0.000001.json", facts0}},
       "000001",
       kPeriod5Min,
       ": expected 5min bars of 0.000001 or finer ones to build them from; it has day"},
      {"facts only",
       {{"0.000001.json", facts0}},
       "000001",
       kPeriodDay,
       ": expected day bars of 0.000001 or finer ones to build them from; it has no bars"},
      {"facts of another instrument",
       {{"0.000002.day.csv", kDay}, {"0.000002.json", facts0}},
       "000002",
       kPeriodDay,
       "/0.000002.json: expected the facts of market 0 code 000002 as the file name says, found "
       "market 0 code 000001"},
      {"unknown period in a file name",
       {{"0.000001.day.csv", kDay}, {"0.000001.dayy.csv", kDay}},
       "000001",
       kPeriodDay,
       "/0.000001.dayy.csv: expected a period (5min, 15min, 30min, 60min, day, week, month, 1min, "
       "multimin, "
       "multiday, quarter, year, realtime, tick, or its code 0-11, 21, 100), found 'dayy'"},
      {"a name outside the layout",
       {{"0.000001.day.csv", kDay}, {"0.000001.day.xlsx", ""}},
       "000001",
       kPeriodDay,
       "/0.000001.day.xlsx: expected a file named <market>.<code>.json or "
       "<market>.<code>.<period>.csv"},
      {"two files for one period",
       {{"0.000001.day.csv", kDay}, {"0.000001.day.tsv", kDay}},
       "000001",
       kPeriodDay,
       "/0.000001.day.tsv: expected one bars file per period: 0.000001.day.csv holds the same "
       "bars"},
      {"a bad block count",
       {{"0.000001.day.csv", kDay}, {"blocks.json", R"({"a": 1.5})"}},
       "000001",
       kPeriodDay,
       "/blocks.json:1:7: expected a whole number for 'a'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so files written for one cannot change the result of the
    // next.
    TempDir dir;
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    const fs::path where = c.files.empty() ? dir.path / "missing" : dir.path;
    // For the missing directory the path already ends in "/missing", so only the rest of the
    // message is added to it.
    const std::string expected = c.files.empty() ? where.string() + ": expected a data directory"
                                                 : where.string() + c.message;
    // Both the construction and the load run inside the lambda, so the test does not depend on
    // which of the two notices the fault.
    EXPECT_EQ(Error([&] { DataDirectory(where).Load(c.code, c.period); }), expected);
  }
}

// The sample directory as the tool reads it: the instrument, and its indices and industry when
// asked for, read once.
TEST(Samples, LoadAsADataDirectory) {
  const DataDirectory directory(SampleDirectory());
  // The nine instruments are the ones listed in IntradayBarsMakeUpTheirDaysAndClosesKeepToLimits
  // below; a sample added to the directory has to be added there too.
  EXPECT_EQ(directory.Instruments(kPeriodDay).size(), 9u);
  // A bare code is enough because only one market has it. A code found on two markets is refused,
  // as in RejectedDirectories.
  EXPECT_EQ(directory.Resolve("300750"), host::InstrumentKey(0, "300750"));
  for (const int16_t period : {kPeriodDay, kPeriod5Min}) {
    SCOPED_TRACE(period);
    const LoadedInstrument s = directory.Load(DefaultSampleCode(), period);
    EXPECT_EQ(s.market, 0);
    EXPECT_EQ(s.code, "300750");
    EXPECT_EQ(s.name, "示例电池");
    EXPECT_EQ(s.period, period);
    EXPECT_TRUE(s.absentFields.empty());
    // The 240 intraday bars are 5 days of 48 five-minute bars; the daily file reaches much further
    // back with 969 days.
    EXPECT_EQ(s.bars.size(), period == kPeriodDay ? 969u : 240u);
    ASSERT_NE(s.record, nullptr);
    EXPECT_EQ(s.record->shareCapital.size(), 3u);
    EXPECT_STREQ(s.record->industryBlock->blockIndexCode, "880310");
    // The key names the market as well as the code, so it can be looked up as it stands: the last
    // entry of the list below is this same instrument.
    EXPECT_EQ(s.record->industryIndex, host::InstrumentKey(1, "880310"));
    EXPECT_FALSE(s.record->rps.empty());
    for (const auto& [market, code] :
         std::vector<std::pair<uint16_t, std::string>>{{0, "399001"},
                                                       {0, "399006"},
                                                       {1, "000001"},
                                                       {1, "601000"},
                                                       {0, "000651"},
                                                       {1, "880310"}}) {
      const auto i = directory.Find(market, code, period);
      ASSERT_NE(i, nullptr) << code;
      EXPECT_FALSE(i->bars.at(period).empty()) << code;
      EXPECT_TRUE(i->quote.has_value()) << code;
      // Compares the pointers, not the contents: an equal pointer means the second lookup returned
      // the object of the first one.
      EXPECT_EQ(directory.Find(market, code, period), i) << "read once, then kept";
    }
    // The unary plus makes a temporary copy of the field's value, so the gtest macro binds its
    // reference to that copy and not to the field in the record.
    EXPECT_GT(+directory.Find(0, "399001", period)->bars.at(period).back().advancing, 0);
    // An instrument with no files is an ordinary answer, a null pointer. Exceptions are kept for
    // files that exist and are malformed.
    EXPECT_EQ(directory.Find(0, "999999", period), nullptr);
  }
}

// A malformed file is read only when something needs it: the instrument that does not ask for
// it evaluates, the formula that asks for it fails with the file's message.
TEST(DataDirectory, ReadsAnIndexOnlyWhenAskedAndReportsItsFaults) {
  TempDir dir;
  dir.Write("0.000001.day.csv", kDay);
  dir.Write("0.000001.json", R"({"code": "000001", "market": 0, "name": "甲"})");
  // The row "2024-01-02,1,1,1," is 17 characters long and ends in a comma, so the empty close
  // field starts in column 18, the column in the expected message.
  dir.Write("0.399001.day.csv", "date,open,high,low,close\n2024-01-02,1,1,1,\n");
  auto directory = std::make_shared<const DataDirectory>(dir.path);
  // This load succeeds although a malformed index file lies in the same directory, which shows
  // that the index is not parsed yet.
  const LoadedInstrument s = directory->Load("000001", kPeriodUnset);
  host::Library& library = test::Lib();
  library.SetSource(directory);
  formula::Instrument instrument(library, s.bars, s.market, s.code, s.period, s.sessions, s.record);
  const std::string bad = (dir.path / "0.399001.day.csv").string() +
                          ":2:18: expected a number for close, found an empty field";
  std::string message;
  // The fault has to pass from the data source through the library and the formula with its text
  // unchanged. If nothing is thrown, the message stays empty and the comparison below fails.
  try {
    formula::Formula::Compile("C+INDEXC", library).Evaluate(instrument);
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, bad);
  // Asked again, the same fault: it was kept, not silently turned into no data.
  EXPECT_THROW(formula::Formula::Compile("INDEXC", library).Evaluate(instrument), std::runtime_error);
  // Evaluated after two failures on the same instrument and library, so it also shows that those
  // left both usable. The closes 1.5 and 2 give 3 and 4.
  const auto lines = formula::Formula::Compile("C*2", library).Evaluate(instrument);
  EXPECT_EQ(lines.at(0).values, (std::vector<double>{3, 4}));
  // Lib() hands out one library that later tests use as well, so the source is taken away again.
  library.SetSource(nullptr);
}

struct CsvBar {
  int64_t date;
  std::string time;
  double open, high, low, close, volume, amount, advancing;
  // The key that matches bars between files: "20240103" for a daily bar and "2024010309:35" for an
  // intraday one.
  std::string Key() const { return std::to_string(date) + time; }
};

// The sample CSV read by hand: the plain form the generator writes.
std::vector<CsvBar> ReadSampleCsv(const std::string& file) {
  std::ifstream in(SampleDirectory() / file);
  std::string line;
  std::getline(in, line);
  std::map<std::string, size_t> column;
  {
    std::stringstream header(line);
    // The size is taken before the insertion, so the first column gets index 0, the second 1 and
    // so on. Columns are found by name, which lets files differ in their columns and order.
    for (std::string name; std::getline(header, name, ',');) column.emplace(name, column.size());
  }
  std::vector<CsvBar> bars;
  while (std::getline(in, line)) {
    std::stringstream row(line);
    std::vector<std::string> f;
    // Splitting with getline drops an empty field at the end of a row, so this reader needs files
    // whose last column is filled.
    for (std::string x; std::getline(row, x, ',');) f.push_back(x);
    std::string date = f[column.at("date")];
    // Removes the dashes, so "2024-01-02" is read as the number 20240102.
    date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
    const auto number = [&](const char* name) {
      // A column the file does not have reads as 0 instead of failing, so files with and without
      // an advancing column can share this reader.
      return column.count(name) ? std::stod(f[column.at(name)]) : 0.0;
    };
    bars.push_back({std::stoll(date), column.count("time") ? f[column.at("time")] : "",
                    number("open"), number("high"), number("low"), number("close"),
                    number("volume"), number("amount"), number("advancing")});
  }
  return bars;
}

// The generator's promises: 5-minute bars make up their days' bars, and no close passes its
// price limit.
TEST(Samples, IntradayBarsMakeUpTheirDaysAndClosesKeepToLimits) {
  // The second value is the daily price limit as a fraction, 0.20 for 20 percent. Zero means that
  // no limit is checked for that instrument.
  const std::vector<std::pair<std::string, double>> instruments = {
      {"0.300750", 0.20}, {"1.601000", 0.10}, {"0.000651", 0.10}, {"1.000001", 0}, {"0.399001", 0},
      {"0.399006", 0},    {"1.880310", 0},    {"1.880471", 0},    {"1.880387", 0}};
  for (const auto& [name, limit] : instruments) {
    SCOPED_TRACE(name);
    const auto days = ReadSampleCsv(name + ".day.csv");
    const auto minutes = ReadSampleCsv(name + ".5min.csv");
    std::map<int64_t, std::vector<CsvBar>> byDay;
    for (const CsvBar& m : minutes) byDay[m.date].push_back(m);
    // The five-minute files cover five dates; the daily files hold many more, and days without
    // minutes are skipped in the loop below.
    ASSERT_EQ(byDay.size(), 5u);
    for (const CsvBar& d : days) {
      const auto it = byDay.find(d.date);
      if (it == byDay.end()) continue;
      const auto& bars = it->second;
      // Bars are stamped with the time they end. Two sessions of two hours are 240 minutes, or 48
      // bars of five minutes, the first ending at 09:35 and the last at 15:00.
      ASSERT_EQ(bars.size(), 48u);
      EXPECT_EQ(bars.front().time, "09:35");
      EXPECT_EQ(bars.back().time, "15:00");
      EXPECT_EQ(bars.front().open, d.open);
      EXPECT_EQ(bars.back().close, d.close);
      // High and low start from the first bar and not from 0, because a low that started at 0
      // would stay there.
      double high = bars[0].high, low = bars[0].low, volume = 0, amount = 0;
      for (const CsvBar& b : bars) {
        high = std::max(high, b.high);
        low = std::min(low, b.low);
        volume += b.volume;
        amount += b.amount;
      }
      EXPECT_EQ(high, d.high);
      EXPECT_EQ(low, d.low);
      EXPECT_EQ(volume, d.volume);
      // The amount is a sum of 48 rounded figures, so it may be off by a few cents, while prices
      // and volume have to match exactly.
      EXPECT_NEAR(amount, d.amount, 0.05);
    }
    if (limit == 0) continue;
    int atLimit = 0;
    // Starts at the second day, since a change needs the close before it.
    for (size_t i = 1; i < days.size(); ++i) {
      const double change = days[i].close / days[i - 1].close - 1;
      // A limit price is rounded to the cent, so the change may pass the limit by half a cent.
      // From a close of 10.05 a 10 percent limit is 11.055, rounded to 11.06: a change of
      // 0.1004975, which is just 0.10 + 0.005 / 10.05. The 1e-12 covers floating-point error in
      // that equal case.
      EXPECT_LE(change, limit + 0.005 / days[i - 1].close + 1e-12) << days[i].date;
      // A close less than one cent under the unrounded limit counts as a limit-up day: from 10.00
      // with 10 percent, anything above 10.99.
      if (change > limit - 0.01 / days[i - 1].close) ++atLimit;
    }
    EXPECT_GT(atLimit, 0) << "no limit-up day";
  }
}

// The parse throws on a missing or malformed file, so a test does not go on with empty facts.
nlohmann::json ReadSampleJson(const std::string& file) {
  std::ifstream in(SampleDirectory() / file);
  return nlohmann::json::parse(in);
}

// The library answers from the files: each figure and text is checked against the sample files
// read here by hand, matched by date and time.
TEST(Samples, TheLibraryAnswersFromTheFiles) {
  using test::Lib;
  const nlohmann::json facts = ReadSampleJson("0.300750.json");
  // Float shares by the date they take effect. The ordered map is needed for the upper_bound
  // lookup further down.
  std::map<int64_t, double> floats;
  for (const auto& r : facts["shareCapital"]) {
    std::string date = r["date"];
    date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
    floats[std::stoll(date)] = r["floatShares"];
  }
  std::map<int64_t, double> rps1;
  for (const auto& r : facts["rps"]) {
    std::string date = r["date"];
    date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
    // Index 1 is the second column of the table; it is compared with RPS called with the argument
    // 1, so that argument counts columns from 0.
    rps1[std::stoll(date)] = r["values"][1];
  }

  for (const int16_t period : {kPeriodDay, kPeriod5Min}) {
    SCOPED_TRACE(period);
    const std::string suffix = "." + PeriodName(period) + ".csv";
    auto directory = std::make_shared<const DataDirectory>(SampleDirectory());
    Lib().SetSource(directory);
    const LoadedInstrument s = directory->Load(DefaultSampleCode(), period);
    host::Kernel k(s.bars);
    k.SetInstrument(s.market, s.code)
        .SetPeriod(s.period)
        .SetSessions(s.sessions)
        .SetWholeSeries(true);
    // Nothing refers to this object again, but it is a named local so that it lasts through the
    // calls below; a temporary would be gone at the end of this statement.
    const host::Evaluating answering(k, s.record.get());

    const auto own = ReadSampleCsv("0.300750" + suffix);
    // Stops here if the counts differ, because the loop below uses one index for the hand-read
    // bars and the library's results.
    ASSERT_EQ(own.size(), static_cast<size_t>(k.BarCount()));
    std::map<std::string, double> growthIndex, industry, advancing;
    for (const CsvBar& b : ReadSampleCsv("0.399006" + suffix)) growthIndex[b.Key()] = b.close;
    for (const CsvBar& b : ReadSampleCsv("1.880310" + suffix)) industry[b.Key()] = b.close;
    for (const char* market : {"0.399001", "1.000001"}) {
      // Adds up both markets' advancing counts under the same key; operator[] starts a missing key
      // at 0. The sum is what DYNAINFO(60) has to give.
      for (const CsvBar& b : ReadSampleCsv(market + suffix)) advancing[b.Key()] += b.advancing;
    }

    const auto call = [&](const char* name, std::vector<host::Arg> args = {}) {
      return test::CallChecked(Lib().Find(name), k, args).out;
    };
    const auto close = call("CLOSE");
    const auto turnover = call("SYS_ER");
    const auto index = call("INDEXC");
    const auto industryClose = call("HY_INDEXC");
    // The number is given twice: inside the name that Find looks up and as the argument of the
    // call.
    const auto last = call("DYNAINFO(7)", {test::Num(7)});
    const auto breadth = call("DYNAINFO(60)", {test::Num(60)});
    const auto strength = call("RPS", {test::Num(1)});
    const auto text = [&](const char* name) {
      return test::CallChecked(Lib().Find(name), k, {}).text;
    };
    EXPECT_EQ(text("STKNAME"), facts["name"].get<std::string>());
    EXPECT_EQ(text("HYBLOCK"), facts["industry"]["name"].get<std::string>());
    EXPECT_EQ(text("DYBLOCK"), facts["region"].get<std::string>());
    // The expected text is the concept names in file order with one space between them and none at
    // the ends.
    std::string concepts;
    for (const auto& c : facts["concepts"])
      concepts += (concepts.empty() ? "" : " ") + c.get<std::string>();
    EXPECT_EQ(text("GNBLOCK"), concepts);
    const std::string block = facts["industry"]["name"];
    EXPECT_EQ(call("BLOCKSETNUM", {host::Arg::Text(block)}).back(),
              ReadSampleJson("blocks.json")[block].get<double>());
    for (size_t i = 0; i < own.size(); ++i) {
      SCOPED_TRACE(own[i].Key());
      EXPECT_EQ(close[i], own[i].close);
      // upper_bound finds the first record after the bar's date, and the one before it is the
      // record in force. With records of 20210104 and 20220620, a bar of 20220619 uses the first
      // and a bar of 20220620 the second. The first record must not be later than the first bar,
      // or there would be nothing to step back to.
      EXPECT_DOUBLE_EQ(turnover[i],
                       own[i].volume / std::prev(floats.upper_bound(own[i].date))->second);
      EXPECT_EQ(index[i], growthIndex.at(own[i].Key()));
      EXPECT_EQ(industryClose[i], industry.at(own[i].Key()));
      // The quote is a single snapshot, so the same last price is expected on all bars, old ones
      // included.
      EXPECT_EQ(last[i], facts["quote"]["lastPrice"].get<double>());
      EXPECT_EQ(breadth[i], advancing.at(own[i].Key()));
      // Relative strength goes to the last bar of each listed date only.
      const bool lastOfDate = i + 1 == own.size() || own[i + 1].date != own[i].date;
      if (rps1.count(own[i].date) && lastOfDate) {
        EXPECT_EQ(strength[i], rps1.at(own[i].date));
      } else {
        // On bars without a figure the result is compared with test::U through SeriesMatch, not
        // with EXPECT_EQ.
        EXPECT_TRUE(test::SeriesMatch({strength[i]}, {test::U}));
      }
    }
    // Takes the source away before the next round makes a new directory, and before other tests
    // use the library.
    Lib().SetSource(nullptr);
  }
}

}  // namespace
}  // namespace qorvex::datafiles
