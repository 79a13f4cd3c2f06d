// The instrument facts reader: each key lands in the host record it feeds, and each malformed
// document gets one message at the key or value it is about.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/market_files.h"

namespace qorvex::datafiles {
namespace {

// Uses the optional keys together, with values picked to tell paths apart. Dates come both as text
// and as a number, the dated tables are newest first to show the sorting, the price and volume
// lists have different lengths, one session runs past midnight, and one list of blocks and one
// list of values are empty.
constexpr const char* kFull = R"({
  "code": "300750", "market": 0, "name": "示例电池", "period": "5min",
  "sessions": ["09:30-11:30", "13:00-15:00", "21:00-02:30"],
  "info": { "volumeUnit": 10, "avgMinuteVolume5": 1234, "tradableShares": 2.5e9,
            "earningsPerShare": 7.5, "pbNumerator": 430.5, "pbDenominator": 5200 },
  "shareCapital": [ { "date": "2022-06-20", "totalShares": 3e9, "floatShares": 2e9 },
                    { "date": 20210104, "totalShares": 2e9, "floatShares": 1e9 } ],
  "quote": { "prevClose": 10, "todayOpen": 10.1, "dayHigh": 10.9, "dayLow": 9.8, "lastPrice": 10.5,
             "totalVolume": 5000, "lastVolume": 100, "totalAmount": 52000, "innerVolume": 2400,
             "outerVolume": 2600, "tickChange": -0.01, "tradeDirection": 1, "tickCount": 321,
             "bidPrice": [10.49, 10.48], "bidVolume": [300], "askPrice": [10.5, 10.51, 10.52],
             "askVolume": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] },
  "openingValue": 42, "minutesSinceOpen": 240, "priceSpeed": -0.25,
  "industry": { "name": "电池", "indexMarket": 1, "indexCode": "880310" },
  "region": "福建板块",
  "concepts": ["锂电池", "储能"], "userBlocks": ["自选"], "combinationBlocks": [],
  "rps": [ { "date": "2024-12-31", "values": [90.5, 80] }, { "date": "2024-12-30", "values": [] } ],
  "rpsAverage": [ { "date": "2024-12-31", "value": 77.7 } ],
  "breadth": [ { "date": "2024-12-31", "counts": [1, 2, 3, 4] } ]
})";

TEST(InstrumentFiles, EveryKeyFeedsItsHostRecord) {
  const InstrumentFacts f = ParseInstrument(kFull, "i.json");
  EXPECT_EQ(f.code, "300750");
  EXPECT_EQ(f.market, 0);
  EXPECT_EQ(f.name, "示例电池");
  // The text "5min" has become a period code. The field is an optional, left empty when the
  // document gives no period.
  EXPECT_EQ(f.period, kPeriod5Min);
  // A session across midnight is kept as given; the unused fourth session is empty at its close.
  EXPECT_EQ(f.sessions, (std::array<int16_t, 8>{570, 690, 780, 900, 1260, 150, 150, 150}));

  const host::Instrument& d = f.data;
  // An ASSERT and not an EXPECT: the test has to stop here if the record is missing, since the
  // next lines dereference the optional.
  ASSERT_TRUE(d.info.has_value());
  // The name has no key inside "info"; the reader copies it there from the top level, so it is
  // checked in both places.
  EXPECT_STREQ(d.info->instrumentName, "示例电池");
  // The unary plus here and below passes a copy of the value to the macro, which otherwise would
  // bind a reference to the record's own field.
  EXPECT_EQ(+d.info->volumeUnit, 10);
  EXPECT_EQ(+d.info->avgMinuteVolume5, 1234);
  EXPECT_EQ(+d.info->tradableShares, 2.5e9);
  EXPECT_EQ(+d.info->earningsPerShare, 7.5);
  EXPECT_EQ(+d.info->pbNumerator, 430.5);
  EXPECT_EQ(+d.info->pbDenominator, 5200);

  ASSERT_EQ(d.shareCapital.size(), 2u);
  // The table is keyed by the date as a yyyymmdd number. The record written as 20210104 and the
  // one written as "2022-06-20" therefore end up with keys of the same form.
  EXPECT_EQ(+d.shareCapital.at(20210104).floatShares, 1e9);
  EXPECT_EQ(+d.shareCapital.at(20220620).totalShares, 3e9);

  ASSERT_TRUE(d.quote.has_value());
  const QuoteSnapshot& q = *d.quote;
  EXPECT_EQ(+q.prevClose, 10);
  EXPECT_EQ(+q.todayOpen, 10.1);
  EXPECT_EQ(+q.dayHigh, 10.9);
  EXPECT_EQ(+q.dayLow, 9.8);
  EXPECT_EQ(+q.lastPrice, 10.5);
  EXPECT_EQ(+q.totalVolume, 5000);
  EXPECT_EQ(+q.lastVolume, 100);
  EXPECT_EQ(+q.totalAmount, 52000);
  EXPECT_EQ(+q.innerVolume, 2400);
  EXPECT_EQ(+q.outerVolume, 2600);
  EXPECT_EQ(+q.tickChange, -0.01);
  EXPECT_EQ(+q.tradeDirection, 1);
  EXPECT_EQ(+q.tickCount, 321);
  // Price and volume lists are filled from the front, best level first as the file gives them. Two
  // bid prices were given, so index 1 is the last filled one and index 2 is empty.
  EXPECT_EQ(+q.bidPrice[1], 10.48);
  EXPECT_EQ(+q.bidPrice[2], 0);  // levels not given are empty
  EXPECT_EQ(+q.bidVolume[0], 300);
  EXPECT_EQ(+q.askPrice[2], 10.52);
  // The list with all ten levels filled, read at its last index; an eleventh element is refused in
  // RejectedDocumentsPointAtTheFault.
  EXPECT_EQ(+q.askVolume[9], 10);

  // These three figures are top-level keys of the document and sit directly in the host record,
  // not in its quote.
  EXPECT_EQ(d.openingValue, 42);
  EXPECT_EQ(d.minutesSinceOpen, 240);
  EXPECT_EQ(d.priceSpeed, -0.25);
  // Both blocks are checked before either is dereferenced below.
  ASSERT_TRUE(d.industryBlock && d.regionBlock);
  EXPECT_STREQ(d.industryBlock->name, "电池");
  EXPECT_EQ(+d.industryBlock->blockMarket, 1);
  EXPECT_STREQ(d.industryBlock->blockIndexCode, "880310");
  // The industry feeds two places: the block record that formulas read, and this key, with which
  // the caller can look up the files of the industry's index.
  EXPECT_EQ(f.industryIndex, (std::pair<uint16_t, std::string>{1, "880310"}));
  EXPECT_STREQ(d.regionBlock->name, "福建板块");
  // The lists are stored under numbers: 110 for "concepts", 111 for "userBlocks" and 112 for
  // "combinationBlocks". The order within a list is the file's.
  EXPECT_EQ(d.blockLists.at(110), (std::vector<std::string>{"锂电池", "储能"}));
  EXPECT_EQ(d.blockLists.at(111), (std::vector<std::string>{"自选"}));
  // An empty array in the file still makes an entry. If it did not, at() would throw here.
  EXPECT_TRUE(d.blockLists.at(112).empty());

  // Tables are answered oldest first whatever order the file gives; columns not given are invalid.
  ASSERT_EQ(d.rps.size(), 2u);
  // The date is stored with room for a time of day: 20241230 followed by nine zeros, that is the
  // date times 1,000,000,000. The averages below keep the plain eight digits.
  EXPECT_EQ(+d.rps[0].dateTime, 20241230000000000u);
  // A record with an empty list is kept, with its columns NaN. Zero could not mark them, as it
  // would read as a real figure; NaN needs std::isnan because it does not compare equal to itself.
  EXPECT_TRUE(std::isnan(+d.rps[0].values[0]));
  EXPECT_EQ(+d.rps[1].values[0], 90.5);
  EXPECT_EQ(+d.rps[1].values[1], 80);
  EXPECT_TRUE(std::isnan(+d.rps[1].values[2]));
  ASSERT_EQ(d.rpsAverages.size(), 1u);
  EXPECT_EQ(+d.rpsAverages[0].date, 20241231);
  EXPECT_EQ(+d.rpsAverages[0].value, 77.7);
  ASSERT_EQ(d.breadth.size(), 1u);
  EXPECT_EQ(+d.breadth[0].counts[3], 4);
  // Counts that are not given are 0, unlike the missing columns of the rps table, which are NaN.
  EXPECT_EQ(+d.breadth[0].counts[4], 0);
}

TEST(InstrumentFiles, OnlyCodeAndMarketAreRequired) {
  // The text starts with the three bytes of a UTF-8 byte order mark, which some editors write. The
  // reader has to skip them, or the JSON parser would meet them before the opening brace.
  const InstrumentFacts f =
      ParseInstrument("\xEF\xBB\xBF{\"code\": \"399001\", \"market\": 0}", "i.json");
  EXPECT_EQ(f.code, "399001");
  EXPECT_FALSE(f.period.has_value());
  EXPECT_EQ(f.sessions, DefaultSessions());
  // Parts the document leaves out stay empty, not filled with zeros, so a user of the facts can
  // tell "not given" from "zero". The one condition fails if any of the four is present.
  EXPECT_FALSE(f.data.info || f.data.quote || f.data.industryBlock || f.industryIndex);
  EXPECT_TRUE(f.data.shareCapital.empty());
  // A name alone makes an instrument record with the default lot.
  const InstrumentFacts named =
      ParseInstrument(R"({"code": "1", "market": 1, "name": "x", "period": 6})", "i.json");
  ASSERT_TRUE(named.data.info.has_value());
  // The lot of 100 is filled in by the reader, as this document has no "info" object to give it.
  EXPECT_EQ(+named.data.info->volumeUnit, 100);
  // Here the period was the number 6, not a name; both forms lead to the same code.
  EXPECT_EQ(named.period, kPeriodMonth);
}

TEST(InstrumentFiles, RejectedDocumentsPointAtTheFault) {
  // The start is 32 characters long, so a key added after it begins in column 33. A value begins
  // after its quoted key, a colon and a space: column 41 for "name" and 43 for "period". A change
  // to this text moves the columns in the messages of the cases built on it.
  const std::string base = R"({"code": "600000", "market": 1, )";
  // Document and the whole message expected. A wrong kind of value and a value out of range get
  // different messages: "1" in quotes is no whole number, while 70000 is one but does not fit 0 to
  // 65535. The market 18446744073709551615 is the largest unsigned 64-bit value and must not wrap
  // to a small or negative number on the way to the range check. Dates are compared by value, so
  // 20240102 repeats "2024-01-02".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"",
       "i.json:1:1: expected valid JSON: syntax error while parsing value - unexpected end of "
       "input; "
       "expected '[', '{', or a literal"},
      {"{\"code\": \"600000\",\n \"market\": tru}",
       "i.json:2:12: expected valid JSON: syntax error while parsing value - invalid literal; last "
       "read: "
       "'\"market\": tru}'"},
      {base + "\"name\": \"x\"} {}",
       "i.json:1:46: expected valid JSON: syntax error while parsing value - unexpected '{'; "
       "expected end of input"},
      {"[1, 2]", "i.json:1:1: expected an object for the top-level object"},
      {R"({"market": 1})", "i.json:1:1: expected an object with at least 'code' and 'market'"},
      {base + "\"Name\": \"x\"}",
       "i.json:1:33: expected one of the keys code, market, name, period, sessions, info, "
       "shareCapital, quote, "
       "openingValue, minutesSinceOpen, priceSpeed, industry, region, concepts, userBlocks, "
       "combinationBlocks, "
       "rps, rpsAverage, breadth in the top-level object; found 'Name'"},
      {base + "\"quote\": {\"lastprice\": 1}}",
       "i.json:1:43: expected one of the keys prevClose, todayOpen, dayHigh, dayLow, lastPrice, "
       "totalVolume, "
       "lastVolume, totalAmount, innerVolume, outerVolume, tickChange, tradeDirection, tickCount, "
       "bidPrice, "
       "bidVolume, askPrice, askVolume in 'quote'; found 'lastprice'"},
      {R"({"code": "600000", "market": "1"})", "i.json:1:30: expected a whole number for 'market'"},
      {R"({"code": "600000", "market": 70000})",
       "i.json:1:30: expected a whole number from 0 to 65535 for 'market'"},
      {R"({"code": "600000", "market": 18446744073709551615})",
       "i.json:1:30: expected a whole number from 0 to 65535 for 'market'"},
      {R"({"code": "600000", "market": -1})",
       "i.json:1:30: expected a whole number from 0 to 65535 for 'market'"},
      {R"({"code": "../x", "market": 1})",
       "i.json:1:10: expected a code of letters, digits, '_' and '-' for 'code'"},
      {R"({"code": "", "market": 1})", "i.json:1:10: expected a non-empty text for 'code'"},
      {base + "\"market\": 0}",
       "i.json:1:33: expected each key once in an object: 'market' is given again"},
      {base + "\"name\": \"示例名称太长了超过三十一个字节\"}",
       "i.json:1:41: expected at most 31 bytes of UTF-8 for 'name', found 45"},
      {base + "\"period\": \"2min\"}",
       "i.json:1:43: expected a period (5min, 15min, 30min, 60min, day, week, month, 1min, "
       "multimin, multiday, "
       "quarter, year, realtime, tick, or its code 0-11, 21, 100), found '2min'"},
      {base + "\"period\": true}", "i.json:1:43: expected a period name or code for 'period'"},
      {base + "\"sessions\": [\"09:30-11:30\", \"1300-1500x\"]}",
       "i.json:1:61: expected a session as \"hh:mm-hh:mm\", found \"1300-1500x\""},
      {base + "\"sessions\": []}", "i.json:1:45: expected one to four sessions as \"hh:mm-hh:mm\""},
      {base + "\"sessions\": [\"09:30-09:30\"]}",
       "i.json:1:46: expected a session that ends after it starts"},
      {base + "\"info\": {\"volumeUnit\": 0}}",
       "i.json:1:56: expected a whole number from 1 to 2147483647 for 'volumeUnit'"},
      {base + "\"info\": {\"tradableShares\": -1}}",
       "i.json:1:60: expected a number of 0 or more for 'tradableShares'"},
      {base + "\"shareCapital\": [{\"date\": \"2024-01-02\", \"totalShares\": 1}]}",
       "i.json:1:50: expected 'totalShares' and 'floatShares' in each share-capital record"},
      {base + "\"shareCapital\": [{\"date\": \"2024-01-02\", \"totalShares\": 2, \"floatShares\": "
              "1},\n"
              "{\"date\": 20240102, \"totalShares\": 3, \"floatShares\": 2}]}",
       "i.json:2:10: expected each date once: 2024-01-02 is also element 1"},
      {base + "\"shareCapital\": [{\"date\": \"2024-13-02\", \"totalShares\": 2, \"floatShares\": "
              "1}]}",
       "i.json:1:59: expected a calendar date, found '2024-13-02' for 'date'"},
      {base + "\"shareCapital\": [{\"date\": \"2024-01-02 09:30\", \"totalShares\": 2, "
              "\"floatShares\": 1}]}",
       "i.json:1:59: expected a date without a time of day for 'date'"},
      {base + "\"shareCapital\": {}}", "i.json:1:49: expected an array for 'shareCapital'"},
      {base + "\"shareCapital\": [3]}",
       "i.json:1:50: expected an object for 'shareCapital' element 1"},
      {base + "\"quote\": {\"bidPrice\": [1,2,3,4,5,6,7,8,9,10,11]}}",
       "i.json:1:77: expected at most 10 elements in 'bidPrice'"},
      {base + "\"quote\": {\"askVolume\": [1, \"2\"]}}",
       "i.json:1:60: expected a number for 'askVolume' element 2"},
      {base + "\"quote\": {\"tradeDirection\": 0.5}}",
       "i.json:1:61: expected a whole number for 'tradeDirection'"},
      {base + "\"industry\": {\"indexCode\": \"880310\"}}",
       "i.json:1:45: expected a 'name' in 'industry'"},
      {base + "\"region\": \"\"}", "i.json:1:43: expected a non-empty text for 'region'"},
      {base + "\"concepts\": [\"a\", 7]}", "i.json:1:51: expected a text for 'concepts' element 2"},
      {base + "\"rps\": [{\"date\": \"2024-01-02\", \"values\": ["
              "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]}]}",
       "i.json:1:125: expected at most 20 elements in 'values'"},
      {base + "\"breadth\": [{\"date\": \"2024-01-02\", \"counts\": [1.5]}]}",
       "i.json:1:79: expected a whole number for 'counts' element 1"},
      {base + "\"rpsAverage\": [{\"date\": \"2024-01-02\"}]}",
       "i.json:1:48: expected a 'value' in each rpsAverage record"},
      {"{\"code\": \"600000\", \"market\": 1, \"name\": \"\xFF\"}",
       "i.json:1:42: expected UTF-8 or GBK text"},
  };
  for (const auto& [text, message] : cases) {
    // The document is the only label of a case, so it is put in the trace to show which one
    // failed.
    SCOPED_TRACE(text);
    try {
      ParseInstrument(text, "i.json");
      // Reached only if no exception was thrown. Without it, a document that is wrongly accepted
      // would pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      // One side is a C string and the other a std::string, so this compares the text and not the
      // pointers.
      EXPECT_EQ(e.what(), message);
    }
  }
}

// Texts written with escapes are decoded; repeated keys are found at any depth, the first in
// the file reported even when a later object closes first; nesting and size have limits.
TEST(InstrumentFiles, EscapesRepeatsNestingAndSize) {
  // The raw string keeps the backslashes, so it is the JSON reader that decodes them. The escape
  // 006b is the letter k, which makes the second key "market", and 793a is the first character of
  // the expected name.
  const InstrumentFacts f = ParseInstrument(
      R"({"code": "600000", "mar\u006bet": 1, "name": "\u793a\"x\"", "concepts": ["a\\b", "c"]})", "i.json");
  // Shows that keys are decoded before they are matched; compared as written, the key would be
  // unknown and the required market missing.
  EXPECT_EQ(f.market, 1);
  EXPECT_EQ(f.name, "示\"x\"");
  EXPECT_EQ(f.data.blockLists.at(110), (std::vector<std::string>{"a\\b", "c"}));

  // A hundred arrays are opened and none is closed, so the text is also invalid JSON and the wrong
  // type for "quote". The nesting limit has to be what is reported.
  const std::string deep = R"({"code": "600000", "market": 1, "quote": )" + std::string(100, '[');
  // A repeated key is reported even where the document is also cut short or has a value missing,
  // so the check does not wait for a complete parse. For the nesting case, find gives the first
  // bracket counted from 0; the 64th bracket is 63 further on, and columns count from 1, which
  // makes find + 64. The oversized text is one byte over the limit, and its message has no line or
  // column because it is about the file as a whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"code": "1", "market": 1, "quote": {"dayLow": 1, "dayLow": 2}})",
       "i.json:1:51: expected each key once in an object: 'dayLow' is given again"},
      {R"({"code": "1", "c\u006fde": "2", "quote": {"dayLow": 1, "dayLow": 2}})",
       "i.json:1:15: expected each key once in an object: 'code' is given again"},
      {R"({"code": "1", "code": "2", "quote": {"dayLow": 1, "dayLow": 2})",  // never closed
       "i.json:1:15: expected each key once in an object: 'code' is given again"},
      {R"({"code": "1", "market": 1, "quote": {"dayLow": 1, "dayLow": })",
       "i.json:1:51: expected each key once in an object: 'dayLow' is given again"},
      // The root and 63 arrays are open when the 64th array starts.
      {deep, "i.json:1:" + std::to_string(deep.find('[') + 64) +
                 ": expected arrays and objects nested at most 64 levels deep"},
      {std::string(kMaxJsonFileBytes + 1, ' '),
       "i.json: expected a file of at most 8388608 bytes, found " + std::to_string(kMaxJsonFileBytes + 1)},
  };
  for (const auto& [text, message] : cases) {
    // Only the first 80 characters go into the trace, because one of the documents is more than 8
    // MB long.
    SCOPED_TRACE(text.substr(0, 80));
    try {
      ParseInstrument(text, "i.json");
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(InstrumentFiles, BlockCounts) {
  const auto counts = ParseBlockCounts(R"({"电池": 41, "银行": 0})", "blocks.json");
  // A count of 0 is accepted and kept as an entry; the cases below show that -1 is not.
  EXPECT_EQ(counts, (std::vector<std::pair<std::string, int32_t>>{{"电池", 41}, {"银行", 0}}));
  // Columns count characters, not bytes. In the first document the value follows a brace, a quoted
  // name of two characters, a colon and a space, so it stands in column 8; counted in UTF-8 bytes
  // it would be 12. Block names are free text, so the message repeats the name in question.
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {R"({"电池": -1})",
            "blocks.json:1:8: expected a whole number from 0 to 2147483647 for '电池'"},
           {R"({"电池": "41"})", "blocks.json:1:8: expected a whole number for '电池'"},
           {R"([41])", "blocks.json:1:1: expected an object of block names and member counts"},
       }) {
    try {
      ParseBlockCounts(text, "blocks.json");
      // The text is added to the failure because this loop sets no trace of its own.
      ADD_FAILURE() << text << " accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace qorvex::datafiles
