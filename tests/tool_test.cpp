// The built qorvex tool end to end: formulas on the bundled sample and on files the test writes,
// checked against values computed here; every malformed input gets its message, never a crash.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "datafiles/market_files.h"
#include "functions/datetime/calendar.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace qorvex::test;

// The bundled default instrument's daily bars, read with the data reader.
std::vector<qorvex::BarRecord> SampleBars() {
  // Directory order is unspecified, so the match must single out one file. The dots on both sides
  // of the code keep a longer code that merely contains it from matching, and ".day." passes over
  // the instrument's 5-minute file.
  for (const auto& entry : fs::directory_iterator(qorvex::datafiles::SampleDirectory())) {
    const std::string name = entry.path().filename().string();
    if (name.find(std::string(".") + std::string(qorvex::datafiles::DefaultSampleCode()) + ".day.") !=
        std::string::npos) {
      return qorvex::datafiles::ReadBars(entry.path(), qorvex::kPeriodDay);
    }
  }
  // No match gives an empty vector rather than an error, so callers assert on the size before they
  // index or compare.
  return {};
}

// Formats a bar's date the way the tool prints it, so the two can be compared as text. DateOf
// yields the date as one decimal number: 20240304 / 10000 is 2024, 20240304 / 100 % 100 is 3, and
// 20240304 % 100 is 4, giving "2024-03-04".
std::string Date(int64_t dateTime) {
  const int64_t d = qorvex::DateOf(dateTime);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(d / 10000),
                static_cast<int>(d / 100 % 100), static_cast<int>(d % 100));
  return text;
}

TEST(Tool, EvalOnTheSampleMatchesADirectAverageOfItsCloses) {
  const auto bars = SampleBars();
  // An assertion that stops the test here: with no sample found, the loop below would run zero
  // times and prove nothing.
  ASSERT_GT(bars.size(), 100u);
  const Outcome run = Tool({"eval", "MA(C,5)", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  // One header line plus one line per bar. Bars too early for the average still get a line, which
  // is what lets line i + 1 be paired with bar i.
  ASSERT_EQ(lines.size(), bars.size() + 1);
  // The unnamed line takes its formula text as column name, and the comma inside it forces CSV
  // quotes. Split is therefore used on the data lines only, where a comma can only separate
  // fields.
  EXPECT_EQ(lines[0], "date,\"MA(C,5)\"");
  for (size_t i = 0; i < bars.size(); ++i) {
    const auto fields = Split(lines[i + 1], ',');
    ASSERT_EQ(fields.size(), 2u) << lines[i + 1];
    EXPECT_EQ(fields[0], Date(bars[i].dateTime));
    // Five closes are first available at index 4, so bars 0 to 3 have no average. Leaving the loop
    // early for them also keeps the unsigned i - 4 below from wrapping around.
    if (i < 4) {
      EXPECT_EQ(fields[1], "") << "bar " << i;  // invalid bars are empty fields
      continue;
    }
    double sum = 0;
    // The window is the bar itself and the four before it: for i = 4 it adds closes 0 to 4.
    for (size_t j = i - 4; j <= i; ++j) sum += bars[j].close;
    // The tolerance scales with the sum, so it means the same relative precision for a cheap and
    // an expensive instrument.
    EXPECT_NEAR(std::stod(fields[1]), sum / 5, 1e-9 * sum) << "bar " << i;
  }
}

TEST(Tool, SingleBarModeGivesTheWholeSeriesResultOnTheSample) {
  // Past the longest warm-up, where these functions agree in both modes.
  const std::string formula =
      "MA(C,5); EMA(C,12); SMA(C,9,1); HHV(H,20); LLV(L,20); REF(C,3); COUNT(C>O,10); "
      "CROSS(MA(C,5),MA(C,10)); DIF:EMA(C,12)-EMA(C,26); DEA:EMA(DIF,9); DIF-DEA";
  // The two runs differ in --single-bar alone, so any difference in the output comes from the
  // evaluation mode.
  const Outcome whole = Tool({"eval", formula, "--format", "csv", "--last", "900"});
  const Outcome single = Tool({"eval", formula, "--format", "csv", "--last", "900", "--single-bar"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(single.status, 0) << single.err;
  const auto w = Lines(whole.out), s = Lines(single.out);
  // 900 bars and the header. This also proves that the sample is long enough for --last 900 to cut
  // something to full length.
  ASSERT_EQ(w.size(), 901u);
  ASSERT_EQ(s.size(), w.size());
  EXPECT_EQ(s[0], w[0]);
  // Equal within rounding: a single bar's window is summed afresh, the whole series runs a sum.
  for (size_t i = 1; i < w.size(); ++i) {
    const auto a = Split(s[i], ','), b = Split(w[i], ',');
    // The field counts must agree before the loop below uses one index for both rows.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a[0], b[0]);
    for (size_t j = 1; j < a.size(); ++j) {
      // An empty field means an invalid bar, which must not occur this far into the series; it
      // would also make std::stod throw.
      ASSERT_FALSE(b[j].empty()) << w[i];
      // The 1 + |value| factor makes the limit absolute near zero and relative for large values.
      // DIF-DEA can pass close to 0, where a purely relative limit would shrink to nothing; at a
      // value of 200 the limit is about 2e-7.
      ASSERT_NEAR(std::stod(a[j]), std::stod(b[j]), 1e-9 * (1 + std::fabs(std::stod(b[j]))))
          << "column " << j << " on " << b[0];
    }
  }
}

// Newest first, Chinese headers, a byte-order mark: the reader sorts them oldest first.
const char* kUserBars =
    "\xEF\xBB\xBF日期,开盘,最高,最低,收盘,成交量\n"
    "2024-03-08,13,15,12,14,900\n"
    "2024-03-07,12,16,11,15,800\n"
    "2024-03-06,11,12,10,11,700\n"
    "2024-03-05,10,13,9,12,600\n"
    "2024-03-04,9,11,8,10,500\n";

// Sorted by date the closes are 10, 12, 11, 15, 14, and the expected numbers in this test follow
// from that order. Averages taken in file order would differ, so the values check the sorting as
// well as the arithmetic.
TEST(Tool, EvalReadsTheUsersBarsFileAndPrintsEachFormat) {
  const std::string bars = Write("user.csv", kUserBars).string();
  // COLORRED after the comma is a drawing attribute of line A, and the quoted 'x' is an output
  // line of its own that holds a text instead of a series.
  const Outcome json = Tool({"eval", "--bars", bars, "A:MA(C,3),COLORRED; 'x'", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["dates"], nlohmann::json({"2024-03-04", "2024-03-05", "2024-03-06", "2024-03-07", "2024-03-08"}));
  const auto& a = j["lines"][0];
  EXPECT_EQ(a["name"], "A");
  EXPECT_EQ(a["attributes"], nlohmann::json({"COLORRED"}));
  // A three-bar average has no value on the first two bars. JSON shows these as null, where CSV
  // leaves the field empty and the table prints '-'.
  EXPECT_TRUE(a["values"][0].is_null());
  EXPECT_TRUE(a["values"][1].is_null());
  // (10 + 12 + 11) / 3 = 11, then (12 + 11 + 15) / 3 = 38 / 3, then (11 + 15 + 14) / 3 = 40 / 3.
  EXPECT_DOUBLE_EQ(a["values"][2].get<double>(), 11.0);
  EXPECT_DOUBLE_EQ(a["values"][3].get<double>(), 38.0 / 3);
  EXPECT_DOUBLE_EQ(a["values"][4].get<double>(), 40.0 / 3);
  EXPECT_EQ(j["lines"][1]["kind"], "text");
  EXPECT_EQ(j["lines"][1]["text"], "x");

  // A parameter with a default, replaced from outside; --last keeps the newest bars. The formula
  // after --set is not taken for another parameter.
  const Outcome set = Tool({"eval", "--bars", bars, "--set", "N=3", "N:=5; M:MA(C,N)", "--format", "csv",
                            "--last", "2"});
  ASSERT_EQ(set.status, 0) << set.err;
  // Both numbers prove that N became 3: with the default of 5, the bar of 2024-03-07 is only the
  // fourth and would be empty. They also show that --last trims what is printed, not what is
  // computed, since 12.666666666666666 needs the closes of 03-05 and 03-06. N:=5 adds no column
  // because := defines a name without output.
  EXPECT_EQ(Lines(set.out), (std::vector<std::string>{"date,M", "2024-03-07,12.666666666666666",
                                                      "2024-03-08,13.333333333333334"}));

  // The table: aligned columns, '-' for invalid bars, whole numbers without decimals.
  const Outcome table = Tool({"eval", "--bars", bars, "A:MA(C,3); LONGER_NAME:C/0; V"});
  // With no --format the tool prints the table. C/0 is invalid on every bar, so that column shows
  // '-' throughout, while its long name sets the column's width.
  ASSERT_EQ(table.status, 0) << table.err;
  const auto rows = Lines(table.out);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], "date             A  LONGER_NAME    V");
  EXPECT_EQ(rows[1], "2024-03-04       -            -  500");
  // 40 / 3 is cut to three decimals here, unlike the full precision of CSV and JSON.
  EXPECT_EQ(rows[5], "2024-03-08  13.333            -  900");

  // Bars with a time of day, dated as the data vendor writes them.
  const std::string intraday = Write("intraday.csv",
                                     "日期,时间,开盘,最高,最低,收盘,成交量\n"
                                     "2024-03-04,09:35,10,10.5,9.8,10.2,1000\n"
                                     "2024-03-04,09:40,10.2,10.6,10.1,10.4,1200\n").string();
  // The period has to be given: read as daily bars, two rows of one date are refused, as the
  // malformed-input test below expects.
  const Outcome minutes = Tool({"eval", "--bars", intraday, "--period", "5min", "C"});
  ASSERT_EQ(minutes.status, 0) << minutes.err;
  // The time joins the date in the first column, and the fractional closes are padded to three
  // decimals, so 10.2 prints as 10.200.
  EXPECT_EQ(Lines(minutes.out), (std::vector<std::string>{"date                   C",
                                                          "2024-03-04 09:35  10.200",
                                                          "2024-03-04 09:40  10.400"}));
}

// Progress goes to a terminal's stderr only, and --quiet silences it. The hidden
// --progress-after 0 shows it from the first report, as a run longer than a second would.
TEST(Tool, ProgressShowsOnATerminalOnly) {
  const std::vector<std::string> run = {"eval", "--single-bar", "--progress-after", "0", "MA(C,5)"};
  const Outcome captured = Tool(run);
  ASSERT_EQ(captured.status, 0) << captured.err;
  // Tool captures stderr instead of giving it a terminal, so even a progress threshold of 0 must
  // leave it empty.
  EXPECT_EQ(captured.err, "");
  // Asking for progress must not alter the results on stdout.
  EXPECT_EQ(captured.out, Tool({"eval", "--single-bar", "MA(C,5)"}).out);
  const std::string shown = ToolStderrOnTerminal(run);
  EXPECT_NE(shown.find("qorvex: evaluating bar "), std::string::npos) << shown;
  // These are four bytes: carriage return, escape, '[' and 'K'. The first goes back to the start
  // of the line and the other three erase it, so nothing of the progress text remains in front of
  // the shell prompt.
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");  // the line is cleared at the end
  auto quiet = run;
  quiet.push_back("--quiet");
  // The whole stream must be empty, so the clearing sequence may not be written either when
  // nothing was shown.
  EXPECT_EQ(ToolStderrOnTerminal(quiet), "");
}

TEST(Tool, FunctionsListsRowsAndShowsOneNamesSignaturesAndHelp) {
  // The lower-case name checks that the lookup ignores case.
  const Outcome ma = Tool({"functions", "ma"});
  ASSERT_EQ(ma.status, 0) << ma.err;
  EXPECT_NE(ma.out.find("MA(series, number) -> series"), std::string::npos) << ma.out;
  EXPECT_NE(ma.out.find("\n用法:\nMA(X,N)\n"), std::string::npos) << ma.out;
  EXPECT_EQ(ma.out.find('\r'), std::string::npos);
  const Outcome ln = Tool({"functions", "LN"});
  // LN stands in two categories with different meanings, so both rows must be listed, and each
  // needs a way to be addressed from a formula, such as LN#10.
  EXPECT_NE(ln.out.find("行情函数"), std::string::npos);
  EXPECT_NE(ln.out.find("内嵌函数"), std::string::npos);
  EXPECT_NE(ln.out.find("[row 10, 行情函数, signature 22, LN#10 in a formula]"), std::string::npos) << ln.out;
  EXPECT_EQ(ma.out.find(" in a formula]"), std::string::npos);  // a name of one row needs no number
  const Outcome drawing = Tool({"functions", "--category", "画图函数"});
  ASSERT_EQ(drawing.status, 0) << drawing.err;
  // The newline before the number is part of the match; without it "131 rows" would pass too. A
  // change to the function table that adds or removes rows has to update this count and the total
  // below.
  EXPECT_NE(drawing.out.find("\n31 rows\n"), std::string::npos) << drawing.out;
  const Outcome all = Tool({"functions"});
  EXPECT_NE(all.out.find("\n359 rows\n"), std::string::npos);
}

// Checks that each section's title is printed and that the run succeeds; the numbers in the
// sections are not compared.
TEST(Tool, DemoRunsEveryShowcaseOnTheSample) {
  const Outcome demo = Tool({"demo"});
  ASSERT_EQ(demo.status, 0) << demo.err;
  for (const char* title : {"Moving averages", "MACD from EMA", "KDJ from SMA, HHV and LLV",
                            "Bollinger bands", "CROSS signal", "ZIG and SAR", "COST and WINNER",
                            "INDEXC"}) {
    EXPECT_NE(demo.out.find(title), std::string::npos) << title;
  }
}

// Each malformed input: the tool exits with status 1 (2 for a fault of the command line itself)
// and one message naming where it failed.
TEST(Tool, EveryMalformedInputGetsItsMessage) {
  const std::string good = Write("good.csv", kUserBars).string();
  const std::string badNumber = Write("bad_number.csv", "date,open,high,low,close\n2024-01-02,1,2,0.5,x\n").string();
  const std::string noClose = Write("no_close.csv", "date,open,high,low\n2024-01-02,1,2,0.5\n").string();
  const std::string badDate = Write("bad_date.csv", "date,open,high,low,close\n2024-13-02,1,2,0.5,1\n").string();
  const std::string empty = Write("empty.csv", "").string();
  // Valid rows in themselves, but both fall on one date, which clashes with the default daily
  // period.
  const std::string intraday = Write("minutes.csv", "date,time,open,high,low,close\n2024-01-02,09:35,1,2,0.5,1\n"
                                                    "2024-01-02,09:40,1,2,0.5,1\n").string();
  const std::string badJson = Write("bad.json", "{\"code\": \"300750\", \"market\": 0,,}").string();
  // Well-formed JSON with a misspelled key: the tool has to name the unknown key instead of
  // ignoring it.
  const std::string wrongKey = Write("key.json", "{\"code\": \"300750\", \"market\": 0, \"nmae\": \"x\"}").string();
  const std::string formulaFile = Write("f.txt", "A:MA(C,5);\nB:HHV(H);\n").string();
  // 3000 nested parentheses must meet the parser's nesting limit and produce a message, rather
  // than use up the stack.
  const std::string deep = std::string(3000, '(') + "C" + std::string(3000, ')');
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> messages;  // each must appear on stderr
    // Status 1 is the default, for faults in formulas and data; the cases about the command line
    // itself override it with 2.
    int status = 1;
  };
  // Positions are line:column, counted from 1. In STRCAT(C,'x') the argument C is the 8th
  // character, and in A:(C+1 the missing ')' is reported at column 7, one past the end. The
  // formula read from a file is reported under the file's path and its own line number, with the
  // caret line indented to match.
  const Case cases[] = {
      {{"eval", "MAA(C,5)"},
       {"qorvex: formula:1:1: unknown function MAA; nearest registered names: MA, MAX, SMA\n  MAA(C,5)\n  ^~~\n"}},
      {{"eval", "MA(C)"}, {"formula:1:1: wrong number of arguments: MA takes 2, given 1", "  ^~~~~"}},
      {{"eval", "STRCAT(C,'x')"}, {"formula:1:8: argument 1 of STRCAT must be a text, not a series"}},
      {{"eval", "A:(C+1"}, {"formula:1:7: expected ')'"}},
      {{"eval", "--file", formulaFile}, {formulaFile + ":2:3: wrong number of arguments: HHV takes 2, given 1",
                                         "\n  B:HHV(H);\n    ^~~~~~\n"}},
      {{"eval", deep}, {"formula:1:", "nested more than"}},
      {{"eval", "--bars", badNumber, "C"}, {"qorvex: " + badNumber + ":2:"}},
      {{"eval", "--bars", noClose, "C"}, {"qorvex: " + noClose}},
      {{"eval", "--bars", badDate, "C"}, {"qorvex: " + badDate + ":2:"}},
      {{"eval", "--bars", empty, "C"}, {"qorvex: " + empty}},
      {{"eval", "--bars", intraday, "C"}, {"qorvex: " + intraday + ":3:1: expected one bar per date",
                                          "; bars with a time of day need an intraday period"}},
      {{"eval", "--bars", good, "--instrument", badJson, "C"}, {"qorvex: " + badJson + ":1:"}},
      {{"eval", "--bars", good, "--instrument", wrongKey, "C"}, {"qorvex: " + wrongKey, "nmae"}},
      {{"eval", "--bars", (Scratch() / "missing.csv").string(), "C"}, {"missing.csv"}},
      {{"eval", "--data", Scratch().string(), "C"}, {"--data needs --code"}, 2},
      {{"eval", "--instrument", badJson, "C"}, {"--instrument goes with --bars"}, 2},
      {{"eval", "--period", "fortnight", "C"}, {"qorvex: ", "fortnight"}, 2},
      {{"eval", "--code", "999999", "C"}, {"0.999999", "; the sample instruments are 0.000651, 0.300750, "}},
      {{"eval", "MA(C,N)", "--set", "N"}, {"--set N: expected NAME=NUMBER"}, 2},
      {{"eval", "MA(C,N)", "--set", "N=x"}, {"--set N=x: expected NAME=NUMBER"}, 2},
      {{"eval", "MA(C,5)", "--set", "N=3"}, {"parameter N is not used by the formula"}, 2},
      {{"eval", "A:=C"}, {"the formula has no output line"}},
      {{"functions", "MAA"}, {"no function named MAA; nearest: MA, MAX, SMA"}},
      {{"functions", "--category", "nothing"}, {"no category nothing"}},
  };
  for (const Case& c : cases) {
    const Outcome run = Tool(c.args);
    std::string shown;
    // Each argument is cut to 60 characters, because the nested formula alone is 6001 characters
    // long and would bury the failure message.
    for (const auto& a : c.args) shown += a.substr(0, 60) + " ";
    EXPECT_TRUE(run.exited) << shown;
    EXPECT_EQ(run.status, c.status) << shown << run.err;
    // A failed run must leave stdout empty, so that a script reading it never takes partial output
    // for a result.
    EXPECT_EQ(run.out, "") << shown;
    for (const auto& message : c.messages) {
      // Messages are matched as substrings, so a case may pin down only the part that matters.
      EXPECT_NE(run.err.find(message), std::string::npos) << shown << "\n" << run.err;
    }
  }
}

// The data options on files as vendors write them: the exact messages on stderr, the bars the
// formula then runs on on stdout.
TEST(Tool, DataOptionsReadVendorFilesAndSayWhatTheyDid) {
  const std::string head = "date,open,high,low,close,volume\n";
  // Three faults of different kinds around one good row: a close of 8.29 above the high of 8.28, a
  // volume that is no number, and a month 13. All must be reported in one run, not just the first.
  const std::string faulty = Write("faulty.csv", head + "2024-01-02,8.2,8.28,8.12,8.29,100\n"
                                                        "2024-01-03,8.2,8.3,8.1,8.2,NA\n"
                                                        "2024-01-04,8.2,8.3,8.1,8.25,100\n"
                                                        "2020-13-02,8.2,8.3,8.1,8.2,100\n")
                                 .string();
  // The first three rows of the file above, without the bad date. Skipping the two faulty ones
  // leaves the bar of 2024-01-04.
  const std::string bad = Write("bad_values.csv", head + "2024-01-02,8.2,8.28,8.12,8.29,100\n"
                                                           "2024-01-03,8.2,8.3,8.1,8.2,NA\n"
                                                           "2024-01-04,8.2,8.3,8.1,8.25,100\n")
                              .string();
  // Adjusted close over close is 5 / 10 = 0.5 on the first day and 1 on the second. With --adjust,
  // 10, 12, 8, 10 become 5, 6, 4, 5, while the volume stays at 100.
  const std::string yahoo = Write("yahoo.csv", "Date,Open,High,Low,Close,Adj Close,Volume\n"
                                               "2024-01-02,10,12,8,10,5,100\n"
                                               "2024-01-03,10,11,9,11,11,200\n")
                                .string();
  const std::string us = Write("us.csv", head + "01/02/2024,1,2,1,1.5,10\n01/03/2024,1,2,1,1.8,10\n").string();
  // Monday 2024-12-30 to Thursday 2025-01-02 is one week across the turn of the year, and
  // 2025-01-06 starts the next. The first weekly bar opens at 1, reaches max(2, 3, 2.5) = 3 and a
  // low of 0.5, closes at 2.2 and has volume 10 + 20 + 30 = 60.
  const std::string days = Write("days.csv", head + "2024-12-30,1,2,0.5,1.5,10\n2024-12-31,1.5,3,1,2,20\n"
                                                    "2025-01-02,2,2.5,1.5,2.2,30\n2025-01-06,2.2,4,2,3,40\n")
                               .string();
  // The same bytes under a name with ".day." in it; the case using it expects the error to call
  // the bars' own period day.
  const std::string named = Write("prices.day.csv", Slurp(days)).string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;  // lines of stdout
    std::string err;               // the whole of stderr
  };
  // Unlike the malformed-input test, this table holds complete output. Any extra, missing or
  // reordered message fails its case, so a change of wording in the tool must be repeated here.
  const Case cases[] = {
      {"every fault, with what was found", {"--bars", faulty, "C"}, 1, {},
       "qorvex: " + faulty + ":2:26: expected the close within the bar's low and high (8.12 to 8.28), "
       "found 8.29\n" + faulty + ":3:28: expected a number for volume, found 'NA'\n" + faulty +
       ":5:1: expected a calendar date, found '2020-13-02'\n" + faulty + ": 3 faults\n"},
      {"bad values left out and listed", {"--bars", bad, "--skip-bad-rows", "C"}, 0,
       {"date            C", "2024-01-04  8.250"},
       "qorvex: " + bad + ":2:26: left out: expected the close within the bar's low and high (8.12 to "
       "8.28), found 8.29\nqorvex: " + bad + ":3:28: left out: expected a number for volume, found "
       "'NA'\nqorvex: " + bad + ": 2 bad rows left out\n"},
      {"an unused Adj Close is said", {"--bars", yahoo, "--format", "csv", "O"}, 0,
       {"date,O", "2024-01-02,10", "2024-01-03,10"},
       "qorvex: " + yahoo + ": the adjusted close column 'Adj Close' is not used: prices are as "
       "traded (adjusting scales open, high, low and close by adjusted close / close)\n"},
      {"--adjust scales the prices", {"--bars", yahoo, "--adjust", "--format", "csv", "O;H;L;C;V"}, 0,
       {"date,O,H,L,C,V", "2024-01-02,5,6,4,5,100", "2024-01-03,10,11,9,11,200"}, ""},
      {"--date-format", {"--bars", us, "--date-format", "%m/%d/%Y", "--format", "csv", "C"}, 0,
       {"date,C", "2024-01-02,1.5", "2024-01-03,1.8"}, ""},
      {"a date format without a day", {"--bars", us, "--date-format", "%m/%Y", "C"}, 2, {},
       "--date-format: expected a year (%Y or %y), a month (%m or %b) and a day (%d) in the date "
       "form '%m/%Y'\nRun with --help for more information.\n"},
      {"weeks built from days", {"--bars", days, "--period", "week", "--format", "csv", "O;H;L;C;V"}, 0,
       {"date,O,H,L,C,V", "2025-01-02,1,3,0.5,2.2,60", "2025-01-06,2.2,4,2,3,40"}, ""},
      {"a finer period than the file's", {"--bars", named, "--period", "5min", "C"}, 1, {},
       "qorvex: expected a period the bars' own (day) or a whole multiple of it: 5min bars cannot be "
       "built from day bars, it is finer\n"},
      {"--last 0", {"--bars", days, "--last", "0", "C"}, 2, {},
       "--last: expected a count of bars of 1 or more, found 0\nRun with --help for more "
       "information.\n"},
      {"--last -1", {"--bars", days, "--last", "-1", "C"}, 2, {},
       "--last: expected a count of bars of 1 or more, found -1\nRun with --help for more "
       "information.\n"},
  };
  for (const Case& c : cases) {
    // Adds the case's name to every failure inside this iteration, which the shared expectations
    // below could not otherwise tell apart.
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"eval"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Tool(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(Lines(run.out), c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// The sample directory has day and 5-minute files: weeks come from the days, one bar per
// Monday-to-Sunday week dated by its last day, closing at that day's close.
TEST(Tool, APeriodWithoutItsFileIsBuiltFromTheClosestFinerOne) {
  const std::vector<qorvex::BarRecord> days = SampleBars();
  ASSERT_FALSE(days.empty());
  std::vector<std::pair<std::string, double>> want;
  for (size_t i = 0; i < days.size(); ++i) {
    // Identifies a bar's week by the day number of its Monday, which stays correct across a change
    // of month or year, where a week number would start again.
    const auto week = [&](size_t k) {
      const int64_t d = qorvex::DateOf(days[k].dateTime);
      const int64_t n = qorvex::DayNumber(d / 10000, d / 100 % 100, d % 100);
      // The remainder is the number of days since Monday: Monday (1) gives (1 + 6) % 7 = 0,
      // Thursday (4) gives 3, and Sunday gives 6. Thursday 2025-01-02 thus goes back to
      // 2024-12-30.
      return n - (qorvex::WeekdayOf(n) + 6) % 7;  // its Monday
    };
    // Skips a bar when the next one is in the same week, so only the last bar of each week is
    // kept. The size check comes first to keep i + 1 in range, and it lets the final bar through
    // even if its week is incomplete.
    if (i + 1 < days.size() && week(i + 1) == week(i)) continue;
    want.emplace_back(Date(days[i].dateTime), days[i].close);
  }
  const Outcome run = Tool({"eval", "--period", "week", "--format", "csv", "C"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::pair<std::string, double>> got;
  for (const std::string& line : Lines(run.out)) {
    const auto cells = Split(line, ',');
    // Drops the header, whose second cell is not a number.
    if (cells.size() == 2 && cells[0] != "date") got.emplace_back(cells[0], std::stod(cells[1]));
  }
  // Exact equality of doubles is intended: a weekly close is copied from a day, not computed, and
  // CSV prints enough digits to read the same value back.
  EXPECT_EQ(got, want);
  // Minutes cannot be built from days or from 5-minute bars.
  const Outcome finer = Tool({"eval", "--period", "1min", "C"});
  // The period itself is a known one, so this is a data fault with status 1, not the status 2 that
  // "fortnight" gets.
  EXPECT_EQ(finer.status, 1);
  EXPECT_NE(finer.err.find("expected 1min bars of 0.300750 or finer ones to build them from; it "
                           "has 5min, day"),
            std::string::npos)
      << finer.err;
}

// A row of 45 million fields is refused at once, with its position, in bounded time and memory:
// the file's bytes and little more.
TEST(Tool, AnAbsurdlyWideRowIsRefusedQuickly) {
  const fs::path wide = Scratch() / "wide.csv";
  {
    std::ofstream out(wide, std::ios::binary);
    // The row already has its five proper fields, so each one added below is surplus.
    out << "date,open,high,low,close\n2024-01-02,1,1,1,1";
    // 45 million more fields of one digit each: 90 MB.
    std::string block;
    // Building a block of 1 MB and writing it 90 times keeps the test's own memory small. 500000
    // fields times 90 is 45 million, and with the first five the tool must count 45000005.
    for (int i = 0; i < 500000; ++i) block += ",1";
    for (int i = 0; i < 90; ++i) out << block;
    out << "\n";
  }
  const fs::path err = Scratch() / "wide.err";
  rusage usage{};
  const auto start = std::chrono::steady_clock::now();
  // Spawn is called directly because the check needs the child's resource usage and raw wait
  // status.
  const int status = Spawn({"eval", "--bars", wide.string(), "C"}, "/dev/null", err.c_str(), &usage);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Removed before the checks, so the 90 MB do not stay in the scratch directory during the rest
  // of the run.
  fs::remove(wide);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // Column 20 is the first surplus field: the date takes columns 1 to 10, the four prices stand at
  // 12, 14, 16 and 18, and the sixth field follows the comma at 19.
  EXPECT_EQ(Slurp(err), "qorvex: " + wide.string() +
                            ":2:20: expected 5 fields as in the header, found 45000005\n");
  EXPECT_LT(took.count(), 2.0);
  // The limit of 300 MiB leaves room for the 90 MB file but not for a record per field: at 16
  // bytes each, 45 million of them would take 720 MB. Surplus fields therefore have to be counted
  // without being stored.
  EXPECT_LT(usage.ru_maxrss, 300 * 1024);  // KiB
}

}  // namespace
