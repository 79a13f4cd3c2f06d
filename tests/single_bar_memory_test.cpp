// The host keeps nothing per request: evaluating bar by bar, which makes a request per bar for
// every bar so far, needs no more memory than one whole-series evaluation. Measured on the built
// tool as the peak resident size of the child process.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <string>

#include "tests/support/tool_runner.h"

namespace qorvex::test {
namespace {

constexpr int kBars = 4000;

// Daily bars of a slow walk, one share-capital record, and relative-strength averages, so that
// WINNER and RPSMA ask the host on every bar with areas and extra data as long as the bars.
void WriteInstrument(fs::path& bars, fs::path& facts) {
  std::string csv = "date,open,high,low,close,volume,amount\n";
  std::string averages;
  double close = 20;
  for (int i = 0; i < kBars; ++i) {
    const int year = 2000 + i / 300, day = i % 300;
    const std::string date = fmt::format("{:04}-{:02}-{:02}", year, 1 + day / 25, 1 + day % 25);
    const double open = close;
    close = open * (1 + 0.01 * ((i * 7919 % 13) - 6) / 6.0);
    csv += fmt::format("{},{},{},{},{},{},{}\n", date, open, std::max(open, close) * 1.01,
                       std::min(open, close) * 0.99, close, 1e5 + i, 1e6 + i);
    averages += fmt::format("{}{{\"date\": \"{}\", \"value\": {}}}", i ? "," : "", date, i % 100);
  }
  bars = Write("memory.csv", csv);
  facts = Write("memory.json", R"({"code": "600000", "market": 1, "shareCapital": [{"date": "2000-01-01", "totalShares": 1e9, "floatShares": 5e8}], "rpsAverage": [)" + averages + "]}");
}

long PeakKilobytes(const std::vector<std::string>& args) {
  rusage usage{};
  const fs::path out = Scratch() / "memory.out";
  const int status = Spawn(args, out.c_str(), (Scratch() / "memory.err").c_str(), &usage);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(Scratch() / "memory.err");
  EXPECT_GT(fs::file_size(out), static_cast<uintmax_t>(kBars * 4)) << "the run printed its bars";
  return usage.ru_maxrss;
}

TEST(SingleBarMemory, StaysWithinTwiceTheWholeSeriesRun) {
  // Under AddressSanitizer freed blocks wait in a quarantine, which would count as growth.
  const char* given = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(given != nullptr ? given : "") + ":quarantine_size_mb=0").c_str(), 1);
  fs::path bars, facts;
  WriteInstrument(bars, facts);
  for (const char* formula : {"W:WINNER(C)", "R:RPSMA(5)"}) {
    SCOPED_TRACE(formula);
    const std::vector<std::string> run = {"eval",   "--bars",   bars.string(), "--instrument",
                                          facts.string(), "--format", "csv",         formula};
    const long whole = PeakKilobytes(run);
    auto single = run;
    single.insert(single.begin() + 1, "--single-bar");
    const long bySingleBar = PeakKilobytes(single);
    EXPECT_LE(bySingleBar, 2 * whole) << "whole series " << whole << " kB, single bar "
                                      << bySingleBar << " kB";
  }
}

}  // namespace
}  // namespace qorvex::test
