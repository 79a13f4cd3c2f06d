// Hostile inputs through the built tool: each run ends within 2 s and 300 MB, as measured on the
// child by this test, with a result or a message naming where the input went wrong; and the
// exit status says which kind of fault it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "tests/support/tool_runner.h"

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using test::Scratch;
using test::Slurp;

std::string Write(const std::string& name, const std::string& content) { return test::Write(name, content).string(); }

struct Measured {
  int status = -1;  // the exit status; -1 when a signal ended the tool
  std::string out, err;
  double wallSeconds = 0, cpuSeconds = 0, peakMegabytes = 0;
};

// Runs the built tool with its resources measured by wait4. Its peak counts the pages this
// process has when it forks, a few megabytes: the bounds are checked with them. A hang is ended
// after 20 s so that the case fails instead of the suite stalling; the address space is capped
// at 2 GB so that a regression fails the case instead of taking the machine (not under the
// sanitizers, whose shadow memory needs far more address space).
Measured Measure(const std::vector<std::string>& args) {
  const std::string out = (Scratch() / "stdout").string(), err = (Scratch() / "stderr").string();
  std::vector<std::string> argv = {QORVEX_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
#ifndef QORVEX_SANITIZED
    const rlimit space{rlim_t{2} << 30, rlim_t{2} << 30};
    setrlimit(RLIMIT_AS, &space);
#endif
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  Measured run;
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  bool killed = false;
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (!killed && std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
      kill(pid, SIGKILL);
      killed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

// A case: the tool's arguments, the status it must exit with, and texts its stderr must hold
// (or, with status 0, its stdout).
struct Case {
  std::string name;
  std::vector<std::string> args;
  int status = 1;
  std::vector<std::string> shown;
};

void ExpectBounded(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Measured run = Measure(c.args);
    std::printf("  %-48s %5.2f s, %5.2f s of CPU, %6.1f MB\n", c.name.c_str(), run.wallSeconds, run.cpuSeconds,
                run.peakMegabytes);
    EXPECT_EQ(run.status, c.status) << run.err.substr(0, 2000);
    for (const std::string& text : c.shown) {
      const std::string& where = c.status == 0 ? run.out : run.err;
      EXPECT_NE(where.find(text), std::string::npos) << text << "\nin:\n" << where.substr(0, 2000);
    }
#ifndef QORVEX_SANITIZED
    // The work is bounded by processor time; the clock only guards against a hang, since a
    // machine busy with other tests may keep a quick child waiting.
    EXPECT_LE(run.cpuSeconds, 2.0);
    EXPECT_LE(run.wallSeconds, 10.0);
    EXPECT_LE(run.peakMegabytes, 300.0);
#endif
  }
}

// Daily bars from 1990 on, one a calendar day.
std::string Bars(int count) {
  std::string text = "date,open,high,low,close,volume\n";
  for (int i = 0; i < count; ++i) {
    const int y = 1990 + i / 336, m = 1 + i / 28 % 12, d = 1 + i % 28;
    char line[96];
    std::snprintf(line, sizeof line, "%04d-%02d-%02d,%d,%d,%d,%d,1000\n", y, m, d, 10 + i % 7, 12 + i % 7,
                  9 + i % 7, 11 + i % 7);
    text += line;
  }
  return text;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Numbered statements: piece(i) for i in [0, count).
template <typename Piece>
std::string Numbered(size_t count, Piece piece) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece(std::to_string(i));
  return text;
}

// S0:=C; S1:=S0+0; ... Sn: a distinct number and an operator a statement.
std::string Chain(size_t n) {
  std::string text = "S0:=C;";
  for (size_t i = 0; i < n; ++i) text += "S" + std::to_string(i + 1) + ":=S" + std::to_string(i) + "+" + std::to_string(i) + ";";
  return text + "S" + std::to_string(n);
}

const std::string kFacts = R"({"code": "300750", "market": 0, )";

// Dated share-capital records, as many as fit in `bytes`.
std::string ShareCapital(size_t bytes) {
  std::string text = kFacts + R"("shareCapital": [)";
  for (size_t i = 0;; ++i) {
    char record[96];
    std::snprintf(record, sizeof record, R"(%s{"date": "%04zu-%02zu-%02zu", "totalShares": 1e9, "floatShares": 8e8})",
                  i == 0 ? "" : ",", 1000 + i / 336, 1 + i / 28 % 12, 1 + i % 28);
    if (text.size() + std::strlen(record) + 2 > bytes) break;
    text += record;
  }
  return text + "]}";
}

// A data directory: the bundled sample with a blocks.json of the test's making.
std::string SampleWithBlocks(const std::string& name, const std::string& blocks) {
  const fs::path dir = Scratch() / name;
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(datafiles::SampleDirectory())) {
    fs::copy_file(entry.path(), dir / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  std::ofstream(dir / "blocks.json", std::ios::binary) << blocks;
  return dir.string();
}

TEST(InputBounds, NestedAndLongJsonIsReadInLinearMemory) {
  const std::string bars = Write("bars.csv", Bars(100));
  const std::string deep = Write("deep.json", std::string(30000, '[') + std::string(30000, ']'));
  const std::string deeper = Write("deeper.json", std::string(100000, '[') + std::string(100000, ']'));
  std::string nested = Repeat(R"({"a":)", 36000) + "1" + std::string(36000, '}');
  const std::string data = SampleWithBlocks("nested", nested);
  const std::string bigBlocks = SampleWithBlocks("big", "{" + Repeat(R"("b": 1,)", 1500000) + R"("b": 1})");
  // Up to the cap: records of a few values, or one-digit numbers, the densest values there are.
  const std::string flat = Write("flat.json", ShareCapital(datafiles::kMaxJsonFileBytes));
  const std::string concepts = kFacts + R"("concepts": [)";
  const std::string digits =
      Write("digits.json", concepts + Repeat("0,", datafiles::kMaxJsonFileBytes / 2 - 100) + "0]}");
  const std::string huge = Write("huge.json", ShareCapital(60 << 20));  // as found: a million records
  ExpectBounded({
      {"30,000 nested arrays", {"eval", "--bars", bars, "--instrument", deep, "C"}, 1,
       {deep + ":1:65: expected arrays and objects nested at most 64 levels deep"}},
      {"100,000 nested arrays", {"eval", "--bars", bars, "--instrument", deeper, "C"}, 1,
       {deeper + ":1:65: expected arrays and objects nested at most 64 levels deep"}},
      {"a blocks.json of 36,000 nested objects", {"eval", "--data", data, "--code", "300750", "C"}, 1,
       {"blocks.json:1:321: expected arrays and objects nested at most 64 levels deep"}},
      {"share capital up to the size cap", {"eval", "--bars", bars, "--instrument", flat, "--last", "1", "C"}, 0,
       {"1990-04-16"}},
      {"one-digit numbers up to the size cap", {"eval", "--bars", bars, "--instrument", digits, "C"}, 1,
       {digits + ":1:" + std::to_string(concepts.size() + 1) + ": expected a text for 'concepts' element 1"}},
      {"a blocks.json over the size cap", {"eval", "--data", bigBlocks, "--code", "300750", "C"}, 1,
       {"blocks.json: expected a file of at most 8388608 bytes, found "}},
      {"a million records", {"eval", "--bars", bars, "--instrument", huge, "C"}, 1,
       {huge + ": expected a file of at most 8388608 bytes, found "}},
  });
}

TEST(InputBounds, ManyNumbersAndParametersCompileInLinearTime) {
  // As found: 40,000 distinct numbers and 40,000 parameters, now over the formula size limit
  // (and, at 0.6 MB, read from files: an argument is at most 128 KiB).
  const std::string numbers = Numbered(40000, [](const std::string& i) { return "A" + i + ":=C+" + i + ";"; }) + "C";
  const std::string parameters = Numbered(40000, [](const std::string& i) { return "A" + i + ":=" + i + ";"; }) + "C";
  // Inside the limits: a chain of 1,000 distinct numbers, and as many parameters as fit.
  const std::string chain = Chain(1000);
  std::string fitting;
  for (size_t i = 0; fitting.size() < formula::kMaxFormulaBytes - 20; ++i) {
    fitting += "P" + std::to_string(i) + ":=" + std::to_string(i) + ";";
  }
  fitting += "C";
  ExpectBounded({
      {"40,000 distinct numbers", {"eval", "--file", Write("numbers.txt", numbers)}, 1,
       {"numbers.txt: expected a formula of at most 65536 bytes, found " + std::to_string(numbers.size())}},
      {"40,000 parameters", {"eval", "--file", Write("parameters.txt", parameters)}, 1,
       {"parameters.txt: expected a formula of at most 65536 bytes, found " + std::to_string(parameters.size())}},
      {"1,000 distinct numbers", {"eval", "--last", "1", chain}, 0, {"S1000"}},
      {"parameters up to the size limit", {"eval", "--no-warnings", "--last", "1", fitting}, 0, {"C"}},
  });
}

TEST(InputBounds, FormulaSizeOutputLinesAndSeriesAreLimited) {
  const std::string bars = Write("bars10k.csv", Bars(10000));
  // At the limits on 10,000 bars: 256 output lines, and 2,047 series in single-bar mode, where
  // every series keeps its own area.
  const std::string lines = Numbered(256, [](const std::string& i) { return "L" + i + ":C+" + i + ";"; });
  const std::string series = Chain(1023);
  const std::string mega = Write("mega.txt", Repeat("C;", 512 * 1024));
  ExpectBounded({
      {"C; 40,000 times", {"eval", "--last", "1", Repeat("C;", 40000)}, 1,
       {"formula:1:65537: a formula is at most 65536 bytes long; this one is 80000"}},
      {"C; 140,000 times", {"eval", "--last", "1", "--file", Write("c.txt", Repeat("C;", 140000))}, 1,
       {"c.txt: expected a formula of at most 65536 bytes, found 280000"}},
      {"a formula of 1 MB", {"eval", "--last", "1", "--file", mega}, 1, {"mega.txt: expected a formula of at most 65536 bytes, found 1048576"}},
      {"257 output lines", {"eval", "--last", "1", lines + "C"}, 1,
       {"formula:1:" + std::to_string(lines.size() + 1) + ": a formula has at most 256 output lines"}},
      {"256 output lines on 10,000 bars", {"eval", "--bars", bars, "--last", "1", lines}, 0, {"L255"}},
      {"2,047 series bar by bar on 10,000 bars", {"eval", "--bars", bars, "--single-bar", "--last", "1", series}, 0,
       {"S1023"}},
      {"2,047 series on 10,000 bars", {"eval", "--bars", bars, "--last", "1", series}, 0, {"S1023"}},
  });
}

TEST(InputBounds, FormulaFilesAreRegularFilesUnderTheSizeLimit) {
  const std::string fifo = (Scratch() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Indicator files are formula files too.
  const fs::path folder = Scratch() / "indicators";
  fs::create_directories(folder);
  ASSERT_EQ(mkfifo((folder / "STALL.formula").c_str(), 0600), 0);
  const std::string big = Write("big.txt", std::string(formula::kMaxFormulaBytes + 1, ' ') + "C");
  const std::string good = Write("good.txt", "\xEF\xBB\xBF" + std::string(formula::kMaxFormulaBytes - 1, ' ') + "C");
  ExpectBounded({
      {"a FIFO without a writer", {"eval", "--file", fifo}, 1, {fifo + ": expected a regular file holding the formula"}},
      {"/dev/zero", {"eval", "--file", "/dev/zero"}, 1, {"/dev/zero: expected a regular file holding the formula"}},
      {"a directory", {"eval", "--file", Scratch().string()}, 1, {"expected a regular file holding the formula"}},
      {"a missing file", {"eval", "--file", (Scratch() / "none.txt").string()}, 1, {"none.txt: cannot open the formula file"}},
      {"a file over the limit", {"eval", "--file", big}, 1,
       {big + ": expected a formula of at most 65536 bytes, found 65538"}},
      {"a byte-order mark and a formula at the limit", {"eval", "--last", "1", "--file", good}, 0, {"C"}},
      {"an indicator file that is a FIFO", {"eval", "@STALL", "--formulas", folder.string()}, 1,
       {"STALL.formula: expected a regular file holding the formula"}},
      {"listing a folder holding it", {"indicators", "--formulas", folder.string()}, 1,
       {"STALL.formula: expected a regular file holding the formula"}},
  });
}

TEST(InputBounds, LongUnknownNamesGetNoSuggestions) {
  const std::string name(60000, 'X');
  const std::string variable = std::string(30000, 'Y') + ":=C; " + std::string(30000, 'Y') + "Z";
  const std::string at = std::to_string(variable.find("; ") + 3);
  ExpectBounded({
      {"an unknown name of 60,000 bytes", {"eval", name}, 1, {"formula:1:1: unknown name XXXX"}},
      {"near a variable of 30,000 bytes", {"eval", variable}, 1, {"formula:1:" + at + ": unknown name YYYY"}},
  });
  // Neither message lists suggestions.
  EXPECT_EQ(Measure({"eval", name}).err.find("nearest"), std::string::npos);
}

// 0 for success and --help, 1 for a fault in a formula or data, 2 for the command line.
TEST(InputBounds, ExitStatusesTellUsageFromDataAndFormulaFaults) {
  const std::string bad = Write("bad.csv", "date,open,high,low,close\n2024-01-02,1,2,0.5,x\n");
  ExpectBounded({
      {"help", {"eval", "--help"}, 0, {"A formula that starts with '-' goes after the options and '--'", "Limits:"}},
      {"the tool's help", {"--help"}, 0, {"Exit status: 0 on success, 1 for a fault in a formula or a data file, 2"}},
      {"a formula after --", {"eval", "--last", "1", "--", "-C"}, 0, {"-C"}},
      {"a formula that starts with '-'", {"eval", "-C"}, 2,
       {"The following argument was not expected: -C", "goes after the options and '--'"}},
      {"an unknown option", {"eval", "--bogus", "C"}, 2, {"--bogus"}},
      {"no formula", {"eval"}, 2, {"FORMULA or --file"}},
      {"no command", {}, 2, {"A subcommand is required"}},
      {"a bad --format", {"eval", "--format", "xml", "C"}, 2, {"xml"}},
      {"--last without a number", {"eval", "--last", "x", "C"}, 2, {"--last"}},
      {"a malformed --set", {"eval", "--set", "N", "MA(C,N)"}, 2, {"--set N: expected NAME=NUMBER"}},
      {"options that do not go together", {"eval", "--instrument", bad, "C"}, 2, {"--instrument goes with --bars"}},
      {"a formula error", {"eval", "MA(C)"}, 1, {"formula:1:1: wrong number of arguments"}},
      {"a data error", {"eval", "--bars", bad, "C"}, 1, {bad + ":2:"}},
  });
}

// Warnings go to stderr with the caret, leave the result as it is, and --no-warnings hides them.
TEST(InputBounds, WarningsArePrintedWithTheirCaret) {
  const std::string formula = "A:=C; B:REF(C,2147483648)";
  const Measured warned = Measure({"eval", "--format", "csv", formula});
  const Measured quiet = Measure({"eval", "--format", "csv", "--no-warnings", formula});
  ASSERT_EQ(warned.status, 0) << warned.err;
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(warned.err,
            "qorvex: formula:1:1: warning: variable A is defined and never used\n  " + formula + "\n  ^\n"
            "qorvex: formula:1:15: warning: period 2147483648 of REF is beyond ±2^31: the library reduces it "
            "modulo 2^32 or caps it\n  " + formula + "\n                ^~~~~~~~~~\n");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(warned.out, quiet.out);
  EXPECT_EQ(warned.out, Measure({"eval", "--format", "csv", "--no-warnings", "B:REF(C,0)"}).out);
  // Past twenty, a count.
  const std::string many = Numbered(25, [](const std::string& i) { return "V" + i + ":=C;"; }) + "C";
  const Measured crowded = Measure({"eval", "--last", "1", many});
  EXPECT_NE(crowded.err.find("qorvex: 5 more warnings (--no-warnings hides them)\n"), std::string::npos) << crowded.err;
}

}  // namespace
}  // namespace qorvex
