// What an instrument's market and code say about it. The classification has no table row of its
// own, so it is compiled in here; VOLUNIT and STKTYPE, built on it, go through the library.
#include "functions/quote/instrument_codes.cpp"

#include <cstring>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

struct CodeCase {
  uint16_t market;
  const char* code;
  bool index;
  int type;
  const char* board;
  double volUnit;
  double stkType;
};

// One line per branch of the index test, the security types and the board names.
const CodeCase kCodes[] = {
    // Shenzhen
    {0, "000001", false, 0, "上证Ａ股", 100, 1},
    {0, "001001", false, 0, "上证Ａ股", 100, 1},
    {0, "002001", false, 0, "中小企业板", 100, 1},
    {0, "003001", false, 0, "", 100, 1},
    {0, "030001", false, 1, "", 100, 4},
    {0, "080001", false, 1, "", 100, 4},
    {0, "020001", false, 9, "", 100, 4},
    {0, "100001", false, 2, "", 10, 4},
    {0, "110001", false, 3, "", 10, 4},
    {0, "120001", false, 4, "", 10, 4},
    {0, "130001", false, 5, "", 10, 4},
    {0, "170001", false, 6, "", 100, 3},
    {0, "180001", false, 6, "", 100, 3},
    {0, "150001", false, 9, "", 100, 4},
    {0, "200001", false, 7, "上证B股", 100, 2},
    {0, "300001", false, 8, "创业板", 100, 4},
    {0, "301001", false, 8, "", 100, 4},
    {0, "399001", true, 9, "指数", 100, 0},
    {0, "500001", false, 9, "", 100, 4},
    {0, "880001", true, 9, "", 100, 0},  // block-index range on any market
    {0, "991000", true, 9, "", 100, 0},
    {0, "", false, 9, "", 100, 4},
    // Shanghai
    {1, "000001", true, 18, "指数", 100, 0},  // v <= 999 is an index
    {1, "000030", true, 18, "指数", 100, 0},
    {1, "000031", true, 12, "指数", 10, 0},
    {1, "010001", false, 12, "", 10, 4},
    {1, "100001", false, 13, "板块指数", 10, 4},
    {1, "200001", false, 15, "板块指数", 10, 4},
    {1, "500001", false, 16, "板块指数", 100, 3},
    {1, "600000", false, 10, "上海A股", 100, 1},
    {1, "700001", false, 11, "板块指数", 10, 4},
    {1, "750001", false, 12, "板块指数", 10, 4},
    {1, "770001", false, 12, "板块指数", 10, 4},
    {1, "777001", true, 12, "板块指数", 10, 0},
    {1, "778001", true, 12, "板块指数", 10, 0},
    {1, "779001", true, 12, "板块指数", 10, 0},
    {1, "780001", false, 18, "板块指数", 100, 4},
    {1, "800001", false, 18, "", 100, 4},
    {1, "880001", true, 18, "板块指数", 100, 0},
    {1, "88A001", true, 18, "", 100, 0},  // atol reads 88
    {1, "900001", false, 17, "上海B股", 100, 2},
    {1, "901001", false, 17, "板块指数", 100, 2},  // c1 is '0' but c2 is above it
    {1, "990001", true, 17, "板块指数", 100, 0},
    {1, "999999", true, 18, "板块指数", 100, 0},
    {1, "90", true, 17, "", 100, 0},
    {1, "", true, 18, "板块指数", 100, 0},
    // Other markets
    {2, "600000", false, 18, "", 100, 4},
    {2, "399001", true, 18, "", 100, 0},
    {7, "880001", true, 18, "", 100, 0},
};

TEST(InstrumentCodes, ClassifyEveryBranch) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(testing::Message() << "market " << c.market << " code \"" << c.code << '"');
    EXPECT_EQ(IsIndexCode(c.code, c.market), c.index);
    EXPECT_EQ(SecurityType(c.market, c.code), c.type);
    EXPECT_EQ(BoardName(c.market, c.code), std::string_view(c.board));
    host::Kernel k;
    MakeKernel(k, 3, Mode::Single, 1).SetInstrument(c.market, c.code);
    const std::vector<double> volUnit(3, c.volUnit), stkType(3, c.stkType);
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().FindIn("VOLUNIT", "行情函数"), k, {}).out, volUnit));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().FindIn("VOLUNIT", "引用函数"), k, {}).out, volUnit));
    EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("STKTYPE"), k, {}).out, stkType));
  }
}

TEST(InstrumentCodes, HugeDigitRunsSaturate) {
  EXPECT_TRUE(IsIndexCode("99999999999999999999999999999999", 1));
  EXPECT_FALSE(IsIndexCode("99999999999999999999999999999999", 0));
  EXPECT_EQ(SecurityType(1, "99999999999999999999999999999999"), 18);
  EXPECT_TRUE(IsIndexCode("  -5", 1));  // atol skips blanks and reads the sign
}

// A code filling all 32 bytes of the kernel's field is read up to the field's end: the bytes
// after it (here the period, set to "99") are not part of the code.
TEST(InstrumentCodes, KernelCodeIsBoundedByItsField) {
  host::Kernel k;
  MakeKernel(k, 2, Mode::Whole);
  k.SetInstrument(0, "");
  std::memset(k->code, '0', sizeof k->code);
  std::memcpy(k->code + sizeof k->code - 6, "880001", 6);
  k.SetPeriod(0x3939);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("STKTYPE"), k, {}).out, {0, 0}));
}

}  // namespace
}  // namespace qorvex::test
