// The bars and formulas the chart tests draw: ten daily bars evaluated through the real library.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "tests/support/harness.h"

namespace qorvex::test {

// Ten daily bars over two weeks (no weekend bars). Closes rise and fall; opens sit one below
// the close on rising bars (0, 1, 3, 6, 7, 9) and one above on falling ones.
constexpr double kClose[] = {10, 12, 11, 15, 14, 13, 16, 18, 17, 19};
constexpr bool kRising[] = {true, true, false, true, false, false, true, true, false, true};
constexpr int kDates[] = {20240102, 20240103, 20240104, 20240105, 20240108,
                          20240109, 20240110, 20240111, 20240112, 20240115};

inline const datafiles::LoadedInstrument& Ten() {
  static const datafiles::LoadedInstrument loaded = [] {
    datafiles::LoadedInstrument in;
    in.market = 1;
    in.code = "600000";
    in.name = "示例银行";
    in.sessions = {570, 690, 780, 900, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
      const double c = kClose[i], o = kRising[i] ? c - 1 : c + 1;
      in.bars.push_back(host::MakeBar(kDates[i] * 1000000000LL, o, std::max(o, c) + 1, std::min(o, c) - 1, c,
                                      1000 + 100 * i));
    }
    return in;
  }();
  return loaded;
}

inline chart::Chart Make(const std::vector<std::pair<std::string, chart::Placement>>& formulas,
                         const chart::Options& options = {}) {
  formula::Instrument instrument(Lib(), Ten().bars, Ten().market, Ten().code, Ten().period, Ten().sessions);
  std::vector<chart::FormulaLines> given;
  for (const auto& [text, placement] : formulas) {
    given.push_back({text, placement, formula::Formula::Compile(text, Lib()).Evaluate(instrument)});
  }
  return chart::Build(Ten(), given, options);
}

inline chart::Chart Make(const std::string& text, const chart::Options& options = {}) {
  return Make({{text, chart::Placement::Auto}}, options);
}

}  // namespace qorvex::test
