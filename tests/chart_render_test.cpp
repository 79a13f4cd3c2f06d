// The renderer's pixels read back from the image it draws: candle colours, sticks where their
// condition holds, a line's colour and width, Chinese text in glyphs.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdlib>

#include "chart/render.h"
#include "tests/chart_fixture.h"

namespace qorvex::test {
namespace {

using chart::Chart;
using chart::Placement;

struct Pixel {
  int r, g, b;
};
// The background is opaque, so premultiplied pixels are the colours themselves.
Pixel At(const chart::Image& image, double x, double y) {
  const uint32_t p = image.At(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}
bool Near(Pixel p, chart::Rgb c, int tolerance = 24) {
  return std::abs(p.r - static_cast<int>(c >> 16 & 0xFF)) <= tolerance &&
         std::abs(p.g - static_cast<int>(c >> 8 & 0xFF)) <= tolerance &&
         std::abs(p.b - static_cast<int>(c & 0xFF)) <= tolerance;
}
std::string Show(Pixel p) { return "rgb(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")"; }

const chart::RenderOptions kOptions{1280, 800, chart::Theme::Light};

chart::Options NoVolume() {
  chart::Options o;
  o.volume = false;
  return o;
}

TEST(ChartRender, CandleBodiesTakeTheRisingAndFallingColours) {
  for (bool western : {false, true}) {
    chart::Options o;
    o.western = western;
    const Chart c = Make(std::vector<std::pair<std::string, Placement>>{}, o);
    // Red rises in the east, green in the west.
    EXPECT_EQ(((c.rising >> 16) & 0xFF) > ((c.rising >> 8) & 0xFF), !western);
    const chart::Layout l = chart::LayoutOf(c, kOptions);
    const chart::Image image = chart::RenderImage(c, kOptions);
    for (int b = 0; b < 10; ++b) {
      const double middle = (c.open[b] + c.close[b]) / 2;
      const Pixel body = At(image, l.X(b), l.Y(0, middle));
      EXPECT_TRUE(Near(body, kRising[b] ? c.rising : c.falling)) << "bar " << b << " " << Show(body);
      // Beside the body, between two bars, is the background.
      EXPECT_TRUE(Near(At(image, l.X(b) + l.spacing / 2, l.Y(0, middle)), 0xFFFFFF)) << "bar " << b;
    }
  }
}

TEST(ChartRender, SticksStandExactlyWhereTheirConditionHolds) {
  const Chart c = Make({{"STICKLINE(C>O,0,1,0.5,0),COLORBLUE", Placement::Sub}}, NoVolume());
  const chart::Layout l = chart::LayoutOf(c, kOptions);
  const chart::Image image = chart::RenderImage(c, kOptions);
  for (int b = 0; b < 10; ++b) {
    for (double value : {0.1, 0.5, 0.9}) {
      const Pixel centre = At(image, l.X(b), l.Y(1, value));
      EXPECT_TRUE(Near(centre, kRising[b] ? 0x0000FF : 0xFFFFFF)) << "bar " << b << " " << Show(centre);
    }
    // Half the bar spacing wide: a third of the spacing off the centre is outside it.
    EXPECT_TRUE(Near(At(image, l.X(b) + l.spacing / 3, l.Y(1, 0.5)), 0xFFFFFF)) << "bar " << b;
  }
}

TEST(ChartRender, LinesHaveTheirColourAndWidth) {
  struct Row {
    const char* attributes;
    chart::Rgb color;
    int thickness;
  };
  const Row rows[] = {{"COLORRED", 0xFF0000, 1}, {"COLOR0000FF,LINETHICK3", 0x0000FF, 3},
                      {"COLORMAGENTA,LINETHICK5", 0xFF00FF, 5}};
  for (const Row& r : rows) {
    const Chart c = Make({{std::string("H:13.3,") + r.attributes, Placement::Sub}}, NoVolume());
    const chart::Layout l = chart::LayoutOf(c, kOptions);
    const chart::Image image = chart::RenderImage(c, kOptions);
    // Down a column between two bars, how much of each pixel the line covers: every colour here
    // has no green, so the coverage is what green lost against the white background.
    const double x = l.X(4) + l.spacing / 2, y = l.Y(1, 13.3);
    double covered = 0, most = 0;
    Pixel core{};
    for (int dy = -10; dy <= 10; ++dy) {
      const Pixel p = At(image, x, y + dy);
      const double a = 1 - p.g / 255.0;
      covered += a;
      if (a > most) most = a, core = p;
    }
    EXPECT_NEAR(covered, r.thickness, 0.3) << r.attributes;
    // The most covered pixel is the line's colour over white in that share.
    const chart::Rgb c8 = r.color;
    auto blend = [&](int channel) { return static_cast<int>(std::lround(255 * (1 - most) + channel * most)); };
    EXPECT_NEAR(core.r, blend(c8 >> 16 & 0xFF), 12) << r.attributes << " " << Show(core);
    EXPECT_NEAR(core.b, blend(c8 & 0xFF), 12) << r.attributes << " " << Show(core);
  }
}

TEST(ChartRender, DrawAboveLinesComeLastInTheirPane) {
  // A red line of the first formula, blue sticks of the second over it.
  for (const char* attributes : {"", ",DRAWABOVE"}) {
    const Chart c = Make({{std::string("H:13.3,COLORRED,LINETHICK5") + attributes, Placement::Main},
                          {"STICKLINE(1,12,14,1,0),COLORBLUE", Placement::Main}},
                         NoVolume());
    const chart::Layout l = chart::LayoutOf(c, kOptions);
    const chart::Image image = chart::RenderImage(c, kOptions);
    const Pixel p = At(image, l.X(4) + l.spacing / 4, l.Y(0, 13.3));
    EXPECT_TRUE(Near(p, *attributes ? 0xFF0000 : 0x0000FF)) << attributes << " " << Show(p);
  }
}

TEST(ChartRender, FillsAndIconsLandAtTheirPrices) {
  const Chart c = Make({{"FILLRGN(2,1,C>O,RGB(0,0,255)); DRAWICON(C<O,3,1)", Placement::Sub}}, NoVolume());
  const chart::Layout l = chart::LayoutOf(c, kOptions);
  const chart::Image image = chart::RenderImage(c, kOptions);
  const chart::Rgb shaded = 0xA6A6FF;  // blue over white, a third of the way
  const chart::Rgb arrow = chart::IconOf(1).color;
  // Just right of each bar's centre, where a grid line may run.
  for (int b = 0; b < 10; ++b) {
    const double x = l.X(b) + 2;
    const Pixel band = At(image, x, l.Y(1, 1.5)), above = At(image, x, l.Y(1, 2.5)), icon = At(image, x, l.Y(1, 3) + 2);
    EXPECT_TRUE(Near(band, kRising[b] ? shaded : 0xFFFFFF, 8)) << "bar " << b << " " << Show(band);
    EXPECT_TRUE(Near(above, 0xFFFFFF, 8)) << "bar " << b << " " << Show(above);
    EXPECT_TRUE(Near(icon, kRising[b] ? 0xFFFFFF : arrow)) << "bar " << b << " " << Show(icon);
  }
}

TEST(ChartRender, ChineseTextIsDrawnInGlyphsNotBoxes) {
  EXPECT_EQ(chart::MissingGlyphs("金叉"), 0);
  EXPECT_GT(chart::MissingGlyphs("\xF4\x8F\xBF\xBD"), 0);  // U+10FFFD: no font has it, a box shows
  const Chart c = Make({{"DRAWTEXT(C=13,0.5,'金叉'),COLORBLUE", Placement::Sub}}, NoVolume());
  const chart::Layout l = chart::LayoutOf(c, kOptions);
  const chart::Image image = chart::RenderImage(c, kOptions);
  // The text hangs from its price, centred on bar 5: 金 left of the centre, 叉 right of it.
  const int centre = static_cast<int>(std::lround(l.X(5))), top = static_cast<int>(l.Y(1, 0.5));
  const int half = 20, rows = 24;
  auto ink = [&](int x, int y) {
    const Pixel p = At(image, x, y);
    return p.b - std::max(p.r, p.g) > 60;
  };
  int differ = 0;
  for (int y = top; y < top + rows; ++y) {
    for (int dx = 0; dx < half; ++dx) differ += ink(centre - half + dx, y) != ink(centre + dx, y);
  }
  EXPECT_GT(differ, 30);  // two glyphs, not one drawn twice
  // A missing glyph shows as a box outlined in ink; a glyph's outermost columns are mostly bare.
  for (int from : {centre - half, centre}) {
    int x0 = from + half, x1 = from - 1, y0 = top + rows, y1 = top - 1, count = 0;
    for (int y = top; y < top + rows; ++y) {
      for (int x = from; x < from + half; ++x) {
        if (!ink(x, y)) continue;
        ++count;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
    ASSERT_GT(count, 20) << "glyph at " << from;
    for (int edge : {x0, x1}) {
      int inked = 0;
      for (int y = y0; y <= y1; ++y) inked += ink(edge, y);
      EXPECT_LT(inked, (y1 - y0 + 1) / 2) << "glyph at " << from << ", column " << edge;
    }
  }
}

TEST(ChartRender, SizesOutsideTheBoundsAreRefused) {
  const Chart c = Make(std::vector<std::pair<std::string, Placement>>{});
  for (auto [w, h] : {std::pair{199, 800}, std::pair{1280, 4097}, std::pair{-1, 800}}) {
    EXPECT_THROW(chart::RenderPng(c, {w, h, chart::Theme::Light}), std::invalid_argument) << w << "x" << h;
  }
}

TEST(ChartRender, ThePngHoldsThePixelsDrawn) {
  const Chart c = Make({{"MA3:MA(C,3),COLORRED; DRAWTEXT(C>O,L,'阳')", Placement::Auto}, {"C-O", Placement::Auto}});
  const chart::RenderOptions options{640, 360, chart::Theme::Dark};
  const std::string bytes = chart::RenderPng(c, options);
  const chart::Image drawn = chart::RenderImage(c, options);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) << image.message;
  ASSERT_EQ(std::tie(image.width, image.height), std::make_tuple(640u, 360u));
  image.format = PNG_FORMAT_BGRA;  // the byte order of 0xAARRGGBB words on this machine
  std::vector<uint32_t> read(640 * 360);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(read, drawn.pixels);
}

}  // namespace
}  // namespace qorvex::test
