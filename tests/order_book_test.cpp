// The order book and trade direction from the real-time quote.
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using host::Fault;

// Scripts one instrument whose four ladders occupy separate number ranges, so a result shows both
// which ladder and which level was read: 22 can only be the third ask price, 109 only the tenth
// bid volume.
class OrderBook : public ::testing::Test {
 protected:
  void SetUp() override {
    Lib().Data().Clear();
    Lib().Log().clear();
    QuoteSnapshot q{};
    for (int i = 0; i < 10; ++i) {
      q.askPrice[i] = 20 + i;
      q.askVolume[i] = 200 + i;
      q.bidPrice[i] = 10 + i;
      q.bidVolume[i] = 100 + i;
    }
    // 555 lies outside all four ladders, so a level read by mistake cannot pass for the outer
    // volume.
    q.outerVolume = 555;
    q.tradeDirection = 1;
    Lib().Data().At(1, "600000").quote = q;
  }
  void TearDown() override {
    Lib().Data().Clear();
    Lib().Log().clear();
  }
  // Gives access to the stored snapshot itself, so a test can change what the host will answer
  // after SetUp. It needs the quote that SetUp put there.
  static QuoteSnapshot& Quote() { return *Lib().Data().At(1, "600000").quote; }
};

struct LevelCase {
  const char* row;
  Arg level;
  double expected;
};

TEST_F(OrderBook, LevelsClampToTheTenAndFillEveryBarInEitherMode) {
  // Levels count from 1 and are clamped: 0 and -3 read the first ask, 20, and 12 reads the tenth,
  // 29. NaN also lands on the first. In the series case any later element would ask for level 5
  // and give 24 instead of 21.
  const LevelCase cases[] = {
      {"ASKPRICE", Num(1), 20},
      {"ASKPRICE", Num(0), 20},
      {"ASKPRICE", Num(-3), 20},
      {"ASKPRICE", Num(12), 29},
      {"ASKPRICE", Num(10), 29},
      {"ASKPRICE", Num(2.5), 22},  // 1.5 rounds to even: the third level
      {"ASKPRICE", Num(N), 20},
      {"ASKPRICE", S({2, 5, 5, 5}), 21},  // read at element 0
      {"ASKVOL", Num(3), 202},
      {"BIDPRICE", Num(2), 11},
      {"BIDVOL", Num(10), 109},
  };
  for (const LevelCase& c : cases) {
    for (Mode mode : {Mode::Whole, Mode::Single}) {
      SCOPED_TRACE(testing::Message() << c.row << " expecting " << c.expected
                                      << (mode == Mode::Whole ? " whole" : " single"));
      host::Kernel k;
      MakeKernel(k, 4, mode, 2);
      // The log is shared by all calls, so it is emptied here to make the count below that of this
      // call alone.
      Lib().Log().clear();
      const auto r = CallChecked(Lib().Find(c.row), k, {c.level});
      EXPECT_TRUE(SeriesMatch(r.out, std::vector<double>(4, c.expected)));
      // An assertion that stops the test, because the next line reads entry 0.
      ASSERT_EQ(Lib().Log().size(), 1u);
      const host::LoggedRequest& asked = Lib().Log()[0];
      EXPECT_TRUE(asked.viaKernelCallback);
      EXPECT_EQ(asked.request, 104);
      EXPECT_EQ(asked.count, 1);
      EXPECT_EQ(asked.flag, 1);
      EXPECT_EQ(asked.code, "600000");
    }
  }
}

TEST_F(OrderBook, OuterVolumeIgnoresItsArgument) {
  for (double n : {1.0, 7.0, N}) {
    host::Kernel k;
    MakeKernel(k, 3, Mode::Single, 0);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("BUYVOL", "20"), k, {Num(n)}).out,
                            {555, 555, 555}));
  }
}

// The snapshot is zeroed before the kernel callback, so a failed or unanswered request reads 0.
// The first call leaves a full snapshot on the stack for a careless second one to find.
TEST_F(OrderBook, AFailingOrSilentKernelCallbackGivesZero) {
  for (Fault fault : {Fault::Fail, Fault::Unfilled}) {
    for (const char* row : {"ASKPRICE", "ASKVOL", "BIDPRICE", "BIDVOL"}) {
      SCOPED_TRACE(testing::Message() << row << " fault " << static_cast<int>(fault));
      host::Kernel k;
      MakeKernel(k, 3, Mode::Whole);
      Lib().Data().SetKernelCallbackFault(Fault::None);
      // Shows that the first call really received a filled snapshot; otherwise the zeros expected
      // from the second call would prove nothing.
      EXPECT_NE(CallChecked(Lib().Find(row), k, {Num(2)}).out[0], 0);
      Lib().Data().SetKernelCallbackFault(fault);
      EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(row), k, {Num(2)}).out, {0, 0, 0}));
    }
  }
  // The fault is still Unfilled from the last pass of the loop, so this row too must read a zeroed
  // snapshot and not the scripted 555.
  host::Kernel k;
  MakeKernel(k, 2, Mode::Whole);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("BUYVOL", "20"), k, {Num(1)}).out, {0, 0}));
}

TEST_F(OrderBook, BuyOrderTestsTheTradeDirection) {
  // Only direction 0 counts as a buy order. Every other value tried, negative ones included, gives
  // 0.
  const std::pair<int32_t, double> cases[] = {{0, 1}, {1, 0}, {2, 0}, {-1, 0}};
  for (const auto& [direction, expected] : cases) {
    SCOPED_TRACE(direction);
    Quote().tradeDirection = direction;
    for (Mode mode : {Mode::Whole, Mode::Single}) {
      host::Kernel k;
      MakeKernel(k, 3, mode, 1);
      Lib().Log().clear();
      const auto r = CallChecked(Lib().Find("ISBUYORDER"), k, {});
      EXPECT_TRUE(SeriesMatch(r.out, std::vector<double>(3, expected)));
      ASSERT_EQ(Lib().Log().size(), 1u);
      // Unlike the price levels, this row asks through the registered host callback, though for
      // the same request number.
      EXPECT_FALSE(Lib().Log()[0].viaKernelCallback);
      EXPECT_EQ(Lib().Log()[0].request, 104);
    }
  }
}

TEST_F(OrderBook, BuyOrderWritesNothingWithoutAHostCallback) {
  host::Kernel k;
  MakeKernel(k, 3, Mode::Whole);
  Lib().Register(true, false);
  const auto r = CallChecked(Lib().Find("ISBUYORDER"), k, {});
  // The callback is registered again before the result is judged, so later tests find it in place.
  // U in every slot means the output was left as it was, where a failed kernel callback above
  // yields 0.
  Lib().Register();
  EXPECT_TRUE(SeriesMatch(r.out, {U, U, U}));
}

}  // namespace
}  // namespace qorvex::test
