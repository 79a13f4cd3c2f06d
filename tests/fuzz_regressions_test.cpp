// Findings of the fuzzer, each kept as a test of its own: the smallest call that showed the
// fault, and the behaviour that replaced it.
#include <vector>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

constexpr int64_t kDay = 1000000000LL;

// SKNUM offered the host one record per calendar day between the first and last bar's dates;
// one corrupt bar date (year 900000) made that 2.8 GB of zeroed records on every call. A table
// holds at most one record per date of years 1 to 9999, and that is the most it now offers.
TEST(FuzzRegressions, ACorruptBarDateOffersNoMoreThanACalendarOfRecords) {
  constexpr int32_t kCalendarDays = 3652059;  // 1 January 1 to 31 December 9999
  std::vector<BarRecord> bars;
  for (int64_t date : {20240102, 20240103, 20240104}) bars.push_back(host::MakeBar(date * kDay, 5, 5, 5, 5));
  bars.front().dateTime = 9000000102150000000LL;  // year 900000
  host::Kernel k(bars);
  Lib().Data().Clear();
  const size_t before = Lib().Log().size();
  const auto result = CallChecked(Lib().Find("SKNUM"), k, {Num(0), Num(1)});
  EXPECT_TRUE(SeriesMatch(result.out, {U, U, U}));  // the host has no table
  ASSERT_EQ(Lib().Log().size(), before + 1);
  EXPECT_EQ(Lib().Log().back().request, 312);
  EXPECT_EQ(Lib().Log().back().count, kCalendarDays);
}

}  // namespace
}  // namespace qorvex::test
