// The chart model over formulas evaluated through the real library: line styles, the panes a
// formula lands on and their ranges, the drawing rows' items, the visible bars, and the JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "datafiles/dates.h"
#include "tests/chart_fixture.h"

namespace qorvex::test {
namespace {

using chart::Chart;
using chart::Placement;

template <typename T>
const T& Shapes(const Chart& c, size_t pane = 0, size_t drawing = 0) {
  return std::get<T>(c.panes.at(pane).drawings.at(drawing).shapes);
}

TEST(ChartStyle, AttributesGiveColourWidthShapeAndFlags) {
  struct Row {
    std::vector<std::string> attributes;
    std::optional<chart::Rgb> color;
    int thickness;
    chart::Shape shape;
    bool noDraw, noText, drawAbove;
    std::vector<std::string> unknown;
  };
  using S = chart::Shape;
  const Row rows[] = {
      {{}, std::nullopt, 1, S::Line, false, false, false, {}},
      {{"COLORRED", "LINETHICK3"}, 0xFF0000, 3, S::Line, false, false, false, {}},
      {{"colorYellow", "dotline"}, 0xFFFF00, 1, S::DotLine, false, false, false, {}},
      // Hex colours are red first, as RGB() packs them; the last colour given wins.
      {{"COLORRED", "COLOR00FFFF"}, 0x00FFFF, 1, S::Line, false, false, false, {}},
      {{"COLORa0b1c2", "COLORSTICK"}, 0xA0B1C2, 1, S::ColorStick, false, false, false, {}},
      {{"VOLSTICK", "NODRAW", "NOTEXT", "DRAWABOVE"}, std::nullopt, 1, S::VolStick, true, true, true, {}},
      {{"LINESTICK", "LINETHICK9"}, std::nullopt, 9, S::LineStick, false, false, false, {}},
      {{"CROSSDOT"}, std::nullopt, 1, S::CrossDot, false, false, false, {}},
      {{"CIRCLEDOT"}, std::nullopt, 1, S::CircleDot, false, false, false, {}},
      {{"POINTDOT", "STICK"}, std::nullopt, 1, S::Stick, false, false, false, {}},
      // Near misses are unknown, kept as written.
      {{"LINETHICK0", "LINETHICK10", "COLOR00FFF", "COLOR00FFFG", "COLORPINK", "BOLD"},
       std::nullopt, 1, S::Line, false, false, false,
       {"LINETHICK0", "LINETHICK10", "COLOR00FFF", "COLOR00FFFG", "COLORPINK", "BOLD"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> unknown;
    const chart::Style s = chart::ParseStyle(r.attributes, unknown);
    const std::string what = ::testing::PrintToString(r.attributes);
    EXPECT_EQ(s.color, r.color) << what;
    EXPECT_EQ(s.thickness, r.thickness) << what;
    EXPECT_EQ(s.shape, r.shape) << what;
    EXPECT_EQ(std::tie(s.noDraw, s.noText, s.drawAbove), std::tie(r.noDraw, r.noText, r.drawAbove)) << what;
    EXPECT_EQ(unknown, r.unknown) << what;
  }
}

TEST(ChartModel, FormulasGoToThePriceScaleOrASubPane) {
  using K = chart::Pane::Kind;
  // Moving averages on the price pane, an oscillator and a 0/1 signal below it, sticks always below.
  const Chart c = Make({{"MA3:MA(C,3),COLORRED,LINETHICK2; MA5:MA(C,5)", Placement::Auto},
                        {"DIF:EMA(C,2)-EMA(C,4)", Placement::Auto},
                        {"UP:C>O", Placement::Auto},
                        {"S:C,STICK", Placement::Auto}});
  ASSERT_EQ(c.panes.size(), 5u);
  EXPECT_EQ(c.panes[0].kind, K::Price);
  EXPECT_EQ(c.panes[1].kind, K::Volume);
  for (size_t p = 2; p < 5; ++p) EXPECT_EQ(c.panes[p].kind, K::Indicator);
  ASSERT_EQ(c.panes[0].lines.size(), 2u);
  EXPECT_EQ(c.panes[0].lines[0].name, "MA3");
  EXPECT_EQ(c.panes[0].lines[0].color, 0xFF0000u);
  EXPECT_EQ(c.panes[0].lines[0].thickness, 2);
  EXPECT_EQ(c.panes[0].lines[1].color, chart::kPalette[0]);  // the first without a colour
  EXPECT_EQ(c.panes[2].lines[0].color, chart::kPalette[0]);  // each pane has its own turn
  EXPECT_EQ(c.formulas[1].pane, 2);
  EXPECT_EQ(c.panes[4].lines[0].name, "S");
  // The price pane spans the lows and highs; a sub-pane its lines, sticks from zero.
  EXPECT_DOUBLE_EQ(c.panes[0].min, 8);
  EXPECT_DOUBLE_EQ(c.panes[0].max, 20);
  EXPECT_DOUBLE_EQ(c.panes[3].min, 0);
  EXPECT_DOUBLE_EQ(c.panes[3].max, 1);
  EXPECT_DOUBLE_EQ(c.panes[4].min, 0);
  EXPECT_DOUBLE_EQ(c.panes[4].max, 19);
  ASSERT_EQ(c.panes[1].lines.size(), 1u);
  EXPECT_EQ(c.panes[1].lines[0].name, "VOL");
  EXPECT_EQ(c.panes[1].lines[0].values.back(), 1900);

  // The user's choice wins either way, and the volume pane can be left out.
  chart::Options noVolume;
  noVolume.volume = false;
  const Chart asked = Make({{"MA3:MA(C,3)", Placement::Sub}, {"DIF:EMA(C,2)-EMA(C,4)", Placement::Main}}, noVolume);
  ASSERT_EQ(asked.panes.size(), 2u);
  EXPECT_EQ(asked.panes[0].lines.at(0).name, "DIF");
  EXPECT_EQ(asked.panes[1].lines.at(0).name, "MA3");
  EXPECT_LE(asked.panes[0].min, 0);  // the price pane's range takes in what was put on it
}

TEST(ChartModel, DrawingRowsKeepTheirMeaning) {
  const Chart c = Make(
      "STICKLINE(C>O,C,O,0.8,0);"
      "DRAWTEXT(CROSS(C,MA(C,3)),L,'金叉'),COLORMAGENTA;"
      "DRAWICON(C<O,H,2);"
      "DRAWNUMBER(C=19,H,C/3,2);"
      "DRAWLINE(C=15,H,C=13,L,0);"
      "FILLRGN(C+1,C-1,C>O,RGB(255,0,0),C<O,RGB(0,0,255));"
      "PARTLINE(C,C>O,RGB(255,0,0));"
      "DRAWTEXT_FIX(1,0.5,0.25,1,'固定');"
      "DRAWBMP(1,C,'x.bmp')");
  std::vector<int> rising;
  for (int i = 0; i < 10; ++i) {
    if (kRising[i]) rising.push_back(i);
  }
  const auto& sticks = Shapes<chart::Sticks>(c, 0, 0).sticks;
  ASSERT_EQ(sticks.size(), rising.size());
  for (size_t k = 0; k < sticks.size(); ++k) {
    const int b = rising[k];
    EXPECT_EQ(sticks[k].bar, b);
    EXPECT_EQ(sticks[k].from, kClose[b]);
    EXPECT_EQ(sticks[k].to, kClose[b] - 1);
    EXPECT_DOUBLE_EQ(sticks[k].width, 0.8);
  }
  // C crosses above its 3-bar average at bar 6 only; the text sits at the low.
  const auto& texts = Shapes<chart::Texts>(c, 0, 1).texts;
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].bar, 6);
  EXPECT_EQ(texts[0].price, 14);
  EXPECT_EQ(texts[0].text, "金叉");
  EXPECT_EQ(c.panes[0].drawings[1].color, 0xFF00FFu);
  const auto& icons = Shapes<chart::Icons>(c, 0, 2).icons;
  ASSERT_EQ(icons.size(), 4u);  // the falling bars 2, 4, 5, 8, at their highs
  EXPECT_EQ(std::tie(icons[1].bar, icons[1].price, icons[1].type), std::make_tuple(4, 16.0, 2));
  EXPECT_EQ(icons[1].shape, chart::IconShape::ArrowDown);
  const auto& number = Shapes<chart::Texts>(c, 0, 3).texts;
  ASSERT_EQ(number.size(), 1u);
  EXPECT_EQ(number[0].bar, 9);
  EXPECT_EQ(number[0].text, "6.33");
  // From the bar where C is 15 to the next where it is 13.
  const auto& segments = Shapes<chart::Segments>(c, 0, 4).segments;
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(std::tie(segments[0].bar1, segments[0].price1, segments[0].bar2, segments[0].price2),
            std::make_tuple(3, 16.0, 5, 12.0));
  // Red on rising bars, blue on falling ones: every bar is one or the other.
  const auto& slices = Shapes<chart::Fill>(c, 0, 5).slices;
  ASSERT_EQ(slices.size(), 10u);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(slices[b].color, kRising[b] ? 0xFF0000u : 0x0000FFu) << b;
  // Segments ending on falling bars take the drawing's own colour.
  const auto& part = c.panes[0].drawings[6];
  const auto& points = std::get<chart::Polyline>(part.shapes).points;
  ASSERT_EQ(points.size(), 10u);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(points[b].color, kRising[b] ? 0xFF0000u : part.color) << b;
  const auto& fixed = Shapes<chart::FixedText>(c, 0, 7);
  EXPECT_EQ(std::tie(fixed.x, fixed.y, fixed.align, fixed.text), std::make_tuple(0.5, 0.25, 1, std::string("固定")));
  ASSERT_EQ(c.panes[0].drawings.size(), 8u);
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_NE(c.warnings[0].find("DRAWBMP is not drawn"), std::string::npos) << c.warnings[0];
}

TEST(ChartModel, WarningsNameUnknownAttributesAndLinesNotDrawn) {
  const Chart c = Make("A:C,COLORPINK,LINETHICK2; B:STKNAME");
  ASSERT_EQ(c.panes[0].lines.size(), 1u);
  EXPECT_EQ(c.panes[0].lines[0].attributes, (std::vector<std::string>{"COLORPINK", "LINETHICK2"}));
  ASSERT_EQ(c.warnings.size(), 2u);
  EXPECT_EQ(c.warnings[0], "formula 1, A: unknown attribute COLORPINK kept");
  EXPECT_EQ(c.warnings[1], "formula 1, B: a text line is not drawn");
}

TEST(ChartModel, VisibleBarsAreTheLastOrADateRange) {
  struct Row {
    std::optional<size_t> last;
    std::optional<std::string> from, to;
    size_t first, count;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, std::nullopt, 0, 10},
      {4, std::nullopt, std::nullopt, 6, 4},
      {40, std::nullopt, std::nullopt, 0, 10},
      // A weekend date starts at the next trading day; a date alone takes its whole day.
      {std::nullopt, "2024-01-06", "2024-01-10", 4, 3},
      {std::nullopt, "2024-01-09 00:00", std::nullopt, 5, 5},
      {2, std::nullopt, "2024-01-09", 4, 2},
  };
  for (const Row& r : rows) {
    chart::Options o;
    o.last = r.last;
    o.from = r.from;
    o.to = r.to;
    const Chart c = Make("M:MA(C,3)", o);
    EXPECT_EQ(c.firstBar, r.first) << r.from.value_or("") << " " << r.to.value_or("");
    ASSERT_EQ(c.BarCount(), r.count);
    EXPECT_EQ(c.dates.front(), datafiles::FormatDate(kDates[r.first] * 1000000000LL, kPeriodDay));
    EXPECT_EQ(c.close.front(), kClose[r.first]);
    ASSERT_EQ(c.panes[0].lines[0].values.size(), r.count);
    // Lines are evaluated over every bar, so the first visible bar has its average.
    if (r.first >= 2) {
      EXPECT_TRUE(std::isfinite(c.panes[0].lines[0].values[0]));
    }
  }
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"2024-1-02", "2024-01-10"}, {"2024-01-10", "20240111"}, {"2024-01-11", "2024-01-10"},
           {"2025-01-01", "2025-02-01"}, {"2024-01-10 9:30", "2024-01-11"}}) {
    chart::Options o;
    o.from = from;
    o.to = to;
    EXPECT_THROW(Make("C", o), std::invalid_argument) << from << " " << to;
  }
  chart::Options none;
  none.last = 0;
  EXPECT_THROW(Make("C", none), std::invalid_argument);
}

TEST(ChartModel, JsonRoundTripsAndRejectsWhatIsNotTheSchema) {
  chart::Options o;
  o.last = 9;
  o.western = true;
  o.price = chart::PriceStyle::Bars;
  const Chart c = Make({{"MA3:MA(C,3),COLORRED,DOTLINE,NOTEXT; X:C,WHATEVER; STICKLINE(C>O,C,O,2,1);"
                         "DRAWTEXT(C>O,L,'金叉'); DRAWICON(C<O,H,2); DRAWLINE(C=15,H,C=13,L,1);"
                         "PLOYLINE(C>O,C); DRAWKLINE(H,O,L,C); DRAWBAND(C,RGB(1,2,3),O,RGB(4,5,6));"
                         "DRAWGBK(1,RGB(0,0,128),RGB(0,0,0),1,'',0); DRAWTEXT_FIX(1,0,1,2,'x');"
                         "PARTLINE(REF(C,2),C>O,RGB(255,0,0))",
                         Placement::Main},
                        {"D:EMA(C,2)-EMA(C,4),COLORSTICK", Placement::Auto}},
                       o);
  ASSERT_EQ(c.panes[0].drawings.size(), 10u);
  const std::string text = chart::ToJson(c).dump();
  const Chart back = chart::FromJson(nlohmann::json::parse(text));
  EXPECT_EQ(back, c);
  EXPECT_EQ(chart::ToJson(back).dump(), text);
  const auto j = nlohmann::json::parse(text);
  EXPECT_EQ(j["schema"], "qorvex.chart");
  EXPECT_EQ(j["version"], chart::kSchemaVersion);
  EXPECT_TRUE(j["panes"][0]["lines"][0]["values"][0].is_null());  // MA3 has no value at bar 1

  struct Bad {
    std::string pointer;
    nlohmann::json value;
    std::string message;
  };
  const Bad bad[] = {
      {"/version", 2, "version 2 is not the version 1"},
      {"/panes/0/lines/0/color", "red", "expected a colour #rrggbb at $.panes[0].lines[0].color"},
      {"/panes/0/drawings/1/kind", "blob", "expected a drawing kind at $.panes[0].drawings[1].kind"},
      {"/bars/close", nlohmann::json::array({1, 2}), "expected as many values"},
      {"/panes/1/lines/0/shape", "zigzag", "$.panes[1].lines[0].shape"},
      {"/firstBar", -1, "expected a count at $.firstBar"},
  };
  for (const Bad& b : bad) {
    nlohmann::json changed = j;
    changed[nlohmann::json::json_pointer(b.pointer)] = b.value;
    try {
      chart::FromJson(changed);
      ADD_FAILURE() << b.pointer << " was read";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
  nlohmann::json missing = j;
  missing["panes"][0].erase("min");
  EXPECT_THROW(chart::FromJson(missing), std::invalid_argument);
}

}  // namespace
}  // namespace qorvex::test
