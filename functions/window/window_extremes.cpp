// Window extremes: the highest or lowest value of a look-back window, the bars since it, how far
// back a value stays the extreme, and the value of a given rank in an offset window.
//
// Every comparison with a NaN is false, so a NaN never replaces a candidate and a NaN candidate
// is never replaced. The plain scans are replaced by candidate stacks that give exactly the
// index the scan would stop at, ties included, in O(log n) per query.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <type_traits>
#include <vector>

#include "frame/fast_paths.h"
#include "frame/routines.h"
#include "frame/series.h"

namespace qorvex::fn {

namespace {

// The maximum functions also move to an equal value in a block's running step; the minimum
// functions keep the earlier one.
struct Highest {
  static bool Better(double a, double b) { return a > b; }
  static constexpr bool kTakesEqual = true;
};
struct Lowest {
  static bool Better(double a, double b) { return a < b; }
  static constexpr bool kTakesEqual = false;
};

// Candidates for "the best of positions lo .. last pushed". Positions arrive in increasing
// order; one is dropped when a later one is strictly better, or, with laterWinsTies, as good.
// The stack then runs from best to worst, and the first position at or after lo is the one a
// forward scan of lo .. last keeping the earlier (or the later) of equal values ends on. NaN
// values are never candidates: a scan never moves to them.
template <typename Order>
class BestStack {
 public:
  BestStack(bool laterWinsTies, size_t capacity) : laterWinsTies(laterWinsTies) {
    entries.reserve(capacity);
  }

  void Push(int position, double value) {
    if (IsNaN(value)) return;
    while (!entries.empty() && Dropped(entries.back().value, value)) entries.pop_back();
    entries.push_back({position, value});
  }

  // The best position at or after lo, or -1 when none was pushed there.
  int Best(int64_t lo) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), lo,
                               [](const Entry& e, int64_t p) { return e.position < p; });
    return it == entries.end() ? -1 : it->position;
  }

 private:
  struct Entry {
    int position;
    double value;
  };
  bool Dropped(double earlier, double later) const {
    return laterWinsTies ? !Order::Better(earlier, later) : Order::Better(later, earlier);
  }

  bool laterWinsTies;
  std::vector<Entry> entries;
};

// One BestStack (later wins ties) per residue class of positions modulo the block length, kept
// in one flat area: the block candidates that a long window visits are every P-th position.
template <typename Order>
class StridedStacks {
 public:
  StridedStacks(int64_t blockLength, int n)
      : blockLength(blockLength),
        perClass(n / blockLength + 1),
        sizes(blockLength, 0),
        positions(blockLength * perClass),
        values(blockLength * perClass) {}

  void Push(int position, double value) {
    if (IsNaN(value)) return;
    const int64_t base = position % blockLength * perClass;
    int& size = sizes[position % blockLength];
    while (size > 0 && !Order::Better(values[base + size - 1], value)) --size;
    positions[base + size] = position;
    values[base + size] = value;
    ++size;
  }

  // The best position of top's class in lo .. top (top being the latest pushed of its class).
  int Best(int top, int64_t lo) const {
    const int64_t base = top % blockLength * perClass;
    const int* first = positions.data() + base;
    const int* last = first + sizes[top % blockLength];
    const int* it = std::lower_bound(first, last, lo);
    return it == last ? -1 : *it;
  }

 private:
  int64_t blockLength, perClass;
  std::vector<int> sizes;
  std::vector<int> positions;
  std::vector<double> values;
};

// The candidates of a window that slides forward, for windows of at most `span` bars: positions
// are pushed in increasing order and the earlier of two is dropped when the later one is
// strictly better or, with laterWinsTies, as good; NaN values are never candidates. Front(lo)
// is then what BestStack::Best(lo) gives, in amortised O(1) when lo never decreases. The
// positions live in a ring of a power-of-two size above the span.
template <typename Order>
class SlidingCandidates {
 public:
  SlidingCandidates(const double* x, bool laterWinsTies, int64_t span)
      : x(x), laterWinsTies(laterWinsTies) {
    size_t size = 4;
    while (size < static_cast<size_t>(span) + 2) size *= 2;
    ring.resize(size);
    mask = size - 1;
  }

  void Push(int position) {
    const double v = x[position];
    if (IsNaN(v)) return;
    while (tail != head && Dropped(x[ring[(tail - 1) & mask]], v)) --tail;
    if (tail - head == ring.size()) Grow();
    ring[tail++ & mask] = position;
  }

  // The best position at or after lo, or -1 when none was pushed there.
  int Front(int64_t lo) {
    while (head != tail && ring[head & mask] < lo) ++head;
    return head == tail ? -1 : ring[head & mask];
  }

 private:
  bool Dropped(double earlier, double later) const {
    return laterWinsTies ? !Order::Better(earlier, later) : Order::Better(later, earlier);
  }
  // Candidates that have left the window stay until the next Front; should they fill the ring,
  // it doubles.
  void Grow() {
    std::vector<int> larger(ring.size() * 2);
    for (size_t i = head; i != tail; ++i) larger[i - head] = ring[i & mask];
    tail -= head;
    head = 0;
    ring.swap(larger);
    mask = ring.size() - 1;
  }

  const double* x;
  bool laterWinsTies;
  std::vector<int> ring;
  size_t mask = 0, head = 0, tail = 0;
};

// The extreme values of windows of P bars cut at s0, for a series finite from s0 on with no -0
// (so equal values have equal bits and the extreme's value does not depend on which of several
// equal bars holds it). Blocks of P bars from s0: a window ending in block b is the tail of block
// b-1 from its first bar plus the head of block b up to its last, so its extreme is the better of
// a suffix extreme of block b-1 and a running extreme of block b: O(1) per bar, no branch on the
// data. emit(k, value) writes bar k.
template <typename Order, typename Emit>
void BlockValueExtremes(int n, const double* x, int s0, int64_t P, Emit emit) {
  auto best = [](double a, double b) { return Order::Better(b, a) ? b : a; };
  std::vector<double> suffix(static_cast<size_t>(P < n - s0 ? P : 0));
  for (int64_t start = s0; start < n; start += P) {
    const int64_t end = std::min<int64_t>(start + P, n);
    double running = x[start];
    if (start == s0) {
      for (int64_t k = start; k < end; ++k) emit(k, running = best(running, x[k]));
    } else {
      // suffix[j] is the extreme of bars start-P+j .. start-1; the window of bar k begins at
      // k-P+1, which is start-P+j for j = k-start+1.
      for (int64_t k = start; k < end; ++k) {
        running = best(running, x[k]);
        const int64_t j = k - start + 1;
        emit(k, j < P ? best(suffix[j], running) : running);
      }
    }
    if (end == n) break;
    double tail = x[end - 1];
    for (int64_t k = end - 1; k >= start; --k) suffix[k - start] = tail = best(tail, x[k]);
  }
}

// Phase 1 of the block algorithm below, for a period P at every bar: the candidate M moves to a
// better (for the maximum functions also an equal) bar, and when it leaves the last P bars the
// rescan's result is read from the window's candidates instead of scanned.
template <typename Order, typename Emit>
void ConstantBlockExtremes(int n, const double* x, int s0, int64_t P, Emit emit) {
  auto takes = [x](int a, int b) {
    return Order::Better(x[a], x[b]) || (Order::kTakesEqual && x[a] == x[b]);
  };
  SlidingCandidates<Order> window(x, Order::kTakesEqual, P);
  int M = s0;
  for (int k = s0; k < n; ++k) {
    if (k - M == P) {
      // The rescan of k-P+1 .. k-1 from the newest bar, k not yet among the candidates.
      M = k;
      const int b = window.Front(int64_t{k} - P + 1);
      if (b >= 0 && takes(b, k)) M = b;
    } else if (takes(k, M)) {
      M = k;
    }
    window.Push(k);
    emit(k, M);
  }
}

// Extremes of windows whose length may change from bar to bar, around a base block length P
// fixed by the period at the start bar s0. Phase 1 keeps V[k], the extreme of the last P bars;
// phase 2 adjusts it to the bar's own period c: shorter windows rescan when V[k] has left them,
// longer ones combine V at every P-th bar back. Both phases run in one pass, since bar k needs
// only what bars up to k produced. periodAt(k) is the bar's period in 1 .. n; emit(k, M) writes
// the output from the chosen index.
template <typename Order, typename PeriodAt, typename Emit>
void BlockExtremes(int n, const double* x, int s0, PeriodAt periodAt, Emit emit) {
  auto better = [x](int a, int b) { return Order::Better(x[a], x[b]); };
  auto takes = [x](int a, int b) {
    return Order::Better(x[a], x[b]) || (Order::kTakesEqual && x[a] == x[b]);
  };
  const int64_t P = periodAt(s0);
  bool varying = false;
  for (int k = s0; k < n && !varying; ++k) varying = periodAt(k) != P;
  if (!varying) {
    ConstantBlockExtremes<Order>(n, x, s0, P, emit);
    return;
  }

  std::vector<int> V(n);
  const size_t span = static_cast<size_t>(n - s0);
  BestStack<Order> block(Order::kTakesEqual, span);  // phase-1 rescans of P bars
  BestStack<Order> recent(false, span);              // phase-2 rescans, strict
  StridedStacks<Order> strided(P, n);                // phase-2 long windows

  int M = s0;
  for (int k = s0; k < n; ++k) {
    if (k - M == P) {
      // The candidate left the block: rescan k-P+1 .. k-1 from the newest bar.
      M = k;
      const int b = block.Best(int64_t{k} - P + 1);
      if (b >= 0 && takes(b, k)) M = b;
    } else if (takes(k, M)) {
      M = k;
    }
    V[k] = M;
    block.Push(k, x[k]);
    strided.Push(k, x[M]);
    const int64_t c = periodAt(k);
    int m = M;
    if (c > P) {
      // The blocks ending at s, s-P, ... with V[k] cover bars k-c'+1 .. k; those before s0 are
      // skipped. Visited newest first, a block replaces m only when strictly better.
      const int64_t cut = std::min<int64_t>(c, k + 1), q = cut / P;
      const int64_t top = k - cut % P;
      if (q > 0) {
        const int s =
            strided.Best(static_cast<int>(top), std::max<int64_t>(top - (q - 1) * P, s0));
        if (s >= 0 && better(V[s], m)) m = V[s];
      }
    } else if (c < P && V[k] <= k - c) {
      // The block candidate lies before this bar's window: rescan k-c+1 .. k-1 from bar k.
      m = k;
      const int b = recent.Best(k - c + 1);
      if (b >= 0 && better(b, k)) m = b;
    }
    recent.Push(k, x[k]);
    emit(k, m);
  }
}

// The period of a bar: `rounded` when positive, else every bar; never more than n bars, which
// is the same window.
int64_t PeriodOrAll(int64_t rounded, int n) {
  return rounded > 0 ? std::min<int64_t>(rounded, n) : n;
}

// HHV counts every N below 1 as all bars (0.6 included); the others round first.
int64_t TruncatedPeriod(double v, int n) { return v >= 1 ? PeriodOrAll(RoundToInt(v), n) : n; }
int64_t RoundedPeriod(double v, int n) { return PeriodOrAll(RoundToInt(v), n); }

bool Positive(double c) { return !IsNaN(c) && c > 0; }

// Whole series of HHV, LLV and their Ex forms: from the first valid X, each bar gets the extreme
// of its window, or 0 in the Ex forms where the condition is not positive.
template <typename Order>
void WindowExtreme(int n, double* out, const double* x, const double* period, const double* cond,
                   int64_t (*convert)(double, int)) {
  const int f = FirstValid(x, n);
  if (f >= n) return;
  if (AllEqual(period, f, n) && AllFiniteWithoutNegativeZero(x, f, n)) {
    BlockValueExtremes<Order>(n, x, f, convert(period[f], n), [&](int64_t k, double v) {
      out[k] = cond == nullptr || Positive(cond[k]) ? v : 0.0;
    });
    return;
  }
  BlockExtremes<Order>(
      n, x, f, [&](int k) { return convert(period[k], n); },
      [&](int k, int m) { out[k] = cond == nullptr || Positive(cond[k]) ? x[m] : 0.0; });
}

// Single bar of HHV, LLV and their Ex forms: the window starts at the first valid bar before t
// at the earliest, and the earliest of equal extremes wins. The first valid bar gets nothing.
template <typename Order>
void BarExtreme(int t, double* out, const double* x, const double* period, const double* cond) {
  const int b = FirstValid(x, t);
  if (b >= t) return;
  const int c = RoundToInt(period[t]);
  int m = c <= 0 ? b : static_cast<int>(std::max<int64_t>(b, int64_t{t} - c + 1));
  for (int j = m + 1; j <= t; ++j) {
    if (Order::Better(x[j], x[m])) m = j;
  }
  out[t] = cond == nullptr || Positive(cond[t]) ? x[m] : 0.0;
}

template <typename Order>
int Extreme(CalcKernel* k, double* out, const double* x, const double* period, const double* cond,
            int64_t (*convert)(double, int), bool needsValidPeriod) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    if (needsValidPeriod && FirstValid(period, n) >= n) return 0;
    WindowExtreme<Order>(n, out, x, period, cond, convert);
  } else if (const int t = CurrentBar(k); t >= 0) {
    BarExtreme<Order>(t, out, x, period, cond);
  }
  return 0;
}

// Bars since the earliest strict extreme in a window a .. j; a NaN at a is kept, as a forward
// scan from a never leaves it.
int DistanceFrom(const BestStack<Highest>& stack, const double* x, int64_t a, int j) {
  const int64_t m = IsNaN(x[a]) ? a : stack.Best(a);
  return static_cast<int>(j - m);
}

// The FIND family's order as one key per bar: the value's bits made to sort best first (the two
// zeros, which compare equal, share a key; every NaN sorts after every number), then the bar.
struct RankKey {
  uint64_t value;
  int32_t bar;
  bool operator<(const RankKey& o) const {
    return value < o.value || (value == o.value && bar < o.bar);
  }
};

template <typename Order>
RankKey KeyOf(const double* x, int64_t bar) {
  const double v = x[bar] == 0 ? 0.0 : x[bar];
  if (IsNaN(v)) return {UINT64_MAX, static_cast<int32_t>(bar)};
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  // Ascending bits for ascending values; the maximum functions want them descending.
  const uint64_t ascending = bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
  return {std::is_same_v<Order, Highest> ? ~ascending : ascending, static_cast<int32_t>(bar)};
}

constexpr int kSmallRank = 16;

// Inserts a key into the best-first list keys[0 .. size-1] of at most r keys.
void InsertBest(RankKey* keys, int& size, int r, RankKey k) {
  int i = size;
  if (size < r) {
    ++size;
  } else if (k < keys[r - 1]) {
    i = r - 1;
  } else {
    return;
  }
  while (i > 0 && k < keys[i - 1]) keys[i] = keys[i - 1], --i;
  keys[i] = k;
}

// The bar of the r-th best key among two best-first lists that hold at least r keys together.
int RankedBar(const RankKey* a, int na, const RankKey* b, int nb, int r) {
  int i = 0, j = 0;
  RankKey pick{};
  for (int taken = 0; taken < r; ++taken) {
    pick = j == nb || (i < na && a[i] < b[j]) ? a[i++] : b[j++];
  }
  return pick.bar;
}

// FIND family for ranks up to kSmallRank. The windows ending at bars hi = 0, 1, ... are cut into
// blocks of c bars from bar 0: a window ending in block t is a tail of block t-1 and a head of
// block t, so its r best keys are among the r best of the tail (kept for every start in block
// t-1) and the r best of the head (kept while walking block t). O(r) per bar.
template <typename Order, bool kDistance>
void FindSmallRank(double* out, const double* x, int n, int64_t b, int64_t c, int r) {
  const int64_t last = n - 1 - b;  // the last window end whose bar exists
  const size_t tailCount = static_cast<size_t>(c <= last ? c : 0);
  std::vector<RankKey> tails(tailCount * r);
  std::vector<int> tailSizes(tailCount);
  RankKey head[kSmallRank], run[kSmallRank];
  for (int64_t start = 0; start <= last; start += c) {
    const int64_t end = std::min<int64_t>(start + c, last + 1);
    int headSize = 0;
    for (int64_t hi = start; hi < end; ++hi) {
      InsertBest(head, headSize, r, KeyOf<Order>(x, hi));
      const int64_t i = hi + b;
      if (i < 1 || !IsValid(x[i])) continue;
      const int64_t lo = std::max<int64_t>(0, hi - c + 1);
      if (hi - lo + 1 < r) {
        out[i] = InvalidValue;
        continue;
      }
      // The tail of block t-1 from lo; none when the window starts at this block's start.
      const size_t t = lo < start ? static_cast<size_t>(lo - (start - c)) : 0;
      const int h = lo < start ? RankedBar(&tails[t * r], tailSizes[t], head, headSize, r)
                               : RankedBar(nullptr, 0, head, headSize, r);
      out[i] = kDistance ? static_cast<double>(i - h) : x[h];
    }
    if (start + c > last) break;
    // The tails of this block, for the windows ending in the next one.
    int runSize = 0;
    for (int64_t j = start + c - 1; j >= start; --j) {
      InsertBest(run, runSize, r, KeyOf<Order>(x, j));
      const size_t t = static_cast<size_t>(j - start);
      std::copy(run, run + runSize, &tails[t * r]);
      tailSizes[t] = runSize;
    }
  }
}

// FIND family: bar h of rank r among the values of the window, ordered best first with equal
// values in bar order and NaN after every number. Windows slide one bar at a time as i falls,
// so a Fenwick tree over the bars' ranks answers each bar in O(log n).
template <typename Order, bool kDistance>
int FindRanked(CalcKernel* k, double* out, const double* x, const double* offset,
               const double* length, const double* rank) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const double bt = std::trunc(LastElement(offset, n)), ct = std::trunc(LastElement(length, n)),
               rt = std::trunc(LastElement(rank, n));
  if (!(bt >= 0 && ct >= 0 && rt > 0 && ct >= rt)) return 0;
  // Beyond n these behave as n would: no bar qualifies, the window holds every bar, no rank fits.
  const int64_t b = static_cast<int64_t>(std::min(bt, n + 1.0));
  const int64_t c = static_cast<int64_t>(std::min(ct, double(n)));
  const int64_t r = static_cast<int64_t>(std::min(rt, n + 1.0));
  if (r <= kSmallRank && c * r <= (int64_t{1} << 20)) {
    FindSmallRank<Order, kDistance>(out, x, n, b, c, static_cast<int>(r));
    return 0;
  }

  std::vector<int> order(n), rankOf(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [x](int i, int j) {
    const bool ni = IsNaN(x[i]), nj = IsNaN(x[j]);
    if (ni != nj) return nj;
    if (!ni && Order::Better(x[i], x[j])) return true;
    if (!ni && Order::Better(x[j], x[i])) return false;
    return i < j;
  });
  for (int p = 0; p < n; ++p) rankOf[order[p]] = p;

  std::vector<int> tree(n + 1, 0);
  auto add = [&](int bar, int delta) {
    for (int p = rankOf[bar] + 1; p <= n; p += p & -p) tree[p] += delta;
  };
  int high = 1;
  while (high * 2 <= n) high *= 2;
  auto nth = [&](int64_t wanted) {  // the bar of the wanted-th rank present
    int p = 0;
    for (int step = high; step > 0; step /= 2) {
      if (p + step <= n && tree[p + step] < wanted) {
        p += step;
        wanted -= tree[p];
      }
    }
    return order[p];
  };

  int64_t inLow = n, inHigh = n - 1;  // bars in the tree: inLow .. inHigh
  for (int64_t i = n - 1; i > 0 && i >= b - 1; --i) {
    const int64_t hi = i - b, lo = std::max<int64_t>(0, i - b - c + 1);
    while (inHigh >= inLow && inHigh > hi) add(static_cast<int>(inHigh--), -1);
    if (inHigh < inLow) inLow = (inHigh = hi) + 1;
    while (inLow > lo) add(static_cast<int>(--inLow), +1);
    if (!IsValid(x[i]) || hi < lo) continue;
    const int64_t size = hi - lo + 1;
    if (size < r) {
      out[i] = InvalidValue;
    } else {
      const int h = nth(r);
      out[i] = kDistance ? static_cast<double>(i - h) : x[h];
    }
  }
  return 0;
}

// TOPRANGE and LOWRANGE: the bars passed going back from i while no earlier value is beyond X[i];
// NaN never stops the walk. The stack keeps the earlier values that can still stop one.
template <typename Order>
int RangeStaysExtreme(CalcKernel* k, double* out, const double* x) {
  const int n = BarCount(k);
  std::vector<int> stack;
  stack.reserve(n);
  for (int i = 0; i < n; ++i) {
    if (IsNaN(x[i])) continue;
    while (!stack.empty() && !Order::Better(x[stack.back()], x[i])) stack.pop_back();
    const int stop = stack.empty() ? 0 : stack.back() + 1;
    if (i > 0 && IsValid(x[i])) out[i] = i - stop;
    stack.push_back(i);
  }
  return 0;
}

// HHVBARS with one period of c >= 1 bars at every bar: the window start only moves forward.
void HhvbarsConstant(double* out, const double* x, int n, int f, int64_t c) {
  SlidingCandidates<Highest> window(x, false, std::min<int64_t>(c, n));
  for (int j = f; j < n; ++j) {
    window.Push(j);
    const int64_t a = j - c + 1;
    if (a >= f) out[j] = static_cast<double>(j - (IsNaN(x[a]) ? a : window.Front(a)));
  }
}

}  // namespace

int Hhv(CalcKernel* k, double* out, const double* x, const double* period) {
  return Extreme<Highest>(k, out, x, period, nullptr, TruncatedPeriod, false);
}
int LLV(CalcKernel* k, double* out, const double* x, const double* period) {
  return Extreme<Lowest>(k, out, x, period, nullptr, RoundedPeriod, true);
}
int HhvEx(CalcKernel* k, double* out, const double* x, const double* period, const double* cond) {
  return Extreme<Highest>(k, out, x, period, cond, RoundedPeriod, false);
}
int LLVEx(CalcKernel* k, double* out, const double* x, const double* period, const double* cond) {
  return Extreme<Lowest>(k, out, x, period, cond, RoundedPeriod, true);
}

// Bars since the lowest X of the window; a null period means every bar from the first valid X.
int LLVBARS(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    int s0 = 0;
    while (s0 < n && !(IsValid(x[s0]) && (period == nullptr || IsValid(period[s0])))) ++s0;
    if (s0 >= n) return 0;
    BlockExtremes<Lowest>(
        n, x, s0,
        [n, period](int i) { return period == nullptr ? int64_t{n} : RoundedPeriod(period[i], n); },
        [out](int i, int m) { out[i] = i - m; });
  } else if (const int t = CurrentBar(k); t >= 0) {
    if (period != nullptr && IsNaN(period[t])) return 0;
    const int c = period == nullptr ? 0 : RoundToInt(period[t]);
    // The first valid bar before t, or t itself when there is none.
    int m = FirstValid(x, t);
    if (c > 0) m = static_cast<int>(std::max<int64_t>(m, int64_t{t} - c + 1));
    for (int j = m + 1; j <= t; ++j) {
      if (x[j] < x[m]) m = j;
    }
    out[t] = t - m;
  }
  return 0;
}

// The one-argument row: the window is every bar from the first valid X.
int LLVBARS_ALL(CalcKernel* k, double* out, const double* x) {
  return LLVBARS(k, out, x, nullptr);
}

// Bars since the earliest highest X of the window; a window that does not fit after the first
// valid bar leaves the bar untouched.
int HHVBARS(CalcKernel* k, double* out, const double* x, const double* period) {
  const int n = BarCount(k);
  if (WholeSeries(k)) {
    const int f = FirstValid(x, n);
    if (f < n && AllEqual(period, f, n) && Positive(period[f]) && RoundToInt(period[f]) >= 1) {
      HhvbarsConstant(out, x, n, f, RoundToInt(period[f]));
      return 0;
    }
    BestStack<Highest> stack(false, static_cast<size_t>(n > f ? n - f : 0));
    for (int j = f; j < n; ++j) {
      stack.Push(j, x[j]);
      int64_t c = j - f + 1;  // N of 0 or less, or NaN: every bar from f
      if (Positive(period[j])) {
        // A positive period that rounds to 0 is one bar below 1, and every bar from f at 1 or
        // more (+infinity, 2^32), as a single-bar call takes it. One that wraps negative starts
        // the window after j: the distance is c - 1 in both modes.
        c = RoundToInt(period[j]);
        if (c == 0) c = period[j] <= 0.5 ? 1 : j - f + 1;
      }
      const int64_t a = j - c + 1;
      if (c < 0) out[j] = static_cast<double>(c - 1);
      else if (a >= f) out[j] = DistanceFrom(stack, x, a, j);
    }
  } else if (const int t = CurrentBar(k); t >= 0) {
    const int b = FirstValid(x, t);
    if (b >= t) return 0;
    const int c = RoundToInt(period[t]);
    // A negative period starts the window after t: the distance is then c - 1.
    int64_t m = c == 0 ? b : std::max<int64_t>(b, int64_t{t} - c + 1);
    for (int64_t j = m + 1; j <= t; ++j) {
      if (x[j] > x[m]) m = j;
    }
    out[t] = static_cast<double>(t - m);
  }
  return 0;
}

int TOPRANGE(CalcKernel* k, double* out, const double* x) {
  return RangeStaysExtreme<Highest>(k, out, x);
}
int LOWRANGE(CalcKernel* k, double* out, const double* x) {
  return RangeStaysExtreme<Lowest>(k, out, x);
}

int FINDHIGH(CalcKernel* k, double* out, const double* x, const double* n, const double* m,
             const double* t) {
  return FindRanked<Highest, false>(k, out, x, n, m, t);
}
int FINDHIGHBARS(CalcKernel* k, double* out, const double* x, const double* n, const double* m,
                 const double* t) {
  return FindRanked<Highest, true>(k, out, x, n, m, t);
}
int FINDLOW(CalcKernel* k, double* out, const double* x, const double* n, const double* m,
            const double* t) {
  return FindRanked<Lowest, false>(k, out, x, n, m, t);
}
int FINDLOWBARS(CalcKernel* k, double* out, const double* x, const double* n, const double* m,
                const double* t) {
  return FindRanked<Lowest, true>(k, out, x, n, m, t);
}

}  // namespace qorvex::fn
