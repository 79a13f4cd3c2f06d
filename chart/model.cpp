// Building the chart model: the visible bars, the formulas' lines and drawings, their panes.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>

#include "chart/chart.h"
#include "datafiles/dates.h"

namespace qorvex::chart {

namespace {

// The model's mark for a missing value. Finite turns infinities into it too, so code that reads
// the chart's prices and lines has one kind of gap to handle.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A colour still to be resolved to its drawing's own (never a valid 0xRRGGBB).
constexpr Rgb kOwnColor = 0xFFFFFFFF;

// A condition is met by any finite number other than zero, so -1 holds as well as 1. NaN must be
// ruled out explicitly: it compares unequal to zero and would otherwise count as met.
bool Holds(double v) { return std::isfinite(v) && v != 0; }

double Finite(double v) { return std::isfinite(v) ? v : kNaN; }

// An RGB() value, or the drawing's own colour.
Rgb ColorValue(double v) {
  // The range is tested before the cast, because converting an out-of-range double to an integer
  // is undefined. NaN, negative numbers, fractions and values above 0xFFFFFF become the marker
  // that ResolveColors replaces later.
  if (!std::isfinite(v) || v < 0 || v > 0xFFFFFF || v != std::floor(v)) return kOwnColor;
  return static_cast<Rgb>(v);
}

// The visible bars [first, end).
struct Window {
  // Both are indexes into the instrument's full bar array. VisibleWindow throws rather than return
  // an empty window, so end - 1 is a valid bar for the drawings that depend on the last visible
  // bar.
  size_t first = 0, end = 0;
  // Signed, because bars left of the window have negative positions: bar 95 in a window that
  // starts at 100 is at -5.
  int Rel(size_t bar) const { return static_cast<int>(static_cast<int64_t>(bar) - static_cast<int64_t>(first)); }
  bool Has(size_t bar) const { return bar >= first && bar < end; }
};

// Checks the shape of the text, not the calendar, as the bound is later compared as text and never
// parsed. The accepted lengths are 10, 16 and 19: 2024-03-05, 2024-03-05 09:30 and 2024-03-05
// 09:30:15.
bool IsDateText(std::string_view t) {
  auto digits = [&](size_t at, size_t n) {
    return at + n <= t.size() && std::all_of(t.begin() + at, t.begin() + at + n, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!(digits(0, 4) && t.size() >= 10 && t[4] == '-' && digits(5, 2) && t[7] == '-' && digits(8, 2))) return false;
  if (t.size() == 10) return true;
  if (!(t.size() >= 16 && t[10] == ' ' && digits(11, 2) && t[13] == ':' && digits(14, 2))) return false;
  return t.size() == 16 || (t.size() == 19 && t[16] == ':' && digits(17, 2));
}

// Narrows the full array in three steps: from moves the start, to moves the end, and last then
// keeps that many bars at the end of what remains. Both bounds are checked before the bisection,
// which compares characters and would split the bars at a meaningless place for any other text.
Window VisibleWindow(const datafiles::LoadedInstrument& in, const Options& o) {
  const size_t n = in.bars.size();
  Window w{0, n};
  for (const auto* bound : {&o.from, &o.to}) {
    if (*bound && !IsDateText(**bound)) {
      throw std::invalid_argument(fmt::format(
          "{} {}: expected a date as YYYY-MM-DD, optionally with hh:mm", bound == &o.from ? "from" : "to", **bound));
    }
  }
  // Dates as the tool writes them sort as text. Compared over the shorter of the two, a date
  // alone takes every bar of its day, and a time of day given for daily bars its date.
  auto text = [&](size_t i) { return datafiles::FormatDate(in.bars[i].dateTime, in.period); };
  // With the bound 2024-03-05, a bar dated 2024-03-05 09:30 is cut to ten characters and compares
  // equal.
  auto compare = [](const std::string& bar, const std::string& bound) {
    const size_t k = std::min(bar.size(), bound.size());
    return bar.compare(0, k, bound, 0, k);
  };
  // Bars are in date order, so each bound is found by bisection.
  auto first = [&](auto before) {
    const auto bars = std::views::iota(size_t{0}, n);
    return static_cast<size_t>(std::ranges::partition_point(bars, before) - bars.begin());
  };
  if (o.from) w.first = first([&](size_t i) { return compare(text(i), *o.from) < 0; });
  // Bars equal to a bound stay visible on both sides. The test is <= here because the bisection
  // returns the first bar that fails it, which is one past the last bar wanted.
  if (o.to) w.end = first([&](size_t i) { return compare(text(i), *o.to) <= 0; });
  // A from later than to would leave end before first and make the unsigned subtraction below
  // wrap. Raised to first, it becomes an empty window, which is reported below.
  w.end = std::max(w.first, w.end);
  // With first 10, end 100 and last 30, the start moves to 70. With last 200 the minimum is the 90
  // bars available and the start stays at 10.
  if (o.last) w.first = std::max(w.first, w.end - std::min(*o.last, w.end - w.first));
  if (w.first >= w.end) {
    // The case without bars is separated first, since text(0) and text(n - 1) would read outside
    // the array.
    throw std::invalid_argument(n == 0 ? "the instrument has no bars"
                                       : fmt::format("no bar lies in the range asked for (the bars run from {} to {})",
                                                     text(0), text(n - 1)));
  }
  return w;
}

// One formula's content before it is given a pane and its colours.
struct Content {
  // lineColors runs parallel to lines, and drawingColors to drawings, so an entry must be added to
  // both together. An empty colour means none was given and Place takes one from the palette.
  std::vector<Line> lines;
  std::vector<std::optional<Rgb>> lineColors;  // from attributes
  std::vector<Drawing> drawings;
  std::vector<std::optional<Rgb>> drawingColors;
};

// The arguments of one drawing line.
class Items {
 public:
  // Keeps a reference, so the formula line must outlive this object.
  explicit Items(const formula::Line& line) : line(line) {}
  size_t Count() const { return line.items.size(); }
  // Argument i at a bar: a number's one value, a series' element at the bar.
  double At(size_t i, size_t bar) const {
    // An argument left out reads as NaN, just like a missing value. The builders therefore need no
    // separate check for optional arguments; their tests for finite values lead to the default.
    if (i >= line.items.size()) return kNaN;
    const auto& v = line.items[i].values;
    // A constant holds a single value that applies to all bars. Indexed by bar, it would be
    // missing from bar 1 on.
    if (line.items[i].code == '0') return v.empty() ? kNaN : v[0];
    return bar < v.size() ? v[bar] : kNaN;
  }
  // A colour argument: element 0, as the drawing rows copy it.
  Rgb Color(size_t i) const { return ColorValue(At(i, 0)); }
  std::string Text(size_t i) const { return i < line.items.size() ? line.items[i].text : std::string(); }

 private:
  const formula::Line& line;
};

// Turns one drawing line into the shapes the model stores. Arguments are read by absolute bar
// index and positions are stored relative to the window. The window and the warnings list are held
// by reference and must outlive the builder.
class DrawingBuilder {
 public:
  DrawingBuilder(const Window& w, size_t n, std::vector<std::string>& warnings, std::string_view where)
      : w(w), n(n), warnings(warnings), where(where) {}

  // The drawing's shapes; none for a row charts do not draw (named in a warning), or when a
  // drawing shown by the last bar's condition is not shown.
  std::optional<Shapes> Build(const formula::Line& line) {
    const Items a(line);
    // Names are matched in upper case, while the warning at the end quotes the name as the formula
    // wrote it.
    const std::string f = formula::Upper(line.function);
    if (f == "STICKLINE" || f == "STICKLINE3D" || f == "STICKLINE3DEX") return BuildSticks(a, f != "STICKLINE");
    if (f == "DRAWTEXT") return BuildTexts(a, false);
    if (f == "DRAWNUMBER") return BuildTexts(a, true);
    if (f == "DRAWTEXT_FIX") return BuildFixedText(a);
    if (f == "DRAWICON") return BuildIcons(a);
    if (f == "DRAWLINE") return BuildLines(a);
    if (f == "DRAWSL") return BuildSlopes(a);
    if (f == "PLOYLINE" || f == "POLYLINE") return BuildPolyline(a);
    if (f == "PARTLINE") return BuildPartLine(a);
    if (f == "DRAWKLINE") return BuildCandles(a);
    if (f == "FILLRGN") return BuildFill(a);
    if (f == "DRAWBAND") return BuildBand(a);
    if (f == "DRAWGBK") return BuildBackground(a);
    warnings.push_back(fmt::format("{}: {} is not drawn on charts", where, line.function));
    return std::nullopt;
  }

 private:
  // Argument 0 is the condition, 1 and 2 the two ends, 3 the width and 4 whether the stick is
  // hollow. A missing or negative width becomes 0, which the renderer raises to one pixel.
  Shapes BuildSticks(const Items& a, bool solid3d) {
    Sticks s;
    s.solid3d = solid3d;
    for (size_t b = w.first; b < w.end; ++b) {
      const double from = a.At(1, b), to = a.At(2, b);
      if (!Holds(a.At(0, b)) || !std::isfinite(from) || !std::isfinite(to)) continue;
      const double width = a.At(3, b);
      s.sticks.push_back({w.Rel(b), from, to, std::isfinite(width) ? std::max(width, 0.0) : 0.0, Holds(a.At(4, b))});
    }
    return s;
  }

  Shapes BuildTexts(const Items& a, bool number) {
    Texts t;
    for (size_t b = w.first; b < w.end; ++b) {
      const double price = a.At(1, b);
      if (!Holds(a.At(0, b)) || !std::isfinite(price)) continue;
      if (!number) {
        t.texts.push_back({w.Rel(b), price, a.Text(2)});
        continue;
      }
      const double value = a.At(2, b), precision = a.At(3, b);
      if (!std::isfinite(value)) continue;
      // Held to 0 to 10 before the cast, so any finite precision is usable. A value of 3.14159
      // with precision 2 gives 3.14; without a precision no decimals are written.
      const int decimals = std::isfinite(precision) ? static_cast<int>(std::clamp(std::round(precision), 0.0, 10.0)) : 0;
      t.texts.push_back({w.Rel(b), price, fmt::format("{:.{}f}", value, decimals)});
    }
    return t;
  }

  // One text for the whole pane: the last visible bar's condition decides whether it shows, while
  // position and alignment are read from element 0. x and y are shares of the pane's width and
  // height, hence the limit to 0 to 1.
  std::optional<Shapes> BuildFixedText(const Items& a) {
    const double x = a.At(1, 0), y = a.At(2, 0), type = a.At(3, 0);
    if (!Holds(a.At(0, w.end - 1)) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    const int align = std::isfinite(type) ? static_cast<int>(std::clamp(std::round(type), 0.0, 2.0)) : 0;
    return FixedText{std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0), align, a.Text(4)};
  }

  Shapes BuildIcons(const Items& a) {
    Icons s;
    for (size_t b = w.first; b < w.end; ++b) {
      const double price = a.At(1, b), type = a.At(2, b);
      if (!Holds(a.At(0, b)) || !std::isfinite(price) || !std::isfinite(type)) continue;
      // The clamp keeps the cast defined for any finite number.
      const int t = static_cast<int>(std::clamp(std::round(type), -1.0, 1e6));
      const IconLook look = IconOf(t);
      s.icons.push_back({w.Rel(b), price, t, look.shape, look.color});
    }
    return s;
  }

  // Whether a segment between two bars (in either order) crosses the visible bars.
  bool Crosses(int64_t a, int64_t b) const {
    // Neither end has to be visible: a segment from bar 90 to bar 120 crosses a window of 100 to
    // 110.
    return std::max(a, b) >= static_cast<int64_t>(w.first) && std::min(a, b) < static_cast<int64_t>(w.end);
  }

  // Pairs a bar where argument 0 holds with the next later bar where argument 2 holds; arguments 1
  // and 3 are the prices there. The scan starts at bar 0 rather than at the window, because the
  // pairing depends on earlier bars and would otherwise change as the view moves.
  Shapes BuildLines(const Items& a) {
    Segments s;
    size_t b = 0;
    while (b < n) {
      if (!Holds(a.At(0, b)) || !std::isfinite(a.At(1, b))) {
        ++b;
        continue;
      }
      size_t e = b + 1;
      while (e < n && !(Holds(a.At(2, e)) && std::isfinite(a.At(3, e)))) ++e;
      // No end follows this start, so no later start can have one either.
      if (e == n) break;
      const double expand = a.At(4, b);
      const int x = std::isfinite(expand) ? static_cast<int>(std::round(expand)) : 0;
      // 1 extends to the right, 2 to the left and 3 both ways; other values extend neither end.
      const bool extendRight = x == 1 || x == 3, extendLeft = x == 2 || x == 3;
      // An extended line reaches the visible bars from wherever it starts.
      if (Crosses(static_cast<int64_t>(b), static_cast<int64_t>(e)) || extendLeft || extendRight) {
        s.segments.push_back({w.Rel(b), a.At(1, b), w.Rel(e), a.At(3, e), extendLeft, extendRight});
      }
      // Starts between the two bars, and one on the end bar itself, are passed over. After a line
      // from bar 2 to bar 5 the search resumes at bar 6.
      b = e + 1;
    }
    return s;
  }

  // Each bar that meets the condition gives its own line through that bar's price, the slope being
  // the price change per bar. All bars are scanned, as a line from outside the window can reach
  // into it.
  Shapes BuildSlopes(const Items& a) {
    Segments s;
    for (size_t b = 0; b < n; ++b) {
      const double price = a.At(1, b), slope = a.At(2, b), len = a.At(3, b), direct = a.At(4, b);
      if (!Holds(a.At(0, b)) || !std::isfinite(price) || !std::isfinite(slope) || !std::isfinite(len)) continue;
      // Capped at the number of bars: a line that long already runs past the end of the data from
      // any bar.
      const int64_t bars = static_cast<int64_t>(std::clamp(std::round(len), 0.0, static_cast<double>(n)));
      if (bars == 0) continue;
      const int d = std::isfinite(direct) ? static_cast<int>(std::round(direct)) : 0;
      // Direction 1 runs left, 2 both ways and anything else right. For bar 50 and length 10 that
      // is 40 to 50, 40 to 60 or 50 to 60.
      const int64_t from = d == 1 || d == 2 ? static_cast<int64_t>(b) - bars : static_cast<int64_t>(b);
      const int64_t to = d == 1 ? static_cast<int64_t>(b) : static_cast<int64_t>(b) + bars;
      if (!Crosses(from, to)) continue;
      const double origin = static_cast<double>(b);
      const int64_t first = static_cast<int64_t>(w.first);
      // The price at an end follows from its distance to the bar: price 10, slope 0.5 and 10 bars
      // to the left give 10 + 0.5 * -10 = 5. Ends can lie before bar 0, which Rel cannot take as
      // its argument is unsigned.
      s.segments.push_back({static_cast<int>(from - first), price + slope * (static_cast<double>(from) - origin),
                            static_cast<int>(to - first), price + slope * (static_cast<double>(to) - origin),
                            false, false});
    }
    return s;
  }

  // Points of the visible bars, with the nearest one on each side so the line runs on out of view.
  template <typename Take>
  std::vector<size_t> PointBars(Take take) const {
    std::vector<size_t> bars;
    // The test comes before the decrement, so the body sees first - 1 down to 0, and nothing runs
    // when the window starts at bar 0.
    for (size_t b = w.first; b-- > 0;) {
      if (take(b)) {
        bars.push_back(b);
        break;
      }
    }
    for (size_t b = w.first; b < w.end; ++b) {
      if (take(b)) bars.push_back(b);
    }
    for (size_t b = w.end; b < n; ++b) {
      if (take(b)) {
        bars.push_back(b);
        break;
      }
    }
    return bars;
  }

  // Bars that fail the condition are left out, not marked as gaps, so the line runs straight
  // between the bars around them.
  Shapes BuildPolyline(const Items& a) {
    Polyline p;
    for (size_t b : PointBars([&](size_t b) { return Holds(a.At(0, b)) && std::isfinite(a.At(1, b)); })) {
      p.points.push_back({w.Rel(b), a.At(1, b), kOwnColor});
    }
    return p;
  }

  // Argument 0 is the price, followed by pairs of condition and colour. Here a missing price does
  // break the line. One bar beyond each edge of the window is included where it exists, so the
  // line runs on out of view.
  Shapes BuildPartLine(const Items& a) {
    Polyline p;
    const size_t from = w.first > 0 ? w.first - 1 : 0, to = std::min(n, w.end + 1);
    for (size_t b = from; b < to; ++b) {
      const double price = a.At(0, b);
      if (!std::isfinite(price)) {
        // One NaN point is enough for a gap, so none is added at the start or after another one.
        if (!p.points.empty() && !std::isnan(p.points.back().price)) p.points.push_back({w.Rel(b), kNaN, kOwnColor});
        continue;
      }
      Rgb color = kOwnColor;
      // The first pair whose condition holds gives the colour. With five arguments the pairs are 1
      // with 2 and 3 with 4; a last condition without a colour is ignored.
      for (size_t k = 1; k + 1 < a.Count(); k += 2) {
        if (Holds(a.At(k, b))) {
          color = a.Color(k + 1);
          break;
        }
      }
      p.points.push_back({w.Rel(b), price, color});
    }
    return p;
  }

  Shapes BuildCandles(const Items& a) {
    Candles c;
    for (size_t b = w.first; b < w.end; ++b) {
      // The arguments come as high, open, low, close, while the candle below is filled as open,
      // high, low, close.
      const double high = a.At(0, b), open = a.At(1, b), low = a.At(2, b), close = a.At(3, b);
      if (std::isfinite(high) && std::isfinite(open) && std::isfinite(low) && std::isfinite(close)) {
        c.candles.push_back({w.Rel(b), open, high, low, close});
      }
    }
    return c;
  }

  Shapes BuildFill(const Items& a) {
    Fill f;
    for (size_t b = w.first; b < w.end; ++b) {
      const double p1 = a.At(0, b), p2 = a.At(1, b);
      if (!std::isfinite(p1) || !std::isfinite(p2)) continue;
      std::optional<Rgb> color;
      // With only the two edges given, the area takes the drawing's colour. With conditions given,
      // a bar that meets none of them gets no slice, which leaves a gap.
      if (a.Count() <= 2) color = kOwnColor;
      for (size_t k = 2; k + 1 < a.Count() && !color; k += 2) {
        if (Holds(a.At(k, b))) color = a.Color(k + 1);
      }
      if (color) f.slices.push_back({w.Rel(b), p1, p2, *color});
    }
    return f;
  }

  Shapes BuildBand(const Items& a) {
    Fill f;
    for (size_t b = w.first; b < w.end; ++b) {
      const double v1 = a.At(0, b), v2 = a.At(2, b);
      if (!std::isfinite(v1) || !std::isfinite(v2) || v1 == v2) continue;
      // The colour tells which edge is higher: argument 1 when the first is, argument 3 when the
      // second is. Equal edges enclose no area and were skipped above.
      f.slices.push_back({w.Rel(b), v1, v2, v1 > v2 ? a.Color(1) : a.Color(3)});
    }
    return f;
  }

  std::optional<Shapes> BuildBackground(const Items& a) {
    if (!a.Text(4).empty()) {
      warnings.push_back(fmt::format("{}: DRAWGBK's image {} is not read; its colours are drawn", where, a.Text(4)));
    }
    const size_t last = w.end - 1;
    if (!Holds(a.At(0, last))) return std::nullopt;
    return Background{ColorValue(a.At(1, last)), ColorValue(a.At(2, last)), Holds(a.At(3, last))};
  }

  const Window& w;
  size_t n;
  std::vector<std::string>& warnings;
  std::string where;
};

// The result has one entry for each visible bar whatever the length of the series, with NaN past
// its end, so position i in a line is bar i of the chart.
Values Visible(const std::vector<double>& values, const Window& w) {
  Values out(w.end - w.first, kNaN);
  for (size_t b = w.first; b < w.end && b < values.size(); ++b) out[b - w.first] = Finite(values[b]);
  return out;
}

// Splits a formula's output into plotted lines and drawings. Colours are written as 0 here and
// filled in by Place, after Build has looked at the content to choose its pane. Warnings number
// formulas from 1, the model from 0.
Content BuildContent(const FormulaLines& f, int index, const Window& w, size_t n,
                     std::vector<std::string>& warnings) {
  Content c;
  for (const formula::Line& line : f.lines) {
    const std::string where = fmt::format("formula {}, {}", index + 1, line.name);
    std::vector<std::string> unknown;
    const Style style = ParseStyle(line.attributes, unknown);
    if (!unknown.empty()) {
      warnings.push_back(fmt::format("{}: unknown attribute{} {} kept", where, unknown.size() > 1 ? "s" : "",
                                     fmt::join(unknown, ", ")));
    }
    if (line.kind == formula::Line::Kind::Text) {
      warnings.push_back(fmt::format("{}: a text line is not drawn", where));
      continue;
    }
    if (line.kind == formula::Line::Kind::Drawing) {
      DrawingBuilder builder(w, n, warnings, where);
      auto shapes = builder.Build(line);
      // The builder has warned already if the function is unsupported. Adding no entry also means
      // that no palette colour is used up.
      if (!shapes) continue;
      c.drawings.push_back({line.function, index, 0, style.thickness, style.drawAbove, std::move(*shapes)});
      c.drawingColors.push_back(style.color);
      continue;
    }
    Line out{line.name, index, Visible(line.values, w), 0, style.thickness, style.shape,
             style.noDraw, style.noText, style.drawAbove, line.attributes};
    c.lines.push_back(std::move(out));
    c.lineColors.push_back(style.color);
  }
  return c;
}

// The extremes of what is drawn, over the visible bars.
struct Extent {
  // Starting from the opposite infinities makes the first value added both minimum and maximum,
  // and lets Empty recognise an extent that received none.
  double min = std::numeric_limits<double>::infinity(), max = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    min = std::min(min, v);
    max = std::max(max, v);
  }
  bool Empty() const { return min > max; }
};

// Widens the extent by a drawing's prices. FixedText and Background match no branch, as they are
// placed by the pane's area and carry no price.
void AddDrawing(Extent& e, const Drawing& d, size_t count) {
  // Ends and points outside the window do not count, or a line running far out of view would
  // flatten what is visible.
  auto visible = [&](int bar) { return bar >= 0 && static_cast<size_t>(bar) < count; };
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Sticks>) {
          for (const auto& x : s.sticks) e.Add(x.from), e.Add(x.to);
        } else if constexpr (std::is_same_v<T, Texts>) {
          for (const auto& x : s.texts) e.Add(x.price);
        } else if constexpr (std::is_same_v<T, Icons>) {
          for (const auto& x : s.icons) e.Add(x.price);
        } else if constexpr (std::is_same_v<T, Segments>) {
          for (const auto& x : s.segments) {
            if (visible(x.bar1)) e.Add(x.price1);
            if (visible(x.bar2)) e.Add(x.price2);
          }
        } else if constexpr (std::is_same_v<T, Polyline>) {
          for (const auto& x : s.points) {
            if (visible(x.bar)) e.Add(x.price);
          }
        } else if constexpr (std::is_same_v<T, Candles>) {
          for (const auto& x : s.candles) e.Add(x.high), e.Add(x.low);
        } else if constexpr (std::is_same_v<T, Fill>) {
          for (const auto& x : s.slices) e.Add(x.price1), e.Add(x.price2);
        }
      },
      d.shapes);
}

// sticks is set to true when a stick line is found and otherwise left untouched, so the caller
// must initialise it.
Extent ContentExtent(const std::vector<Line>& lines, const std::vector<Drawing>& drawings, size_t count,
                     bool* sticks = nullptr) {
  Extent e;
  for (const Line& l : lines) {
    if (l.noDraw) continue;
    for (double v : l.values) e.Add(v);
    if (IsStick(l.shape)) {
      // Sticks are drawn from zero, so zero has to be in range: values of 40 to 50 give an extent
      // of 0 to 50.
      e.Add(0);
      if (sticks) *sticks = true;
    }
  }
  for (const Drawing& d : drawings) AddDrawing(e, d, count);
  return e;
}

// Decides where a formula without a fixed placement goes. Stick lines get their own pane, because
// they would pull zero into the price scale; content without values stays with the price.
bool OnPriceScale(const Content& c, const Extent& bars, size_t count) {
  bool sticks = false;
  const Extent e = ContentExtent(c.lines, c.drawings, count, &sticks);
  if (sticks) return false;
  if (e.Empty() || bars.Empty()) return true;
  const double margin = (bars.max - bars.min) / 2;
  // For bars from 10 to 20 the margin is 5: content within 5 to 25 joins the price pane, and a
  // line that reaches 80 does not.
  return e.min >= bars.min - margin && e.max <= bars.max + margin;
}

void SetRange(Pane& pane, Extent e) {
  if (e.Empty()) e = {0, 1};
  // A flat extent is widened so the scale has a height: 50 becomes 49.5 to 50.5, and 0 becomes -1
  // to 1. The absolute value keeps the padding positive for negative prices.
  if (e.min == e.max) {
    const double pad = e.min != 0 ? std::fabs(e.min) * 0.01 : 1;
    e = {e.min - pad, e.max + pad};
  }
  pane.min = e.min;
  pane.max = e.max;
}

// The drawing's own colour must be set before this runs, since it replaces the marker.
void ResolveColors(Drawing& d) {
  auto own = [&](Rgb& c) {
    if (c == kOwnColor) c = d.color;
  };
  std::visit(
      [&](auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Polyline>) {
          for (auto& p : s.points) own(p.color);
        } else if constexpr (std::is_same_v<T, Fill>) {
          for (auto& x : s.slices) own(x.color);
        } else if constexpr (std::is_same_v<T, Background>) {
          own(s.from);
          own(s.to);
        }
      },
      d.shapes);
}

// Adds a formula's content to its pane, giving colours from the pane's palette in turn.
void Place(Pane& pane, size_t& palette, Content&& c) {
  auto next = [&](const std::optional<Rgb>& given) {
    // The palette advances only when a colour is taken from it, and starts over after its last
    // entry.
    return given ? *given : kPalette[palette++ % std::size(kPalette)];
  };
  for (size_t i = 0; i < c.lines.size(); ++i) {
    c.lines[i].color = next(c.lineColors[i]);
    pane.lines.push_back(std::move(c.lines[i]));
  }
  for (size_t i = 0; i < c.drawings.size(); ++i) {
    c.drawings[i].color = next(c.drawingColors[i]);
    ResolveColors(c.drawings[i]);
    pane.drawings.push_back(std::move(c.drawings[i]));
  }
}

}  // namespace

// The order of steps matters: the window comes first, then the bars and their extent, which
// automatic placement compares against, then the formulas, and the ranges last, once each pane
// holds all its content.
Chart Build(const datafiles::LoadedInstrument& in, const std::vector<FormulaLines>& formulas, const Options& o) {
  const Window w = VisibleWindow(in, o);
  const size_t n = in.bars.size(), count = w.end - w.first;
  Chart chart;
  chart.market = in.market;
  chart.code = in.code;
  chart.name = in.name;
  chart.period = datafiles::PeriodName(in.period);
  chart.title = fmt::format("{}{}{}.{} {}", in.name, in.name.empty() ? "" : " ", in.market, in.code, chart.period);
  chart.price = o.price;
  chart.rising = o.western ? 0x26A69A : 0xEF5350;
  chart.falling = o.western ? 0xEF5350 : 0x26A69A;
  chart.firstBar = w.first;
  chart.totalBars = n;
  for (auto* v : {&chart.open, &chart.high, &chart.low, &chart.close, &chart.volume}) v->reserve(count);
  Extent bars;
  for (size_t b = w.first; b < w.end; ++b) {
    const BarRecord& r = in.bars[b];
    chart.dates.push_back(datafiles::FormatDate(r.dateTime, in.period));
    chart.open.push_back(Finite(r.open));
    chart.high.push_back(Finite(r.high));
    chart.low.push_back(Finite(r.low));
    chart.close.push_back(Finite(r.close));
    chart.volume.push_back(Finite(r.volume));
    if (o.price == PriceStyle::Line) {
      // This style draws closes only, so highs and lows that are not shown do not widen the scale.
      bars.Add(r.close);
    } else {
      bars.Add(r.low);
      bars.Add(r.high);
    }
  }

  // Stays at index 0, where formulas on the price scale are placed.
  chart.panes.push_back(Pane{Pane::Kind::Price, 0, 1, {}, {}});
  if (o.volume) {
    if (std::none_of(chart.volume.begin(), chart.volume.end(), [](double v) { return std::isfinite(v); })) {
      chart.warnings.push_back("the bars have no volume: the volume pane is left out");
    } else {
      Pane volume{Pane::Kind::Volume, 0, 1, {}, {}};
      // Formula -1 marks a line that belongs to no formula.
      volume.lines.push_back({"VOL", -1, chart.volume, 0x9E9E9E, 1, Shape::VolStick, false, false, false, {}});
      chart.panes.push_back(std::move(volume));
    }
  }
  // Shared by the formulas in the price pane, so the second continues where the first stopped in
  // the palette. A pane of its own starts again from the first colour.
  size_t mainPalette = 0;
  for (size_t i = 0; i < formulas.size(); ++i) {
    Content c = BuildContent(formulas[i], static_cast<int>(i), w, n, chart.warnings);
    const Placement p = formulas[i].placement;
    const bool main = p == Placement::Main || (p == Placement::Auto && OnPriceScale(c, bars, count));
    size_t subPalette = 0;
    if (!main) chart.panes.push_back(Pane{Pane::Kind::Indicator, 0, 1, {}, {}});
    const size_t pane = main ? 0 : chart.panes.size() - 1;
    Place(chart.panes[pane], main ? mainPalette : subPalette, std::move(c));
    chart.formulas.push_back({formulas[i].text, static_cast<int>(pane)});
  }

  for (Pane& pane : chart.panes) {
    Extent e = ContentExtent(pane.lines, pane.drawings, count);
    // The bars are not among the pane's lines, so their extent is added here. If it is empty, Add
    // ignores its infinities.
    if (pane.kind == Pane::Kind::Price) e.Add(bars.min), e.Add(bars.max);
    SetRange(pane, e);
  }
  return chart;
}

}  // namespace qorvex::chart
