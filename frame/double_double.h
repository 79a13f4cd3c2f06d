// Double-double arithmetic: a value hi + lo with |lo| at most about half an ulp of hi, about 106
// bits. Prefix sums kept this way lose nothing to the prefix's magnitude, so a window taken as a
// difference of two prefixes is as accurate as one rounding of its true value.
#pragma once

#include <cmath>

namespace qorvex {

struct DoubleDouble {
  double hi = 0, lo = 0;
};

// Error-free transformations: the rounded result and the exact remainder.
inline DoubleDouble TwoSum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
inline DoubleDouble QuickTwoSum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}
inline DoubleDouble TwoProduct(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

inline DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = TwoSum(a.hi, b.hi);
  const DoubleDouble t = TwoSum(a.lo, b.lo);
  s = QuickTwoSum(s.hi, s.lo + t.hi);
  return QuickTwoSum(s.hi, s.lo + t.lo);
}
inline DoubleDouble Neg(DoubleDouble a) { return {-a.hi, -a.lo}; }
inline DoubleDouble Sub(DoubleDouble a, DoubleDouble b) { return Add(a, Neg(b)); }
inline DoubleDouble Mul(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = TwoProduct(a.hi, b.hi);
  return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}
inline DoubleDouble MulDouble(DoubleDouble a, double b) {
  const DoubleDouble p = TwoProduct(a.hi, b);
  return QuickTwoSum(p.hi, p.lo + a.lo * b);
}
inline DoubleDouble DivDouble(DoubleDouble a, double b) {
  const double q = a.hi / b;
  const DoubleDouble r = Sub(a, TwoProduct(q, b));
  return QuickTwoSum(q, r.hi / b);
}
// Order of normalised values: hi decides unless equal.
inline bool AtMost(DoubleDouble a, DoubleDouble b) {
  return a.hi < b.hi || (a.hi == b.hi && a.lo <= b.lo);
}

}  // namespace qorvex
