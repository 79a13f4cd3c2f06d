// Element-wise arithmetic: the one-argument mathematical functions, powers, remainders, extremes
// of two and six values, decimal rounding and random integers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// f of the arguments at each computed bar; a bar where any argument is NaN is left as it is.
// Infinities are not skipped: they go through f.
template <typename F, typename... Series>
int ElementWise(CalcKernel* k, double* out, F f, const Series*... args) {
  const BarSpan bars = ComputedBars(k);
  for (int i = bars.first; i <= bars.last; ++i) {
    if ((IsNaN(args[i]) || ...)) continue;
    out[i] = f(args[i]...);
  }
  return 0;
}

double IntPart(double x) { return x > 0 ? std::floor(x) : -std::floor(-x); }

// Beyond 32 bits the integer part is taken in double precision.
double FracPart(double x) {
  if (std::fabs(x) < 2147483648.0) return x - static_cast<double>(static_cast<int32_t>(x));
  return x - std::trunc(x);
}

// Half away from zero.
double RoundHalfAway(double x) { return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

double Sgn(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
double Sign(double x) { return NearZero(x) ? 0.0 : (x < 0 ? -1.0 : 1.0); }

// The earliest of equal values wins: a later one replaces the choice only when `better`.
template <typename Better>
double Pick(Better better, double a, double b, double c, double d, double e, double f) {
  double v = a;
  for (double w : {b, c, d, e, f}) {
    if (better(w, v)) v = w;
  }
  return v;
}

// A draw of 0 … 32767 from the runtime generator, whatever its own range: the high bits where
// it gives 31 of them.
int Draw() {
  if constexpr (RAND_MAX >= 0x7FFFFFFF) return std::rand() >> 16;
  return std::rand() & 0x7FFF;
}

}  // namespace

int SQRT(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::sqrt(v); }, x);
}
int EXP(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::exp(v); }, x);
}
// LOG and LOG10 are both base 10.
int LOG(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::log10(v); }, x);
}
int LN(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::log(v); }, x);
}
int ABS(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::fabs(v); }, x);
}
int ACOS(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::acos(v); }, x);
}
int ASIN(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::asin(v); }, x);
}
int ATAN(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::atan(v); }, x);
}
int COS(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::cos(v); }, x);
}
int COSH(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::cosh(v); }, x);
}
int SIN(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::sin(v); }, x);
}
int SINH(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::sinh(v); }, x);
}
int TAN(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::tan(v); }, x);
}
int TANH(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::tanh(v); }, x);
}
int CEILING(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::ceil(v); }, x);
}
int FLOOR(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, [](double v) { return std::floor(v); }, x);
}
int INTPART(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, IntPart, x);
}
int FRACPART(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, FracPart, x);
}
int ROUND(CalcKernel* k, double* out, const double* x) {
  return ElementWise(k, out, RoundHalfAway, x);
}
int SGN(CalcKernel* k, double* out, const double* x) { return ElementWise(k, out, Sgn, x); }
int SIGN(CalcKernel* k, double* out, const double* x) { return ElementWise(k, out, Sign, x); }

int POW(CalcKernel* k, double* out, const double* a, const double* b) {
  return ElementWise(k, out, [](double u, double v) { return std::pow(u, v); }, a, b);
}
// FMOD and MOD: the remainder takes the sign of A.
int FMOD(CalcKernel* k, double* out, const double* a, const double* b) {
  return ElementWise(k, out, [](double u, double v) { return std::fmod(u, v); }, a, b);
}
int MAX(CalcKernel* k, double* out, const double* a, const double* b) {
  return ElementWise(k, out, MaxOf, a, b);
}
int MIN(CalcKernel* k, double* out, const double* a, const double* b) {
  return ElementWise(k, out, MinOf, a, b);
}

int MAX6(CalcKernel* k, double* out, const double* a, const double* b, const double* c,
         const double* d, const double* e, const double* f) {
  return ElementWise(
      k, out,
      [](double u, double v, double w, double x, double y, double z) {
        return Pick([](double cand, double best) { return cand > best; }, u, v, w, x, y, z);
      },
      a, b, c, d, e, f);
}
int MIN6(CalcKernel* k, double* out, const double* a, const double* b, const double* c,
         const double* d, const double* e, const double* f) {
  return ElementWise(
      k, out,
      [](double u, double v, double w, double x, double y, double z) {
        return Pick([](double cand, double best) { return cand < best; }, u, v, w, x, y, z);
      },
      a, b, c, d, e, f);
}

// At most two decimals; negative digit counts round to tens, hundreds and so on. The added half
// unit makes the floor round halves upward, and the 1e-7 nudge away from zero makes values held
// just below a half (2.345 as 2.34499…) round as written and negative halves round away from 0.
int ROUND2(CalcKernel* k, double* out, const double* x, const double* digits) {
  if (BarCount(k) == 0 || IsNaN(FirstElement(digits))) return 0;
  const double nd = FirstElement(digits);
  const int16_t d = nd > 2 ? int16_t{2} : static_cast<int16_t>(TruncateToInt(nd));
  const double scale = std::pow(10.0, d);
  const double half = 5.0 / std::pow(10.0, d + 1);
  return ElementWise(
      k, out,
      [&](double v) {
        const double nudge = v < 0 ? -1e-7 : 1e-7;
        return std::floor((v + half) * scale + nudge) / scale;
      },
      x);
}

// Draws from the runtime's generator, which the library never seeds, so the sequence continues
// from call to call. The bound is read at the last bar; one that truncates to 0 writes nothing.
int RAND(CalcKernel* k, double* out, const double* bound) {
  const int n = BarCount(k);
  if (n == 0 || IsNaN(LastElement(bound, n))) return 0;
  const int32_t m = TruncateToInt(LastElement(bound, n));
  if (m == 0) return 0;
  const BarSpan bars = ComputedBars(k);
  // A draw is never negative, so the remainder by a negative bound draws from the same range and
  // INT_MIN cannot overflow it.
  for (int i = bars.first; i <= bars.last; ++i) out[i] = Draw() % m + 1;
  return 0;
}

}  // namespace qorvex::fn
