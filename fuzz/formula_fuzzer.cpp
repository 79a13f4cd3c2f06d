// libFuzzer target over what users type: one input is one formula text, compiled against the
// registered table and evaluated over a small instrument of the bundled sample, in whole-series
// mode over 60 bars and bar by bar over 20. QORVEX_FUZZ_PREPARE=DIR writes, from the table, a
// dictionary (DIR/formula.dict) of every registered name, every `NAME#N` and the language's
// operators and attributes, and a seed per row calling it (DIR/seeds/), then exits: so every
// row is reachable from a mutated formula.
//
// A finding is a fault, a sanitizer report, an exception other than FormulaError (and
// std::invalid_argument, which Compile documents for parameters), an error whose position lies
// outside the text or whose message is empty, or an input over libFuzzer's time bound. At exit
// the rows the compiled formulas called are counted.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "host/library.h"

namespace qorvex::fuzz {
namespace {

struct State {
  host::Library library;
  std::shared_ptr<datafiles::DataDirectory> sample;
  std::unique_ptr<formula::Instrument> whole, bars;
  std::set<int> called;
};
State* state = nullptr;

[[noreturn]] void Finding(const std::string& what, std::string_view source) {
  std::fprintf(stderr, "qorvex formula fuzz: %s\nformula: %.*s\n", what.c_str(),
               static_cast<int>(source.size()), source.data());
  std::abort();
}

std::unique_ptr<formula::Instrument> Instrument(const datafiles::LoadedInstrument& loaded, size_t n) {
  std::vector<BarRecord> bars(loaded.bars.end() - static_cast<std::ptrdiff_t>(n), loaded.bars.end());
  return std::make_unique<formula::Instrument>(state->library, std::move(bars), loaded.market, loaded.code,
                                               loaded.period, loaded.sessions, loaded.record);
}

// A call of the row with arguments of the kinds it lists: the close, 5, a code.
std::string CallOf(const host::Row& row) {
  const bool numbered = row.name.find('(') != std::string::npos;
  std::string call = numbered ? row.name : row.name + "#" + std::to_string(row.index);
  if (numbered || row.ArgumentCount() == 0) return call;
  const std::string codes = row.signature.substr(1);
  call += "(";
  for (size_t i = 0; i < codes.size(); ++i) {
    call += i > 0 ? "," : "";
    call += codes[i] == '1' ? "'300750'" : codes[i] == '0' ? "5" : "C";
  }
  return call + ")";
}

void Prepare(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "seeds");
  for (const host::Row& row : state->library.Rows()) {
    char name[16];
    std::snprintf(name, sizeof name, "row%03d", row.index);
    std::ofstream(dir / "seeds" / name) << "X:" << CallOf(row) << ";";
  }
  std::ofstream out(dir / "formula.dict");
  auto entry = [&](const std::string& token) {
    out << '"';
    for (const unsigned char c : token) {
      if (c == '"' || c == '\\') out << '\\' << c;
      else if (c < 0x20 || c >= 0x7F) out << "\\x" << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
      else out << c;
    }
    out << "\"\n";
  };
  std::set<std::string> names;
  for (const host::Row& row : state->library.Rows()) {
    if (names.insert(row.name).second) entry(row.name);
    entry(row.name.substr(0, row.name.find('(')) + "#" + std::to_string(row.index));
  }
  for (const char* token : {"(", ")", ",", ";", ":", ":=", "+", "-", "*", "/", ">", "<", ">=", "<=", "=",
                            "==", "<>", "!=", "AND", "OR", "NOT", "&&", "||", "{", "}", "//", "'", "\"",
                            "\n", "N:=9;", "1e308", "-1", "0.5", "2147483648", "1e-9", "'300750'",
                            "'示例'", ",COLORRED", ",LINETHICK2", ",NODRAW", ",STICK", ",COLORSTICK"}) {
    entry(token);
  }
}

void Run(std::string_view source) {
  std::optional<formula::Formula> compiled;
  try {
    compiled.emplace(formula::Formula::Compile(source, state->library));
  } catch (const formula::FormulaError& e) {
    if (e.Message().empty()) Finding("an error without a message", source);
    if (e.Where().offset > source.size()) Finding("an error outside the text: " + e.Message(), source);
    (void)e.Render(source);
    return;
  } catch (const std::invalid_argument&) {
    return;
  }
  for (const int row : compiled->CalledRows()) state->called.insert(row);
  compiled->Evaluate(*state->whole, formula::Mode::WholeSeries);
  compiled->Evaluate(*state->bars, formula::Mode::SingleBar);
}

// Prints the rows called and releases the instruments' kernels, so that the leak check at exit
// sees only what an evaluation lost.
void Finish() {
  if (state == nullptr) return;
  std::fprintf(stderr, "\nqorvex formula fuzz: rows called: %zu of %zu\n", state->called.size(),
               state->library.Rows().size());
  delete state;
  state = nullptr;
}

}  // namespace
}  // namespace qorvex::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace qorvex;
  fuzz::state = new fuzz::State;
  if (const char* dir = std::getenv("QORVEX_FUZZ_PREPARE")) {
    fuzz::Prepare(dir);
    std::exit(0);
  }
  fuzz::state->sample = std::make_shared<datafiles::DataDirectory>(datafiles::SampleDirectory());
  fuzz::state->library.SetSource(fuzz::state->sample);
  const auto loaded = fuzz::state->sample->Load(datafiles::DefaultSampleCode(), datafiles::kPeriodUnset);
  fuzz::state->whole = fuzz::Instrument(loaded, 60);
  fuzz::state->bars = fuzz::Instrument(loaded, 20);
  // The kernels attach on their first evaluation of an environment row. Attached now, the
  // library's registry exists before Finish is registered, so it is torn down after Finish
  // releases them (a release after it is gone would touch freed memory).
  const auto attach = formula::Formula::Compile("WINNER(C)", fuzz::state->library);
  attach.Evaluate(*fuzz::state->whole);
  attach.Evaluate(*fuzz::state->bars);
  std::atexit(fuzz::Finish);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  try {
    qorvex::fuzz::Run(source);
  } catch (const std::exception& e) {
    qorvex::fuzz::Finding(std::string("an exception: ") + e.what(), source);
  }
  return 0;
}
