// The English guide to the registered table: a summary for every row, English category names,
// and the rows that compute the whole series even in single-bar mode, checked against what the
// library's routines do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "datafiles/market_files.h"
#include "formula/function_guide.h"
#include "host/call.h"
#include "host/kernel.h"
#include "host/library.h"
#include "tests/support/tool_runner.h"

namespace qorvex::test {
namespace {

const host::Library& Library() {
  static const host::Library library;
  return library;
}

TEST(FunctionGuide, EveryRowHasAnEnglishSummaryAndCategory) {
  std::set<std::string> categories;
  for (const host::Row& row : Library().Rows()) {
    SCOPED_TRACE(row.name + " #" + std::to_string(row.index));
    const std::string_view summary = formula::EnglishSummary(row.index, row.name);
    EXPECT_GE(summary.size(), 10u);
    EXPECT_TRUE(std::all_of(summary.begin(), summary.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        << summary;
    const std::string_view english = formula::EnglishCategory(row.category);
    EXPECT_FALSE(english.empty());
    categories.insert(std::string(english));
    EXPECT_EQ(formula::RegisteredCategory(english), row.category);
    EXPECT_EQ(formula::RegisteredCategory(row.category), row.category);
  }
  // One English name per registered category.
  EXPECT_EQ(categories.size(), 13u);
  // A summary belongs to its row: the table's row number and name agree.
  EXPECT_TRUE(formula::EnglishSummary(40, "SMA").empty());
  EXPECT_FALSE(formula::RegisteredCategory("no such category").has_value());
}

// Calls every row in single-bar mode at the last of 41 bars of the sample instrument, as the
// evaluator does on each new bar, and sees which rows write the earlier bars too.
TEST(FunctionGuide, TheWholeSeriesRowsAreThoseThatWriteEveryBarInSingleBarMode) {
  host::Library library;
  const auto source = std::make_shared<datafiles::DataDirectory>(datafiles::SampleDirectory());
  library.SetSource(source);
  const datafiles::LoadedInstrument loaded = source->Load(datafiles::DefaultSampleCode(), datafiles::kPeriodUnset);
  constexpr size_t n = 241;
  std::vector<BarRecord> bars(loaded.bars.end() - n, loaded.bars.end());
  std::vector<double> closes, low, high;
  for (const BarRecord& b : bars) {
    closes.push_back(b.close);
    low.push_back(b.close * 0.9);
    high.push_back(b.close * 1.1);
  }
  host::Kernel kernel;
  kernel.SetBars(bars).SetInstrument(loaded.market, loaded.code).SetPeriod(loaded.period).SetSessions(loaded.sessions);
  kernel.SetWholeSeries(false).SetCurrentIndex(static_cast<int32_t>(n - 1));
  library.AttachKernel(kernel.get());
  std::set<int> measured;
  {
    host::Evaluating scope(kernel, loaded.record.get());
    for (const host::Row& row : library.Rows()) {
      if (!row.signature.empty() && row.signature[0] == '1') continue;  // a text, not a series
      // Series are the closes, numbers 5, texts the code; the cost rows take per cents and
      // prices where they take series.
      std::vector<host::Arg> args;
      for (size_t i = 0; i < row.ArgumentCount(); ++i) {
        const char code = row.signature[i + 1];
        args.push_back(code == '1' ? host::Arg::Text(loaded.code)
                       : code == '0' ? host::Arg::Number(5)
                                     : host::Arg::Series(closes));
      }
      if (row.name == "TFILTER") args.back() = host::Arg::Number(0);
      if (row.name == "RPS") args = {host::Arg::Series(host::Constant(1, n))};
      if (row.name == "COST" || row.name == "PPART") args = {host::Arg::Series(host::Constant(5, n))};
      if (row.name == "COSTEX") args = {host::Arg::Series(low), host::Arg::Series(high)};
      if (row.name == "LWINNER" || row.name == "PWINNER") args = {host::Arg::Series(host::Constant(5, n)), host::Arg::Series(closes)};
      const host::CallResult result = host::Call(row, kernel, args);
      std::vector<const std::vector<double>*> outputs = {&result.out};
      for (const auto& out : result.outs) outputs.push_back(&out);
      size_t earlier = 0;
      for (const auto* out : outputs) {
        size_t written = 0;
        for (size_t i = 0; i + 1 < out->size() && i + 1 < n; ++i) written += !host::SameBits((*out)[i], host::kUntouched);
        earlier = std::max(earlier, written);
      }
      if (earlier > 0) measured.insert(row.index);

    }
  }
  library.ReleaseKernel(kernel.get());
  std::set<int> documented;
  std::string missing, extra;
  for (const host::Row& row : library.Rows()) {
    if (formula::ComputesWholeSeries(row.index)) documented.insert(row.index);
  }
  for (int r : measured) {
    if (documented.count(r) == 0) missing += " " + library.Rows()[r].name + "#" + std::to_string(r);
  }
  // Rows whose data the sample does not hold: the host writes the whole series of QHJSJ,
  // HKSHORTVOL and MINDIFF itself, and SKNUM fills every bar from a breadth table.
  for (const char* name : {"QHJSJ", "HKSHORTVOL", "MINDIFF", "SKNUM"}) {
    const int r = library.Find(name).index;
    EXPECT_TRUE(documented.count(r) == 1 && measured.count(r) == 0) << name;
    documented.erase(r);
  }
  for (int r : documented) {
    if (measured.count(r) == 0) extra += " " + library.Rows()[r].name + "#" + std::to_string(r);
  }
  EXPECT_EQ(missing, "") << "rows that write every bar but are not listed";
  EXPECT_EQ(extra, "") << "rows listed that write only their bar";
}

// The tool shows the guide: summaries beside the rows, English categories, and the whole-series
// rows in the help of --single-bar.
TEST(FunctionGuide, TheToolShowsIt) {
  const Outcome list = Tool({"functions", "--category", "Statistics"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Sample standard deviation of X over N bars."), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("15 rows"), std::string::npos);
  EXPECT_EQ(list.out, Tool({"functions", "--category", "统计函数"}).out);
  const Outcome unknown = Tool({"functions", "--category", "stats"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("statistics (统计函数)"), std::string::npos) << unknown.err;

  const Outcome help = Tool({"eval", "--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  std::string flat = help.out;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  for (const std::string_view name : formula::WholeSeriesNames()) {
    const std::string shown = name.find('(') == std::string_view::npos ? std::string(name) : "DYNAINFO(n)";
    EXPECT_TRUE(flat.find(" " + shown + ",") != std::string::npos || flat.find(" " + shown + ".") != std::string::npos)
        << shown;
  }
  EXPECT_NE(flat.find("MA(C,5) at bar 0 is C[0]/5"), std::string::npos);
}

}  // namespace
}  // namespace qorvex::test
