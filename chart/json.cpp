// The chart model's JSON: one writer and one reader of the schema in chart.h.
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "chart/chart.h"

namespace qorvex::chart {

using nlohmann::json;

namespace {

// One table serves both directions: NameOf searches it by value when writing, Reader::Enum by text
// when reading, so the two can't disagree on a spelling. N must equal the number of rows, because
// a surplus row would be value-initialised and make the empty text read as the enum's zero value.
template <typename E, size_t N>
using Names = std::array<std::pair<E, std::string_view>, N>;

// A new Shape needs a row here and a larger count; without the row NameOf throws as soon as a line
// of that shape is written.
constexpr Names<Shape, 9> kShapes = {{{Shape::Line, "line"},
                                      {Shape::DotLine, "dotline"},
                                      {Shape::Stick, "stick"},
                                      {Shape::ColorStick, "colorstick"},
                                      {Shape::VolStick, "volstick"},
                                      {Shape::LineStick, "linestick"},
                                      {Shape::CrossDot, "crossdot"},
                                      {Shape::CircleDot, "circledot"},
                                      {Shape::PointDot, "pointdot"}}};
constexpr Names<IconShape, 8> kIconShapes = {{{IconShape::ArrowUp, "arrowUp"},
                                              {IconShape::ArrowDown, "arrowDown"},
                                              {IconShape::Circle, "circle"},
                                              {IconShape::Cross, "cross"},
                                              {IconShape::Diamond, "diamond"},
                                              {IconShape::Square, "square"},
                                              {IconShape::Star, "star"},
                                              {IconShape::Flag, "flag"}}};
constexpr Names<Pane::Kind, 3> kPaneKinds = {
    {{Pane::Kind::Price, "price"}, {Pane::Kind::Volume, "volume"}, {Pane::Kind::Indicator, "indicator"}}};
constexpr Names<PriceStyle, 3> kPriceStyles = {
    {{PriceStyle::Candles, "candles"}, {PriceStyle::Bars, "bars"}, {PriceStyle::Line, "line"}}};
// In the order of the alternatives of Shapes.
constexpr std::array<std::string_view, std::variant_size_v<Shapes>> kDrawingKinds = {
    "sticks", "texts", "fixedText", "icons", "segments", "polyline", "candles", "fill", "background"};

// A linear search that throws std::logic_error when the value has no row, so a table left behind
// by its enum stops the writing instead of producing a wrong name. Faults in the input use
// std::invalid_argument instead.
template <typename E, size_t N>
std::string_view NameOf(const Names<E, N>& names, E value) {
  for (const auto& [v, name] : names) {
    if (v == value) return name;
  }
  throw std::logic_error("an enum value without a name");
}

// JSON has no notation for NaN or infinity, so both become null. Reader::NumOrNull turns null into
// NaN, which means an infinity comes back as NaN.
json Number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// Starts from json::array() because a default json is null: an empty series has to come out as [],
// which Reader::Each accepts, and not as null, which it rejects.
json Array(const Values& values) {
  json a = json::array();
  for (double v : values) a.push_back(Number(v));
  return a;
}

// The kind's text is picked by the variant's index. The order of the alternatives of Shapes, the
// order of kDrawingKinds and the case numbers in ReadShapes therefore have to change together.
json ShapesJson(const Shapes& shapes) {
  json j = {{"kind", kDrawingKinds[shapes.index()]}};
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        // if constexpr is needed because the lambda is instantiated for each alternative, and a
        // plain if would try to compile s.sticks for types without that field. An alternative with
        // no branch in this chain would still compile and write its kind alone.
        if constexpr (std::is_same_v<T, Sticks>) {
          json a = json::array();
          for (const auto& x : s.sticks) {
            a.push_back({{"bar", x.bar}, {"from", x.from}, {"to", x.to}, {"width", x.width}, {"empty", x.empty}});
          }
          j["sticks"] = std::move(a);
          j["solid3d"] = s.solid3d;
        } else if constexpr (std::is_same_v<T, Texts>) {
          json a = json::array();
          for (const auto& x : s.texts) a.push_back({{"bar", x.bar}, {"price", x.price}, {"text", x.text}});
          j["texts"] = std::move(a);
        } else if constexpr (std::is_same_v<T, FixedText>) {
          // A fixed text is a single item, so its fields are merged in beside "kind" instead of
          // going into an array.
          j.update({{"x", s.x}, {"y", s.y}, {"align", s.align}, {"text", s.text}});
        } else if constexpr (std::is_same_v<T, Icons>) {
          json a = json::array();
          for (const auto& x : s.icons) {
            a.push_back({{"bar", x.bar}, {"price", x.price}, {"type", x.type},
                         {"shape", NameOf(kIconShapes, x.shape)}, {"color", ColorText(x.color)}});
          }
          j["icons"] = std::move(a);
        } else if constexpr (std::is_same_v<T, Segments>) {
          json a = json::array();
          for (const auto& x : s.segments) {
            a.push_back({{"bar1", x.bar1}, {"price1", x.price1}, {"bar2", x.bar2}, {"price2", x.price2},
                         {"extendLeft", x.extendLeft}, {"extendRight", x.extendRight}});
          }
          j["segments"] = std::move(a);
        } else if constexpr (std::is_same_v<T, Polyline>) {
          json a = json::array();
          for (const auto& x : s.points) {
            // The price goes through Number because a polyline may hold an invalid point that
            // breaks the line. NaN is written as null, and ReadShapes reads this price with
            // NumOrNull to match.
            a.push_back({{"bar", x.bar}, {"price", Number(x.price)}, {"color", ColorText(x.color)}});
          }
          j["points"] = std::move(a);
        } else if constexpr (std::is_same_v<T, Candles>) {
          json a = json::array();
          for (const auto& x : s.candles) {
            a.push_back({{"bar", x.bar}, {"open", x.open}, {"high", x.high}, {"low", x.low}, {"close", x.close}});
          }
          j["candles"] = std::move(a);
        } else if constexpr (std::is_same_v<T, Fill>) {
          json a = json::array();
          for (const auto& x : s.slices) {
            a.push_back({{"bar", x.bar}, {"price1", x.price1}, {"price2", x.price2}, {"color", ColorText(x.color)}});
          }
          j["slices"] = std::move(a);
        } else if constexpr (std::is_same_v<T, Background>) {
          j.update({{"from", ColorText(s.from)}, {"to", ColorText(s.to)}, {"horizontal", s.horizontal}});
        }
      },
      shapes);
  return j;
}

// The nested braces become a JSON object because each element is a pair whose first item is a
// string.
json LineJson(const Line& l) {
  return {{"name", l.name},         {"formula", l.formula},    {"values", Array(l.values)},
          {"color", ColorText(l.color)}, {"thickness", l.thickness}, {"shape", NameOf(kShapes, l.shape)},
          {"noDraw", l.noDraw},     {"noText", l.noText},      {"drawAbove", l.drawAbove},
          {"attributes", l.attributes}};
}

json DrawingJson(const Drawing& d) {
  json j = {{"function", d.function}, {"formula", d.formula}, {"color", ColorText(d.color)},
            {"thickness", d.thickness}, {"drawAbove", d.drawAbove}};
  // Merges the kind's fields into the same flat object, which is why ReadDrawing hands its own
  // reader on to ReadShapes. A shape field must not share a name with one of the common fields
  // above, since update would overwrite it.
  j.update(ShapesJson(d.shapes));
  return j;
}

// Reading: every access names the path of the field, so a fault says where it is.
class Reader {
 public:
  // Keeps a reference to the value and a copy of the path, so the JSON tree must outlive the
  // reader and those derived from it.
  Reader(const json& j, std::string path) : j(j), path(std::move(path)) {}

  // Steps into a member and extends the path: key "bars" on "$" gives "$.bars". The object test
  // comes first because find on a non-object just returns end(), which would be reported as a
  // missing field. Keys that nobody asks for are ignored.
  Reader operator[](std::string_view key) const {
    const std::string at = fmt::format("{}.{}", path, key);
    if (!j.is_object()) Fail(path, "an object");
    auto it = j.find(key);
    if (it == j.end()) throw std::invalid_argument(fmt::format("chart JSON: {} is missing", at));
    return Reader(*it, at);
  }
  // Calls f on the elements in order, with paths such as "$.panes[0].lines[2]". An empty array is
  // valid and calls f zero times.
  template <typename F>
  void Each(F f) const {
    if (!j.is_array()) Fail(path, "an array");
    for (size_t i = 0; i < j.size(); ++i) f(Reader(j[i], fmt::format("{}[{}]", path, i)));
  }
  template <typename T, typename F>
  std::vector<T> Map(F f) const {
    std::vector<T> out;
    Each([&](const Reader& r) { out.push_back(f(r)); });
    return out;
  }

  double Num() const {
    if (!j.is_number()) Fail(path, "a number");
    return j.get<double>();
  }
  // A number or null (NaN).
  double NumOrNull() const { return j.is_null() ? std::numeric_limits<double>::quiet_NaN() : Num(); }
  // Refuses a number written as 2.0, which is held as floating point. The value is fetched in 64
  // bits first, so 3000000000 fails the range test instead of being narrowed to a wrong int.
  int Int() const {
    if (!j.is_number_integer()) Fail(path, "an integer");
    const auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) Fail(path, "an int");
    return static_cast<int>(v);
  }
  // The parser stores integers without a minus sign as unsigned, so this test rejects negative
  // numbers and fractions alike. A tree built in memory must hold an unsigned type here too, as
  // ToJson does by storing size_t.
  size_t Size() const {
    if (!j.is_number_unsigned()) Fail(path, "a count");
    return j.get<size_t>();
  }
  bool Bool() const {
    if (!j.is_boolean()) Fail(path, "true or false");
    return j.get<bool>();
  }
  std::string Str() const {
    if (!j.is_string()) Fail(path, "a text");
    return j.get<std::string>();
  }
  // Requires exactly seven characters and a conversion that stops only at the end: "#12345" fails
  // on length, "#12345g" because from_chars stops at the g. Upper-case digits are accepted, though
  // ColorText writes lower-case ones. Six hex digits can't overflow Rgb.
  Rgb Color() const {
    const std::string t = Str();
    Rgb v = 0;
    if (t.size() != 7 || t[0] != '#' ||
        std::from_chars(t.data() + 1, t.data() + 7, v, 16).ptr != t.data() + 7) {
      Fail(path, "a colour #rrggbb");
    }
    return v;
  }
  // The inverse of Array: each null becomes NaN, so positions still match the bars.
  Values Series() const {
    Values v;
    Each([&](const Reader& r) { v.push_back(r.NumOrNull()); });
    return v;
  }
  // The match is exact, including case. No return is needed after the loop because Fail never
  // returns.
  template <typename E, size_t N>
  E Enum(const Names<E, N>& names) const {
    const std::string t = Str();
    for (const auto& [v, name] : names) {
      if (name == t) return v;
    }
    Fail(path, "one of the names the schema lists");
  }

  // Static, so that checks spanning several fields can report a path they put together themselves.
  [[noreturn]] static void Fail(const std::string& at, std::string_view what) {
    throw std::invalid_argument(fmt::format("chart JSON: expected {} at {}", what, at));
  }
  const json& Raw() const { return j; }
  const std::string& Path() const { return path; }

 private:
  const json& j;
  std::string path;
};

// The position of the kind's text in kDrawingKinds is the case number. The failed-search test
// above the switch leaves only the listed kinds, so default is reached by "background" alone; a
// kind appended to the table would land there too unless it gets its own case.
Shapes ReadShapes(const Reader& r) {
  const std::string kind = r["kind"].Str();
  const auto k = std::find(kDrawingKinds.begin(), kDrawingKinds.end(), kind);
  if (k == kDrawingKinds.end()) Reader::Fail(r.Path() + ".kind", "a drawing kind");
  switch (k - kDrawingKinds.begin()) {
    case 0:
      return Sticks{r["sticks"].Map<Stick>([](const Reader& x) {
                      return Stick{x["bar"].Int(), x["from"].Num(), x["to"].Num(), x["width"].Num(), x["empty"].Bool()};
                    }),
                    r["solid3d"].Bool()};
    case 1:
      return Texts{r["texts"].Map<Label>(
          [](const Reader& x) { return Label{x["bar"].Int(), x["price"].Num(), x["text"].Str()}; })};
    case 2: return FixedText{r["x"].Num(), r["y"].Num(), r["align"].Int(), r["text"].Str()};
    case 3:
      return Icons{r["icons"].Map<Icon>([](const Reader& x) {
        return Icon{x["bar"].Int(), x["price"].Num(), x["type"].Int(), x["shape"].Enum(kIconShapes), x["color"].Color()};
      })};
    case 4:
      return Segments{r["segments"].Map<Segment>([](const Reader& x) {
        return Segment{x["bar1"].Int(), x["price1"].Num(), x["bar2"].Int(), x["price2"].Num(),
                       x["extendLeft"].Bool(), x["extendRight"].Bool()};
      })};
    case 5:
      return Polyline{r["points"].Map<Point>(
          [](const Reader& x) { return Point{x["bar"].Int(), x["price"].NumOrNull(), x["color"].Color()}; })};
    case 6:
      return Candles{r["candles"].Map<Candle>([](const Reader& x) {
        return Candle{x["bar"].Int(), x["open"].Num(), x["high"].Num(), x["low"].Num(), x["close"].Num()};
      })};
    case 7:
      return Fill{r["slices"].Map<Slice>([](const Reader& x) {
        return Slice{x["bar"].Int(), x["price1"].Num(), x["price2"].Num(), x["color"].Color()};
      })};
    default: return Background{r["from"].Color(), r["to"].Color(), r["horizontal"].Bool()};
  }
}

// The initialisers are positional and must follow the member order of Line in chart.h; swapping
// two members of one type, such as noDraw and noText, would still compile. Braced initialisers run
// left to right, which also decides which of several faults is reported.
Line ReadLine(const Reader& r) {
  return Line{r["name"].Str(),        r["formula"].Int(), r["values"].Series(),
              r["color"].Color(),     r["thickness"].Int(), r["shape"].Enum(kShapes),
              r["noDraw"].Bool(),     r["noText"].Bool(),   r["drawAbove"].Bool(),
              r["attributes"].Map<std::string>([](const Reader& x) { return x.Str(); })};
}

Drawing ReadDrawing(const Reader& r) {
  return Drawing{r["function"].Str(), r["formula"].Int(),   r["color"].Color(),
                 r["thickness"].Int(), r["drawAbove"].Bool(), ReadShapes(r)};
}

}  // namespace

// The mask drops anything above 24 bits and the padding keeps leading zeros, so 0x00897B gives
// "#00897b". Reader::Color depends on this fixed length of seven.
std::string ColorText(Rgb color) { return fmt::format("#{:06x}", color & 0xFFFFFF); }

// Builds the tree from the inside out, keeping panes, lines and drawings in model order, since
// array position is what identifies them. Object keys are kept sorted by the library, so the order
// they are listed in here doesn't show in the output.
json ToJson(const Chart& c) {
  json panes = json::array();
  for (const Pane& p : c.panes) {
    json lines = json::array(), drawings = json::array();
    for (const Line& l : p.lines) lines.push_back(LineJson(l));
    for (const Drawing& d : p.drawings) drawings.push_back(DrawingJson(d));
    panes.push_back({{"kind", NameOf(kPaneKinds, p.kind)}, {"min", p.min}, {"max", p.max},
                     {"lines", std::move(lines)}, {"drawings", std::move(drawings)}});
  }
  json formulas = json::array();
  for (const auto& f : c.formulas) formulas.push_back({{"text", f.text}, {"pane", f.pane}});
  return {{"schema", "qorvex.chart"},
          {"version", kSchemaVersion},
          {"title", c.title},
          {"instrument", {{"market", c.market}, {"code", c.code}, {"name", c.name}, {"period", c.period}}},
          {"price", NameOf(kPriceStyles, c.price)},
          {"rising", ColorText(c.rising)},
          {"falling", ColorText(c.falling)},
          {"firstBar", c.firstBar},
          {"totalBars", c.totalBars},
          {"bars",
           {{"dates", c.dates}, {"open", Array(c.open)}, {"high", Array(c.high)}, {"low", Array(c.low)},
            {"close", Array(c.close)}, {"volume", Array(c.volume)}}},
          {"formulas", std::move(formulas)},
          {"panes", std::move(panes)},
          {"warnings", c.warnings}};
}

// Reads the fields in a fixed order and throws at the first fault, so the caller never receives a
// partly filled chart. Schema and version are tested before the rest so that another version is
// reported as such and not as some missing or malformed field.
Chart FromJson(const json& j) {
  const Reader r(j, "$");
  if (r["schema"].Str() != "qorvex.chart") Reader::Fail("$.schema", "\"qorvex.chart\"");
  if (const int v = r["version"].Int(); v != kSchemaVersion) {
    throw std::invalid_argument(fmt::format("chart JSON: version {} is not the version {} this build reads", v, kSchemaVersion));
  }
  Chart c;
  c.title = r["title"].Str();
  const Reader in = r["instrument"];
  const int market = in["market"].Int();
  // Tested before the cast because market is 16 bits wide: 70000 would otherwise turn into 4464.
  if (market < 0 || market > 0xFFFF) Reader::Fail("$.instrument.market", "a market number");
  c.market = static_cast<uint16_t>(market);
  c.code = in["code"].Str();
  c.name = in["name"].Str();
  c.period = in["period"].Str();
  c.price = r["price"].Enum(kPriceStyles);
  c.rising = r["rising"].Color();
  c.falling = r["falling"].Color();
  c.firstBar = r["firstBar"].Size();
  c.totalBars = r["totalBars"].Size();
  const Reader bars = r["bars"];
  c.dates = bars["dates"].Map<std::string>([](const Reader& x) { return x.Str(); });
  c.open = bars["open"].Series();
  c.high = bars["high"].Series();
  c.low = bars["low"].Series();
  c.close = bars["close"].Series();
  c.volume = bars["volume"].Series();
  // The dates define BarCount, so each series must have the same length for one bar index to be
  // valid in all of them.
  for (const Values* v : {&c.open, &c.high, &c.low, &c.close, &c.volume}) {
    if (v->size() != c.dates.size()) Reader::Fail("$.bars", "as many values in each series as there are dates");
  }
  c.formulas = r["formulas"].Map<Chart::Formula>(
      [](const Reader& x) { return Chart::Formula{x["text"].Str(), x["pane"].Int()}; });
  // The lambda compares against c.dates, so the bars have to be read before the panes.
  c.panes = r["panes"].Map<Pane>([&](const Reader& p) {
    Pane pane{p["kind"].Enum(kPaneKinds), p["min"].Num(), p["max"].Num(), p["lines"].Map<Line>(ReadLine),
              p["drawings"].Map<Drawing>(ReadDrawing)};
    for (const Line& l : pane.lines) {
      // Line values are indexed by visible bar like the price series. The message names the pane's
      // list of lines, for example "$.panes[1].lines", not the single line at fault.
      if (l.values.size() != c.dates.size()) Reader::Fail(p.Path() + ".lines", "one value per date in each line");
    }
    return pane;
  });
  c.warnings = r["warnings"].Map<std::string>([](const Reader& x) { return x.Str(); });
  return c;
}

}  // namespace qorvex::chart
