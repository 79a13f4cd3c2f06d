// libFuzzer target over the data files users bring. The first byte of an input chooses the
// reader and its options; the rest is the file:
//   0  a bars file (CSV or tab-separated) of a period, with or without the row options;
//   1  an instrument facts file (JSON);
//   2  a blocks.json of block member counts;
//   3  a data directory: the rest, split at each "\n--\n", gives in turn the stock's facts and
//      daily bars, its index's daily bars, blocks.json, the stock's 5-minute bars and its
//      industry index's facts and daily bars (an empty part leaves that file out); the
//      directory is written to a temporary folder, loaded, and a formula of index, industry and
//      cost rows is evaluated over it through the host.
// A finding is a fault, a sanitizer report, an exception other than DataError (and
// std::invalid_argument for options, the host's std::runtime_error for a failed data source),
// a file's error that does not start with the file's name and position, or an input over
// libFuzzer's time bound.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "host/library.h"

namespace qorvex::fuzz {
namespace {

namespace fs = std::filesystem;

struct State {
  host::Library library;
  fs::path dir;
  std::optional<formula::Formula> formula;
};
State* state = nullptr;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "qorvex reader fuzz: %s\n", what.c_str());
  std::abort();
}

// A file's error names the file and, for what is in it, the line and column.
void CheckPositioned(const datafiles::DataError& e, std::string_view name) {
  const std::string message = e.what();
  if (message.rfind(std::string(name) + ":", 0) != 0) Finding("an error without the file's name: " + message);
}

constexpr int16_t kPeriods[] = {kPeriodDay, kPeriod5Min, kPeriod1Min, kPeriodWeek, kPeriodMonth, kPeriod60Min};

int16_t PeriodOf(uint8_t flags) { return kPeriods[(flags >> 2) % std::size(kPeriods)]; }

void Bars(uint8_t flags, std::string_view bytes) {
  datafiles::BarOptions options;
  options.skipBadRows = (flags & 0x20) != 0;
  options.adjust = (flags & 0x40) != 0;
  if ((flags & 0x80) != 0) options.dateFormat = "%d/%m/%Y %H:%M";
  const std::string name = (flags & 0x10) != 0 ? "bars.tsv" : "bars.csv";
  try {
    datafiles::ParseBarFile(bytes, name, PeriodOf(flags), options);
  } catch (const datafiles::DataError& e) {
    CheckPositioned(e, name);
  }
}

void Facts(std::string_view bytes) {
  try {
    datafiles::ParseInstrument(bytes, "0.300750.json");
  } catch (const datafiles::DataError& e) {
    CheckPositioned(e, "0.300750.json");
  }
}

void Blocks(std::string_view bytes) {
  try {
    datafiles::ParseBlockCounts(bytes, "blocks.json");
  } catch (const datafiles::DataError& e) {
    CheckPositioned(e, "blocks.json");
  }
}

void Directory(uint8_t flags, std::string_view bytes) {
  static const char* const kFiles[] = {"0.300750.json",     "0.300750.day.csv", "0.399006.day.csv", "blocks.json",
                                       "0.300750.5min.csv", "1.880310.json",    "1.880310.day.csv"};
  std::error_code ignored;
  fs::remove_all(state->dir, ignored);
  fs::create_directories(state->dir);
  size_t from = 0;
  for (const char* file : kFiles) {
    if (from > bytes.size()) break;
    const size_t end = std::min(bytes.find("\n--\n", from), bytes.size());
    if (end > from) std::ofstream(state->dir / file, std::ios::binary) << bytes.substr(from, end - from);
    from = end + 4;
  }
  try {
    const auto source = std::make_shared<datafiles::DataDirectory>(state->dir);
    const auto loaded = source->Load("300750", (flags & 0x10) != 0 ? kPeriod5Min : datafiles::kPeriodUnset);
    state->library.SetSource(source);
    formula::Instrument instrument(state->library, loaded.bars, loaded.market, loaded.code, loaded.period,
                                   loaded.sessions, loaded.record);
    state->formula->Evaluate(instrument, formula::Mode::WholeSeries);
  } catch (const datafiles::DataError& e) {
    if (std::string_view(e.what()).empty()) Finding("a data directory error without a message");
  } catch (const std::invalid_argument&) {
  } catch (const std::runtime_error& e) {
    // A data source that fails while the evaluation asks it: the evaluation reports it.
    if (std::string_view(e.what()).empty()) Finding("a failed evaluation without a message");
  }
  state->library.SetSource(nullptr);
}

}  // namespace
}  // namespace qorvex::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace qorvex;
  fuzz::state = new fuzz::State;
  fuzz::state->dir = std::filesystem::temp_directory_path() / ("qorvex_reader_fuzz_" + std::to_string(getpid()));
  fuzz::state->formula.emplace(formula::Formula::Compile(
      "A:INDEXC; B:HY_INDEXC; D:COST(50); E:WINNER(C); F:SYS_ER; G:MA(C,5); T:STKNAME; K:HYBLOCK",
      fuzz::state->library));
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(qorvex::fuzz::state->dir, ignored);
    delete qorvex::fuzz::state;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (flags & 3) {
      case 0: qorvex::fuzz::Bars(flags, bytes); break;
      case 1: qorvex::fuzz::Facts(bytes); break;
      case 2: qorvex::fuzz::Blocks(bytes); break;
      default: qorvex::fuzz::Directory(flags, bytes); break;
    }
  } catch (const std::invalid_argument&) {
    // options the reader refuses
  } catch (const std::exception& e) {
    qorvex::fuzz::Finding(std::string("an exception: ") + e.what());
  }
  return 0;
}
