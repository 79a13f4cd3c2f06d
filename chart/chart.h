// The chart model: an instrument's bars and the output lines of formulas turned into a
// description of a chart (panes, lines with their styles, the drawing rows' items, the visible
// bars), independent of how it is drawn. The PNG/SVG renderer (chart/render.h) and the web page
// draw the same model; ToJson/FromJson carry it between them.
//
// Panes. The first pane is the price pane: the visible bars as candles, bars or a close line,
// and the formulas placed on it. By default a volume pane follows, then one sub-pane for each
// formula not placed on the price pane, in the order given. A formula is placed by the user
// (Placement::Main or Sub) or by this rule (Placement::Auto): it goes on the price pane when
// each value it draws over the visible bars (its drawn series lines and its drawings' prices)
// lies within the visible bars' low-high range widened by half that range on each side, and
// none of its lines is drawn as sticks from zero (STICK, COLORSTICK, VOLSTICK, LINESTICK); else
// on a sub-pane. A formula that draws nothing it could be measured by goes on the price pane.
// Every pane has its value range: the extremes of everything drawn in it over the visible bars
// (sticks from zero include zero), widened to a nonzero span when flat, [0, 1] when empty.
//
// Line styles come from a line's attributes (names ignore case):
//   colour   COLORRED, COLORGREEN, COLORBLUE, COLORYELLOW, COLORWHITE, COLORBLACK, COLORCYAN,
//            COLORMAGENTA, COLORGRAY, COLORLIGHTGRAY, COLORBROWN, COLORORANGE, COLORPURPLE,
//            COLORLIGHTRED, COLORLIGHTGREEN, COLORLIGHTBLUE, COLORLIGHTCYAN, COLORLIGHTMAGENTA;
//            or COLOR + six hex digits RRGGBB, red first as RGB() packs it (COLOR00FFFF is cyan)
//   width    LINETHICK1 ... LINETHICK9 (pixels)
//   shape    DOTLINE (dashed), STICK (sticks from zero), COLORSTICK (sticks from zero, rising
//            colour above zero and falling colour below), VOLSTICK (sticks from zero coloured as
//            the bar rises or falls), LINESTICK (line and sticks), CROSSDOT, CIRCLEDOT, POINTDOT
//            (a mark at each bar, no line)
//   flags    NODRAW (not drawn, its value still in the legend), NOTEXT (drawn, not in the
//            legend), DRAWABOVE (drawn after everything else in its pane)
// A line without a colour takes the next colour of the palette (kPalette) in its pane. An
// attribute not listed is kept in `attributes` and named in a warning.
//
// Drawing rows become drawings with their meaning (bars are indices into the visible bars, 0 =
// the first visible one; a segment or polyline point may lie outside them, to be clipped):
//   STICKLINE, STICKLINE3D  Sticks: at each bar where COND holds, from PRICE1 to PRICE2, with
//                           WIDTH and EMPTY at that bar: a width up to 1 is a share of the bar
//                           spacing (0.8 is a candle body's), a larger one pixels up to the
//                           spacing, 0 one pixel; hollow where EMPTY is nonzero
//   DRAWTEXT                Texts: TEXT at PRICE at each bar where COND holds
//   DRAWNUMBER              Texts: NUMBER written with PRECISION decimals (0-10) at PRICE
//   DRAWTEXT_FIX            FixedText: TEXT at X, Y (fractions of the pane from its top left)
//                           when COND holds on the last visible bar; TYPE 0 aligns its left
//                           edge at X, 1 its centre, 2 its right edge
//   DRAWICON                Icons: icon TYPE at PRICE where COND holds (shapes in IconOf)
//   DRAWLINE                Segments: from each bar where COND1 holds (PRICE1) to the next later
//                           bar where COND2 holds (PRICE2); the search for COND1 resumes after
//                           it; EXPAND at the start bar: 1 extends right, 2 left, 3 both ways
//   DRAWSL                  Segments: from PRICE at each bar where COND holds, SLOPE price per
//                           bar, LEN bars long; DIRECT 0 to the right, 1 to the left, 2 both
//   PLOYLINE, POLYLINE      Polyline: the points (bar, PRICE) where COND holds, joined in order
//   PARTLINE                Polyline: PRICE at every valid bar; the segment ending at a bar takes
//                           the COLOR of the first COND that holds there, else the line's colour;
//                           an invalid bar breaks the line (a point with a null price)
//   DRAWKLINE               Candles: from HIGH, OPEN, LOW, CLOSE at every bar where all are valid
//   FILLRGN                 Fill: between PRICE1 and PRICE2 at each bar where a COND holds, in
//                           the COLOR of the first that does (without pairs: every bar, the
//                           drawing's colour)
//   DRAWBAND                Fill: between VAR1 and VAR2, COLOR1 where VAR1 is above, COLOR2
//                           where VAR2 is
//   DRAWGBK                 Background: the pane's background from COLOR1 to COLOR2 (left to
//                           right when the flag is nonzero, else top to bottom) when COND holds
//                           on the last visible bar; an image file is never read
// Colour arguments are RGB() values (0xRRGGBB); anything else (negative, over 0xFFFFFF, not a
// whole number, invalid) takes the drawing's own colour. Any other drawing row, a text line,
// and an image file given to DRAWGBK are named in a warning.
//
// JSON schema, version 1 (ToJson writes it, FromJson reads it and rejects any other version).
// Colours are "#rrggbb"; an invalid value is null; enums are the lower-case names shown.
//   { "schema": "qorvex.chart", "version": 1,
//     "title": "示例电池 0.300750 day",
//     "instrument": { "market": 0, "code": "300750", "name": "示例电池", "period": "day" },
//     "price": "candles" | "bars" | "line",
//     "rising": "#rrggbb", "falling": "#rrggbb",       // candle and VOLSTICK/COLORSTICK colours
//     "firstBar": 1234, "totalBars": 5000,              // index of the first visible bar
//     "bars": { "dates": ["2024-01-02", …], "open": […], "high": […], "low": […],
//               "close": […], "volume": […] },           // the visible bars, oldest first
//     "formulas": [ { "text": "MA5:MA(C,5)", "pane": 0 } ],
//     "panes": [ { "kind": "price" | "volume" | "indicator", "min": 1.0, "max": 2.0,
//                  "lines": [ { "name": "MA5", "formula": 0, "values": [null, 1.5, …],
//                               "color": "#rrggbb", "thickness": 1,
//                               "shape": "line" | "dotline" | "stick" | "colorstick" |
//                                        "volstick" | "linestick" | "crossdot" |
//                                        "circledot" | "pointdot",
//                               "noDraw": false, "noText": false, "drawAbove": false,
//                               "attributes": ["COLORRED"] } ],
//                  "drawings": [ { "function": "STICKLINE", "formula": 0, "color": "#rrggbb",
//                                  "thickness": 1, "kind": KIND, … the kind's fields } ] } ],
//     "warnings": ["…"] }
// The volume pane's one line is VOL (shape volstick, formula -1). The drawing kinds and fields:
//   "sticks"     "sticks": [{ "bar", "from", "to", "width", "empty" }], "solid3d": bool
//   "texts"      "texts": [{ "bar", "price", "text" }]
//   "fixedText"  "x", "y", "align" (0 left, 1 centre, 2 right), "text"
//   "icons"      "icons": [{ "bar", "price", "type", "shape", "color" }]
//   "segments"   "segments": [{ "bar1", "price1", "bar2", "price2", "extendLeft", "extendRight" }]
//   "polyline"   "points": [{ "bar", "price", "color" }]   (color of the segment ending there)
//   "candles"    "candles": [{ "bar", "open", "high", "low", "close" }]
//   "fill"       "slices": [{ "bar", "price1", "price2", "color" }]  (each bar fills its own
//                spacing; consecutive bars of one colour form one area)
//   "background" "from": colour, "to": colour, "horizontal": bool
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "datafiles/market_files.h"
#include "formula/formula.h"

namespace qorvex::chart {

inline constexpr int kSchemaVersion = 1;

using Rgb = uint32_t;  // 0xRRGGBB

// Colours given to lines without a colour attribute, in turn within a pane.
inline constexpr Rgb kPalette[] = {0x2962FF, 0xFF9800, 0x9C27B0, 0x00897B, 0xE91E63, 0x795548};

// Series values; invalid bars are NaN, and two series with NaN at the same bars compare equal.
struct Values : std::vector<double> {
  using std::vector<double>::vector;
  friend bool operator==(const Values& a, const Values& b);
};

enum class Shape { Line, DotLine, Stick, ColorStick, VolStick, LineStick, CrossDot, CircleDot, PointDot };

// Whether lines of this shape stand on zero.
constexpr bool IsStick(Shape s) {
  return s == Shape::Stick || s == Shape::ColorStick || s == Shape::VolStick || s == Shape::LineStick;
}

struct Style {
  std::optional<Rgb> color;  // from an attribute
  int thickness = 1;
  Shape shape = Shape::Line;
  bool noDraw = false, noText = false, drawAbove = false;
  bool operator==(const Style&) const = default;
};

// The style the attributes give; attributes it does not know are appended to `unknown`.
Style ParseStyle(const std::vector<std::string>& attributes, std::vector<std::string>& unknown);

struct Line {
  std::string name;
  int formula = -1;  // index into Chart::formulas; -1 for the volume pane's VOL
  Values values;     // one per visible bar
  Rgb color = 0;
  int thickness = 1;
  Shape shape = Shape::Line;
  bool noDraw = false, noText = false, drawAbove = false;
  std::vector<std::string> attributes;
  bool operator==(const Line&) const = default;
};

struct Stick {
  int bar = 0;
  double from = 0, to = 0, width = 0;
  bool empty = false;
  bool operator==(const Stick&) const = default;
};
struct Sticks {
  std::vector<Stick> sticks;
  bool solid3d = false;
  bool operator==(const Sticks&) const = default;
};

struct Label {
  int bar = 0;
  double price = 0;
  std::string text;
  bool operator==(const Label&) const = default;
};
struct Texts {
  std::vector<Label> texts;
  bool operator==(const Texts&) const = default;
};

struct FixedText {
  double x = 0, y = 0;
  int align = 0;
  std::string text;
  bool operator==(const FixedText&) const = default;
};

enum class IconShape { ArrowUp, ArrowDown, Circle, Cross, Diamond, Square, Star, Flag };
struct IconLook {
  IconShape shape;
  Rgb color;
};
// Icon types 1-12 have their own looks; every other type is a grey circle.
IconLook IconOf(int type);

struct Icon {
  int bar = 0;
  double price = 0;
  int type = 0;
  IconShape shape = IconShape::Circle;
  Rgb color = 0;
  bool operator==(const Icon&) const = default;
};
struct Icons {
  std::vector<Icon> icons;
  bool operator==(const Icons&) const = default;
};

struct Segment {
  int bar1 = 0;
  double price1 = 0;
  int bar2 = 0;
  double price2 = 0;
  bool extendLeft = false, extendRight = false;
  bool operator==(const Segment&) const = default;
};
struct Segments {
  std::vector<Segment> segments;
  bool operator==(const Segments&) const = default;
};

struct Point {
  int bar = 0;
  double price = 0;
  Rgb color = 0;
  bool operator==(const Point&) const = default;
};
struct Polyline {
  std::vector<Point> points;
  bool operator==(const Polyline&) const = default;
};

struct Candle {
  int bar = 0;
  double open = 0, high = 0, low = 0, close = 0;
  bool operator==(const Candle&) const = default;
};
struct Candles {
  std::vector<Candle> candles;
  bool operator==(const Candles&) const = default;
};

struct Slice {
  int bar = 0;
  double price1 = 0, price2 = 0;
  Rgb color = 0;
  bool operator==(const Slice&) const = default;
};
struct Fill {
  std::vector<Slice> slices;
  bool operator==(const Fill&) const = default;
};

struct Background {
  Rgb from = 0, to = 0;
  bool horizontal = false;
  bool operator==(const Background&) const = default;
};

using Shapes = std::variant<Sticks, Texts, FixedText, Icons, Segments, Polyline, Candles, Fill, Background>;

struct Drawing {
  std::string function;  // the row's name, as registered
  int formula = 0;
  Rgb color = 0;
  int thickness = 1;
  bool drawAbove = false;
  Shapes shapes;
  bool operator==(const Drawing&) const = default;
};

struct Pane {
  enum class Kind { Price, Volume, Indicator };
  Kind kind = Kind::Indicator;
  double min = 0, max = 1;
  std::vector<Line> lines;
  std::vector<Drawing> drawings;
  bool operator==(const Pane&) const = default;
};

enum class PriceStyle { Candles, Bars, Line };

struct Chart {
  std::string title;
  uint16_t market = 0;
  std::string code, name, period;
  PriceStyle price = PriceStyle::Candles;
  Rgb rising = 0, falling = 0;
  size_t firstBar = 0, totalBars = 0;
  std::vector<std::string> dates;
  Values open, high, low, close, volume;
  struct Formula {
    std::string text;
    int pane = 0;
    bool operator==(const Formula&) const = default;
  };
  std::vector<Formula> formulas;
  std::vector<Pane> panes;  // the price pane first
  std::vector<std::string> warnings;
  bool operator==(const Chart&) const = default;

  size_t BarCount() const { return dates.size(); }
};

enum class Placement { Auto, Main, Sub };

// One formula's text, where it goes, and the lines its evaluation over all the bars gave.
struct FormulaLines {
  std::string text;
  Placement placement = Placement::Auto;
  std::vector<formula::Line> lines;
};

struct Options {
  PriceStyle price = PriceStyle::Candles;
  bool western = false;  // green rising and red falling, instead of red rising and green falling
  bool volume = true;    // a volume pane after the price pane
  // The visible bars: the newest `last`, or those dated `from` to `to` (both included, written
  // as the tool writes dates: YYYY-MM-DD, with hh:mm on intraday periods; a date alone takes
  // the whole day), or all of them.
  std::optional<size_t> last;
  std::optional<std::string> from, to;
};

// Throws std::invalid_argument for a visible range that is malformed or holds no bar.
Chart Build(const datafiles::LoadedInstrument& instrument, const std::vector<FormulaLines>& formulas,
            const Options& options = {});

nlohmann::json ToJson(const Chart& chart);
// Throws std::invalid_argument naming the first field that does not follow the schema.
Chart FromJson(const nlohmann::json& json);

std::string ColorText(Rgb color);  // "#rrggbb"

}  // namespace qorvex::chart
