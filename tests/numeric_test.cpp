// The shared numeric helpers and the bar date decoding, as tables of cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "frame/kernel.h"
#include "frame/numeric.h"

namespace qorvex {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Numeric, InvalidValueIsTheQuietNaN) {
  // A NaN never compares equal, not even to itself, so the constant is checked by its bits: sign
  // clear, exponent full, only the quiet bit set and no payload.
  EXPECT_EQ(std::bit_cast<uint64_t>(InvalidValue), 0x7FF8000000000000u);
}

TEST(Numeric, RoundToIntRoundsTiesToEvenAndWraps) {
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Past the 32-bit range the
  // result is taken modulo 2^32: 4294967303 leaves 7, 2147483648 becomes INT32_MIN and -2147483649
  // becomes INT32_MAX. NaN and the infinities give 0.
  const struct {
    double x;
    int32_t expected;
  } cases[] = {
      {2.5, 2},         {3.5, 4},        {-2.5, -2},          {-0.4, 0},
      {0.49, 0},        {0.5, 0},        {1.5, 2},            {-1.5, -2},
      {7.0, 7},         {InvalidValue, 0}, {kInf, 0},         {-kInf, 0},
      {4294967296.0 + 7, 7}, {2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MAX},
      {1e-300, 0},
      // NaNs that carry a payload, as host data may: the payload must not become the integer.
      {std::bit_cast<double>(uint64_t{0x7FF80000DEADBEEF}), 0},
      {std::bit_cast<double>(uint64_t{0xFFF0000000000123}), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
}

TEST(Numeric, TolerancesAreStrictAtOneMillionth) {
  EXPECT_TRUE(NearlyEqual(1.0, 1.0000005));
  EXPECT_FALSE(NearlyEqual(1.0, 1.000002));
  EXPECT_FALSE(LessBeyondTolerance(1.0, 1.0000005));
  EXPECT_TRUE(LessBeyondTolerance(1.0, 1.000002));
  EXPECT_FALSE(LessBeyondTolerance(2.0, 1.0));
  EXPECT_TRUE(NearZero(-9.99e-7));
  EXPECT_FALSE(NearZero(1e-6));
  EXPECT_FALSE(NearZero(InvalidValue));
}

TEST(Numeric, ValidityTellsNaNFromInfinity) {
  EXPECT_TRUE(IsValid(0.0));
  EXPECT_TRUE(IsValid(std::numeric_limits<double>::denorm_min()));
  EXPECT_FALSE(IsValid(kInf));
  EXPECT_FALSE(IsValid(InvalidValue));
  EXPECT_TRUE(IsNaN(InvalidValue));
  EXPECT_FALSE(IsNaN(-kInf));
}

TEST(Numeric, MaxOfAndMinOfKeepTheFirstOnTiesAndNaN) {
  // The two zeros compare equal, so EXPECT_EQ could not tell which argument came back; the sign
  // bit can. NaN follows the same rule: no ordering test against it is true, so the first argument
  // stays, be it the NaN or the 1.
  const double zero = 0.0, negativeZero = -0.0;
  EXPECT_TRUE(std::signbit(MaxOf(negativeZero, zero)));  // a tie returns the first argument
  EXPECT_FALSE(std::signbit(MinOf(zero, negativeZero)));
  EXPECT_TRUE(IsNaN(MaxOf(InvalidValue, 1)));
  EXPECT_EQ(MaxOf(1, InvalidValue), 1);
  EXPECT_TRUE(IsNaN(MinOf(InvalidValue, 1)));
  EXPECT_EQ(MinOf(1, InvalidValue), 1);
  EXPECT_EQ(MaxOf(3, 4), 4);
  EXPECT_EQ(MinOf(3, 4), 3);
  EXPECT_EQ(MaxInt(3, 4), 4);
  EXPECT_EQ(MinInt(3, 4), 3);
}

TEST(Numeric, IsConstantSeries) {
  const double one[] = {5};
  const double withInvalid[] = {5, 5, InvalidValue};
  const double infinities[] = {kInf, kInf};
  // Both later values lie 9e-7 from the first but 1.8e-6 from each other, so the series counts as
  // constant only if elements are compared with element 0 and not with their neighbour.
  const double close[] = {5, 5.0000009, 4.9999991};
  const double apart[] = {5, 5.000001};
  const double leadingNaN[] = {InvalidValue};
  EXPECT_TRUE(IsConstantSeries(one, 1));
  EXPECT_FALSE(IsConstantSeries(withInvalid, 3));
  EXPECT_TRUE(IsConstantSeries(withInvalid, 2));
  EXPECT_FALSE(IsConstantSeries(infinities, 2));  // inf - inf is NaN, never near zero
  EXPECT_TRUE(IsConstantSeries(close, 3));
  EXPECT_FALSE(IsConstantSeries(apart, 2));
  EXPECT_FALSE(IsConstantSeries(leadingNaN, 1));
  EXPECT_FALSE(IsConstantSeries(one, 0));  // no element is read
}

TEST(Numeric, DateTimeDigitsDecode) {
  // The digits read yyyymmddhhmmssmmm. DateOf keeps the first eight, and TimeOfDay drops the
  // milliseconds, so 145500000 gives 145500.
  constexpr int64_t v = 20221228145500000;
  EXPECT_EQ(YearOf(v), 2022);
  EXPECT_EQ(MonthOf(v), 12);
  EXPECT_EQ(DayOf(v), 28);
  EXPECT_EQ(DateOf(v), 20221228);
  EXPECT_EQ(TimeOfDay(v), 145500);
}

}  // namespace
}  // namespace qorvex
