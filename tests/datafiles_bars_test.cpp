// The bar file reader: every accepted form gives the bars it spells, every rejected form one
// message with the file, line and column of the fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "datafiles/market_files.h"
#include "functions/datetime/calendar.h"
#include "host/kernel.h"

namespace qorvex::datafiles {
namespace {

namespace fs = std::filesystem;

// Runs bar text held in string literals through the parser and compares the resulting records,
// notes or exact error text with hand-written expectations. Most tests loop over a table of cases
// under a trace label, so one failing case names itself and the rest usually still run. Accepted
// text is judged field by field through BarsAre, while rejected text is judged by the full wording
// of the DataError, often collected by ErrorOf. The positions in the messages follow from the
// literal rows, so changing a row's text or the shared header moves the expected lines and
// columns. Only the unreadable-file test touches the disk.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One bar as a case spells it. The last three members have defaults, so a case without open
// interest or breadth columns stops after the amount and thereby expects zeros there.
struct Expected {
  int64_t dateTime;
  double open, high, low, close, volume, amount;
  double openInterest = 0;
  int32_t advancing = 0, declining = 0;
};

// NaN never equals itself under ==, yet it is the expected volume or amount when the column is
// missing. Two NaNs therefore count as a match, and a NaN against a number does not.
bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

::testing::AssertionResult BarsAre(const std::vector<BarRecord>& bars,
                                   const std::vector<Expected>& want) {
  // The sizes are compared first because the loop below indexes both vectors with the same i.
  if (bars.size() != want.size()) {
    return ::testing::AssertionFailure() << bars.size() << " bars, expected " << want.size();
  }
  for (size_t i = 0; i < bars.size(); ++i) {
    const BarRecord& b = bars[i];
    const Expected& w = want[i];
    // Prices, volume and amount go through Same because they may be NaN. Open interest and the
    // counts use plain comparison, since a missing column is expected to give 0 there, not NaN.
    if (b.dateTime != w.dateTime || !Same(b.open, w.open) || !Same(b.high, w.high) ||
        !Same(b.low, w.low) || !Same(b.close, w.close) || !Same(b.volume, w.volume) ||
        !Same(b.amount, w.amount) || b.openInterest != w.openInterest ||
        b.advancing != w.advancing || b.declining != w.declining) {
      return ::testing::AssertionFailure()
             << "bar " << i << ": " << b.dateTime << " " << b.open << " " << b.high << " " << b.low
             << " " << b.close << " vol " << b.volume << " amo " << b.amount << " oi "
             << b.openInterest << " adv " << b.advancing << " dec " << b.declining << ", expected "
             << w.dateTime << " " << w.open << " " << w.high << " " << w.low << " " << w.close
             << " vol " << w.volume << " amo " << w.amount;
    }
  }
  return ::testing::AssertionSuccess();
}

// Packs date and time into one decimal integer whose last nine digits are hhmmssmmm. D(20240102,
// 150000000) is 20240102150000000, that is 15:00:00.000 on that day. A morning time is written
// without its leading zero, 93500000 for 09:35, because a leading 0 would make the literal octal.
constexpr int64_t D(int64_t yyyymmdd, int64_t hhmmssmmm = 0) {
  return yyyymmdd * 1000000000LL + hhmmssmmm;
}

// The absent member lists the fields the parser must report as having no column. Its empty default
// makes every case that leaves it out assert that nothing was reported.
struct Accepted {
  const char* name;
  std::string text;
  int16_t period;
  std::vector<Expected> bars;
  std::vector<std::string> absent = {};
};

// The expected bars are always listed oldest first, whatever order the text uses, so the cases
// written newest first also check the reversal.
TEST(BarFiles, AcceptedForms) {
  // Some cells pin down finer rules. In the time column 945 means 09:45 and 095000 means 09:50:00,
  // so the number of digits decides how a run is split. In 9:45:00.5 the .5 is a fraction of a
  // second, giving 500 ms and the value 94500500. The low and close of -2 show that negative
  // prices pass as long as they keep the order of low, close and high.
  const std::vector<Accepted> cases = {
      {"plain header, oldest first",
       "date,open,high,low,close,volume,amount\n"
       "2024-01-02,10,11,9.5,10.5,1000,10400\n2024-01-03,10.5,10.8,10.1,10.2,800,8300.5\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10400},
        {D(20240103), 10.5, 10.8, 10.1, 10.2, 800, 8300.5}}},
      {"any order and case, aliases, unknown columns ignored",
       "Close,Adj "
       "Close,VOL,Low,Trade_Date,HIGH,Open,Turnover,code\n10.5,10.4,1000,9.5,20240102,11,10,10400,"
       "x\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10400}}},
      {"tab-separated, with spaces around fields",
       "date\topen\thigh\tlow\tclose\tvol\tamo\n"
       " 2024/1/2 \t 10\t11\t9.5\t10.5\t1000\t10400\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10400}}},
      {"newest first is turned around",
       "date,open,high,low,close,volume,amount\n"
       "2024-01-03,10.5,10.8,10.1,10.2,800,8300.5\n2024-01-02,10,11,9.5,10.5,1000,10400\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10400},
        {D(20240103), 10.5, 10.8, 10.1, 10.2, 800, 8300.5}}},
      {"Chinese header in UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF日期,开盘,最高,最低,收盘,成交量,成交额\n2024-01-02,10,11,9.5,10.5,1000,10400\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10400}}},
      {"Chinese header in GBK, price words with 价",
       // 日期,开盘价,最高价,最低价,收盘价,成交量,成交额 in GBK
       "\xC8\xD5\xC6\xDA,\xBF\xAA\xC5\xCC\xBC\xDB,\xD7\xEE\xB8\xDF\xBC\xDB,"
       "\xD7\xEE\xB5\xCD\xBC\xDB,"
       "\xCA\xD5\xC5\xCC\xBC\xDB,\xB3\xC9\xBD\xBB\xC1\xBF,\xB3\xC9\xBD\xBB\xB6\xEE\n2024-01-02,10,"
       "11,9.5,10.5,1000,10400\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10400}}},
      {"CRLF, blank lines, quoted fields",
       "\r\n\"date\",\"open\",high,low,close,volume,amount\r\n\r\n"
       "\"2024-01-02\", \"10\" ,11,9.5,\"10.5\",1000,\"1e4\"\r\n\r\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10000}}},
      {"no volume or amount columns: invalid, never zero",
       "date,open,high,low,close\n2024-01-02,10,11,9.5,10.5\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, NaN, NaN}},
       {"volume", "amount"}},
      {"open interest and breadth counts",
       "date,open,high,low,close,volume,amount,open_interest,adv,dec\n"
       "2024-01-02,10,11,9.5,10.5,1000,10400,5000,1200,800.0\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10400, 5000, 1200, 800}}},
      {"daily bars keep the time they carry",
       "date,open,high,low,close,volume,amount\n"
       "2024-01-02 15:00,10,11,9.5,10.5,1,1\n20240103,10,11,9.5,10.5,1,1\n",
       kPeriodDay,
       {{D(20240102, 150000000), 10, 11, 9.5, 10.5, 1, 1}, {D(20240103), 10, 11, 9.5, 10.5, 1, 1}}},
      {"date and time in one cell: separators, T, digit runs",
       "datetime,open,high,low,close,volume,amount\n"
       "2024-01-15 09:35,1,1,1,1,1,1\n2024-01-15T09:40:00,1,1,1,1,1,1\n2024/1/15 "
       "9:45:00.5,1,1,1,1,1,1\n"
       "202401150950,1,1,1,1,1,1\n20240115095500,1,1,1,1,1,1\n20240115100000250,1,1,1,1,1,1\n",
       kPeriod5Min,
       {{D(20240115, 93500000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 94000000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 94500500), 1, 1, 1, 1, 1, 1},
        {D(20240115, 95000000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 95500000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 100000250), 1, 1, 1, 1, 1, 1}}},
      {"a time column: hh:mm, hhmm, hmm, hhmmss, with milliseconds",
       "日期,时间,开盘,最高,最低,收盘,成交量,成交额\n"
       "2024-01-15,09:35,1,1,1,1,1,1\n2024-01-15,0940,1,1,1,1,1,1\n2024-01-15,945,1,1,1,1,1,1\n"
       "2024-01-15,095000,1,1,1,1,1,1\n2024-01-15,13:05:00.125,1,1,1,1,1,1\n",
       kPeriod5Min,
       {{D(20240115, 93500000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 94000000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 94500000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 95000000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 130500125), 1, 1, 1, 1, 1, 1}}},
      {"same date at two times is two intraday bars, newest first",
       "date,time,open,high,low,close,volume,amount\n"
       "2024-01-16,09:35,2,2,2,2,2,2\n2024-01-15,15:00,1,1,1,1,1,1\n2024-01-15,09:35,1,1,1,1,1,1\n",
       kPeriod5Min,
       {{D(20240115, 93500000), 1, 1, 1, 1, 1, 1},
        {D(20240115, 150000000), 1, 1, 1, 1, 1, 1},
        {D(20240116, 93500000), 2, 2, 2, 2, 2, 2}}},
      {"semicolons when the header has them",
       "date;open;high;low;close;volume;amount\n2024-01-02;10;11;9.5;10.5;1000;10400\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, 10400}}},
      {"R's time-series export: Index and SYMBOL.Field",
       "\"Index\",\"AAPL.Open\",\"AAPL.High\",\"AAPL.Low\",\"AAPL.Close\",\"AAPL.Volume\","
       "\"AAPL.Adjusted\"\n2024-01-02,10,11,9.5,10.5,1000,10.2\n",
       kPeriodDay,
       {{D(20240102), 10, 11, 9.5, 10.5, 1000, NaN}},
       {"amount"}},
      {"signs, exponents, a leap day, prices at their bounds",
       "date,open,high,low,close,volume,amount\n"
       "2024-02-29,+1.5e1,15,-2,-2,0,0\n",
       kPeriodDay,
       {{D(20240229), 15, 15, -2, -2, 0, 0}}},
  };
  // The trace label lasts for one pass of the loop, and both output vectors are created anew in
  // each pass, so no bars or absent names carry over between cases.
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> absent;
    std::vector<BarRecord> bars;
    // The assignment sits inside the macro so that a throw is reported with its case name. ASSERT
    // rather than EXPECT ends the test here, since bars would otherwise stay empty and produce a
    // second, misleading failure.
    ASSERT_NO_THROW(bars = ParseBars(c.text, "bars.csv", c.period, &absent));
    EXPECT_TRUE(BarsAre(bars, c.bars));
    // Order matters in this comparison: the names must come as volume, then amount.
    EXPECT_EQ(absent, c.absent);
  }
}

// The message is the complete text of the exception, compared exactly, so rewording a message in
// the parser means changing the cases here too.
struct Rejected {
  std::string text;
  int16_t period;
  std::string message;
};

// Many expected columns rest on this field order. A ten-character date and its comma put open at
// column 12, and with one-character values high, low, close, volume and amount start at 14, 16,
// 18, 20 and 22.
constexpr const char* kHead = "date,open,high,low,close,volume,amount\n";

TEST(BarFiles, RejectedFormsNameFileLineAndColumn) {
  // A std::string copy is needed because two character pointers cannot be joined with +, as the
  // cases do with the header and their rows.
  const std::string h = kHead;
  // A row with too few fields is reported just past its end: six fields fill 20 characters, so the
  // fault is at 21. A row with too many is reported at the first extra field, column 24 for an
  // eighth one. Lines are physical lines: blank ones count, and so does a line break inside
  // quotes, after which columns start again at 1. Two times on one date clash for daily bars,
  // while for intraday bars only an equal date and time does.
  const std::vector<Rejected> cases = {
      {"", kPeriodDay, "b.csv: expected a header row and bars, found no text"},
      {h, kPeriodDay, "b.csv:2:1: expected at least one bar after the header"},
      {"date,open,high,low,volume\n2024-01-02,1,1,1,1\n", kPeriodDay,
       "b.csv:1:1: expected a header row naming the columns date, open, high, low and close; "
       "found the columns 'date', 'open', 'high', 'low', 'volume' (separated by commas); missing "
       "close (named close, 收盘, 收盘价)"},
      {"Datum;Open;High;Low;Schluss\n", kPeriodDay,
       "b.csv:1:1: expected a header row naming the columns date, open, high, low and close; "
       "found the columns 'Datum', 'Open', 'High', 'Low', 'Schluss' (separated by semicolons); "
       "missing date (named date, datetime, tradedate, tradetime, index, 日期, 交易日期); close "
       "(named close, 收盘, 收盘价)"},
      {"date,open,high,low,close,vol,volume\n", kPeriodDay,
       "b.csv:1:30: expected each field once: 'volume' names the volume again (column 6)"},
      {h + "2024-01-02,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:21: expected 7 fields as in the header, found 6"},
      {h + "2024-01-02,1,1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:24: expected 7 fields as in the header, found 8"},
      {h + "2024-01-02,1,1,,1,1,1\n", kPeriodDay,
       "b.csv:2:16: expected a number for low, found an empty field"},
      {h + "2024-01-02,1,1,1,1.2.3,1,1\n", kPeriodDay,
       "b.csv:2:18: expected a number for close, found '1.2.3'"},
      {h + "2024-01-02,1,1,1,1,1e999,1\n", kPeriodDay,
       "b.csv:2:20: expected a number for volume within the range of a double (±1.8e308), found "
       "'1e999'"},
      {h + "2024-01-02,1,1,1,inf,1,1\n", kPeriodDay,
       "b.csv:2:18: expected a number for close, found 'inf'"},
      {h + "2024-01-02,1,1,1,1,-5,1\n", kPeriodDay,
       "b.csv:2:20: expected a volume of 0 or more, found -5"},
      {h + "2024-01-02,1,1,2,1,1,1\n", kPeriodDay,
       "b.csv:2:16: expected a low no higher than the high (1), found 2"},
      {h + "2024-01-02,1,2,1,2.5,1,1\n", kPeriodDay,
       "b.csv:2:18: expected the close within the bar's low and high (1 to 2), found 2.5"},
      {h + "2023-02-29,1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:1: expected a calendar date, found '2023-02-29'"},
      {h + "02/01/2024,1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:1: expected a date as YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD, optionally with a time "
       "of day, found '02/01/2024'"},
      {h + "2024-01-02 25:00,1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:1: expected a time of day from 00:00:00 to 23:59:59, found '2024-01-02 25:00'"},
      {"date,time,open,high,low,close\n2024-01-02,9h35,1,1,1,1\n", kPeriod5Min,
       "b.csv:2:12: expected a time of day as hh:mm[:ss[.mmm]] or hhmm[ss], found '9h35'"},
      {"date,time,open,high,low,close\n2024-01-02 09:35,09:35,1,1,1,1\n", kPeriod5Min,
       "b.csv:2:1: expected a date without a time of day: the time column gives the time"},
      {h + "2024-01-02,1,1,1,1,1,1\n", kPeriod5Min,
       "b.csv:2:1: expected a time of day for intraday bars (a time column or a date with a time)"},
      {h + "2024-01-02,1,1,1,1,1,1\n2024-01-03,1,1,1,1,1,1\n2024-01-02 15:00,1,1,1,1,1,1\n",
       kPeriodDay,
       "b.csv:4:1: expected bars in one date order: 2024-01-02 follows 2024-01-03 (line 3) in a "
       "file that runs "
       "oldest first from line 2"},
      {h + "2024-01-02,1,1,1,1,1,1\n2024-01-02 15:00,1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:3:1: expected one bar per date: 2024-01-02 is also on line 2"},
      {h + "2024-01-02 09:35,1,1,1,1,1,1\n\n2024-01-02 09:35:00,1,1,1,1,1,1\n", kPeriod5Min,
       "b.csv:4:1: expected one bar per date and time: 2024-01-02 09:35:00 is also on line 2"},
      {h + "2024-01-05,1,1,1,1,1,1\n2024-01-04,1,1,1,1,1,1\n2024-01-08,1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:4:1: expected bars in one date order: 2024-01-08 follows 2024-01-04 (line 3) in a "
       "file that runs "
       "newest first from line 2"},
      {"date,open,high,low,close,note\n2024-01-02,1,1,1,1,\"two\nlines\"\n2024-01-03,1,1,1,x,1\n",
       kPeriodDay, "b.csv:4:18: expected a number for close, found 'x'"},
      {"date,note,open,high,low,close\n2024-01-02,\"two\nlines\",1,1,1,x\n", kPeriodDay,
       "b.csv:3:14: expected a number for close, found 'x'"},
      {h + "2024-01-02,\"1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:12: expected a closing quote for the field opened here"},
      {h + "2024-01-02,\"1\"x,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:15: expected a delimiter (',') or the end of the line after a quoted field"},
      {h + "2024-01-02,1\"2,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:13: expected no quote inside an unquoted field (quote the whole field)"},
      {h + "2024-01-02,1,1,1,1,1,-5\n", kPeriodDay,
       "b.csv:2:22: expected an amount of 0 or more, found -5"},
      {"date,open,high,low,close,oi\n2024-01-02,1,1,1,1,-1\n", kPeriodDay,
       "b.csv:2:20: expected an open interest of 0 or more, found -1"},
      {"date,open,high,low,close,adv\n2024-01-02,1,1,1,1,-3\n", kPeriodDay,
       "b.csv:2:20: expected an advancing of 0 or more, found -3"},
      {h + "2024-01-02,1,1,NA,1,1,1\n", kPeriodDay,
       "b.csv:2:16: expected a number for low, found 'NA'"},
      {h + "2024-01-02,1,1,1,1,1e400,1\n", kPeriodDay,
       "b.csv:2:20: expected a number for volume within the range of a double (±1.8e308), found "
       "'1e400'"},
      {h + "2024-01-02,1,1,1,+-1,1,1\n", kPeriodDay,
       "b.csv:2:18: expected a number for close, found '+-1'"},
      {h + "2020-13-02,1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:1: expected a calendar date, found '2020-13-02'"},
      {"date,open,high,low,close\n2024-01-02 09:30,1,1,1,1\n2024-01-02 09:35,1,1,1,1\n",
       kPeriodDay,
       "b.csv:3:1: expected one bar per date: 2024-01-02 is also on line 2; bars with a time of "
       "day need an intraday period (5min, 1min, 60min, ...)"},
      {"date,open,high,low,close,adv\n2024-01-02,1,1,1,1,12.5\n", kPeriodDay,
       "b.csv:2:20: expected a whole number of issues for advancing, found 12.5"},
      {"date,open,high,low,close\n2024-01-02,1,1,1,1\n\xFF\xFF\xFF\n", kPeriodDay,
       "b.csv:3:1: expected UTF-8 or GBK text"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The result is dropped because only the exception matters. ADD_FAILURE records the failure
      // without leaving the loop, so the remaining cases still run. An exception of another type
      // is not caught here and ends the whole test as a failure.
      ParseBars(c.text, "b.csv", c.period);
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      // One side is a std::string, so this compares the characters and not two pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// Columns count characters, so a fault after Chinese text is shown where an editor shows it.
TEST(BarFiles, ColumnsCountCharactersNotBytes) {
  try {
    // The fault lies in an all-ASCII row after a Chinese header, so close is at column 18, just as
    // under an English header.
    ParseBars("日期,开盘,最高,最低,收盘\n2024-01-02,1,1,1,x\n", "b.csv", kPeriodDay);
    ADD_FAILURE() << "accepted";
  } catch (const DataError& e) {
    // Both sides are C strings here, so EXPECT_STREQ is needed; EXPECT_EQ would compare their
    // addresses.
    EXPECT_STREQ(e.what(), "b.csv:2:18: expected a number for close, found 'x'");
  }
  try {
    // Each header word is two characters and a comma, so the sixth starts at 5 * 3 + 1 = 16.
    // Counted in UTF-8 bytes it would be 5 * 7 + 1 = 36. The "column 2" in the message is the
    // position of the earlier field, not a character count.
    ParseBars("日期,开盘,最高,最低,收盘,开盘\n", "b.csv", kPeriodDay);
    ADD_FAILURE() << "accepted";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(),
                 "b.csv:1:16: expected each field once: '开盘' names the open again (column 2)");
  }
}

// Turns a throwing call into a value: the DataError text, or "accepted" when nothing was thrown. A
// read that wrongly succeeds then shows up as an ordinary string mismatch. The text is copied into
// the returned string before the exception object goes away, and exceptions of other types pass
// through to the test.
std::string ErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const DataError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(BarFiles, AnUnreadableFileSaysWhy) {
  // The process id in the name keeps test processes running at the same time from sharing, and
  // deleting, one another's directory.
  const fs::path dir = fs::temp_directory_path() / ("qorvex_bars_" + std::to_string(getpid()));
  fs::create_directories(dir);
  EXPECT_EQ(ErrorOf([] { ReadBars("/nonexistent/bars.csv", kPeriodDay); }),
            "/nonexistent/bars.csv: expected a readable file, found no such file");
  EXPECT_EQ(ErrorOf([&] { ReadBars(dir, kPeriodDay); }),
            dir.string() + ": expected a readable file, found a directory");
  // Permissions do not stop the superuser.
  if (geteuid() != 0) {
    const fs::path locked = dir / "locked.csv";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before its permissions are taken away.
    std::ofstream(locked) << kHead << "2024-01-02,1,1,1,1,1,1\n";
    // Clearing every permission bit leaves the file in place but unreadable, which must be told
    // apart from a file that does not exist.
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(ErrorOf([&] { ReadBars(locked, kPeriodDay); }),
              locked.string() + ": expected a readable file, found no permission to read it");
  }
  // Deleting the locked file works because that needs write permission on its directory, not on
  // the file. The checks above are EXPECTs, so a failed one does not skip this cleanup.
  fs::remove_all(dir);
}

// A file is checked whole: the first ten faults with their positions, then the count.
TEST(BarFiles, EveryFaultIsReportedUpToTenThenCounted) {
  std::string text = kHead;
  for (int day = 1; day <= 12; ++day) {
    text += "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ",1,1,1," +
            (day % 2 ? "x" : "2") + ",1,1\n";
  }
  try {
    ParseBars(text, "b.csv", kPeriodDay);
    // FAIL leaves the test at once, which is fine here because there is no further case in a loop
    // to reach.
    FAIL() << "accepted";
  } catch (const DataError& e) {
    // The total goes on counting after the stored list has reached its limit of ten, so the two
    // numbers differ on purpose.
    EXPECT_EQ(e.total, 12u);
    ASSERT_EQ(e.faults.size(), 10u);
    EXPECT_EQ(e.faults[0], "b.csv:2:18: expected a number for close, found 'x'");
    EXPECT_EQ(e.faults[1], "b.csv:3:18: expected the close within the bar's low and high (1 to 1), "
                           "found 2");
    EXPECT_EQ(e.faults[9], "b.csv:11:18: expected the close within the bar's low and high (1 to 1), "
                           "found 2");
    // The text is the listed faults followed by the count, joined by line breaks with none at the
    // end. Ten faults and one count line make eleven lines and so ten breaks.
    const std::string what = e.what();
    EXPECT_EQ(what.substr(what.rfind('\n') + 1), "b.csv: 12 faults, the first 10 shown");
    EXPECT_EQ(std::count(what.begin(), what.end(), '\n'), 10);
  }
  // Faults of one row are each reported; a misplaced row is one fault, and the order goes on
  // from the bar before it.
  EXPECT_EQ(ErrorOf([] {
              ParseBars(std::string(kHead) + "2024-01-02,1,1,1,1,1,1\n2024-01-05,1,1,1,1,1,1\n"
                                             "2024-01-03,y,1,1,1,-1,1\n2024-01-04,1,1,1,1,1,1\n"
                                             "2024-01-08,1,1,1,1,1,1\n",
                        "b.csv", kPeriodDay);
            }),
            "b.csv:4:12: expected a number for open, found 'y'\n"
            "b.csv:4:20: expected a volume of 0 or more, found -1\n"
            "b.csv:5:1: expected bars in one date order: 2024-01-04 follows 2024-01-05 (line 3) in "
            "a file that runs oldest first from line 2\n"
            "b.csv: 3 faults");
}

// An empty notes list does not mean that no notes are expected. It marks the case with more than
// ten bad rows, which the loop checks by a count and two sample notes.
struct Skipping {
  const char* name;
  std::string rows;  // after kHead
  std::vector<int64_t> kept;
  std::vector<std::string> notes;
};

TEST(BarFiles, SkipBadRowsLeavesOutEveryListedFaultAndSaysSo) {
  BarOptions skip;
  skip.skipBadRows = true;
  // In the first case nine bad rows stand between two good ones, so both ends must survive. Each
  // note keeps the position the fault has in the original text: the close of 1.5 takes three
  // characters, which moves a bad volume from column 20 to 22.
  const std::vector<Skipping> cases = {
      {"values outside their range or missing",
       "2024-01-02,1,2,1,1.5,1,1\n"
       "2024-01-03,3,2,1,1.5,1,1\n"      // open above the high
       "2024-01-04,1,2,1,0.5,1,1\n"      // close below the low
       "2024-01-05,1,2,3,1.5,1,1\n"      // low above the high
       "2024-01-08,1,2,1,1.5,-1,1\n"     // negative volume
       "2024-01-09,1,2,1,1.5,1,-2\n"     // negative amount
       "2024-01-10,1,2,1,,1,1\n"         // empty close
       "2024-01-11,NA,2,1,1.5,1,1\n"
       "2024-01-12,1,NaN,1,1.5,1,1\n"
       "2024-01-15,1,2,null,1.5,1,1\n"
       "2024-01-16,1,2,1,1.5,1,1\n",
       {D(20240102), D(20240116)},
       {"b.csv:3:12: left out: expected the open within the bar's low and high (1 to 2), found 3",
        "b.csv:4:18: left out: expected the close within the bar's low and high (1 to 2), found 0.5",
        "b.csv:5:16: left out: expected a low no higher than the high (2), found 3",
        "b.csv:6:22: left out: expected a volume of 0 or more, found -1",
        "b.csv:7:24: left out: expected an amount of 0 or more, found -2",
        "b.csv:8:18: left out: expected a number for close, found an empty field",
        "b.csv:9:12: left out: expected a number for open, found 'NA'",
        "b.csv:10:14: left out: expected a number for high, found 'NaN'",
        "b.csv:11:16: left out: expected a number for low, found 'null'",
        "b.csv: 9 bad rows left out"}},
      {"more than ten: the first ten and the count",
       [] {
         std::string rows;
         for (int day = 1; day <= 12; ++day)
           rows += "2024-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                   ",1,1,1,1,-1,1\n";
         return rows + "2024-03-20,1,1,1,1,1,1\n";
       }(),
       {D(20240320)},
       {}},
  };
  for (const Skipping& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string(kHead) + c.rows;
    // Skipping is tested through ParseBarFile, since its result carries the notes beside the bars.
    const BarFile file = ParseBarFile(text, "b.csv", kPeriodDay, skip);
    std::vector<int64_t> kept;
    // Only the dates are compared, which is enough to tell which rows were kept because each row
    // has its own date.
    for (const BarRecord& b : file.bars) kept.push_back(b.dateTime);
    EXPECT_EQ(kept, c.kept);
    if (c.notes.empty()) {  // the many: ten listed, then the count
      ASSERT_EQ(file.notes.size(), 11u);
      EXPECT_EQ(file.notes[9], "b.csv:11:20: left out: expected a volume of 0 or more, found -1");
      EXPECT_EQ(file.notes.back(), "b.csv: 12 bad rows left out");
    } else {
      EXPECT_EQ(file.notes, c.notes);
    }
    // Without the option every one of them is an error.
    EXPECT_THROW(ParseBarFile(text, "b.csv", kPeriodDay), DataError);
  }
  // A file of bad rows only has no bars to give.
  EXPECT_EQ(ErrorOf([&] {
              ParseBarFile(std::string(kHead) + "2024-01-02,1,1,1,1,-1,1\n", "b.csv", kPeriodDay,
                           skip);
            }),
            "b.csv:3:1: expected at least one bar after the header, found only bad rows (1)");
  // Text that is not a value, dates and the row's shape are never skipped.
  for (const std::string row : {"2024-01-03,1,2,1,abc,1,1", "2024-13-03,1,2,1,1,1,1",
                                "2024-01-03,1,2,1,1,1", "2024-01-02,1,2,1,1,1,1"}) {
    SCOPED_TRACE(row);
    // The row under test follows a good bar, so the throw cannot come from a file without bars.
    // The four rows are a close of abc, a month 13, a row of six fields and a repeat of the good
    // bar's date. Cells such as NA, NaN, null or nothing count as missing values and can be
    // skipped, whereas abc cannot.
    EXPECT_THROW(
        ParseBarFile(std::string(kHead) + "2024-01-02,1,2,1,1,1,1\n" + row + "\n", "b.csv",
                     kPeriodDay, skip),
        DataError);
  }
}

TEST(BarFiles, AdjustScalesPricesByAdjustedClose) {
  // In the first row the factor is 5 / 10 = 0.5, which turns 10, 12, 8, 10 into 5, 6, 4, 5 and
  // leaves the volume at 100. In the second row it is 11 / 11 = 1, so nothing changes.
  const std::string text =
      "Date,Open,High,Low,Close,Adj Close,Volume\n"
      "2024-01-02,10,12,8,10,5,100\n"
      "2024-01-03,10,11,9,11,11,200\n";
  // Unused, it is said once.
  const BarFile plain = ParseBarFile(text, "b.csv", kPeriodDay);
  // The text has no amount column, so the amount is NaN with or without adjusting.
  EXPECT_TRUE(BarsAre(plain.bars, {{D(20240102), 10, 12, 8, 10, 100, NaN},
                                   {D(20240103), 10, 11, 9, 11, 200, NaN}}));
  EXPECT_EQ(plain.notes, (std::vector<std::string>{
                             "b.csv: the adjusted close column 'Adj Close' is not used: prices are "
                             "as traded (adjusting scales open, high, low and close by adjusted "
                             "close / close)"}));
  BarOptions adjust;
  adjust.adjust = true;
  const BarFile adjusted = ParseBarFile(text, "b.csv", kPeriodDay, adjust);
  EXPECT_TRUE(BarsAre(adjusted.bars, {{D(20240102), 5, 6, 4, 5, 100, NaN},
                                      {D(20240103), 10, 11, 9, 11, 200, NaN}}));
  // The note about the unused column must disappear once the column is used.
  EXPECT_TRUE(adjusted.notes.empty());

  // Asking to adjust without such a column is an error about the header, hence position 1:1,
  // rather than a silent return of unadjusted prices.
  EXPECT_EQ(ErrorOf([&] { ParseBarFile(std::string(kHead) + "2024-01-02,1,1,1,1,1,1\n", "b.csv",
                                       kPeriodDay, adjust); }),
            "b.csv:1:1: expected an adjusted close column (Adj Close, Adjusted, SYMBOL.Adjusted) "
            "to adjust the prices by");
  // Both numbers must be above 0, since the factor is their quotient: a close of 0 could not be
  // divided by, and an adjusted close of 0 would turn all prices into 0.
  EXPECT_EQ(ErrorOf([&] {
              ParseBarFile("date,open,high,low,close,adjusted\n2024-01-02,1,1,1,1,0\n", "b.csv",
                           kPeriodDay, adjust);
            }),
            "b.csv:2:20: expected a close and an adjusted close above 0 to adjust by, found 1 and 0");
}

// An empty message marks a cell that must be read. In the rejected cases dateTime is a filler of 0
// and is not compared.
struct Dated {
  std::string format, cell;
  int64_t dateTime;       // when read
  std::string message;    // when not: the fault after "b.csv:2:1: "
};

TEST(BarFiles, DateFormatReadsOtherForms) {
  // A cell can match the form and still be refused: 02/30/2024 fits %m/%d/%Y but is no calendar
  // date, so it gets a different message from 2024-01-02, which does not fit. The trailing x in
  // 01/02/2024x shows that the form must use up the whole cell. Month names are read in any case,
  // as january shows.
  const std::vector<Dated> cases = {
      {"%m/%d/%Y", "01/02/2024", D(20240102), ""},
      {"%m/%d/%Y", "1/2/2024", D(20240102), ""},
      {"%d.%m.%Y", "02.01.2024", D(20240102), ""},
      {"%Y%m%d %H%M", "20240102 0935", D(20240102, 93500000), ""},
      {"%d-%b-%y", "02-Jan-24", D(20240102), ""},
      {"%d %B %Y", "2 january 1999", D(19990102), ""},
      {"%Y-%m-%dT%T", "2024-01-02T09:35:10", D(20240102, 93510000), ""},
      {"%m/%d/%Y", "2024-01-02", 0, "expected a date as %m/%d/%Y, found '2024-01-02'"},
      {"%m/%d/%Y", "02/30/2024", 0, "expected a calendar date, found '02/30/2024'"},
      {"%m/%d/%Y", "01/02/2024x", 0, "expected a date as %m/%d/%Y, found '01/02/2024x'"},
      {"%Y%m%d %H%M", "20240102 2500", 0,
       "expected a time of day from 00:00:00 to 23:59:59, found '20240102 2500'"},
  };
  for (const Dated& c : cases) {
    SCOPED_TRACE(c.format + " " + c.cell);
    BarOptions options;
    options.dateFormat = c.format;
    const std::string text = "date,open,high,low,close\n" + c.cell + ",1,1,1,1\n";
    // Forms with %H are read as five-minute bars, the others as daily bars. The form with %T
    // contains no %H and so runs as daily, yet it still expects 09:35:10, because daily bars keep
    // a time given in their cell.
    const int16_t period = c.format.find("%H") != std::string::npos ? kPeriod5Min : kPeriodDay;
    if (c.message.empty()) {
      const BarFile file = ParseBarFile(text, "b.csv", period, options);
      ASSERT_EQ(file.bars.size(), 1u);
      EXPECT_EQ(file.bars[0].dateTime, c.dateTime);
    } else {
      EXPECT_EQ(ErrorOf([&] { ParseBarFile(text, "b.csv", period, options); }),
                "b.csv:2:1: " + c.message);
    }
  }
  for (const auto& [format, message] : std::vector<std::pair<std::string, std::string>>{
           {"%Y-%m", "expected a year (%Y or %y), a month (%m or %b) and a day (%d)"},
           {"%Y-%m-%d %Q", "expected a known directive (%Y %y %m %b %B %d %e %H %M %S %T %%), not %Q"},
           {"%Y-%m-%", "expected a directive after the last %"}}) {
    try {
      // A bad form is a mistake in the caller's option, not in a file, so it raises
      // std::invalid_argument without any file position.
      CheckDateFormat(format);
      ADD_FAILURE() << format << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), message + " in the date form '" + format + "'");
    }
  }
}

// Every value is the double strtod gives for its text, bit for bit, whichever path reads it.
TEST(BarFiles, NumbersAreCorrectlyRounded) {
  // The seed is fixed and the output of this generator is set by the C++ standard, so the same
  // texts are made on every run and a failure can be repeated.
  std::mt19937_64 rng(5);
  // These values sit at rounding limits. 9007199254740993 is 2^53 + 1, which no double holds, and
  // the tie goes to the even neighbour 9007199254740992. 1e22 is the largest power of ten that a
  // double holds exactly, so 1e23 must be rounded. 5e-324 is the smallest positive double, and .5
  // and 7. lack digits on one side of the point.
  std::vector<std::string> texts = {"0.1", "0.3", "9007199254740993", "9007199254740992",
                                    "1e22", "1e23", "123456789012345678", "0.000000000000000001",
                                    "4.35", "2.675", "1.7976931348623157e308", "5e-324",
                                    "123456.7890123456", "99999999999999.99", ".5", "7."};
  for (int i = 0; i < 4000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 18);
    std::string t;
    for (int k = 0; k < digits; ++k) t += static_cast<char>('0' + rng() % 10);
    // About two texts in three get a decimal point. The insert position runs from 1 to the full
    // length, so a digit always stands before the point, which may also come last.
    if (rng() % 3 != 0) t.insert(1 + rng() % t.size(), ".");
    // About one text in five gets an exponent from -20 to 19, which reaches past the powers of ten
    // that are exact in a double.
    if (rng() % 5 == 0) t += "e" + std::to_string(static_cast<int>(rng() % 40) - 20);
    texts.push_back(t);
  }
  std::string file = "date,open,high,low,close,volume\n";
  int64_t day = 0;
  for (const std::string& t : texts) {
    // Each text gets its own day counted from 2000-01-01, because a repeated date would be
    // refused. The 4016 texts cover about eleven years.
    const CivilDate d = DateOfDayNumber(DayNumber(2000, 1, 1) + day++);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", static_cast<int>(d.year), d.month, d.day);
    // The text goes into the volume column because its only limit is 0 or more and the texts carry
    // no minus sign. A price would also have to lie between the low and the high.
    file += std::string(date) + ",1,1,1,1," + t + "\n";
  }
  const std::vector<BarRecord> bars = ParseBars(file, "b.csv", kPeriodDay);
  ASSERT_EQ(bars.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const double expected = std::strtod(texts[i].c_str(), nullptr);
    // Comparing the bytes allows no tolerance at all: a result one unit off in the last place
    // fails, and even 0 and -0 are told apart, which == would not do.
    EXPECT_EQ(std::memcmp(&bars[i].volume, &expected, sizeof expected), 0)
        << texts[i] << ": " << bars[i].volume << " vs " << expected;
  }
}

// A row far wider than the header is refused at once, whatever its length.
TEST(BarFiles, AWideRowIsRefusedAtItsFirstExtraField) {
  // The five filled fields end at column 18 and the comma follows at 19, so the first extra field
  // is at 20. Each of the 200000 commas adds one empty field, which gives the 200005 in the
  // message.
  const std::string text = "date,open,high,low,close\n2024-01-02,1,1,1,1" +
                           std::string(200000, ',') + "\n";
  EXPECT_EQ(ErrorOf([&] { ParseBars(text, "b.csv", kPeriodDay); }),
            "b.csv:2:20: expected 5 fields as in the header, found 200005");
  // The header has its own limit: five names and 2000 empty columns make 2005, above the 1024
  // allowed, and it is refused for its width before any complaint about missing bars.
  const std::string header = "date,open,high,low,close" + std::string(2000, ',') + "\n";
  EXPECT_EQ(ErrorOf([&] { ParseBars(header, "b.csv", kPeriodDay); }),
            "b.csv:1:1: expected a header row of at most 1024 columns, found 2005");
}

}  // namespace
}  // namespace qorvex::datafiles
