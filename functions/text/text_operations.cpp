// Text work on formula texts: comparing, finding, joining, and converting between numbers and
// text. A text argument that was not given (null) writes nothing.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "frame/leading_integer.h"
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/text/text_result.h"

namespace qorvex::fn {

namespace {

// The leading decimal integer as atoi reads it, saturated at the 32-bit limits instead of
// overflowing.
double StringInteger(std::string_view s) {
  const int64_t v = LeadingInteger(s, int64_t{std::numeric_limits<int32_t>::max()} + 1);
  return static_cast<double>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

// Decimal counts below 0 (or NaN) act as 0 and above 30 as 30, so every count prints.
int DecimalCount(double d) {
  if (!(d > 0)) return 0;
  return d > 30 ? 30 : static_cast<int>(d);
}

// The value in fixed notation; the format is a literal, never built from input.
int PutFixed(char* out, double value, int decimals) {
  char text[kTextBuffer];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return PutText(out, text);
}

// A decimal count given as a number printed with no decimals: rounded to nearest, ties to even.
int RoundedDecimals(double d) { return DecimalCount(std::nearbyint(d)); }

}  // namespace

int STRCMP(CalcKernel* k, double* out, const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  return FillByMode(k, out, Truth(ArgumentText(a) == ArgumentText(b)));
}

// An empty pattern is found in any text.
int FINDSTR(CalcKernel* k, double* out, const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  return FillByMode(k, out, Truth(ArgumentText(a).find(ArgumentText(b)) != std::string_view::npos));
}

int STR2CON(CalcKernel* k, double* out, const char* s) {
  if (s == nullptr) return 0;
  return FillByMode(k, out, StringInteger(ArgumentText(s)));
}

int STRSPACE(CalcKernel*, char* out, const char* a) {
  if (a == nullptr) return 0;
  return PutText(out, BoundedText().Append(ArgumentText(a)).Append(" ").View());
}

int VARCAT(CalcKernel*, char* out, const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  return PutText(out, BoundedText().Append(ArgumentText(a)).Append(ArgumentText(b)).View());
}

int STRCAT(CalcKernel* k, char* out, const char* a, const char* b) { return VARCAT(k, out, a, b); }

// The last value with N[0] decimals, N truncated toward zero.
int VAR2STR(CalcKernel* k, char* out, const double* a, const double* n) {
  const int bars = BarCount(k);
  if (bars == 0) return 0;
  return PutFixed(out, LastElement(a, bars), DecimalCount(std::trunc(FirstElement(n))));
}

// The first value, with the decimal count read at the current bar.
int NUMTOSTR(CalcKernel* k, char* out, const double* n, const double* m) {
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  return PutFixed(out, FirstElement(n), RoundedDecimals(m[c]));
}

// The last value, 0 when it is not valid, with the decimal count read at the current bar.
int CON2STR(CalcKernel* k, char* out, const double* a, const double* n) {
  const int c = CurrentBar(k);
  if (c < 0) return 0;
  const double last = LastElement(a, BarCount(k));
  return PutFixed(out, IsValid(last) ? last : 0.0, RoundedDecimals(n[c]));
}

}  // namespace qorvex::fn
