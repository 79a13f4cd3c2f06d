// The function table: every formula function the host can call, one row per name and signature,
// in the order the host receives them. A row names its routine; rows that share a routine are one
// function under several names. Help texts separate their lines with CR LF.
#include "frame/function_table.h"

#include <cstring>

#include "frame/routines.h"

namespace qorvex {

namespace {

constexpr const char* kQuote = "行情函数";
constexpr const char* kGeometry = "几何函数";
constexpr const char* kBuiltin = "内嵌函数";
constexpr const char* kReference = "引用函数";
constexpr const char* kTime = "时间函数";
constexpr const char* kBlockText = "板块字符函数";
constexpr const char* kLogic = "逻辑函数";
constexpr const char* kArithmetic = "算术函数";
constexpr const char* kMath = "数学函数";
constexpr const char* kStatistics = "统计函数";
constexpr const char* kIndex = "指数函数";
constexpr const char* kRealTime = "即时行情函数";
constexpr const char* kDrawing = "画图函数";

template <typename F>
AnyRoutine R(F* routine) {
  return reinterpret_cast<AnyRoutine>(routine);
}

template <size_t N>
void CopyCodes(char (&field)[N], const char* codes) {
  std::strncpy(field, codes, N - 1);
}

// An ordinary row; rowFlag is the host's marker byte (2 or 0).
FunctionDef Row(uint8_t rowFlag, const char* category, const char* name, const char* signature,
                AnyRoutine routine, const char* shortDesc, const char* help) {
  FunctionDef row{};
  row.category = category;
  row.name = name;
  row.shortDesc = shortDesc;
  CopyCodes(row.signature, signature);
  row.routine = routine;
  row.help = help;
  row.rowFlag = rowFlag;
  return row;
}

// An argument-array row that is not drawn: its argument codes are given explicitly.
FunctionDef ArgRow(uint8_t rowFlag, const char* category, const char* name, const char* signature,
                   const char* argCodes, AnyRoutine routine, const char* shortDesc,
                   const char* help) {
  FunctionDef row = Row(rowFlag, category, name, signature, routine, shortDesc, help);
  CopyCodes(row.argCodes, argCodes);
  return row;
}

// A drawing row: argument-array shape, argument codes = the signature without its leading E,
// and for the rows that take a variable number of arguments, their smallest and largest count.
FunctionDef Draw(const char* category, const char* name, const char* signature, AnyRoutine routine,
                 const char* shortDesc, const char* help, uint8_t minArgs = 0,
                 uint8_t maxArgs = 0) {
  FunctionDef row = ArgRow(0, category, name, signature, signature + 1, routine, shortDesc, help);
  row.drawFlag = 1;
  row.minArgs = minArgs;
  row.maxArgs = maxArgs;
  return row;
}

// The end of the table: an empty category, every other field zero.
FunctionDef Terminator() {
  FunctionDef row{};
  row.category = "";
  return row;
}

}  // namespace

using namespace fn;  // routine names read as in the row list

const FunctionDef kFunctionTable[] = {
    // kQuote: 行情函数
    Row(2, kQuote, "OPEN", "2", R(OPEN), "", ""),  // 0
    Row(2, kQuote, "O", "2", R(OPEN), "", ""),  // 1
    Row(2, kQuote, "VOL", "2", R(VOL), "", ""),  // 2
    Row(2, kQuote, "V", "2", R(VOL), "", ""),  // 3
    Row(2, kQuote, "AMO", "2", R(AMO), "", ""),  // 4
    Row(2, kQuote, "Amount", "2", R(AMO), "", ""),  // 5
    Row(2, kQuote, "VOLINSTK", "2", R(VOLINSTK), "", ""),  // 6
    Row(2, kQuote, "HIGH", "2", R(HIGH), "", ""),  // 7
    Row(2, kQuote, "H", "2", R(HIGH), "", ""),  // 8
    Row(2, kQuote, "HN", "22", R(HN), "", ""),  // 9
    Row(2, kQuote, "LN", "22", R(LN_BARS), "", ""),  // 10
    Row(2, kQuote, "CONST", "22", R(CONST), "", ""),  // 11
    Row(2, kQuote, "CLOSE", "2", R(CLOSE), "", ""),  // 12
    Row(2, kQuote, "C", "2", R(CLOSE), "", ""),  // 13
    Row(2, kQuote, "DCLOSE", "2", R(DCLOSE), "", ""),  // 14
    Row(2, kQuote, "DOPEN", "2", R(DOPEN), "", ""),  // 15
    Row(2, kQuote, "DHIGH", "2", R(DHIGH), "", ""),  // 16
    Row(2, kQuote, "DLOW", "2", R(DLOW), "", ""),  // 17
    Row(2, kQuote, "DVOL", "2", R(DVOL), "", ""),  // 18
    Row(2, kQuote, "LOW", "2", R(LOW), "", ""),  // 19
    Row(2, kQuote, "L", "2", R(LOW), "", ""),  // 20
    Row(2, kQuote, "QHJSJ", "2", R(QHJSJ), "", ""),  // 21
    Row(2, kQuote, "HKSHORTVOL", "2", R(HKSHORTVOL), "", ""),  // 22
    Row(2, kQuote, "ASKPRICE", "20", R(ASKPRICE), "", ""),  // 23
    Row(2, kQuote, "ASKVOL", "20", R(ASKVOL), "", ""),  // 24
    Row(2, kQuote, "BIDPRICE", "20", R(BIDPRICE), "", ""),  // 25
    Row(2, kQuote, "BIDVOL", "20", R(BIDVOL), "", ""),  // 26
    Row(2, kQuote, "BUYVOL", "20", R(BUYVOL), "", ""),  // 27
    Row(2, kQuote, "ISDOWN", "2", R(ISDOWN), "", ""),  // 28
    Row(2, kQuote, "ISEQUAL", "2", R(ISEQUAL), "", ""),  // 29
    Row(2, kQuote, "ISUP", "2", R(ISUP), "", ""),  // 30
    Row(2, kQuote, "VOLUNIT", "2", R(VOLUNIT), "", ""),  // 31
    Row(2, kQuote, "ADVANCE", "2", R(ADVANCE), "", ""),  // 32
    Row(2, kQuote, "DECLINE", "2", R(DECLINE), "", ""),  // 33
    Row(0, kQuote, "SYS_ER", "2", R(SYS_ER), "", ""),  // 34
    Row(0, kQuote, "ZST_PRICE", "2", R(CLOSE), "", ""),  // 35
    Row(0, kQuote, "ZST_VOLUME", "2", R(VOL), "", ""),  // 36
    Row(0, kQuote, "ZSTJJ", "2", R(ZSTJJ), "", ""),  // 37
    // kGeometry: 几何函数
    Row(0, kGeometry, "ISNULL", "22", R(ISNULL), "", ""),  // 38
    Row(0, kGeometry, "SMA", "2200", R(SMA), "", ""),  // 39
    Row(0, kGeometry, "MA", "220", R(MA), "", ""),  // 40
    Row(0, kGeometry, "XMA", "220", R(XMA), "", ""),  // 41
    Row(0, kGeometry, "WMA", "220", R(WMA), "", ""),  // 42
    Row(0, kGeometry, "EXPMA", "220", R(EXPMA), "", ""),  // 43
    Row(0, kGeometry, "EMA", "220", R(EMA), "", ""),  // 44
    Row(0, kGeometry, "MEMA", "220", R(MEMA), "", ""),  // 45
    Row(0, kGeometry, "EXPMEMA", "220", R(EXPMEMA), "", ""),  // 46
    Row(0, kGeometry, "DMA", "220", R(DMA), "", ""),  // 47
    Row(0, kGeometry, "BACKSET", "220", R(BACKSET), "", ""),  // 48
    Row(0, kGeometry, "TOTALBARSCOUNT", "22", R(TOTALBARSCOUNT), "", ""),  // 49
    Row(0, kGeometry, "BARSCOUNT", "22", R(BARSCOUNT), "", ""),  // 50
    Row(0, kGeometry, "BARSLAST", "22", R(BARSLAST), "", ""),  // 51
    Row(0, kGeometry, "BARSSINCE", "22", R(BARSSINCE), "", ""),  // 52
    Row(0, kGeometry, "BARSSINCEN", "220", R(BARSSINCEN), "", ""),  // 53
    Row(0, kGeometry, "Count", "220", R(Count), "", ""),  // 54
    Row(0, kGeometry, "Hhv", "220", R(Hhv), "", ""),  // 55
    Row(0, kGeometry, "HHVBARS", "220", R(HHVBARS), "", ""),  // 56
    Row(0, kGeometry, "LLV", "220", R(LLV), "", ""),  // 57
    Row(0, kGeometry, "LLVBARS", "220", R(LLVBARS), "", ""),  // 58
    Row(0, kGeometry, "REF", "220", R(REF), "", ""),  // 59
    Row(0, kGeometry, "SUM", "220", R(SUM), "", ""),  // 60
    Row(0, kGeometry, "SUMBARS", "222", R(SUMBARS), "", ""),  // 61
    Row(0, kGeometry, "DJRJ", "22020", R(DJRJ), "", ""),  // 62
    // kBuiltin: 内嵌函数
    Row(0, kBuiltin, "SQRT", "22", R(SQRT), "", ""),  // 63
    Row(0, kBuiltin, "EXP", "22", R(EXP), "", ""),  // 64
    Row(0, kBuiltin, "LOG", "22", R(LOG), "", ""),  // 65
    Row(0, kBuiltin, "LN", "22", R(LN), "", ""),  // 66
    Row(0, kBuiltin, "LOG10", "22", R(LOG), "", ""),  // 67
    Row(0, kBuiltin, "ABS", "22", R(ABS), "", ""),  // 68
    Row(0, kBuiltin, "ACOS", "22", R(ACOS), "", ""),  // 69
    Row(0, kBuiltin, "ASIN", "22", R(ASIN), "", ""),  // 70
    Row(0, kBuiltin, "ATAN", "22", R(ATAN), "", ""),  // 71
    Row(0, kBuiltin, "COS", "22", R(COS), "", ""),  // 72
    Row(0, kBuiltin, "COSH", "22", R(COSH), "", ""),  // 73
    Row(0, kBuiltin, "SIN", "22", R(SIN), "", ""),  // 74
    Row(0, kBuiltin, "SINH", "22", R(SINH), "", ""),  // 75
    Row(0, kBuiltin, "TAN", "22", R(TAN), "", ""),  // 76
    Row(0, kBuiltin, "TANH", "22", R(TANH), "", ""),  // 77
    Row(0, kBuiltin, "POW", "222", R(POW), "", ""),  // 78
    Row(0, kBuiltin, "FMOD", "222", R(FMOD), "", ""),  // 79
    Row(0, kBuiltin, "MOD", "222", R(FMOD), "", ""),  // 80
    Row(0, kBuiltin, "MAX", "222", R(MAX), "", ""),  // 81
    Row(0, kBuiltin, "MIN", "222", R(MIN), "", ""),  // 82
    // kReference: 引用函数
    Row(0, kReference, "DRAWNULL", "2", R(DRAWNULL), "", ""),  // 83
    Row(0, kReference, "NODISPLAY", "2", R(DRAWNULL), "", ""),  // 84
    Row(0, kReference, "NODRAW", "2", R(DRAWNULL), "", ""),  // 85
    Row(0, kReference, "BACKSET", "220", R(BACKSET), "", ""),  // 86
    Row(0, kReference, "BARSCOUNT", "22", R(BARSCOUNT), "", ""),  // 87
    Row(2, kReference, "DATACOUNT", "0", R(DATACOUNT), "", ""),  // 88
    Row(0, kReference, "ISLASTBAR", "2", R(ISLASTBAR), "", ""),  // 89
    Row(0, kReference, "BARPOS", "2", R(BARPOS), "", ""),  // 90
    Row(0, kReference, "BARSLAST", "22", R(BARSLAST), "", ""),  // 91
    Row(0, kReference, "BARSSINCE", "22", R(BARSSINCE), "", ""),  // 92
    Row(0, kReference, "BARSLASTCOUNT", "22", R(BARSLASTCOUNT), "", ""),  // 93
    Row(0, kReference, "COUNT", "220", R(Count), "", ""),  // 94
    Row(0, kReference, "DMA", "22", R(DMA), "", ""),  // 95
    Row(0, kReference, "HHV", "220", R(Hhv), "", ""),  // 96
    Row(0, kReference, "HHVBARS", "220", R(HHVBARS), "", ""),  // 97
    Row(0, kReference, "LLV", "220", R(LLV), "", ""),  // 98
    Row(0, kReference, "LLVBARS", "22", R(LLVBARS), "", ""),  // 99
    Row(0, kReference, "REF", "220", R(REF), "", ""),  // 100
    Row(0, kReference, "REFDATE", "220", R(REFDATE), "", ""),  // 101
    Row(0, kReference, "SUM", "220", R(SUM), "", ""),  // 102
    Row(0, kReference, "FILTER", "220", R(FILTER), "", ""),  // 103
    Row(0, kReference, "FILTERX", "220", R(FILTERX), "", ""),  // 104
    Row(0, kReference, "TFILTER", "2220", R(TFILTER), "", ""),  // 105
    Row(0, kReference, "CURRBARSCOUNT", "2", R(CURRBARSCOUNT), "", ""),  // 106
    Row(0, kReference, "BARSCOUNTONEDAY", "220", R(BARSCOUNTONEDAY), "", ""),  // 107
    Row(0, kReference, "BARSPOSONEDAY", "20", R(BARSPOSONEDAY), "", ""),  // 108
    Row(0, kReference, "SUMBARS", "22", R(SUMBARS), "", ""),  // 109
    Row(0, kReference, "MEMA", "220", R(MEMA), "", ""),  // 110
    Row(0, kReference, "EXPMA", "220", R(EXPMA), "", ""),  // 111
    Row(0, kReference, "EXPMEMA", "220", R(EXPMEMA), "", ""),  // 112
    Row(0, kReference, "RANGE", "2222", R(RANGE), "", ""),  // 113
    Row(2, kReference, "VOLUNIT", "2", R(VOLUNIT), "", ""),  // 114
    Row(2, kReference, "DATE", "2", R(DATE), "", ""),  // 115
    Row(2, kReference, "PERIOD", "0", R(PERIOD), "", ""),  // 116
    Row(2, kReference, "CURTDDATE", "2", R(CURTDDATE), "", ""),  // 117
    Row(2, kReference, "TIME", "2", R(TIME), "", ""),  // 118
    Row(2, kReference, "CURRENTTIME", "2", R(TIME), "", ""),  // 119
    Row(2, kReference, "YEAR", "2", R(YEAR), "", ""),  // 120
    Row(2, kReference, "MONTH", "2", R(MONTH), "", ""),  // 121
    Row(2, kReference, "WEEKDAY", "2", R(WEEKDAY), "", ""),  // 122
    Row(2, kReference, "DAY", "2", R(DAY), "", ""),  // 123
    Row(2, kReference, "HOUR", "2", R(HOUR), "", ""),  // 124
    Row(2, kReference, "MINUTE", "2", R(MINUTE), "", ""),  // 125
    Row(2, kReference, "TOPRANGE", "20", R(TOPRANGE), "", ""),  // 126
    Row(2, kReference, "LOWRANGE", "20", R(LOWRANGE), "", ""),  // 127
    Row(2, kReference, "FINDHIGH", "20000", R(FINDHIGH), "", ""),  // 128
    Row(2, kReference, "FINDHIGHBARS", "20000", R(FINDHIGHBARS), "", ""),  // 129
    Row(2, kReference, "FINDLOW", "20000", R(FINDLOW), "", ""),  // 130
    Row(2, kReference, "FINDLOWBARS", "20000", R(FINDLOWBARS), "", ""),  // 131
    // kTime: 时间函数
    Row(2, kTime, "TIME2", "2", R(TIME2), "", ""),  // 132
    Row(2, kTime, "WEEKOFYEAR", "2", R(WEEKOFYEAR), "", ""),  // 133
    Row(2, kTime, "DAYSTOTODAY", "2", R(DAYSTOTODAY), "", ""),  // 134
    Row(2, kTime, "TOTALFZNUM", "2", R(TOTALFZNUM), "", ""),  // 135
    Row(2, kTime, "DATETODAY", "20", R(DATETODAY), "", ""),  // 136
    Row(2, kTime, "DAYTODATE", "20", R(DAYTODATE), "", ""),  // 137
    Row(2, kTime, "TIMETOSEC", "20", R(TIMETOSEC), "", ""),  // 138
    Row(2, kTime, "SECTOTIME", "20", R(SECTOTIME), "", ""),  // 139
    Row(2, kTime, "MACHINEDATE", "2", R(DATE), "", ""),  // 140
    Row(2, kTime, "MACHINETIME", "2", R(MACHINETIME), "", ""),  // 141
    Row(2, kTime, "MACHINEWEEK", "2", R(MACHINEWEEK), "", ""),  // 142
    Row(2, kTime, "DATEDIFFDAY", "20", R(DATEDIFFDAY), "", ""),  // 143
    // kReference: 引用函数
    Row(2, kReference, "FROMOPEN", "2", R(FROMOPEN), "", ""),  // 144
    Row(2, kReference, "DATATYPE", "0", R(DATATYPE), "", ""),  // 145
    Row(2, kReference, "STKTYPE", "0", R(STKTYPE), "", ""),  // 146
    Row(0, kReference, "REVERSE", "22", R(REVERSE), "", ""),  // 147
    Row(2, kReference, "MINDIFF", "2", R(MINDIFF), "", ""),  // 148
    Row(2, kReference, "ZTPRICE", "220", R(ZTPRICE), "", ""),  // 149
    Row(2, kReference, "DTPRICE", "220", R(DTPRICE), "", ""),  // 150
    // kBlockText: 板块字符函数
    Row(0, kBlockText, "CODE", "1", R(CODE), "", ""),  // 151
    Row(0, kBlockText, "STKNAME", "1", R(STKNAME), "", ""),  // 152
    Row(0, kBlockText, "HYBLOCK", "1", R(HYBLOCK), "", ""),  // 153
    Row(0, kBlockText, "DYBLOCK", "1", R(DYBLOCK), "", ""),  // 154
    Row(0, kBlockText, "GNBLOCK", "1", R(GNBLOCK), "", ""),  // 155
    Row(0, kBlockText, "ZDBLOCK", "1", R(ZDBLOCK), "", ""),  // 156
    Row(0, kBlockText, "ZHBLOCK", "1", R(ZHBLOCK), "", ""),  // 157
    Row(2, kBlockText, "GNBLOCKNUM", "2", R(GNBLOCKNUM), "", ""),  // 158
    Row(2, kBlockText, "ZDBLOCKNUM", "2", R(ZDBLOCKNUM), "", ""),  // 159
    Row(2, kBlockText, "ZHBLOCKNUM", "2", R(ZHBLOCKNUM), "", ""),  // 160
    Row(0, kBlockText, "HYZSCODE", "2", R(HYZSCODE), "", ""),  // 161
    Row(0, kBlockText, "NAMELIKE", "21", R(NAMELIKE), "", ""),  // 162
    Row(0, kBlockText, "CODELIKE", "21", R(CODELIKE), "", ""),  // 163
    Row(2, kBlockText, "HYSYL", "2", R(HYSYL), "", ""),  // 164
    Row(2, kBlockText, "HYSJL", "2", R(HYSJL), "", ""),  // 165
    Row(0, kBlockText, "NAMEINCLUDE", "21", R(NAMEINCLUDE), "", ""),  // 166
    Row(0, kBlockText, "VAR2STR", "122", R(VAR2STR), "", ""),  // 167
    Row(0, kBlockText, "STR2CON", "21", R(STR2CON), "", ""),  // 168
    Row(0, kBlockText, "STRSPACE", "11", R(STRSPACE), "", ""),  // 169
    Row(0, kBlockText, "VARCAT", "111", R(VARCAT), "", ""),  // 170
    Row(0, kBlockText, "STRCMP", "211", R(STRCMP), "", ""),  // 171
    Row(0, kBlockText, "FINDSTR", "211", R(FINDSTR), "", ""),  // 172
    // kLogic: 逻辑函数
    Row(0, kLogic, "CROSS", "222", R(CROSS), "", ""),  // 173
    Row(0, kLogic, "LONGCROSS", "2220", R(LONGCROSS), "", ""),  // 174
    Row(0, kLogic, "UPNDAY", "220", R(UPNDAY), "", ""),  // 175
    Row(0, kLogic, "DOWNNDAY", "220", R(DOWNNDAY), "", ""),  // 176
    Row(0, kLogic, "NDAY", "2220", R(NDAY), "", ""),  // 177
    Row(0, kLogic, "EXIST", "220", R(EXIST), "", ""),  // 178
    Row(0, kLogic, "EXISTR", "2200", R(EXISTR), "", ""),  // 179
    Row(0, kLogic, "EVERY", "220", R(EVERY), "", ""),  // 180
    Row(0, kLogic, "LAST", "2200", R(LAST), "", ""),  // 181
    Row(0, kLogic, "INBLOCK", "21", R(INBLOCK), "", ""),  // 182
    Row(0, kLogic, "IF", "2222", R(IF), "", ""),  // 183
    Row(0, kLogic, "NOT", "22", R(NOT), "", ""),  // 184
    // kArithmetic: 算术函数
    Row(0, kArithmetic, "IFF", "2222", R(IF), "", ""),  // 185
    Row(0, kArithmetic, "IFN", "2222", R(IFN), "", ""),  // 186
    // kMath: 数学函数
    Row(0, kMath, "CEILING", "22", R(CEILING), "", ""),  // 187
    Row(0, kMath, "FLOOR", "22", R(FLOOR), "", ""),  // 188
    Row(0, kMath, "INTPART", "22", R(INTPART), "", ""),  // 189
    Row(0, kMath, "BETWEEN", "2222", R(BETWEEN), "", ""),  // 190
    Row(0, kMath, "SGN", "22", R(SGN), "", ""),  // 191
    Row(0, kMath, "MAX6", "2222222", R(MAX6), "", ""),  // 192
    Row(0, kMath, "MIN6", "2222222", R(MIN6), "", ""),  // 193
    Row(0, kMath, "FRACPART", "22", R(FRACPART), "", ""),  // 194
    Row(0, kMath, "ROUND", "22", R(ROUND), "", ""),  // 195
    Row(0, kMath, "ROUND2", "200", R(ROUND2), "", ""),  // 196
    Row(0, kMath, "SIGN", "22", R(SIGN), "", ""),  // 197
    Row(0, kMath, "RAND", "20", R(RAND), "", ""),  // 198
    // kStatistics: 统计函数
    Row(0, kStatistics, "AVEDEV", "220", R(AVEDEV), "", ""),  // 199
    Row(0, kStatistics, "STD", "220", R(STD), "", ""),  // 200
    Row(0, kStatistics, "STDP", "220", R(STDP), "", ""),  // 201
    Row(0, kStatistics, "DEVSQ", "220", R(DEVSQ), "", ""),  // 202
    Row(0, kStatistics, "FORCAST", "220", R(FORCAST), "", ""),  // 203
    Row(0, kStatistics, "SLOPE", "220", R(SLOPE), "", ""),  // 204
    Row(0, kStatistics, "VAR", "220", R(VAR), "", ""),  // 205
    Row(0, kStatistics, "VARP", "220", R(VARP), "", ""),  // 206
    Row(0, kStatistics, "COVAR", "2000", R(COVAR), "", ""),  // 207
    Row(0, kStatistics, "RELATE", "2000", R(RELATE), "", ""),  // 208
    Row(0, kStatistics, "BLOCKSETNUM", "21", R(BLOCKSETNUM), "", ""),  // 209
    Row(2, kStatistics, "SYSPARAM", "00", R(SYSPARAM), "", ""),  // 210
    Row(0, kStatistics, "RPS", "22", R(RPS), "", ""),  // 211
    Row(0, kStatistics, "RPSMA", "22", R(RPSMA), "", ""),  // 212
    Row(0, kStatistics, "SKNUM", "222", R(SKNUM), "", ""),  // 213
    // kIndex: 指数函数
    Row(2, kIndex, "COST", "22", R(COST), "", ""),  // 214
    Row(0, kIndex, "PEAK", "2000", R(PEAK), "", ""),  // 215
    Row(0, kIndex, "PEAKBARS", "2000", R(PEAKBARS), "", ""),  // 216
    Row(0, kIndex, "SAR", "2000", R(SAR), "", ""),  // 217
    Row(0, kIndex, "SARTURN", "2000", R(SARTURN), "", ""),  // 218
    Row(0, kIndex, "TROUGH", "2000", R(TROUGH), "", ""),  // 219
    Row(0, kIndex, "TROUGHBARS", "2000", R(TROUGHBARS), "", ""),  // 220
    ArgRow(2, kIndex, "WINNER", "E2", "2222", R(WINNER), "", ""),  // 221
    Row(2, kIndex, "LWINNER", "222", R(LWINNER), "", ""),  // 222
    Row(2, kIndex, "PWINNER", "222", R(PWINNER), "", ""),  // 223
    Row(2, kIndex, "COSTEX", "222", R(COSTEX), "", ""),  // 224
    Row(2, kIndex, "PPART", "22", R(PPART), "", ""),  // 225
    Row(0, kIndex, "ZIG", "220", R(ZIG), "", ""),  // 226
    Row(0, kIndex, "SYS_SCRD", "22", R(SYS_SCRD), "", ""),  // 227
    Row(0, kIndex, "SYS_CMA", "22", R(SYS_CMA), "", ""),  // 228
    Row(0, kIndex, "SYS_CYC", "22", R(SYS_CMA), "", ""),  // 229
    Row(0, kIndex, "SYS_LJWD", "22", R(SYS_LJWD), "", ""),  // 230
    Row(0, kIndex, "SYS_ZJQS", "2", R(SYS_ZJQS), "", ""),  // 231
    Row(0, kIndex, "SYS_CIR", "2", R(SYS_ZJQS), "", ""),  // 232
    Row(0, kIndex, "SYS_QSDN", "2", R(SYS_QSDN), "", ""),  // 233
    Row(0, kIndex, "SYS_CYF", "22", R(SYS_SCRD), "", ""),  // 234
    Row(2, kIndex, "INDEXA", "2", R(INDEXA), "", ""),  // 235
    Row(2, kIndex, "INDEXADV", "2", R(INDEXADV), "", ""),  // 236
    Row(2, kIndex, "INDEXDEC", "2", R(INDEXDEC), "", ""),  // 237
    Row(2, kIndex, "INDEXC", "2", R(INDEXC), "", ""),  // 238
    Row(2, kIndex, "INDEXH", "2", R(INDEXH), "", ""),  // 239
    Row(2, kIndex, "INDEXL", "2", R(INDEXL), "", ""),  // 240
    Row(2, kIndex, "INDEXO", "2", R(INDEXO), "", ""),  // 241
    Row(2, kIndex, "INDEXV", "2", R(INDEXV), "", ""),  // 242
    Row(2, kIndex, "INDEXDPD", "2", R(INDEXDPD), "", ""),  // 243
    Row(2, kIndex, "DPTZ1", "2", R(DPTZ1), "", ""),  // 244
    Row(2, kIndex, "DPTZ2", "2", R(DPTZ2), "", ""),  // 245
    Row(2, kIndex, "DPTZ3", "2", R(DPTZ3), "", ""),  // 246
    Row(2, kIndex, "DPTZ4", "2", R(DPTZ4), "", ""),  // 247
    Row(2, kIndex, "HY_INDEXA", "2", R(HY_INDEXA), "", ""),  // 248
    Row(2, kIndex, "HY_INDEXADV", "2", R(HY_INDEXADV), "", ""),  // 249
    Row(2, kIndex, "HY_INDEXDEC", "2", R(HY_INDEXDEC), "", ""),  // 250
    Row(2, kIndex, "HY_INDEXC", "2", R(HY_INDEXC), "", ""),  // 251
    Row(2, kIndex, "HY_INDEXH", "2", R(HY_INDEXH), "", ""),  // 252
    Row(2, kIndex, "HY_INDEXL", "2", R(HY_INDEXL), "", ""),  // 253
    Row(2, kIndex, "HY_INDEXO", "2", R(HY_INDEXO), "", ""),  // 254
    Row(2, kIndex, "HY_INDEXV", "2", R(HY_INDEXV), "", ""),  // 255
    // kRealTime: 即时行情函数
    Row(2, kRealTime, "DYNAINFO(3)", "20", R(DYNAINFO), "", ""),  // 256
    Row(2, kRealTime, "DYNAINFO(4)", "20", R(DYNAINFO), "", ""),  // 257
    Row(2, kRealTime, "DYNAINFO(5)", "20", R(DYNAINFO), "", ""),  // 258
    Row(2, kRealTime, "DYNAINFO(6)", "20", R(DYNAINFO), "", ""),  // 259
    Row(2, kRealTime, "DYNAINFO(7)", "20", R(DYNAINFO), "", ""),  // 260
    Row(2, kRealTime, "DYNAINFO(8)", "20", R(DYNAINFO), "", ""),  // 261
    Row(2, kRealTime, "DYNAINFO(9)", "20", R(DYNAINFO), "", ""),  // 262
    Row(2, kRealTime, "DYNAINFO(10)", "20", R(DYNAINFO), "", ""),  // 263
    Row(2, kRealTime, "DYNAINFO(11)", "20", R(DYNAINFO), "", ""),  // 264
    Row(2, kRealTime, "DYNAINFO(12)", "20", R(DYNAINFO), "", ""),  // 265
    Row(2, kRealTime, "DYNAINFO(13)", "20", R(DYNAINFO), "", ""),  // 266
    Row(2, kRealTime, "DYNAINFO(14)", "20", R(DYNAINFO), "", ""),  // 267
    Row(2, kRealTime, "DYNAINFO(15)", "20", R(DYNAINFO), "", ""),  // 268
    Row(2, kRealTime, "DYNAINFO(16)", "20", R(DYNAINFO), "", ""),  // 269
    Row(2, kRealTime, "DYNAINFO(17)", "20", R(DYNAINFO), "", ""),  // 270
    Row(2, kRealTime, "DYNAINFO(18)", "20", R(DYNAINFO), "", ""),  // 271
    Row(2, kRealTime, "DYNAINFO(19)", "20", R(DYNAINFO), "", ""),  // 272
    Row(2, kRealTime, "DYNAINFO(20)", "20", R(DYNAINFO), "", ""),  // 273
    Row(2, kRealTime, "DYNAINFO(21)", "20", R(DYNAINFO), "", ""),  // 274
    Row(2, kRealTime, "DYNAINFO(22)", "20", R(DYNAINFO), "", ""),  // 275
    Row(2, kRealTime, "DYNAINFO(23)", "20", R(DYNAINFO), "", ""),  // 276
    Row(2, kRealTime, "SELLVOL", "2", R(SELLVOL), "", ""),  // 277
    Row(2, kRealTime, "BUYVOL", "2", R(BUYVOL_DYNA), "", ""),  // 278
    Row(2, kRealTime, "DYNAINFO(24)", "20", R(DYNAINFO), "", ""),  // 279
    Row(2, kRealTime, "DYNAINFO(25)", "20", R(DYNAINFO), "", ""),  // 280
    Row(2, kRealTime, "DYNAINFO(37)", "60", R(DYNAINFO), "", ""),  // 281
    Row(2, kRealTime, "DYNAINFO(38)", "20", R(DYNAINFO), "", ""),  // 282
    Row(2, kRealTime, "DYNAINFO(39)", "20", R(DYNAINFO), "", ""),  // 283
    Row(2, kRealTime, "DYNAINFO(40)", "20", R(DYNAINFO), "", ""),  // 284
    Row(2, kRealTime, "DYNAINFO(49)", "60", R(DYNAINFO), "", ""),  // 285
    Row(2, kRealTime, "DYNAINFO(50)", "60", R(DYNAINFO), "", ""),  // 286
    Row(2, kRealTime, "DYNAINFO(51)", "60", R(DYNAINFO), "", ""),  // 287
    Row(2, kRealTime, "DYNAINFO(52)", "20", R(DYNAINFO), "", ""),  // 288
    Row(2, kRealTime, "DYNAINFO(53)", "20", R(DYNAINFO), "", ""),  // 289
    Row(2, kRealTime, "DYNAINFO(54)", "20", R(DYNAINFO), "", ""),  // 290
    Row(2, kRealTime, "DYNAINFO(57)", "20", R(DYNAINFO), "", ""),  // 291
    Row(2, kRealTime, "DYNAINFO(58)", "20", R(DYNAINFO), "", ""),  // 292
    Row(2, kRealTime, "DYNAINFO(59)", "20", R(DYNAINFO), "", ""),  // 293
    Row(2, kRealTime, "DYNAINFO(60)", "20", R(DYNAINFO), "", ""),  // 294
    Row(2, kRealTime, "DYNAINFO(61)", "20", R(DYNAINFO), "", ""),  // 295
    Row(2, kRealTime, "DYNAINFO(62)", "20", R(DYNAINFO), "", ""),  // 296
    Row(2, kRealTime, "DYNAINFO(80)", "20", R(DYNAINFO), "", ""),  // 297
    Row(2, kRealTime, "DYNAINFO(81)", "20", R(DYNAINFO), "", ""),  // 298
    Row(2, kRealTime, "DYNAINFO(82)", "20", R(DYNAINFO), "", ""),  // 299
    Row(2, kRealTime, "DYNAINFO(83)", "20", R(DYNAINFO), "", ""),  // 300
    Row(2, kRealTime, "DYNAINFO(84)", "20", R(DYNAINFO), "", ""),  // 301
    Row(2, kRealTime, "DYNAINFO(85)", "20", R(DYNAINFO), "", ""),  // 302
    Row(2, kRealTime, "DYNAINFO(86)", "20", R(DYNAINFO), "", ""),  // 303
    Row(2, kRealTime, "DYNAINFO(87)", "20", R(DYNAINFO), "", ""),  // 304
    Row(2, kRealTime, "DYNAINFO(88)", "20", R(DYNAINFO), "", ""),  // 305
    Row(2, kRealTime, "DYNAINFO(89)", "20", R(DYNAINFO), "", ""),  // 306
    Row(2, kRealTime, "DYNAINFO(90)", "20", R(DYNAINFO), "", ""),  // 307
    Row(2, kRealTime, "DYNAINFO(91)", "20", R(DYNAINFO), "", ""),  // 308
    Row(2, kRealTime, "DYNAINFO(92)", "20", R(DYNAINFO), "", ""),  // 309
    Row(2, kRealTime, "DYNAINFO(93)", "20", R(DYNAINFO), "", ""),  // 310
    Row(2, kRealTime, "DYNAINFO(94)", "20", R(DYNAINFO), "", ""),  // 311
    Row(2, kRealTime, "DYNAINFO(95)", "20", R(DYNAINFO), "", ""),  // 312
    Row(2, kRealTime, "DYNAINFO(100)", "20", R(DYNAINFO), "", ""),  // 313
    Row(2, kRealTime, "DYNAINFO(101)", "20", R(DYNAINFO), "", ""),  // 314
    Row(2, kRealTime, "DYNAINFO(102)", "20", R(DYNAINFO), "", ""),  // 315
    Row(2, kRealTime, "ISBUYORDER", "2", R(ISBUYORDER), "", ""),  // 316
    Row(2, kRealTime, "BETAVALUE", "20", R(BETAVALUE), "", ""),  // 317
    Row(2, kRealTime, "SHAPE_SHORT", "2", R(SHAPE_SHORT), "", ""),  // 318
    Row(2, kRealTime, "SHAPE_MID", "2", R(SHAPE_MID), "", ""),  // 319
    Row(2, kRealTime, "SHAPE_LONG", "2", R(SHAPE_LONG), "", ""),  // 320
    // kDrawing: 画图函数
    Draw(kDrawing, "PLOYLINE", "E22", R(PLOYLINE), "", ""),  // 321
    Draw(kDrawing, "POLYLINE", "E22", R(PLOYLINE), "", ""),  // 322
    Draw(kDrawing, "DRAWLINE", "E22222", R(DRAWLINE), "", ""),  // 323
    Draw(kDrawing, "DRAWKLINE", "E2222", R(DRAWKLINE), "", ""),  // 324
    Draw(kDrawing, "DRAWNUMBER", "E2222", R(DRAWNUMBER), "", ""),  // 325
    Draw(kDrawing, "DRAWNUMBER_FIX", "E20002", R(DRAWNUMBER_FIX), "", ""),  // 326
    Draw(kDrawing, "DRAWTEXTEX", "E20001", R(DRAWTEXTEX), "", ""),  // 327
    Draw(kDrawing, "DRAWTEXT", "E221", R(DRAWTEXT), "", ""),  // 328
    Draw(kDrawing, "DRAWTEXT_FIX", "E20001", R(DRAWTEXT_FIX), "", ""),  // 329
    Draw(kDrawing, "DRAWBMP", "E221", R(DRAWBMP), "", ""),  // 330
    Draw(kDrawing, "DRAWBAND", "E2020", R(DRAWBAND), "", ""),  // 331
    Draw(kDrawing, "DRAWICON", "E2222", R(DRAWICON), "", "", 3, 4),  // 332
    Draw(kDrawing, "DRAWTEXTABS", "E201", R(DRAWTEXTABS), "", ""),  // 333
    Draw(kDrawing, "DRAWTEXTREL", "E201", R(DRAWTEXTREL), "", ""),  // 334
    Draw(kDrawing, "FILLRGN", "E22202020202020202020", R(FILLRGN), "", "", 2, 32),  // 335
    Draw(kDrawing, "FLOATRGN", "E22202020202020202020", R(FILLRGN), "", "", 2, 32),  // 336
    Draw(kDrawing, "FILLBACK", "E22211", R(FILLBACK), "", ""),  // 337
    Draw(kDrawing, "FILLALLBACK", "E222", R(FILLALLBACK), "", ""),  // 338
    Draw(kDrawing, "PARTLINE", "E2222222222222222", R(PARTLINE), "", "", 1, 31),  // 339
    Draw(kDrawing, "DRAWGBK", "E222212", R(DRAWGBK), "", ""),  // 340
    Draw(kDrawing, "DRAWSL", "E22222", R(DRAWSL), "", ""),  // 341
    Row(0, kDrawing, "RGB", "0000", R(RGB), "", ""),  // 342
    Draw(kDrawing, "STICKLINE", "E22222", R(STICKLINE), "", ""),  // 343
    Draw(kDrawing, "STICKLINE3D", "E22222", R(STICKLINE3D), "", ""),  // 344
    Draw(kDrawing, "STICKLINE3DEX", "E222221", R(STICKLINE3DEX), "", ""),  // 345
    Draw(kDrawing, "DRAWOX", "E2222", R(DRAWOX), "", ""),  // 346
    Draw(kDrawing, "STRIP", "E200", R(STRIP), "", ""),  // 347
    Draw(kDrawing, "DRAWRECTREL", "E20000", R(DRAWRECTREL), "", ""),  // 348
    // kReference: 引用函数
    Row(0, kReference, "NUMTOSTR", "120", R(NUMTOSTR), "", ""),  // 349
    Row(0, kReference, "STRCAT", "111", R(STRCAT), "", ""),  // 350
    Row(0, kReference, "CON2STR", "120", R(CON2STR), "", ""),  // 351
    Row(2, kReference, "CURRENTDATE", "2", R(CURRENTDATE), "", ""),  // 352
    // kLogic: 逻辑函数
    Row(0, kLogic, "ANY", "220", R(EXIST), "", ""),  // 353
    // kGeometry: 几何函数
    Row(0, kGeometry, "HhvEx", "2202", R(HhvEx), "", ""),  // 354
    Row(0, kGeometry, "LLVEx", "2202", R(LLVEx), "", ""),  // 355
    // kDrawing: 画图函数
    Draw(kDrawing, "EXPLAIN", "E21", R(EXPLAIN), "", ""),  // 356
    Draw(kDrawing, "EXPLAINEX", "E21222", R(EXPLAINEX), "", ""),  // 357
    Draw(kDrawing, "EXPLAINICON", "E22", R(EXPLAINICON), "", ""),  // 358
    Terminator(),
};

}  // namespace qorvex
