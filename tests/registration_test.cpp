// The registered rows against the row list: names, categories, signatures, shared routines and
// every flag byte, as the host receives them.
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

// The row list: each run of rows with one category, then each row's name and signature; "(= X)"
// names the earlier row whose routine the row shares. Every DYNAINFO(n) row shares one routine.
// The short rows DMA, LLVBARS and SUMBARS (95, 99, 109) have routines of their own: a routine
// shared with the longer row would read an argument the terminal never passes.
constexpr const char* kRowList = R"(Rows 0–37, "行情函数": `OPEN` 2; `O` 2 (= `OPEN`); `VOL` 2; `V` 2 (= `VOL`); `AMO` 2; `Amount` 2 (= `AMO`); `VOLINSTK` 2; `HIGH` 2; `H` 2 (= `HIGH`); `HN` 22; `LN` 22; `CONST` 22; `CLOSE` 2; `C` 2 (= `CLOSE`); `DCLOSE` 2; `DOPEN` 2; `DHIGH` 2; `DLOW` 2; `DVOL` 2; `LOW` 2; `L` 2 (= `LOW`); `QHJSJ` 2; `HKSHORTVOL` 2; `ASKPRICE` 20; `ASKVOL` 20; `BIDPRICE` 20; `BIDVOL` 20; `BUYVOL` 20; `ISDOWN` 2; `ISEQUAL` 2; `ISUP` 2; `VOLUNIT` 2; `ADVANCE` 2; `DECLINE` 2; `SYS_ER` 2; `ZST_PRICE` 2 (= `CLOSE`); `ZST_VOLUME` 2 (= `VOL`); `ZSTJJ` 2.
Rows 38–62, "几何函数": `ISNULL` 22; `SMA` 2200; `MA` 220; `XMA` 220; `WMA` 220; `EXPMA` 220; `EMA` 220; `MEMA` 220; `EXPMEMA` 220; `DMA` 220; `BACKSET` 220; `TOTALBARSCOUNT` 22; `BARSCOUNT` 22; `BARSLAST` 22; `BARSSINCE` 22; `BARSSINCEN` 220; `Count` 220; `Hhv` 220; `HHVBARS` 220; `LLV` 220; `LLVBARS` 220; `REF` 220; `SUM` 220; `SUMBARS` 222; `DJRJ` 22020.
Rows 63–82, "内嵌函数": `SQRT` 22; `EXP` 22; `LOG` 22; `LN` 22; `LOG10` 22 (= `LOG`); `ABS` 22; `ACOS` 22; `ASIN` 22; `ATAN` 22; `COS` 22; `COSH` 22; `SIN` 22; `SINH` 22; `TAN` 22; `TANH` 22; `POW` 222; `FMOD` 222; `MOD` 222 (= `FMOD`); `MAX` 222; `MIN` 222.
Rows 83–131, "引用函数": `DRAWNULL` 2; `NODISPLAY` 2 (= `DRAWNULL`); `NODRAW` 2 (= `DRAWNULL`); `BACKSET` 220 (= row 48); `BARSCOUNT` 22 (= row 50); `DATACOUNT` 0; `ISLASTBAR` 2; `BARPOS` 2; `BARSLAST` 22 (= row 51); `BARSSINCE` 22 (= row 52); `BARSLASTCOUNT` 22; `COUNT` 220 (= `Count`); `DMA` 22; `HHV` 220 (= `Hhv`); `HHVBARS` 220 (= row 56); `LLV` 220 (= row 57); `LLVBARS` 22; `REF` 220 (= row 59); `REFDATE` 220; `SUM` 220 (= row 60); `FILTER` 220; `FILTERX` 220; `TFILTER` 2220; `CURRBARSCOUNT` 2; `BARSCOUNTONEDAY` 220; `BARSPOSONEDAY` 20; `SUMBARS` 22; `MEMA` 220 (= row 45); `EXPMA` 220 (= row 43); `EXPMEMA` 220 (= row 46); `RANGE` 2222; `VOLUNIT` 2 (= row 31); `DATE` 2; `PERIOD` 0; `CURTDDATE` 2; `TIME` 2; `CURRENTTIME` 2 (= `TIME`); `YEAR` 2; `MONTH` 2; `WEEKDAY` 2; `DAY` 2; `HOUR` 2; `MINUTE` 2; `TOPRANGE` 20; `LOWRANGE` 20; `FINDHIGH` 20000; `FINDHIGHBARS` 20000; `FINDLOW` 20000; `FINDLOWBARS` 20000.
Rows 132–143, "时间函数": `TIME2` 2; `WEEKOFYEAR` 2; `DAYSTOTODAY` 2; `TOTALFZNUM` 2; `DATETODAY` 20; `DAYTODATE` 20; `TIMETOSEC` 20; `SECTOTIME` 20; `MACHINEDATE` 2 (= `DATE`); `MACHINETIME` 2; `MACHINEWEEK` 2; `DATEDIFFDAY` 20.
Rows 144–150, "引用函数": `FROMOPEN` 2; `DATATYPE` 0; `STKTYPE` 0; `REVERSE` 22; `MINDIFF` 2; `ZTPRICE` 220; `DTPRICE` 220.
Rows 151–172, "板块字符函数": `CODE` 1; `STKNAME` 1; `HYBLOCK` 1; `DYBLOCK` 1; `GNBLOCK` 1; `ZDBLOCK` 1; `ZHBLOCK` 1; `GNBLOCKNUM` 2; `ZDBLOCKNUM` 2; `ZHBLOCKNUM` 2; `HYZSCODE` 2; `NAMELIKE` 21; `CODELIKE` 21; `HYSYL` 2; `HYSJL` 2; `NAMEINCLUDE` 21; `VAR2STR` 122; `STR2CON` 21; `STRSPACE` 11; `VARCAT` 111; `STRCMP` 211; `FINDSTR` 211.
Rows 173–184, "逻辑函数": `CROSS` 222; `LONGCROSS` 2220; `UPNDAY` 220; `DOWNNDAY` 220; `NDAY` 2220; `EXIST` 220; `EXISTR` 2200; `EVERY` 220; `LAST` 2200; `INBLOCK` 21; `IF` 2222; `NOT` 22.
Rows 185–186, "算术函数": `IFF` 2222 (= `IF`); `IFN` 2222.
Rows 187–198, "数学函数": `CEILING` 22; `FLOOR` 22; `INTPART` 22; `BETWEEN` 2222; `SGN` 22; `MAX6` 2222222; `MIN6` 2222222; `FRACPART` 22; `ROUND` 22; `ROUND2` 200; `SIGN` 22; `RAND` 20.
Rows 199–213, "统计函数": `AVEDEV` 220; `STD` 220; `STDP` 220; `DEVSQ` 220; `FORCAST` 220; `SLOPE` 220; `VAR` 220; `VARP` 220; `COVAR` 2000; `RELATE` 2000; `BLOCKSETNUM` 21; `SYSPARAM` 00; `RPS` 22; `RPSMA` 22; `SKNUM` 222.
Rows 214–255, "指数函数": `COST` 22; `PEAK` 2000; `PEAKBARS` 2000; `SAR` 2000; `SARTURN` 2000; `TROUGH` 2000; `TROUGHBARS` 2000; `WINNER` E2; `LWINNER` 222; `PWINNER` 222; `COSTEX` 222; `PPART` 22; `ZIG` 220; `SYS_SCRD` 22; `SYS_CMA` 22; `SYS_CYC` 22 (= `SYS_CMA`); `SYS_LJWD` 22; `SYS_ZJQS` 2; `SYS_CIR` 2 (= `SYS_ZJQS`); `SYS_QSDN` 2; `SYS_CYF` 22 (= `SYS_SCRD`); `INDEXA` 2; `INDEXADV` 2; `INDEXDEC` 2; `INDEXC` 2; `INDEXH` 2; `INDEXL` 2; `INDEXO` 2; `INDEXV` 2; `INDEXDPD` 2; `DPTZ1` 2; `DPTZ2` 2; `DPTZ3` 2; `DPTZ4` 2; `HY_INDEXA` 2; `HY_INDEXADV` 2; `HY_INDEXDEC` 2; `HY_INDEXC` 2; `HY_INDEXH` 2; `HY_INDEXL` 2; `HY_INDEXO` 2; `HY_INDEXV` 2.
Rows 256–320, "即时行情函数": `DYNAINFO(3)` 20; `DYNAINFO(4)` 20; `DYNAINFO(5)` 20; `DYNAINFO(6)` 20; `DYNAINFO(7)` 20; `DYNAINFO(8)` 20; `DYNAINFO(9)` 20; `DYNAINFO(10)` 20; `DYNAINFO(11)` 20; `DYNAINFO(12)` 20; `DYNAINFO(13)` 20; `DYNAINFO(14)` 20; `DYNAINFO(15)` 20; `DYNAINFO(16)` 20; `DYNAINFO(17)` 20; `DYNAINFO(18)` 20; `DYNAINFO(19)` 20; `DYNAINFO(20)` 20; `DYNAINFO(21)` 20; `DYNAINFO(22)` 20; `DYNAINFO(23)` 20; `SELLVOL` 2; `BUYVOL` 2; `DYNAINFO(24)` 20; `DYNAINFO(25)` 20; `DYNAINFO(37)` 60; `DYNAINFO(38)` 20; `DYNAINFO(39)` 20; `DYNAINFO(40)` 20; `DYNAINFO(49)` 60; `DYNAINFO(50)` 60; `DYNAINFO(51)` 60; `DYNAINFO(52)` 20; `DYNAINFO(53)` 20; `DYNAINFO(54)` 20; `DYNAINFO(57)` 20; `DYNAINFO(58)` 20; `DYNAINFO(59)` 20; `DYNAINFO(60)` 20; `DYNAINFO(61)` 20; `DYNAINFO(62)` 20; `DYNAINFO(80)` 20; `DYNAINFO(81)` 20; `DYNAINFO(82)` 20; `DYNAINFO(83)` 20; `DYNAINFO(84)` 20; `DYNAINFO(85)` 20; `DYNAINFO(86)` 20; `DYNAINFO(87)` 20; `DYNAINFO(88)` 20; `DYNAINFO(89)` 20; `DYNAINFO(90)` 20; `DYNAINFO(91)` 20; `DYNAINFO(92)` 20; `DYNAINFO(93)` 20; `DYNAINFO(94)` 20; `DYNAINFO(95)` 20; `DYNAINFO(100)` 20; `DYNAINFO(101)` 20; `DYNAINFO(102)` 20; `ISBUYORDER` 2; `BETAVALUE` 20; `SHAPE_SHORT` 2; `SHAPE_MID` 2; `SHAPE_LONG` 2.
Rows 321–348, "画图函数": `PLOYLINE` E22; `POLYLINE` E22 (= `PLOYLINE`); `DRAWLINE` E22222; `DRAWKLINE` E2222; `DRAWNUMBER` E2222; `DRAWNUMBER_FIX` E20002; `DRAWTEXTEX` E20001; `DRAWTEXT` E221; `DRAWTEXT_FIX` E20001; `DRAWBMP` E221; `DRAWBAND` E2020; `DRAWICON` E2222; `DRAWTEXTABS` E201; `DRAWTEXTREL` E201; `FILLRGN` E22202020202020202020; `FLOATRGN` E22202020202020202020 (= `FILLRGN`); `FILLBACK` E22211; `FILLALLBACK` E222; `PARTLINE` E2222222222222222; `DRAWGBK` E222212; `DRAWSL` E22222; `RGB` 0000; `STICKLINE` E22222; `STICKLINE3D` E22222; `STICKLINE3DEX` E222221; `DRAWOX` E2222; `STRIP` E200; `DRAWRECTREL` E20000.
Rows 349–352, "引用函数": `NUMTOSTR` 120; `STRCAT` 111; `CON2STR` 120; `CURRENTDATE` 2.
Row 353, "逻辑函数": `ANY` 220 (= `EXIST`).
Rows 354–355, "几何函数": `HhvEx` 2202; `LLVEx` 2202.
Rows 356–358, "画图函数": `EXPLAIN` E21; `EXPLAINEX` E21222; `EXPLAINICON` E22.)";

// One row as the list promises it. The index is counted while parsing rather than read from the
// text, so it equals the row's position in the host's table, provided the runs are complete and in
// order.
struct ExpectedRow {
  int index;
  std::string category, name, signature;
  // Left at -1 for a row that has a routine of its own; the sharing test splits the rows on this
  // value.
  int sharesWith = -1;  // the earlier row whose routine this row uses
};

// Takes the list line by line, splits each run into items and numbers them consecutively across
// runs. The function returns a value, so gtest's ASSERT macros can't be used here; unreadable text
// is reported through ADD_FAILURE instead.
std::vector<ExpectedRow> ParseRowList() {
  std::vector<ExpectedRow> rows;
  std::map<std::string, int> firstByName;
  int dynainfo = -1;
  // The second number is optional because a run may be a single row, as in "Row 353", and the
  // final \. drops the full stop that closes the run. The raw string needs its own delimiter
  // because the pattern contains a parenthesis followed by a quote.
  const std::regex run(R"re(Rows? (\d+)(?:–(\d+))?, "([^"]+)": (.*)\.)re");
  // Captures 1 and 2 are name and signature. At most one of the others matches: 3 for "(=
  // `OPEN`)", 4 for "(= row 48)".
  const std::regex item(R"re(`([^`]+)` (\S+)(?: \(= (?:`([^`]+)`|row (\d+))\))?)re");
  std::istringstream lines(kRowList);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, run)) ADD_FAILURE() << "unreadable run: " << line;
    const int first = std::stoi(m[1]);
    const int last = m[2].matched ? std::stoi(m[2]) : first;
    const std::string category = m[3], body = m[4];
    std::vector<std::string> items;
    // Splits on "; ". For the last item semi is npos, so the length passed to substr is huge and
    // gets clipped to the end of the body.
    for (size_t at = 0;;) {
      const size_t semi = body.find("; ", at);
      items.push_back(body.substr(at, semi - at));
      if (semi == std::string::npos) break;
      at = semi + 2;
    }
    // Both ends of a run count, so "Rows 0–37" must hold 38 items. A dropped or doubled item would
    // shift the index of every row after it, and this check names the run where that happened.
    EXPECT_EQ(static_cast<int>(items.size()), last - first + 1) << line;
    for (const std::string& text : items) {
      std::smatch r;
      if (!std::regex_match(text, r, item)) ADD_FAILURE() << "unreadable row: " << text;
      ExpectedRow row{static_cast<int>(rows.size()), category, r[1], r[2]};
      // The lookup runs before this row is entered in the map, so a name can only refer to an
      // earlier row; an unknown name makes at() throw.
      if (r[3].matched) row.sharesWith = firstByName.at(r[3]);
      if (r[4].matched) row.sharesWith = std::stoi(r[4]);
      // Searching backwards from position 0 tests for the prefix alone. The first such row, 256,
      // keeps -1 as the owner of the routine, and the later ones point to it, even across the
      // SELLVOL and BUYVOL rows that interrupt them.
      if (row.name.rfind("DYNAINFO(", 0) == 0) {
        if (dynainfo >= 0) row.sharesWith = dynainfo;
        else dynainfo = row.index;
      }
      // emplace leaves an existing entry alone, so a repeated name keeps its first index: BACKSET
      // stays at 48 when row 86 arrives.
      firstByName.emplace(row.name, row.index);
      rows.push_back(row);
    }
  }
  return rows;
}

// Both bounds are inclusive, so {88, 88} stands for the single row 88.
bool InRanges(int i, std::initializer_list<std::pair<int, int>> ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [i](auto r) { return i >= r.first && i <= r.second; });
}

// The flag belongs to the row, not to its routine: CLOSE at row 12 expects 2, while ZST_PRICE at
// row 35 shares its routine and expects 0. Inserting a row in the list means shifting the ranges
// behind it.
int ExpectedRowFlag(int i) {
  return InRanges(i, {{0, 33}, {88, 88}, {114, 146}, {148, 150}, {158, 160}, {164, 165},
                      {210, 210}, {214, 214}, {221, 225}, {235, 320}, {352, 352}})
             ? 2
             : 0;
}

TEST(Registration, RowsMatchTheRowList) {
  const auto expected = ParseRowList();
  const auto& rows = Lib().Rows();
  // Rows 0 to 358 make 359. Both size checks are fatal because the loop below indexes the host's
  // rows with the list's indices.
  ASSERT_EQ(expected.size(), 359u);
  ASSERT_EQ(rows.size(), expected.size());
  EXPECT_EQ(rows.front().name, "OPEN");
  EXPECT_EQ(rows.back().name, "EXPLAINICON");

  // These four rows state how many arguments they accept, as minimum and maximum. The other rows
  // must carry 0 and 0.
  const std::map<std::string, std::pair<int, int>> argCounts = {
      {"DRAWICON", {3, 4}}, {"FILLRGN", {2, 32}}, {"FLOATRGN", {2, 32}}, {"PARTLINE", {1, 31}}};
  for (const auto& e : expected) {
    const auto& row = rows[e.index];
    SCOPED_TRACE("row " + std::to_string(e.index) + " " + e.name);
    EXPECT_EQ(row.category, e.category);
    EXPECT_EQ(row.name, e.name);
    EXPECT_EQ(row.signature, e.signature);
    EXPECT_EQ(row.rowFlag, ExpectedRowFlag(e.index));
    // A leading E moves the argument codes into a field of their own: DRAWKLINE with E2222 must
    // arrive with the codes 2222 and a draw flag of 1. Without the E that field is empty and the
    // flag 0.
    const bool argumentArray = e.signature[0] == 'E';
    // WINNER breaks the pattern: its signature is just E2, yet its codes are 2222 and its draw
    // flag is 0.
    const bool winner = e.name == "WINNER";
    EXPECT_EQ(row.argCodes, winner ? "2222" : argumentArray ? e.signature.substr(1) : "");
    EXPECT_EQ(row.drawFlag, argumentArray && !winner ? 1 : 0);
    const auto counts = argCounts.count(e.name) ? argCounts.at(e.name) : std::pair{0, 0};
    EXPECT_EQ(row.minArgs, counts.first);
    EXPECT_EQ(row.maxArgs, counts.second);
    // Fixed-width fields hold nothing after their terminator, and the reserved bytes are zero.
    for (size_t b = 24 + e.signature.size(); b < 76; ++b) EXPECT_EQ(row.bytes[b], 0) << b;
    // The codes start at byte 93, so a row without any is checked from there on, and one with 2222
    // from byte 97. Bytes 144 to 146 belong to neither this loop nor the next.
    for (size_t b = 93 + row.argCodes.size(); b < 144; ++b) EXPECT_EQ(row.bytes[b], 0) << b;
    for (size_t b = 147; b < sizeof(FunctionDef); ++b) EXPECT_EQ(row.bytes[b], 0) << b;
  }
}

// Checks sharing in both directions: listed partners must have equal routines, and rows listed as
// independent must not have a routine in common. Either check alone would miss half of the
// mistakes.
TEST(Registration, RowsShareRoutinesExactlyAsListed) {
  const auto expected = ParseRowList();
  const auto& rows = Lib().Rows();
  ASSERT_EQ(rows.size(), expected.size());
  std::set<AnyRoutine> distinct;
  for (const auto& e : expected) {
    const AnyRoutine routine = rows[e.index].routine;
    ASSERT_NE(routine, nullptr) << e.name;
    distinct.insert(routine);
    if (e.sharesWith >= 0) {
      EXPECT_EQ(routine, rows[e.sharesWith].routine) << "row " << e.index << " " << e.name;
    }
  }
  // Of the 359 rows, 92 borrow a routine: 57 DYNAINFO rows after the first, and 35 others. That
  // leaves 267 distinct ones.
  EXPECT_EQ(distinct.size(), 267u);
  // A terminal passes exactly the row's arguments, so rows sharing a routine must agree on them.
  for (const auto& e : expected) {
    if (e.sharesWith < 0) continue;
    // Compares counts rather than signatures because the codes may differ between partners:
    // DYNAINFO(37) has 60 where DYNAINFO(3) has 20.
    EXPECT_EQ(rows[e.index].ArgumentCount(), rows[e.sharesWith].ArgumentCount())
        << "row " << e.index << " " << e.name << " and row " << e.sharesWith;
  }
  // Every row that shares nothing has a routine of its own.
  std::map<AnyRoutine, int> owners;
  for (const auto& e : expected) {
    if (e.sharesWith >= 0) continue;
    // If the routine is already in the map, emplace inserts nothing and returns the earlier entry,
    // which lets the message name the row that had it first.
    const auto [owner, fresh] = owners.emplace(rows[e.index].routine, e.index);
    EXPECT_TRUE(fresh) << "row " << e.index << " " << e.name << " reuses row " << owner->second
                       << "'s routine";
  }
}

TEST(Registration, EveryRowDescribesItself) {
  for (const auto& row : Lib().Rows()) {
    SCOPED_TRACE("row " + std::to_string(row.index) + " " + row.name);
    EXPECT_FALSE(row.shortDesc.empty());
    // Eight rows come without help: BARSLAST at 51, and Count to SUM at 54 to 60. The comparison
    // below works both ways, so help text added to one of them fails too until this condition is
    // changed.
    const bool noHelp = row.index == 51 || (row.index >= 54 && row.index <= 60);
    EXPECT_EQ(row.help.empty(), noHelp);
    if (noHelp) continue;
    // The usage heading must fill a line by itself, with a line end before and after it.
    EXPECT_NE(row.help.find("\r\n用法:\r\n"), std::string::npos);
    // Lines end with CR LF: no LF without its CR, no CR without its LF.
    for (size_t at = 0; (at = row.help.find_first_of("\r\n", at)) != std::string::npos; at += 2) {
      // The search stops at the first CR or LF, whichever comes, and the two bytes there must be
      // the full pair. Stepping by 2 then skips the pair; a lone CR at the very end compares as
      // one byte and fails.
      ASSERT_EQ(row.help.compare(at, 2, "\r\n"), 0) << "at byte " << at;
    }
  }
}

// Spells out a few special rows by hand, so that an error in the list or its parser can't hide an
// error in the table.
TEST(Registration, NamedRowsArriveAsTheHostExpects) {
  auto& lib = Lib();
  const auto& winner = lib.Find("WINNER");
  EXPECT_EQ(winner.signature, "E2");
  EXPECT_EQ(winner.argCodes, "2222");
  EXPECT_EQ(winner.rowFlag, 2);
  EXPECT_EQ(winner.drawFlag, 0);
  const auto& fill = lib.Find("FILLRGN");
  EXPECT_EQ(fill.signature, "E22202020202020202020");
  EXPECT_EQ(fill.minArgs, 2);
  EXPECT_EQ(fill.maxArgs, 32);
  EXPECT_EQ(lib.Rows()[48].name, "BACKSET");
  EXPECT_EQ(lib.Rows()[86].name, "BACKSET");
  EXPECT_EQ(lib.Rows()[48].routine, lib.Rows()[86].routine);
  // LN names two different functions, rows 10 and 66, and the category tells them apart. BUYVOL,
  // at rows 27 and 278, is told apart by its signature.
  EXPECT_NE(lib.FindIn("LN", "行情函数").routine, lib.FindIn("LN", "内嵌函数").routine);
  EXPECT_NE(lib.Find("BUYVOL", "20").routine, lib.Find("BUYVOL", "2").routine);
  // A bare LN is ambiguous and has to throw; returning either row would let a test run the wrong
  // routine unnoticed.
  EXPECT_THROW(lib.Find("LN"), std::logic_error);
}

TEST(Registration, TableEndsWithAnAllZeroTerminator) {
  const auto& rows = Lib().Rows();
  ASSERT_FALSE(rows.empty());
  // Steps one record past the last row delivered, which relies on the rows lying next to each
  // other in one table.
  const FunctionDef* terminator = rows.back().def + 1;
  const char* category = terminator->category;  // copied: the packed field is unaligned
  // The category is the exception to the zero bytes: it must be a valid pointer to an empty
  // string, not null. The byte loop therefore starts behind the pointer.
  ASSERT_NE(category, nullptr);
  EXPECT_STREQ(category, "");
  const auto* bytes = reinterpret_cast<const unsigned char*>(terminator);
  for (size_t b = sizeof(const char*); b < sizeof(FunctionDef); ++b) EXPECT_EQ(bytes[b], 0) << b;
}

// Each row sees what the host left while handling the row before it, so row 5 finds 4. Rows 0 and
// 1 both find 0, the first because nothing was written yet, the second because index 0 was. A
// scratch area cleared or replaced between rows would break the sequence.
TEST(Registration, ScratchAreaStartsZeroAndKeepsWhatTheHostWrote) {
  const auto& rows = Lib().Rows();
  ASSERT_EQ(rows.size(), 359u);
  for (const auto& row : rows) {
    int32_t mark;
    std::memcpy(&mark, row.scratchSeen.data(), sizeof mark);
    // The host writes each row's index into the first four bytes; the rest stays zero.
    EXPECT_EQ(mark, row.index == 0 ? 0 : row.index - 1) << row.index;
    for (size_t b = sizeof mark; b < row.scratchSeen.size(); ++b) {
      ASSERT_EQ(row.scratchSeen[b], 0) << "row " << row.index << " byte " << b;
    }
  }
}

TEST(Registration, RegisteringAgainHandsOverEveryRowOnceMore) {
  auto& lib = Lib();
  // Copied before registering again, since the next call empties the row list.
  const AnyRoutine firstRoutine = lib.Rows().front().routine;
  // Without a registration function no row can be handed over, so the list must end up empty
  // rather than keep the earlier rows. The plain Register() that follows fills it again.
  lib.Register(false, true);
  EXPECT_TRUE(lib.Rows().empty());
  lib.Register();
  ASSERT_EQ(lib.Rows().size(), 359u);
  EXPECT_EQ(lib.Rows().front().routine, firstRoutine);
}

TEST(Registration, TheCallbackIsStoredEvenWithoutARegistrationFunction) {
  auto& lib = Lib();
  // Held by value because Register(false, ...) empties the list this row comes from.
  const host::Row fromOpen = lib.Find("FROMOPEN");  // a routine that asks the host
  int asked = 0;
  // Counts request 130 alone, so other requests the routine may make don't disturb the expected
  // number.
  lib.SetHandler([&](host::Request& r) {
    if (r.request == 130) ++asked;
    return 0;
  });
  host::Kernel k;
  MakeKernel(k, 2, Mode::Whole);

  // Supplies a callback but no registration function. The routine reaching the handler once proves
  // that the callback was stored regardless.
  lib.Register(false, true);
  CallChecked(fromOpen, k, {});
  EXPECT_EQ(asked, 1);

  // The null callback must replace the stored one. If the old one survived, the routine would ask
  // again and the count would rise to 2.
  lib.Register(false, false);  // a null callback: routines that would ask write nothing
  EXPECT_TRUE(SeriesMatch(CallChecked(fromOpen, k, {}).out, {U, U}));
  EXPECT_EQ(asked, 1);

  // The handler refers to the local counter, so it has to be removed before the test returns. The
  // full registration then restores the rows.
  lib.SetHandler(nullptr);
  lib.Register();
  EXPECT_EQ(lib.Rows().size(), 359u);
}

// The defined, global symbols of the library's dynamic symbol table.
std::set<std::string> ExportedSymbols(const std::string& path) {
  // Loads the whole file so that headers, sections and strings can be reached as offsets into one
  // buffer. The buffer must outlive the pointers taken from it, which is why names are copied into
  // the set.
  std::ifstream file(path, std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // A file that is absent or too short yields an empty set, which fails the comparison in the test
  // below instead of passing quietly.
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int s = 0; s < header->e_shnum; ++s) {
    if (sections[s].sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol section, sh_link is the index of the string table that holds its names.
    const char* strings = image.data() + sections[sections[s].sh_link].sh_offset;
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[s].sh_offset);
    const size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
    // Entry 0 of an ELF symbol table is a reserved undefined symbol, so counting starts at 1.
    for (size_t i = 1; i < count; ++i) {
      const int binding = ELF64_ST_BIND(symbols[i].st_info);
      // An undefined section index marks an import, which is no export of the library. Weak
      // definitions count as well as global ones, because the dynamic linker can bind to both.
      if (symbols[i].st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK)) {
        names.insert(strings + symbols[i].st_name);
      }
    }
  }
  return names;
}

// Comparing whole sets catches a helper that leaks out of the library as well as an entry point
// that has gone missing.
TEST(Registration, LibraryExportsOnlyTheTwoEntryPoints) {
  EXPECT_EQ(ExportedSymbols(host::Library::DefaultPath()),
            (std::set<std::string>{"NotifyDelICalcKernel", "RegisterExternCalc"}));
}

}  // namespace
}  // namespace qorvex::test
