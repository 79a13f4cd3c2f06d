// qorvex screen end to end: the same output for any --jobs, rows equal to `qorvex eval` of each
// instrument, malformed instruments reported and counted, and the exit status.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "datafiles/market_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_runner.h"

namespace qorvex::test {
namespace {

// Runs the command-line tool with an argument list and checks the status, stdout and stderr it
// hands back. Expected values come from a second run of the tool, with other jobs or as `eval`, or
// are spelled out from files the test has just written. Tests that need broken files copy the
// sample into a temporary directory and write there, so the bundled sample stays as it is. Tests
// that pass no --data still expect its nine instruments, so adding one to the sample changes the
// counts throughout.
const std::string kSample = datafiles::SampleDirectory().string();
// The registry (WINNER), an index (INDEXC) and texts (STKNAME, STRCAT of HYBLOCK).
constexpr const char* kFormula =
    "MA5:MA(C,5); I:INDEXC; W:WINNER(C); N:STKNAME; B:STRCAT(HYBLOCK,'/'); C>MA5";

TEST(ScreenCommand, AnyJobsPrintTheSameBytes) {
  for (const char* format : {"table", "csv", "json"}) {
    SCOPED_TRACE(format);
    const Outcome one = Tool({"screen", "--all", "--format", format, "--jobs", "1", kFormula});
    ASSERT_EQ(one.status, 0) << one.err;
    const Outcome eight = Tool({"screen", "--all", "--format", format, "--jobs", "8", kFormula});
    EXPECT_EQ(one.out, eight.out);
    // The messages are compared as well as the rows, so neither may depend on which thread
    // finishes first.
    EXPECT_EQ(one.err, eight.err);
  }
}

// Every row is the last bar of `qorvex eval` on that instrument, field for field.
TEST(ScreenCommand, RowsAreEachInstrumentsEval) {
  const Outcome screened = Tool({"screen", "--all", "--format", "csv", "--data", kSample, kFormula});
  ASSERT_EQ(screened.status, 0) << screened.err;
  const auto rows = Lines(screened.out);
  // The header and nine instruments.
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], "code,name,date,MA5,I,W,N,B,selected");
  size_t selected = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto fields = Split(rows[r], ',');
    ASSERT_EQ(fields.size(), 9u) << rows[r];
    // Adds one for each row whose last field is 1; the total is checked against the summary and
    // the run without --all.
    selected += fields[8] == "1";
    SCOPED_TRACE(fields[0]);
    const Outcome eval = Tool({"eval", "--data", kSample, "--code", fields[0], "--format", "csv", kFormula});
    ASSERT_EQ(eval.status, 0) << eval.err;
    // The last line eval prints is the last bar: the date, the five named lines, then the
    // selecting line, seven fields in all.
    const auto evalFields = Split(Lines(eval.out).back(), ',');
    ASSERT_EQ(evalFields.size(), 7u);
    EXPECT_EQ(fields[2], evalFields[0]);  // the date
    // The screen row has code and name ahead of the date, so its values sit two places further on:
    // c=1 compares fields[3], MA5, with evalFields[1], and c=5 compares fields[7], B, with
    // evalFields[5].
    for (size_t c = 1; c <= 5; ++c) EXPECT_EQ(fields[2 + c], evalFields[c]);
    EXPECT_EQ(fields[8], evalFields[6] == "1" ? "1" : "0");
    EXPECT_EQ(fields[1], fields[6]) << "the name column is the instrument's STKNAME";
  }
  // Some but not all must be selected, or the run without --all below would not show that rows are
  // filtered.
  EXPECT_GT(selected, 0u);
  EXPECT_LT(selected, 9u);
  EXPECT_EQ(screened.err,
            "qorvex: 9 instruments screened, " + std::to_string(selected) + " selected, 0 failed\n");
  // Without --all only the selected ones, without the selecting line.
  const auto chosen = Lines(Tool({"screen", "--format", "csv", kFormula}).out);
  ASSERT_EQ(chosen.size(), selected + 1);
  EXPECT_EQ(chosen[0], "code,name,date,MA5,I,W,N,B");
}

TEST(ScreenCommand, MalformedInstrumentsAreReportedAndTheRunGoesOn) {
  TempDir dir;
  std::filesystem::copy(datafiles::SampleDirectory(), dir.path,
                        std::filesystem::copy_options::recursive);
  // The x is the 18th character of the file's second line, hence the 2:18 in the message.
  const auto bad = dir.Write("0.000002.day.csv", "date,open,high,low,close\n2024-01-02,1,2,1,x\n");
  // The facts say market 0 while the file name says market 1. The bars written next are well
  // formed, so this instrument fails through its facts alone.
  const auto facts = dir.Write("1.600001.json", R"({"code": "600001", "market": 0})");
  dir.Write("1.600001.day.csv", "date,open,high,low,close\n2024-01-02,1,2,1,1\n");
  const Outcome run = Tool({"screen", "--data", dir.path.string(), "--format", "json", "C>0"});
  // One failed instrument is enough for status 1, even though the other nine are screened and
  // printed.
  EXPECT_EQ(run.status, 1);
  const auto err = Lines(run.err);
  ASSERT_EQ(err.size(), 3u) << run.err;
  EXPECT_EQ(err[0], "qorvex: " + bad.string() + ":2:18: expected a number for close, found 'x'");
  EXPECT_EQ(err[1], "qorvex: " + facts.string() +
                        ": expected the facts of market 1 code 600001 as the file name says, found "
                        "market 0 code 600001");
  EXPECT_EQ(err[2], "qorvex: 11 instruments screened, 9 selected, 2 failed");
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["rows"].size(), 9u);
  EXPECT_EQ(json["failed"], 2);
  EXPECT_EQ(json["columns"][0]["name"], "C>0");
  // 0.000002 sorts first but failed, so without --all the first row is the next instrument,
  // 000651.
  EXPECT_EQ(json["rows"][0]["code"], "000651");
  // With --all the failed ones are rows too, with their error and no values.
  const auto all = nlohmann::json::parse(
      Tool({"screen", "--all", "--data", dir.path.string(), "--format", "json", "C>0"}).out);
  ASSERT_EQ(all["rows"].size(), 11u);
  EXPECT_EQ(all["rows"][0]["id"], "0.000002");
  EXPECT_EQ(all["rows"][0]["error"], bad.string() + ":2:18: expected a number for close, found 'x'");
  EXPECT_EQ(all["rows"][0]["values"], nlohmann::json::array());
  EXPECT_EQ(all["rows"][1]["values"], nlohmann::json::array({1}));
  // The exit status is documented.
  EXPECT_NE(Tool({"screen", "--help"}).out.find("1 when some could not be"), std::string::npos);
}

// A vendor file with a bad row fails its instrument unless the user asks to leave such rows out;
// then what was left out is listed by instrument on stderr and in the JSON row, never dropped
// silently.
TEST(ScreenCommand, SkipBadRowsScreensAndListsWhatItLeftOut) {
  TempDir dir;
  std::filesystem::copy(datafiles::SampleDirectory(), dir.path,
                        std::filesystem::copy_options::recursive);
  // Takes the place of the sample's own bars for 0.300750, so the count stays at nine. Only the
  // middle row is bad, its low of 12 being above its high of 11; the last close, 11.5, still
  // passes C>10.
  const auto bars = dir.Write("0.300750.day.csv",
                              "date,open,high,low,close\n"
                              "2024-01-02,10,11,9,10.5\n"
                              "2024-01-03,10,11,12,10.5\n"
                              "2024-01-04,10,12,9,11.5\n");
  const std::string fault = bars.string() + ":3:18: ";
  const std::string lowAboveHigh = "expected a low no higher than the high (11), found 12";
  const std::vector<std::string> screen = {"screen", "--data", dir.path.string(), "--all",
                                           "--format", "json", "C>10"};

  const Outcome strict = Tool(screen);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(Lines(strict.err)[0], "qorvex: " + fault + lowAboveHigh) << strict.err;

  auto skipping = screen;
  // Goes in right after the subcommand, which leaves the formula as the last argument.
  skipping.insert(skipping.begin() + 1, "--skip-bad-rows");
  const Outcome run = Tool(skipping);
  ASSERT_EQ(run.status, 0) << run.err;
  // Leaving rows out is not a failure: the status is 0 and the summary counts 0 failed, with the
  // notes printed ahead of it.
  EXPECT_EQ(run.err, "qorvex: 0.300750: " + fault + "left out: " + lowAboveHigh + "\n" +
                         "qorvex: 0.300750: " + bars.string() + ": 1 bad row left out\n" +
                         "qorvex: 9 instruments screened, 8 selected, 0 failed\n");
  const auto json = nlohmann::json::parse(run.out);
  const auto& row = json["rows"][1];
  ASSERT_EQ(row["id"], "0.300750");
  EXPECT_EQ(row["date"], "2024-01-04");
  EXPECT_EQ(row["values"], nlohmann::json::array({1}));
  EXPECT_EQ(row["notes"], nlohmann::json::array({fault + "left out: " + lowAboveHigh,
                                                 bars.string() + ": 1 bad row left out"}));
  // An instrument with nothing left out has no notes key at all, rather than an empty array.
  EXPECT_FALSE(json["rows"][0].contains("notes"));

  for (const char* jobs : {"1", "8"}) {
    auto threaded = skipping;
    // Inserted before the last element so that the formula stays last.
    threaded.insert(threaded.end() - 1, {"--jobs", jobs});
    const Outcome again = Tool(threaded);
    EXPECT_EQ(again.out, run.out) << jobs;
    EXPECT_EQ(again.err, run.err) << jobs;
  }
}

TEST(ScreenCommand, AtADateBeforeAnInstrumentsFirstBar) {
  const Outcome run = Tool({"screen", "--all", "--at", "2000-01-04", "C>0"});
  // Having no bar yet is not an error: the instrument keeps its row, with a dash for the date, and
  // is not selected.
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "code      name          date  selected");
  EXPECT_EQ(lines[1], "0.000651  示例电器      -     no");
  // The date is given here without dashes and printed with them.
  const Outcome csv = Tool({"screen", "--all", "--at", "20241231", "--format", "csv", "C>0"});
  EXPECT_EQ(Lines(csv.out)[1], "0.000651,示例电器,2024-12-31,1");
}

// The progress bar goes to a terminal's stderr only, and --quiet silences it; the closing
// summary is shown either way.
TEST(ScreenCommand, ProgressShowsOnATerminalOnly) {
  const std::vector<std::string> run = {"screen", "--jobs", "2", "--progress-after", "0", "C>0"};
  const Outcome captured = Tool(run);
  ASSERT_EQ(captured.status, 0) << captured.err;
  EXPECT_EQ(captured.err, "qorvex: 9 instruments screened, 9 selected, 0 failed\n");
  const std::string shown = ToolStderrOnTerminal(run);
  // One of nine is 11.1 percent, shown as 11.
  EXPECT_NE(shown.find("\rqorvex: screening instrument 1 of 9 (11%)"), std::string::npos) << shown;
  // The carriage return and the erase-to-end-of-line sequence clear the bar, so the summary starts
  // on a clean line.
  EXPECT_NE(shown.find("\r\033[Kqorvex: 9 instruments screened"), std::string::npos) << shown;
  auto quiet = run;
  quiet.push_back("--quiet");
  // The bar says "screening" and the summary "screened", so this search finds the bar alone.
  EXPECT_EQ(ToolStderrOnTerminal(quiet).find("screening"), std::string::npos);
}

TEST(ScreenCommand, ErrorsStopTheRunWithStatus1) {
  // Each case pairs the arguments with the start of the expected error; an empty message marks a
  // run that must succeed.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"screen", "MAA(C,5)>0"}, "qorvex: formula:1:1: unknown function MAA"},
      {{"screen", "N:STKNAME"}, "qorvex: the formula's last line selects the instruments"},
      {{"screen", "--at", "2024-13-01", "C>0"}, "qorvex: expected a date (YYYY-MM-DD or YYYYMMDD), found '2024-13-01'"},
      {{"screen", "--data", "/nonexistent", "C>0"}, "qorvex: /nonexistent: expected a data directory"},
      {{"screen", "--period", "5min", "--data", kSample, "--set", "N=2", "C>N"}, ""},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.back());
    const Outcome run = Tool(args);
    if (message.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // lets more text follow.
    EXPECT_EQ(run.err.rfind(message, 0), 0u) << run.err;
    // A run stopped by an error prints nothing to stdout, not even a header.
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace qorvex::test
