// Damaged files: seeded byte edits of valid bar and instrument files either still load or get a
// DataError with a position, and never another exception, a crash or an out-of-bounds access
// (the asan build runs this too).
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "datafiles/market_files.h"

namespace qorvex::datafiles {
namespace {

// Applies one to four random edits to its own copy of the text: overwrite a byte, insert one,
// erase a short run, or cut the tail. Every choice comes from rng, so the same generator state and
// input give the same damaged text.
std::string Mutate(std::string text, std::mt19937& rng) {
  static constexpr char kBytes[] = ",\t\n\r\"{}[]:-./ 0123456789eE+xT\xFF\xE6\x97\xA5";
  const int edits = 1 + static_cast<int>(rng() % 4);
  // The loop stops once the text is empty, because the modulo by text.size() below would then
  // divide by zero.
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const size_t at = rng() % text.size();
    // The minus one keeps the literal's terminating zero out of the draw.
    const char byte = kBytes[rng() % (sizeof kBytes - 1)];
    switch (rng() % 4) {
      case 0:
        text[at] = byte;
        break;
      case 1:
        text.insert(at, 1, byte);
        break;
      case 2:
        // Asks for 1 to 8 bytes; erase stops at the end of the text if fewer remain.
        text.erase(at, 1 + rng() % 8);
        break;
      default:
        // When at is 0 nothing is left, which ends the edits early.
        text = text.substr(0, at);
        break;  // cut short
    }
  }
  return text;
}

// Each round damages a fresh copy of valid, so edits never pile up across rounds, while rng runs
// on and varies them. A failed ASSERT returns from here and skips the remaining rounds.
template <typename Parse>
void ExpectMessageOrLoad(const std::string& valid, Parse parse, uint32_t seed) {
  std::mt19937 rng(seed);
  // The position is optional: both "f:3:7: expected ..." and "f: expected ..." match. The leading
  // f is the file name the tests pass to the parsers.
  const std::regex positioned(R"(^f:(\d+:\d+:)? expected [^\n\r]+$)");
  const std::regex count(R"(^f: \d+ faults(, the first 10 shown)?$)");
  int rejected = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = Mutate(valid, rng);
    try {
      parse(text);
    } catch (const DataError& e) {
      ++rejected;
      // Every fault on a line of its own, then the count when there are several.
      ASSERT_FALSE(e.faults.empty());
      // total may exceed the faults kept, which are capped at kShownFaults.
      EXPECT_EQ(e.faults.size(), std::min(e.total, kShownFaults));
      for (const std::string& fault : e.faults) {
        EXPECT_TRUE(std::regex_match(fault, positioned)) << fault << "\nfor:\n" << text;
      }
      std::string expected;
      for (const std::string& fault : e.faults) expected += (expected.empty() ? "" : "\n") + fault;
      const std::string what = e.what();
      if (e.total > 1) {
        // Must hold before the substr below, which throws std::out_of_range for a start past the
        // end. The extra 1 skips the separator before the count line.
        ASSERT_GT(what.size(), expected.size() + 1);
        EXPECT_TRUE(std::regex_match(what.substr(expected.size() + 1), count)) << what;
        EXPECT_EQ(what.substr(0, expected.size()), expected);
      } else {
        EXPECT_EQ(what, expected);
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a DataError: " << e.what() << "\nfor:\n" << text;
    }
  }
  // Guards against a vacuous pass: more than a third of the 3000 rounds must be rejected.
  EXPECT_GT(rejected, 1000);  // the edits do damage most files
}

TEST(DamagedFiles, BarsGetAMessageOrLoad) {
  // One time is quoted, so edits can also break a quoted field.
  const std::string valid =
      "date,time,open,high,low,close,volume,amount,adv\n"
      "2024-01-15,09:35,10,11,9.5,10.5,1000,10400,5\n"
      "2024-01-15,\"09:40\",10.5,10.8,10.1,10.2,800,8300.5,6\n"
      "2024-01-15,09:45,10.2,10.4,10,10.3,900,9000,7\n";
  ExpectMessageOrLoad(
      valid, [](const std::string& t) { ParseBars(t, "f", kPeriod5Min); }, 1);
}

TEST(DamagedFiles, InstrumentsGetAMessageOrLoad) {
  // Dates appear both as text and as a plain number, so edits reach both forms.
  const std::string valid = R"({"code": "300750", "market": 0, "name": "示例", "period": "day",
    "sessions": ["09:30-11:30", "13:00-15:00"], "info": {"volumeUnit": 100, "tradableShares": 2e9},
    "shareCapital": [{"date": "2021-01-04", "totalShares": 3e9, "floatShares": 2e9}],
    "quote": {"lastPrice": 10.5, "bidPrice": [10.49, 10.48], "tradeDirection": 0},
    "industry": {"name": "电池", "indexMarket": 1, "indexCode": "880310"}, "concepts": ["锂电池"],
    "rps": [{"date": "2024-12-31", "values": [1, 2]}], "breadth": [{"date": 20241231, "counts": [1]}]})";
  ExpectMessageOrLoad(
      valid, [](const std::string& t) { ParseInstrument(t, "f"); }, 2);
}

}  // namespace
}  // namespace qorvex::datafiles
