// qorvex demo: classic indicator formulas evaluated through the library on the bundled sample.
#include <fmt/core.h>

#include <stdexcept>

#include "tools/commands.h"

namespace qorvex::tool {

namespace {

// Runs a fixed set of formulas over one bundled instrument and prints the newest bars of each
// result. AddDemoCommand only registers the option; the work happens in the runner it returns,
// which loads the library and the bars once, then compiles, evaluates and prints each Showcase in
// turn. An exception from any step ends the run, so later formulas are not shown.
struct Showcase {
  const char* title;
  const char* formula;
};

// Written as formula writers write them: parameters with defaults, outputs with attributes.
constexpr Showcase kShowcases[] = {
    {"Moving averages", "MA5:MA(C,5); MA10:MA(C,10); MA20:MA(C,20); EMA12:EMA(C,12)"},
    {"MACD from EMA",
     "SHORT:=12; LONG:=26; MID:=9;\n"
     "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\n"
     "DEA:EMA(DIF,MID);\n"
     "MACD:(DIF-DEA)*2,COLORSTICK"},
    {"KDJ from SMA, HHV and LLV",
     "N:=9; M1:=3; M2:=3;\n"
     "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\n"
     "K:SMA(RSV,M1,1); D:SMA(K,M2,1); J:3*K-2*D"},
    {"Bollinger bands from MA and STD",
     "N:=20; P:=2;\n"
     "MID:MA(CLOSE,N); UPPER:MID+P*STD(CLOSE,N),COLORRED; LOWER:MID-P*STD(CLOSE,N),COLORGREEN"},
    {"A CROSS signal",
     "GOLDEN:CROSS(MA(C,5),MA(C,10)),NODRAW;\n"
     "DEATH:CROSS(MA(C,10),MA(C,5)),NODRAW;\n"
     "SINCE_GOLDEN:BARSLAST(GOLDEN); GOLDEN_COUNT:COUNT(GOLDEN,0)"},
    {"ZIG and SAR", "ZIG10:ZIG(3,10); SAR:SAR(10,2,20),CIRCLEDOT; TURN:SARTURN(10,2,20)"},
    {"COST and WINNER from the share capital",
     "COST50:COST(50); COST90:COST(90); PROFIT:WINNER(CLOSE)*100"},
    {"INDEXC: the market index", "INDEX:INDEXC; RELATIVE:CLOSE/INDEXC"},
};

// Limits the printing only; the formulas are evaluated on the whole instrument.
constexpr size_t kBarsShown = 5;

}  // namespace

Runner AddDemoCommand(CLI::App& command, const Global& global) {
  // CLI11 fills this after the function has returned, so it lives on the heap and the runner's
  // copy of the pointer keeps it alive. The runner must therefore be kept until parsing is done.
  auto data = std::make_shared<DataOptions>();
  // The other fields stay empty, so LoadData falls through to the sample directory.
  command.add_option("--code", data->code, "the sample instrument to run on");
  // The library path is read through the reference when the runner is called, so global must
  // outlive it.
  return [data, &global] {
    host::Library library(global.libraryPath);
    const datafiles::LoadedInstrument loaded = LoadData(*data, library);
    formula::Instrument instrument = MakeInstrument(library, loaded);
    // front() and back() below are undefined on an empty vector.
    if (loaded.bars.empty()) throw std::runtime_error("the sample instrument has no bars");
    fmt::print("Sample instrument {}.{} {} ({} bars of synthetic data, {} to {})\n", loaded.market,
               loaded.code, loaded.name, loaded.bars.size(),
               FormatDate(loaded.bars.front().dateTime, loaded.period),
               FormatDate(loaded.bars.back().dateTime, loaded.period));
    fmt::print("Every value below is computed by the library's routines through the reference host.\n");
    for (const Showcase& s : kShowcases) {
      fmt::print("\n== {} ==\n{}\n\n", s.title, s.formula);
      auto compiled = formula::Formula::Compile(s.formula, library);
      PrintLines(loaded, compiled.Evaluate(instrument), Format::Table, kBarsShown);
    }
    fmt::print("\nRun your own: qorvex eval 'MA(C,5)'; see qorvex eval --help.\n");
    return 0;
  };
}

}  // namespace qorvex::tool
