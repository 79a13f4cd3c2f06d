#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

TEST(Registration, HandsOverAllRows) {
  const auto& rows = Lib().Rows();
  ASSERT_EQ(rows.size(), 359u);
  EXPECT_EQ(rows.front().name, "OPEN");
  EXPECT_EQ(rows.back().name, "EXPLAINICON");
}

}  // namespace
}  // namespace qorvex::test
