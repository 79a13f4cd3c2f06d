// The bar file reader: every accepted form gives the bars it spells, every rejected form one
// message with the file, line and column of the fault.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datafiles/market_files.h"
#include "host/kernel.h"

namespace qorvex::datafiles {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Expected {
  int64_t dateTime;
  double open, high, low, close, volume, amount;
  double openInterest = 0;
  int32_t advancing = 0, declining = 0;
};

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

::testing::AssertionResult BarsAre(const std::vector<BarRecord>& bars,
                                   const std::vector<Expected>& want) {
  if (bars.size() != want.size()) {
    return ::testing::AssertionFailure() << bars.size() << " bars, expected " << want.size();
  }
  for (size_t i = 0; i < bars.size(); ++i) {
    const BarRecord& b = bars[i];
    const Expected& w = want[i];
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

constexpr int64_t D(int64_t yyyymmdd, int64_t hhmmssmmm = 0) {
  return yyyymmdd * 1000000000LL + hhmmssmmm;
}

struct Accepted {
  const char* name;
  std::string text;
  int16_t period;
  std::vector<Expected> bars;
  std::vector<std::string> absent = {};
};

TEST(BarFiles, AcceptedForms) {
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
      {"signs, exponents, a leap day, prices at their bounds",
       "date,open,high,low,close,volume,amount\n"
       "2024-02-29,+1.5e1,15,-2,-2,0,0\n",
       kPeriodDay,
       {{D(20240229), 15, 15, -2, -2, 0, 0}}},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> absent;
    std::vector<BarRecord> bars;
    ASSERT_NO_THROW(bars = ParseBars(c.text, "bars.csv", c.period, &absent));
    EXPECT_TRUE(BarsAre(bars, c.bars));
    EXPECT_EQ(absent, c.absent);
  }
}

struct Rejected {
  std::string text;
  int16_t period;
  std::string message;
};

constexpr const char* kHead = "date,open,high,low,close,volume,amount\n";

TEST(BarFiles, RejectedFormsNameFileLineAndColumn) {
  const std::string h = kHead;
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
      {h + "2024-01-02,\"1,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:12: expected a closing quote for the field opened here"},
      {h + "2024-01-02,\"1\"x,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:15: expected a delimiter (',') or the end of the line after a quoted field"},
      {h + "2024-01-02,1\"2,1,1,1,1,1\n", kPeriodDay,
       "b.csv:2:13: expected no quote inside an unquoted field (quote the whole field)"},
      {"date,open,high,low,close,adv\n2024-01-02,1,1,1,1,12.5\n", kPeriodDay,
       "b.csv:2:20: expected a whole number of issues for advancing, found 12.5"},
      {"date,open,high,low,close\n2024-01-02,1,1,1,1\n\xFF\xFF\xFF\n", kPeriodDay,
       "b.csv:3:1: expected UTF-8 or GBK text"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseBars(c.text, "b.csv", c.period);
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// Columns count characters, so a fault after Chinese text is shown where an editor shows it.
TEST(BarFiles, ColumnsCountCharactersNotBytes) {
  try {
    ParseBars("日期,开盘,最高,最低,收盘\n2024-01-02,1,1,1,x\n", "b.csv", kPeriodDay);
    ADD_FAILURE() << "accepted";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "b.csv:2:18: expected a number for close, found 'x'");
  }
  try {
    ParseBars("日期,开盘,最高,最低,收盘,开盘\n", "b.csv", kPeriodDay);
    ADD_FAILURE() << "accepted";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(),
                 "b.csv:1:16: expected each field once: '开盘' names the open again (column 2)");
  }
}

TEST(BarFiles, AMissingFileIsNamed) {
  try {
    ReadBars("/nonexistent/bars.csv", kPeriodDay);
    ADD_FAILURE() << "accepted";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/bars.csv: expected a readable file, found no such file");
  }
}

}  // namespace
}  // namespace qorvex::datafiles
