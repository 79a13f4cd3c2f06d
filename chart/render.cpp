// The cairo renderer of the chart model.
#include "chart/render.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fmt/format.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <csetjmp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps the fonts it has matched for the life of the process (a fixed cache, the same
// after one chart or a thousand), which the leak checker reports at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace qorvex::chart {

namespace {

// Limits that LayoutOf enforces for width and height. At the smallest width 200 - 6 - 76 = 118
// pixels remain for the plot.
constexpr int kMinSide = 200, kMaxSide = 4096;
// Pixels set aside around the panes: the title above, the dates below, the value labels on the
// right. LayoutOf subtracts them before it divides the rest.
constexpr double kTitleHeight = 26, kDateHeight = 22, kAxisWidth = 76, kLeftMargin = 6, kPaneGap = 6;
// The first two are pixels taken off inside each pane by Layout::Y. kRangeMargin is a share of the
// value range instead, added by LayoutOf.
constexpr double kLegendHeight = 18, kPlotPad = 4, kRangeMargin = 0.05;
// Relative to the weight of 1 that other panes have.
constexpr double kPriceWeight = 3;
constexpr double kIconSize = 10;
constexpr double kFillAlpha = 0.35;

struct Colors {
  Rgb background, grid, text, axis;
};

Colors ThemeColors(Theme t) {
  return t == Theme::Dark ? Colors{0x131722, 0x2A2E39, 0xD1D4DC, 0x787B86} : Colors{0xFFFFFF, 0xEBEBEB, 0x333333, 0x8A8A8A};
}

// One deleter with an overload for each C type, so that Owned releases an object by the matching
// call on every way out of a function, exceptions included. Pango layouts are reference-counted
// GObjects, hence the unref.
struct CairoDeleter {
  void operator()(cairo_t* p) const { cairo_destroy(p); }
  void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
  void operator()(PangoLayout* p) const { g_object_unref(p); }
  void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, CairoDeleter>;

// Cairo keeps an error as a status on the object, and later calls on that object do nothing. One
// check after a series of drawing calls therefore covers all of them.
void Check(cairo_status_t status, std::string_view what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(fmt::format("{}: {}", what, cairo_status_to_string(status)));
  }
}

// A pixel coordinate kept within what cairo's fixed-point numbers hold.
double Clamp(double v) { return std::clamp(v, -1e6, 1e6); }

// Ticks at 1, 2 or 5 times a power of ten, about `target` of them over the span.
double NiceStep(double span, int target) {
  // The raw step is split into a power of ten and a factor f, and f is rounded to 1, 2, 5 or 10. A
  // span of 10 with target 4 gives raw 2.5, magnitude 1 and a step of 2. The span must be positive
  // for the logarithm.
  const double raw = span / target;
  const double magnitude = std::pow(10, std::floor(std::log10(raw)));
  const double f = raw / magnitude;
  return (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * magnitude;
}

// The tick values of a range: whole multiples of the step, computed from their count so that a
// step lost in the values' rounding cannot stall the loop.
std::vector<double> Ticks(double min, double max, double step) {
  std::vector<double> ticks;
  // Written as a negation so that a NaN step is refused as well. A quotient that is not finite
  // would leave the loop below without usable limits.
  if (!(step > 0) || !std::isfinite(min / step) || !std::isfinite(max / step)) return ticks;
  // For 9.5 to 20.5 with step 2 the multiples run from 5 to 10, which gives ticks from 10 to 20,
  // all inside the range.
  const double first = std::ceil(min / step), last = std::floor(max / step);
  for (double k = first; k <= last && ticks.size() < 20; ++k) ticks.push_back(k * step);
  return ticks;
}

// A step of 0.05 has a logarithm of about -1.3, whose floor of -2 gives two decimals. A step of 20
// gives -1, which is raised to 0.
int DecimalsFor(double step) { return std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, 6); }

// Volumes the way Chinese terminals write them: 万 (10^4) and 亿 (10^8).
std::string Compact(double v) {
  // The absolute value picks the unit while the sign stays with the number. 12345678 becomes
  // 1234.57万 and 150000000 becomes 1.5亿.
  const double a = std::fabs(v);
  const auto [scaled, unit] = a >= 1e8 ? std::pair{v / 1e8, "亿"} : a >= 1e4 ? std::pair{v / 1e4, "万"} : std::pair{v, ""};
  // The fixed two decimals protect whole numbers from the loop below: in 100.00 it stops at the
  // point, so the result is 100 and not 1.
  std::string digits = fmt::format("{:.2f}", scaled);
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
  return digits + unit;
}

// A missing value shows as a dash. Numbers between -1 and 1 get a third decimal, except zero,
// which is written 0.00.
std::string ValueText(double v, bool volume) {
  if (!std::isfinite(v)) return "-";
  if (volume || std::fabs(v) >= 1e6) return Compact(v);
  return fmt::format("{:.{}f}", v, std::fabs(v) < 1 && v != 0 ? 3 : 2);
}

// An unchanged bar counts as rising. So does one with a missing price, since comparisons with NaN
// are false; a plain >= would turn that around.
bool Rising(const Chart& c, size_t bar) { return !(c.close[bar] < c.open[bar]); }

// Draws one chart onto a cairo context. The context, chart and layout are borrowed and must
// outlive the painter. Source colour, clip, dashes and font persist between calls, so each method
// sets the colour it needs and puts back what others expect: the 9-point font, solid strokes and
// bounds covering the whole image.
class Painter {
 public:
  Painter(cairo_t* cr, const Chart& chart, const Layout& layout, const RenderOptions& options)
      : cr(cr), c(chart), L(layout), colors(ThemeColors(options.theme)), width(options.width), height(options.height),
        text(pango_cairo_create_layout(cr)) {
    PangoContext* context = pango_layout_get_context(text.get());
    // Without a Chinese language the CJK font picks its Japanese glyph forms.
    pango_context_set_language(context, pango_language_from_string("zh-cn"));
    // The layout keeps results derived from its context and has to be told that the context has
    // changed.
    pango_layout_context_changed(text.get());
    SetFont(9, false);
  }

  void Paint() {
    // Fills the image with an opaque colour before anything else. EncodePng relies on this, as it
    // drops the alpha byte.
    SetColor(colors.background);
    cairo_paint(cr);
    DrawTitle();
    for (size_t p = 0; p < c.panes.size(); ++p) DrawPane(p);
    DrawDates();
  }

 private:
  void SetColor(Rgb rgb, double alpha = 1) {
    // Splits 0xRRGGBB into bytes and scales each to cairo's range of 0 to 1: 0x26A69A gives 0x26,
    // 0xA6 and 0x9A, each divided by 255.
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
  }

  void SetFont(int points, bool bold) {
    Owned<PangoFontDescription> font(pango_font_description_new());
    pango_font_description_set_family(font.get(), "sans-serif");
    // An absolute size is in pixels and does not depend on a screen resolution setting. At 96
    // pixels to the inch a point is 4/3 of a pixel, so 9 points are 12 pixels.
    pango_font_description_set_absolute_size(font.get(), points * PANGO_SCALE * 4.0 / 3.0);
    pango_font_description_set_weight(font.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(text.get(), font.get());
  }

  // Draws a text with its anchor (0 left or top, 0.5 centre, 1 right or bottom) at x, y;
  // returns its width.
  double Text(std::string_view t, double x, double y, double ax, double ay, Rgb color) {
    // Texts come from files and formulas: pango takes only valid UTF-8.
    gchar* valid = g_utf8_make_valid(t.data(), static_cast<gssize>(t.size()));
    // The layout takes its own copy, so the converted text can be freed straight away.
    pango_layout_set_text(text.get(), valid, -1);
    g_free(valid);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(text.get(), &w, &h);
    // Shifted, not cut, at the sides of the pane it is drawn in.
    const double left = std::clamp(x - ax * w, bounds.x, std::max(bounds.x, bounds.x + bounds.width - w));
    // Pango draws from the top left corner, so the anchor is taken off here. With ay 0.5 and a
    // height of 16 the text starts 8 pixels above y.
    cairo_move_to(cr, Clamp(left), Clamp(y - ay * h));
    SetColor(color);
    pango_cairo_show_layout(cr, text.get());
    return w;
  }

  void DrawTitle() {
    SetFont(11, true);
    const double w = Text(c.title, kLeftMargin, kTitleHeight / 2, 0, 0.5, colors.text);
    // Back to the regular font that later texts expect. The bold width was measured before, so the
    // dates can follow the title at a distance of 12 pixels.
    SetFont(9, false);
    if (c.BarCount() > 0) {
      Text(fmt::format("{} — {}", c.dates.front(), c.dates.back()), kLeftMargin + w + 12, kTitleHeight / 2, 0, 0.5,
           colors.axis);
    }
  }

  // Drawings may refer to bars outside the window and prices far outside the range, so coordinates
  // are limited before they reach cairo.
  double X(double bar) const { return Clamp(L.X(bar)); }
  double Y(size_t p, double v) const { return Clamp(L.Y(p, v)); }

  // Works from back to front: backgrounds, grid, price bars, formula content, legend. All of these
  // are clipped to the pane. The frame and the value labels follow after the clip is lifted, as
  // the labels stand to the right of the pane.
  void DrawPane(size_t p) {
    const Pane& pane = c.panes[p];
    const Layout::Rect& r = L.panes[p];
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    bounds = r;
    for (const Drawing& d : pane.drawings) {
      if (std::holds_alternative<Background>(d.shapes)) DrawBackground(std::get<Background>(d.shapes), r);
    }
    DrawGrid(p);
    if (pane.kind == Pane::Kind::Price) DrawPrice(p);
    // Two passes over the same content: first what is not marked drawAbove, then what is. A marked
    // line of the first formula thus covers unmarked content of the later ones.
    for (bool above : {false, true}) {
      // Lines and drawings of one formula keep their order; formulas follow one another.
      size_t li = 0, di = 0;
      while (li < pane.lines.size() || di < pane.drawings.size()) {
        // Merges two lists that are each in order of formula index, as Build appends them; on a
        // tie the line goes first. Lines of formulas 0, 0, 1 and drawings of 0, 1 come out as two
        // lines and a drawing of 0, then a line and a drawing of 1.
        const bool line = di == pane.drawings.size() ||
                          (li < pane.lines.size() && pane.lines[li].formula <= pane.drawings[di].formula);
        if (line) {
          const Line& l = pane.lines[li++];
          if (l.drawAbove == above && !l.noDraw) DrawLine(p, l);
        } else {
          const Drawing& d = pane.drawings[di++];
          if (d.drawAbove == above && !std::holds_alternative<Background>(d.shapes)) DrawDrawing(p, d);
        }
      }
    }
    DrawLegend(p);
    cairo_restore(cr);
    // The value labels lie outside the pane. With bounds still set to it, Text would shift them
    // back inside.
    bounds = Whole();
    SetColor(colors.grid);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
    cairo_stroke(cr);
    DrawValueAxis(p);
  }

  // About one tick every 50 pixels of the pane's height.
  double TickStep(size_t p) const {
    // A pane 324 pixels high asks for 6 ticks. Low panes still ask for 2.
    return NiceStep(L.max[p] - L.min[p], std::max(2, static_cast<int>(L.panes[p].height / 50)));
  }

  void DrawGrid(size_t p) {
    const Layout::Rect& r = L.panes[p];
    SetColor(colors.grid);
    cairo_set_line_width(cr, 1);
    for (double v : Ticks(L.min[p], L.max[p], TickStep(p))) {
      // Moved to the middle of a pixel, so a line one pixel wide covers one row fully instead of
      // two rows by half.
      const double y = std::floor(Y(p, v)) + 0.5;
      cairo_move_to(cr, r.x, y);
      cairo_line_to(cr, r.x + r.width, y);
    }
    // DrawDates uses the same list, so each date stands under its grid line, apart from labels
    // held in at the left edge.
    for (size_t bar : DateLabelBars()) {
      const double x = std::floor(X(static_cast<double>(bar))) + 0.5;
      cairo_move_to(cr, x, r.y);
      cairo_line_to(cr, x, r.y + r.height);
    }
    cairo_stroke(cr);
  }

  void DrawValueAxis(size_t p) {
    const Layout::Rect& r = L.panes[p];
    // The format is chosen from the larger end of the range and not for each label, so the whole
    // axis follows one rule.
    const bool compact = c.panes[p].kind == Pane::Kind::Volume || std::max(std::fabs(L.min[p]), std::fabs(L.max[p])) >= 1e6;
    const double step = TickStep(p);
    for (double v : Ticks(L.min[p], L.max[p], step)) {
      const double y = Y(p, v);
      // Labels are centred on their tick, so one this close to an edge would reach past the pane.
      if (y < r.y + 6 || y > r.y + r.height - 6) continue;
      Text(compact ? Compact(v) : fmt::format("{:.{}f}", v, DecimalsFor(step)), r.x + r.width + 4, y, 0, 0.5,
           colors.axis);
    }
  }

  std::vector<size_t> DateLabelBars() const {
    std::vector<size_t> bars;
    // Leaves at least 110 pixels between labels: at a spacing of 10 pixels every 11th bar gets
    // one.
    const size_t step = static_cast<size_t>(std::ceil(110 / L.spacing));
    for (size_t b = 0; b < c.BarCount(); b += std::max<size_t>(step, 1)) bars.push_back(b);
    return bars;
  }

  void DrawDates() {
    // The dates hang below the last pane, so without panes there is no place for them.
    if (L.panes.empty()) return;
    const Layout::Rect& last = L.panes.back();
    const double y = last.y + last.height + kDateHeight / 2;
    for (size_t b : DateLabelBars()) {
      // Intraday labels drop the year: MM-DD hh:mm.
      const std::string& d = c.dates[b];
      const std::string label = d.size() > 10 ? d.substr(5) : d;
      // A label centred on a bar at the left edge would be cut or shifted, so its centre is held
      // at least 30 pixels into the pane.
      Text(label, std::max(X(static_cast<double>(b)), last.x + 30), y, 0.5, 0.5, colors.axis);
    }
  }

  void DrawLegend(size_t p) {
    const Pane& pane = c.panes[p];
    const Layout::Rect& r = L.panes[p];
    double x = r.x + 4;
    const double y = r.y + 2, right = r.x + r.width - 4;
    // Wraps around when the chart has no bars. The return below must therefore stay ahead of the
    // first use of this index.
    const size_t last = c.BarCount() - 1;
    auto item = [&](const std::string& t, Rgb color) {
      // Entries are left out once the row is full. Otherwise x moves on by the measured width plus
      // a gap of 10 pixels.
      if (x >= right) return;
      x += Text(t, x, y, 0, 0, color) + 10;
    };
    if (c.BarCount() == 0) return;
    if (pane.kind == Pane::Kind::Price) {
      item(fmt::format("{}  O {}  H {}  L {}  C {}", c.dates[last], ValueText(c.open[last], false),
                       ValueText(c.high[last], false), ValueText(c.low[last], false), ValueText(c.close[last], false)),
           colors.text);
    }
    for (const Line& l : pane.lines) {
      if (l.noText) continue;
      const bool volume = pane.kind == Pane::Kind::Volume;
      // Shows the value at the last visible bar; a line without values gets NaN, which ValueText
      // writes as a dash.
      item(fmt::format("{} {}", l.name, ValueText(l.values.empty() ? NAN : l.values.back(), volume)),
           volume ? colors.text : l.color);
    }
  }

  // 70 percent of the spacing in whole pixels, which leaves a gap between neighbours: 10 gives 7.
  // The minimum of one pixel keeps crowded bars visible.
  double BodyWidth() const { return std::max(1.0, std::floor(L.spacing * 0.7)); }

  // Candles or OHLC bars, rising ones then falling ones, each colour in one path.
  void DrawCandles(size_t p, const std::vector<Candle>& candles, bool bars) {
    const double body = BodyWidth();
    for (bool rising : {true, false}) {
      SetColor(rising ? c.rising : c.falling);
      cairo_set_line_width(cr, 1);
      for (const Candle& k : candles) {
        // The same test as in Rising, so an unchanged candle belongs to the rising pass.
        if (!(k.close < k.open) != rising) continue;
        const double x = std::floor(X(k.bar)) + 0.5;
        cairo_move_to(cr, x, Y(p, k.high));
        cairo_line_to(cr, x, Y(p, k.low));
        if (bars) {
          const double half = std::max(1.0, body / 2);
          cairo_move_to(cr, x - half, std::floor(Y(p, k.open)) + 0.5);
          cairo_line_to(cr, x, std::floor(Y(p, k.open)) + 0.5);
          cairo_move_to(cr, x, std::floor(Y(p, k.close)) + 0.5);
          cairo_line_to(cr, x + half, std::floor(Y(p, k.close)) + 0.5);
        }
      }
      cairo_stroke(cr);
      // For OHLC bars the open and close ticks were part of the path just stroked. Candles need a
      // second path for the bodies, filled over the wicks.
      if (bars) continue;
      for (const Candle& k : candles) {
        if (!(k.close < k.open) != rising) continue;
        const double top = Y(p, std::max(k.open, k.close)), bottom = Y(p, std::min(k.open, k.close));
        // When open equals close the body has no height; the minimum of one pixel keeps it visible
        // as a dash.
        cairo_rectangle(cr, std::floor(X(k.bar) - body / 2 + 0.5), std::floor(top), body,
                        std::max(1.0, std::round(bottom - top)));
      }
      cairo_fill(cr);
    }
  }

  void DrawPrice(size_t p) {
    if (c.price == PriceStyle::Line) {
      // Uses the same code as formula lines, so missing closes break the line in the same way.
      DrawLine(p, Line{"", -1, c.close, colors.text, 1, Shape::Line, false, false, false, {}});
      return;
    }
    std::vector<Candle> candles;
    candles.reserve(c.BarCount());
    for (size_t b = 0; b < c.BarCount(); ++b) {
      // A bar with any price missing is left out. The position b is stored with each candle, so
      // the others keep their places.
      if (std::isfinite(c.open[b]) && std::isfinite(c.high[b]) && std::isfinite(c.low[b]) && std::isfinite(c.close[b])) {
        candles.push_back({static_cast<int>(b), c.open[b], c.high[b], c.low[b], c.close[b]});
      }
    }
    DrawCandles(p, candles, c.price == PriceStyle::Bars);
  }

  // One path through the valid values; an invalid bar breaks it.
  void LinePath(size_t p, const Values& v) {
    // True once the current piece has a point to continue from. The values 1, 2, NaN, 4, 5 give
    // two separate pieces. The path is only built here; the caller strokes it.
    bool down = false;
    for (size_t b = 0; b < v.size(); ++b) {
      if (!std::isfinite(v[b])) {
        down = false;
        continue;
      }
      const double x = X(static_cast<double>(b)), y = Y(p, v[b]);
      if (down) {
        cairo_line_to(cr, x, y);
      } else {
        cairo_move_to(cr, x, y);
        down = true;
      }
    }
  }

  void Stroke(Rgb color, int width, bool dashed = false) {
    const int thickness = std::clamp(width, 1, 9);  // as LINETHICK gives them, whatever a JSON model says
    SetColor(color);
    cairo_set_line_width(cr, thickness);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (dashed) {
      // Dashes grow with the line: a thickness of 2 gives 8 pixels drawn and 6 left out.
      const double dash[] = {4.0 * thickness, 3.0 * thickness};
      cairo_set_dash(cr, dash, 2, 0);
    }
    cairo_stroke(cr);
    // The pattern stays on the context after the stroke. Left in place, it would make later grid
    // lines and frames dashed as well.
    cairo_set_dash(cr, nullptr, 0, 0);
  }

  // Sticks from zero: lines of the line's width, or bars of a candle body's for VOLSTICK.
  void Sticks(size_t p, const Line& l, auto pick, Rgb color) {
    // pick selects bars by position and value, so a caller can draw the same line in two calls
    // with two colours. Each call collects its sticks in one path and paints them together.
    const double zero = Y(p, 0), body = BodyWidth();
    bool any = false;
    for (size_t b = 0; b < l.values.size(); ++b) {
      const double v = l.values[b];
      if (!std::isfinite(v) || !pick(b, v)) continue;
      any = true;
      const double x = std::floor(X(static_cast<double>(b)));
      if (l.shape == Shape::VolStick) {
        const double y = Y(p, v);
        // cairo gets the upper edge and a positive height whether the value lies above or below
        // zero. A value at zero still shows as one pixel.
        cairo_rectangle(cr, std::floor(X(static_cast<double>(b)) - body / 2 + 0.5), std::min(y, zero), body,
                        std::max(1.0, std::fabs(zero - y)));
      } else {
        // An odd width is centred on half a pixel and an even one on a whole pixel, so that the
        // edges fall between pixels and stay sharp.
        cairo_move_to(cr, x + (l.thickness % 2 ? 0.5 : 0), zero);
        cairo_line_to(cr, x + (l.thickness % 2 ? 0.5 : 0), Y(p, v));
      }
    }
    if (!any) return;
    if (l.shape == Shape::VolStick) {
      SetColor(color);
      cairo_fill(cr);
    } else {
      Stroke(color, l.thickness);
    }
  }

  void Marks(size_t p, const Line& l) {
    // The marks grow with the line's thickness: a thickness of 1 gives a radius of 2.5 pixels, or
    // 1.5 for PointDot.
    const double r = 1.5 + l.thickness;
    for (size_t b = 0; b < l.values.size(); ++b) {
      if (!std::isfinite(l.values[b])) continue;
      const double x = X(static_cast<double>(b)), y = Y(p, l.values[b]);
      if (l.shape == Shape::CrossDot) {
        cairo_move_to(cr, x - r, y - r);
        cairo_line_to(cr, x + r, y + r);
        cairo_move_to(cr, x - r, y + r);
        cairo_line_to(cr, x + r, y - r);
      } else {
        // Without a new sub-path cairo would draw a line from the end of the previous circle to
        // the start of this one.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, l.shape == Shape::PointDot ? r * 0.6 : r, 0, 2 * M_PI);
      }
    }
    SetColor(l.color);
    if (l.shape == Shape::PointDot) {
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }

  void DrawLine(size_t p, const Line& l) {
    switch (l.shape) {
      case Shape::Line:
      case Shape::DotLine:
        LinePath(p, l.values);
        Stroke(l.color, l.thickness, l.shape == Shape::DotLine);
        break;
      case Shape::Stick: Sticks(p, l, [](size_t, double) { return true; }, l.color); break;
      case Shape::LineStick:
        // The sticks go first so that the line lies on top of them.
        Sticks(p, l, [](size_t, double) { return true; }, l.color);
        LinePath(p, l.values);
        Stroke(l.color, l.thickness);
        break;
      case Shape::ColorStick:
        // Here the value's own sign picks the colour, and zero goes with the rising ones. The two
        // tests must stay complementary, or a bar would be drawn twice or not at all.
        Sticks(p, l, [](size_t, double v) { return v >= 0; }, c.rising);
        Sticks(p, l, [](size_t, double v) { return v < 0; }, c.falling);
        break;
      case Shape::VolStick:
        // Coloured by the price bar at the same position, not by the value itself. This depends on
        // position b in the line being bar b of the chart.
        Sticks(p, l, [&](size_t b, double) { return Rising(c, b); }, c.rising);
        Sticks(p, l, [&](size_t b, double) { return !Rising(c, b); }, c.falling);
        break;
      case Shape::CrossDot:
      case Shape::CircleDot:
      case Shape::PointDot: Marks(p, l); break;
    }
  }

  void DrawDrawing(size_t p, const Drawing& d) {
    // The type held in the variant selects the overload of Draw, so a new kind of shape needs an
    // overload before this compiles.
    std::visit([&](const auto& s) { Draw(p, d, s); }, d.shapes);
  }

  // The type needs its namespace because the method called Sticks hides it inside this class.
  // Filled sticks are collected and painted first, hollow ones after them, as the two need
  // different painting.
  void Draw(size_t p, const Drawing& d, const chart::Sticks& s) {
    for (bool empty : {false, true}) {
      bool any = false;
      for (const Stick& k : s.sticks) {
        if (k.empty != empty) continue;
        any = true;
        // Up to 1 a share of the bar spacing, beyond it pixels; never wider than the spacing.
        const double w = std::clamp(k.width <= 1 ? k.width * L.spacing : k.width, 1.0, std::max(1.0, L.spacing));
        const double top = Y(p, std::max(k.from, k.to)), bottom = Y(p, std::min(k.from, k.to));
        // Centred on the bar. With a spacing of 10, a width of 0.8 becomes 8 pixels, 3 stays 3 and
        // 25 is cut to 10.
        const double x = std::round(X(k.bar) - w / 2);
        if (empty) {
          // Half a pixel in and one pixel narrower, so the stroked outline covers the same columns
          // as a filled stick of this width.
          cairo_rectangle(cr, x + 0.5, std::floor(top) + 0.5, std::max(0.0, std::round(w) - 1),
                          std::max(0.0, std::round(bottom - top)));
        } else {
          cairo_rectangle(cr, x, std::floor(top), std::round(w), std::max(1.0, std::round(bottom - top)));
        }
      }
      if (!any) continue;
      if (empty) {
        Stroke(d.color, 1);
      } else if (s.solid3d) {
        // Shaded across the stick's width, lighter in the middle.
        Owned<cairo_pattern_t> shade(cairo_pattern_create_linear(L.panes[p].x, 0, L.panes[p].x + L.spacing, 0));
        cairo_pattern_set_extend(shade.get(), CAIRO_EXTEND_REFLECT);
        const double r = ((d.color >> 16) & 0xFF) / 255.0, g = ((d.color >> 8) & 0xFF) / 255.0, b = (d.color & 0xFF) / 255.0;
        cairo_pattern_add_color_stop_rgb(shade.get(), 0, r * 0.6, g * 0.6, b * 0.6);
        cairo_pattern_add_color_stop_rgb(shade.get(), 1, std::min(1.0, r * 0.6 + 0.4), std::min(1.0, g * 0.6 + 0.4),
                                         std::min(1.0, b * 0.6 + 0.4));
        cairo_set_source(cr, shade.get());
        cairo_fill(cr);
      } else {
        SetColor(d.color);
        cairo_fill(cr);
      }
    }
  }

  void Draw(size_t p, const Drawing& d, const Texts& s) {
    // Centred on the bar, with the top of the text at the price.
    for (const Label& t : s.texts) Text(t.text, X(t.bar), Y(p, t.price), 0.5, 0, d.color);
  }

  void Draw(size_t p, const Drawing& d, const FixedText& s) {
    const Layout::Rect& r = L.panes[p];
    // Align 0, 1 or 2 becomes the anchor 0, 0.5 or 1, so x is the text's left side, its centre or
    // its right side.
    Text(s.text, r.x + s.x * r.width, r.y + s.y * r.height, s.align * 0.5, 0, d.color);
  }

  void Draw(size_t p, const Drawing&, const Icons& s) {
    const double h = kIconSize / 2;
    for (const Icon& i : s.icons) {
      const double x = X(i.bar), y = Y(p, i.price);
      SetColor(i.color);
      // The filled shapes only build their path here and share the close and fill after the
      // switch.
      switch (i.shape) {
        case IconShape::ArrowUp:
          cairo_move_to(cr, x, y - h);
          cairo_line_to(cr, x + h, y + h);
          cairo_line_to(cr, x - h, y + h);
          break;
        case IconShape::ArrowDown:
          cairo_move_to(cr, x, y + h);
          cairo_line_to(cr, x + h, y - h);
          cairo_line_to(cr, x - h, y - h);
          break;
        case IconShape::Circle: cairo_arc(cr, x, y, h, 0, 2 * M_PI); break;
        case IconShape::Cross:
          cairo_move_to(cr, x - h, y - h);
          cairo_line_to(cr, x + h, y + h);
          cairo_move_to(cr, x - h, y + h);
          cairo_line_to(cr, x + h, y - h);
          cairo_set_line_width(cr, 2);
          cairo_stroke(cr);
          // A cross consists of lines without an area, so it has been stroked already and must
          // skip the fill below.
          continue;
        case IconShape::Diamond:
          cairo_move_to(cr, x, y - h);
          cairo_line_to(cr, x + h, y);
          cairo_line_to(cr, x, y + h);
          cairo_line_to(cr, x - h, y);
          break;
        case IconShape::Square: cairo_rectangle(cr, x - h * 0.8, y - h * 0.8, h * 1.6, h * 1.6); break;
        case IconShape::Star:
          for (int k = 0; k < 10; ++k) {
            // Ten points, 36 degrees apart and starting straight up, alternate between the full
            // radius and 0.45 of it. The first line_to starts the path, as there is no current
            // point yet.
            const double a = -M_PI / 2 + k * M_PI / 5, radius = k % 2 ? h * 0.45 : h;
            cairo_line_to(cr, x + radius * std::cos(a), y + radius * std::sin(a));
          }
          break;
        case IconShape::Flag:
          // A pole 1.5 pixels wide along the left side, with the cloth over the upper half.
          cairo_rectangle(cr, x - h, y - h, 1.5, 2 * h);
          cairo_rectangle(cr, x - h, y - h, 2 * h, h);
          break;
      }
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }

  void Draw(size_t p, const Drawing& d, const Segments& s) {
    const Layout::Rect& r = L.panes[p];
    for (const Segment& g : s.segments) {
      double x1 = X(g.bar1), y1 = Y(p, g.price1), x2 = X(g.bar2), y2 = Y(p, g.price2);
      // A vertical segment has no slope to extend along, and the division would be by zero.
      if (x1 != x2) {
        const double slope = (y2 - y1) / (x2 - x1);
        // y is moved before x because it needs the old x: with a slope of 0.5, taking x2 from 100
        // to 300 adds 100 to y2. The slope was computed beforehand, so extending one end does not
        // alter the other.
        if (g.extendRight) y2 += slope * (r.x + r.width - x2), x2 = r.x + r.width;
        if (g.extendLeft) y1 -= slope * (x1 - r.x), x1 = r.x;
      }
      cairo_move_to(cr, Clamp(x1), Clamp(y1));
      cairo_line_to(cr, Clamp(x2), Clamp(y2));
    }
    Stroke(d.color, d.thickness);
  }

  void Draw(size_t p, const Drawing& d, const Polyline& s) {
    // Runs of one colour in one path each; a point without a price breaks the line.
    const Point* previous = nullptr;
    for (const Point& pt : s.points) {
      if (!std::isfinite(pt.price)) {
        previous = nullptr;
        continue;
      }
      if (previous) {
        cairo_move_to(cr, X(previous->bar), Y(p, previous->price));
        cairo_line_to(cr, X(pt.bar), Y(p, pt.price));
        // Each segment is stroked by itself in the colour of its later point, so the colour can
        // change at any bar.
        Stroke(pt.color, d.thickness);
      }
      previous = &pt;
    }
  }

  void Draw(size_t p, const Drawing&, const chart::Candles& s) { DrawCandles(p, s.candles, false); }

  // Each bar filled owns its spacing; consecutive bars of one colour join into one area.
  void Draw(size_t p, const Drawing&, const Fill& s) {
    const double half = L.spacing / 2;
    size_t i = 0;
    while (i < s.slices.size()) {
      size_t j = i + 1;
      while (j < s.slices.size() && s.slices[j].bar == s.slices[j - 1].bar + 1 && s.slices[j].color == s.slices[i].color) ++j;
      const Slice &first = s.slices[i], &last = s.slices[j - 1];
      // The outline runs along price1 from left to right and returns along price2. Half a spacing
      // is added at both ends, which gives a single bar some width and makes neighbouring runs of
      // different colours meet without a gap.
      cairo_move_to(cr, X(first.bar) - half, Y(p, first.price1));
      for (size_t k = i; k < j; ++k) cairo_line_to(cr, X(s.slices[k].bar), Y(p, s.slices[k].price1));
      cairo_line_to(cr, X(last.bar) + half, Y(p, last.price1));
      cairo_line_to(cr, X(last.bar) + half, Y(p, last.price2));
      for (size_t k = j; k-- > i;) cairo_line_to(cr, X(s.slices[k].bar), Y(p, s.slices[k].price2));
      cairo_line_to(cr, X(first.bar) - half, Y(p, first.price2));
      cairo_close_path(cr);
      // Partly transparent, so the grid and the price bars beneath stay visible.
      SetColor(first.color, kFillAlpha);
      cairo_fill(cr);
      i = j;
    }
  }

  // DrawPane has painted backgrounds already, before the grid. The overload exists because
  // std::visit needs one for each alternative of the variant.
  void Draw(size_t, const Drawing&, const Background&) {}

  void DrawBackground(const Background& b, const Layout::Rect& r) {
    // The gradient runs over the pane's own extent, left to right or top to bottom, so both end
    // colours are reached exactly at its edges.
    Owned<cairo_pattern_t> g(b.horizontal ? cairo_pattern_create_linear(r.x, 0, r.x + r.width, 0)
                                          : cairo_pattern_create_linear(0, r.y, 0, r.y + r.height));
    for (auto [at, rgb] : {std::pair{0.0, b.from}, std::pair{1.0, b.to}}) {
      cairo_pattern_add_color_stop_rgb(g.get(), at, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                       (rgb & 0xFF) / 255.0);
    }
    cairo_set_source(cr, g.get());
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
  }

  cairo_t* cr;
  const Chart& c;
  const Layout& L;
  Layout::Rect Whole() const { return {0, 0, static_cast<double>(width), static_cast<double>(height)}; }

  Colors colors;
  // Must be declared before bounds: members are initialised in order of declaration, and the
  // initialiser of bounds calls Whole, which reads these two.
  int width, height;
  Owned<PangoLayout> text;
  Layout::Rect bounds = Whole();  // where texts are kept
};

void Paint(cairo_surface_t* surface, const Chart& chart, const Layout& layout, const RenderOptions& options) {
  Owned<cairo_t> cr(cairo_create(surface));
  Painter(cr.get(), chart, layout, options).Paint();
  Check(cairo_status(cr.get()), "drawing the chart");
}

// Cairo calls this with each piece of the SVG as it is produced; closure is the string that
// RenderSvg handed over.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// PNG of an opaque image surface (ARGB32 rows are B, G, R, A in memory), written with fast
// compression: cairo's own writer spends as long compressing as the whole chart takes to draw.
// Only plain data lives in this frame, as libpng's errors come back by longjmp.
bool EncodePng(cairo_surface_t* surface, std::string& bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures: a null info also results from a null png, and the destroy call accepts a
  // null pointer.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // An error inside libpng comes back here with a non-zero result. png and info are not modified
  // after this point, so their values still hold after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep chunk, png_size_t length) {
        try {
          static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(chunk), length);
        } catch (...) {
          png_error(p, "out of memory");  // no exception may cross libpng's C frames
        }
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  // Stores each byte as its difference from the pixel to the left, so stretches of one colour
  // become zeros, which compress well even at a low level.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  // These describe the rows in memory, not the file: swap blue and red, and skip the fourth byte
  // of each pixel. The header above has already declared plain RGB.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  // Rows are found by the stride, which is in bytes and may be larger than four times the width.
  for (int y = 0; y < height; ++y) png_write_row(png, data + static_cast<ptrdiff_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

Owned<cairo_surface_t> Painted(const Chart& chart, const RenderOptions& options) {
  const Layout layout = LayoutOf(chart, options);  // checks the size before a surface is made for it
  Owned<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, options.width, options.height));
  Check(cairo_surface_status(surface.get()), "making the image");
  Paint(surface.get(), chart, layout, options);
  // Cairo requires a flush before the pixels are read directly, as both callers do next.
  cairo_surface_flush(surface.get());
  return surface;
}

}  // namespace

double Layout::Y(size_t pane, double value) const {
  // The legend strip at the top and a small pad at the foot are kept free. In a pane at y 26 with
  // height 122 and values from 10 to 20, 100 pixels remain: 20 maps to 44 and 10 to 144. Values
  // outside the range map beyond these limits and are not clamped here.
  const Rect& r = panes[pane];
  // A pane without a span divides by 1 instead of zero.
  const double span = max[pane] > min[pane] ? max[pane] - min[pane] : 1;
  return r.y + kLegendHeight + (max[pane] - value) / span * (r.height - kLegendHeight - kPlotPad);
}

Layout LayoutOf(const Chart& chart, const RenderOptions& o) {
  if (o.width < kMinSide || o.width > kMaxSide || o.height < kMinSide || o.height > kMaxSide) {
    throw std::invalid_argument(fmt::format("a chart is {} to {} pixels wide and high, not {}x{}", kMinSide, kMaxSide,
                                            o.width, o.height));
  }
  Layout l;
  l.left = kLeftMargin;
  const double plotWidth = o.width - kLeftMargin - kAxisWidth;
  // A chart without bars counts as one, which avoids a division by zero.
  l.spacing = plotWidth / static_cast<double>(std::max<size_t>(chart.BarCount(), 1));
  double weights = 0;
  for (const Pane& p : chart.panes) weights += p.kind == Pane::Kind::Price ? kPriceWeight : 1;
  const double gaps = kPaneGap * static_cast<double>(chart.panes.empty() ? 0 : chart.panes.size() - 1);
  // The height of a pane of weight 1. At a height of 600 with the price pane and two others, 600 -
  // 26 - 22 - 12 = 540 pixels are shared by weights of 3 + 1 + 1, giving 324 for the price and 108
  // for each other pane.
  const double unit = (o.height - kTitleHeight - kDateHeight - gaps) / std::max(weights, 1.0);
  double y = kTitleHeight;
  for (const Pane& p : chart.panes) {
    const double h = unit * (p.kind == Pane::Kind::Price ? kPriceWeight : 1);
    l.panes.push_back({kLeftMargin, y, plotWidth, h});
    // A margin above and below, so marks and texts at the extremes stay in view; a pane standing
    // on zero keeps zero at its foot.
    const double margin = (p.max - p.min) * kRangeMargin;
    // A range of 10 to 20 becomes 9.5 to 20.5, and 0 to 100 becomes 0 to 105.
    l.min.push_back(p.min == 0 ? 0 : p.min - margin);
    l.max.push_back(p.max + margin);
    y += h + kPaneGap;
  }
  return l;
}

Image RenderImage(const Chart& chart, const RenderOptions& options) {
  Owned<cairo_surface_t> surface = Painted(chart, options);
  Image image{options.width, options.height, {}};
  image.pixels.resize(static_cast<size_t>(options.width) * static_cast<size_t>(options.height));
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < options.height; ++y) {
    // Copied row by row, because the surface may pad its rows while the image's pixels are packed.
    // Each pixel is a 32-bit number with alpha in the top byte, then red, green and blue.
    std::copy_n(reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride), options.width,
                image.pixels.begin() + static_cast<ptrdiff_t>(y) * options.width);
  }
  return image;
}

std::string RenderPng(const Chart& chart, const RenderOptions& options) {
  Owned<cairo_surface_t> surface = Painted(chart, options);
  std::string bytes;
  if (!EncodePng(surface.get(), bytes)) throw std::runtime_error("encoding the PNG failed");
  return bytes;
}

std::string RenderSvg(const Chart& chart, const RenderOptions& options) {
  const Layout layout = LayoutOf(chart, options);
  // Declared outside the block so that it outlives the surface, which keeps writing to it through
  // Append until it is finished.
  std::string bytes;
  {
    Owned<cairo_surface_t> surface(cairo_svg_surface_create_for_stream(Append, &bytes, options.width, options.height));
    Check(cairo_surface_status(surface.get()), "making the SVG");
    // Cairo writes points by default, which a browser shows a third too large.
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    Paint(surface.get(), chart, layout, options);
    // Finishing writes out the rest of the document, so only the status read after it covers all
    // of the output.
    cairo_surface_finish(surface.get());
    Check(cairo_surface_status(surface.get()), "writing the SVG");
  }
  return bytes;
}

// Lays the text out with the painter's font family and language and counts the characters for
// which no glyph was found. Nothing is painted, so a surface of one pixel is enough.
int MissingGlyphs(std::string_view text) {
  Owned<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  Owned<cairo_t> cr(cairo_create(surface.get()));
  Owned<PangoLayout> layout(pango_cairo_create_layout(cr.get()));
  Owned<PangoFontDescription> font(pango_font_description_from_string("sans-serif 9"));
  pango_layout_set_font_description(layout.get(), font.get());
  pango_context_set_language(pango_layout_get_context(layout.get()), pango_language_from_string("zh-cn"));
  pango_layout_context_changed(layout.get());
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  pango_layout_set_text(layout.get(), valid, -1);
  g_free(valid);
  return pango_layout_get_unknown_glyphs_count(layout.get());
}

}  // namespace qorvex::chart
