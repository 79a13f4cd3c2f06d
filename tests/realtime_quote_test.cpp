// The real-time quote figures of DYNAINFO(n), SELLVOL and BUYVOL.
#include <cstring>
#include <functional>
#include <map>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using host::Fault;

// The base quote behind the expected figures. Change is 10.8 - 10 = 0.8, change rate 0.8 / 10 =
// 0.08 and range (11 - 9.5) / 10 = 0.15.
QuoteSnapshot Quote() {
  QuoteSnapshot q{};
  q.prevClose = 10;
  q.todayOpen = 10.2;
  q.dayHigh = 11;
  q.dayLow = 9.5;
  q.lastPrice = 10.8;
  q.totalVolume = 5000;
  q.lastVolume = 30;
  q.totalAmount = 54000;
  q.innerVolume = 2000;
  q.outerVolume = 3000;
  q.tickChange = 0.02;
  q.tradeDirection = 1;
  // Bids fall from 10.7 by 0.01 a level and asks rise from 10.8, so the second bid is 10.69 and
  // the third ask 10.82. The volumes rise by one a level, which tells neighbouring levels apart.
  for (int i = 0; i < 10; ++i) {
    q.bidPrice[i] = 10.7 - 0.01 * i;
    q.bidVolume[i] = 100 + i;
    q.askPrice[i] = 10.8 + 0.01 * i;
    q.askVolume[i] = 200 + i;
  }
  q.tickCount = 321;
  return q;
}

// The 100 is the volume unit, which turns lots into shares: the average price divides by 5000 *
// 100. With earnings of 0.5 a share, the last price of 10.8 gives a ratio of 21.6.
InstrumentInfo Info() {
  InstrumentInfo info = host::MakeInstrumentInfo("Name", 100);
  info.avgMinuteVolume5 = 40;
  info.tradableShares = 1e6;
  info.earningsPerShare = 0.5;
  return info;
}

// Bars with volumes, for the turnover series.
constexpr double kVolumes[] = {1000, 2000, 0, 4000};

// A test first calls Script to store what the host will answer, then Kernel to build the bars,
// then Dyna to evaluate. Script and Kernel must be given the same market and code, since the
// answers are stored under that pair, and the pair also decides whether the instrument is treated
// as an index.
class RealtimeQuote : public ScriptedHostTest {
 protected:
  // Scripts an instrument with the quote, record and small answers, tweaked.
  static void Script(uint16_t market, const std::string& code,
                     const std::function<void(QuoteSnapshot&, InstrumentInfo&)>& tweak = {}) {
    host::Instrument& s = Lib().Data().At(market, code);
    QuoteSnapshot q = Quote();
    InstrumentInfo info = Info();
    // Calling an empty std::function throws, so the default is skipped. The tweak works on local
    // copies before they are stored, which leaves the base values intact for the next case.
    if (tweak) tweak(q, info);
    s.quote = q;
    s.info = info;
    // These feed the figures that need a request of their own: an opening value of 12.5 times the
    // unit of 100 gives 1250, and 5000 / 25 minutes / 40 gives a volume ratio of 5.
    s.openingValue = 12.5;
    s.minutesSinceOpen = 25;
    s.priceSpeed = 0.3;
  }
  static host::Kernel& Kernel(host::Kernel& k, uint16_t market, const std::string& code,
                              Mode mode = Mode::Whole) {
    // The volumes are written after MakeKernel because it is what creates the four bars. The
    // caller owns the kernel, and the reference returned is the one passed in.
    MakeKernel(k, 4, mode, 1).SetInstrument(market, code);
    for (int i = 0; i < 4; ++i) k.Bars()[i].volume = kVolumes[i];
    return k;
  }
  static std::vector<double> Dyna(host::Kernel& k, const Arg& n) {
    // One row serves every number passed here; the argument chooses the figure, not the 3 in the
    // row's name. Turnover, number 37, is tested through its own row.
    return CallChecked(Lib().Find("DYNAINFO(3)"), k, {n}).out;
  }
};

using Tweak = std::function<void(QuoteSnapshot&, InstrumentInfo&)>;

// The defaults describe an ordinary Shanghai stock with the base answers, so a case spells out a
// tweak, market or code only where it departs from that.
struct FigureCase {
  const char* what;
  double n;
  double expected;  // at every bar; U = nothing written
  Tweak tweak = {};
  uint16_t market = 1;
  const char* code = "600000";
};

// 10 * 100 + 45 and 10 * 200 + 45, where 45 is the sum of 0 to 9. The difference is therefore
// -1000 and the imbalance -1000 / 3090, about -0.32.
constexpr double B = 1045, A = 2045;  // sums of the ten bid and ask volumes

TEST_F(RealtimeQuote, EveryNumberGivesItsFigureAtEveryBar) {
  // Missing data has three outcomes that must stay apart. A zero last price or low makes the
  // change or range 0; a zero previous close writes nothing for the ratios that divide by it; and
  // inner over outer divides regardless, giving infinity or NaN. Trade directions other than 0 and
  // 1 are reported as 2. The number itself is truncated, not rounded as the order book levels are,
  // so 7.9 still selects 7.
  const FigureCase cases[] = {
      {"previous close", 3, 10},
      {"open", 4, 10.2},
      {"high", 5, 11},
      {"low", 6, 9.5},
      {"last", 7, 10.8},
      {"last of an index", 7, 10.8, {}, 0, "399001"},
      {"volume", 8, 5000},
      {"last volume", 9, 30},
      {"amount", 10, 54000},
      {"change", 12, 0.8},
      {"change without a last price", 12, 0, [](auto& q, auto&) { q.lastPrice = 0; }},
      {"range", 13, 0.15},
      {"range without a low", 13, 0, [](auto& q, auto&) { q.dayLow = 0; }},
      {"range without a previous close", 13, U, [](auto& q, auto&) { q.prevClose = 0; }},
      {"change rate", 14, 0.08},
      {"change rate without a last price", 14, 0, [](auto& q, auto&) { q.lastPrice = 0; }},
      {"change rate without a previous close", 14, U, [](auto& q, auto&) { q.prevClose = 0; }},
      {"opening volume", 15, 1250},
      {"opening volume, second row", 100, 1250},
      {"opening volume in lots of 10", 100, 125, [](auto&, auto& i) { i.volumeUnit = 10; }},
      {"five-day minute volume", 16, 40},
      {"five-day minute volume of an index", 16, U, {}, 0, "399001"},
      {"volume ratio", 17, 5000.0 / 25 / 40},
      {"volume ratio without history", 17, U, [](auto&, auto& i) { i.avgMinuteVolume5 = 0; }},
      {"volume ratio of an index", 17, U, {}, 1, "000001"},
      {"bid", 20, 10.7},
      {"ask", 21, 10.8},
      {"inner volume", 22, 2000},
      {"outer volume", 23, 3000},
      {"price speed", 24, 0.3},
      {"price speed of an index", 24, U, {}, 0, "399001"},
      {"last close", 25, 13},
      {"last close of an index", 25, U, {}, 1, "880001"},
      {"earnings ratio", 39, 21.6},
      {"earnings ratio on the previous close", 39, 20, [](auto& q, auto&) { q.lastPrice = 0; }},
      {"earnings ratio without prices", 39, U,
       [](auto& q, auto&) { q.lastPrice = q.prevClose = 0; }},
      {"earnings ratio without earnings", 39, U,
       [](auto&, auto& i) { i.earningsPerShare = 0.00001; }},
      {"earnings ratio of an index", 39, U, {}, 0, "399001"},
      {"direction 1", 49, 1},
      {"direction 0", 49, 0, [](auto& q, auto&) { q.tradeDirection = 0; }},
      {"direction 7", 49, 2, [](auto& q, auto&) { q.tradeDirection = 7; }},
      {"direction -1", 49, 2, [](auto& q, auto&) { q.tradeDirection = -1; }},
      {"trades", 50, 321},
      {"inner over outer", 51, 2000.0 / 3000},
      {"inner over no outer", 51, Inf, [](auto& q, auto&) { q.outerVolume = 0; }},
      {"no inner over no outer", 51, N, [](auto& q, auto&) { q.innerVolume = q.outerVolume = 0; }},
      {"inner over outer of an index", 51, U, {}, 0, "399001"},
      {"tick change", 57, 0.02},
      {"bid volume", 58, 100},
      {"ask volume", 59, 200},
      {"second bid", 80, 10.69},
      {"fifth bid", 83, 10.66},
      {"second bid volume", 84, 101},
      {"fifth bid volume", 87, 104},
      {"second ask volume", 88, 201},
      {"fifth ask volume", 91, 204},
      {"second ask", 92, 10.81},
      {"fifth ask", 95, 10.84},
      {"order imbalance", 101, (B - A) / (B + A)},
      {"order imbalance of an empty book", 101, N,
       [](auto& q, auto&) {
         // The arrays are members of the snapshot, so sizeof covers all ten levels. With both sums
         // zero the imbalance is 0 / 0, which is NaN and is written as such.
         std::memset(q.bidVolume, 0, sizeof q.bidVolume);
         std::memset(q.askVolume, 0, sizeof q.askVolume);
       }},
      {"order imbalance of an index", 101, U, {}, 0, "399001"},
      {"order difference", 102, B - A},
      {"order difference of an index", 102, U, {}, 1, "000001"},
      {"truncated: 7.9 is 7", 7.9, 10.8},
      {"truncated: 3.99 is 3", 3.99, 10},
      {"truncated: -0.5 is 0", -0.5, U},
  };
  for (const FigureCase& c : cases) {
    for (Mode mode : {Mode::Whole, Mode::Single}) {
      SCOPED_TRACE(testing::Message() << c.what << " (" << c.n << ")"
                                      << (mode == Mode::Whole ? " whole" : " single"));
      // Each pass starts from empty data, so a tweak or an instrument from the case before cannot
      // answer for this one.
      Lib().Data().Clear();
      Script(c.market, c.code, c.tweak);
      host::Kernel k;
      Kernel(k, c.market, c.code, mode);
      EXPECT_TRUE(SeriesMatch(Dyna(k, Num(c.n)), std::vector<double>(4, c.expected)));
    }
  }
}

TEST_F(RealtimeQuote, NumbersWithoutAFigureWriteNothingButStillAskForTheQuote) {
  Script(1, "600000");
  // Gaps between the valid numbers, values past both ends, and 1e12, which does not fit a 32-bit
  // integer.
  for (double n : {0.0, 1.0, 2.0, 18.0, 19.0, 26.0, 38.0, 40.0, 52.0, 53.0, 54.0, 55.0, 63.0, 79.0,
                   96.0, 99.0, 103.0, 1e12, -7.0}) {
    SCOPED_TRACE(n);
    host::Kernel k;
    Kernel(k, 1, "600000");
    Lib().Log().clear();
    EXPECT_TRUE(SeriesMatch(Dyna(k, Num(n)), {U, U, U, U}));
    // The quote is requested before the number is examined, so exactly one request is logged even
    // though no figure follows. Moving the request behind the choice of figure would break this.
    ASSERT_EQ(Lib().Log().size(), 1u);
    EXPECT_EQ(Lib().Log()[0].request, 104);
    EXPECT_FALSE(Lib().Log()[0].viaKernelCallback);
  }
}

TEST_F(RealtimeQuote, TheNumberIsReadAtTheLastBar) {
  Script(1, "600000");
  host::Kernel k;
  Kernel(k, 1, "600000", Mode::Single);
  // The elements before the last select another figure: reading any of the 5s would give the day
  // high, 11, in place of 10. The chosen figure then fills every bar, even in Single mode.
  EXPECT_TRUE(SeriesMatch(Dyna(k, S({5, 5, 5, 3})), {10, 10, 10, 10}));
  EXPECT_TRUE(SeriesMatch(Dyna(k, S({3, 3, 3, 7.9})), {10.8, 10.8, 10.8, 10.8}));
  EXPECT_TRUE(SeriesMatch(Dyna(k, S({7, 7, 7, N})), {U, U, U, U}));  // NaN selects 0
}

TEST_F(RealtimeQuote, TurnoverIsASeries) {
  // Turnover differs from bar to bar, so a case holds a whole expected series where FigureCase
  // repeats one value.
  struct TurnoverCase {
    const char* what;
    Tweak tweak;
    uint16_t market;
    const char* code;
    std::vector<double> expected;
  };
  // Follows the expected formula bar by bar. With two shares the first bar gives 1000 * 100 / 2 /
  // 10000 = 5. The bar with zero volume gives 0, which is a written value and not the untouched U.
  const auto perBar = [](double shares) {
    std::vector<double> v;
    for (double vol : kVolumes) v.push_back(vol * 100 / shares / 10000);
    return v;
  };
  // The two small share counts sit on either side of the limit: 2 is still divided by, while 1
  // leaves the output alone, as an index does.
  const TurnoverCase cases[] = {
      {"a stock", {}, 1, "600000", perBar(1e6)},
      {"two tradable shares", [](auto&, auto& i) { i.tradableShares = 2; }, 1, "600000",
       perBar(2)},
      {"one tradable share", [](auto&, auto& i) { i.tradableShares = 1; }, 1, "600000",
       {U, U, U, U}},
      {"an index", {}, 0, "399001", {U, U, U, U}},
  };
  for (const TurnoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    Lib().Data().Clear();
    Script(c.market, c.code, c.tweak);
    host::Kernel k;
    Kernel(k, c.market, c.code, Mode::Single);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("DYNAINFO(37)"), k, {Num(37)}).out,
                            c.expected));
  }
}

TEST_F(RealtimeQuote, AveragePriceOnEachBranch) {
  // The plain case is 54000 / (5000 * 100) = 0.108; the others show what replaces it. No volume,
  // or an amount as small as 0.0005, falls back to the previous close of 10. An index tries the
  // second bid, then the third ask, then the previous close. The 18 and 2 prefixes are tested in
  // both markets because each takes the last price in one and divides in the other.
  const FigureCase cases[] = {
      {"amount over quantity", 11, 54000.0 / (5000 * 100)},
      {"no volume falls back to the previous close", 11, 10,
       [](auto& q, auto&) { q.totalVolume = 0; }},
      {"a NaN volume is not zero", 11, N, [](auto& q, auto&) { q.totalVolume = N; }},
      {"too small an amount", 11, 10, [](auto& q, auto&) { q.totalAmount = 0.0005; }},
      {"a zero volume unit divides as is", 11, Inf, [](auto&, auto& i) { i.volumeUnit = 0; }},
      {"an index takes the second bid", 11, 10.69, {}, 1, "000001"},
      {"an index without a second bid takes the third ask", 11, 10.82,
       [](auto& q, auto&) { q.bidPrice[1] = 0; }, 1, "000001"},
      {"an index with neither takes the previous close", 11, 10,
       [](auto& q, auto&) { q.bidPrice[1] = q.askPrice[2] = 0; }, 1, "000001"},
      {"a lettered code without volume takes the third ask", 11, 10.82,
       [](auto& q, auto&) { q.totalVolume = 0; }, 2, "ABC"},
      {"a lettered code with volume divides", 11, 0.108, {}, 2, "NZ"},
      {"a code past N without volume takes the previous close", 11, 10,
       [](auto& q, auto&) { q.totalVolume = 0; }, 2, "Z01"},
      {"Shenzhen 18 takes the last price", 11, 10.8, {}, 0, "180001"},
      {"Shenzhen 18 without volume too", 11, 10.8, [](auto& q, auto&) { q.totalVolume = 0; }, 0,
       "180001"},
      {"Shenzhen 2 divides", 11, 0.108, {}, 0, "200001"},
      {"Shanghai 2 takes the last price", 11, 10.8, {}, 1, "200001"},
      {"Shanghai 18 divides", 11, 0.108, {}, 1, "180001"},
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Lib().Data().Clear();
    Script(c.market, c.code, c.tweak);
    host::Kernel k;
    Kernel(k, c.market, c.code);
    EXPECT_TRUE(SeriesMatch(Dyna(k, Num(c.n)), std::vector<double>(4, c.expected)));
  }
}

// The first two checks tie each row to its DYNAINFO number. They would also hold if both sides
// wrote nothing, so the last two pin the actual values, 2000 and 3000.
TEST_F(RealtimeQuote, SellAndBuyVolumeAreTheInnerAndOuterFigures) {
  Script(1, "600000");
  host::Kernel k;
  Kernel(k, 1, "600000", Mode::Single);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("SELLVOL"), k, {}).out, Dyna(k, Num(22))));
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("BUYVOL", "2"), k, {}).out, Dyna(k, Num(23))));
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("SELLVOL"), k, {}).out, {2000, 2000, 2000, 2000}));
  EXPECT_TRUE(
      SeriesMatch(CallChecked(Lib().Find("BUYVOL", "2"), k, {}).out, {3000, 3000, 3000, 3000}));
}

TEST_F(RealtimeQuote, NothingWithoutAHostCallback) {
  Script(1, "600000");
  Lib().Register(true, false);
  // Covers single figures, 7 and 25, as well as those built bar by bar, 37 and 60.
  for (double n : {7.0, 25.0, 37.0, 60.0}) {
    host::Kernel k;
    Kernel(k, 1, "600000");
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("DYNAINFO(37)"), k, {Num(n)}).out,
                            {U, U, U, U}))
        << n;
  }
  host::Kernel k;
  Kernel(k, 1, "600000");
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("SELLVOL"), k, {}).out, {U, U, U, U}));
}

// Every area handed to the host is zero when the host gets it, however large the count says it
// is, and a host that fills what the count tells it stays inside the area.
TEST_F(RealtimeQuote, AreasAreZeroedAndAsLargeAsTheirCount) {
  Script(1, "600000");
  // Keyed by request, so a request made by several of the calls below keeps only its latest entry.
  std::map<int16_t, std::pair<int32_t, bool>> seen;  // request -> count, area was zero
  Lib().SetHandler([&](host::Request& r) {
    // Record size for each request expected here. The lookup uses at(), which throws on a request
    // outside this table, so an unforeseen one cannot pass unnoticed.
    const std::map<int16_t, size_t> recordSize = {
        {104, sizeof(QuoteSnapshot)}, {105, sizeof(InstrumentInfo)}, {99, sizeof(OpeningRecord)},
        {130, sizeof(int32_t)},       {304, sizeof(double)}};
    const size_t bytes = recordSize.at(r.request) * static_cast<size_t>(r.count);
    const auto* area = static_cast<const uint8_t*>(r.area);
    // The zero check has to come before the fill, which would destroy the evidence.
    seen[r.request] = {r.count, std::all_of(area, area + bytes, [](uint8_t b) { return b == 0; })};
    // Fill every record the count allows with a pattern, then give the real answer in record 0.
    std::memset(r.area, 0x41, bytes);
    // The real answer goes in last, so the figure is computed from proper data even though the
    // area was just overwritten.
    return Lib().Data().Answer(r);
  });
  // Together these numbers cause all five kinds of request: 7 needs the quote, 11 the instrument
  // record, 15 the opening record, 17 the minutes since the open and 24 the price speed.
  for (double n : {7.0, 11.0, 15.0, 17.0, 24.0}) {
    host::Kernel k;
    Kernel(k, 1, "600000");
    Dyna(k, Num(n));
  }
  // The handler holds a reference to the local map, so it must be removed before the test returns.
  Lib().SetHandler(nullptr);
  // Without this count, a request that was never made would simply be absent from the loop and go
  // unchecked.
  ASSERT_EQ(seen.size(), 5u);
  for (const auto& [request, what] : seen) {
    EXPECT_TRUE(what.second) << "request " << request << " got an area that was not zeroed";
    // The opening request alone asks for many records, 300; the others ask for one.
    EXPECT_EQ(what.first, request == 99 ? 300 : 1) << "request " << request;
  }
}

// A host that answers but fills nothing leaves the zeroed areas: the figures read 0. The first
// call of each pair leaves a full answer on the stack for a careless second call to find.
TEST_F(RealtimeQuote, UnfilledAnswersReadZero) {
  // Each row holds the request to disturb, the number that depends on it, the figure when answered
  // and the figure when left unfilled.
  const std::tuple<int16_t, double, double, double> cases[] = {
      {104, 7, 10.8, 0},   // the quote
      {105, 16, 40, 0},    // the instrument record
      {99, 15, 1250, 0},   // the opening record
      {304, 24, 0.3, 0},   // the price speed
      {130, 17, 5, U},     // minutes since the open: 0 minutes gives no ratio
  };
  Script(1, "600000");
  for (const auto& [request, n, answered, unfilled] : cases) {
    SCOPED_TRACE(request);
    host::Kernel k;
    Kernel(k, 1, "600000");
    Lib().Data().SetFault(request, Fault::None);
    // Besides filling the stack, this proves that the figure is available with this script, so a
    // change in the next call comes from the fault alone.
    EXPECT_TRUE(SeriesMatch(Dyna(k, Num(n)), std::vector<double>(4, answered)));
    // Only this request goes unfilled. The ratio, for example, still gets its quote and its minute
    // volume of 40, so what is tested is the missing minutes and nothing else.
    Lib().Data().SetFault(request, Fault::Unfilled);
    EXPECT_TRUE(SeriesMatch(Dyna(k, Num(n)), std::vector<double>(4, unfilled)));
    // Cleared again so that the next row starts with every request answered.
    Lib().Data().SetFault(request, Fault::None);
  }
}

// Market breadth: the Shenzhen and Shanghai indices' bars matched to the kernel's bars by day.
class MarketBreadth : public RealtimeQuote {
 protected:
  static BarRecord IndexBar(int64_t date, int32_t adv, int32_t dec, double amount) {
    // Builds a timestamp of 15:00:00.000 on the given day, 20240101150000000 for the first. The
    // prices are all 1 since breadth uses only the two counts and the amount.
    BarRecord b = host::MakeBar(date * 1000000000LL + 150000000, 1, 1, 1, 1, 0, amount);
    b.advancing = adv;
    b.declining = dec;
    return b;
  }
  // Has no bar for 3 January, while Shanghai has none for the 2nd. The four days thus cover both
  // indices, Shenzhen alone, Shanghai alone and both again, which a match by position instead of
  // by day would get wrong.
  static void Shenzhen() {
    Lib().Data().At(0, "399001").bars[kPeriodDay] = {IndexBar(20240101, 10, 20, 100),
                                                     IndexBar(20240102, 11, 21, 110),
                                                     IndexBar(20240104, 13, 23, 130)};
  }
  static void Shanghai() {
    Lib().Data().At(1, "000001").bars[kPeriodDay] = {IndexBar(20240101, 1, 5, 1000),
                                                     IndexBar(20240103, 2, 6, 1020),
                                                     IndexBar(20240104, 3, 7, 1030)};
  }
};

// Shenzhen's value is stored and Shanghai's is added on top. For advancing issues the first day
// gives 10 + 1 = 11 and the last 13 + 3 = 16. On a day with Shenzhen alone its 11 stands, and on
// one with neither the slot stays U.
TEST_F(MarketBreadth, BothIndicesOneOrNone) {
  struct BreadthCase {
    const char* what;
    bool shenzhen, shanghai;
    double n;
    std::vector<double> expected;
  };
  // A day only Shanghai has adds to what the output held.
  const BreadthCase cases[] = {
      {"advancing, both", true, true, 60, {11, 11, U + 2, 16}},
      {"declining, both", true, true, 61, {25, 21, U + 6, 30}},
      {"amount, both", true, true, 62, {1100, 110, U + 1020, 1160}},
      {"advancing, Shenzhen only", true, false, 60, {10, 11, U, 13}},
      {"advancing, Shanghai only", false, true, 60, {U + 1, U, U + 2, U + 3}},
      {"advancing, neither", false, false, 60, {U, U, U, U}},
  };
  for (const BreadthCase& c : cases) {
    for (Mode mode : {Mode::Whole, Mode::Single}) {
      SCOPED_TRACE(c.what);
      // Needed for the cases with one index or none, since bars stored by the previous pass would
      // otherwise still be found.
      Lib().Data().Clear();
      Script(1, "600000");
      if (c.shenzhen) Shenzhen();
      if (c.shanghai) Shanghai();
      host::Kernel k;
      Kernel(k, 1, "600000", mode);
      EXPECT_TRUE(SeriesMatch(Dyna(k, Num(c.n)), c.expected));
    }
  }
}

TEST_F(MarketBreadth, AsksBothIndicesInTheKernelsPeriod) {
  Script(1, "600000");
  host::Kernel k;
  Kernel(k, 1, "600000");
  Lib().Log().clear();
  Dyna(k, Num(60));
  // The two index requests come after another one, so the loop starts at entry 1. It also fixes
  // their order, Shenzhen before Shanghai.
  ASSERT_EQ(Lib().Log().size(), 3u);
  const std::pair<const char*, uint16_t> indices[] = {{"399001", 0}, {"000001", 1}};
  for (int i = 0; i < 2; ++i) {
    const host::LoggedRequest& asked = Lib().Log()[1 + i];
    EXPECT_EQ(asked.code, indices[i].first);
    EXPECT_EQ(asked.market, indices[i].second);
    // The kernel's period serves as the request number, and the count equals the kernel's four
    // bars.
    EXPECT_EQ(asked.request, kPeriodDay);
    EXPECT_EQ(asked.count, 4);
    EXPECT_EQ(asked.extraInts, std::vector<int32_t>{1});
  }
}

// An answer claiming more records than asked is cut to the bars there are.
TEST_F(MarketBreadth, OversizedCountsAreCut) {
  Script(1, "600000");
  Shenzhen();
  Shanghai();
  // The fault is set for the period and so affects both indices. The result must equal the
  // undisturbed one for advancing issues, which shows that the surplus count changes nothing.
  Lib().Data().SetFault(kPeriodDay, Fault::CountTooLarge);
  host::Kernel k;
  Kernel(k, 1, "600000");
  EXPECT_TRUE(SeriesMatch(Dyna(k, Num(60)), {11, 11, U + 2, 16}));
}

}  // namespace
}  // namespace qorvex::test
