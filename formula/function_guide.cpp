/*
 * Supplies the wording shown to users about the library's registered functions: an English summary
 * per table row, English names for the registered categories, and a flag for rows that rewrite the
 * whole series in single-bar mode. Two constant tables hold all of this, one indexed by row number
 * and one searched by name, and the small lookup functions answer from them alone. DescribeRows
 * joins these lookups with the rows its caller passes in: it selects the rows by name, turns a
 * row's signature codes into a readable usage line and adds the summary, the flag and the row's
 * own help. Nothing is modified at run time, so the functions can be called in any order. A
 * summary is tied to a row by number and name together, so a table that disagrees yields no
 * summary rather than a wrong one.
 */
#include "formula/function_guide.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <stdexcept>

#include "formula/error.h"

namespace qorvex::formula {

namespace {

// What a row's routine writes in single-bar mode: its own bar, or every bar (the averages that
// always compute the whole series, the rows that look ahead or find turning points, the fills of
// constants, bar facts and host data, the cost distribution, the index series and the drawings).
enum class SingleBar { OwnBar, EveryBar };
// Short names that keep a table entry on one line. The difference matters for cost: single-bar
// mode calls a routine once per bar with the bars up to that one, so over 1000 bars a kOwn row
// writes 1000 values, while a kAll row writes 1 + 2 + ... + 1000 = 500500.
constexpr SingleBar kOwn = SingleBar::OwnBar, kAll = SingleBar::EveryBar;

// An entry is found by using the row number as the index into kSummaries, so position is what
// counts. Leaving an entry out or inserting one in the middle shifts the ones after it: they would
// stop matching their numbers in EnglishSummary, and ComputesWholeSeries would read a neighbour's
// flag. A row added to the library's table needs its entry at the same position here.
struct Summary {
  // Repeats the entry's own position in the array. It looks redundant, but EnglishSummary compares
  // it with the index it used, so a shifted table shows up as missing summaries instead of
  // descriptions of the wrong function.
  int row;
  // Spelt as the row is registered, including case ("Amount", "Hhv") and a number in parentheses
  // ("DYNAINFO(7)"), because EnglishSummary compares it exactly. It is not unique: BACKSET stands
  // at rows 48 and 86, for instance, so a name alone does not identify an entry.
  const char* name;
  // Must not be empty, since EnglishSummary uses an empty result to say that a row has no
  // description.
  const char* text;
  // Belongs to the row and not to the name: LN is kAll at row 10 (bars since the lowest value) and
  // kOwn at row 66 (the logarithm). ComputesWholeSeries answers for one row, whereas
  // WholeSeriesNames lists a name as soon as one of its rows is kAll.
  SingleBar singleBar;
};

// One line per table row, in table order.
constexpr Summary kSummaries[] = {
    {0, "OPEN", "Opening price of each bar.", kOwn},
    {1, "O", "Opening price of each bar (short for OPEN).", kOwn},
    {2, "VOL", "Volume of each bar.", kOwn},
    {3, "V", "Volume of each bar (short for VOL).", kOwn},
    {4, "AMO", "Turnover (traded amount) of each bar.", kOwn},
    {5, "Amount", "Turnover (traded amount) of each bar, like AMO.", kOwn},
    {6, "VOLINSTK", "Open interest of each bar (futures and options).", kAll},
    {7, "HIGH", "Highest price of each bar.", kOwn},
    {8, "H", "Highest price of each bar (short for HIGH).", kOwn},
    {9, "HN", "Bars since the highest value of X so far.", kAll},
    {10, "LN", "Bars since the lowest value of X so far (write LN#10; LN(X) is the logarithm).", kAll},
    {11, "CONST", "The last valid value of X, written on every bar.", kAll},
    {12, "CLOSE", "Closing price of each bar.", kOwn},
    {13, "C", "Closing price of each bar (short for CLOSE).", kOwn},
    {14, "DCLOSE", "Close of the trend segment each bar belongs to.", kAll},
    {15, "DOPEN", "Open of the trend segment each bar belongs to.", kAll},
    {16, "DHIGH", "Highest price of the trend segment so far.", kAll},
    {17, "DLOW", "Lowest price of the trend segment so far.", kAll},
    {18, "DVOL", "Volume accumulated over the trend segment so far.", kAll},
    {19, "LOW", "Lowest price of each bar.", kOwn},
    {20, "L", "Lowest price of each bar (short for LOW).", kOwn},
    {21, "QHJSJ", "Futures settlement price of each bar, a series from the host.", kAll},
    {22, "HKSHORTVOL", "Hong Kong short-selling volume of each bar, a series from the host.", kAll},
    {23, "ASKPRICE", "Ask price at order-book level N from the real-time quote.", kAll},
    {24, "ASKVOL", "Ask volume at order-book level N from the real-time quote.", kAll},
    {25, "BIDPRICE", "Bid price at order-book level N from the real-time quote.", kAll},
    {26, "BIDVOL", "Bid volume at order-book level N from the real-time quote.", kAll},
    {27, "BUYVOL", "Active buy volume (outer volume) from the order book; BUYVOL(1) form.", kAll},
    {28, "ISDOWN", "1 on a bar that closes below its open, else 0.", kOwn},
    {29, "ISEQUAL", "1 on a bar that closes at its open, else 0.", kOwn},
    {30, "ISUP", "1 on a bar that closes above its open, else 0.", kOwn},
    {31, "VOLUNIT", "Shares per lot of the instrument.", kAll},
    {32, "ADVANCE", "Number of advancing issues on each bar (index bars).", kOwn},
    {33, "DECLINE", "Number of declining issues on each bar (index bars).", kOwn},
    {34, "SYS_ER", "Turnover rate: volume as a per cent of the tradable share capital.", kAll},
    {35, "ZST_PRICE", "Intraday chart price: the close of each bar.", kOwn},
    {36, "ZST_VOLUME", "Intraday chart volume: the volume of each bar.", kOwn},
    {37, "ZSTJJ", "Intraday average price of the session.", kAll},
    {38, "ISNULL", "1 where X has no valid value, else 0.", kAll},
    {39, "SMA", "Smoothed average: Y = (M*X + (N-M)*Y') / N, from the first valid X.", kOwn},
    {40, "MA", "Simple moving average of X over N bars.", kOwn},
    {41, "XMA", "Centred moving average of X over N bars (looks ahead by half the window).", kOwn},
    {42, "WMA", "Weighted moving average of X over N bars, newest bar weighted most.", kAll},
    {43, "EXPMA", "Exponential moving average: Y = (2*X + (N-1)*Y') / (N+1).", kOwn},
    {44, "EMA", "Exponential moving average, the same as EXPMA.", kOwn},
    {45, "MEMA", "Smoothed moving average Y = (X + (N-1)*Y') / N, seeded by a simple average.", kOwn},
    {46, "EXPMEMA", "Exponential moving average seeded by a simple average of the first N bars.", kOwn},
    {47, "DMA", "Dynamic moving average: Y = A*X + (1-A)*Y', with a per-bar weight A.", kOwn},
    {48, "BACKSET", "1 on the N bars ending at each bar where X is set, else 0.", kAll},
    {49, "TOTALBARSCOUNT", "Total number of bars of the data, on every bar.", kAll},
    {50, "BARSCOUNT", "Bars from the first valid value of X up to each bar.", kOwn},
    {51, "BARSLAST", "Bars since X last held.", kOwn},
    {52, "BARSSINCE", "Bars since X first held.", kOwn},
    {53, "BARSSINCEN", "Bars since X first held within the last N bars.", kAll},
    {54, "Count", "Number of bars in the last N where X holds.", kOwn},
    {55, "Hhv", "Highest value of X over the last N bars, the same as HHV.", kOwn},
    {56, "HHVBARS", "Bars since the highest value of X in the last N bars.", kOwn},
    {57, "LLV", "Lowest value of X over the last N bars.", kOwn},
    {58, "LLVBARS", "Bars since the lowest value of X in the last N bars.", kOwn},
    {59, "REF", "Value of X N bars earlier.", kOwn},
    {60, "SUM", "Sum of X over the last N bars (all bars for N = 0).", kOwn},
    {61, "SUMBARS", "Bars needed, counting back, for X to add up to at least A.", kOwn},
    {62, "DJRJ", "Centred trimmed average of X over a window around each bar (looks ahead).", kAll},
    {63, "SQRT", "Square root of X.", kOwn},
    {64, "EXP", "e raised to the power X.", kOwn},
    {65, "LOG", "Base-10 logarithm of X.", kOwn},
    {66, "LN", "Natural logarithm of X.", kOwn},
    {67, "LOG10", "Base-10 logarithm of X, the same as LOG.", kOwn},
    {68, "ABS", "Absolute value of X.", kOwn},
    {69, "ACOS", "Arc cosine of X, in radians.", kOwn},
    {70, "ASIN", "Arc sine of X, in radians.", kOwn},
    {71, "ATAN", "Arc tangent of X, in radians.", kOwn},
    {72, "COS", "Cosine of X (radians).", kOwn},
    {73, "COSH", "Hyperbolic cosine of X.", kOwn},
    {74, "SIN", "Sine of X (radians).", kOwn},
    {75, "SINH", "Hyperbolic sine of X.", kOwn},
    {76, "TAN", "Tangent of X (radians).", kOwn},
    {77, "TANH", "Hyperbolic tangent of X.", kOwn},
    {78, "POW", "A raised to the power B.", kOwn},
    {79, "FMOD", "Remainder of A divided by B.", kOwn},
    {80, "MOD", "Remainder of A divided by B, the same as FMOD.", kOwn},
    {81, "MAX", "The larger of A and B.", kOwn},
    {82, "MIN", "The smaller of A and B.", kOwn},
    {83, "DRAWNULL", "No value on every bar (an invalid value, drawn as nothing).", kAll},
    {84, "NODISPLAY", "No value on every bar, the same as DRAWNULL.", kAll},
    {85, "NODRAW", "No value on every bar, the same as DRAWNULL.", kAll},
    {86, "BACKSET", "1 on the N bars ending at each bar where X is set, else 0 (as row 48).", kAll},
    {87, "BARSCOUNT", "Bars from the first valid value of X up to each bar (as row 50).", kOwn},
    {88, "DATACOUNT", "Total number of bars of the data.", kAll},
    {89, "ISLASTBAR", "1 on the last bar, 0 on the others.", kAll},
    {90, "BARPOS", "Position of each bar, 1 for the first.", kOwn},
    {91, "BARSLAST", "Bars since X last held (as row 51).", kOwn},
    {92, "BARSSINCE", "Bars since X first held (as row 52).", kOwn},
    {93, "BARSLASTCOUNT", "Number of consecutive bars, up to this one, on which X holds.", kOwn},
    {94, "COUNT", "Number of bars in the last N where X holds.", kOwn},
    {95, "DMA", "DMA with no weight argument: writes nothing (DMA(X,A) is row 47).", kOwn},
    {96, "HHV", "Highest value of X over the last N bars (all bars for N = 0).", kOwn},
    {97, "HHVBARS", "Bars since the highest value of X in the last N bars (as row 56).", kOwn},
    {98, "LLV", "Lowest value of X over the last N bars (as row 57).", kOwn},
    {99, "LLVBARS", "Bars since the lowest value of X over every bar from its first value.", kOwn},
    {100, "REF", "Value of X N bars earlier (as row 59).", kOwn},
    {101, "REFDATE", "Value of X on the bar of a given date.", kOwn},
    {102, "SUM", "Sum of X over the last N bars (as row 60).", kOwn},
    {103, "FILTER", "1 at kept signals of X, the N bars after each kept signal cleared to 0.", kAll},
    {104, "FILTERX", "1 at kept signals of X, the N bars before each kept signal cleared to 0 (scans backwards).", kAll},
    {105, "TFILTER", "Trading-signal filter: 2 at an accepted open signal, 1 at an accepted close signal, else 0.", kAll},
    {106, "CURRBARSCOUNT", "Bars from each bar to the last one, 1 on the last bar.", kAll},
    {107, "BARSCOUNTONEDAY", "Order of the condition's occurrences within each trading day.", kAll},
    {108, "BARSPOSONEDAY", "Position of each bar within its trading day.", kAll},
    {109, "SUMBARS", "SUMBARS with no total argument: writes nothing (SUMBARS(X,A) is row 61).", kOwn},
    {110, "MEMA", "Smoothed moving average seeded by a simple average (as row 45).", kOwn},
    {111, "EXPMA", "Exponential moving average (as row 43).", kOwn},
    {112, "EXPMEMA", "Exponential moving average seeded by a simple average (as row 46).", kOwn},
    {113, "RANGE", "1 where A is strictly between B and C, else 0.", kOwn},
    {114, "VOLUNIT", "Shares per lot of the instrument (as row 31).", kAll},
    {115, "DATE", "The machine's date, in the short form (year - 1900) * 10000 + month * 100 + day.", kOwn},
    {116, "PERIOD", "The period type of the data (day, week, minutes, ...).", kAll},
    {117, "CURTDDATE", "Date of the last bar, YYYYMMDD, on every bar.", kAll},
    {118, "TIME", "The machine's clock time, hhmmss.", kAll},
    {119, "CURRENTTIME", "The machine's clock time, the same as TIME.", kAll},
    {120, "YEAR", "Year of each bar.", kOwn},
    {121, "MONTH", "Month of each bar.", kAll},
    {122, "WEEKDAY", "Day of the week of each bar (0 for Sunday).", kAll},
    {123, "DAY", "Day of the month of each bar.", kAll},
    {124, "HOUR", "Hour of each bar.", kAll},
    {125, "MINUTE", "Minute of each bar.", kAll},
    {126, "TOPRANGE", "How many bars before this one are in a row not above X here.", kAll},
    {127, "LOWRANGE", "How many bars before this one are in a row not below X here.", kAll},
    {128, "FINDHIGH", "The T-th highest X among M bars ending N bars before each bar.", kAll},
    {129, "FINDHIGHBARS", "Bars since the T-th highest X among M bars ending N bars before.", kAll},
    {130, "FINDLOW", "The T-th lowest X among M bars ending N bars before each bar.", kAll},
    {131, "FINDLOWBARS", "Bars since the T-th lowest X among M bars ending N bars before.", kAll},
    {132, "TIME2", "Time of each bar with seconds, hhmmss.", kAll},
    {133, "WEEKOFYEAR", "Week of the year of each bar.", kAll},
    {134, "DAYSTOTODAY", "Calendar days from each bar to the last bar's date.", kAll},
    {135, "TOTALFZNUM", "Trading minutes per day: the constant 240.", kOwn},
    {136, "DATETODAY", "Days since 19 December 1990 of a short-form date.", kOwn},
    {137, "DAYTODATE", "Short-form date of a count of days since 19 December 1990.", kOwn},
    {138, "TIMETOSEC", "Seconds of the day of an hhmmss time.", kOwn},
    {139, "SECTOTIME", "hhmmss time of a number of seconds of the day.", kOwn},
    {140, "MACHINEDATE", "The machine's date in the short form, as DATE.", kOwn},
    {141, "MACHINETIME", "The machine's clock time, hhmmss.", kOwn},
    {142, "MACHINEWEEK", "The machine's day of the week (0 for Sunday).", kOwn},
    {143, "DATEDIFFDAY", "Calendar days from a short-form date to the machine's date.", kAll},
    {144, "FROMOPEN", "Minutes since the session opened.", kAll},
    {145, "DATATYPE", "The kernel's period as a data type number (-1 to 11).", kAll},
    {146, "STKTYPE", "The instrument's type: 0 index, 1 to 4 by security type.", kAll},
    {147, "REVERSE", "X with its sign flipped.", kOwn},
    {148, "MINDIFF", "The instrument's minimum price step, a series from the host.", kAll},
    {149, "ZTPRICE", "Limit-up price: X times (1 + R).", kOwn},
    {150, "DTPRICE", "Limit-down price: X times (1 - R).", kOwn},
    {151, "CODE", "The instrument's code, as a text.", kOwn},
    {152, "STKNAME", "The instrument's name, as a text.", kOwn},
    {153, "HYBLOCK", "The instrument's industry block, as a text.", kOwn},
    {154, "DYBLOCK", "The instrument's region block, as a text.", kOwn},
    {155, "GNBLOCK", "The instrument's concept blocks, as a text.", kOwn},
    {156, "ZDBLOCK", "The instrument's user-defined blocks, as a text.", kOwn},
    {157, "ZHBLOCK", "The instrument's combination blocks, as a text.", kOwn},
    {158, "GNBLOCKNUM", "Number of concept blocks the instrument belongs to.", kOwn},
    {159, "ZDBLOCKNUM", "Number of user-defined blocks the instrument belongs to.", kOwn},
    {160, "ZHBLOCKNUM", "Number of combination blocks the instrument belongs to.", kOwn},
    {161, "HYZSCODE", "Code of the instrument's industry index (a text in the output area).", kAll},
    {162, "NAMELIKE", "1 when the text occurs anywhere in the instrument's name, else 0.", kOwn},
    {163, "CODELIKE", "1 when the text occurs anywhere in the instrument's code, else 0.", kOwn},
    {164, "HYSYL", "Price-earnings ratio of the instrument's industry.", kOwn},
    {165, "HYSJL", "Price-to-book ratio of the instrument's industry.", kOwn},
    {166, "NAMEINCLUDE", "1 when the text occurs anywhere in the instrument's name, else 0 (as NAMELIKE).", kOwn},
    {167, "VAR2STR", "The last value of A as a text with N decimals.", kOwn},
    {168, "STR2CON", "The leading decimal integer of a text, as a number.", kOwn},
    {169, "STRSPACE", "The text followed by a space.", kOwn},
    {170, "VARCAT", "The two texts joined.", kOwn},
    {171, "STRCMP", "1 when the two texts are equal byte for byte, else 0.", kOwn},
    {172, "FINDSTR", "1 when the second text occurs in the first (or is empty), else 0.", kOwn},
    {173, "CROSS", "1 on the bar where A crosses above B, else 0.", kOwn},
    {174, "LONGCROSS", "1 where A crosses above B after staying below it for N bars.", kOwn},
    {175, "UPNDAY", "1 where X has risen on each of the last N bars.", kOwn},
    {176, "DOWNNDAY", "1 where X has fallen on each of the last N bars.", kOwn},
    {177, "NDAY", "1 where A has been above B on each of the last N bars.", kOwn},
    {178, "EXIST", "1 where X held on at least one of the last N bars.", kOwn},
    {179, "EXISTR", "1 where X held somewhere from A bars to B bars ago.", kOwn},
    {180, "EVERY", "1 where X held on every one of the last N bars.", kOwn},
    {181, "LAST", "1 where X held on every bar from A bars to B bars ago.", kOwn},
    {182, "INBLOCK", "1 when the instrument's board name equals the text (ignoring case), else 0.", kOwn},
    {183, "IF", "A where X is nonzero, else B.", kOwn},
    {184, "NOT", "1 where X is zero, else 0.", kOwn},
    {185, "IFF", "A where X is nonzero, else B, the same as IF.", kOwn},
    {186, "IFN", "B where X is nonzero, else A.", kOwn},
    {187, "CEILING", "X rounded up to an integer.", kOwn},
    {188, "FLOOR", "X rounded down to an integer.", kOwn},
    {189, "INTPART", "Integer part of X, toward zero.", kOwn},
    {190, "BETWEEN", "1 where A lies between B and C (bounds included), else 0.", kOwn},
    {191, "SGN", "Sign of X: 1, 0 or -1.", kOwn},
    {192, "MAX6", "The largest of six values.", kOwn},
    {193, "MIN6", "The smallest of six values.", kOwn},
    {194, "FRACPART", "Fractional part of X.", kOwn},
    {195, "ROUND", "X rounded to the nearest integer.", kOwn},
    {196, "ROUND2", "X rounded to N decimals.", kOwn},
    {197, "SIGN", "Sign of X: 1, 0 or -1, as SGN.", kOwn},
    {198, "RAND", "A random integer from 1 to N.", kOwn},
    {199, "AVEDEV", "Mean absolute deviation of X over N bars.", kOwn},
    {200, "STD", "Sample standard deviation of X over N bars.", kOwn},
    {201, "STDP", "Population standard deviation of X over N bars.", kOwn},
    {202, "DEVSQ", "Sum of squared deviations from the mean of X over N bars.", kOwn},
    {203, "FORCAST", "Linear regression forecast of X at each bar from the last N bars.", kOwn},
    {204, "SLOPE", "Slope of the linear regression of X over the last N bars.", kOwn},
    {205, "VAR", "Sample variance of X over N bars.", kOwn},
    {206, "VARP", "Population variance of X over N bars.", kOwn},
    {207, "COVAR", "Population covariance of X and Y over N bars.", kOwn},
    {208, "RELATE", "Correlation coefficient of X and Y over N bars.", kOwn},
    {209, "BLOCKSETNUM", "Number of member instruments of the named block.", kAll},
    {210, "SYSPARAM", "The host's system parameter: the first bar shown in its main chart.", kAll},
    {211, "RPS", "Relative price strength of the instrument, from the host's table.", kAll},
    {212, "RPSMA", "Average relative price strength, from the host's table.", kAll},
    {213, "SKNUM", "Market breadth figures from the host's table.", kAll},
    {214, "COST", "Price below which the given per cent of holdings were bought (cost distribution).", kAll},
    {215, "PEAK", "Value of the M-th most recent peak of the zig-zag line.", kAll},
    {216, "PEAKBARS", "Bars since the M-th most recent peak of the zig-zag line.", kAll},
    {217, "SAR", "Parabolic stop and reverse over N seed bars, step S per cent, ceiling M per cent.", kAll},
    {218, "SARTURN", "+1 where the SAR line turns up, -1 where it turns down, else 0.", kAll},
    {219, "TROUGH", "Value of the M-th most recent trough of the zig-zag line.", kAll},
    {220, "TROUGHBARS", "Bars since the M-th most recent trough of the zig-zag line.", kAll},
    {221, "WINNER", "Per cent of holdings in profit at price X (cost distribution).", kAll},
    {222, "LWINNER", "Per cent of recent holdings in profit at price X.", kAll},
    {223, "PWINNER", "Per cent of older holdings in profit at price X.", kAll},
    {224, "COSTEX", "Average cost of the holdings bought between two prices.", kAll},
    {225, "PPART", "Share of holdings bought more than N bars ago (cost distribution).", kAll},
    {226, "ZIG", "Zig-zag line of K (a price field or a series) with turns of at least N per cent (looks ahead).", kAll},
    {227, "SYS_SCRD", "Cumulative turnover strength over N bars.", kAll},
    {228, "SYS_CMA", "Turnover-weighted average cost over N bars.", kAll},
    {229, "SYS_CYC", "Turnover-weighted average cost, the same as SYS_CMA.", kAll},
    {230, "SYS_LJWD", "Deviation of the price from its turnover-weighted cost.", kAll},
    {231, "SYS_ZJQS", "Change of turnover over 13 bars.", kOwn},
    {232, "SYS_CIR", "Change of turnover over 13 bars, the same as SYS_ZJQS.", kOwn},
    {233, "SYS_QSDN", "Cumulative turnover strength over 13 bars.", kAll},
    {234, "SYS_CYF", "Cumulative turnover strength, the same as SYS_SCRD.", kAll},
    {235, "INDEXA", "Turnover of the market index, matched to each bar.", kAll},
    {236, "INDEXADV", "Advancing issues of the market index, matched to each bar.", kAll},
    {237, "INDEXDEC", "Declining issues of the market index, matched to each bar.", kAll},
    {238, "INDEXC", "Close of the market index, matched to each bar.", kAll},
    {239, "INDEXH", "High of the market index, matched to each bar.", kAll},
    {240, "INDEXL", "Low of the market index, matched to each bar.", kAll},
    {241, "INDEXO", "Open of the market index, matched to each bar.", kAll},
    {242, "INDEXV", "Volume of the market index, matched to each bar.", kAll},
    {243, "INDEXDPD", "Market index indicator (discontinued).", kOwn},
    {244, "DPTZ1", "Market feature 1 (discontinued).", kOwn},
    {245, "DPTZ2", "Market feature 2 (discontinued).", kOwn},
    {246, "DPTZ3", "Market feature 3 (discontinued).", kOwn},
    {247, "DPTZ4", "Market feature 4 (discontinued).", kOwn},
    {248, "HY_INDEXA", "Turnover of the industry index, matched to each bar.", kAll},
    {249, "HY_INDEXADV", "Advancing issues of the industry index (discontinued).", kOwn},
    {250, "HY_INDEXDEC", "Declining issues of the industry index (discontinued).", kOwn},
    {251, "HY_INDEXC", "Close of the industry index, matched to each bar.", kAll},
    {252, "HY_INDEXH", "High of the industry index, matched to each bar.", kAll},
    {253, "HY_INDEXL", "Low of the industry index, matched to each bar.", kAll},
    {254, "HY_INDEXO", "Open of the industry index, matched to each bar.", kAll},
    {255, "HY_INDEXV", "Volume of the industry index, matched to each bar.", kAll},
    {256, "DYNAINFO(3)", "Real-time quote: previous close.", kAll},
    {257, "DYNAINFO(4)", "Real-time quote: today's open.", kAll},
    {258, "DYNAINFO(5)", "Real-time quote: today's high.", kAll},
    {259, "DYNAINFO(6)", "Real-time quote: today's low.", kAll},
    {260, "DYNAINFO(7)", "Real-time quote: last price.", kAll},
    {261, "DYNAINFO(8)", "Real-time quote: total volume.", kAll},
    {262, "DYNAINFO(9)", "Real-time quote: volume of the last trade.", kAll},
    {263, "DYNAINFO(10)", "Real-time quote: total turnover.", kAll},
    {264, "DYNAINFO(11)", "Real-time quote: average price.", kAll},
    {265, "DYNAINFO(12)", "Real-time quote: change from the previous close.", kAll},
    {266, "DYNAINFO(13)", "Real-time quote: amplitude (high minus low against the previous close).", kAll},
    {267, "DYNAINFO(14)", "Real-time quote: per cent change.", kAll},
    {268, "DYNAINFO(15)", "Real-time quote: opening volume.", kAll},
    {269, "DYNAINFO(16)", "Real-time quote: five-day average volume per minute.", kAll},
    {270, "DYNAINFO(17)", "Real-time quote: volume ratio.", kAll},
    {271, "DYNAINFO(18)", "Real-time quote: reserved number, no data.", kAll},
    {272, "DYNAINFO(19)", "Real-time quote: reserved number, no data.", kAll},
    {273, "DYNAINFO(20)", "Real-time quote: best bid price.", kAll},
    {274, "DYNAINFO(21)", "Real-time quote: best ask price.", kAll},
    {275, "DYNAINFO(22)", "Real-time quote: inner (active sell) volume.", kAll},
    {276, "DYNAINFO(23)", "Real-time quote: outer (active buy) volume.", kAll},
    {277, "SELLVOL", "Inner (active sell) volume from the real-time quote.", kAll},
    {278, "BUYVOL", "Outer (active buy) volume from the real-time quote.", kAll},
    {279, "DYNAINFO(24)", "Real-time quote: price speed.", kAll},
    {280, "DYNAINFO(25)", "Real-time quote: last close.", kAll},
    {281, "DYNAINFO(37)", "Real-time quote: turnover rate.", kAll},
    {282, "DYNAINFO(38)", "Real-time quote: reserved number, no data.", kAll},
    {283, "DYNAINFO(39)", "Real-time quote: price-earnings ratio.", kAll},
    {284, "DYNAINFO(40)", "Real-time quote: reserved number, no data.", kAll},
    {285, "DYNAINFO(49)", "Real-time quote: direction of the last trade.", kAll},
    {286, "DYNAINFO(50)", "Real-time quote: number of trades.", kAll},
    {287, "DYNAINFO(51)", "Real-time quote: inner to outer volume ratio.", kAll},
    {288, "DYNAINFO(52)", "Real-time quote: reserved number, no data.", kAll},
    {289, "DYNAINFO(53)", "Real-time quote: reserved number, no data.", kAll},
    {290, "DYNAINFO(54)", "Real-time quote: reserved number, no data.", kAll},
    {291, "DYNAINFO(57)", "Real-time quote: price change of the last trade.", kAll},
    {292, "DYNAINFO(58)", "Real-time quote: volume at the best bid.", kAll},
    {293, "DYNAINFO(59)", "Real-time quote: volume at the best ask.", kAll},
    {294, "DYNAINFO(60)", "Advancing issues of both exchanges.", kAll},
    {295, "DYNAINFO(61)", "Declining issues of both exchanges.", kAll},
    {296, "DYNAINFO(62)", "Turnover of both exchanges.", kAll},
    {297, "DYNAINFO(80)", "Real-time quote: second bid price.", kAll},
    {298, "DYNAINFO(81)", "Real-time quote: third bid price.", kAll},
    {299, "DYNAINFO(82)", "Real-time quote: fourth bid price.", kAll},
    {300, "DYNAINFO(83)", "Real-time quote: fifth bid price.", kAll},
    {301, "DYNAINFO(84)", "Real-time quote: second bid volume.", kAll},
    {302, "DYNAINFO(85)", "Real-time quote: third bid volume.", kAll},
    {303, "DYNAINFO(86)", "Real-time quote: fourth bid volume.", kAll},
    {304, "DYNAINFO(87)", "Real-time quote: fifth bid volume.", kAll},
    {305, "DYNAINFO(88)", "Real-time quote: second ask volume.", kAll},
    {306, "DYNAINFO(89)", "Real-time quote: third ask volume.", kAll},
    {307, "DYNAINFO(90)", "Real-time quote: fourth ask volume.", kAll},
    {308, "DYNAINFO(91)", "Real-time quote: fifth ask volume.", kAll},
    {309, "DYNAINFO(92)", "Real-time quote: second ask price.", kAll},
    {310, "DYNAINFO(93)", "Real-time quote: third ask price.", kAll},
    {311, "DYNAINFO(94)", "Real-time quote: fourth ask price.", kAll},
    {312, "DYNAINFO(95)", "Real-time quote: fifth ask price.", kAll},
    {313, "DYNAINFO(100)", "Real-time quote: opening volume.", kAll},
    {314, "DYNAINFO(101)", "Real-time quote: order imbalance ratio (bids against asks).", kAll},
    {315, "DYNAINFO(102)", "Real-time quote: order imbalance (bid volume minus ask volume).", kAll},
    {316, "ISBUYORDER", "1 when the last trade was an active buy, else 0.", kAll},
    {317, "BETAVALUE", "Beta of the instrument against the market index over N bars.", kAll},
    {318, "SHAPE_SHORT", "Short-term shape (discontinued).", kOwn},
    {319, "SHAPE_MID", "Medium-term shape (discontinued).", kOwn},
    {320, "SHAPE_LONG", "Long-term shape (discontinued).", kOwn},
    {321, "PLOYLINE", "Draws a polyline through the price where the condition holds.", kAll},
    {322, "POLYLINE", "Draws a polyline through the price where the condition holds, as PLOYLINE.", kAll},
    {323, "DRAWLINE", "Draws a straight line from where one condition holds to where another holds.", kAll},
    {324, "DRAWKLINE", "Draws candlesticks from high, open, low and close.", kAll},
    {325, "DRAWNUMBER", "Draws a number at the price where the condition holds.", kAll},
    {326, "DRAWNUMBER_FIX", "Draws a number at a fixed position of the chart.", kAll},
    {327, "DRAWTEXTEX", "Draws a text with extended placement.", kAll},
    {328, "DRAWTEXT", "Draws a text at the price where the condition holds.", kAll},
    {329, "DRAWTEXT_FIX", "Draws a text at a fixed position of the chart.", kAll},
    {330, "DRAWBMP", "Draws a bitmap at the price where the condition holds.", kAll},
    {331, "DRAWBAND", "Fills the band between two lines with two colours.", kAll},
    {332, "DRAWICON", "Draws an icon at the price where the condition holds.", kAll},
    {333, "DRAWTEXTABS", "Draws a text at an absolute position of the window.", kAll},
    {334, "DRAWTEXTREL", "Draws a text at a relative position of the window.", kAll},
    {335, "FILLRGN", "Fills the region between two lines where the conditions hold.", kAll},
    {336, "FLOATRGN", "Fills a floating region where the conditions hold, as FILLRGN.", kAll},
    {337, "FILLBACK", "Fills the background where the condition holds.", kAll},
    {338, "FILLALLBACK", "Fills the whole background where the condition holds.", kAll},
    {339, "PARTLINE", "Draws a line coloured by segments, by conditions.", kAll},
    {340, "DRAWGBK", "Draws a gradient background.", kAll},
    {341, "DRAWSL", "Draws a sloping line from where the condition holds.", kAll},
    {342, "RGB", "A colour from red, green and blue components.", kAll},
    {343, "STICKLINE", "Draws a bar between two prices where the condition holds.", kAll},
    {344, "STICKLINE3D", "Draws a three-dimensional bar between two prices.", kAll},
    {345, "STICKLINE3DEX", "Draws an extended three-dimensional bar between two prices.", kAll},
    {346, "DRAWOX", "Draws circle and cross marks.", kAll},
    {347, "STRIP", "Draws a gradient colour strip.", kAll},
    {348, "DRAWRECTREL", "Draws a rectangle at a relative position of the window.", kAll},
    {349, "NUMTOSTR", "A number as a text with N decimals.", kOwn},
    {350, "STRCAT", "The two texts joined.", kOwn},
    {351, "CON2STR", "A constant as a text with N decimals.", kOwn},
    {352, "CURRENTDATE", "Date of each bar in the short form (year - 1900) * 10000 + month * 100 + day.", kAll},
    {353, "ANY", "1 where X held on at least one of the last N bars, the same as EXIST.", kOwn},
    {354, "HhvEx", "Highest X of the last N bars where the condition is positive, else 0.", kOwn},
    {355, "LLVEx", "Lowest X of the last N bars where the condition is positive, else 0.", kOwn},
    {356, "EXPLAIN", "Adds an explanation text where the condition holds.", kAll},
    {357, "EXPLAINEX", "Adds an explanation text with extended options where the condition holds.", kAll},
    {358, "EXPLAINICON", "Adds an explanation icon where the condition holds.", kAll},
};

// Pairs the category name stored in the library's rows with the English word used for it.
// EnglishCategory goes from the first to the second, RegisteredCategory from either one back to
// the first.
struct Category {
  // Compared byte for byte with the text in a row, so this source file's encoding has to agree
  // with the encoding of the row's category once it is loaded.
  const char* registered;
  // Has to differ from the other entries even when case is ignored, because RegisteredCategory
  // stops at the first entry that matches.
  const char* english;
};

// The order here is the order in which EnglishCategories returns the names. The searches below are
// linear and take the first match, which is cheap for a list this short.
constexpr Category kCategories[] = {
    {"行情函数", "quote"},          {"几何函数", "geometry"},     {"内嵌函数", "builtin"},
    {"引用函数", "reference"},      {"时间函数", "time"},         {"板块字符函数", "text"},
    {"逻辑函数", "logic"},          {"算术函数", "arithmetic"},   {"数学函数", "math"},
    {"统计函数", "statistics"},     {"指数函数", "index"},        {"即时行情函数", "realtime"},
    {"画图函数", "drawing"},
};

}  // namespace

// Returns the summary of a row, or an empty view when the row number is outside the table or the
// name is not the one recorded for it. EnglishSummary(40, "MA") gives the moving average text;
// EnglishSummary(40, "ma") and EnglishSummary(54, "COUNT") give nothing, the latter because row 54
// is spelt "Count". The view points at a string literal, so it stays valid for the life of the
// program.
std::string_view EnglishSummary(int row, std::string_view name) {
  // Has to come before the indexing below. The table holds rows 0 to 358, so -1 and 359 both end
  // here with an empty view.
  if (row < 0 || row >= static_cast<int>(std::size(kSummaries))) return {};
  const Summary& s = kSummaries[row];
  // Both checks are needed: the number catches an entry that is out of place in kSummaries, the
  // name catches a loaded library whose table has another function at this number. The comparison
  // respects case, unlike the name search in DescribeRows, so callers should pass the name from
  // the row and not what a user typed.
  return s.row == row && name == s.name ? std::string_view(s.text) : std::string_view();
}

// Translates a category as it stands in a row. An unlisted category gives an empty view, so a
// caller that wants to show something must test for that. The result refers to a string literal
// and needs no copy.
std::string_view EnglishCategory(std::string_view registered) {
  for (const Category& c : kCategories) {
    if (registered == c.registered) return c.english;
  }
  return {};
}

// Turns what a user typed into the category name the rows carry, so that it can be compared with
// them. The registered name is accepted as it is and the English one in any case: "Math" and
// "MATH" both lead to the registered name paired with "math". The result is a string of its own,
// and nullopt means that neither spelling is listed.
std::optional<std::string> RegisteredCategory(std::string_view name) {
  // Computed once before the loop, as it does not depend on the entry being tested.
  const std::string key = Upper(name);
  for (const Category& c : kCategories) {
    // Only the English side goes through Upper. The registered names are compared unchanged, so
    // their bytes must match exactly.
    if (name == c.registered || key == Upper(c.english)) return std::string(c.registered);
  }
  return std::nullopt;
}

// Gives the words RegisteredCategory accepts, for instance to list the choices. The views point at
// string literals, so they outlive the vector.
std::vector<std::string_view> EnglishCategories() {
  std::vector<std::string_view> names;
  for (const Category& c : kCategories) names.emplace_back(c.english);
  return names;
}

// Tells whether a row's routine writes all bars on a call in single-bar mode. It answers by
// position alone, which is why kSummaries must stay in row order without gaps. A number outside
// the table gives false, so false can also mean that nothing is recorded for the row. For example,
// row 42 (WMA) gives true, and row 40 (MA) gives false.
bool ComputesWholeSeries(int row) {
  // The order of the operands matters: the range tests must be evaluated before kSummaries is
  // indexed on the next line, and && guarantees that the index is skipped when they fail.
  return row >= 0 && row < static_cast<int>(std::size(kSummaries)) &&
         kSummaries[row].singleBar == SingleBar::EveryBar;
}

// Collects the names of the kAll rows in table order, naming each one once. BACKSET, at rows 48
// and 86, comes out a single time, while DYNAINFO(3) and DYNAINFO(4) are different names and are
// both listed. LN is included because of row 10, although its logarithm at row 66 writes only its
// own bar; for an exact answer about one row use ComputesWholeSeries.
std::vector<std::string_view> WholeSeriesNames() {
  std::vector<std::string_view> names;
  for (const Summary& s : kSummaries) {
    if (s.singleBar != SingleBar::EveryBar) continue;
    // The elements are string views, so the search compares characters and not pointers, which is
    // what makes two entries with separate literals count as the same name. Searching the vector
    // keeps the order of first appearance, which a sorted set would lose.
    if (std::find(names.begin(), names.end(), s.name) == names.end()) names.push_back(s.name);
  }
  return names;
}

namespace {

// Gives the word for one signature code, for both arguments and results. The codes '0', '1' and
// '2' are the ones the evaluator uses to match arguments, so the words shown to users agree with
// how a call is checked.
const char* KindName(char code) {
  switch (code) {
    case '0': return "number";
    case '1': return "text";
    // This wording fits an argument. Usage replaces it when 'E' is the result code.
    case 'E': return "argument array";
    // Covers '2' and also any code not listed above, so an unfamiliar code reads as a series and
    // does not cause an error.
    default: return "series";
  }
}

// "MA(series, number) -> series".
std::string Usage(const host::Row& row) {
  // Filled with the words for the arguments in call order and joined with commas at the end. It
  // stays empty for a row without arguments, which then shows as "NAME()".
  std::vector<std::string> args;
  // Starts at 1 because the first code describes the result and the arguments follow it. The
  // signature "220" thus becomes "series, number" with a series as the result. Comparing i with
  // size() also copes with an empty signature, where size() - 1 would wrap around to a huge
  // unsigned number.
  for (size_t i = 1; i < row.signature.size(); ++i) args.push_back(KindName(row.signature[i]));
  // A row that takes a variable number of arguments accepts more than its signature spells out;
  // the dots tell the reader so without naming a limit.
  if (row.maxArgs > row.ArgumentCount()) args.push_back("...");
  // An empty signature has no first code to read, so the row is shown as giving a series.
  const char result = row.signature.empty() ? '2' : row.signature[0];
  std::string kind = KindName(result);
  // As a result, 'E' says nothing about what the reader gets, so the row's drawFlag decides the
  // word. With signature "E22" and drawFlag set, the line ends "(series, series) -> drawing",
  // provided maxArgs adds no dots; with drawFlag 0 it ends "-> series".
  if (result == 'E') kind = row.drawFlag != 0 ? "drawing" : "series";
  return fmt::format("{}({}) -> {}", row.name, fmt::join(args, ", "), kind);
}

// Turns CR LF line ends into plain LF so that a row's help prints with the same line ends as the
// rest of the output. The text is taken by value: the replacement works on a copy, and the row in
// the caller's table keeps its original text. A CR with no LF after it is left in place.
std::string Lines(std::string text) {
  // A replacement shortens the text by one character, so the loop ends. The search restarts at the
  // beginning, which also catches a pair created by the previous replacement: "a\r\r\nb" becomes
  // "a\r\nb" and then "a\nb". Restarting rescans the text for each line end, acceptable for help
  // texts but slow for very large input.
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

}  // namespace

// Builds the printable description of the rows called `name`, one block per row in table order.
// For "LN" in a table laid out like kSummaries, that is a block for row 10, with the note about
// computing every bar, and one for row 66 without it. Throws std::invalid_argument when no row has
// the name, so a returned text holds at least one block.
std::string DescribeRows(const std::vector<host::Row>& table, std::string_view name) {
  // Points into the caller's table, which avoids copying rows with long help texts. The table must
  // not change during the call; nothing from it is referred to by the returned string.
  std::vector<const host::Row*> rows;
  std::vector<std::string> names;
  for (const auto& row : table) {
    // The whole registered name must match once both sides have gone through Upper, so DYNAINFO(7)
    // is found only with its number. The loop variable has to remain a reference: with a copy, the
    // stored address would dangle after the iteration.
    if (Upper(row.name) == Upper(name)) rows.push_back(&row);
    // Gathers the names of all rows in the same pass, although they are used only when nothing
    // matches. Names shared by several rows are entered several times.
    names.push_back(row.name);
  }
  // Must come before the output loop, which calls rows.front(), and that is undefined on an empty
  // vector.
  if (rows.empty()) {
    const auto nearest = NearestNames(name, names);
    // Leaves out the "nearest" part when there is no suggestion, so that the message does not end
    // in a bare colon. `name` is quoted as the caller gave it, not in the form used for matching.
    throw std::invalid_argument(nearest.empty() ? fmt::format("no function named {}", name)
                                                : fmt::format("no function named {}; nearest: {}", name,
                                                              fmt::join(nearest, ", ")));
  }
  std::string out;
  for (const host::Row* row : rows) {
    // A block ends with a newline, so one more gives an empty line between blocks. Comparing
    // pointers identifies the first block, since the rows are distinct elements of the table even
    // when they share a name.
    if (row != rows.front()) out += "\n";
    // Where rows share a name, a formula reaches each one by its number.
    const std::string reach = rows.size() > 1 ? fmt::format(", {}#{} in a formula", row->name, row->index) : "";
    // Three lines: the usage with the row's details in brackets, the library's own short
    // description, and the English summary. The summary is looked up with the row's index and its
    // registered spelling, not with `name`, which may differ in case and would then find nothing.
    // A row without a summary leaves the third line empty. The category appears as registered;
    // EnglishCategory is not applied here.
    out += fmt::format("{}  [row {}, {}, signature {}{}]\n{}\n{}\n", Usage(*row), row->index, row->category,
                       row->signature, reach, row->shortDesc, EnglishSummary(row->index, row->name));
    if (ComputesWholeSeries(row->index)) {
      out += "Computes every bar also in single-bar mode (see qorvex eval --help).\n";
    }
    // The row's own help goes last, set off by an empty line, and is left out entirely when there
    // is none, so that a block does not end in stray blank lines.
    if (!row->help.empty()) out += fmt::format("\n{}\n", Lines(row->help));
  }
  return out;
}

}  // namespace qorvex::formula
