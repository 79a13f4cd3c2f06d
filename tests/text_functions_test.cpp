// Text and block functions: the instrument's texts and blocks from the host, pattern tests, block
// counts, the industry ratios, and text work on formula texts.
#include <cstring>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using host::Fault;

constexpr uint16_t kMarket = 1;
constexpr const char* kCode = "600000";
const std::string kUnwritten(host::kTextSize, '\x7f');  // a text output the routine left alone

// Each test scripts the host afresh.
class Text : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override {
    Clear();
    Lib().SetHandler(nullptr);
    Lib().RawRegister()(nullptr, &host::HostCallbackEntry);
  }
  static void Clear() {
    Lib().Data().Clear();
    Lib().Log().clear();
  }
  static host::Instrument& Own() { return Lib().Data().At(kMarket, kCode); }
  static void WithoutHostCallback() { Lib().RawRegister()(nullptr, nullptr); }
};

// A text row called on a kernel of `bars` bars for the instrument (market 1, `code`); the text
// it wrote up to its terminator, or kUnwritten.
struct TextCase {
  const char* name;
  std::vector<Arg> args;
  std::string expected;
  std::string code = kCode;
  int bars = 3;
};

void RunTextCases(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " expecting '" + c.expected + "'");
    host::Kernel k;
    MakeKernel(k, 3, Mode::Whole).SetBarCount(c.bars).SetInstrument(kMarket, c.code);
    const host::CallResult r = CallChecked(Lib().Find(c.name), k, c.args);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.textTerminated, c.expected != kUnwritten);
  }
}

Arg T(std::string s) { return Arg::Text(std::move(s)); }

std::string Repeat(const std::string& s, int times) {
  std::string r;
  for (int i = 0; i < times; ++i) r += s;
  return r;
}

// ---- Text work on formula texts ----

TEST_F(Text, ComparisonsAndSearchesWriteByMode) {
  RunCases({
      {"STRCMP", {T("abc"), T("abc")}, Mode::Whole, 0, {1, 1, 1}},
      {"STRCMP", {T("abc"), T("ABC")}, Mode::Whole, 0, {0, 0, 0}},  // case-sensitive
      {"STRCMP", {T("ab"), T("abc")}, Mode::Single, 1, {U, 0, U}},
      {"STRCMP", {T(""), T("")}, Mode::Single, 2, {U, U, 1}},
      {"STRCMP", {T("a"), T("a")}, Mode::Single, 3, {U, U, U}},  // no such bar
      {"FINDSTR", {T("上海A股"), T("A股")}, Mode::Whole, 0, {1, 1}},
      {"FINDSTR", {T("abc"), T("")}, Mode::Whole, 0, {1, 1}},  // an empty pattern is found
      {"FINDSTR", {T(""), T("")}, Mode::Single, 0, {1, U}},
      {"FINDSTR", {T("abc"), T("abcd")}, Mode::Whole, 0, {0, 0}},
      {"FINDSTR", {T("abc"), T("C")}, Mode::Single, 1, {U, 0}},
      {"STR2CON", {T("2365.02")}, Mode::Whole, 0, {2365, 2365}},
      {"STR2CON", {T("-12abc")}, Mode::Single, 1, {U, -12}},
      {"STR2CON", {T("abc")}, Mode::Whole, 0, {0}},
      {"STR2CON", {T(" \t+7")}, Mode::Whole, 0, {7}},
      {"STR2CON", {T("99999999999")}, Mode::Whole, 0, {2147483647}},  // saturates
      {"STR2CON", {T("-99999999999")}, Mode::Whole, 0, {-2147483648.0}},
      // A text argument that was not given writes nothing.
      {"STRCMP", {T("a"), Arg::None()}, Mode::Whole, 0, {U, U}},
      {"STR2CON", {Arg::None()}, Mode::Whole, 0, {U}},
  });
}

TEST_F(Text, JoiningIsCutTo255Bytes) {
  const std::string a200(200, 'a'), b200(200, 'b'), c256(256, 'c');
  RunTextCases({
      {"STRSPACE", {T("ab")}, "ab "},
      {"STRSPACE", {T("")}, " "},
      {"STRSPACE", {T(std::string(255, 'a'))}, std::string(255, 'a')},  // the space is cut
      {"VARCAT", {T("ab"), T("cd")}, "abcd"},
      {"STRCAT", {T("%s%n"), T("%x")}, "%s%n%x"},  // copied, never a format
      {"STRCAT", {T(a200), T(b200)}, a200 + std::string(55, 'b')},
      {"VARCAT", {T(c256), T("d")}, std::string(255, 'c')},  // an unterminated 256-byte text
      {"STRCAT", {T("上海"), T("")}, "上海"},
      {"STRCAT", {T("x"), T("y")}, "xy", kCode, 0},  // texts need no bars
      {"VARCAT", {Arg::None(), T("y")}, kUnwritten},
  });
}

TEST_F(Text, NumbersInFixedNotation) {
  const std::vector<double> closes = {1, 2, 3.14159};
  const std::string thirtyZeros(30, '0');
  RunTextCases({
      {"VAR2STR", {S(closes), Num(2)}, "3.14"},
      {"VAR2STR", {S(closes), Num(2.9)}, "3.14"},  // truncated
      {"VAR2STR", {S(closes), Num(0)}, "3"},
      {"VAR2STR", {S(closes), Num(-4)}, "3"},  // below 0 acts as 0
      {"VAR2STR", {S(closes), Num(N)}, "3"},
      {"VAR2STR", {S({1, 2, -0.5}), Num(1e9)}, "-0.5" + std::string(29, '0')},  // above 30: 30
      {"NUMTOSTR", {Num(0.12345), Num(2)}, "0.12"},
      {"NUMTOSTR", {S({1.25, 7, 7}), Num(2.5)}, "1.25"},  // the count rounds half to even
      {"NUMTOSTR", {Num(1.25), Num(3.5)}, "1.2500"},
      {"NUMTOSTR", {Num(1.25), Num(-Inf)}, "1"},
      {"NUMTOSTR", {Num(1), Num(Inf)}, "1." + thirtyZeros},
      {"CON2STR", {S({5, 6, 7.126}), Num(2)}, "7.13"},
      {"CON2STR", {S({5, 6, N}), Num(2)}, "0.00"},  // a last value that is not valid prints 0
      {"CON2STR", {S({5, 6, Inf}), Num(1)}, "0.0"},
      // Nothing to read with no bars.
      {"VAR2STR", {S(closes), Num(2)}, kUnwritten, kCode, 0},
      {"NUMTOSTR", {Num(1), Num(2)}, kUnwritten, kCode, -2},
  });
}

// NUMTOSTR and CON2STR read their decimal count at the current bar, VAR2STR at the first.
TEST_F(Text, DecimalCountIsReadAtItsOwnBar) {
  host::Kernel k;
  MakeKernel(k, 3, Mode::Whole, 1);
  EXPECT_EQ(CallChecked(Lib().Find("NUMTOSTR"), k, {Num(2.5), S({0, 3, 0})}).text, "2.500");
  EXPECT_EQ(CallChecked(Lib().Find("CON2STR"), k, {S({1, 1, 9}), S({0, 1, 0})}).text, "9.0");
  EXPECT_EQ(CallChecked(Lib().Find("VAR2STR"), k, {S({1, 1, 9}), S({1, 3, 5})}).text, "9.0");
  k.SetCurrentIndex(3);  // no such bar: no count to read
  EXPECT_EQ(CallChecked(Lib().Find("CON2STR"), k, {S({1, 1, 9}), S({0, 1, 0})}).text, kUnwritten);
}

TEST_F(Text, HugeValuesAreCutTo255Bytes) {
  host::Kernel k;
  MakeKernel(k, 2, Mode::Whole);
  const auto r = CallChecked(Lib().Find("VAR2STR"), k, {S({1, 1e300}), Num(30)});
  EXPECT_EQ(r.text.size(), 255u);
  EXPECT_TRUE(r.text.starts_with("10000000000000000525"));
}

// ---- The instrument's texts ----

TEST_F(Text, InstrumentTextsAreCopiedUnchanged) {
  Own().info = host::MakeInstrumentInfo("*ST 海马");
  Own().industryBlock = host::MakeBlock("银行", 1, "880001");
  Own().regionBlock = host::MakeBlock("上海");
  Lib().Data().At(kMarket, "60%s%n").info = host::MakeInstrumentInfo("%s%n%s");
  RunTextCases({
      {"CODE", {}, "600000"},
      {"CODE", {}, "60%s%n", "60%s%n"},
      {"CODE", {}, std::string(31, '7'), std::string(31, '7')},
      {"CODE", {}, "600000", kCode, 0},
      {"STKNAME", {}, "*ST 海马"},
      {"STKNAME", {}, "%s%n%s", "60%s%n"},
      {"STKNAME", {}, "", "600001"},  // unanswered: the zeroed record gives empty text
      {"HYBLOCK", {}, "银行"},
      {"DYBLOCK", {}, "上海"},
      {"DYBLOCK", {}, "", "600001"},
  });
}

TEST_F(Text, UnterminatedNamesAreReadWithinTheirFields) {
  Own().info = host::MakeInstrumentInfo("AB");
  Own().regionBlock = host::MakeBlock("CD");
  Own().industryBlock = host::MakeBlock("EF", 1, "880001");
  Own().blockLists[110] = {"GH", "IJ"};
  for (int16_t request : {105, 108, 109, 110}) Lib().Data().SetFault(request, Fault::Unterminated);
  // The host pads every text field to its width with X and writes no terminator.
  RunTextCases({
      {"STKNAME", {}, "AB" + std::string(30, 'X')},
      {"DYBLOCK", {}, "CD" + std::string(42, 'X')},  // the zero market byte ends it
      // A nonzero market byte joins the name to the index code: the whole record is the name.
      {"HYBLOCK", {}, "EF" + std::string(42, 'X') + "\x01" + "880001" + std::string(45, 'X')},
      {"GNBLOCK", {}, "GH" + std::string(85, 'X') + " IJ" + std::string(85, 'X')},
  });
  // A block's index code never runs past its field.
  host::Kernel k;
  MakeKernel(k, 40, Mode::Whole);
  const auto r = CallChecked(Lib().Find("HYZSCODE"), k, {});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.out.data())), "880001" + std::string(45, 'X'));
  // Nor does the kernel's own code.
  std::memset(k->code, 'Z', sizeof k->code);
  EXPECT_EQ(CallChecked(Lib().Find("CODE"), k, {}).text, std::string(32, 'Z'));
}

TEST_F(Text, UnfilledAreasGiveEmptyText) {
  Own().info = host::MakeInstrumentInfo("AB");
  Own().industryBlock = host::MakeBlock("EF", 1, "880001");
  Own().blockLists[110] = {"GH"};
  for (int16_t request : {105, 109, 110}) Lib().Data().SetFault(request, Fault::Unfilled);
  RunTextCases({{"STKNAME", {}, ""}, {"HYBLOCK", {}, ""}, {"GNBLOCK", {}, ""}});
}

TEST_F(Text, BlockListsAreNamesSeparatedBySpaces) {
  Own().blockLists[110] = {"A", "B", "C"};
  Own().blockLists[111] = {"自选一"};
  Own().blockLists[112] = std::vector<std::string>(20, std::string(20, 'z'));
  Lib().Data().At(kMarket, "600001").blockLists[110] = {"", "B"};
  RunTextCases({
      {"GNBLOCK", {}, "A B C"},
      {"ZDBLOCK", {}, "自选一"},
      {"ZHBLOCK", {}, Repeat(std::string(20, 'z') + ' ', 12) + "zzz"},  // 255 bytes
      {"GNBLOCK", {}, "B", "600001"},  // an empty name adds no separator
      {"GNBLOCK", {}, "", "600002"},
      {"GNBLOCK", {}, "A B C", kCode, 0},
  });
}

TEST_F(Text, BlockListTextsStayWithinTheCountOffered) {
  Own().blockLists[110] = {"A", "B", "C"};
  // A host that claims far more blocks than it has: it is offered at most 4096 entries, told
  // so, and writes as many as it is told.
  Lib().SetHandler([](host::Request& r) -> int32_t {
    if (r.count > 0) std::memset(r.area, 'n', static_cast<size_t>(r.count) * sizeof(BlockListEntry) - 1);
    return 1 << 30;
  });
  host::Kernel k;
  MakeKernel(k, 3, Mode::Whole);
  const auto r = CallChecked(Lib().Find("GNBLOCK"), k, {});
  ASSERT_EQ(Lib().Log().size(), 2u);
  EXPECT_EQ(Lib().Log()[0].count, 1);
  EXPECT_EQ(Lib().Log()[1].count, 4096);
  EXPECT_EQ(r.text, std::string(87, 'n') + ' ' + std::string(87, 'n') + ' ' + std::string(79, 'n'));
  // A negative count is none: the first area's text stands alone.
  Lib().SetHandler(nullptr);
  Lib().Data().SetFault(110, Fault::NegativeCount);
  RunTextCases({{"GNBLOCK", {}, "A"}});
}

TEST_F(Text, BlockCountsWriteByMode) {
  Own().blockLists[110] = {"A", "B", "C"};
  Own().blockLists[111] = {"A"};
  RunCases({
      {"GNBLOCKNUM", {}, Mode::Whole, 0, {3, 3, 3}},
      {"GNBLOCKNUM", {}, Mode::Single, 1, {U, 3, U}},
      {"ZDBLOCKNUM", {}, Mode::Whole, 0, {1, 1}},
      {"ZHBLOCKNUM", {}, Mode::Whole, 0, {0, 0}},  // no such list
  });
  Lib().Data().SetFault(110, Fault::NegativeCount);
  RunCases({{"GNBLOCKNUM", {}, Mode::Whole, 0, {0, 0}}});
}

TEST_F(Text, BlockSetNumAsksWithTheNameAndWritesEveryBar) {
  Lib().Data().SetBlockMembers("银行", 42);
  RunCases({
      {"BLOCKSETNUM", {T("银行")}, Mode::Single, 1, {42, 42, 42}},
      {"BLOCKSETNUM", {T("银行")}, Mode::Whole, 0, {42, 42}},
      {"BLOCKSETNUM", {T("其他")}, Mode::Whole, 0, {0}},
  });
  ASSERT_FALSE(Lib().Log().empty());
  EXPECT_EQ(Lib().Log()[0].request, 167);
  EXPECT_EQ(Lib().Log()[0].count, 0);
  EXPECT_EQ(Lib().Log()[0].text, "银行");
}

TEST_F(Text, IndexCodeFitsTheSeriesArea) {
  Own().industryBlock = host::MakeBlock("银行", 1, "8800012345");
  struct CodeCase {
    int bars;
    std::string text;  // what the area's bytes read as text
  };
  for (const CodeCase& c : {CodeCase{1, "8800012"}, CodeCase{2, "8800012345"}, CodeCase{40, "8800012345"}}) {
    SCOPED_TRACE(c.bars);
    host::Kernel k;
    MakeKernel(k, static_cast<size_t>(c.bars), Mode::Single, 0);
    const auto r = CallChecked(Lib().Find("HYZSCODE"), k, {});
    std::vector<char> bytes(r.out.size() * sizeof(double));
    std::memcpy(bytes.data(), r.out.data(), bytes.size());
    EXPECT_EQ(std::string(bytes.data()), c.text);
    // Past the terminator the area keeps what it held.
    const size_t after = c.text.size() + 1;
    const size_t firstUntouchedBar = (after + sizeof(double) - 1) / sizeof(double);
    for (size_t i = firstUntouchedBar; i < r.out.size(); ++i) EXPECT_TRUE(host::SameBits(r.out[i], U));
  }
  Lib().Log().clear();
  host::Kernel empty;
  MakeKernel(empty, 0, Mode::Whole);
  CallChecked(Lib().Find("HYZSCODE"), empty, {});
  EXPECT_TRUE(Lib().Log().empty());
}

// ---- Pattern tests ----

TEST_F(Text, PatternsAreSubstringsAndBoardsIgnoreAsciiCase) {
  Own().info = host::MakeInstrumentInfo("*ST 海马");
  RunCases({
      {"NAMELIKE", {T("ST")}, Mode::Whole, 0, {1, 1}},  // anywhere, not only at the start
      {"NAMEINCLUDE", {T("海马")}, Mode::Single, 1, {U, 1, U}},
      {"NAMELIKE", {T("st")}, Mode::Whole, 0, {0, 0}},
      {"NAMELIKE", {T("")}, Mode::Whole, 0, {1}},
      {"CODELIKE", {T("00")}, Mode::Whole, 0, {1, 1}},
      {"CODELIKE", {T("601")}, Mode::Single, 0, {0, U}},
      {"INBLOCK", {T("上海a股")}, Mode::Whole, 0, {1, 1}},  // board 上海A股
      {"INBLOCK", {T("上海A股")}, Mode::Single, 2, {U, U, 1}},
      {"INBLOCK", {T("上海B股")}, Mode::Whole, 0, {0}},
      {"STRCMP", {T("上海A股"), T("上海a股")}, Mode::Whole, 0, {0}},
      {"INBLOCK", {Arg::None()}, Mode::Whole, 0, {U, U}},
  });
}

// ---- Industry ratios ----

struct RatioWorld {
  double eps, lastPrice, pbNumerator, pbDenominator;
};

void ScriptIndustry(const RatioWorld& w, int8_t indexMarket = 1, const std::string& indexCode = "880001") {
  auto& own = Lib().Data().At(kMarket, kCode);
  own.industryBlock = host::MakeBlock("银行", indexMarket, indexCode);
  own.info = host::MakeInstrumentInfo("浦发银行");
  own.info->earningsPerShare = 99;  // the kernel's own figures must not be used
  own.info->pbDenominator = 99;
  own.quote = QuoteSnapshot{};
  own.quote->lastPrice = 99;
  auto& index = Lib().Data().At(static_cast<uint16_t>(static_cast<int16_t>(indexMarket)), indexCode);
  index.info = host::MakeInstrumentInfo("银行指数");
  index.info->earningsPerShare = w.eps;
  index.info->pbNumerator = w.pbNumerator;
  index.info->pbDenominator = w.pbDenominator;
  index.quote = QuoteSnapshot{};
  index.quote->lastPrice = w.lastPrice;
}

TEST_F(Text, IndustryRatiosComeFromTheIndex) {
  struct RatioCase {
    const char* name;
    RatioWorld world;
    Mode mode;
    std::vector<double> expected;
  };
  const RatioCase cases[] = {
      {"HYSYL", {0.5, 10, 0, 0}, Mode::Whole, {20, 20, 20}},
      {"HYSYL", {0.5, 10, 0, 0}, Mode::Single, {U, 20, U}},
      {"HYSYL", {0, 10, 0, 0}, Mode::Whole, {0, 0, 0}},
      {"HYSYL", {0.5, -1, 0, 0}, Mode::Whole, {0, 0, 0}},
      {"HYSJL", {0, 0, 300, 120}, Mode::Whole, {250, 250, 250}},
      {"HYSJL", {0, 0, 300, 120}, Mode::Single, {U, 250, U}},
      {"HYSJL", {0, 0, 300, 0}, Mode::Whole, {0, 0, 0}},
  };
  for (const RatioCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    ScriptIndustry(c.world);
    host::Kernel k;
    MakeKernel(k, 3, Mode::Whole, 1).SetWholeSeries(c.mode == Mode::Whole);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find(c.name), k, {}).out, c.expected));
  }
}

TEST_F(Text, IndustryRatiosLeaveTheKernelNamingItsOwnInstrument) {
  for (const char* name : {"HYSYL", "HYSJL"}) {
    SCOPED_TRACE(name);
    Clear();
    ScriptIndustry({0.5, 10, 300, 120}, -1, "880001");  // market byte -1 names market 65535
    host::Kernel k;
    MakeKernel(k, 3, Mode::Whole);
    const auto before = k.Snapshot();
    CallChecked(Lib().Find(name), k, {});
    EXPECT_EQ(k.Snapshot(), before);
    const uint16_t market = k->market;  // a packed field: copied before comparing
    EXPECT_EQ(market, kMarket);
    EXPECT_EQ(CallChecked(Lib().Find("CODE"), k, {}).text, kCode);
    // The industry block is asked of the kernel's instrument, the figures of the index.
    const auto& log = Lib().Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].request, 109);
    EXPECT_EQ(log[0].code, kCode);
    for (size_t i = 1; i < log.size(); ++i) {
      EXPECT_TRUE(log[i].request == 104 || log[i].request == 105) << log[i].request;
      EXPECT_EQ(log[i].code, "880001");
      EXPECT_EQ(log[i].market, 65535);
    }
    EXPECT_EQ(log.size(), std::string(name) == "HYSYL" ? 3u : 2u);
  }
}

TEST_F(Text, IndustryRatiosWithoutAnIndexCodeUseTheInstrument) {
  Own().industryBlock = host::MakeBlock("银行");
  Own().info = host::MakeInstrumentInfo("浦发银行");
  Own().info->earningsPerShare = 2;
  Own().quote = QuoteSnapshot{};
  Own().quote->lastPrice = 30;
  RunCases({{"HYSYL", {}, Mode::Whole, 0, {15, 15}}});
  EXPECT_EQ(Lib().Log().back().code, kCode);
}

// ---- Without a host callback ----

TEST_F(Text, WithoutAHostCallbackRequestsWriteNothing) {
  Own().info = host::MakeInstrumentInfo("AB");
  Own().blockLists[110] = {"A", "B"};
  Lib().Data().SetBlockMembers("A", 3);
  WithoutHostCallback();
  RunTextCases({
      {"STKNAME", {}, kUnwritten},
      {"HYBLOCK", {}, kUnwritten},
      {"DYBLOCK", {}, kUnwritten},
      {"GNBLOCK", {}, kUnwritten},
      {"CODE", {}, kCode},  // asks nothing of the host
  });
  RunCases({
      {"GNBLOCKNUM", {}, Mode::Whole, 0, {U, U}},
      {"HYZSCODE", {}, Mode::Whole, 0, {U, U}},
      {"NAMELIKE", {T("A")}, Mode::Whole, 0, {U, U}},
      {"HYSYL", {}, Mode::Whole, 0, {U, U}},
      {"HYSJL", {}, Mode::Whole, 0, {U, U}},
      {"BLOCKSETNUM", {T("A")}, Mode::Whole, 0, {U, U}},
      {"CODELIKE", {T("6")}, Mode::Whole, 0, {1, 1}},
  });
}

}  // namespace
}  // namespace qorvex::test
