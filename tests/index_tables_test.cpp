// The per-date tables (RPS, RPSMA, SKNUM) through the reference host: the date walk from the
// newest bar and record, the sizes and extra arguments offered, the column, group and item
// choices, and BETAVALUE against the market index.
#include <cstring>
#include <vector>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using host::Fault;

constexpr int64_t kDay = 1000000000LL;

int64_t At(int64_t yyyymmdd, int hhmm) { return yyyymmdd * kDay + hhmm * 100000LL; }

RpsRecord Rps(int64_t yyyymmdd, double base) {
  RpsRecord r{};
  r.dateTime = static_cast<uint64_t>(yyyymmdd * kDay);  // midnight: only the date is compared
  for (int c = 0; c < 20; ++c) r.values[c] = base + c;
  return r;
}

BreadthRecord Breadth(int64_t yyyymmdd, int32_t base) {
  BreadthRecord r{};
  r.dateTime = static_cast<uint64_t>(yyyymmdd * kDay + 93000000);
  for (int i = 0; i < 16; ++i) r.counts[i] = base + i;
  return r;
}

std::vector<BarRecord> OwnBars(const std::vector<int64_t>& times,
                               const std::vector<double>& closes = {}) {
  std::vector<BarRecord> bars;
  for (size_t i = 0; i < times.size(); ++i) {
    const double c = i < closes.size() ? closes[i] : 5;
    bars.push_back(host::MakeBar(times[i], c, c, c, c));
  }
  return bars;
}

class IndexTables : public ::testing::Test {
 protected:
  void SetUp() override {
    Lib().Data().Clear();
    logStart = Lib().Log().size();
  }

  std::vector<host::LoggedRequest> Asked() const {
    return {Lib().Log().begin() + static_cast<std::ptrdiff_t>(logStart), Lib().Log().end()};
  }

  host::Instrument& Own() { return Lib().Data().At(1, "600000"); }

  size_t logStart = 0;
};

// Bars: 2 Jan, 3 Jan twice (10:00 and 15:00), 5 Jan, 8 Jan. Records: 29 Dec (older than every
// bar), 3 Jan, 4 Jan (no bar), 5 Jan. So 2 Jan has no record, the 10:00 bar of 3 Jan is not the
// latest of its date, and 8 Jan is newer than every record.
const std::vector<int64_t> kWalkBars = {At(20240102, 1500), At(20240103, 1000),
                                        At(20240103, 1500), At(20240105, 1500),
                                        At(20240108, 1500)};
const std::vector<int64_t> kWalkDates = {20231229, 20240103, 20240104, 20240105};

TEST_F(IndexTables, DateWalkWritesTheLatestBarOfEachMatchingDate) {
  for (size_t i = 0; i < kWalkDates.size(); ++i) {
    const double base = 10.0 * static_cast<double>(i + 1);
    Own().rps.push_back(Rps(kWalkDates[i], base));
    Own().rpsAverages.push_back({static_cast<int32_t>(kWalkDates[i]), base});
    Own().breadth.push_back(Breadth(kWalkDates[i], static_cast<int32_t>(base)));
  }
  struct Walk {
    const char* row;
    std::vector<Arg> args;
    std::vector<double> expected;
  };
  const Walk walks[] = {
      {"RPS", {Num(1)}, {U, U, 21, 41, U}},
      {"RPSMA", {Num(5)}, {U, U, 20, 40, U}},
      {"SKNUM", {Num(0), Num(2)}, {U, U, 22, 42, U}},
  };
  for (const Walk& w : walks) {
    host::Kernel k(OwnBars(kWalkBars));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(w.row), k, w.args).out, w.expected)) << w.row;
  }
  EXPECT_EQ(Asked().size(), std::size(walks)) << "one host request per call";
}

// 21 bars from the first date to the last; RPS and SKNUM offer one record per calendar day of the
// span (at least one per bar), RPSMA one per bar.
TEST_F(IndexTables, TableSizeFollowsTheDaySpan) {
  struct Span {
    int64_t first, last;
    int32_t expected;
  };
  const Span spans[] = {
      {20240101, 20240131, 30},
      {19650101, 19650131, 30},  // before 1970
      {20380110, 20380311, 60},  // across the 2038 limit of 32-bit clocks
      {20991231, 21000301, 60},  // 2100 is no leap year
      {20240101, 20240102, 21},  // intraday: fewer days than bars
      {20240131, 20240101, 30},  // bars in falling order: the span is a distance
  };
  for (const Span& s : spans) {
    SCOPED_TRACE(std::to_string(s.first) + " … " + std::to_string(s.last));
    std::vector<int64_t> times(21, At(s.first, 1500));
    times.back() = At(s.last, 1500);
    host::Kernel k(OwnBars(times));
    k.SetRequestFlag(6);
    const size_t before = Lib().Log().size();
    CallChecked(Lib().Find("RPS"), k, {Num(0)});
    CallChecked(Lib().Find("SKNUM"), k, {Num(0), Num(0)});
    CallChecked(Lib().Find("RPSMA"), k, {Num(3)});
    ASSERT_EQ(Lib().Log().size(), before + 3);
    const host::LoggedRequest* asked = &Lib().Log()[before];
    EXPECT_EQ(asked[0].request, 310);
    EXPECT_EQ(asked[0].count, s.expected);
    EXPECT_EQ(asked[1].request, 312);
    EXPECT_EQ(asked[1].count, s.expected);
    EXPECT_FALSE(asked[1].extraGiven);
    EXPECT_EQ(asked[2].request, 311);
    EXPECT_EQ(asked[2].count, 21);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(asked[i].code, "600000");
      EXPECT_EQ(asked[i].market, 1);
      EXPECT_EQ(asked[i].flag, 6);
    }
  }
}

TEST_F(IndexTables, RpsColumnRoundsTiesToEvenAndStaysInsideTheRecord) {
  Own().rps = {Rps(20240102, 100)};
  struct Column {
    double n;
    int32_t asked;  // the column handed to the host
    double expected;
  };
  const Column columns[] = {
      {2.5, 2, 102}, {3.5, 4, 104}, {0, 0, 100}, {19, 19, 119}, {19.4, 19, 119},
      {20, 20, U},   {-1, -1, U},   {N, 0, 100}, {1e10, 1410065408, U},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.n);
    host::Kernel k(OwnBars({At(20240102, 1500)}));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("RPS"), k, {Num(c.n)}).out, {c.expected}));
    ASSERT_FALSE(Lib().Log().empty());
    EXPECT_EQ(Lib().Log().back().extraInts, (std::vector<int32_t>{4, 0, c.asked}));
  }
}

TEST_F(IndexTables, RpsmaHandsTheHostItsArgumentArray) {
  Own().rpsAverages = {{20240102, 1.5}, {20240103, 2.5}};
  host::Kernel k(OwnBars({At(20240102, 1500), At(20240103, 1500)}));
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("RPSMA"), k, {S({7, 8})}).out, {1.5, 2.5}));
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].extraDoubles, (std::vector<double>{7, 8}));
}

// Group 0 reads count m, group 2 count m + 3; other groups and counts outside the record write
// nothing.
TEST_F(IndexTables, SknumGroupsAndItems) {
  Own().breadth = {Breadth(20240102, 100)};
  struct Item {
    double group, item, expected;
  };
  const Item items[] = {
      {0, 0, 100}, {0, 15, 115}, {0, 16, U},   {0, -1, U},  {2, 0, 103}, {2, 12, 115},
      {2, 13, U},  {2, -3, 100}, {2, -4, U},   {1, 1, U},   {3, 0, U},   {-2, 0, U},
      {0.4, 1.5, 102}, {2.5, 1, 104},  // ties round to even: group 0 item 2, group 2 item 1
  };
  for (const Item& c : items) {
    SCOPED_TRACE(std::to_string(c.group) + ", " + std::to_string(c.item));
    host::Kernel k(OwnBars({At(20240102, 1500)}));
    const auto r = CallChecked(Lib().Find("SKNUM"), k, {Num(c.group), Num(c.item)});
    EXPECT_TRUE(SeriesMatch(r.out, {c.expected}));
  }
}

TEST_F(IndexTables, HostMisbehaviourIsContained) {
  struct Misbehaviour {
    Fault fault;
    std::vector<double> expected;
  };
  const Misbehaviour cases[] = {
      {Fault::CountTooLarge, {101, 201}},  // cut to the records offered
      {Fault::NegativeCount, {U, U}},
      {Fault::Fail, {U, U}},
      {Fault::Unfilled, {U, U}},  // zeroed records carry no date of a bar
  };
  for (const Misbehaviour& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    Lib().Data().Clear();
    Own().rps = {Rps(20240102, 100), Rps(20240103, 200)};
    Lib().Data().SetFault(310, c.fault);
    host::Kernel k(OwnBars({At(20240102, 1500), At(20240103, 1500)}));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("RPS"), k, {Num(1)}).out, c.expected));
  }
}

// The index close of each bar: 100, 110, none, 130 (no index bar on 4 January).
class Beta : public IndexTables {
 protected:
  void SetUp() override {
    IndexTables::SetUp();
    Lib().Data().At(1, "000001").bars[kPeriodDay] =
        OwnBars({At(20240102, 0), At(20240103, 0), At(20240105, 0)}, {100, 110, 130});
  }
  std::vector<int64_t> days = {At(20240102, 1500), At(20240103, 1500), At(20240104, 1500),
                               At(20240105, 1500)};
  std::vector<double> closes = {10, 11, 12, 13};
};

TEST_F(Beta, PriceRatioOverIndexRatio) {
  // N = 1: (11/10)/(110/100) = 1; 4 Jan has index 0, so (12/11)/(0/110) = +inf; 5 Jan has no
  // index close a bar back, so (13/12)/(130/0) = 0; bar 0 has no history: (10/0)/(100/0) = NaN.
  struct Beta {
    Arg n;
    Mode mode;
    int current;
    std::vector<double> expected;
  };
  const Beta cases[] = {
      {Num(0), Mode::Whole, 0, {1, 1, N, 1}},
      {Num(1), Mode::Whole, 0, {N, 1, Inf, 0}},
      {Num(2), Mode::Whole, 0, {N, N, (12.0 / 10) / (0.0 / 100), (13.0 / 11) / (130.0 / 110)}},
      // The mode changes nothing: the whole series is computed from every bar's close.
      {Num(1), Mode::Single, 1, {N, 1, Inf, 0}},
      {Num(1), Mode::Single, 3, {N, 1, Inf, 0}},
      {S({0, 1, 1, 0}), Mode::Whole, 0, {1, 1, Inf, 1}},
  };
  for (const Beta& c : cases) {
    host::Kernel k(OwnBars(days, closes));
    k.SetWholeSeries(c.mode == Mode::Whole).SetCurrentIndex(c.current);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("BETAVALUE"), k, {c.n}).out, c.expected));
  }
  EXPECT_EQ(Asked().size(), std::size(cases)) << "one index request per call";
}

TEST_F(Beta, NoHostCallback) {
  // The index series stays zero, so every bar is (P / Pn) / (0 / 0); the table rows write
  // nothing and ask nothing.
  Own().rps = {Rps(20240102, 100)};
  Own().rpsAverages = {{20240102, 1}};
  Own().breadth = {Breadth(20240102, 100)};
  Lib().Register(true, false);
  host::Kernel k(OwnBars(days, closes));
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("BETAVALUE"), k, {Num(0)}).out, {N, N, N, N}));
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("RPS"), k, {Num(0)}).out, {U, U, U, U}));
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("RPSMA"), k, {Num(0)}).out, {U, U, U, U}));
  EXPECT_TRUE(
      SeriesMatch(CallChecked(Lib().Find("SKNUM"), k, {Num(0), Num(0)}).out, {U, U, U, U}));
  Lib().Register();
  EXPECT_TRUE(Asked().empty());
}

}  // namespace
}  // namespace qorvex::test
