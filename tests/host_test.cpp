// The reference host's answers to data requests: the layout of every answer, no data, the
// misbehaviour switches and the request log. Requests are made through the host's C callbacks,
// exactly as the library makes them.
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

#include "frame/host_records.h"
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using host::Fault;
using host::RequestKind;

// Areas are filled with this byte before a request, so any byte that still holds it afterwards
// counts as unwritten by the host.
constexpr uint8_t kCanary = 0xEE;

template <typename T>
T At(const uint8_t* area, size_t offset) {
  // Copying the bytes keeps the read legal at any offset. Some answers place doubles off an 8-byte
  // boundary, such as offset 436 in the quote, where a cast pointer would be misaligned.
  T value;
  std::memcpy(&value, area + offset, sizeof value);
  return value;
}
double F64(const uint8_t* a, size_t offset) { return At<double>(a, offset); }
int32_t I32(const uint8_t* a, size_t offset) { return At<int32_t>(a, offset); }
std::string Text(const uint8_t* a, size_t offset, size_t width) {
  // The scan stops at width, so a field with no terminator yields exactly width characters and the
  // read stays inside the field. UnterminatedTextFieldsFillTheirWidth depends on this.
  const char* p = reinterpret_cast<const char*>(a + offset);
  return std::string(p, strnlen(p, width));
}

// The last argument of each bar is what the cases read at offset 32 of a record: 10.5, 11.5 and
// 11.75, all different so that a wrong bar shows.
const std::vector<BarRecord> kDayBars = {host::MakeBar(20240102150000000, 10, 11, 9, 10.5),
                                         host::MakeBar(20240103150000000, 10.5, 12, 10, 11.5),
                                         host::MakeBar(20240104150000000, 11.5, 12, 11, 11.75)};
const std::vector<BarRecord> kMinuteBars = {host::MakeBar(20240104093100000, 3000, 3001, 2999, 3000.5),
                                            host::MakeBar(20240104093200000, 3000, 3002, 2998, 3001.5)};

int32_t kOne = 1;
// Chosen around the capital entries that SetUp dates 20240101 and 20240103: the first date
// precedes both, the second falls under the first entry and the third under the second.
int32_t kDates[] = {20231231, 20240102, 20240105};
int32_t kRpsExtra[] = {4, 0, 3};
double kSmoothing[] = {5, 5, 5, 5, 5};

// One request as the library makes it, and what the answer must hold.
struct RequestCase {
  const char* what;
  int16_t request;
  uint16_t market;
  const char* code;
  int32_t count;
  void* extra;
  size_t areaSize;  // the library's area
  size_t limit;     // bytes the host may write; the rest of the area must stay as it was
  // The expected return value, which need not match count or the entries written: request 110 with
  // count 1 writes one name and returns 3.
  int32_t result;
  RequestKind kind;
  // Receives the start of the area after the call. It looks at content; writes beyond limit are
  // caught separately by TailUnchanged.
  std::function<void(const uint8_t*)> check;
  const char* text = nullptr;  // the area's initial text (request 167)
};

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. Order matters, because CaseOf picks the first entry with a given request code.
const std::vector<RequestCase>& Cases() {
  using K = RequestKind;
  constexpr size_t kBar = sizeof(BarRecord);
  static const std::vector<RequestCase> cases = {
      {"K-line: the latest bars that fit, oldest first", kPeriodDay, 1, "600000", 2, &kOne,
       3 * kBar, 2 * kBar, 2, K::KLine,
       [](const uint8_t* a) {
         // Two of the three scripted bars are asked for, so the answer starts at the second bar
         // and the third follows one record later with its close of 11.75.
         EXPECT_EQ(At<int64_t>(a, 0), kDayBars[1].dateTime);
         EXPECT_EQ(F64(a, kBar + 32), 11.75);
       }},
      {"K-line: all bars when the count allows", kPeriodDay, 1, "600000", 5, &kOne, 5 * kBar,
       5 * kBar, 3, K::KLine, [](const uint8_t* a) { EXPECT_EQ(F64(a, 32), 10.5); }},
      {"21 with an extra pointer is a K-line request", 21, 1, "000001", 4, &kOne, 4 * kBar,
       4 * kBar, 2, K::KLine, [](const uint8_t* a) { EXPECT_EQ(F64(a, kBar + 32), 3001.5); }},
      {"21 without extra for bars and no minute averages is a K-line request", 21, 7, "XBSI", 2,
       nullptr, 2 * kBar, 2 * kBar, 2, K::KLine,
       [](const uint8_t* a) { EXPECT_EQ(F64(a, 32), 3000.5); }},
      {"21 without extra: minute averages at offset 16", 21, 1, "600000", 1500, nullptr,
       1500 * 56, 1500 * 56, 3, K::MinuteAverage,
       [](const uint8_t* a) {
         EXPECT_EQ(F64(a, 16), 10.1);
         EXPECT_EQ(F64(a, 56 + 16), 10.2);
         EXPECT_EQ(F64(a, 112 + 16), 10.3);
         // Three records of 56 bytes end at 168. This case's limit equals its area size, so the
         // tail check compares nothing here, and this line is what shows that the host stopped
         // after the third record.
         EXPECT_EQ(a[168], kCanary);
       }},
      {"98: industry index bars", 98, 1, "600000", 1, nullptr, 2 * kBar, kBar, 1,
       K::IndustryIndexBars, [](const uint8_t* a) { EXPECT_EQ(F64(a, 32), 1501); }},
      {"99: one opening record whatever the count", 99, 1, "600000", 300, nullptr, 40, 40, 1,
       K::Opening, [](const uint8_t* a) { EXPECT_EQ(F64(a, 24), 1234.5); }},
      {"103: the capital in force at each date; none before the first", 103, 1, "600000", 3,
       kDates, 48, 48, 2, K::ShareCapital,
       [](const uint8_t* a) {
         // Each date owns a 16-byte slot. 20231231 has no capital in force, so slot 0 keeps its
         // canary while the later dates stay in slots 1 and 2 instead of moving up; the result
         // counts the two filled slots.
         for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], kCanary);
         EXPECT_EQ(F64(a, 16), 1e9);
         EXPECT_EQ(F64(a, 24), 5e8);
         EXPECT_EQ(F64(a, 40), 6e8);
       }},
      {"104: quote snapshot", 104, 1, "600000", 1, nullptr, 480, 480, 1, K::Quote,
       [](const uint8_t* a) {
         EXPECT_EQ(F64(a, 40), 10.5);
         EXPECT_EQ(I32(a, 96), 1);
         EXPECT_EQ(F64(a, 112), 10.4);
         // The tick count is stored as a double even though the test sets it to a whole number.
         EXPECT_EQ(F64(a, 436), 77);
       }},
      {"105: instrument facts", 105, 1, "600000", 1, nullptr, 416, 416, 1, K::InstrumentFacts,
       [](const uint8_t* a) {
         EXPECT_EQ(Text(a, 0, 32), "浦发银行");
         EXPECT_EQ(I32(a, 32), 100);
         EXPECT_EQ(F64(a, 376), 1.5);
       }},
      {"108: region block", 108, 1, "600000", 1, nullptr, 96, 96, 1, K::RegionBlock,
       [](const uint8_t* a) { EXPECT_EQ(Text(a, 0, 44), "上海"); }},
      {"109: industry block with its index", 109, 1, "600000", 1, nullptr, 96, 96, 1,
       K::IndustryBlock,
       [](const uint8_t* a) {
         EXPECT_EQ(Text(a, 0, 44), "银行");
         // The 96 bytes divide into a 44-byte name, this one signed byte and a 51-byte index code
         // starting at offset 45.
         EXPECT_EQ(static_cast<int8_t>(a[44]), 1);
         EXPECT_EQ(Text(a, 45, 51), "880001");
       }},
      {"110 count 1: the first name and the number of blocks", 110, 1, "600000", 1, nullptr, 96,
       88, 3, K::BlockList, [](const uint8_t* a) { EXPECT_EQ(Text(a, 0, 88), "A"); }},
      {"110 count 2: only two entries fit", 110, 1, "600000", 2, nullptr, 3 * 88, 2 * 88, 3,
       K::BlockList,
       [](const uint8_t* a) {
         // Entries are 88 bytes apart. The scripted list has three names, so the return value is 3
         // although two are written.
         EXPECT_EQ(Text(a, 0, 88), "A");
         EXPECT_EQ(Text(a, 88, 88), "B");
       }},
      {"111: a one-block list", 111, 1, "600000", 1, nullptr, 96, 88, 1, K::BlockList,
       [](const uint8_t* a) { EXPECT_EQ(Text(a, 0, 88), "Solo"); }},
      {"116: the host series from bar 0", 116, 1, "600000", 2, nullptr, 3 * 8, 2 * 8, 2,
       K::HostSeries,
       [](const uint8_t* a) {
         // Unlike the K-line answers, which keep the latest bars, a short count here keeps the
         // start of the series: 0.01 and 0.02 out of three values.
         EXPECT_EQ(F64(a, 0), 0.01);
         EXPECT_EQ(F64(a, 8), 0.02);
       }},
      {"130: minutes since the open", 130, 1, "600000", 1, nullptr, 4, 4, 1,
       K::MinutesSinceOpen, [](const uint8_t* a) { EXPECT_EQ(I32(a, 0), 95); }},
      {"167: member count of the named block; the name is not written", 167, 1, "600000", 0,
       nullptr, 16, 0, 42, K::BlockMemberCount, [](const uint8_t*) {}, "银行"},
      {"304: price speed", 304, 1, "600000", 1, nullptr, 8, 8, 1, K::PriceSpeed,
       [](const uint8_t* a) { EXPECT_EQ(F64(a, 0), 0.25); }},
      {"310: the latest relative-strength rows", 310, 1, "600000", 2, kRpsExtra, 3 * 168,
       2 * 168, 2, K::RpsTable,
       [](const uint8_t* a) {
         EXPECT_EQ(At<uint64_t>(a, 0), 20240103150000000u);
         // A row is an 8-byte time and 20 doubles, 168 bytes. The second of the two latest rows
         // has d = 2 in SetUp, so its value at index 3 is 1000 * 2 + 3 = 2003.
         EXPECT_EQ(F64(a, 168 + 8 + 3 * 8), 2003);
       }},
      {"311: smoothed strength per date", 311, 1, "600000", 5, kSmoothing, 5 * 12, 5 * 12, 2,
       K::RpsAverage,
       [](const uint8_t* a) {
         EXPECT_EQ(I32(a, 0), 20240103);
         // Rows are 12 bytes, a 4-byte date directly followed by a double, so the second row's
         // value sits at 12 + 4.
         EXPECT_EQ(F64(a, 12 + 4), 88.5);
       }},
      {"312: breadth counts", 312, 1, "600000", 1, nullptr, 2 * 72, 72, 1, K::BreadthTable,
       [](const uint8_t* a) { EXPECT_EQ(I32(a, 8 + 3 * 4), 33); }},
      {"a period nobody scripted", kPeriodWeek, 1, "600000", 3, &kOne, 3 * kBar, 3 * kBar, 0,
       K::KLine, [](const uint8_t*) {}},
      {"an unknown request code", 77, 1, "600000", 3, nullptr, 64, 0, 0, K::Unknown,
       [](const uint8_t*) {}},
      {"an unknown block", 167, 1, "600000", 0, nullptr, 16, 0, 0, K::BlockMemberCount,
       [](const uint8_t*) {}, "nosuch"},
  };
  return cases;
}

// Several codes occur more than once and the first entry wins: 167 gives the block with 42
// members, not the unknown one. A code without a case throws, which fails the test instead of
// comparing against nothing.
const RequestCase& CaseOf(int request) {
  for (const RequestCase& c : Cases()) {
    if (c.request == request) return c;
  }
  throw std::out_of_range("no case for the request");
}

class HostModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log belongs to the shared host, so it is emptied here for tests that index it from 0 or
    // check its size.
    Lib().Log().clear();
    host::MarketData& data = Lib().Data();
    data.Clear();
    // This reference is last used before At creates the other two instruments below, so nothing
    // here depends on it surviving an insertion.
    host::Instrument& s = data.At(1, "600000");
    s.bars[kPeriodDay] = kDayBars;
    QuoteSnapshot quote{};
    quote.lastPrice = 10.5;
    quote.tradeDirection = 1;
    quote.bidPrice[0] = 10.4;
    quote.tickCount = 77;
    s.quote = quote;
    s.info = host::MakeInstrumentInfo("浦发银行", 100);
    s.info->earningsPerShare = 1.5;
    s.openingValue = 1234.5;
    s.shareCapital[20240101] = {1e9, 5e8};
    s.shareCapital[20240103] = {1e9, 6e8};
    s.minuteAverages = {10.1, 10.2, 10.3};
    s.hostSeries[116] = {0.01, 0.02, 0.03};
    s.minutesSinceOpen = 95;
    s.priceSpeed = 0.25;
    s.industryIndexBars = {host::MakeBar(20240103150000000, 1, 1, 1, 1500),
                           host::MakeBar(20240104150000000, 1, 1, 1, 1501)};
    for (int d = 0; d < 3; ++d) {
      RpsRecord rps{};
      // The cast comes before the multiplication because the product does not fit a 32-bit int.
      // For d = 0 the result is 20240102150000000, the same digits as the day bars use.
      rps.dateTime = static_cast<uint64_t>(20240102 + d) * 1000000000 + 150000000;
      // Each value encodes its row and column, so a misplaced read is recognisable from the number
      // alone.
      for (int c = 0; c < 20; ++c) rps.values[c] = 1000 * d + c;
      s.rps.push_back(rps);
      BreadthRecord breadth{};
      breadth.dateTime = rps.dateTime;
      // The latest row, d = 2, holds 33, which is what the breadth case expects when it asks for
      // one row.
      breadth.counts[3] = 31 + d;
      s.breadth.push_back(breadth);
    }
    s.rpsAverages = {{20240103, 87.5}, {20240104, 88.5}};
    s.regionBlock = host::MakeBlock("上海");
    s.industryBlock = host::MakeBlock("银行", 1, "880001");
    s.blockLists[110] = {"A", "B", "C"};
    s.blockLists[111] = {"Solo"};
    data.At(1, "000001").bars[kPeriodRealTime] = kMinuteBars;
    data.At(7, "XBSI").bars[kPeriodRealTime] = kMinuteBars;
    data.SetBlockMembers("银行", 42);
  }
  // SetUp does not reset the handler, so a handler installed by one test has to be removed here or
  // it would answer the next test's requests.
  void TearDown() override {
    Lib().Data().Clear();
    Lib().SetHandler(nullptr);
    Lib().Log().clear();
  }

  // The case's area as the library hands it over: canary bytes, or the block name.
  static std::vector<uint8_t> Area(const RequestCase& c) {
    std::vector<uint8_t> area(c.areaSize, kCanary);
    // The terminator is copied too, and the bytes after it stay canary. Text plus terminator must
    // fit in areaSize.
    if (c.text != nullptr) std::memcpy(area.data(), c.text, std::strlen(c.text) + 1);
    return area;
  }
  static int32_t Ask(const RequestCase& c, std::vector<uint8_t>& area, bool viaKernel = false) {
    auto callback = viaKernel ? &host::KernelCallback : &host::HostCallbackEntry;
    // The kernel route also passes 1 as the flag, where the plain route passes 0;
    // LogRecordsWhatWasAsked looks for that 1.
    return callback(c.code, c.market, c.request, area.data(), c.count, 0, 0, viaKernel ? 1 : 0,
                    c.extra);
  }
  static bool TailUnchanged(const RequestCase& c, const std::vector<uint8_t>& area) {
    const auto before = Area(c);
    // Compares with a freshly built area from limit onwards. A limit of 0 checks the whole area,
    // block name included, and a limit equal to areaSize passes trivially. The limit must not
    // exceed areaSize.
    return std::equal(area.begin() + c.limit, area.end(), before.begin() + c.limit);
  }
};

TEST_F(HostModel, AnswersEachRequestInItsLayout) {
  for (const RequestCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    auto area = Area(c);
    EXPECT_EQ(Ask(c, area), c.result);
    c.check(area.data());
    EXPECT_TRUE(TailUnchanged(c, area)) << "wrote past the bytes the request allows";
    // Stops the test here, since back() on an empty log is undefined.
    ASSERT_FALSE(Lib().Log().empty());
    EXPECT_EQ(Lib().Log().back().kind, c.kind);
    // The logged size is the host's own figure for the writable bytes, so it is compared with
    // limit and not with the size of the vector, which is often larger.
    EXPECT_EQ(Lib().Log().back().areaSize, c.limit);
  }
}

TEST_F(HostModel, NoDataReturnsZeroAndLeavesTheAreaUnchanged) {
  Lib().Data().Clear();
  for (const RequestCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    auto area = Area(c);
    EXPECT_EQ(Ask(c, area), 0);
    // Comparing the whole area also shows that the block name in the 167 cases survives.
    EXPECT_EQ(area, Area(c));
  }
}

TEST_F(HostModel, FaultsChangeTheAnswerButNeverWritePastTheArea) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  for (const RequestCase& c : Cases()) {
    // Cases that normally return 0 have no answer for a fault to distort.
    if (c.result <= 0) continue;
    SCOPED_TRACE(c.what);
    auto normal = Area(c);
    // Taken before any fault is set, as the reference for faults that alter the count but still
    // fill the area.
    Ask(c, normal);
    struct Expectation {
      Fault fault;
      int32_t result;
      bool filled;
    };
    // The faulty counts follow the requested count, not the normal result: request 99 asks for 300
    // and normally returns 1, but CountTooLarge gives 300 + kExcessCount. Unfilled reports at
    // least 1, which matters for 167 with its count of 0.
    const Expectation expectations[] = {
        {Fault::CountTooLarge, c.count + host::kExcessCount, true},
        {Fault::NegativeCount, kMin, true},
        {Fault::Unfilled, std::max(c.count, 1), false},
        {Fault::Fail, -1, false},
    };
    for (const Expectation& e : expectations) {
      SCOPED_TRACE(static_cast<int>(e.fault));
      Lib().Data().SetFault(c.request, e.fault);
      auto area = Area(c);
      EXPECT_EQ(Ask(c, area), e.result);
      EXPECT_EQ(area, e.filled ? normal : Area(c));
      // Faults are set per request code and several cases share one, so a fault left on would
      // spoil the reference answer of the next case with that code.
      Lib().Data().SetFault(c.request, Fault::None);
    }
  }
}

TEST_F(HostModel, UnterminatedTextFieldsFillTheirWidth) {
  struct TextField {
    int16_t request;
    int32_t count;
    size_t areaSize, offset, width;
  };
  // The last 110 entry starts at 176 = 2 * 88 and ends exactly at the area's end, as does the
  // index code of 109 at 45 + 51 = 96, so a terminator added after either would land outside.
  const TextField fields[] = {
      {105, 1, 416, 0, 32}, {108, 1, 96, 0, 44},  {109, 1, 96, 0, 44},
      {109, 1, 96, 45, 51}, {110, 3, 3 * 88, 0, 88}, {110, 3, 3 * 88, 176, 88},
  };
  for (const TextField& f : fields) {
    SCOPED_TRACE(testing::Message() << f.request << " at " << f.offset);
    Lib().Data().SetFault(f.request, Fault::Unterminated);
    // Zero fill instead of canary bytes: a byte the host skips then reads as a terminator and
    // shortens the text. The 8 spare bytes keep a small overrun inside the vector.
    std::vector<uint8_t> area(f.areaSize + 8, 0);
    EXPECT_GT(host::HostCallbackEntry("600000", 1, f.request, area.data(), f.count, 0, 0, 0,
                                      nullptr),
              0);
    EXPECT_EQ(Text(area.data(), f.offset, f.width).size(), f.width) << "a terminator was written";
    EXPECT_EQ(area[f.areaSize], 0) << "wrote past the area";
  }
}

TEST_F(HostModel, KernelCallbackFaultsOnlyTheKernelRoute) {
  const RequestCase& quote = CaseOf(104);
  Lib().Data().SetKernelCallbackFault(Fault::Fail);
  auto area = Area(quote);
  // The kernel route goes first, while the area is untouched; the same area then serves the plain
  // route, which must still fill it.
  EXPECT_EQ(Ask(quote, area, true), -1);
  EXPECT_EQ(area, Area(quote));
  EXPECT_EQ(Ask(quote, area, false), 1);
  EXPECT_EQ(F64(area.data(), 40), 10.5);
}

TEST_F(HostModel, LogRecordsWhatWasAsked) {
  // The order fixes the log positions checked below, with the quote request last at index 5. The
  // braces around kPeriodDay give the list a single element type, int.
  for (int request : {int{kPeriodDay}, 103, 167, 310, 311}) {
    auto area = Area(CaseOf(request));
    Ask(CaseOf(request), area);
  }
  auto quoteArea = Area(CaseOf(104));
  Ask(CaseOf(104), quoteArea, true);

  const host::RequestLog& log = Lib().Log();
  // The entries are indexed from here on, so a wrong size has to end the test.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].code, "600000");
  EXPECT_EQ(log[0].market, 1);
  EXPECT_EQ(log[0].request, kPeriodDay);
  EXPECT_EQ(log[0].count, 2);
  EXPECT_TRUE(log[0].extraGiven);
  EXPECT_EQ(log[0].extraInts, std::vector<int32_t>{1});
  EXPECT_EQ(log[0].result, 2);
  EXPECT_EQ(log[1].extraInts, std::vector<int32_t>(std::begin(kDates), std::end(kDates)));
  EXPECT_EQ(log[2].text, "银行");
  EXPECT_EQ(log[2].result, 42);
  // Three integers are logged although this request's count is 2, so the length of the extra data
  // does not follow count here.
  EXPECT_EQ(log[3].extraInts, std::vector<int32_t>(std::begin(kRpsExtra), std::end(kRpsExtra)));
  EXPECT_EQ(log[4].extraDoubles,
            std::vector<double>(std::begin(kSmoothing), std::end(kSmoothing)));
  EXPECT_FALSE(log[1].viaKernelCallback);
  EXPECT_TRUE(log[5].viaKernelCallback);
  EXPECT_EQ(log[5].flag, 1);
  EXPECT_FALSE(log[5].extraGiven);
}

TEST_F(HostModel, HandlerReplacesTheModelAndIsStillLogged) {
  // Doubling the count of 2 gives 4, which the model's own answer of 2 cannot be mistaken for. The
  // handler writes nothing, so the area must keep its canary bytes.
  Lib().SetHandler([](host::Request& r) { return r.count * 2; });
  const RequestCase& bars = CaseOf(kPeriodDay);
  auto area = Area(bars);
  EXPECT_EQ(Ask(bars, area), 4);
  EXPECT_EQ(area, Area(bars));
  ASSERT_EQ(Lib().Log().size(), 1u);
  EXPECT_EQ(Lib().Log()[0].result, 4);
  // The request is still classified when a handler supplies the answer.
  EXPECT_EQ(Lib().Log()[0].kind, RequestKind::KLine);
}

}  // namespace
}  // namespace qorvex::test
