// The formula language through the real library: operators and their precedence, statements,
// parameters, attributes, the choice among rows sharing a name, and every error with its caret.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "formula/formula.h"
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using formula::Formula;
using formula::FormulaError;
using formula::Line;
using formula::Mode;

// Five daily bars: closes 10, 12, 11, 15, 14; opens one below, highs two above, lows two below.
formula::Instrument& Five() {
  // Built on the first call and then shared by reference, so the library is loaded only when a
  // test needs it. Every test evaluates against this one object, which means an evaluation that
  // left it altered would show up in later tests.
  static formula::Instrument instrument = [] {
    std::vector<BarRecord> bars;
    const double closes[] = {10, 12, 11, 15, 14};
    for (int i = 0; i < 5; ++i) {
      const double c = closes[i];
      // The date is whole days scaled by 1000000000 in 64-bit arithmetic. Adding i keeps it a real
      // date only because 20240102 to 20240106 stay inside one month; a longer series would need
      // proper calendar steps. Bar 0 comes out as open 9, high 12, low 8, close 10.
      bars.push_back(host::MakeBar((20240102 + i) * 1000000000LL, c - 1, c + 2, c - 2, c, 100 + i));
    }
    return formula::Instrument(Lib(), std::move(bars), 1, "600000", kPeriodDay,
                               {570, 690, 780, 900, 0, 0, 0, 0});
  }();
  return instrument;
}

// Compiles afresh on each call and evaluates on the shared five bars. A FormulaError is not caught
// here, so a formula that unexpectedly fails to compile fails the calling test.
std::vector<Line> Lines(std::string_view text, const formula::Parameters& parameters = {},
                      Mode mode = Mode::WholeSeries) {
  Formula f = Formula::Compile(text, Lib(), parameters);
  return f.Evaluate(Five(), mode);
}

// For formulas with exactly one output line; a ':=' statement adds none, so "N:=2; MA(C,N)" still
// counts as one. The count is checked with EXPECT because ASSERT cannot be used in a function that
// returns a value, and the empty case is handled before back() is reached.
std::vector<double> Values(std::string_view text, const formula::Parameters& parameters = {}) {
  const auto lines = Lines(text, parameters);
  EXPECT_EQ(lines.size(), 1u) << text;
  return lines.empty() ? std::vector<double>{} : lines.back().values;
}

TEST(FormulaLanguage, OperatorsFollowPrecedenceAndTreatInvalidBars) {
  struct Row {
    const char* formula;
    std::vector<double> expected;
  };
  // Many rows are picked so that the wrong grouping gives another number: "10-4-3" would be 9 from
  // the right, "24/4/3" would be 18, "1 OR 0 AND 0" would be 0 if OR bound as tightly as AND, and
  // "NOT 2>3" would be 0 if NOT took only the 2. In the REF rows an invalid operand wins even over
  // "OR 1", so a true right side does not rescue bar 0.
  const Row rows[] = {
      // Precedence and associativity, folded at compile time and broadcast to every bar.
      {"1+2*3", {7, 7, 7, 7, 7}},
      {"(1+2)*3", {9, 9, 9, 9, 9}},
      {"10-4-3", {3, 3, 3, 3, 3}},
      {"24/4/3", {2, 2, 2, 2, 2}},
      {"-2*-3", {6, 6, 6, 6, 6}},
      {"1 OR 0 AND 0", {1, 1, 1, 1, 1}},
      {"1 || 0 && 0", {1, 1, 1, 1, 1}},
      {"NOT 2>3", {1, 1, 1, 1, 1}},
      {"NOT 0 AND 0", {0, 0, 0, 0, 0}},
      {"1+1=2", {1, 1, 1, 1, 1}},
      {"2>1=1", {1, 1, 1, 1, 1}},
      {"1/0", {N, N, N, N, N}},
      // Over series: each bar on its own.
      {"C-O*2", {-8, -10, -9, -13, -12}},
      {"C>12", {0, 0, 0, 1, 1}},
      {"C>=12 AND C<15", {0, 1, 0, 0, 1}},
      {"C==11 OR C=15", {0, 0, 1, 1, 0}},
      {"C<>12", {1, 0, 1, 1, 1}},
      {"C!=12", {1, 0, 1, 1, 1}},
      {"C<=11", {1, 0, 1, 0, 0}},
      {"NOT C>11", {1, 0, 1, 0, 0}},
      {"-C+1", {-9, -11, -10, -14, -13}},
      // REF leaves bar 0 untouched, so every operator gives InvalidValue there.
      {"C-REF(C,1)", {N, 2, -1, 4, -1}},
      {"REF(C,1)>0", {N, 1, 1, 1, 1}},
      {"REF(C,1)>0 OR 1", {N, 1, 1, 1, 1}},
      {"NOT REF(C,1)", {N, 0, 0, 0, 0}},
      {"C/(C-C)", {N, N, N, N, N}},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed formula tells which one
  // failed.
  for (const Row& row : rows) {
    EXPECT_TRUE(SeriesMatch(Values(row.formula), row.expected)) << row.formula;
  }
}

TEST(FormulaLanguage, StatementsVariablesCommentsAndAttributes) {
  const auto lines = Lines(
      "{ a comment } A:=C*2;  // to the end of the line\n"
      "B:A+1, COLORRED, LINETHICK2, COLOR00FF00;\n"
      "c  +  o ,DOTLINE;;\n"
      "D:B-A,NODRAW");
  // A is assigned with ':=' and the doubled ';' is an empty statement, so four definitions and
  // expressions give three lines. The ASSERT keeps the indexing below within bounds.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].name, "B");
  EXPECT_TRUE(lines[0].named);
  // A is twice the close, so bar 0 is 10*2+1 = 21.
  EXPECT_TRUE(SeriesMatch(lines[0].values, {21, 25, 23, 31, 29}));
  EXPECT_EQ(lines[0].attributes, (std::vector<std::string>{"COLORRED", "LINETHICK2", "COLOR00FF00"}));
  EXPECT_EQ(lines[1].name, "c + o");  // an unnamed line is named by its text
  EXPECT_FALSE(lines[1].named);
  EXPECT_TRUE(SeriesMatch(lines[1].values, {19, 23, 21, 29, 27}));
  EXPECT_EQ(lines[1].attributes, std::vector<std::string>{"DOTLINE"});
  // NODRAW is a registered name, but after a comma it is an attribute.
  EXPECT_EQ(lines[2].attributes, std::vector<std::string>{"NODRAW"});
  // D reads both a ':=' variable and an earlier output line; as B is A+1, the difference is 1 on
  // every bar.
  EXPECT_TRUE(SeriesMatch(lines[2].values, {1, 1, 1, 1, 1}));
}

TEST(FormulaLanguage, NamesAreCaseInsensitiveAndCallTheLibrary) {
  // MA over three bars against a direct average of the closes.
  EXPECT_TRUE(SeriesMatch(Values("ma(close,3)"), {N, N, 11, 38.0 / 3, 40.0 / 3}));
  EXPECT_TRUE(SeriesMatch(Values("Ma(c, 3)"), Values("MA(C,3)")));
  // Unlike MA, HHV answers before its window is full: the highs are 12, 14, 13, 17, 16, and bar 0
  // gives its own 12 where MA gives InvalidValue.
  EXPECT_TRUE(SeriesMatch(Values("HHV(H,2)"), {12, 14, 14, 17, 17}));
  // Texts are handed over in the library's buffers; a text output is read back.
  const auto text = Lines("T:'abc'");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].kind, Line::Kind::Text);
  EXPECT_EQ(text[0].text, "abc");
  // A text result handed on to another row.
  const auto joined = Lines("STRCAT(STRCAT('a','b'),'c')");
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].text, "abc");
}

TEST(FormulaLanguage, ParametersComeFromOutsideOrFromDefaults) {
  // A ':=' with a plain number doubles as a parameter default: it holds when nothing is passed in
  // and gives way when a value is, as the next check shows with a lower-case key.
  EXPECT_TRUE(SeriesMatch(Values("N:=2; MA(C,N)"), Values("MA(C,2)")));
  EXPECT_TRUE(SeriesMatch(Values("N:=2; MA(C,N)", {{"n", 3}}), Values("MA(C,3)")));
  // M is not defined in the formula at all, so its value can come only from outside.
  EXPECT_TRUE(SeriesMatch(Values("MA(C,M)", {{"M", 4}}), Values("MA(C,4)")));
  // A signed number also counts as a value for N, and -N then gives REF a shift of 1.
  EXPECT_TRUE(SeriesMatch(Values("N:=-1; REF(C,-N)"), Values("REF(C,1)")));
  const Formula f = Formula::Compile("N:=2; M:=5; MA(C,N+M)", Lib(), {{"M", 1}});
  // The default is reported for N and the given value for M, in the order the formula defines them
  // and not alphabetically.
  EXPECT_EQ(f.ParameterValues(), (std::vector<std::pair<std::string, double>>{{"N", 2}, {"M", 1}}));
  // A value given for a name the formula does not use is refused, a misspelling shows.
  EXPECT_THROW(Formula::Compile("N:=2; MA(C,N)", Lib(), {{"NN", 3}}), std::invalid_argument);
  // A parameter never shadows a registered row.
  EXPECT_THROW(Formula::Compile("C+1", Lib(), {{"C", 3}}), std::invalid_argument);
}

// Rows are chosen by argument count, then kinds, then the row registered last.
TEST(FormulaLanguage, RowsSharingANameAreChosenByCountThenKinds) {
  auto rowOf = [](const std::string& name, std::string_view signature) {
    return Lib().Find(name, signature).index;
  };
  struct Row {
    std::string formula;
    int row;
  };
  const Row rows[] = {
      {"DMA(C,0.5)", rowOf("DMA", "220")},
      {"DMA(C)", rowOf("DMA", "22")},
      {"LLVBARS(C,3)", rowOf("LLVBARS", "220")},
      {"LLVBARS(C)", rowOf("LLVBARS", "22")},
      {"SUMBARS(C,30)", rowOf("SUMBARS", "222")},
      {"SUMBARS(C)", rowOf("SUMBARS", "22")},
      {"BUYVOL(1)", rowOf("BUYVOL", "20")},
      {"BUYVOL", rowOf("BUYVOL", "2")},
      {"LN(C)", Lib().FindIn("LN", "内嵌函数").index},
      {"DYNAINFO(7)", Lib().Find("DYNAINFO(7)").index},
      {"Count(C>0,2)", Lib().Find("COUNT").index},
      // NAME#N reaches row N, also where rows of one name take the same arguments.
      {"LN#10(C)", Lib().FindIn("LN", "行情函数").index},
      {"ln#66(c)", Lib().FindIn("LN", "内嵌函数").index},
      {"COUNT#54(C>0,2)", Lib().FindIn("Count", "几何函数").index},
      {"VOLUNIT#31", Lib().FindIn("VOLUNIT", "行情函数").index},
      {"MA#" + std::to_string(Lib().Find("MA").index) + "(C,5)", Lib().Find("MA").index},
  };
  for (const Row& row : rows) {
    const Formula f = Formula::Compile(row.formula, Lib());
    ASSERT_FALSE(f.CalledRows().empty()) << row.formula;
    EXPECT_EQ(f.CalledRows().back(), row.row) << row.formula;
  }
  EXPECT_TRUE(SeriesMatch(Values("LN(C)"), {std::log(10), std::log(12), std::log(11), std::log(15),
                                            std::log(14)}));
}

// An infinity from the host's bars is an invalid operand like InvalidValue, also where the
// result would be finite (a quotient by it, a product with 0).
TEST(FormulaLanguage, AnInfiniteOperandGivesAnInvalidBar) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<BarRecord> bars;
  const double opens[] = {1, inf, 2, -inf};
  for (int i = 0; i < 4; ++i) bars.push_back(host::MakeBar((20240102 + i) * 1000000000LL, opens[i], 9, 1, 4));
  formula::Instrument instrument(Lib(), bars, 1, "600000", kPeriodDay, {570, 690, 780, 900, 0, 0, 0, 0});
  const std::pair<const char*, std::vector<double>> rows[] = {
      {"C/O", {4, N, 2, N}}, {"O*0", {0, N, 0, N}}, {"C*O", {4, N, 8, N}}, {"C-O", {3, N, 2, N}},
      {"O+C", {5, N, 6, N}}, {"O-O", {0, N, 0, N}}, {"C>O", {1, N, 1, N}}, {"-O", {-1, N, -2, N}},
  };
  for (const auto& [text, expected] : rows) {
    EXPECT_TRUE(SeriesMatch(Formula::Compile(text, Lib()).Evaluate(instrument)[0].values, expected)) << text;
  }
}

// Operators write over operands read for the last time, and number arrays are shared by every
// instrument: a longer instrument after a shorter one must get them at its own length.
TEST(FormulaLanguage, WorkAreasAndNumberArraysServeInstrumentsOfAnyLength) {
  std::vector<BarRecord> bars;
  for (int i = 0; i < 300; ++i) {
    const double c = 20 + std::sin(i * 0.1) * 5 + i * 0.01;
    bars.push_back(host::MakeBar((20200101 + i) * 1000000000LL, c - 0.5, c + 1 + (i % 3), c - 1, c, 100));
  }
  formula::Instrument longer(Lib(), bars, 1, "600000", kPeriodDay, {570, 690, 780, 900, 0, 0, 0, 0});
  const char* text = "D:=C-O; X:MA(C,3)-C/2+(H-L)*D+D; Y:X*X-MA(C,3)";
  Formula f = Formula::Compile(text, Lib());
  f.Evaluate(Five());
  const auto lines = f.Evaluate(longer);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].values.size(), bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    const auto& b = bars[i];
    if (i < 2) {
      EXPECT_TRUE(std::isnan(lines[0].values[i])) << i;
      continue;
    }
    const double ma = (bars[i].close + bars[i - 1].close + bars[i - 2].close) / 3;
    const double d = b.close - b.open;
    const double x = ma - b.close / 2 + (b.high - b.low) * d + d;
    EXPECT_NEAR(lines[0].values[i], x, 1e-9 * std::fabs(x)) << i;
    EXPECT_NEAR(lines[1].values[i], x * x - ma, 1e-9 * (x * x)) << i;
  }
  EXPECT_TRUE(SeriesMatch(f.Evaluate(Five())[0].values,
                          Values("MA(C,3)-C/2+(H-L)*(C-O)+C-O")));
}

TEST(FormulaLanguage, DrawingRowsAreOutputsWithTheirDestinations) {
  const auto lines = Lines("UP:DRAWTEXT(C>O, L, 'up'), COLORRED; STICKLINE(C>O, O, C, 0.8, 0)");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].kind, Line::Kind::Drawing);
  EXPECT_EQ(lines[0].function, "DRAWTEXT");
  // One item per argument, in argument order, each with the kind digit used in signatures: here
  // two series and a text.
  ASSERT_EQ(lines[0].items.size(), 3u);
  EXPECT_EQ(lines[0].items[0].code, '2');
  // Each open is one below its close, so the condition holds on all five bars; the second item is
  // the low, the close less 2.
  EXPECT_TRUE(SeriesMatch(lines[0].items[0].values, {1, 1, 1, 1, 1}));
  EXPECT_TRUE(SeriesMatch(lines[0].items[1].values, {8, 10, 9, 13, 12}));
  EXPECT_EQ(lines[0].items[2].code, '1');
  EXPECT_EQ(lines[0].items[2].text, "up");
  EXPECT_EQ(lines[0].attributes, std::vector<std::string>{"COLORRED"});
  EXPECT_EQ(lines[1].function, "STICKLINE");
  ASSERT_EQ(lines[1].items.size(), 5u);
  // A number written in the formula reaches the drawing as a full series, repeated on every bar.
  EXPECT_TRUE(SeriesMatch(lines[1].items[3].values, {0.8, 0.8, 0.8, 0.8, 0.8}));
}

TEST(FormulaLanguage, SingleBarModeAgreesWithWholeSeriesWhereTheFunctionsDo) {
  // Each line with the first bar from which the functions give the same in both modes: window
  // functions differ while their window is not yet full.
  struct Row {
    const char* formula;
    // Bars before this index are left out of the comparison. It must not exceed the five bars, or
    // the iterators built from it would pass the end. CROSS(C,MA(C,2)) starts at 2 because the
    // average is full from bar 1 and a cross also looks at the bar before.
    size_t from;
  };
  const Row rows[] = {
      {"EMA(C,3)", 0},  {"SMA(C,3,1)", 0}, {"REF(C,2)", 0},      {"SUM(C,0)", 0},
      {"COUNT(C>O,3)", 0}, {"MA(C,3)", 2}, {"HHV(H,2)", 1},      {"LLV(L,3)", 2},
      {"CROSS(C,MA(C,2))", 2}, {"(C-LLV(L,3))/(HHV(H,3)-LLV(L,3))*100", 2},
  };
  std::string text;
  // All formulas are joined into one, so a single compile serves every row and line i of the
  // result belongs to rows[i].
  for (const Row& row : rows) text += std::string(row.formula) + ";";
  Formula f = Formula::Compile(text, Lib());
  const auto whole = f.Evaluate(Five(), Mode::WholeSeries);
  const auto single = f.Evaluate(Five(), Mode::SingleBar);
  // The instrument is whole again afterwards.
  const auto again = f.Evaluate(Five(), Mode::WholeSeries);
  ASSERT_EQ(again.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(SeriesMatch(again[i].values, whole[i].values));
  // The loop below indexes rows by line number, so both results must have one line per row first.
  ASSERT_EQ(whole.size(), std::size(rows));
  ASSERT_EQ(single.size(), std::size(rows));
  for (size_t i = 0; i < whole.size(); ++i) {
    const std::vector<double> w(whole[i].values.begin() + static_cast<long>(rows[i].from), whole[i].values.end());
    const std::vector<double> s(single[i].values.begin() + static_cast<long>(rows[i].from), single[i].values.end());
    EXPECT_TRUE(SeriesMatch(s, w)) << rows[i].formula;
  }
}

TEST(FormulaLanguage, EveryErrorNamesItsPositionWithACaret) {
  struct Row {
    const char* formula;
    const char* rendered;
  };
  const Row rows[] = {
      {"MAA(C,5)", "1:1: unknown function MAA; nearest registered names: MA, MAX, SMA\n  MAA(C,5)\n  ^~~"},
      {"A:CLOS+1", "1:3: unknown name CLOS; nearest registered names: CLOSE, COS, DCLOSE\n  A:CLOS+1\n    ^~~~"},
      {"MA(C,5,1)",
       "1:1: wrong number of arguments: MA takes 2, given 3 (MA(series, number))\n  MA(C,5,1)\n  ^~~~~~~~~"},
      {"DMA(C,1,2)",
       "1:1: wrong number of arguments: DMA takes 1 or 2, given 3 (DMA(series, number), DMA(series))\n"
       "  DMA(C,1,2)\n  ^~~~~~~~~~"},
      {"MA", "1:1: wrong number of arguments: MA takes 2, given 0 (MA(series, number))\n  MA\n  ^~"},
      {"MA(C,'5')", "1:6: argument 2 of MA must be a number, not a text\n  MA(C,'5')\n       ^~~"},
      {"C+'x'", "1:3: a text cannot be an operand of '+'\n  C+'x'\n    ^~~"},
      {"1+DRAWTEXT(C>O,L,'up')",
       "1:3: DRAWTEXT draws on the chart and has no value to use as an operand\n"
       "  1+DRAWTEXT(C>O,L,'up')\n    ^~~~~~~~~~~~~~~~~~~~"},
      {"A:C;\nA:O", "2:1: A is already defined\n  A:O\n  ^"},
      {"X:=C,COLORRED", "1:6: drawing attributes belong to output lines, not to ':=' variables\n"
                        "  X:=C,COLORRED\n       ^~~~~~~~"},
      {"A:C,2", "1:5: expected a drawing attribute after ',', found '2'\n  A:C,2\n      ^"},
      {"A:(C+1", "1:7: expected ')' to close the '(' at column 3, found the end of the formula\n  A:(C+1\n        ^"},
      {"MA(C,5", "1:7: expected ')' to close the arguments of MA, found the end of the formula\n  MA(C,5\n        ^"},
      {"A:C B:O", "1:5: expected ';' to end the statement, found 'B'\n  A:C B:O\n      ^"},
      {"C+*2", "1:3: expected a number, a text, a name or '(', found '*'\n  C+*2\n    ^"},
      {"A:C # 2", "1:5: unexpected character '#'\n  A:C # 2\n      ^"},
      {"C & O", "1:3: unexpected character '&'\n  C & O\n    ^"},
      {"STKNAME='x", "1:9: unterminated text: no closing '\n  STKNAME='x\n          ^"},
      {"C {note", "1:3: unterminated comment: no '}'\n  C {note\n    ^"},
      {"MA(C,5）", "1:7: full-width character '）': write its ASCII form\n  MA(C,5）\n        ^~"},
      {"均线:MA(C,5)；", "1:13: full-width character '；': write its ASCII form\n  均线:MA(C,5)；\n              ^~"},
      {"5MA", "1:1: a name cannot begin with a digit\n  5MA\n  ^~~"},
      {"DYNAINFO(99)", "1:1: DYNAINFO(99) is not registered; nearest: DYNAINFO(100), DYNAINFO(101), DYNAINFO(102)\n"
                       "  DYNAINFO(99)\n  ^~~~~~~~~~~~"},
      {"DYNAINFO(C)", "1:1: DYNAINFO takes one number written in the formula, as in DYNAINFO(3)\n"
                      "  DYNAINFO(C)\n  ^~~~~~~~~~~"},
      {"K:=1; K(2)", "1:7: K is a variable, not a function\n  K:=1; K(2)\n        ^"},
      {"1+LN#11(C)", "1:3: row 11 is not one of the LN rows: LN#10, LN#66\n  1+LN#11(C)\n    ^~~~~"},
      {"LN#66", "1:1: wrong number of arguments: LN#66 takes 1, given 0 (LN(series))\n  LN#66\n  ^~~~~"},
      {"MAA#3(C)", "1:1: unknown function MAA; nearest registered names: MA, MAX, SMA\n  MAA#3(C)\n  ^~~~~"},
      {"DYNAINFO#3", "1:1: the DYNAINFO rows are reached by their number, as in DYNAINFO(3)\n"
                     "  DYNAINFO#3\n  ^~~~~~~~~~"},
  };
  for (const Row& row : rows) {
    try {
      Formula::Compile(row.formula, Lib());
      ADD_FAILURE() << "no error for " << row.formula;
    } catch (const FormulaError& e) {
      EXPECT_EQ(e.Render(row.formula), row.rendered) << row.formula;
    }
  }
}

// Each limit is refused at compile time where it is crossed; a formula just inside compiles.
TEST(FormulaLanguage, LimitsAreRefusedWhereTheyAreCrossed) {
  auto sum = [](int terms) {  // S1:=C+1; S2:=S1+2; ...: one distinct number and one operator a term
    std::string text = "S0:=C";
    for (int i = 1; i <= terms; ++i) text += ";S" + std::to_string(i) + ":=S" + std::to_string(i - 1) + "+" + std::to_string(i);
    return text + ";S" + std::to_string(terms);
  };
  auto lines = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "L" + std::to_string(i) + ":C;\n";
    return text;
  };
  const int inside = static_cast<int>(formula::kMaxSeries - 1) / 2;  // C's own series is one
  struct Case {
    std::string formula;
    std::string error;  // empty: compiles
    size_t at = 0;
  };
  const Case cases[] = {
      {sum(inside), "", 0},
      // The term that would take series 2049: the sum past the limit's last one.
      {sum(inside + 1), "a formula has at most 2048 calls, operators and distinct numbers or texts",
       sum(inside + 1).rfind(":=") + 2},
      {lines(256), "", 0},
      {lines(257), "a formula has at most 256 output lines", lines(256).size()},
      {"C;" + std::string(formula::kMaxFormulaBytes - 2, ' '), "", 0},
      {"C;" + std::string(formula::kMaxFormulaBytes - 1, ' '), "a formula is at most 65536 bytes long; this one is 65537",
       formula::kMaxFormulaBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula.substr(0, 30) + " (" + std::to_string(c.formula.size()) + " bytes)");
    if (c.error.empty()) {
      EXPECT_NO_THROW(Formula::Compile(c.formula, Lib()));
      continue;
    }
    try {
      Formula::Compile(c.formula, Lib());
      ADD_FAILURE() << "compiled";
    } catch (const FormulaError& e) {
      EXPECT_EQ(e.Message(), c.error);
      EXPECT_EQ(e.Where().offset, c.at);
    }
  }
}

// A long line shows the stretch around the caret, so the message stays readable.
TEST(FormulaLanguage, ALongLineIsShownAroundTheCaret) {
  const std::string text = "A:C{" + std::string(500, 'x') + "}+MAA(C,5)+O{" + std::string(500, 'y') + "}";
  const size_t at = text.find("MAA");
  try {
    Formula::Compile(text, Lib());
    ADD_FAILURE() << "compiled";
  } catch (const FormulaError& e) {
    EXPECT_EQ(e.Render(text), "1:" + std::to_string(at + 1) +
                                  ": unknown function MAA; nearest registered names: MA, MAX, SMA\n  \u2026" +
                                  text.substr(at - 40, 100) + "\u2026\n   " + std::string(40, ' ') + "^~~");
  }
  // A name longer than any registered one gets no suggestions, and no time is spent on them.
  const std::string name(formula::kMaxFormulaBytes - 10, 'X');
  try {
    Formula::Compile(name, Lib());
    ADD_FAILURE() << "compiled";
  } catch (const FormulaError& e) {
    EXPECT_EQ(e.Message(), "unknown name " + name);
  }
}

TEST(FormulaLanguage, WarningsPointAtWhatIsAlmostSurelyNotMeant) {
  struct Case {
    std::string formula;
    formula::Parameters parameters;
    std::vector<std::string> warnings;  // rendered, in text order
  };
  const Case cases[] = {
      {"B:REF(C,2147483648); MA(C,1e12); HHV(H,-2147483649)",
       {},
       {"1:9: warning: period 2147483648 of REF is beyond ±2^31: the library reduces it modulo 2^32 or caps it\n"
        "  B:REF(C,2147483648); MA(C,1e12); HHV(H,-2147483649)\n          ^~~~~~~~~~",
        "1:27: warning: period 1e12 of MA is beyond ±2^31: the library reduces it modulo 2^32 or caps it\n"
        "  B:REF(C,2147483648); MA(C,1e12); HHV(H,-2147483649)\n                            ^~~~",
        "1:40: warning: period -2147483649 of HHV is beyond ±2^31: the library reduces it modulo 2^32 or caps it\n"
        "  B:REF(C,2147483648); MA(C,1e12); HHV(H,-2147483649)\n                                         ^~~~~~~~~~~"}},
      // Folded constants and parameters count; a period within 32 bits, a non-period argument,
      // a series and the edge of the range do not.
      {"MA(C,N*1000); SMA(C,5,3e9); MA(C,C*1e12); REF(C,2147483647); IF(C>3e9,1,0)",
       {{"N", 3e6}},
       {"1:6: warning: period N*1000 of MA is beyond ±2^31: the library reduces it modulo 2^32 or caps it\n"
        "  MA(C,N*1000); SMA(C,5,3e9); MA(C,C*1e12); REF(C,2147483647); IF(C>3e9,1,0)\n       ^~~~~~"}},
      {"A:=C; N:=5; B:=O; B",
       {},
       {"1:1: warning: variable A is defined and never used\n  A:=C; N:=5; B:=O; B\n  ^",
        "1:7: warning: variable N is defined and never used\n  A:=C; N:=5; B:=O; B\n        ^"}},
      // A parameter given from outside and used before a variable of its name takes it over.
      {"A:MA(C,N); N:=C>O; N",
       {{"N", 3}},
       {"1:12: warning: variable N hides the parameter N given from outside, from here on\n"
        "  A:MA(C,N); N:=C>O; N\n             ^"}},
      {"N:MA(C,5)",
       {{"n", 3}},
       {"1:1: warning: output line N hides the parameter n given from outside, from here on\n  N:MA(C,5)\n  ^"}},
      // The classic formulas warn of nothing.
      {"SHORT:=12; LONG:=26; MID:=9; DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG); DEA:EMA(DIF,MID); "
       "MACD:(DIF-DEA)*2,COLORSTICK",
       {{"SHORT", 6}},
       {}},
      {"N:=9; M1:=3; M2:=3; RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100; K:SMA(RSV,M1,1); "
       "D:SMA(K,M2,1); J:3*K-2*D; ZIG(3,10); SAR(10,2,20); COST(90); WINNER(C); INDEXC; REF(C,-1)",
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Formula f = Formula::Compile(c.formula, Lib(), c.parameters);
    std::vector<std::string> rendered;
    for (const auto& w : f.Warnings()) rendered.push_back(w.Render(c.formula));
    EXPECT_EQ(rendered, c.warnings);
  }
  // Never changing the result: the wrapped period is what the library makes of it, and the
  // shadowing variable is the variable.
  const auto wrapped = Lines("REF(C,2147483648); REF(C,0)");
  EXPECT_EQ(wrapped[0].values, wrapped[1].values);
  const auto hidden = Lines("N:=C*2; N", {{"N", 3}});
  EXPECT_EQ(hidden[0].values[0], 20);
}

TEST(FormulaLanguage, HostileTextsGetAnErrorNotACrash) {
  // Nesting this deep would exhaust the stack of a parser that recursed without a limit. The long
  // sum has no brackets, but its left-associative tree is just as deep.
  const std::string deep = std::string(5000, '(') + "C" + std::string(5000, ')');
  std::string longSum = "C";
  for (int i = 0; i < 5000; ++i) longSum += "+C";
  const std::string longText = "'" + std::string(300, 'x') + "'";
  // The explicit length 5 keeps the zero byte inside the quoted text; built from the literal
  // alone, the string would end at it. The last entry begins with bytes that are not valid UTF-8.
  for (const std::string& text : {deep, longSum, longText, std::string("----------") + deep,
                                  std::string("\"a\0b\"", 5), std::string("\xff\xfe(C)")}) {
    EXPECT_THROW(Formula::Compile(text, Lib()), FormulaError) << text.substr(0, 40);
  }
  // Damaged copies of real formulas: each compiles and evaluates, or is refused with a message.
  const std::string seeds[] = {
      "DIF:EMA(CLOSE,12)-EMA(CLOSE,26); DEA:EMA(DIF,9); MACD:(DIF-DEA)*2,COLORSTICK;",
      "N:=9; RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100; K:SMA(RSV,3,1); D:SMA(K,3,1);",
      "DRAWTEXT(CROSS(MA(C,5),MA(C,10)),L,'up'),COLORRED; T:STRCAT(STKNAME,'x'); {c} DYNAINFO(7)",
      "IF(C>O AND NOT V<REF(V,1),1,-1) || FILLRGN(C,O,C>O,RGB(255,0,0)) // end",
  };
  // The bytes near the end form one UTF-8 character but are drawn singly, so edits also produce
  // broken sequences. The draws use sizeof less one to leave out the terminating zero.
  const char pieces[] = "()(),,;;:='\"{}+-*/<>=!&|ANOTCRH0123456789.e\xe4\xbd\xa0 \n";
  uint32_t state = 12345;
  // A fixed start value makes every run damage the seeds in the same way, so a failure can be
  // repeated. The low eight bits are dropped because in this kind of generator they repeat after
  // short cycles, which would show in the small remainders taken below.
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  int compiled = 0;
  for (int round = 0; round < 1000; ++round) {
    std::string text = seeds[round % std::size(seeds)];
    for (int edits = 1 + static_cast<int>(next() % 4); edits > 0; --edits) {
      // The position may equal the length, which lets an insertion append; erasing and overwriting
      // need an existing byte and skip that case.
      const size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0: text.insert(at, 1, pieces[next() % (sizeof pieces - 1)]); break;
        case 1: if (at < text.size()) text.erase(at, 1 + next() % 3); break;
        default: if (at < text.size()) text[at] = pieces[next() % (sizeof pieces - 1)]; break;
      }
    }
    try {
      Formula f = Formula::Compile(text, Lib());
      // The values are not checked, only that evaluation returns. Any exception other than the two
      // caught below fails the test.
      f.Evaluate(Five(), round % 2 == 0 ? Mode::WholeSeries : Mode::SingleBar);
      ++compiled;
    } catch (const FormulaError& e) {
      EXPECT_FALSE(e.Render(text).empty());
    } catch (const std::invalid_argument&) {
    }
  }
  EXPECT_GT(compiled, 0);  // the damage leaves some formulas whole

  // Empty formulas and empty statements compile to nothing.
  EXPECT_TRUE(Lines("").empty());
  // A formula holding only blanks, semicolons and an empty comment is valid and gives no lines,
  // not an error.
  EXPECT_TRUE(Lines(" ;; { } ").empty());
}

}  // namespace
}  // namespace qorvex::test
