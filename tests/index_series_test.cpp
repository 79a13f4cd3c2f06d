// The market and industry index series through the reference host: which index is asked for
// and how, the field each row reads, matching by period bucket (missing buckets untouched, the
// later of two records in a bucket winning), misbehaving hosts, and no host callback.
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using host::Fault;

constexpr int64_t kDay = 1000000000LL;  // one YYYYMMDD step in dateTime digits

int64_t At(int64_t yyyymmdd, int hhmm, int ss = 0) {
  return yyyymmdd * kDay + (hhmm * 100LL + ss) * 1000;
}

BarRecord IndexBar(int64_t dateTime, double close) {
  BarRecord bar = host::MakeBar(dateTime, close + 1, close + 2, close - 2, close, close * 10,
                                close * 100);
  bar.advancing = static_cast<int32_t>(close) + 3;
  bar.declining = static_cast<int32_t>(close) + 4;
  return bar;
}

std::vector<BarRecord> OwnBars(const std::vector<int64_t>& times) {
  std::vector<BarRecord> bars;
  for (int64_t t : times) bars.push_back(host::MakeBar(t, 5, 5, 5, 5));
  return bars;
}

// Starts every test from an empty host script and remembers where the log stood.
class IndexSeries : public ::testing::Test {
 protected:
  void SetUp() override {
    Lib().Data().Clear();
    Lib().SetHandler(nullptr);
    logStart = Lib().Log().size();
  }
  void TearDown() override { Lib().SetHandler(nullptr); }

  std::vector<host::LoggedRequest> Asked() const {
    return {Lib().Log().begin() + static_cast<std::ptrdiff_t>(logStart), Lib().Log().end()};
  }

  size_t logStart = 0;
};

const std::vector<int64_t> kThreeDays = {At(20240102, 1500), At(20240103, 1500),
                                         At(20240104, 1500)};

TEST_F(IndexSeries, ChoosesTheIndexByMarketAndCode) {
  struct Choice {
    uint16_t market;
    const char* code;
    const char* indexCode;  // null: no request at all
    uint16_t indexMarket;
    bool flagged;  // the ninth argument points to an integer holding 1
  };
  const Choice choices[] = {
      {0, "300750", "399006", 0, true},  {0, "301001", "399006", 0, true},
      {0, "3001", "399006", 0, true},    {0, "000002", "399001", 0, true},
      {0, "302001", "399001", 0, true},  {0, "30", "399001", 0, true},
      {0, "", "399001", 0, true},        {1, "600000", "000001", 1, true},
      {1, "000001", "000001", 1, true},  {1, "300750", "000001", 1, true},
      {7, "430001", "XBSI", 7, false},   {12, "ABC", "HXZS", 12, false},
      {2, "000001", nullptr, 0, false},  {6, "300750", nullptr, 0, false},
      {65535, "000001", nullptr, 0, false},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(std::to_string(c.market) + " \"" + c.code + "\"");
    Lib().Data().Clear();
    if (c.indexCode != nullptr) {
      Lib().Data().At(c.indexMarket, c.indexCode).bars[kPeriodDay] = {
          IndexBar(At(20240102, 0), 100), IndexBar(At(20240103, 0), 101),
          IndexBar(At(20240104, 0), 102)};
    }
    host::Kernel k(OwnBars(kThreeDays));
    k.SetInstrument(c.market, c.code).SetRequestFlag(9);
    const size_t before = Lib().Log().size();
    const auto r = CallChecked(Lib().Find("INDEXC"), k, {});
    const std::vector<host::LoggedRequest> asked(
        Lib().Log().begin() + static_cast<std::ptrdiff_t>(before), Lib().Log().end());
    if (c.indexCode == nullptr) {
      EXPECT_TRUE(asked.empty());
      EXPECT_TRUE(SeriesMatch(r.out, {U, U, U}));
      continue;
    }
    EXPECT_TRUE(SeriesMatch(r.out, {100, 101, 102}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].code, c.indexCode);
    EXPECT_EQ(asked[0].market, c.indexMarket);
    EXPECT_EQ(asked[0].request, kPeriodDay);
    EXPECT_EQ(asked[0].count, 3);
    EXPECT_EQ(asked[0].flag, 9);
    EXPECT_EQ(asked[0].zero1, 0);
    EXPECT_EQ(asked[0].zero2, 0);
    EXPECT_EQ(asked[0].extraGiven, c.flagged);
    if (c.flagged) {
      EXPECT_EQ(asked[0].extraInts, std::vector<int32_t>{1});
    }
  }
}

TEST_F(IndexSeries, EachRowReadsItsField) {
  // IndexBar gives open c+1, high c+2, low c-2, volume 10c, amount 100c, advancing c+3 and
  // declining c+4 as 32-bit integers.
  Lib().Data().At(1, "000001").bars[kPeriodDay] = {IndexBar(At(20240102, 0), 100),
                                                   IndexBar(At(20240103, 0), 200)};
  Lib().Data().At(1, "600000").industryIndexBars = {IndexBar(At(20240102, 0), 50),
                                                    IndexBar(At(20240103, 0), 60)};
  struct Field {
    const char* row;
    std::vector<double> expected;
  };
  const Field fields[] = {
      {"INDEXC", {100, 200}},       {"INDEXH", {102, 202}},       {"INDEXL", {98, 198}},
      {"INDEXO", {101, 201}},       {"INDEXV", {1000, 2000}},     {"INDEXA", {10000, 20000}},
      {"INDEXADV", {103, 203}},     {"INDEXDEC", {104, 204}},     {"HY_INDEXC", {50, 60}},
      {"HY_INDEXH", {52, 62}},      {"HY_INDEXL", {48, 58}},      {"HY_INDEXO", {51, 61}},
      {"HY_INDEXV", {500, 600}},    {"HY_INDEXA", {5000, 6000}},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.row);
    host::Kernel k(OwnBars({At(20240102, 1500), At(20240103, 1500)}));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(f.row), k, {}).out, f.expected));
  }
  EXPECT_EQ(Asked().size(), std::size(fields)) << "one host request per call";
}

TEST_F(IndexSeries, RowsKeptForOldFormulasNeitherWriteNorAsk) {
  Lib().Data().At(1, "000001").bars[kPeriodDay] = {IndexBar(At(20240102, 0), 100)};
  Lib().Data().At(1, "600000").industryIndexBars = {IndexBar(At(20240102, 0), 100)};
  for (const char* row : {"INDEXDPD", "DPTZ1", "DPTZ2", "DPTZ3", "DPTZ4", "HY_INDEXADV",
                          "HY_INDEXDEC", "SHAPE_SHORT", "SHAPE_MID", "SHAPE_LONG"}) {
    SCOPED_TRACE(row);
    host::Kernel k(OwnBars({At(20240102, 1500)}));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {}).out, {U}));
  }
  EXPECT_TRUE(Asked().empty());
}

// Index records keyed into the kernel's period buckets. The records are in the order the host
// returns them; where two share a bucket the later record wins, whatever their times.
TEST_F(IndexSeries, MatchesBarsByPeriodBucket) {
  struct Record {
    int64_t dateTime;
    double close;
  };
  struct Matching {
    const char* what;
    int16_t period;
    std::vector<int64_t> own;
    std::vector<Record> index;
    std::vector<double> expected;
  };
  const std::vector<Matching> cases = {
      {"daily: the time of day does not matter; a missing day stays untouched",
       kPeriodDay,
       {At(20240102, 1500), At(20240103, 1500), At(20240104, 1500), At(20240105, 1500)},
       {{At(20240102, 0), 1}, {At(20240104, 930), 3}, {At(20240105, 1500), 4}},
       {1, U, 3, 4}},
      {"daily: two records of one day, the later wins",
       kPeriodDay,
       kThreeDays,
       {{At(20240102, 1500), 1}, {At(20240103, 1500), 2}, {At(20240103, 1000), 9}},
       {1, 9, U}},
      // Friday 5 January has its index bar on Thursday; the week of 8 January has none.
      {"weekly: any day of the week matches",
       kPeriodWeek,
       {At(20240105, 1500), At(20240112, 1500), At(20240119, 1500)},
       {{At(20240104, 1500), 1}, {At(20240115, 1500), 3}},
       {1, U, 3}},
      {"monthly across a year end",
       kPeriodMonth,
       {At(20231229, 1500), At(20240131, 1500)},
       {{At(20231201, 0), 1}, {At(20240102, 0), 2}},
       {1, 2}},
      // 5-minute buckets end at 09:35, 09:40, ...; 09:36 and 09:40 share the 09:40 bucket.
      {"5 minutes: a missing bucket stays untouched, the later record of a bucket wins",
       kPeriod5Min,
       {At(20240102, 935), At(20240102, 940), At(20240102, 945), At(20240102, 950)},
       {{At(20240102, 935), 1}, {At(20240102, 936), 2}, {At(20240102, 940), 3},
        {At(20240102, 950), 5}},
       {1, 3, U, 5}},
      {"5 minutes: records out of time order still let the later record win",
       kPeriod5Min,
       {At(20240102, 935), At(20240102, 940)},
       {{At(20240102, 940), 2}, {At(20240102, 935), 1}, {At(20240102, 937, 30), 7}},
       {1, 7}},
      // 13:00 closes the lunch break, so it belongs to the 11:30 bar.
      {"5 minutes: the lunch break joins the morning's last bar",
       kPeriod5Min,
       {At(20240102, 1130), At(20240102, 1305)},
       {{At(20240102, 1300), 1}, {At(20240102, 1301), 2}},
       {1, 2}},
      {"kernel bars out of time order still find their buckets",
       kPeriod5Min,
       {At(20240102, 945), At(20240102, 935), At(20240102, 940), At(20240102, 935),
        At(20240102, 950)},
       {{At(20240102, 935), 1}, {At(20240102, 940), 2}, {At(20240102, 945), 3}},
       {3, 1, 2, 1, U}},
      {"1 minute on a second day: the date is part of the key",
       kPeriod1Min,
       {At(20240102, 931), At(20240103, 931)},
       {{At(20240103, 931), 2}},
       {U, 2}},
  };
  for (const Matching& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BarRecord> index;
    for (const Record& r : c.index) index.push_back(IndexBar(r.dateTime, r.close));
    Lib().Data().At(1, "000001").bars[c.period] = index;
    host::Kernel k(OwnBars(c.own));
    k.SetPeriod(c.period);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("INDEXC"), k, {}).out, c.expected));
  }
}

// The sorted-key matching against a plain ordered map filled in record order. Inside a session a
// one-minute bar is keyed by its own minute, seconds dropped.
TEST_F(IndexSeries, MatchingAgreesWithAPlainMap) {
  const auto time = [](int64_t date, int minute, int second) {
    return date * kDay + (minute / 60 * 10000 + minute % 60 * 100 + second) * 1000LL;
  };
  std::vector<int64_t> own;
  for (int64_t date : {20240102, 20240103}) {
    for (int m = 571; m <= 690; ++m) own.push_back(time(date, m, 0));
  }
  std::mt19937 rng(12);
  std::vector<std::pair<int64_t, BarRecord>> records;  // bucket, record
  while (records.size() < 200) {
    const size_t b = rng() % 80;  // few buckets: many share one, many stay empty
    const int64_t t = time(20240102, 571 + static_cast<int>(b), static_cast<int>(rng() % 60));
    records.emplace_back(own[b], IndexBar(t, static_cast<double>(records.size())));
  }
  std::shuffle(records.begin(), records.end(), rng);
  std::map<int64_t, double> oracle;
  std::vector<BarRecord> index;
  for (const auto& [bucket, record] : records) {
    oracle[bucket] = record.close;
    index.push_back(record);
  }
  std::vector<double> expected;
  for (int64_t t : own) expected.push_back(oracle.contains(t) ? oracle[t] : U);

  Lib().Data().At(1, "000001").bars[kPeriod1Min] = index;
  host::Kernel k(OwnBars(own));
  k.SetPeriod(kPeriod1Min);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("INDEXC"), k, {}).out, expected));
}

// The host answers 98 with hourly bars for a daily kernel: the last hour of each day wins.
TEST_F(IndexSeries, IndustryBarsOfAFinerPeriodShareTheKernelsBuckets) {
  Lib().Data().At(0, "000002").industryIndexBars = {
      IndexBar(At(20240102, 1030), 1), IndexBar(At(20240102, 1500), 2),
      IndexBar(At(20240104, 1030), 3), IndexBar(At(20240104, 1130), 4)};
  host::Kernel k(OwnBars(kThreeDays));
  k.SetInstrument(0, "000002").SetRequestFlag(3);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("HY_INDEXC"), k, {}).out, {2, U, 4}));

  const auto asked = Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].code, "000002");
  EXPECT_EQ(asked[0].market, 0);
  EXPECT_EQ(asked[0].request, 98);
  EXPECT_EQ(asked[0].count, 3);
  EXPECT_EQ(asked[0].flag, 3);
  EXPECT_FALSE(asked[0].extraGiven);
}

TEST_F(IndexSeries, HostMisbehaviourIsContained) {
  // The host has two bars more than asked for: it answers with the latest three.
  const std::vector<BarRecord> index = {
      IndexBar(At(20231229, 0), 90), IndexBar(At(20231230, 0), 91), IndexBar(At(20240102, 0), 1),
      IndexBar(At(20240103, 0), 2), IndexBar(At(20240104, 0), 3)};
  struct Misbehaviour {
    Fault fault;
    std::vector<double> expected;
  };
  const Misbehaviour cases[] = {
      {Fault::None, {1, 2, 3}},
      {Fault::CountTooLarge, {1, 2, 3}},  // the count is cut to the records asked for
      {Fault::NegativeCount, {U, U, U}},
      {Fault::Fail, {U, U, U}},
      {Fault::Unfilled, {U, U, U}},  // zeroed records match no bar
  };
  for (const Misbehaviour& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    Lib().Data().Clear();
    Lib().Data().At(1, "000001").bars[kPeriodDay] = index;
    Lib().Data().At(1, "600000").industryIndexBars = index;
    Lib().Data().SetFault(kPeriodDay, c.fault);
    Lib().Data().SetFault(98, c.fault);
    for (const char* row : {"INDEXC", "HY_INDEXC"}) {
      host::Kernel k(OwnBars(kThreeDays));
      EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {}).out, c.expected)) << row;
    }
  }
}

// Every record area reaches the host all zero, the industry-index area and the per-date tables
// included, so a host that writes less than it reports leaves nothing stale behind.
TEST_F(IndexSeries, RecordAreasReachTheHostZeroed) {
  std::vector<std::string> dirty;
  int answered = 0;
  Lib().SetHandler([&](host::Request& r) {
    host::LoggedRequest described;
    Lib().Data().Describe(r, described);
    const auto* bytes = static_cast<const uint8_t*>(r.area);
    for (size_t i = 0; i < described.areaSize; ++i) {
      if (bytes[i] != 0) {
        dirty.push_back(std::to_string(r.request));
        break;
      }
    }
    ++answered;
    // Scribble over the area, as a host reusing its buffer might, then report nothing.
    std::memset(r.area, 0x5C, described.areaSize);
    return 0;
  });
  for (int round = 0; round < 2; ++round) {
    for (const char* row : {"INDEXC", "INDEXADV", "HY_INDEXC", "HY_INDEXV"}) {
      host::Kernel k(OwnBars(kThreeDays));
      EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {}).out, {U, U, U})) << row;
    }
    // The per-date tables are zeroed by their allocation.
    host::Kernel k(OwnBars(kThreeDays));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("RPS"), k, {Num(2)}).out, {U, U, U}));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("SKNUM"), k, {Num(0), Num(1)}).out, {U, U, U}));
  }
  EXPECT_EQ(answered, 12);
  EXPECT_TRUE(dirty.empty()) << "first dirty area: request " << dirty.front();
}

TEST_F(IndexSeries, NoHostCallbackWritesNothing) {
  Lib().Data().At(1, "000001").bars[kPeriodDay] = {IndexBar(At(20240102, 0), 100)};
  Lib().Data().At(1, "600000").industryIndexBars = {IndexBar(At(20240102, 0), 100)};
  Lib().Register(true, false);
  for (const char* row : {"INDEXC", "INDEXH", "INDEXL", "INDEXO", "INDEXV", "INDEXA", "INDEXADV",
                          "INDEXDEC", "HY_INDEXC", "HY_INDEXH", "HY_INDEXL", "HY_INDEXO",
                          "HY_INDEXV", "HY_INDEXA"}) {
    host::Kernel k(OwnBars({At(20240102, 1500)}));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {}).out, {U})) << row;
  }
  Lib().Register();
  EXPECT_TRUE(Asked().empty());
}

}  // namespace
}  // namespace qorvex::test
