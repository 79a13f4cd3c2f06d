// The screener through the built library: each row is what the instrument gives evaluated alone,
// any number of threads gives the same rows, malformed files are reported per instrument, a date
// hides later bars, and a run stops when asked. Under ThreadSanitizer (the tsan preset) the
// threaded cases are the test of the host's serialisation.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "datafiles/market_files.h"
#include "screen/screen.h"
#include "host/call.h"
#include "tests/support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

// The plain host the tool uses, with no rig: its answers run on the screen's threads unlocked.
host::Library& Host() {
  static host::Library library;
  return library;
}

// Registry, index, industry and text rows together, and a selection on the last line.
constexpr const char* kFormula =
    "MA5:MA(C,5); I:INDEXC; H:HY_INDEXC; W:WINNER(C); N:STKNAME; B:STRCAT(HYBLOCK,'/'); "
    "SIG:C>MA5";

// The bundled sample, copied so that a test may add files to it.
class SampleCopy {
 public:
  SampleCopy() {
    fs::copy(datafiles::SampleDirectory(), dir.path, fs::copy_options::recursive);
  }
  std::shared_ptr<const datafiles::DataDirectory> Open() const {
    return std::make_shared<const datafiles::DataDirectory>(dir.path);
  }
  TempDir dir;
};

bool SameBitsOrBothNaN(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || host::SameBits(a, b);
}

::testing::AssertionResult SameRows(const screen::Result& a, const screen::Result& b) {
  if (a.rows.size() != b.rows.size()) return ::testing::AssertionFailure() << "row counts differ";
  for (size_t r = 0; r < a.rows.size(); ++r) {
    const screen::Row &x = a.rows[r], &y = b.rows[r];
    bool same = x.instrument == y.instrument && x.name == y.name && x.dateTime == y.dateTime &&
                x.selected == y.selected && x.error == y.error && x.cells.size() == y.cells.size();
    for (size_t c = 0; same && c < x.cells.size(); ++c) {
      same = x.cells[c].text == y.cells[c].text &&
             SameBitsOrBothNaN(x.cells[c].number, y.cells[c].number);
    }
    if (!same) return ::testing::AssertionFailure() << "row " << r << " (" << x.instrument.second << ") differs";
  }
  return ::testing::AssertionSuccess();
}

screen::Options Jobs(size_t jobs) {
  screen::Options options;
  options.jobs = jobs;
  return options;
}

screen::Result ScreenOf(const formula::Formula& f, const std::shared_ptr<const datafiles::DataDirectory>& market,
                   screen::Options options = {}) {
  return screen::Screen(Host(), f, market, market->Instruments(options.period), options);
}

TEST(Screen, EachRowIsTheInstrumentEvaluatedAlone) {
  const SampleCopy sample;
  const auto market = sample.Open();
  const auto f = formula::Formula::Compile(kFormula, Host());
  const screen::Result result = ScreenOf(f, market, Jobs(4));
  ASSERT_EQ(result.rows.size(), 9u);
  ASSERT_EQ(result.failed, 0u);
  ASSERT_EQ(result.columns.size(), 7u);
  EXPECT_TRUE(result.columns[4].text);

  Host().SetSource(market);
  size_t selected = 0;
  for (const screen::Row& row : result.rows) {
    SCOPED_TRACE(row.instrument.second);
    const datafiles::LoadedInstrument loaded = market->Load(row.instrument, kPeriodDay);
    formula::Instrument alone(Host(), loaded.bars, loaded.market, loaded.code, loaded.period,
                              loaded.sessions, loaded.record);
    const auto lines = f.Evaluate(alone);
    const size_t last = loaded.bars.size() - 1;
    ASSERT_EQ(row.dateTime, loaded.bars[last].dateTime);
    EXPECT_EQ(row.name, loaded.name);
    ASSERT_EQ(row.cells.size(), lines.size());
    for (size_t c = 0; c < lines.size(); ++c) {
      if (lines[c].kind == formula::Line::Kind::Text) {
        EXPECT_EQ(row.cells[c].text, lines[c].text) << lines[c].name;
      } else {
        EXPECT_TRUE(SameBitsOrBothNaN(row.cells[c].number, lines[c].values[last])) << lines[c].name;
      }
    }
    const double sig = lines.back().values[last];
    EXPECT_EQ(row.selected, std::isfinite(sig) && sig != 0);
    selected += row.selected;
  }
  Host().SetSource(nullptr);
  // The comparison means something: indices and the cost profile answered, some selected.
  EXPECT_GT(selected, 0u);
  EXPECT_LT(selected, result.rows.size());
  const screen::Row& stock = result.rows[1];
  ASSERT_EQ(stock.instrument, host::InstrumentKey(0, "300750"));
  EXPECT_TRUE(std::isfinite(stock.cells[1].number) && std::isfinite(stock.cells[2].number) &&
              std::isfinite(stock.cells[3].number));
  EXPECT_EQ(stock.cells[5].text, "电池/");
}

TEST(Screen, AnyNumberOfJobsGivesTheSameRows) {
  const SampleCopy sample;
  const auto market = sample.Open();
  const auto f = formula::Formula::Compile(kFormula, Host());
  const screen::Result one = ScreenOf(f, market, Jobs(1));
  for (size_t jobs : {2, 8}) {
    SCOPED_TRACE(jobs);
    EXPECT_TRUE(SameRows(one, ScreenOf(f, market, Jobs(jobs))));
  }
}

// Two screens of two directories at once on one library: each thread answers from its own.
TEST(Screen, ScreensOfTwoMarketsMayOverlap) {
  const SampleCopy a, b;
  // In b the growth index's prices are doubled, so INDEXC tells the two apart.
  const fs::path index = b.dir.path / "0.399006.day.csv";
  std::ifstream in(index);
  std::string line, doubled;
  std::getline(in, line);
  doubled = line + "\n";
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    for (size_t i = 1; i <= 4; ++i) fields[i] = fmt::format("{}", 2 * std::stod(fields[i]));
    doubled += fmt::format("{}\n", fmt::join(fields, ","));
  }
  in.close();
  b.dir.Write("0.399006.day.csv", doubled);
  const auto f = formula::Formula::Compile("I:INDEXC; I>0", Host());
  const screen::Result aloneA = ScreenOf(f, a.Open()), aloneB = ScreenOf(f, b.Open());
  screen::Result first, second;
  {
    std::jthread t1([&] { first = ScreenOf(f, a.Open(), Jobs(3)); });
    std::jthread t2([&] { second = ScreenOf(f, b.Open(), Jobs(3)); });
  }
  EXPECT_TRUE(SameRows(aloneA, first));
  EXPECT_TRUE(SameRows(aloneB, second));
  ASSERT_EQ(first.rows[1].instrument, host::InstrumentKey(0, "300750"));
  EXPECT_EQ(second.rows[1].cells[0].number, 2 * first.rows[1].cells[0].number);
}

// A market that counts the requests the source is asked, around a data directory.
class CountingMarket : public datafiles::MarketSource {
 public:
  explicit CountingMarket(std::shared_ptr<const datafiles::DataDirectory> d) : directory(std::move(d)) {}
  std::vector<host::InstrumentKey> Instruments(int16_t period) const override {
    return directory->Instruments(period);
  }
  datafiles::LoadedInstrument Load(const host::InstrumentKey& key, int16_t period) const override {
    return directory->Load(key, period);
  }
  std::shared_ptr<const host::Instrument> Find(uint16_t market, std::string_view code,
                                               int16_t period) const override {
    ++finds;
    return directory->Find(market, code, period);
  }
  std::optional<int32_t> BlockMembers(std::string_view name) const override {
    return directory->BlockMembers(name);
  }
  mutable std::atomic<int> finds{0};

 private:
  std::shared_ptr<const datafiles::DataDirectory> directory;
};

// The instrument being evaluated answers for itself, facts file or none: the source is never
// asked for it, so a screen keeps no instrument it has done with.
TEST(Screen, TheSourceIsNeverAskedForTheInstrumentBeingEvaluated) {
  const SampleCopy sample;
  fs::remove(sample.dir.path / "1.601000.json");
  const auto market = std::make_shared<const CountingMarket>(sample.Open());
  const auto f = formula::Formula::Compile("N:STKNAME; S:SYS_ER; C>0", Host());
  const screen::Result result =
      screen::Screen(Host(), f, market, market->Instruments(kPeriodDay), Jobs(2));
  ASSERT_EQ(result.rows.size(), 9u);
  EXPECT_EQ(market->finds, 0);
  EXPECT_EQ(result.rows[1].cells[0].text, "示例电池");
  const screen::Row& bare = result.rows[5];
  ASSERT_EQ(bare.instrument, host::InstrumentKey(1, "601000"));
  EXPECT_EQ(bare.cells[0].text, "");  // no facts, no name: not read from elsewhere
  EXPECT_TRUE(bare.selected);
  // The same market answers for the indices the instruments ask for.
  screen::Screen(Host(), formula::Formula::Compile("INDEXC>0", Host()), market,
                 market->Instruments(kPeriodDay), Jobs(2));
  EXPECT_GT(market->finds, 0);
}

TEST(Screen, AMalformedInstrumentIsReportedAndTheRestAreScreened) {
  const SampleCopy sample;
  sample.dir.Write("0.000002.day.csv", "date,open,high,low,close\n2024-01-02,1,2,1,x\n");
  const auto market = sample.Open();
  const auto f = formula::Formula::Compile("C>0", Host());
  const screen::Result result = ScreenOf(f, market, Jobs(4));
  ASSERT_EQ(result.rows.size(), 10u);
  EXPECT_EQ(result.failed, 1u);
  const screen::Row& bad = result.rows[0];  // by market and code, 0.000002 comes first
  ASSERT_EQ(bad.instrument, host::InstrumentKey(0, "000002"));
  EXPECT_EQ(bad.error, (sample.dir.path / "0.000002.day.csv").string() +
                           ":2:18: expected a number for close, found 'x'");
  EXPECT_FALSE(bad.selected);
  EXPECT_TRUE(bad.cells.empty());
  for (size_t r = 1; r < result.rows.size(); ++r) {
    EXPECT_EQ(result.rows[r].error, "") << result.rows[r].instrument.second;
    EXPECT_TRUE(result.rows[r].selected);
  }
}

// A broken index fails the instruments that ask for it, with the index file's message.
TEST(Screen, AMalformedIndexFailsTheInstrumentsThatAskForIt) {
  const SampleCopy sample;
  sample.dir.Write("1.000001.day.csv", "date,open,high,low,close\n2024-01-02,1,2,1,\n");
  const auto market = sample.Open();
  const auto f = formula::Formula::Compile("INDEXC>0", Host());
  const screen::Result result = ScreenOf(f, market, Jobs(2));
  const std::string message = (sample.dir.path / "1.000001.day.csv").string() +
                              ":2:18: expected a number for close, found an empty field";
  size_t onMarket1 = 0;
  for (const screen::Row& row : result.rows) {
    SCOPED_TRACE(row.instrument.second);
    // Market 1 asks for 1.000001 (itself included), market 0 for its own indices.
    EXPECT_EQ(row.error, row.instrument.first == 1 ? message : "");
    onMarket1 += row.instrument.first == 1;
  }
  EXPECT_EQ(result.failed, onMarket1);
  EXPECT_GT(onMarket1, 0u);
}

TEST(Screen, AtADateTheFormulaSeesNoLaterBar) {
  const SampleCopy sample;
  const auto market = sample.Open();
  const datafiles::LoadedInstrument stock = market->Load("300750", kPeriodDay);
  const auto f = formula::Formula::Compile("BARS:DATACOUNT; CLOSE:C; C>0", Host());
  struct Case {
    const char* name;
    int32_t at;
    std::optional<size_t> bar;  // the stock's bar screened
  };
  const int32_t first = static_cast<int32_t>(DateOf(stock.bars.front().dateTime));
  const int32_t middle = static_cast<int32_t>(DateOf(stock.bars[400].dateTime));
  const std::vector<Case> cases = {
      {"before the first bar", first - 1, std::nullopt},
      {"on the first bar", first, 0},
      {"on a bar", middle, 400},
      {"the day after a bar, before the next", middle + 1, 400},  // the sample trades on weekdays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen::Options options;
    options.at = c.at;
    const screen::Result result = ScreenOf(f, market, options);
    const screen::Row& row = result.rows[1];
    ASSERT_EQ(row.instrument, host::InstrumentKey(0, "300750"));
    EXPECT_EQ(row.error, "");
    if (!c.bar) {
      EXPECT_FALSE(row.dateTime.has_value());
      EXPECT_TRUE(row.cells.empty());
      EXPECT_FALSE(row.selected);
      continue;
    }
    ASSERT_EQ(row.dateTime, stock.bars[*c.bar].dateTime);
    EXPECT_EQ(row.cells[0].number, static_cast<double>(*c.bar + 1)) << "later bars were seen";
    EXPECT_EQ(row.cells[1].number, stock.bars[*c.bar].close);
    EXPECT_TRUE(row.selected);
  }
}

TEST(Screen, StopsWhenAskedAndSaysSo) {
  const SampleCopy sample;
  const auto market = sample.Open();
  const auto f = formula::Formula::Compile("C>0", Host());
  std::stop_source stop;
  std::vector<size_t> seen;
  screen::Options options = Jobs(1);
  options.stop = stop.get_token();
  options.progress = [&](size_t done, size_t total) {
    seen.push_back(done);
    EXPECT_EQ(total, 9u);
    if (done == 3) stop.request_stop();
  };
  const screen::Result result = ScreenOf(f, market, options);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 3}));
  ASSERT_EQ(result.rows.size(), 3u);
  EXPECT_EQ(result.rows[2].instrument, market->Instruments(kPeriodDay)[2]);
  EXPECT_FALSE(ScreenOf(f, market).cancelled);
}

TEST(Screen, TheLastLineMustSelect) {
  for (const char* text : {"N:STKNAME", "C>0; N:STKNAME", "DRAWTEXT(C>0,L,'x')"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(screen::Columns(formula::Formula::Compile(text, Host())), std::invalid_argument);
  }
  // Drawings before the last line are left out of the columns.
  const auto columns = screen::Columns(formula::Formula::Compile("DRAWTEXT(C>0,L,'x'); A:C; C>0", Host()));
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].name, "A");
}

}  // namespace
}  // namespace qorvex::test
