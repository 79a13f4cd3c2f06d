// The plain loops general technical-analysis libraries use for the same functions, run in the
// same benchmark binary so that one run prints how Qorvex compares. They assume what those
// libraries assume: finite input from bar 0, a constant period, and output from the first full
// window on. They are neither exact (running sums drift, and running Σx² loses its digits on
// large prices) nor careful about NaN; they are the speed to meet.
#pragma once

#include <cmath>
#include <cstddef>

namespace qorvex::bench::baseline {

// Simple average: a running sum, one value in and one out per bar.
inline void Sma(const double* x, double* out, int n, int c) {
  double sum = 0;
  for (int i = 0; i < c - 1 && i < n; ++i) sum += x[i];
  for (int i = c - 1; i < n; ++i) {
    sum += x[i];
    out[i] = sum / c;
    sum -= x[i - c + 1];
  }
}

// Windowed sum: the same running sum without the division.
inline void Sum(const double* x, double* out, int n, int c) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += x[i];
    if (i >= c) sum -= x[i - c];
    out[i] = sum;
  }
}

// Exponential average: the recurrence, seeded by the first value.
inline void Ema(const double* x, double* out, int n, int c) {
  if (n == 0) return;
  const double k = 2.0 / (c + 1);
  double prev = out[0] = x[0];
  for (int i = 1; i < n; ++i) out[i] = prev = (x[i] - prev) * k + prev;
}

// Weighted average: a running plain sum and a running weighted sum, the weighted one dropping
// the plain one as every weight falls by one.
inline void Wma(const double* x, double* out, int n, int c) {
  const double divider = c * (c + 1) / 2.0;
  double plain = 0, weighted = 0;
  for (int i = 0; i < c - 1 && i < n; ++i) {
    plain += x[i];
    weighted += x[i] * (i + 1);
  }
  for (int i = c - 1; i < n; ++i) {
    plain += x[i];
    weighted += x[i] * c;
    out[i] = weighted / divider;
    weighted -= plain;
    plain -= x[i - c + 1];
  }
}

// Window maximum or minimum: keep the extreme's index, rescan the window when it expires.
template <bool kHighest>
inline void Extreme(const double* x, double* out, int n, int c) {
  int best = -1;
  double value = 0;
  for (int i = c - 1, trailing = 0; i < n; ++i, ++trailing) {
    const double v = x[i];
    if (best < trailing) {
      best = trailing;
      value = x[best];
      for (int j = trailing + 1; j <= i; ++j) {
        if (kHighest ? x[j] >= value : x[j] <= value) value = x[best = j];
      }
    } else if (kHighest ? v >= value : v <= value) {
      best = i;
      value = v;
    }
    out[i] = value;
  }
}

// Population variance from a running Σx and Σx²; `root` gives the standard deviation.
inline void Variance(const double* x, double* out, int n, int c, bool root) {
  double s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    s1 += x[i];
    s2 += x[i] * x[i];
    if (i >= c) {
      s1 -= x[i - c];
      s2 -= x[i - c] * x[i - c];
    }
    if (i >= c - 1) {
      const double mean = s1 / c, v = s2 / c - mean * mean;
      out[i] = root ? std::sqrt(v) : v;
    }
  }
}

// Least-squares line over positions 1..c from running Σy and Σxy: each bar shifts every
// position down by one (Σxy loses Σy) before the new value enters at position c.
// `atEnd` gives the line's value at the newest bar instead of its slope.
inline void Regression(const double* x, double* out, int n, int c, bool atEnd) {
  const double sx = c * (c + 1) / 2.0, sxx = c * (c + 1) * (2.0 * c + 1) / 6.0;
  const double divisor = c * sxx - sx * sx;
  double sy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    if (i >= c) {
      sxy -= sy;
      sy -= x[i - c];
      sy += x[i];
      sxy += c * x[i];
    } else {
      sy += x[i];
      sxy += (i + 1) * x[i];
    }
    if (i >= c - 1) {
      const double b = (c * sxy - sx * sy) / divisor;
      out[i] = atEnd ? (sy - b * sx) / c + b * c : b;
    }
  }
}

// Correlation coefficient from running Σx, Σy, Σxy, Σx², Σy².
inline void Correlation(const double* x, const double* y, double* out, int n, int c) {
  double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
  for (int i = 0; i < n; ++i) {
    sx += x[i], sy += y[i], sxy += x[i] * y[i], sxx += x[i] * x[i], syy += y[i] * y[i];
    if (i >= c) {
      const double a = x[i - c], b = y[i - c];
      sx -= a, sy -= b, sxy -= a * b, sxx -= a * a, syy -= b * b;
    }
    if (i >= c - 1) {
      const double cov = sxy - sx * sy / c;
      out[i] = cov / std::sqrt((sxx - sx * sx / c) * (syy - sy * sy / c));
    }
  }
}

// Parabolic stop-and-reverse over high and low arrays, the textbook loop.
inline void Sar(const double* high, const double* low, double* out, int n, double step,
                double ceiling) {
  if (n < 2) return;
  bool rising = true;
  double line = low[0], extreme = high[0], factor = step;
  for (int i = 1; i < n; ++i) {
    if (rising) {
      line += factor * (extreme - line);
      line = std::fmin(line, std::fmin(low[i - 1], low[i]));
      if (low[i] < line) {
        rising = false, line = extreme, extreme = low[i], factor = step;
      } else if (high[i] > extreme) {
        extreme = high[i], factor = std::fmin(factor + step, ceiling);
      }
    } else {
      line += factor * (extreme - line);
      line = std::fmax(line, std::fmax(high[i - 1], high[i]));
      if (high[i] > line) {
        rising = true, line = extreme, extreme = high[i], factor = step;
      } else if (low[i] < extreme) {
        extreme = low[i], factor = std::fmin(factor + step, ceiling);
      }
    }
    out[i] = line;
  }
}

}  // namespace qorvex::bench::baseline
