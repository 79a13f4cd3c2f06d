// qorvex chart: formulas over an instrument's bars drawn as a chart, written as PNG, SVG or the
// chart model's JSON.
#include <fmt/core.h>

#include <charconv>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "chart/chart.h"
#include "chart/render.h"
#include "indicators/indicators.h"
#include "tools/commands.h"

namespace qorvex::tool {

namespace {

// Draws formulas over one instrument's bars and writes the result to a single file.
// AddChartCommand binds the command line to a shared ChartOptions and returns a runner that calls
// Run. Run checks the options, compiles the formulas, loads the bars, evaluates each formula on
// them and passes the lines to chart::Build, whose chart goes to JSON or to a renderer. The lists
// formulas and panes are matched by position, while the items of set are shared out by parameter
// name.
struct ChartOptions {
  DataOptions data;
  std::vector<std::string> formulas;
  std::vector<std::string> set, formulaDirs, panes;
  std::string output, size = "1280x800", theme = "light", colors = "eastern", price = "candles";
  std::optional<size_t> last;
  std::optional<std::string> from, to;
  bool noVolume = false;
};

// Both halves must be whole numbers with nothing left over: "800x600" gives {800, 600}, while
// "800x" and "800x600px" throw. The range is not checked here; Run leaves that to chart::LayoutOf.
std::pair<int, int> ParseSize(const std::string& text) {
  const size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  auto number = [](std::string_view s, int& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
  };
  // The npos test has to come first: for "800" the two substr calls would each give the whole
  // text, npos + 1 being 0, and the size would read as 800x800.
  if (x == std::string::npos || !number(std::string_view(text).substr(0, x), w) ||
      !number(std::string_view(text).substr(x + 1), h)) {
    throw UsageError(fmt::format("--size {}: expected WIDTHxHEIGHT in pixels, as 1280x800", text));
  }
  return {w, h};
}

// "n=5" gives "N", and an item without '=' is taken whole. Both sides of each name comparison go
// through Upper, so case does not matter.
std::string NameOf(const std::string& item) { return formula::Upper(item.substr(0, item.find('='))); }

// The --set items that name parameters of a formula. A formula that needs some of them to
// compile at all (names only --set defines) is compiled with those it needs, to learn the rest.
std::vector<std::string> ItemsFor(const std::string& text, const ChartOptions& o, const host::Library& library) {
  const indicators::Source source = indicators::Resolve(text, FormulaFolders(o.formulaDirs));
  // Throws FormulaError when the formula does not compile with just these items; the search below
  // uses that as its test.
  auto parameters = [&](const std::vector<std::string>& items) {
    std::set<std::string> names;
    const auto f = formula::Formula::Compile(source.text, library, ParseParameters(items));
    for (const auto& [name, value] : f.ParameterValues()) names.insert(formula::Upper(name));
    return names;
  };
  std::set<std::string> names;
  try {
    names = parameters({});
  } catch (const formula::FormulaError&) {
    std::vector<std::string> needed;
    // Leave one out: an item is needed if the formula fails with all the others present. With
    // N=5,M=3 and a formula that declares M but not N, only dropping N fails, so N=5 alone is
    // needed. With N=5,N=6 neither is, as each covers for the other; the compile below then fails
    // again and the whole set is returned.
    for (size_t i = 0; i < o.set.size(); ++i) {
      std::vector<std::string> others = o.set;
      others.erase(others.begin() + static_cast<ptrdiff_t>(i));
      try {
        parameters(others);
      } catch (const formula::FormulaError&) {
        needed.push_back(o.set[i]);
      } catch (const std::invalid_argument&) {
      }
    }
    try {
      names = parameters(needed);
    } catch (const std::exception&) {
      return o.set;  // compiled with all of them, the formula reports its fault
    }
  }
  std::vector<std::string> items;
  for (const std::string& item : o.set) {
    if (names.count(NameOf(item))) items.push_back(item);
  }
  return items;
}

// Compiles each formula with the --set parameters it has; a parameter no formula has is an
// error, so a misspelt name does not pass unnoticed.
std::optional<std::vector<formula::Formula>> CompileAll(const ChartOptions& o, const host::Library& library) {
  // Keeps the order of o.formulas, which Run relies on to pair each result with its text and pane.
  std::vector<formula::Formula> compiled;
  std::set<std::string> used;
  for (const std::string& text : o.formulas) {
    const FormulaInput input{text, std::nullopt, ItemsFor(text, o, library), o.formulaDirs};
    auto f = CompileFormulaInput(input, library);
    // CompileFormulaInput has already printed the fault, so there is nothing to add; Run turns the
    // empty result into exit status 1.
    if (!f) return std::nullopt;
    for (const std::string& item : input.set) used.insert(NameOf(item));
    compiled.push_back(std::move(*f));
  }
  // Checked only after the loop, since an item may belong to any of the formulas. Without
  // formulas, any --set item is refused.
  for (const std::string& item : o.set) {
    if (!used.count(NameOf(item))) {
      throw UsageError(fmt::format("--set {}: no formula has the parameter {}", item, NameOf(item)));
    }
  }
  return compiled;
}

// Formulas beyond the last --pane are Auto: one "--pane main" with three formulas fixes the first
// and leaves the other two to be placed automatically.
chart::Placement PlacementOf(const ChartOptions& o, size_t i) {
  if (i >= o.panes.size()) return chart::Placement::Auto;
  const std::string p = formula::Upper(o.panes[i]);
  return p == "MAIN" ? chart::Placement::Main : p == "SUB" ? chart::Placement::Sub : chart::Placement::Auto;
}

// Texts no installed font can show would be boxes: say so, with the fix.
void WarnOfMissingFonts(const chart::Chart& c) {
  std::vector<std::string> texts = {c.title};
  for (const chart::Pane& pane : c.panes) {
    for (const chart::Drawing& d : pane.drawings) {
      if (const auto* t = std::get_if<chart::Texts>(&d.shapes)) {
        for (const chart::Label& l : t->texts) texts.push_back(l.text);
      } else if (const auto* f = std::get_if<chart::FixedText>(&d.shapes)) {
        texts.push_back(f->text);
      }
    }
  }
  // A label repeated along the chart is warned of once.
  std::set<std::string> warned;
  for (const std::string& t : texts) {
    if (warned.count(t) || chart::MissingGlyphs(t) == 0) continue;
    warned.insert(t);
    fmt::print(stderr, "qorvex: warning: no installed font has every character of \"{}\"; they show as boxes "
                       "(tools/dev deps installs fonts-wqy-microhei)\n", t);
  }
}

// Binary mode keeps PNG bytes from newline translation. The stream is tested after close because
// buffered data may fail to reach the disk only then; a failed open shows up in the same test.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error(fmt::format("cannot write {}", path));
}

int Run(const ChartOptions& o, const Global& global) {
  const std::string extension = formula::Upper(std::filesystem::path(o.output).extension().string());
  if (extension != ".PNG" && extension != ".SVG" && extension != ".JSON") {
    throw UsageError(fmt::format("-o {}: the file name ends in .png, .svg or .json", o.output));
  }
  if (o.panes.size() > o.formulas.size()) {
    throw UsageError(fmt::format("{} --pane given for {} formulas", o.panes.size(), o.formulas.size()));
  }
  const auto [width, height] = ParseSize(o.size);
  chart::RenderOptions render{width, height, formula::Upper(o.theme) == "DARK" ? chart::Theme::Dark : chart::Theme::Light};
  // An empty chart is enough to test the size. This happens for .json output too, although only
  // the renderers use the size.
  try {
    chart::LayoutOf(chart::Chart{}, render);  // a size out of bounds is reported before any work
  } catch (const std::invalid_argument& e) {
    throw UsageError(fmt::format("--size {}: {}", o.size, e.what()));
  }

  host::Library library(global.libraryPath);
  // Compiling comes before loading, so a formula fault ends the run without reading any bars.
  auto compiled = CompileAll(o, library);
  if (!compiled) return 1;
  const datafiles::LoadedInstrument loaded = LoadData(o.data, library);
  formula::Instrument instrument = MakeInstrument(library, loaded);
  std::vector<chart::FormulaLines> formulas;
  for (size_t i = 0; i < compiled->size(); ++i) {
    formulas.push_back({o.formulas[i], PlacementOf(o, i), (*compiled)[i].Evaluate(instrument)});
  }
  chart::Options options;
  const std::string price = formula::Upper(o.price);
  options.price = price == "BARS" ? chart::PriceStyle::Bars : price == "LINE" ? chart::PriceStyle::Line
                                                                              : chart::PriceStyle::Candles;
  options.western = formula::Upper(o.colors) == "WESTERN";
  options.volume = !o.noVolume;
  options.last = o.last;
  options.from = o.from;
  options.to = o.to;
  // The lambda lets c be const while a fault from Build becomes a UsageError. The message names
  // --from/--to if either was given, even alongside --last.
  const chart::Chart c = [&] {
    try {
      return chart::Build(loaded, formulas, options);
    } catch (const std::invalid_argument& e) {
      throw UsageError(fmt::format("{}{}", o.from || o.to ? "--from/--to: " : "--last: ", e.what()));
    }
  }();
  for (const std::string& w : c.warnings) fmt::print(stderr, "qorvex: warning: {}\n", w);

  if (extension == ".JSON") {
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; by default dump
    // would throw on them.
    WriteFile(o.output, chart::ToJson(c).dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return 0;
  }
  WarnOfMissingFonts(c);
  WriteFile(o.output, extension == ".PNG" ? chart::RenderPng(c, render) : chart::RenderSvg(c, render));
  return 0;
}

}  // namespace

Runner AddChartCommand(CLI::App& command, const Global& global) {
  // The options are bound by reference and filled in during parsing, after this function has
  // returned. The returned runner holds the shared pointer, so it must be kept until parsing is
  // over; global must outlive it too.
  auto o = std::make_shared<ChartOptions>();
  AddDataOptions(command, o->data);
  command.add_option("FORMULA", o->formulas,
                     "formulas to draw (texts, or @NAME for an indicator); each on the price pane or a "
                     "pane of its own");
  command.add_option("-o,--output", o->output, "the file to write: FILE.png, FILE.svg or FILE.json (the chart model)")
      ->required();
  command.add_option("--size", o->size, "picture size WIDTHxHEIGHT in pixels (default 1280x800)");
  command.add_option("--last", o->last, "show only the newest N bars");
  command.add_option("--from", o->from, "show the bars from this date (YYYY-MM-DD, optionally hh:mm)");
  command.add_option("--to", o->to, "show the bars up to this date");
  // A vector option would otherwise take the words after it as well: in "--pane main C" the C has
  // to remain a FORMULA. Each --pane therefore takes one value and is repeated for the next
  // formula.
  command.add_option("--pane", o->panes,
                     "main, sub or auto for each formula in turn (default auto: the price pane when its values "
                     "lie on the price scale)")
      ->check(CLI::IsMember({"main", "sub", "auto"}, CLI::ignore_case))
      ->allow_extra_args(false);
  command.add_option("--theme", o->theme, "light (the default) or dark")
      ->check(CLI::IsMember({"light", "dark"}, CLI::ignore_case));
  command.add_option("--colors", o->colors, "eastern: red rising and green falling (the default); western: the reverse")
      ->check(CLI::IsMember({"eastern", "western"}, CLI::ignore_case));
  command.add_option("--price", o->price, "candles (the default), bars or line")
      ->check(CLI::IsMember({"candles", "bars", "line"}, CLI::ignore_case));
  command.add_flag("--no-volume", o->noVolume, "leave out the volume pane");
  // "--set N=5,M=3" is split into two items, and a FORMULA that follows is not swallowed.
  command.add_option("--set", o->set, "parameters: NAME=VALUE,... for the formulas that have them (repeatable)")
      ->delimiter(',')
      ->allow_extra_args(false);
  AddFormulaFolders(command, o->formulaDirs);
  return [o, &global] { return Run(*o, global); };
}

}  // namespace qorvex::tool
