// Line styles from drawing attributes, and the looks of icons.
#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "chart/chart.h"

namespace qorvex::chart {

namespace {

// Turns the textual attributes of a drawing into a Style, maps icon numbers to a shape and colour,
// and compares value series. ParseStyle upper-cases each attribute, tries it as a hex colour, then
// looks it up in the two name tables, then tests the line width and flag words. Whatever matches
// nothing goes back to the caller through a list. The functions share only constant tables, so
// they can be called in any order.
constexpr std::array<std::pair<std::string_view, Rgb>, 18> kColorNames = {{
    {"COLORRED", 0xFF0000},       {"COLORGREEN", 0x00FF00},      {"COLORBLUE", 0x0000FF},
    {"COLORYELLOW", 0xFFFF00},    {"COLORWHITE", 0xFFFFFF},      {"COLORBLACK", 0x000000},
    {"COLORCYAN", 0x00FFFF},      {"COLORMAGENTA", 0xFF00FF},    {"COLORGRAY", 0x808080},
    {"COLORLIGHTGRAY", 0xC0C0C0}, {"COLORBROWN", 0xA52A2A},      {"COLORORANGE", 0xFFA500},
    {"COLORPURPLE", 0x800080},    {"COLORLIGHTRED", 0xFF8080},   {"COLORLIGHTGREEN", 0x80FF80},
    {"COLORLIGHTBLUE", 0x80A0FF}, {"COLORLIGHTCYAN", 0x80FFFF},  {"COLORLIGHTMAGENTA", 0xFF80FF},
}};

constexpr std::array<std::pair<std::string_view, Shape>, 8> kShapeNames = {{
    {"DOTLINE", Shape::DotLine},     {"STICK", Shape::Stick},         {"COLORSTICK", Shape::ColorStick},
    {"VOLSTICK", Shape::VolStick},   {"LINESTICK", Shape::LineStick}, {"CROSSDOT", Shape::CrossDot},
    {"CIRCLEDOT", Shape::CircleDot}, {"POINTDOT", Shape::PointDot},
}};

// COLOR followed by exactly six hex digits.
std::optional<Rgb> HexColor(std::string_view name) {
  constexpr std::string_view prefix = "COLOR";
  // The length test keeps shorter names such as COLORRED out, but COLORYELLOW also has six letters
  // after the prefix and is turned down only by the parse below.
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  Rgb value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // from_chars stops without an error at the first character that is not a hex digit, so 12345G
  // would pass as 0x12345 if the end were not checked.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// Attributes apply in order, so the last colour, shape or thickness wins. Entries are appended to
// unknown, which is not cleared first.
Style ParseStyle(const std::vector<std::string>& attributes, std::vector<std::string>& unknown) {
  Style style;
  for (const std::string& written : attributes) {
    const std::string name = formula::Upper(written);
    if (auto hex = HexColor(name)) {
      style.color = *hex;
      continue;
    }
    bool known = true;
    if (auto c = std::find_if(kColorNames.begin(), kColorNames.end(), [&](auto& e) { return e.first == name; });
        c != kColorNames.end()) {
      style.color = c->second;
    } else if (auto s = std::find_if(kShapeNames.begin(), kShapeNames.end(), [&](auto& e) { return e.first == name; });
               s != kShapeNames.end()) {
      style.shape = s->second;
    } else if (name.size() == 10 && name.starts_with("LINETHICK") && name[9] >= '1' && name[9] <= '9') {
      style.thickness = name[9] - '0';
    } else if (name == "NODRAW") {
      style.noDraw = true;
    } else if (name == "NOTEXT") {
      style.noText = true;
    } else if (name == "DRAWABOVE") {
      style.drawAbove = true;
    } else {
      known = false;
    }
    // Keeps the caller's spelling, not the upper-cased one.
    if (!known) unknown.push_back(written);
  }
  return style;
}

IconLook IconOf(int type) {
  constexpr Rgb red = 0xE53935, green = 0x2E9E48, yellow = 0xF9A825, blue = 0x1E88E5, grey = 0x9E9E9E;
  static constexpr std::array<IconLook, 12> kLooks = {{
      {IconShape::ArrowUp, red},    {IconShape::ArrowDown, green}, {IconShape::Circle, red},
      {IconShape::Circle, green},   {IconShape::Cross, red},       {IconShape::Cross, green},
      {IconShape::Diamond, yellow}, {IconShape::Square, blue},     {IconShape::Star, yellow},
      {IconShape::Flag, red},       {IconShape::Flag, green},      {IconShape::Star, red},
  }};
  // Types count from 1, so 4 reads entry 3, the green circle. 0, negative numbers and 13 upwards
  // get the grey circle.
  if (type >= 1 && type <= static_cast<int>(kLooks.size())) return kLooks[static_cast<size_t>(type - 1)];
  return {IconShape::Circle, grey};
}

bool operator==(const Values& a, const Values& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // NaN never equals itself, so two NaNs at the same position are matched explicitly; otherwise
    // a series with gaps would differ from its own copy.
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  }
  return true;
}

}  // namespace qorvex::chart
