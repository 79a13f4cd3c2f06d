// Drawing a chart model with cairo (PNG and SVG surfaces), texts through pango so that Chinese
// shows in a CJK font.
//
// The picture, top to bottom: the title (instrument name, market.code, period), then the panes
// in order with the price pane three times as tall as each other, then the dates. Every pane
// has its value axis on the right, a grid, and a legend at its top left naming each line (not
// NOTEXT) with its value at the last visible bar. Bars sit at equal spacing, so days without
// trading take no room. Candles are filled in the model's rising and falling colours (a close
// at its open counts as rising). In each pane the background drawings come first, then the
// price, then lines and drawings in formula order, DRAWABOVE ones last. Texts are centred on
// their bar and hang from their price; icons are centred on it; sticks up to a width of 1 take
// that share of the bar spacing, wider ones that many pixels, never more than the spacing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart.h"

namespace qorvex::chart {

enum class Theme { Light, Dark };

struct RenderOptions {
  int width = 1280, height = 800;  // pixels, each 200 to 8000
  Theme theme = Theme::Light;
};

// Where the renderer puts bars and values, in pixels from the top left.
struct Layout {
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
  };
  std::vector<Rect> panes;  // each pane's plot area, in pane order
  std::vector<double> min, max;  // the panes' ranges with a margin
  double left = 0, spacing = 1;

  double X(double bar) const { return left + (bar + 0.5) * spacing; }  // a bar's centre
  double Y(size_t pane, double value) const;
};

// Throws std::invalid_argument for a size outside the bounds.
Layout LayoutOf(const Chart& chart, const RenderOptions& options);

// The pixels, 0xAARRGGBB, row after row.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

Image RenderImage(const Chart& chart, const RenderOptions& options);
// The bytes of a PNG or SVG file (SVG sizes in pixels). Throw std::runtime_error when cairo fails.
std::string RenderPng(const Chart& chart, const RenderOptions& options);
std::string RenderSvg(const Chart& chart, const RenderOptions& options);

// How many characters of the text no installed font has: they would show as boxes.
int MissingGlyphs(std::string_view text);

}  // namespace qorvex::chart
