// The function table: every formula function the host can call, one row per name and signature,
// in the order the host receives them. A row names its routine; rows that share a routine are one
// function under several names. Help texts separate their lines with CR LF.
#include "frame/function_table.h"

#include <cstring>

#include "frame/routines.h"

namespace qorvex {

namespace {

// Builds the array of function descriptors that RegisterExternCalc walks and hands to the host. An
// entry starts in Row, which fills a zeroed FunctionDef; ArgRow puts separate argument codes on
// top of that, and Draw puts the drawing flag and the argument counts on top of ArgRow. R reduces
// routines of different types to one pointer type, so the code strings are what remains in a row
// to tell how its routine is called. Terminator supplies the last entry, where the walk stops. The
// category constants are plain labels shared by the rows, and nothing in the table is changed once
// it is built.
constexpr const char* kQuote = "行情函数";
// Labels two separate runs of rows, 38 to 62 and then 354 and 355 near the end, all with marker
// byte 0. Several of its functions are listed again under kReference with the same name, signature
// and routine, among them EXPMA, MEMA, BACKSET, REF and SUM. A change to the signature of such a
// function has to be made in both rows, or the two registrations disagree about how one routine is
// called. Count and Hhv are spelled in mixed case here, while kReference holds COUNT and HHV as
// rows of their own that point to the same two routines.
constexpr const char* kGeometry = "几何函数";
// Labels rows 63 to 82, which take one argument ("22") or two ("222") and have marker byte 0. LN
// here is the natural logarithm, but kQuote has another LN, also "22", whose routine is LN_BARS
// and which counts bars since the lowest value. Name and signature together therefore do not
// identify a row; category or routine is needed to tell these two apart. LOG and LOG10 share one
// routine, as do FMOD and MOD, whose remainder takes the sign of the first argument: the help text
// gives FMOD(-7,3) as -1, since -7 is -2*3-1.
constexpr const char* kBuiltin = "内嵌函数";
// Labels three runs: rows 83 to 131, 144 to 150 and 349 to 352. The marker byte is mixed within
// it, so it cannot be derived from the category: DATACOUNT has 2 while its neighbour ISLASTBAR has
// 0. Three names that take two arguments under kGeometry appear here with one, each with a routine
// of its own: DMA uses DMA_NOFACTOR, SUMBARS uses SUMBARS_NOTARGET and LLVBARS uses LLVBARS_ALL.
// By their help texts the first two give no output at all, while the third equals LLVBARS(X,0).
// Pointing such a row at the two-argument routine would contradict its "22" signature.
constexpr const char* kReference = "引用函数";
// Labels rows 132 to 143, all with marker byte 2. Date functions use two encodings, and the help
// texts are where a row states which one it takes. DATETODAY, DAYTODATE and MACHINEDATE use
// (year-1900)*10000+month*100+day, so 1 January 2024 is 1240101; DATEDIFFDAY takes YYYYMMDD, so
// the same day is 20240101. DATETODAY counts from 19 December 1990: 910101 gives 13, twelve days
// to the end of December and one more. Other date and time functions, such as DATE, TIME and YEAR,
// sit under kReference, and MACHINEDATE shares its routine with DATE there.
constexpr const char* kTime = "时间函数";
// Labels rows 151 to 172, a mix of text functions and numeric ones. Code 1 in a signature stands
// where the help text describes a string: "1" for CODE, which returns one, "21" for NAMELIKE,
// which takes one and returns a number, and "111" for VARCAT, which joins two into a third. HYSYL
// and HYSJL have a side effect that their help texts warn about: after either is called, later
// data requests in the same calculation refer to the industry index and no longer to the current
// instrument. The order of calls in a formula therefore matters around them.
constexpr const char* kBlockText = "板块字符函数";
// Labels rows 173 to 184 and, much later, row 353, all with marker byte 0. The help texts fix
// which bars a window covers, and neighbours in meaning differ: EXIST and EVERY look at the N bars
// before the current one, while COUNT under kReference includes the current bar. ANY in row 353 is
// EXIST under another name and uses its routine, so a change of that window reaches both. CROSS is
// described as needing a gap of at least 0.000001 on both bars, so two lines that merely touch do
// not count as crossing.
constexpr const char* kLogic = "逻辑函数";
// Labels just two rows, 185 and 186. IFF is the routine of IF from kLogic under a second name,
// whereas IFN has its own routine and chooses the other way round: with X not zero IF gives A and
// IFN gives B. Both rows keep the argument order (X,A,B), so the swap lies in the routine and not
// in the signature, which is "2222" for either. Replacing R(IFN) by R(IF) would still compile and
// register, and would silently exchange the two branches.
constexpr const char* kArithmetic = "算术函数";
// Labels rows 187 to 198, all with marker byte 0. Several rows differ just in how they treat a
// sign, a tie or a bound, so their routines cannot be swapped. For -3.5 the help texts give
// CEILING -3, FLOOR -4, INTPART -3 and FRACPART -0.5. SGN compares with zero exactly, while SIGN
// treats anything smaller than 0.000001 in size as zero. BETWEEN includes its bounds and accepts
// them in either order, unlike RANGE under kReference, which excludes them and needs B below C.
constexpr const char* kMath = "数学函数";
// Labels rows 199 to 213. The deviation functions differ in their divisor, N or N-1, by the help
// texts. For the values 1, 2, 3 with mean 2, DEVSQ is 1+0+1 = 2, VARP is 2/3, VAR is 2/2 = 1, STDP
// is about 0.816 and STD is 1. Exchanging the routines of such a pair would leave a plausible but
// different number in every window. The signatures vary too: the one-series functions use "220",
// whereas COVAR and RELATE, which take two series, use "2000". SYSPARAM alone has marker byte 2
// here; the others have 0.
constexpr const char* kStatistics = "统计函数";
// Labels rows 214 to 255. WINNER in row 221 is built by ArgRow directly, because its argument
// codes "2222" are not what follows the E in its signature "E2". Three routines are listed twice:
// SYS_CMA also as SYS_CYC, SYS_ZJQS also as SYS_CIR and SYS_SCRD also as SYS_CYF. The help text of
// SYS_SCRD gives a recurrence that can be checked by hand: with turnover 0.1 on both bars and N =
// 20, the first bar is (1-0.9/2)*100 = 55 and the second is 55*0.9*19/20+10 = 57.025.
constexpr const char* kIndex = "指数函数";
// Labels rows 256 to 320, all with marker byte 2. The DYNAINFO rows carry their number inside the
// name, as in "DYNAINFO(7)", and all point to one routine with one argument. Apart from the texts,
// nothing else in the row holds that number, so a new row adds a name but gives the routine no new
// behaviour. Numbers are not continuous: 26 to 36 and 63 to 79, for example, have no row. The
// deeper order levels are not symmetric: 80 to 83 are buy prices and 84 to 87 buy volumes, but 88
// to 91 are sell volumes and 92 to 95 sell prices.
constexpr const char* kRealTime = "即时行情函数";
// Labels rows 321 to 348 and 356 to 358. All are built by Draw except RGB, which computes a colour
// value for other calls and so is an ordinary Row with signature "0000" and no drawing flag. By
// its help text the value is (R*256+G)*256+B, so RGB(255,0,0) is 255*65536 = 16711680 and red lies
// in the highest of the three bytes. PLOYLINE and POLYLINE are two spellings for one routine, and
// FLOATRGN uses the routine of FILLRGN although its help text gives the second argument another
// meaning, a width in place of a second line.
constexpr const char* kDrawing = "画图函数";

// Deduces F from the function it is given, so routines with different parameter lists can stand in
// one table without a cast written at each row. Deduction needs a single function: an overloaded
// name would not compile here, and the one-argument forms of DMA, SUMBARS and LLVBARS do have
// routine names of their own. The type is lost on return, and nothing compares it with the
// signature string in the same row. A routine whose parameters change therefore still compiles
// with its old codes, so both must be edited together.
template <typename F>
AnyRoutine R(F* routine) {
  // A function pointer may be cast to another function pointer type and back without loss, but
  // calling it through the wrong type is undefined, so whoever calls it has to restore the real
  // type first. No routine is called while the table is built; just its address is taken. That
  // still makes each listed routine a link-time dependency: a row naming a routine that is
  // declared but defined nowhere fails when the library is linked or loaded. The cast is also not
  // allowed in a constant expression, so these rows cannot be made constexpr as they stand.
  return reinterpret_cast<AnyRoutine>(routine);
}

// Takes the destination as a reference to an array, so N is the field's real size and comes from
// the compiler; a plain pointer would not match and could not pass a wrong length. It serves both
// code fields of a row, signature in Row and argCodes in ArgRow, whatever their sizes are. It
// relies on the caller for one thing: the field must already be zeroed, because its last byte is
// not written here. Both callers meet this, since their row begins as FunctionDef row{}.
template <size_t N>
void CopyCodes(char (&field)[N], const char* codes) {
  // Copies at most N-1 characters and fills the rest of those N-1 bytes with zeros when the codes
  // are shorter. When they are as long or longer, strncpy writes no terminator, and the untouched
  // zero in field[N-1] is what ends the string. Codes that do not fit are cut without any report:
  // with N = 4, "E2222" would be stored as "E22" and would then describe two arguments where four
  // were meant. The longest string to fit is the signature of FILLRGN and FLOATRGN, the letter E
  // and 20 codes, which needs 22 bytes with its terminator.
  std::strncpy(field, codes, N - 1);
}

// An ordinary row; rowFlag is the host's marker byte (2 or 0).
FunctionDef Row(uint8_t rowFlag, const char* category, const char* name, const char* signature,
                AnyRoutine routine, const char* shortDesc, const char* help) {
  // The empty braces zero the whole row before anything is set, and later steps depend on it.
  // CopyCodes needs the zero in the last byte of a code field. An ordinary row never sets
  // argCodes, drawFlag, minArgs or maxArgs, so this is what gives them a defined value: no
  // separate argument codes, not drawn, no argument range. Without the braces these fields would
  // hold leftovers from the stack, and an ordinary function could be registered looking like a
  // drawing one.
  FunctionDef row{};
  // Has to be non-null and non-empty in every real row. The registration loop reads the first
  // character of this text to decide whether to go on, so a row with an empty category would end
  // the walk there and silently drop every row after it, while a null one would be read through.
  // Passing one of the named constants keeps the spelling identical in all rows of a group, which
  // matters because the same group appears in several places of the table.
  row.category = category;
  // A name need not be unique. VOLUNIT is listed under two categories with the same signature and
  // routine, and BUYVOL exists with an argument ("20") under kQuote and without one ("2") under
  // kRealTime, each with its own routine. Case is kept as written, so Count and COUNT are
  // different strings. No check for duplicates is made here, so a row added by mistake under an
  // existing name is registered along with the first. Code that looks a function up by name alone
  // can find more than one row.
  row.name = name;
  // The texts are ordinary narrow literals, and nothing here converts them, so the bytes
  // registered are those the compiler produced under its source and execution character sets.
  // Building with another setting would change the category, description and help bytes without
  // changing a line of the table. The literals have static storage duration and so last as long as
  // the table; text built in a local buffer would not, and should not be passed to Row.
  row.shortDesc = shortDesc;
  // The codes are copied into the row because the field is a char array, which cannot be assigned
  // like the texts. The first code describes the result and the following ones the arguments in
  // order: MA(X,N) has "220", three codes for two arguments; MAX6 has seven codes for six; OPEN
  // has "2" and takes none. Adding a parameter to a routine therefore means adding a code in the
  // same position. Drawing rows and WINNER have E in the first place, and their arguments are
  // described in argCodes as well.
  CopyCodes(row.signature, signature);
  // Rows may hold the same pointer, and that is how an alias is made: OPEN and O, or CLOSE, C and
  // ZST_PRICE, are separate registrations of one routine. A change to the routine reaches all its
  // names, including those in other categories, such as MACHINEDATE, which uses DATE. Rows that
  // share a routine also need matching argument codes, since one function body serves them all.
  // Equal help texts do not prove an alias: NAMELIKE and NAMEINCLUDE are described as the same but
  // name two routines.
  row.routine = routine;
  // Most help texts are written as several adjacent literals, which the compiler joins without
  // adding anything between them. Where the source breaks a literal has no meaning, and it may
  // fall inside an example: the one for FILLRGN is split within MA(C,10). A line break shown to
  // the user comes just from the escapes inside the text. A missing comma after a literal is
  // dangerous for the same reason, as the next string would be joined to it and the arguments
  // would shift or no longer match.
  row.help = help;
  // Given by each row and not worked out from the category or the routine, because neither decides
  // it. CLOSE has 2, yet ZST_PRICE, which uses the same routine, has 0, and the same holds for VOL
  // and ZST_VOLUME. When an alias is added by copying a row, this byte has to be chosen again for
  // the new name. Draw does not offer it as a parameter and passes 0 for all its rows, while
  // ArgRow passes on what it is given.
  row.rowFlag = rowFlag;
  // Returned by value, so the caller owns a complete row and may go on changing it. ArgRow and
  // Draw depend on that: they take this result and set further fields before it reaches the table.
  // The texts and the routine are set for good at this point, and later stages add to the row
  // without replacing any of them.
  return row;
}

// An argument-array row that is not drawn: its argument codes are given explicitly.
FunctionDef ArgRow(uint8_t rowFlag, const char* category, const char* name, const char* signature,
                   const char* argCodes, AnyRoutine routine, const char* shortDesc,
                   const char* help) {
  // Begins from a finished ordinary row, so the rules of Row, such as the zeroed fields and the
  // copied signature, hold here too and are written once. The result differs from an ordinary row
  // just in argCodes, which Row leaves empty. It is called in two ways: directly for WINNER, where
  // the caller passes a marker byte and codes of its own, and by Draw, which passes 0 and the tail
  // of the signature.
  FunctionDef row = Row(rowFlag, category, name, signature, routine, shortDesc, help);
  // The codes are a separate parameter because they do not always follow from the signature.
  // WINNER has signature "E2", one argument as the user writes it, but argument codes "2222";
  // taking the tail of the signature would give "2". The copy is cut to the size of argCodes,
  // which need not be the size of the signature field, so a long list has to fit both. No
  // comparison of the two strings is made, and a difference between them passes unnoticed.
  CopyCodes(row.argCodes, argCodes);
  // drawFlag, minArgs and maxArgs are still zero at this point. For WINNER that is the final
  // state: it has argument codes like a drawing row but is not marked as one. For a drawing row
  // Draw sets the three fields next, so anything added here that depends on the drawing flag would
  // come too early.
  return row;
}

// A drawing row: argument-array shape, argument codes = the signature without its leading E,
// and for the rows that take a variable number of arguments, their smallest and largest count.
FunctionDef Draw(const char* category, const char* name, const char* signature, AnyRoutine routine,
                 const char* shortDesc, const char* help, uint8_t minArgs = 0,
                 uint8_t maxArgs = 0) {
  // Adding 1 to the signature pointer skips its first character, so "E221" for DRAWTEXT gives the
  // argument codes "221", and the two strings cannot drift apart. The first character is dropped
  // without being looked at: a drawing signature written without its E would lose its first
  // argument code instead, "221" becoming "21". The signature must hold at least one character;
  // "E" alone would give an empty list, while an empty string would make the pointer pass its
  // terminator.
  FunctionDef row = ArgRow(0, category, name, signature, signature + 1, routine, shortDesc, help);
  // This flag is what separates a drawing row from WINNER, which also has E in its signature and
  // argument codes filled in. Testing the signature's first letter or argCodes alone would
  // therefore count WINNER as drawn. It must be set after ArgRow returns, since that call supplies
  // the whole row. RGB is listed among the drawing functions but does not pass through here, so
  // the category is no substitute for the flag either.
  row.drawFlag = 1;
  // Zero unless the row gives a count, and just four rows do: DRAWICON with 3 to 4, FILLRGN and
  // FLOATRGN with 2 to 32, and PARTLINE with 1 to 31. The smallest count is the part that has no
  // optional arguments, so DRAWICON may leave out its position, and FILLRGN may be written with
  // its two lines alone. In the other drawing rows both counts stay zero, which means that no
  // range is stated, not that the function takes no arguments: DRAWLINE has zeros here and five
  // argument codes.
  row.minArgs = minArgs;
  // Follows from the help text for the region functions: at most 15 pairs of condition and colour
  // after the fixed arguments, so 2+15*2 = 32 for FILLRGN and 1+15*2 = 31 for PARTLINE. It can
  // exceed the number of codes in the row: FILLRGN lists 20 argument codes but allows 32
  // arguments. The length of argCodes is therefore no upper limit for these rows, and raising the
  // number of pairs means changing this count and the help text. Being a uint8_t, it cannot go
  // beyond 255.
  row.maxArgs = maxArgs;
  // The row now carries its argument shape twice, once with the leading E in signature and once
  // without it in argCodes. Later code that edits one of them has to edit the other as well, since
  // the link between them exists just while this function builds the row.
  return row;
}

// The end of the table: an empty category, every other field zero.
FunctionDef Terminator() {
  // Starting from zeros makes the end row harmless to inspect: the routine is null, and the code
  // fields are empty strings. The name and both texts are null as well, unlike in a real row, so
  // code that walks the table must test the category before it touches any other field, as the
  // registration loop does.
  FunctionDef row{};
  // The one field that cannot stay zero. The loop's test reads category[0], so the pointer has to
  // lead to a readable character; left null, the test itself would be undefined behaviour and
  // would not stop the walk. An empty literal gives it a terminator to read, and no real row can
  // be mistaken for the end, because every category constant has text.
  row.category = "";
  // Does not go through Row, which would need a name, a routine and texts that an end row does not
  // have. The registration loop leaves before calling the host for this entry, so the host is
  // never handed a row with a null routine.
  return row;
}

}  // namespace

using namespace fn;  // routine names read as in the row list

// The size comes from the initialisers, and the registration loop uses no count, so Terminator()
// has to stay last: a row placed after it would exist but never be registered. The trailing
// numbers are indexes from 0; the last function is 358, which makes 359 functions and the end row
// at index 359. Inserting a row in the middle shifts the numbers of all that follow. The rows come
// from functions that are not constexpr, so the array may be filled while the library loads, and
// initialisers in other source files must not count on finding it ready.
const FunctionDef kFunctionTable[] = {
    // kQuote: 行情函数
    Row(2, kQuote, "OPEN", "2", R(OPEN), "开盘价",
        "取得该周期K线的开盘价。\r\n用法:\r\nOPEN\r\n例如:MA(OPEN,5)表示开盘价的5周期均线"),  // 0
    Row(2, kQuote, "O", "2", R(OPEN), "开盘价",
        "取得该周期K线的开盘价,与OPEN相同。\r\n用法:\r\nO\r\n例如:O>REF(C,1)表示高开"),  // 1
    Row(2, kQuote, "VOL", "2", R(VOL), "成交量",
        "取得该周期K线的成交量。\r\n用法:\r\nVOL\r\n例如:MA(VOL,5)表示5周期平均成交量"),  // 2
    Row(2, kQuote, "V", "2", R(VOL), "成交量",
        "取得该周期K线的成交量,与VOL相同。\r\n"
        "用法:\r\n"
        "V\r\n"
        "例如:V>REF(V,1)*2表示成交量比上一周期放大一倍以上"),  // 3
    Row(2, kQuote, "AMO", "2", R(AMO), "成交额",
        "取得该周期K线的成交额(成交金额)。\r\n"
        "用法:\r\n"
        "AMO\r\n"
        "例如:MA(AMO,10)表示10周期平均成交额"),  // 4
    Row(2, kQuote, "Amount", "2", R(AMO), "成交额",
        "取得该周期K线的成交额(成交金额),与AMO相同。\r\n"
        "用法:\r\n"
        "Amount\r\n"
        "例如:SUM(Amount,5)表示5周期累计成交额"),  // 5
    Row(2, kQuote, "VOLINSTK", "2", R(VOLINSTK), "持仓量",
        "取得期货合约该周期的持仓量,股票等没有持仓量的品种由主程序决定其数值。\r\n"
        "用法:\r\n"
        "VOLINSTK\r\n"
        "例如:VOLINSTK>REF(VOLINSTK,1)表示持仓量增加"),  // 6
    Row(2, kQuote, "HIGH", "2", R(HIGH), "最高价",
        "取得该周期K线的最高价。\r\n"
        "用法:\r\n"
        "HIGH\r\n"
        "例如:HHV(HIGH,20)表示20周期内的最高价"),  // 7
    Row(2, kQuote, "H", "2", R(HIGH), "最高价",
        "取得该周期K线的最高价,与HIGH相同。\r\n"
        "用法:\r\n"
        "H\r\n"
        "例如:H>=HHV(H,20)表示最高价创20周期新高"),  // 8
    Row(2, kQuote, "HN", "22", R(HN), "距最高值周期数",
        "求从X的第一个有效值起的历史最高值到当前的周期数。"
        "创出新高的K线为0,之后逐根加1;后来出现的相等值不重新计数,仍以较早的一次为最高值。"
        "X为无效值的K线不输出。\r\n"
        "用法:\r\n"
        "HN(X)\r\n"
        "例如:HN(HIGH)=0表示当根K线的最高价创出历史新高"),  // 9
    Row(2, kQuote, "LN", "22", R(LN_BARS), "距最低值周期数",
        "求从X的第一个有效值起的历史最低值到当前的周期数。"
        "创出新低的K线为0,之后逐根加1;后来出现的相等值不重新计数,仍以较早的一次为最低值。"
        "X为无效值的K线不输出。\r\n"
        "注意:内嵌函数中的同名函数LN是自然对数。\r\n"
        "用法:\r\n"
        "LN(X)\r\n"
        "例如:LN(LOW)>=20表示历史最低价出现在至少20个周期之前"),  // 10
    Row(2, kQuote, "CONST", "22", R(CONST), "取最后值常数",
        "取X最后一个有效值,作为常数写在所有K线上;X全部为无效值时为0。\r\n"
        "用法:\r\n"
        "CONST(X)\r\n"
        "例如:CONST(C)表示最新的收盘价,每根K线都相同"),  // 11
    Row(2, kQuote, "CLOSE", "2", R(CLOSE), "收盘价",
        "取得该周期K线的收盘价。\r\n"
        "用法:\r\n"
        "CLOSE\r\n"
        "例如:MA(CLOSE,5)表示收盘价的5周期均线"),  // 12
    Row(2, kQuote, "C", "2", R(CLOSE), "收盘价",
        "取得该周期K线的收盘价,与CLOSE相同。\r\n"
        "用法:\r\n"
        "C\r\n"
        "例如:C>REF(C,1)表示收盘价高于上一周期"),  // 13
    Row(2, kQuote, "DCLOSE", "2", R(DCLOSE), "趋势段收盘价",
        "把连续同向的K线(连续上涨或连续不涨)视为一个趋势段,取该段最后一根K线的收盘价,"
        "段内各K线的值相同。收盘价高于上一根收盘价为上涨(第一根K线与自身开盘价比较),"
        "平盘算作不涨。\r\n"
        "用法:\r\n"
        "DCLOSE\r\n"
        "例如:DCLOSE>DOPEN表示当前趋势段整体上涨"),  // 14
    Row(2, kQuote, "DOPEN", "2", R(DOPEN), "趋势段开盘价",
        "把连续同向的K线(连续上涨或连续不涨)视为一个趋势段,取该段第一根K线的开盘价,"
        "段内各K线的值相同。涨跌的判断与DCLOSE相同。\r\n"
        "用法:\r\n"
        "DOPEN\r\n"
        "例如:C-DOPEN表示从当前趋势段开始以来的涨跌"),  // 15
    Row(2, kQuote, "DHIGH", "2", R(DHIGH), "趋势段最高价",
        "把连续同向的K线(连续上涨或连续不涨)视为一个趋势段,取该段各K线中的最高价,"
        "段内各K线的值相同。涨跌的判断与DCLOSE相同。\r\n"
        "用法:\r\n"
        "DHIGH\r\n"
        "例如:DHIGH-DLOW表示当前趋势段的波动幅度"),  // 16
    Row(2, kQuote, "DLOW", "2", R(DLOW), "趋势段最低价",
        "把连续同向的K线(连续上涨或连续不涨)视为一个趋势段,取该段各K线中的最低价,"
        "段内各K线的值相同。涨跌的判断与DCLOSE相同。\r\n"
        "用法:\r\n"
        "DLOW\r\n"
        "例如:C<DLOW*1.02表示收盘价接近趋势段最低价"),  // 17
    Row(2, kQuote, "DVOL", "2", R(DVOL), "趋势段累计值",
        "把连续同向的K线(连续上涨或连续不涨)视为一个趋势段,以收盘价乘100为每根K线的值,"
        "从段内最后一根K线向前累加,只在累计值大于该K线的值时才加入,结果写在段内各K线上。"
        "因此收盘价逐根上升的段累加了全部K线,逐根下降的段只保留最后一根的值。"
        "涨跌的判断与DCLOSE相同。\r\n"
        "用法:\r\n"
        "DVOL\r\n"
        "例如:DVOL/100表示以收盘价计的趋势段累计值"),  // 18
    Row(2, kQuote, "LOW", "2", R(LOW), "最低价",
        "取得该周期K线的最低价。\r\n用法:\r\nLOW\r\n例如:LLV(LOW,20)表示20周期内的最低价"),  // 19
    Row(2, kQuote, "L", "2", R(LOW), "最低价",
        "取得该周期K线的最低价,与LOW相同。\r\n"
        "用法:\r\n"
        "L\r\n"
        "例如:L<=LLV(L,20)表示最低价创20周期新低"),  // 20
    Row(2, kQuote, "QHJSJ", "2", R(QHJSJ), "期货结算价",
        "取得期货合约各周期的结算价,数据由主程序提供。\r\n"
        "用法:\r\n"
        "QHJSJ\r\n"
        "例如:C>QHJSJ表示收盘价高于结算价"),  // 21
    Row(2, kQuote, "HKSHORTVOL", "2", R(HKSHORTVOL), "港股沽空量",
        "取得港股各周期的沽空(卖空)成交量,数据由主程序提供。\r\n"
        "用法:\r\n"
        "HKSHORTVOL\r\n"
        "例如:HKSHORTVOL/VOL表示沽空量占成交量的比例"),  // 22
    Row(2, kQuote, "ASKPRICE", "20", R(ASKPRICE), "委卖价",
        "取得即时行情中第N档委托卖出价格,N为1到10,1为卖一价;"
        "N小于1时按1处理,大于10时按10处理。各K线的值相同。\r\n"
        "用法:\r\n"
        "ASKPRICE(N)\r\n"
        "例如:ASKPRICE(1)表示卖一价"),  // 23
    Row(2, kQuote, "ASKVOL", "20", R(ASKVOL), "委卖量",
        "取得即时行情中第N档委托卖出数量,N为1到10,1为卖一量;"
        "N小于1时按1处理,大于10时按10处理。各K线的值相同。\r\n"
        "用法:\r\n"
        "ASKVOL(N)\r\n"
        "例如:ASKVOL(1)表示卖一量"),  // 24
    Row(2, kQuote, "BIDPRICE", "20", R(BIDPRICE), "委买价",
        "取得即时行情中第N档委托买入价格,N为1到10,1为买一价;"
        "N小于1时按1处理,大于10时按10处理。各K线的值相同。\r\n"
        "用法:\r\n"
        "BIDPRICE(N)\r\n"
        "例如:BIDPRICE(1)表示买一价"),  // 25
    Row(2, kQuote, "BIDVOL", "20", R(BIDVOL), "委买量",
        "取得即时行情中第N档委托买入数量,N为1到10,1为买一量;"
        "N小于1时按1处理,大于10时按10处理。各K线的值相同。\r\n"
        "用法:\r\n"
        "BIDVOL(N)\r\n"
        "例如:BIDVOL(1)表示买一量"),  // 26
    Row(2, kQuote, "BUYVOL", "20", R(BUYVOL), "外盘",
        "取得即时行情的外盘成交量,即在卖出价上成交的主动性买入量;参数N不影响结果。"
        "各K线的值相同。\r\n"
        "用法:\r\n"
        "BUYVOL(N)\r\n"
        "例如:BUYVOL(1)>DYNAINFO(22)表示外盘大于内盘"),  // 27
    Row(2, kQuote, "ISDOWN", "2", R(ISDOWN), "是否阴线",
        "当根K线收阴(开盘价大于收盘价)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "ISDOWN\r\n"
        "例如:COUNT(ISDOWN,5)=5表示连续5根阴线"),  // 28
    Row(2, kQuote, "ISEQUAL", "2", R(ISEQUAL), "是否平盘",
        "当根K线的收盘价与开盘价相等(相差小于0.000001)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "ISEQUAL\r\n"
        "例如:ISEQUAL AND HIGH>LOW表示十字线"),  // 29
    Row(2, kQuote, "ISUP", "2", R(ISUP), "是否阳线",
        "当根K线收阳(收盘价大于开盘价)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "ISUP\r\n"
        "例如:COUNT(ISUP,5)=5表示连续5根阳线"),  // 30
    Row(2, kQuote, "VOLUNIT", "2", R(VOLUNIT), "每手股数",
        "取得当前品种每手的股数:按证券代码判断,以10为一手的品种(如债券)为10,其余为100。"
        "各K线的值相同。\r\n"
        "用法:\r\n"
        "VOLUNIT\r\n"
        "例如:VOLUNIT=10表示每手为10股(张)的品种"),  // 31
    Row(2, kQuote, "ADVANCE", "2", R(ADVANCE), "上涨家数",
        "取得该周期的上涨家数,仅对大盘指数有效。\r\n"
        "用法:\r\n"
        "ADVANCE\r\n"
        "例如:ADVANCE/(ADVANCE+DECLINE)表示上涨家数所占比例"),  // 32
    Row(2, kQuote, "DECLINE", "2", R(DECLINE), "下跌家数",
        "取得该周期的下跌家数,仅对大盘指数有效。\r\n"
        "用法:\r\n"
        "DECLINE\r\n"
        "例如:DECLINE>ADVANCE表示下跌家数多于上涨家数"),  // 33
    Row(0, kQuote, "SYS_ER", "2", R(SYS_ER), "换手率",
        "求各周期的成交量与当时流通股本之比,即以比例表示的换手率;"
        "需要主程序提供股本数据,没有股本数据时不输出。\r\n"
        "用法:\r\n"
        "SYS_ER\r\n"
        "例如:SUM(SYS_ER,5)表示5周期累计换手"),  // 34
    Row(0, kQuote, "ZST_PRICE", "2", R(CLOSE), "分时价格",
        "分时走势中的价格,即各周期的收盘价,与CLOSE相同。\r\n"
        "用法:\r\n"
        "ZST_PRICE\r\n"
        "例如:ZST_PRICE>ZSTJJ表示价格在均价线之上"),  // 35
    Row(0, kQuote, "ZST_VOLUME", "2", R(VOL), "分时成交量",
        "分时走势中的成交量,与VOL相同。\r\n"
        "用法:\r\n"
        "ZST_VOLUME\r\n"
        "例如:MA(ZST_VOLUME,5)表示5周期平均成交量"),  // 36
    Row(0, kQuote, "ZSTJJ", "2", R(ZSTJJ), "分时均价",
        "取得分时走势中每分钟的当日平均成交价,即分时均价线,数据由主程序提供;"
        "最多1500个周期。\r\n"
        "用法:\r\n"
        "ZSTJJ\r\n"
        "例如:C>ZSTJJ表示价格在均价线之上"),  // 37
    // kGeometry: 几何函数
    Row(0, kGeometry, "ISNULL", "22", R(ISNULL), "判断无效值",
        "X为无效值(空值或无穷大)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "ISNULL(X)\r\n"
        "例如:IF(ISNULL(X),0,X)把无效值替换为0"),  // 38
    Row(0, kGeometry, "SMA", "2200", R(SMA), "扩展指数加权平均",
        "求X的N周期移动平均,M为权重。算法:Y=(M*X+(N-M)*Y')/N,Y'为上一周期的Y值,"
        "第一个有效值处Y=X。要求N>M>=1,参数不符合的K线为无效值,其后从当时的X重新开始计算。\r\n"
        "用法:\r\n"
        "SMA(X,N,M)\r\n"
        "例如:SMA(CLOSE,10,1)表示收盘价权重为1的10周期移动平均"),  // 39
    Row(0, kGeometry, "MA", "220", R(MA), "简单移动平均",
        "求X在N个周期内的简单算术平均。N按就近取整,恰好为0.5时取偶数(2.5取2,3.5取4)。"
        "从X的第N个有效值起输出,窗口中含有无效值的K线不输出。\r\n"
        "用法:\r\n"
        "MA(X,N)\r\n"
        "例如:MA(CLOSE,5)表示收盘价的5周期均线"),  // 40
    Row(0, kGeometry, "XMA", "220", R(XMA), "居中移动平均",
        "求X的N周期居中移动平均:窗口共N根K线,围绕当前K线并向后延伸,例如XMA(X,"
        "4)为前1根到后2根,XMA(X,5)为前1根到后3根;接近最后一根K线时窗口截短,除数随之减少。"
        "该函数使用未来数据,已有的值会随新K线改变。\r\n"
        "用法:\r\n"
        "XMA(X,N)\r\n"
        "例如:XMA(CLOSE,5)表示收盘价的5周期居中平均"),  // 41
    Row(0, kGeometry, "WMA", "220", R(WMA), "加权移动平均",
        "求X的N周期线性加权移动平均,越近的K线权重越大:最早一根权重为1,当前K线权重为N。"
        "算法:Y=(1*X(N-1周期前)+2*X(N-2周期前)+...+N*X)/(1+2+...+N)。\r\n"
        "用法:\r\n"
        "WMA(X,N)\r\n"
        "例如:WMA(CLOSE,20)表示收盘价的20周期加权平均"),  // 42
    Row(0, kGeometry, "EXPMA", "220", R(EXPMA), "指数平滑移动平均",
        "求X的N周期指数平滑移动平均。算法:Y=(2*X+(N-1)*Y')/(N+1),Y'为上一周期的Y值,"
        "第一个有效值处Y=X;N不取整,可以随K线变化。X为无效值的K线沿用上一个平均值。\r\n"
        "用法:\r\n"
        "EXPMA(X,N)\r\n"
        "例如:EXPMA(CLOSE,12)表示收盘价的12周期指数平滑均线"),  // 43
    Row(0, kGeometry, "EMA", "220", R(EMA), "指数平滑移动平均",
        "求X的N周期指数平滑移动平均,与EXPMA相同。算法:Y=(2*X+(N-1)*Y')/(N+1),"
        "Y'为上一周期的Y值,第一个有效值处Y=X。\r\n"
        "用法:\r\n"
        "EMA(X,N)\r\n"
        "例如:EMA(CLOSE,12)-EMA(CLOSE,26)表示快慢指数均线之差"),  // 44
    Row(0, kGeometry, "MEMA", "220", R(MEMA), "平滑移动平均",
        "求X的N周期平滑移动平均:先以前N个有效值的简单平均为起点,之后Y=(X+(N-1)*Y')/N,"
        "Y'为上一周期的Y值。N截尾取整;起点之前不输出,K线数不足N+1根时不输出。\r\n"
        "用法:\r\n"
        "MEMA(X,N)\r\n"
        "例如:MEMA(CLOSE,12)表示收盘价的12周期平滑均线"),  // 45
    Row(0, kGeometry, "EXPMEMA", "220", R(EXPMEMA), "平滑指数移动平均",
        "求X的N周期指数移动平均,以前N个有效值的简单平均为起点,之后Y=(2*X+(N-1)*Y')/(N+1),"
        "Y'为上一周期的Y值。N截尾取整;起点之前不输出。\r\n"
        "用法:\r\n"
        "EXPMEMA(X,N)\r\n"
        "例如:EXPMEMA(CLOSE,12)表示以简单平均起算的12周期指数均线"),  // 46
    Row(0, kGeometry, "DMA", "220", R(DMA), "动态移动平均",
        "求X的动态移动平均,A为平滑因子,通常在0到1之间,可以随K线变化。"
        "算法:Y=A*X+(1-A)*Y',Y'为上一周期的Y值,第一个有效值处Y=X;"
        "A大于等于1或为无效值时Y=X。\r\n"
        "用法:\r\n"
        "DMA(X,A)\r\n"
        "例如:DMA(CLOSE,0.2)表示平滑因子为0.2的动态均线"),  // 47
    Row(0, kGeometry, "BACKSET", "220", R(BACKSET), "向前赋值",
        "若X成立(非0的有效值),将当前K线及其前N-1根K线(共N根)的值设为1;未被设为1的K线为0。\r\n"
        "用法:\r\n"
        "BACKSET(X,N)\r\n"
        "例如:BACKSET(CLOSE>OPEN,2)表示若收阳,则将该周期及前一周期的值设为1"),  // 48
    Row(0, kGeometry, "TOTALBARSCOUNT", "22", R(TOTALBARSCOUNT), "总K线数",
        "求全部K线的根数,每根K线的值相同;参数X只占位,不影响结果。\r\n"
        "用法:\r\n"
        "TOTALBARSCOUNT(X)\r\n"
        "例如:TOTALBARSCOUNT(C)>=250表示至少有250根K线"),  // 49
    Row(0, kGeometry, "BARSCOUNT", "22", R(BARSCOUNT), "有效数据周期数",
        "求X的第一个有效值到当前的周期数,第一个有效值处为0,之后逐根加1;之前的K线不输出。\r\n"
        "用法:\r\n"
        "BARSCOUNT(X)\r\n"
        "例如:BARSCOUNT(MA(C,30))表示30周期均线第一个有效值到当前的周期数"),  // 50
    Row(0, kGeometry, "BARSLAST", "22", R(BARSLAST), "上次条件成立到当前的周期数", ""),  // 51
    Row(0, kGeometry, "BARSSINCE", "22", R(BARSSINCE), "第一次条件成立到当前的周期数",
        "求X第一次成立(非0)到当前的周期数,成立的那根K线为0,之前的K线不输出。"
        "注意无效值也视为成立。\r\n"
        "用法:\r\n"
        "BARSSINCE(X)\r\n"
        "例如:BARSSINCE(HIGH>10)表示最高价第一次超过10至今的周期数"),  // 52
    Row(0, kGeometry, "BARSSINCEN", "220", R(BARSSINCEN), "N周期内首次成立到当前的周期数",
        "求最近N个周期(含当前)内X第一次成立到当前的周期数;这N个周期内X从未成立时不输出。"
        "N只取第一根K线的值,N不大于0时不输出。\r\n"
        "用法:\r\n"
        "BARSSINCEN(X,N)\r\n"
        "例如:BARSSINCEN(HIGH>10,10)表示10周期内最高价第一次超过10至今的周期数"),  // 53
    Row(0, kGeometry, "Count", "220", R(Count), "统计满足条件的周期数", ""),  // 54
    Row(0, kGeometry, "Hhv", "220", R(Hhv), "最高值", ""),  // 55
    Row(0, kGeometry, "HHVBARS", "220", R(HHVBARS), "最高值到当前的周期数", ""),  // 56
    Row(0, kGeometry, "LLV", "220", R(LLV), "最低值", ""),  // 57
    Row(0, kGeometry, "LLVBARS", "220", R(LLVBARS), "最低值到当前的周期数", ""),  // 58
    Row(0, kGeometry, "REF", "220", R(REF), "向前引用", ""),  // 59
    Row(0, kGeometry, "SUM", "220", R(SUM), "求总和", ""),  // 60
    Row(0, kGeometry, "SUMBARS", "222", R(SUMBARS), "累加到指定值的周期数",
        "将X从当前K线开始向前逐根累加,求累加和达到或超过A时所用的周期数(含当前K线);"
        "累加到数据开头仍未达到,或途中遇到无效值时不输出。\r\n"
        "用法:\r\n"
        "SUMBARS(X,A)\r\n"
        "例如:SUMBARS(VOL,100000)表示成交量累计达到100000所需的周期数"),  // 61
    Row(0, kGeometry, "DJRJ", "22020", R(DJRJ), "居中截短平均",
        "求X的M周期居中平均:窗口从当前K线前M/2根(取整)起,共M根K线,"
        "两端超出数据范围的部分截去,以实际K线数为除数。"
        "M取最后一根K线的值;A、B只占位,不影响结果。该函数使用未来数据。\r\n"
        "用法:\r\n"
        "DJRJ(A,B,X,M)\r\n"
        "例如:DJRJ(0,0,CLOSE,5)表示收盘价前后各2根K线的居中平均"),  // 62
    // kBuiltin: 内嵌函数
    Row(0, kBuiltin, "SQRT", "22", R(SQRT), "开平方",
        "求X的平方根;X为负数时结果为无效值。\r\n"
        "用法:\r\n"
        "SQRT(X)\r\n"
        "例如:SQRT(CLOSE)表示收盘价的平方根"),  // 63
    Row(0, kBuiltin, "EXP", "22", R(EXP), "指数",
        "求e的X次幂(e约为2.718)。\r\n用法:\r\nEXP(X)\r\n例如:EXP(1)约等于2.718"),  // 64
    Row(0, kBuiltin, "LOG", "22", R(LOG), "常用对数",
        "求X以10为底的对数;X为0时为负无穷,X为负数时为无效值。\r\n"
        "用法:\r\n"
        "LOG(X)\r\n"
        "例如:LOG(100)等于2"),  // 65
    Row(0, kBuiltin, "LN", "22", R(LN), "自然对数",
        "求X以e为底的自然对数;X为0时为负无穷,X为负数时为无效值。\r\n"
        "注意:行情函数中的同名函数LN是距最低值的周期数。\r\n"
        "用法:\r\n"
        "LN(X)\r\n"
        "例如:LN(CLOSE/REF(CLOSE,1))表示收盘价的对数收益率"),  // 66
    Row(0, kBuiltin, "LOG10", "22", R(LOG), "常用对数",
        "求X以10为底的对数,与LOG相同;X为0时为负无穷,X为负数时为无效值。\r\n"
        "用法:\r\n"
        "LOG10(X)\r\n"
        "例如:LOG10(1000)等于3"),  // 67
    Row(0, kBuiltin, "ABS", "22", R(ABS), "绝对值",
        "求X的绝对值。\r\n用法:\r\nABS(X)\r\n例如:ABS(-20)等于20"),  // 68
    Row(0, kBuiltin, "ACOS", "22", R(ACOS), "反余弦",
        "求X的反余弦值,以弧度表示;X不在-1到1之间时为无效值。\r\n"
        "用法:\r\n"
        "ACOS(X)\r\n"
        "例如:ACOS(-1)约等于3.1416"),  // 69
    Row(0, kBuiltin, "ASIN", "22", R(ASIN), "反正弦",
        "求X的反正弦值,以弧度表示;X不在-1到1之间时为无效值。\r\n"
        "用法:\r\n"
        "ASIN(X)\r\n"
        "例如:ASIN(1)约等于1.5708"),  // 70
    Row(0, kBuiltin, "ATAN", "22", R(ATAN), "反正切",
        "求X的反正切值,以弧度表示。\r\n用法:\r\nATAN(X)\r\n例如:ATAN(1)约等于0.7854"),  // 71
    Row(0, kBuiltin, "COS", "22", R(COS), "余弦",
        "求X的余弦值,X以弧度表示。\r\n用法:\r\nCOS(X)\r\n例如:COS(0)等于1"),  // 72
    Row(0, kBuiltin, "COSH", "22", R(COSH), "双曲余弦",
        "求X的双曲余弦值。\r\n用法:\r\nCOSH(X)\r\n例如:COSH(0)等于1"),  // 73
    Row(0, kBuiltin, "SIN", "22", R(SIN), "正弦",
        "求X的正弦值,X以弧度表示。\r\n用法:\r\nSIN(X)\r\n例如:SIN(0)等于0"),  // 74
    Row(0, kBuiltin, "SINH", "22", R(SINH), "双曲正弦",
        "求X的双曲正弦值。\r\n用法:\r\nSINH(X)\r\n例如:SINH(0)等于0"),  // 75
    Row(0, kBuiltin, "TAN", "22", R(TAN), "正切",
        "求X的正切值,X以弧度表示。\r\n用法:\r\nTAN(X)\r\n例如:TAN(0)等于0"),  // 76
    Row(0, kBuiltin, "TANH", "22", R(TANH), "双曲正切",
        "求X的双曲正切值。\r\n用法:\r\nTANH(X)\r\n例如:TANH(0)等于0"),  // 77
    Row(0, kBuiltin, "POW", "222", R(POW), "乘幂",
        "求A的B次幂。\r\n用法:\r\nPOW(A,B)\r\n例如:POW(CLOSE,2)表示收盘价的平方"),  // 78
    Row(0, kBuiltin, "FMOD", "222", R(FMOD), "求余数",
        "求A除以B的余数,结果与A同号;B为0时结果为无效值。\r\n"
        "用法:\r\n"
        "FMOD(A,B)\r\n"
        "例如:FMOD(-7,3)等于-1"),  // 79
    Row(0, kBuiltin, "MOD", "222", R(FMOD), "求余数",
        "求A除以B的余数,与FMOD相同,结果与A同号;B为0时结果为无效值。\r\n"
        "用法:\r\n"
        "MOD(A,B)\r\n"
        "例如:MOD(7,3)等于1"),  // 80
    Row(0, kBuiltin, "MAX", "222", R(MAX), "较大值",
        "求A和B中较大的一个。\r\n"
        "用法:\r\n"
        "MAX(A,B)\r\n"
        "例如:MAX(CLOSE-OPEN,0)表示阳线实体,阴线时为0"),  // 81
    Row(0, kBuiltin, "MIN", "222", R(MIN), "较小值",
        "求A和B中较小的一个。\r\n用法:\r\nMIN(A,B)\r\n例如:MIN(OPEN,CLOSE)表示实体的下沿"),  // 82
    // kReference: 引用函数
    Row(0, kReference, "DRAWNULL", "2", R(DRAWNULL), "无效值",
        "返回无效值(空值),该处不显示任何内容。\r\n"
        "用法:\r\n"
        "DRAWNULL\r\n"
        "例如:IF(CLOSE>REF(CLOSE,1),CLOSE,DRAWNULL)表示上涨时取收盘价,否则不显示"),  // 83
    Row(0, kReference, "NODISPLAY", "2", R(DRAWNULL), "无效值",
        "返回无效值(空值),该处不显示任何内容,与DRAWNULL相同。\r\n"
        "用法:\r\n"
        "NODISPLAY\r\n"
        "例如:IF(ISUP,HIGH,NODISPLAY)表示只在阳线上取最高价"),  // 84
    Row(0, kReference, "NODRAW", "2", R(DRAWNULL), "无效值",
        "返回无效值(空值),该处不画出任何内容,与DRAWNULL相同。\r\n"
        "用法:\r\n"
        "NODRAW\r\n"
        "例如:IF(ISDOWN,LOW,NODRAW)表示只在阴线上取最低价"),  // 85
    Row(0, kReference, "BACKSET", "220", R(BACKSET), "向前赋值",
        "若X成立(非0的有效值),将当前K线及其前N-1根K线(共N根)的值设为1;未被设为1的K线为0。\r\n"
        "用法:\r\n"
        "BACKSET(X,N)\r\n"
        "例如:BACKSET(CLOSE>OPEN,2)表示若收阳,则将该周期及前一周期的值设为1"),  // 86
    Row(0, kReference, "BARSCOUNT", "22", R(BARSCOUNT), "有效数据周期数",
        "求X的第一个有效值到当前的周期数,第一个有效值处为0,之后逐根加1;之前的K线不输出。\r\n"
        "用法:\r\n"
        "BARSCOUNT(X)\r\n"
        "例如:BARSCOUNT(MA(C,30))表示30周期均线第一个有效值到当前的周期数"),  // 87
    Row(2, kReference, "DATACOUNT", "0", R(DATACOUNT), "K线总数",
        "取得当前品种K线的总数,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DATACOUNT\r\n"
        "例如:DATACOUNT<120表示数据不足120根K线"),  // 88
    Row(0, kReference, "ISLASTBAR", "2", R(ISLASTBAR), "是否最后一根K线",
        "最后一根K线返回1,其余K线返回0。\r\n"
        "用法:\r\n"
        "ISLASTBAR\r\n"
        "例如:IF(ISLASTBAR,CLOSE,DRAWNULL)表示只在最后一根K线上取收盘价"),  // 89
    Row(0, kReference, "BARPOS", "2", R(BARPOS), "K线位置",
        "取得当前K线的位置,第一根K线为1,之后逐根加1。\r\n"
        "用法:\r\n"
        "BARPOS\r\n"
        "例如:BARPOS>=60表示从第60根K线起"),  // 90
    Row(0, kReference, "BARSLAST", "22", R(BARSLAST), "上次条件成立到当前的周期数",
        "求上一次X成立(非0)到当前的周期数,成立的那根K线为0;第一次成立之前的K线不输出。"
        "注意无效值也视为成立。\r\n"
        "用法:\r\n"
        "BARSLAST(X)\r\n"
        "例如:BARSLAST(CROSS(C,MA(C,5)))表示上次收盘价上穿5周期均线到当前的周期数"),  // 91
    Row(0, kReference, "BARSSINCE", "22", R(BARSSINCE), "第一次条件成立到当前的周期数",
        "求X第一次成立(非0)到当前的周期数,成立的那根K线为0,之前的K线不输出。"
        "注意无效值也视为成立。\r\n"
        "用法:\r\n"
        "BARSSINCE(X)\r\n"
        "例如:BARSSINCE(HIGH>10)表示最高价第一次超过10至今的周期数"),  // 92
    Row(0, kReference, "BARSLASTCOUNT", "22", R(BARSLASTCOUNT), "条件连续成立周期数",
        "求截至当前X连续成立(非0)的周期数;X不成立的K线为0。\r\n"
        "用法:\r\n"
        "BARSLASTCOUNT(X)\r\n"
        "例如:BARSLASTCOUNT(CLOSE>REF(CLOSE,1))>=3表示收盘价连续3周期上涨"),  // 93
    Row(0, kReference, "COUNT", "220", R(Count), "统计满足条件的周期数",
        "统计最近N个周期(含当前)中X成立(非0且不是无效值)的周期数;"
        "N为0时从第一根K线起统计,不足N根时统计已有的K线。与Count相同。\r\n"
        "用法:\r\n"
        "COUNT(X,N)\r\n"
        "例如:COUNT(CLOSE>OPEN,20)表示20周期内收阳的次数"),  // 94
    Row(0, kReference, "DMA", "22", R(DMA_NOFACTOR), "动态移动平均",
        "只给出X而没有平滑因子A时,动态移动平均无从计算,不输出任何值。"
        "求动态移动平均请写出平滑因子:DMA(X,A)。\r\n"
        "用法:\r\n"
        "DMA(X)\r\n"
        "例如:DMA(CLOSE)不输出;DMA(CLOSE,0.2)表示平滑因子为0.2的动态均线"),  // 95
    Row(0, kReference, "HHV", "220", R(Hhv), "最高值",
        "求最近N个周期(含当前)内X的最高值;N小于1时从X的第一个有效值起计算,"
        "不足N根时取已有K线中的最高值。与Hhv相同。\r\n"
        "用法:\r\n"
        "HHV(X,N)\r\n"
        "例如:HHV(HIGH,30)表示30周期内的最高价"),  // 96
    Row(0, kReference, "HHVBARS", "220", R(HHVBARS), "最高值到当前的周期数",
        "求最近N个周期(含当前)内X的最高值到当前的周期数,最高值所在的K线为0;"
        "有多个相同的最高值时取最早的一个。N为0时从X的第一个有效值起计算;"
        "从第一个有效值起不足N根K线时不输出。\r\n"
        "用法:\r\n"
        "HHVBARS(X,N)\r\n"
        "例如:HHVBARS(HIGH,0)表示历史最高价到当前的周期数"),  // 97
    Row(0, kReference, "LLV", "220", R(LLV), "最低值",
        "求最近N个周期(含当前)内X的最低值;N为0时从X的第一个有效值起计算,"
        "不足N根时取已有K线中的最低值。\r\n"
        "用法:\r\n"
        "LLV(X,N)\r\n"
        "例如:LLV(LOW,30)表示30周期内的最低价"),  // 98
    Row(0, kReference, "LLVBARS", "22", R(LLVBARS_ALL), "最低值到当前的周期数",
        "求X从第一个有效值起到当前的最低值到当前的周期数,最低值所在的K线为0;"
        "有多个相同的最低值时取最早的一个。与LLVBARS(X,0)相同。\r\n"
        "用法:\r\n"
        "LLVBARS(X)\r\n"
        "例如:LLVBARS(LOW)表示历史最低价到当前的周期数"),  // 99
    Row(0, kReference, "REF", "220", R(REF), "向前引用",
        "引用A周期前的X值。A按就近取整,A为0或负数时取当前值(不引用未来数据);"
        "历史数据不足A周期的K线不输出。A可以随K线变化。\r\n"
        "用法:\r\n"
        "REF(X,A)\r\n"
        "例如:REF(CLOSE,1)表示上一周期的收盘价"),  // 100
    Row(0, kReference, "REFDATE", "220", R(REFDATE), "引用指定日期的数据",
        "取日期D那根K线的X值,写在各K线上。D的格式为(年-1900)*10000+月*100+日,"
        "如1011208表示2001年12月8日。"
        "D晚于数据时取倒数第二根K线的值(最后一根K线不参与日期匹配);D早于数据时不输出;"
        "没有该日期的K线时为无效值。\r\n"
        "用法:\r\n"
        "REFDATE(X,D)\r\n"
        "例如:REFDATE(CLOSE,1011208)表示2001年12月8日的收盘价"),  // 101
    Row(0, kReference, "SUM", "220", R(SUM), "求总和",
        "求最近N个周期(含当前)X的总和,无效值按0计;N为0时从第一根K线起累加,"
        "不足N根时为已有K线之和。\r\n"
        "用法:\r\n"
        "SUM(X,N)\r\n"
        "例如:SUM(VOL,0)表示从第一根K线起的累计成交量"),  // 102
    Row(0, kReference, "FILTER", "220", R(FILTER), "过滤连续信号",
        "X成立时返回1,并将其后N个周期内的信号全部置为0,即过滤掉随后N周期内重复出现的信号;"
        "其余K线为0。\r\n"
        "用法:\r\n"
        "FILTER(X,N)\r\n"
        "例如:FILTER(CLOSE>OPEN,5)表示查找阳线,5周期内再次出现的阳线不被记录"),  // 103
    Row(0, kReference, "FILTERX", "220", R(FILTERX), "反向过滤连续信号",
        "从最后一根K线向前处理:X成立时返回1,并将其前N个周期内的信号全部置为0,"
        "即一组相近的信号中只保留最后一个;其余K线为0。\r\n"
        "用法:\r\n"
        "FILTERX(X,N)\r\n"
        "例如:FILTERX(CLOSE>OPEN,5)表示5周期内连续出现的阳线只保留最后一根"),  // 104
    Row(0, kReference, "TFILTER", "2220", R(TFILTER), "交易信号过滤",
        "对开仓信号O和平仓信号C配对过滤:空仓时只接受开仓信号,持仓时只接受平仓信号,"
        "重复的同类信号被去掉。N为0时开仓和平仓信号都过滤,接受的开仓信号为2、平仓信号为1、"
        "其余为0;N为1时只过滤开仓信号(输出2或0);N为2时只过滤平仓信号(输出1或0)。"
        "N只取第一根K线的值。\r\n"
        "用法:\r\n"
        "TFILTER(O,C,N)\r\n"
        "例如:TFILTER(CROSS(C,MA(C,5)),CROSS(MA(C,5),C),0)"),  // 105
    Row(0, kReference, "CURRBARSCOUNT", "2", R(CURRBARSCOUNT), "到最后K线的周期数",
        "求当前K线到最后一根K线的周期数,最后一根K线为1。\r\n"
        "用法:\r\n"
        "CURRBARSCOUNT\r\n"
        "例如:CURRBARSCOUNT<=10表示最近10根K线"),  // 106
    Row(0, kReference, "BARSCOUNTONEDAY", "220", R(BARSCOUNTONEDAY), "当日条件成立次序",
        "对日内各K线,X成立(绝对值不小于0.0001)的K线给出它是当天第几次成立,不成立的K线为0。"
        "A为0时从当天开始处计数,A不为0时从当天结束处向前计数;A只取第一根K线的值。\r\n"
        "用法:\r\n"
        "BARSCOUNTONEDAY(X,A)\r\n"
        "例如:BARSCOUNTONEDAY(C>O,0)=1表示当天的第一根阳线"),  // 107
    Row(0, kReference, "BARSPOSONEDAY", "20", R(BARSPOSONEDAY), "日内K线位置",
        "求当前K线是当天的第几根K线。A为0时从当天第一根K线起数,第一根为1;"
        "A不为0时从当天最后一根K线起倒数,最后一根为1。A只取第一根K线的值。\r\n"
        "用法:\r\n"
        "BARSPOSONEDAY(A)\r\n"
        "例如:BARSPOSONEDAY(0)=1表示当天的第一根K线"),  // 108
    Row(0, kReference, "SUMBARS", "22", R(SUMBARS_NOTARGET), "累加到指定值的周期数",
        "只给出X而没有指定值A时,没有可以达到的累加和,不输出任何值。"
        "求累加到指定值的周期数请写出A:SUMBARS(X,A)。\r\n"
        "用法:\r\n"
        "SUMBARS(X)\r\n"
        "例如:SUMBARS(VOL)不输出;SUMBARS(VOL,100000)表示成交量累计达到100000所需的周期数"),  // 109
    Row(0, kReference, "MEMA", "220", R(MEMA), "平滑移动平均",
        "求X的N周期平滑移动平均:先以前N个有效值的简单平均为起点,之后Y=(X+(N-1)*Y')/N,"
        "Y'为上一周期的Y值。N截尾取整;起点之前不输出,K线数不足N+1根时不输出。\r\n"
        "用法:\r\n"
        "MEMA(X,N)\r\n"
        "例如:MEMA(CLOSE,12)表示收盘价的12周期平滑均线"),  // 110
    Row(0, kReference, "EXPMA", "220", R(EXPMA), "指数平滑移动平均",
        "求X的N周期指数平滑移动平均。算法:Y=(2*X+(N-1)*Y')/(N+1),Y'为上一周期的Y值,"
        "第一个有效值处Y=X;N不取整,可以随K线变化。X为无效值的K线沿用上一个平均值。\r\n"
        "用法:\r\n"
        "EXPMA(X,N)\r\n"
        "例如:EXPMA(CLOSE,12)表示收盘价的12周期指数平滑均线"),  // 111
    Row(0, kReference, "EXPMEMA", "220", R(EXPMEMA), "平滑指数移动平均",
        "求X的N周期指数移动平均,以前N个有效值的简单平均为起点,之后Y=(2*X+(N-1)*Y')/(N+1),"
        "Y'为上一周期的Y值。N截尾取整;起点之前不输出。\r\n"
        "用法:\r\n"
        "EXPMEMA(X,N)\r\n"
        "例如:EXPMEMA(CLOSE,12)表示以简单平均起算的12周期指数均线"),  // 112
    Row(0, kReference, "RANGE", "2222", R(RANGE), "介于区间(不含边界)",
        "A大于B且小于C时返回1,否则返回0;A等于B或C时也返回0。\r\n"
        "用法:\r\n"
        "RANGE(A,B,C)\r\n"
        "例如:RANGE(C,MA(C,10),MA(C,5))表示收盘价在10周期均线之上、5周期均线之下"),  // 113
    Row(2, kReference, "VOLUNIT", "2", R(VOLUNIT), "每手股数",
        "取得当前品种每手的股数:按证券代码判断,以10为一手的品种(如债券)为10,其余为100。"
        "各K线的值相同。\r\n"
        "用法:\r\n"
        "VOLUNIT\r\n"
        "例如:VOLUNIT=10表示每手为10股(张)的品种"),  // 114
    Row(2, kReference, "DATE", "2", R(DATE), "本机日期",
        "取得本机(电脑)当前的日期,格式为(年-1900)*10000+月*100+日,"
        "例如2000年1月1日为1000101;每根K线的值相同。K线自身的日期请用CURRENTDATE。\r\n"
        "用法:\r\n"
        "DATE\r\n"
        "例如:DATE>=1240101表示本机日期在2024年1月1日或以后"),  // 115
    Row(2, kReference, "PERIOD", "0", R(PERIOD), "周期类型",
        "取得当前图表的周期:0为1分钟,1为5分钟,2为15分钟,3为30分钟,4为60分钟,5为日线,"
        "6为周线,7为月线,8为多分钟,9为多日,10为季线,11为年线;分时图和分笔成交为无效值。\r\n"
        "用法:\r\n"
        "PERIOD\r\n"
        "例如:PERIOD=5表示日线"),  // 116
    Row(2, kReference, "CURTDDATE", "2", R(CURTDDATE), "最后K线日期",
        "取得最后一根K线的日期,格式为YYYYMMDD(四位年份),每根K线的值相同。\r\n"
        "用法:\r\n"
        "CURTDDATE\r\n"
        "例如:CURRENTDATE=CURTDDATE表示与最后一根K线在同一天"),  // 117
    Row(2, kReference, "TIME", "2", R(TIME), "时间",
        "取得K线的时间,格式为HHMMSS(时分秒),例如9点35分为93500。\r\n"
        "用法:\r\n"
        "TIME\r\n"
        "例如:TIME>=140000表示下午2点以后的K线"),  // 118
    Row(2, kReference, "CURRENTTIME", "2", R(TIME), "时间",
        "取得K线的时间,格式为HHMMSS(时分秒),与TIME相同;本机时间请用MACHINETIME。\r\n"
        "用法:\r\n"
        "CURRENTTIME\r\n"
        "例如:CURRENTTIME<100000表示上午10点以前的K线"),  // 119
    Row(2, kReference, "YEAR", "2", R(YEAR), "年份",
        "取得K线日期的年份(四位),例如2024。\r\n"
        "用法:\r\n"
        "YEAR\r\n"
        "例如:YEAR=2024表示2024年的K线"),  // 120
    Row(2, kReference, "MONTH", "2", R(MONTH), "月份",
        "取得K线日期的月份,取值1到12。\r\n用法:\r\nMONTH\r\n例如:MONTH=12表示12月的K线"),  // 121
    Row(2, kReference, "WEEKDAY", "2", R(WEEKDAY), "星期",
        "取得K线日期是星期几:0为星期日,1到6为星期一到星期六。"
        "任何有效的公历日期都按精确的公历计算。\r\n"
        "用法:\r\n"
        "WEEKDAY\r\n"
        "例如:WEEKDAY=5表示星期五的K线"),  // 122
    Row(2, kReference, "DAY", "2", R(DAY), "日",
        "取得K线日期是当月的第几日,取值1到31。\r\n"
        "用法:\r\n"
        "DAY\r\n"
        "例如:DAY<=5表示每月前5天的K线"),  // 123
    Row(2, kReference, "HOUR", "2", R(HOUR), "小时",
        "取得K线时间的小时,取值0到23。\r\n"
        "用法:\r\n"
        "HOUR\r\n"
        "例如:HOUR=14表示下午2点到3点之间的K线"),  // 124
    Row(2, kReference, "MINUTE", "2", R(MINUTE), "分钟",
        "取得K线时间的分钟,取值0到59。\r\n"
        "用法:\r\n"
        "MINUTE\r\n"
        "例如:HOUR=9 AND MINUTE=35表示9点35分的K线"),  // 125
    Row(2, kReference, "TOPRANGE", "20", R(TOPRANGE), "当前值为近多少周期的最高",
        "求X的当前值是近多少周期内的最高值:从前一根K线向前数,"
        "连续不高于当前值的K线根数(相等也计入)。第一根K线和X为无效值的K线不输出。\r\n"
        "用法:\r\n"
        "TOPRANGE(X)\r\n"
        "例如:TOPRANGE(HIGH)>=20表示当前最高价不低于之前20根K线的最高价"),  // 126
    Row(2, kReference, "LOWRANGE", "20", R(LOWRANGE), "当前值为近多少周期的最低",
        "求X的当前值是近多少周期内的最低值:从前一根K线向前数,"
        "连续不低于当前值的K线根数(相等也计入)。第一根K线和X为无效值的K线不输出。\r\n"
        "用法:\r\n"
        "LOWRANGE(X)\r\n"
        "例如:LOWRANGE(LOW)>=20表示当前最低价不高于之前20根K线的最低价"),  // 127
    Row(2, kReference, "FINDHIGH", "20000", R(FINDHIGH), "区间第T高值",
        "在从N周期前开始向前的M个周期内(即当前K线往前第N根到第N+M-1根,N为0时包含当前K线),"
        "求X的第T个最大值。N、M、T只取最后一根K线的值,要求N>=0、T>=1且M>=T,否则不输出;"
        "区间内不足T个数据时为无效值;第一根K线不输出。\r\n"
        "用法:\r\n"
        "FINDHIGH(X,N,M,T)\r\n"
        "例如:FINDHIGH(HIGH,0,30,1)表示30周期内的最高价;FINDHIGH(HIGH,2,10,2)"
        "表示2周期前开始的10个周期内第2高的最高价"),  // 128
    Row(2, kReference, "FINDHIGHBARS", "20000", R(FINDHIGHBARS), "区间第T高值到当前的周期数",
        "在从N周期前开始向前的M个周期内(即当前K线往前第N根到第N+M-1根,N为0时包含当前K线),"
        "求X的第T个最大值到当前的周期数。N、M、T只取最后一根K线的值,要求N>=0、T>=1且M>=T,"
        "否则不输出;区间内不足T个数据时为无效值;第一根K线不输出。\r\n"
        "用法:\r\n"
        "FINDHIGHBARS(X,N,M,T)\r\n"
        "例如:FINDHIGHBARS(HIGH,0,30,1)表示30周期内最高价到当前的周期数"),  // 129
    Row(2, kReference, "FINDLOW", "20000", R(FINDLOW), "区间第T低值",
        "在从N周期前开始向前的M个周期内(即当前K线往前第N根到第N+M-1根,N为0时包含当前K线),"
        "求X的第T个最小值。N、M、T只取最后一根K线的值,要求N>=0、T>=1且M>=T,否则不输出;"
        "区间内不足T个数据时为无效值;第一根K线不输出。\r\n"
        "用法:\r\n"
        "FINDLOW(X,N,M,T)\r\n"
        "例如:FINDLOW(LOW,0,30,1)表示30周期内的最低价;FINDLOW(LOW,2,10,2)"
        "表示2周期前开始的10个周期内第2低的最低价"),  // 130
    Row(2, kReference, "FINDLOWBARS", "20000", R(FINDLOWBARS), "区间第T低值到当前的周期数",
        "在从N周期前开始向前的M个周期内(即当前K线往前第N根到第N+M-1根,N为0时包含当前K线),"
        "求X的第T个最小值到当前的周期数。N、M、T只取最后一根K线的值,要求N>=0、T>=1且M>=T,"
        "否则不输出;区间内不足T个数据时为无效值;第一根K线不输出。\r\n"
        "用法:\r\n"
        "FINDLOWBARS(X,N,M,T)\r\n"
        "例如:FINDLOWBARS(LOW,0,30,1)表示30周期内最低价到当前的周期数"),  // 131
    // kTime: 时间函数
    Row(2, kTime, "TIME2", "2", R(TIME2), "时间(时分秒)",
        "取得K线的时间,格式为HHMMSS(时分秒),例如9点30分15秒为93015;算法与TIME相同。\r\n"
        "用法:\r\n"
        "TIME2\r\n"
        "例如:TIME2>=93000表示9点30分以后的K线"),  // 132
    Row(2, kTime, "WEEKOFYEAR", "2", R(WEEKOFYEAR), "年内周序号",
        "取得K线日期在当年的第几周,每周从星期日开始:当年第一个星期日之前的日子为第0周,"
        "1月1日为星期日时该周为第1周,取值0到53。任何有效的公历日期都按精确的公历计算。\r\n"
        "用法:\r\n"
        "WEEKOFYEAR\r\n"
        "例如:WEEKOFYEAR=1表示当年第1周的K线"),  // 133
    Row(2, kTime, "DAYSTOTODAY", "2", R(DAYSTOTODAY), "距最后K线日期的天数",
        "求每根K线的日期与最后一根K线的日期相差的自然日天数,最后一根K线为0。"
        "任何有效的公历日期都按精确的公历计算。\r\n"
        "用法:\r\n"
        "DAYSTOTODAY\r\n"
        "例如:DAYSTOTODAY<=30表示最近30天内的K线"),  // 134
    Row(2, kTime, "TOTALFZNUM", "2", R(TOTALFZNUM), "每日交易分钟数",
        "返回每个交易日的交易分钟数,固定为240。\r\n"
        "用法:\r\n"
        "TOTALFZNUM\r\n"
        "例如:FROMOPEN/TOTALFZNUM表示当日交易时间已过去的比例"),  // 135
    Row(2, kTime, "DATETODAY", "20", R(DATETODAY), "日期转天数",
        "求日期D距1990年12月19日的天数,任何有效的公历日期都按精确的公历计算。"
        "D的格式为(年-1900)*10000+月*100+日,只取最后一根K线的值;结果写在各K线上。\r\n"
        "用法:\r\n"
        "DATETODAY(D)\r\n"
        "例如:DATETODAY(910101)等于13"),  // 136
    Row(2, kTime, "DAYTODATE", "20", R(DAYTODATE), "天数转日期",
        "求1990年12月19日之后第N天的日期,结果格式为(年-1900)*10000+月*100+日,"
        "按精确的公历(含闰年)计算。N只取最后一根K线的值;结果写在各K线上。\r\n"
        "用法:\r\n"
        "DAYTODATE(N)\r\n"
        "例如:DAYTODATE(13)等于910101"),  // 137
    Row(2, kTime, "TIMETOSEC", "20", R(TIMETOSEC), "时间转秒数",
        "把时间T(HHMMSS格式)换算为从0点起的秒数。T超过235959、分或秒超过59、"
        "或T不大于60时不输出。T只取最后一根K线的值;结果写在各K线上。\r\n"
        "用法:\r\n"
        "TIMETOSEC(T)\r\n"
        "例如:TIMETOSEC(93000)等于34200"),  // 138
    Row(2, kTime, "SECTOTIME", "20", R(SECTOTIME), "秒数转时间",
        "把从0点起的秒数S换算为时间,格式为HHMMSS;S须在0到86399之间,否则不输出。"
        "S只取最后一根K线的值;结果写在各K线上。\r\n"
        "用法:\r\n"
        "SECTOTIME(S)\r\n"
        "例如:SECTOTIME(34200)等于93000"),  // 139
    Row(2, kTime, "MACHINEDATE", "2", R(DATE), "本机日期",
        "取得本机(电脑)当前的日期,格式为(年-1900)*10000+月*100+日,与DATE相同;"
        "每根K线的值相同。\r\n"
        "用法:\r\n"
        "MACHINEDATE\r\n"
        "例如:MACHINEDATE=1240101表示今天是2024年1月1日"),  // 140
    Row(2, kTime, "MACHINETIME", "2", R(MACHINETIME), "本机时间",
        "取得本机(电脑)当前的时间,格式为HHMMSS,例如11点01分15秒为110115;每根K线的值相同。\r\n"
        "用法:\r\n"
        "MACHINETIME\r\n"
        "例如:MACHINETIME>150000表示本机时间已过下午3点"),  // 141
    Row(2, kTime, "MACHINEWEEK", "2", R(MACHINEWEEK), "本机星期",
        "取得本机(电脑)当前是星期几:0为星期日,1到6为星期一到星期六;每根K线的值相同。\r\n"
        "用法:\r\n"
        "MACHINEWEEK\r\n"
        "例如:MACHINEWEEK=1表示今天是星期一"),  // 142
    Row(2, kTime, "DATEDIFFDAY", "20", R(DATEDIFFDAY), "距今天数",
        "求日期D到本机当前日期的天数,D的格式为YYYYMMDD,早于今天时为正数。"
        "任何有效的公历日期都按精确的公历计算。D只取最后一根K线的值;结果写在各K线上。\r\n"
        "用法:\r\n"
        "DATEDIFFDAY(D)\r\n"
        "例如:DATEDIFFDAY(20240101)表示2024年1月1日到今天的天数"),  // 143
    // kReference: 引用函数
    Row(2, kReference, "FROMOPEN", "2", R(FROMOPEN), "开盘以来分钟数",
        "取得当日开盘到当前时刻的分钟数,数值由主程序提供,每根K线的值相同。\r\n"
        "用法:\r\n"
        "FROMOPEN\r\n"
        "例如:FROMOPEN<30表示开盘不到30分钟"),  // 144
    Row(2, kReference, "DATATYPE", "0", R(DATATYPE), "数据类型",
        "取得当前图表的数据类型:-1为分时图,0为分笔成交,1为1分钟,2为5分钟,3为15分钟,"
        "4为30分钟,5为60分钟,6为日线,7为周线,8为月线,9为年线,10为多日,11为多分钟;"
        "季线为无效值。\r\n"
        "用法:\r\n"
        "DATATYPE\r\n"
        "例如:DATATYPE=6表示日线"),  // 145
    Row(2, kReference, "STKTYPE", "0", R(STKTYPE), "品种类型",
        "取得当前品种的类型:0为指数(含板块指数),1为A股,2为B股,3为基金,4为其他品种。"
        "每根K线的值相同。\r\n"
        "用法:\r\n"
        "STKTYPE\r\n"
        "例如:STKTYPE=1表示A股"),  // 146
    Row(0, kReference, "REVERSE", "22", R(REVERSE), "相反数",
        "求X的相反数-X。\r\n"
        "用法:\r\n"
        "REVERSE(X)\r\n"
        "例如:REVERSE(CLOSE-OPEN)表示开盘价减收盘价"),  // 147
    Row(2, kReference, "MINDIFF", "2", R(MINDIFF), "最小变动价位",
        "取得当前品种的最小价格变动单位,数据由主程序提供。\r\n"
        "用法:\r\n"
        "MINDIFF\r\n"
        "例如:C+MINDIFF表示比收盘价高一个价位"),  // 148
    Row(2, kReference, "ZTPRICE", "220", R(ZTPRICE), "涨停价",
        "按基准价X和涨停幅度R计算涨停价X*(1+R),不按最小变动价位取整。R只取第一根K线的值。\r\n"
        "用法:\r\n"
        "ZTPRICE(X,R)\r\n"
        "例如:ZTPRICE(REF(CLOSE,1),0.1)表示按上一周期收盘价和百分之十幅度计算的涨停价"),  // 149
    Row(2, kReference, "DTPRICE", "220", R(DTPRICE), "跌停价",
        "按基准价X和跌停幅度R计算跌停价X*(1-R),不按最小变动价位取整。R只取第一根K线的值。\r\n"
        "用法:\r\n"
        "DTPRICE(X,R)\r\n"
        "例如:DTPRICE(REF(CLOSE,1),0.1)表示按上一周期收盘价和百分之十幅度计算的跌停价"),  // 150
    // kBlockText: 板块字符函数
    Row(0, kBlockText, "CODE", "1", R(CODE), "品种代码",
        "取得当前品种的代码(字符串)。\r\n"
        "用法:\r\n"
        "CODE\r\n"
        "例如:CODE为'600000'时表示当前品种代码为600000"),  // 151
    Row(0, kBlockText, "STKNAME", "1", R(STKNAME), "品种名称",
        "取得当前品种的名称(字符串),由主程序提供。\r\n"
        "用法:\r\n"
        "STKNAME\r\n"
        "例如:DRAWTEXT(ISLASTBAR,C,STKNAME)表示在最后一根K线上标出品种名称"),  // 152
    Row(0, kBlockText, "HYBLOCK", "1", R(HYBLOCK), "所属行业板块",
        "取得当前品种所属行业板块的名称(字符串),由主程序提供。\r\n"
        "用法:\r\n"
        "HYBLOCK\r\n"
        "例如:EXPLAIN(ISLASTBAR,HYBLOCK)表示在说明中显示所属行业"),  // 153
    Row(0, kBlockText, "DYBLOCK", "1", R(DYBLOCK), "所属地域板块",
        "取得当前品种所属地域板块的名称(字符串),由主程序提供。\r\n"
        "用法:\r\n"
        "DYBLOCK\r\n"
        "例如:EXPLAIN(ISLASTBAR,DYBLOCK)表示在说明中显示所属地域"),  // 154
    Row(0, kBlockText, "GNBLOCK", "1", R(GNBLOCK), "所属概念板块",
        "取得当前品种所属的全部概念板块名称(字符串),多个名称之间以一个空格分隔,"
        "最长255字节。\r\n"
        "用法:\r\n"
        "GNBLOCK\r\n"
        "例如:EXPLAIN(ISLASTBAR,GNBLOCK)表示在说明中显示所属概念"),  // 155
    Row(0, kBlockText, "ZDBLOCK", "1", R(ZDBLOCK), "所属自定义板块",
        "取得当前品种所属的全部自定义板块名称(字符串),多个名称之间以一个空格分隔,"
        "最长255字节。\r\n"
        "用法:\r\n"
        "ZDBLOCK\r\n"
        "例如:EXPLAIN(ISLASTBAR,ZDBLOCK)表示在说明中显示所属自定义板块"),  // 156
    Row(0, kBlockText, "ZHBLOCK", "1", R(ZHBLOCK), "所属组合板块",
        "取得当前品种所属的全部组合板块名称(字符串),多个名称之间以一个空格分隔,"
        "最长255字节。\r\n"
        "用法:\r\n"
        "ZHBLOCK\r\n"
        "例如:EXPLAIN(ISLASTBAR,ZHBLOCK)表示在说明中显示所属组合板块"),  // 157
    Row(2, kBlockText, "GNBLOCKNUM", "2", R(GNBLOCKNUM), "所属概念板块个数",
        "取得当前品种所属概念板块的个数,由主程序提供。\r\n"
        "用法:\r\n"
        "GNBLOCKNUM\r\n"
        "例如:GNBLOCKNUM>=3表示至少属于3个概念板块"),  // 158
    Row(2, kBlockText, "ZDBLOCKNUM", "2", R(ZDBLOCKNUM), "所属自定义板块个数",
        "取得当前品种所属自定义板块的个数,由主程序提供。\r\n"
        "用法:\r\n"
        "ZDBLOCKNUM\r\n"
        "例如:ZDBLOCKNUM>0表示已加入自定义板块"),  // 159
    Row(2, kBlockText, "ZHBLOCKNUM", "2", R(ZHBLOCKNUM), "所属组合板块个数",
        "取得当前品种所属组合板块的个数,由主程序提供。\r\n"
        "用法:\r\n"
        "ZHBLOCKNUM\r\n"
        "例如:ZHBLOCKNUM>0表示属于某个组合板块"),  // 160
    Row(0, kBlockText, "HYZSCODE", "2", R(HYZSCODE), "所属行业指数代码",
        "取得当前品种所属行业板块指数的代码(字符串),由主程序提供。\r\n"
        "用法:\r\n"
        "HYZSCODE\r\n"
        "例如:EXPLAIN(ISLASTBAR,HYZSCODE)表示在说明中显示行业指数代码"),  // 161
    Row(0, kBlockText, "NAMELIKE", "21", R(NAMELIKE), "名称包含",
        "当前品种的名称中任意位置含有字符串S时返回1,否则返回0;S为空时返回1。\r\n"
        "用法:\r\n"
        "NAMELIKE(S)\r\n"
        "例如:NAMELIKE('ST')表示名称中含有ST"),  // 162
    Row(0, kBlockText, "CODELIKE", "21", R(CODELIKE), "代码包含",
        "当前品种的代码中任意位置含有字符串S时返回1,否则返回0;S为空时返回1。\r\n"
        "用法:\r\n"
        "CODELIKE(S)\r\n"
        "例如:CODELIKE('600')表示代码中含有600"),  // 163
    Row(2, kBlockText, "HYSYL", "2", R(HYSYL), "行业市盈率",
        "取得当前品种所属行业指数的市盈率(最新价除以每股收益),数据不可用时为0。"
        "注意:调用后,本次计算中随后向主程序请求的数据将以该行业指数为对象。\r\n"
        "用法:\r\n"
        "HYSYL\r\n"
        "例如:HYSYL>0 AND HYSYL<20表示行业市盈率低于20"),  // 164
    Row(2, kBlockText, "HYSJL", "2", R(HYSJL), "行业市净率",
        "取得当前品种所属行业指数的市净率,由主程序提供的数据计算,数据不可用时为0。"
        "注意:调用后,本次计算中随后向主程序请求的数据将以该行业指数为对象。\r\n"
        "用法:\r\n"
        "HYSJL\r\n"
        "例如:HYSJL>0表示行业市净率可用"),  // 165
    Row(0, kBlockText, "NAMEINCLUDE", "21", R(NAMEINCLUDE), "名称包含",
        "当前品种的名称中任意位置含有字符串S时返回1,否则返回0;S为空时返回1。"
        "与NAMELIKE相同。\r\n"
        "用法:\r\n"
        "NAMEINCLUDE(S)\r\n"
        "例如:NAMEINCLUDE('银行')表示名称中含有银行"),  // 166
    Row(0, kBlockText, "VAR2STR", "122", R(VAR2STR), "数值转字符串",
        "把X在最后一根K线上的值按N位小数转换为字符串。\r\n"
        "用法:\r\n"
        "VAR2STR(X,N)\r\n"
        "例如:VAR2STR(CLOSE,2)表示最新收盘价保留2位小数的字符串"),  // 167
    Row(0, kBlockText, "STR2CON", "21", R(STR2CON), "字符串转数值",
        "把字符串S开头的整数部分转换为数值,小数部分被舍去;S不以数字开头时为0。\r\n"
        "用法:\r\n"
        "STR2CON(S)\r\n"
        "例如:STR2CON('2365.02')等于2365"),  // 168
    Row(0, kBlockText, "STRSPACE", "11", R(STRSPACE), "字符串加空格",
        "在字符串S的后面加上一个空格。\r\n"
        "用法:\r\n"
        "STRSPACE(S)\r\n"
        "例如:VARCAT(STRSPACE(CODE),STKNAME)表示代码和名称之间以空格分隔"),  // 169
    Row(0, kBlockText, "VARCAT", "111", R(VARCAT), "字符串连接",
        "把字符串A和B连接成一个字符串,结果最长255字节。\r\n"
        "用法:\r\n"
        "VARCAT(A,B)\r\n"
        "例如:VARCAT(CODE,STKNAME)表示代码后接名称"),  // 170
    Row(0, kBlockText, "STRCMP", "211", R(STRCMP), "字符串比较",
        "字符串A与B完全相同(区分大小写)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "STRCMP(A,B)\r\n"
        "例如:STRCMP(CODE,'600000')表示当前品种为600000"),  // 171
    Row(0, kBlockText, "FINDSTR", "211", R(FINDSTR), "查找字符串",
        "字符串A中含有字符串B时返回1,否则返回0;B为空时返回1。\r\n"
        "用法:\r\n"
        "FINDSTR(A,B)\r\n"
        "例如:FINDSTR(STKNAME,'科技')表示名称中含有科技"),  // 172
    // kLogic: 逻辑函数
    Row(0, kLogic, "CROSS", "222", R(CROSS), "上穿",
        "A从下方向上穿过B时返回1,否则返回0:本周期A高于B且上一周期A低于B,"
        "两者相差都须不小于0.000001,仅仅接触或相等不算穿越。\r\n"
        "用法:\r\n"
        "CROSS(A,B)\r\n"
        "例如:CROSS(MA(CLOSE,5),MA(CLOSE,10))表示5周期均线上穿10周期均线"),  // 173
    Row(0, kLogic, "LONGCROSS", "2220", R(LONGCROSS), "维持后上穿",
        "A在此前至少N个周期内一直低于B,本周期A上穿B(不低于B)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "LONGCROSS(A,B,N)\r\n"
        "例如:LONGCROSS(MA(CLOSE,5),MA(CLOSE,10),5)"
        "表示5周期均线在10周期均线之下维持5周期后上穿"),  // 174
    Row(0, kLogic, "UPNDAY", "220", R(UPNDAY), "连涨",
        "X连续M个周期上涨(每个周期都大于前一周期)时返回1,否则返回0;上涨持续时一直为1。\r\n"
        "用法:\r\n"
        "UPNDAY(X,M)\r\n"
        "例如:UPNDAY(CLOSE,3)表示收盘价连续3周期上涨"),  // 175
    Row(0, kLogic, "DOWNNDAY", "220", R(DOWNNDAY), "连跌",
        "X连续M个周期下跌(每个周期都小于前一周期)时返回1,否则返回0;下跌持续时一直为1。\r\n"
        "用法:\r\n"
        "DOWNNDAY(X,M)\r\n"
        "例如:DOWNNDAY(CLOSE,3)表示收盘价连续3周期下跌"),  // 176
    Row(0, kLogic, "NDAY", "2220", R(NDAY), "连大",
        "X连续N个周期都大于Y时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "NDAY(X,Y,N)\r\n"
        "例如:NDAY(CLOSE,OPEN,3)表示连续3根阳线"),  // 177
    Row(0, kLogic, "EXIST", "220", R(EXIST), "存在",
        "当前K线之前的N个周期内(不含当前K线)X曾经成立(非0的有效值)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "EXIST(X,N)\r\n"
        "例如:EXIST(CROSS(C,MA(C,20)),10)表示前10个周期内收盘价曾上穿20周期均线"),  // 178
    Row(0, kLogic, "EXISTR", "2200", R(EXISTR), "区间存在",
        "从A周期前到B周期前的区间内X曾经成立(非0的有效值)时返回1,否则返回0;"
        "A、B只取最后一根K线的值。\r\n"
        "用法:\r\n"
        "EXISTR(X,A,B)\r\n"
        "例如:EXISTR(CLOSE>OPEN,10,5)表示10周期前到5周期前之间出现过阳线"),  // 179
    Row(0, kLogic, "EVERY", "220", R(EVERY), "一直存在",
        "当前K线之前的N个周期内(不含当前K线)X一直成立(非0的有效值)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "EVERY(X,N)\r\n"
        "例如:EVERY(CLOSE>MA(CLOSE,20),10)表示前10个周期收盘价都在20周期均线之上"),  // 180
    Row(0, kLogic, "LAST", "2200", R(LAST), "持续存在",
        "从A周期前到B周期前X一直成立(非0的有效值)时返回1,否则返回0;"
        "A为0时表示从第一根K线起。A与B谁大都可以。\r\n"
        "用法:\r\n"
        "LAST(X,A,B)\r\n"
        "例如:LAST(CLOSE>OPEN,10,5)表示10周期前到5周期前一直收阳"),  // 181
    Row(0, kLogic, "INBLOCK", "21", R(INBLOCK), "属于板块",
        "当前品种属于市场板块T时返回1,否则返回0;板块名称不区分英文大小写,如'上海A股'、"
        "'中小企业板'、'创业板'、'指数'、'板块指数'。\r\n"
        "用法:\r\n"
        "INBLOCK(T)\r\n"
        "例如:INBLOCK('创业板')表示当前品种为创业板品种"),  // 182
    Row(0, kLogic, "IF", "2222", R(IF), "条件选择",
        "X不为0时返回A,X为0时返回B;X为无效值时不输出。\r\n"
        "用法:\r\n"
        "IF(X,A,B)\r\n"
        "例如:IF(CLOSE>OPEN,HIGH,LOW)表示阳线取最高价,否则取最低价"),  // 183
    Row(0, kLogic, "NOT", "22", R(NOT), "取反",
        "X为0(绝对值小于0.000001)时返回1,否则返回0;X为无效值时不输出。\r\n"
        "用法:\r\n"
        "NOT(X)\r\n"
        "例如:NOT(ISUP)表示不是阳线"),  // 184
    // kArithmetic: 算术函数
    Row(0, kArithmetic, "IFF", "2222", R(IF), "条件选择",
        "X不为0时返回A,X为0时返回B;X为无效值时不输出。与IF相同。\r\n"
        "用法:\r\n"
        "IFF(X,A,B)\r\n"
        "例如:IFF(CLOSE>OPEN,HIGH,LOW)表示阳线取最高价,否则取最低价"),  // 185
    Row(0, kArithmetic, "IFN", "2222", R(IFN), "条件反向选择",
        "X不为0时返回B,X为0时返回A;X为无效值时不输出。\r\n"
        "用法:\r\n"
        "IFN(X,A,B)\r\n"
        "例如:IFN(CLOSE>OPEN,HIGH,LOW)表示阳线取最低价,否则取最高价"),  // 186
    // kMath: 数学函数
    Row(0, kMath, "CEILING", "22", R(CEILING), "向上取整",
        "求不小于X的最小整数。\r\n"
        "用法:\r\n"
        "CEILING(X)\r\n"
        "例如:CEILING(-3.5)等于-3,CEILING(3.2)等于4"),  // 187
    Row(0, kMath, "FLOOR", "22", R(FLOOR), "向下取整",
        "求不大于X的最大整数。\r\n"
        "用法:\r\n"
        "FLOOR(X)\r\n"
        "例如:FLOOR(-3.5)等于-4,FLOOR(3.7)等于3"),  // 188
    Row(0, kMath, "INTPART", "22", R(INTPART), "取整",
        "求X的整数部分,向0方向取整。\r\n"
        "用法:\r\n"
        "INTPART(X)\r\n"
        "例如:INTPART(-3.5)等于-3,INTPART(3.7)等于3"),  // 189
    Row(0, kMath, "BETWEEN", "2222", R(BETWEEN), "介于区间(含边界)",
        "A处于B和C之间(包含B和C,B、C不分大小)时返回1,否则返回0。\r\n"
        "用法:\r\n"
        "BETWEEN(A,B,C)\r\n"
        "例如:BETWEEN(CLOSE,MA(CLOSE,10),MA(CLOSE,5))表示收盘价处于两条均线之间"),  // 190
    Row(0, kMath, "SGN", "22", R(SGN), "符号",
        "X大于0时返回1,小于0时返回-1,等于0时返回0。\r\n"
        "用法:\r\n"
        "SGN(X)\r\n"
        "例如:SGN(CLOSE-OPEN)表示阳线为1、阴线为-1、平盘为0"),  // 191
    Row(0, kMath, "MAX6", "2222222", R(MAX6), "六数最大值",
        "求A、B、C、D、E、F六个数中的最大值。\r\n"
        "用法:\r\n"
        "MAX6(A,B,C,D,E,F)\r\n"
        "例如:MAX6(MA(C,5),MA(C,10),MA(C,20),MA(C,30),MA(C,60),MA(C,120))"
        "表示六条均线中的最高者"),  // 192
    Row(0, kMath, "MIN6", "2222222", R(MIN6), "六数最小值",
        "求A、B、C、D、E、F六个数中的最小值。\r\n"
        "用法:\r\n"
        "MIN6(A,B,C,D,E,F)\r\n"
        "例如:MIN6(MA(C,5),MA(C,10),MA(C,20),MA(C,30),MA(C,60),MA(C,120))"
        "表示六条均线中的最低者"),  // 193
    Row(0, kMath, "FRACPART", "22", R(FRACPART), "小数部分",
        "求X的小数部分,即X减去其向0取整的整数部分,与X同号。\r\n"
        "用法:\r\n"
        "FRACPART(X)\r\n"
        "例如:FRACPART(-3.5)等于-0.5,FRACPART(3.7)约等于0.7"),  // 194
    Row(0, kMath, "ROUND", "22", R(ROUND), "四舍五入",
        "求X四舍五入到整数的值,恰为0.5时向远离0的方向进位。\r\n"
        "用法:\r\n"
        "ROUND(X)\r\n"
        "例如:ROUND(2.5)等于3,ROUND(-2.5)等于-3"),  // 195
    Row(0, kMath, "ROUND2", "200", R(ROUND2), "保留小数位",
        "把X四舍五入保留N位小数,N最大为2(大于2时按2处理);N为负数时取整到十位、百位等。"
        "N只取第一根K线的值。\r\n"
        "用法:\r\n"
        "ROUND2(X,N)\r\n"
        "例如:ROUND2(2.345,2)等于2.35,ROUND2(125,-1)等于130"),  // 196
    Row(0, kMath, "SIGN", "22", R(SIGN), "符号",
        "X为0(绝对值小于0.000001)时返回0,小于0时返回-1,否则返回1。\r\n"
        "用法:\r\n"
        "SIGN(X)\r\n"
        "例如:SIGN(CLOSE-OPEN)表示阳线为1、阴线为-1、平盘为0"),  // 197
    Row(0, kMath, "RAND", "20", R(RAND), "随机数",
        "返回1到N之间的随机整数,每根K线各取一次。N只取最后一根K线的值并截尾取整;"
        "N为负数时与其绝对值相同,N大于32768时最大值仍为32768。\r\n"
        "用法:\r\n"
        "RAND(N)\r\n"
        "例如:RAND(6)表示1到6之间的随机整数"),  // 198
    // kStatistics: 统计函数
    Row(0, kStatistics, "AVEDEV", "220", R(AVEDEV), "平均绝对偏差",
        "求X在N个周期内的平均绝对偏差,即各值与其平均值之差的绝对值的平均。\r\n"
        "用法:\r\n"
        "AVEDEV(X,N)\r\n"
        "例如:AVEDEV(CLOSE,20)表示收盘价20周期的平均绝对偏差"),  // 199
    Row(0, kStatistics, "STD", "220", R(STD), "估算标准差",
        "求X在N个周期内的估算标准差(样本标准差,除以N-1)。\r\n"
        "用法:\r\n"
        "STD(X,N)\r\n"
        "例如:MA(CLOSE,20)+2*STD(CLOSE,20)表示布林线上轨"),  // 200
    Row(0, kStatistics, "STDP", "220", R(STDP), "总体标准差",
        "求X在N个周期内的总体标准差(除以N)。\r\n"
        "用法:\r\n"
        "STDP(X,N)\r\n"
        "例如:STDP(CLOSE,20)表示收盘价20周期的总体标准差"),  // 201
    Row(0, kStatistics, "DEVSQ", "220", R(DEVSQ), "偏差平方和",
        "求X在N个周期内各值与其平均值之差的平方和。\r\n"
        "用法:\r\n"
        "DEVSQ(X,N)\r\n"
        "例如:DEVSQ(CLOSE,10)表示收盘价10周期的偏差平方和"),  // 202
    Row(0, kStatistics, "FORCAST", "220", R(FORCAST), "线性回归预测值",
        "求X在N个周期内的线性回归预测值:对最近N个周期(含当前)的X作最小二乘直线拟合,"
        "取该直线在当前K线处的值。\r\n"
        "用法:\r\n"
        "FORCAST(X,N)\r\n"
        "例如:FORCAST(CLOSE,10)表示以最近10周期收盘价作线性回归得到的当前值"),  // 203
    Row(0, kStatistics, "SLOPE", "220", R(SLOPE), "线性回归斜率",
        "求X在N个周期内的线性回归斜率:对最近N个周期(含当前)的X作最小二乘直线拟合,取其斜率,"
        "即每周期的平均变化量。N小于2时不输出。\r\n"
        "用法:\r\n"
        "SLOPE(X,N)\r\n"
        "例如:SLOPE(CLOSE,20)>0表示20周期收盘价的回归趋势向上"),  // 204
    Row(0, kStatistics, "VAR", "220", R(VAR), "估算样本方差",
        "求X在N个周期内的估算样本方差(偏差平方和除以N-1)。\r\n"
        "用法:\r\n"
        "VAR(X,N)\r\n"
        "例如:VAR(CLOSE,20)表示收盘价20周期的样本方差"),  // 205
    Row(0, kStatistics, "VARP", "220", R(VARP), "总体样本方差",
        "求X在N个周期内的总体样本方差(偏差平方和除以N)。\r\n"
        "用法:\r\n"
        "VARP(X,N)\r\n"
        "例如:VARP(CLOSE,20)表示收盘价20周期的总体方差"),  // 206
    Row(0, kStatistics, "COVAR", "2000", R(COVAR), "协方差",
        "求X与Y在N个周期内的协方差(总体协方差,除以N)。\r\n"
        "用法:\r\n"
        "COVAR(X,Y,N)\r\n"
        "例如:COVAR(CLOSE,INDEXC,10)表示收盘价与大盘指数10周期的协方差"),  // 207
    Row(0, kStatistics, "RELATE", "2000", R(RELATE), "相关系数",
        "求X与Y在N个周期内的相关系数,取值在-1到1之间。\r\n"
        "用法:\r\n"
        "RELATE(X,Y,N)\r\n"
        "例如:RELATE(CLOSE,INDEXC,10)表示收盘价与大盘指数10周期的相关系数"),  // 208
    Row(0, kStatistics, "BLOCKSETNUM", "21", R(BLOCKSETNUM), "板块成员个数",
        "取得板块T中的品种个数,由主程序提供;每根K线的值相同。\r\n"
        "用法:\r\n"
        "BLOCKSETNUM(T)\r\n"
        "例如:BLOCKSETNUM('上海A股')表示上海A股板块的品种个数"),  // 209
    Row(2, kStatistics, "SYSPARAM", "00", R(SYSPARAM), "系统参数",
        "取得主图中第一根可见K线的位置,由主程序提供;参数N不影响结果。\r\n"
        "用法:\r\n"
        "SYSPARAM(N)\r\n"
        "例如:SYSPARAM(0)表示主图第一根可见K线的位置"),  // 210
    Row(0, kStatistics, "RPS", "22", R(RPS), "相对强度",
        "取得当前品种相对强度表中第N列的值,N只取第一根K线的值并就近取整;"
        "数据由主程序提供,按日期对应到K线,同一天只有最后一根K线取得数值。\r\n"
        "用法:\r\n"
        "RPS(N)\r\n"
        "例如:RPS(1)表示相对强度表第1列的值"),  // 211
    Row(0, kStatistics, "RPSMA", "22", R(RPSMA), "相对强度平均",
        "取得当前品种按参数N平滑的相对强度值;数据由主程序提供,按日期对应到K线,"
        "同一天只有最后一根K线取得数值。\r\n"
        "用法:\r\n"
        "RPSMA(N)\r\n"
        "例如:RPSMA(10)表示参数为10的相对强度平均"),  // 212
    Row(0, kStatistics, "SKNUM", "222", R(SKNUM), "市场广度统计",
        "取得市场广度、深度统计表中第A组第B项的数量,A、B只取第一根K线的值并就近取整;"
        "A只能为0或2,其他值不输出。数据由主程序提供,按日期对应到K线,"
        "同一天只有最后一根K线取得数值。\r\n"
        "用法:\r\n"
        "SKNUM(A,B)\r\n"
        "例如:SKNUM(0,1)表示第0组第1项的数量"),  // 213
    // kIndex: 指数函数
    Row(2, kIndex, "COST", "22", R(COST), "成本分布价格",
        "求成本分布中有N(百分比)的筹码成本低于的价格,"
        "即从低价向高价累计筹码达到N时对应的价格;各周期按换手率衰减原有筹码。"
        "N只取最后一根K线的值,须大于0且不超过100,否则不输出。"
        "需要主程序提供流通股本数据,没有股本数据时不输出。\r\n"
        "用法:\r\n"
        "COST(N)\r\n"
        "例如:COST(10)表示百分之十的筹码成本低于该价格"),  // 214
    Row(0, kIndex, "PEAK", "2000", R(PEAK), "波峰值",
        "求之字转向ZIG(K,N)的前M个波峰的值。K为0取开盘价、1取最高价、2取最低价、3取收盘价,"
        "其他值则以K本身作为数据;N为转向幅度(百分比)。K、N、M只取最后一根K线的值并截尾取整;"
        "已知的波峰不足M个的K线保留之字转向的值。\r\n"
        "用法:\r\n"
        "PEAK(K,N,M)\r\n"
        "例如:PEAK(1,10,2)表示按最高价、转向幅度百分之十的之字转向的前2个波峰的值"),  // 215
    Row(0, kIndex, "PEAKBARS", "2000", R(PEAKBARS), "波峰到当前的周期数",
        "按之字转向ZIG(K,N)求前M个波峰到当前的周期数:从K参数第一个有效的K线起,"
        "每根K线给出当时已知的前第M个波峰到该K线的周期数;"
        "当时已知的波峰不足M个的K线没有数值(无效值)。K、N、M的含义与PEAK相同。\r\n"
        "用法:\r\n"
        "PEAKBARS(K,N,M)\r\n"
        "例如:PEAKBARS(3,5,1)表示按收盘价、转向幅度百分之五的之字转向,"
        "上一个波峰到当前的周期数"),  // 216
    Row(0, kIndex, "SAR", "2000", R(SAR), "抛物转向",
        "求抛物转向线:N为计算起点所用的周期数,S为加速因子的步长(百分比),"
        "M为加速因子的上限(百分比)。上升趋势中该线位于价格下方,下降趋势中位于价格上方,"
        "价格穿越时转向。参数只取最后一根K线的值;前N-1根K线不输出,N不小于K线总数时不输出。\r\n"
        "用法:\r\n"
        "SAR(N,S,M)\r\n"
        "例如:SAR(10,2,20)表示以10个周期起算、步长0.02、上限0.2的抛物转向"),  // 217
    Row(0, kIndex, "SARTURN", "2000", R(SARTURN), "抛物转向点",
        "求抛物转向的转折点:向上转向时为1,向下转向时为-1,其余为0;最后一根K线为0。"
        "参数与SAR相同。\r\n"
        "用法:\r\n"
        "SARTURN(N,S,M)\r\n"
        "例如:SARTURN(10,2,20)=1表示抛物转向向上转折"),  // 218
    Row(0, kIndex, "TROUGH", "2000", R(TROUGH), "波谷值",
        "求之字转向ZIG(K,N)的前M个波谷的值。K为0取开盘价、1取最高价、2取最低价、3取收盘价,"
        "其他值则以K本身作为数据;N为转向幅度(百分比)。K、N、M只取最后一根K线的值并截尾取整;"
        "已知的波谷不足M个的K线保留之字转向的值。\r\n"
        "用法:\r\n"
        "TROUGH(K,N,M)\r\n"
        "例如:TROUGH(2,10,2)表示按最低价、转向幅度百分之十的之字转向的前2个波谷的值"),  // 219
    Row(0, kIndex, "TROUGHBARS", "2000", R(TROUGHBARS), "波谷到当前的周期数",
        "按TROUGH(K,N,M)的值求波谷到当前的周期数:该值保持不变的周期数,值发生变化的K线为0;"
        "该值逐根变化时(例如仍在之字转向的斜线上)为-10000。K、N、M的含义与TROUGH相同。\r\n"
        "用法:\r\n"
        "TROUGHBARS(K,N,M)\r\n"
        "例如:TROUGHBARS(2,5,1)表示按最低价、转向幅度百分之五的之字转向,"
        "上一个波谷到当前的周期数"),  // 220
    ArgRow(2, kIndex, "WINNER", "E2", "2222", R(WINNER), "获利盘比例",
        "求按价格P计算的获利盘比例:从第一根K线起各周期的成交量按整数价位累计形成筹码分布"
        "(不作换手衰减),成本在P所在价位及以下的筹码(即以P卖出时获利的筹码)占全部筹码的比例,"
        "0.1表示百分之十的筹码获利;P低于最低价位时为0。"
        "全部筹码不为正而无法求出比例时沿用上一周期的值(第一根K线不输出)。"
        "需要主程序提供流通股本数据,遇到流通股本小于0.0001的K线起不再输出。\r\n"
        "用法:\r\n"
        "WINNER(P)\r\n"
        "例如:WINNER(CLOSE)表示以当前收盘价卖出时的获利盘比例"),  // 221
    Row(2, kIndex, "LWINNER", "222", R(LWINNER), "近期获利盘比例",
        "求最近N个周期(含当前)的成交所形成的筹码中,"
        "成本在价格P所在价位及以下的比例(各周期按换手率衰减原有筹码)。"
        "N只取最后一根K线的值并截尾取整,前N-1根K线不输出;无法求出比例时沿用上一周期的值。"
        "需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "LWINNER(N,P)\r\n"
        "例如:LWINNER(5,CLOSE)表示最近5个周期形成的筹码中按收盘价计算的获利比例"),  // 222
    Row(2, kIndex, "PWINNER", "222", R(PWINNER), "远期获利盘比例",
        "求N周期以前的成交所形成的筹码中,"
        "成本在价格P所在价位及以下的比例(各周期按换手率衰减原有筹码)。"
        "N只取最后一根K线的值并截尾取整,前N-1根K线不输出;无法求出比例时沿用上一周期的值。"
        "需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "PWINNER(N,P)\r\n"
        "例如:PWINNER(5,CLOSE)表示5周期以前形成的筹码中按收盘价计算的获利比例"),  // 223
    Row(2, kIndex, "COSTEX", "222", R(COSTEX), "区间平均成本",
        "求成本分布中价格A与价格B之间的筹码的平均成本(各周期按换手率衰减原有筹码);"
        "A、B之间没有筹码时沿用上一周期的值。需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "COSTEX(A,B)\r\n"
        "例如:COSTEX(CLOSE,REF(CLOSE,1))表示收盘价与上一周期收盘价之间筹码的平均成本"),  // 224
    Row(2, kIndex, "PPART", "22", R(PPART), "远期筹码比例",
        "求N周期以前形成的筹码占流通股本的比例:"
        "1减去此前N个周期(不含当前)的成交量之和与流通股本之比。"
        "N只取最后一根K线的值并截尾取整,前N根K线不输出。需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "PPART(N)\r\n"
        "例如:PPART(10)表示10周期以前的筹码所占比例"),  // 225
    Row(0, kIndex, "ZIG", "220", R(ZIG), "之字转向",
        "当价格相对上一个转折点的变化达到百分之N时转向,画出连接各转折点的折线,"
        "转折点之间按直线插值。K为0取开盘价、1取最高价、2取最低价、3取收盘价,"
        "其他值则以K本身作为数据;K、N只取最后一根K线的值并截尾取整,N不大于0时全部为0。"
        "该函数使用未来数据,最后一段会随新K线改变。\r\n"
        "用法:\r\n"
        "ZIG(K,N)\r\n"
        "例如:ZIG(3,5)表示收盘价变化百分之五的之字转向"),  // 226
    Row(0, kIndex, "SYS_SCRD", "22", R(SYS_SCRD), "换手累积强度",
        "按换手率递推计算:Y=Y'*(1-T)*(N-1)/N+T*100,T为当周期换手率(成交量/流通股本),"
        "Y'为上一周期的Y值,第一根K线为(1-(1-T)/2)*100。N可以随K线变化。"
        "需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "SYS_SCRD(N)\r\n"
        "例如:SYS_SCRD(20)表示参数为20的换手累积强度"),  // 227
    Row(0, kIndex, "SYS_CMA", "22", R(SYS_CMA), "换手加权平均成本",
        "以换手率为权重求平均成本:各周期以(开盘价+收盘价)/2为价格、以换手率为权重,"
        "历史权重每周期乘以(1-换手率)*(1-1/N)衰减,结果为加权价格之和除以权重之和。"
        "N可以随K线变化。需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "SYS_CMA(N)\r\n"
        "例如:CLOSE>SYS_CMA(20)表示收盘价高于20周期平均成本"),  // 228
    Row(0, kIndex, "SYS_CYC", "22", R(SYS_CMA), "换手加权平均成本",
        "以换手率为权重求平均成本,与SYS_CMA相同:各周期以(开盘价+收盘价)/2为价格、"
        "以换手率为权重,历史权重每周期乘以(1-换手率)*(1-1/N)衰减。"
        "需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "SYS_CYC(N)\r\n"
        "例如:SYS_CYC(13)表示13周期成本均线"),  // 229
    Row(0, kIndex, "SYS_LJWD", "22", R(SYS_LJWD), "成本偏离度",
        "求收盘价偏离换手加权平均成本的百分数:(收盘价-成本)/成本*100,成本按SYS_CMA(N)计算。"
        "需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "SYS_LJWD(N)\r\n"
        "例如:SYS_LJWD(20)>10表示收盘价高于20周期平均成本一成以上"),  // 230
    Row(0, kIndex, "SYS_ZJQS", "2", R(SYS_ZJQS), "13周期换手变换",
        "以13周期累计成交量与流通股本之比作两次相同的变换:U=(100-100/(S/F+1))*F,"
        "结果=(100-100/(U/F+1))*F,其中S为最近13个周期成交量(除以100)之和,F为流通股本。"
        "需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "SYS_ZJQS\r\n"
        "例如:SYS_ZJQS>REF(SYS_ZJQS,1)表示数值上升"),  // 231
    Row(0, kIndex, "SYS_CIR", "2", R(SYS_ZJQS), "13周期换手变换",
        "以13周期累计成交量与流通股本之比作两次相同的变换,与SYS_ZJQS相同。"
        "需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "SYS_CIR\r\n"
        "例如:SYS_CIR>REF(SYS_CIR,1)表示数值上升"),  // 232
    Row(0, kIndex, "SYS_QSDN", "2", R(SYS_QSDN), "13周期换手累积强度",
        "按换手率递推计算:Y=Y'*(1-T)*12/13+T*100,T为当周期换手率(成交量/流通股本),"
        "Y'为上一周期的Y值,第一根K线为(1-(1-T)/2)*100。需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "SYS_QSDN\r\n"
        "例如:SYS_QSDN>50表示换手累积强度大于50"),  // 233
    Row(0, kIndex, "SYS_CYF", "22", R(SYS_SCRD), "换手累积强度",
        "按换手率递推计算,与SYS_SCRD相同:Y=Y'*(1-T)*(N-1)/N+T*100,T为当周期换手率,"
        "Y'为上一周期的Y值,第一根K线为(1-(1-T)/2)*100。需要主程序提供流通股本数据。\r\n"
        "用法:\r\n"
        "SYS_CYF(N)\r\n"
        "例如:SYS_CYF(21)表示参数为21的换手累积强度"),  // 234
    Row(2, kIndex, "INDEXA", "2", R(INDEXA), "大盘成交额",
        "取得对应大盘指数同期的成交额。深圳品种对应深证成指(代码以300、"
        "301开头的对应创业板指),上海品种对应上证指数;按K线时间对应,"
        "没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "INDEXA\r\n"
        "例如:AMO/INDEXA表示成交额占大盘成交额的比例"),  // 235
    Row(2, kIndex, "INDEXADV", "2", R(INDEXADV), "大盘上涨家数",
        "取得对应大盘指数同期的上涨家数。深圳品种对应深证成指(代码以300、"
        "301开头的对应创业板指),上海品种对应上证指数;按K线时间对应,"
        "没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "INDEXADV\r\n"
        "例如:INDEXADV>INDEXDEC表示上涨家数多于下跌家数"),  // 236
    Row(2, kIndex, "INDEXDEC", "2", R(INDEXDEC), "大盘下跌家数",
        "取得对应大盘指数同期的下跌家数。深圳品种对应深证成指(代码以300、"
        "301开头的对应创业板指),上海品种对应上证指数;按K线时间对应,"
        "没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "INDEXDEC\r\n"
        "例如:INDEXDEC>INDEXADV表示下跌家数多于上涨家数"),  // 237
    Row(2, kIndex, "INDEXC", "2", R(INDEXC), "大盘收盘价",
        "取得对应大盘指数同期的收盘价。深圳品种对应深证成指(代码以300、"
        "301开头的对应创业板指),上海品种对应上证指数;按K线时间对应,"
        "没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "INDEXC\r\n"
        "例如:CLOSE/INDEXC表示个股相对大盘的比价"),  // 238
    Row(2, kIndex, "INDEXH", "2", R(INDEXH), "大盘最高价",
        "取得对应大盘指数同期的最高价。深圳品种对应深证成指(代码以300、"
        "301开头的对应创业板指),上海品种对应上证指数;按K线时间对应,"
        "没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "INDEXH\r\n"
        "例如:INDEXH>=HHV(INDEXH,20)表示大盘最高价创20周期新高"),  // 239
    Row(2, kIndex, "INDEXL", "2", R(INDEXL), "大盘最低价",
        "取得对应大盘指数同期的最低价。深圳品种对应深证成指(代码以300、"
        "301开头的对应创业板指),上海品种对应上证指数;按K线时间对应,"
        "没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "INDEXL\r\n"
        "例如:INDEXL<=LLV(INDEXL,20)表示大盘最低价创20周期新低"),  // 240
    Row(2, kIndex, "INDEXO", "2", R(INDEXO), "大盘开盘价",
        "取得对应大盘指数同期的开盘价。深圳品种对应深证成指(代码以300、"
        "301开头的对应创业板指),上海品种对应上证指数;按K线时间对应,"
        "没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "INDEXO\r\n"
        "例如:INDEXC>INDEXO表示大盘收阳"),  // 241
    Row(2, kIndex, "INDEXV", "2", R(INDEXV), "大盘成交量",
        "取得对应大盘指数同期的成交量。深圳品种对应深证成指(代码以300、"
        "301开头的对应创业板指),上海品种对应上证指数;按K线时间对应,"
        "没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "INDEXV\r\n"
        "例如:MA(INDEXV,5)表示大盘5周期平均成交量"),  // 242
    Row(2, kIndex, "INDEXDPD", "2", R(INDEXDPD), "大盘指标(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。\r\n用法:\r\nINDEXDPD"),  // 243
    Row(2, kIndex, "DPTZ1", "2", R(DPTZ1), "大盘特征1(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。\r\n用法:\r\nDPTZ1"),  // 244
    Row(2, kIndex, "DPTZ2", "2", R(DPTZ2), "大盘特征2(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。\r\n用法:\r\nDPTZ2"),  // 245
    Row(2, kIndex, "DPTZ3", "2", R(DPTZ3), "大盘特征3(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。\r\n用法:\r\nDPTZ3"),  // 246
    Row(2, kIndex, "DPTZ4", "2", R(DPTZ4), "大盘特征4(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。\r\n用法:\r\nDPTZ4"),  // 247
    Row(2, kIndex, "HY_INDEXA", "2", R(HY_INDEXA), "行业指数成交额",
        "取得当前品种所属行业指数同期的成交额,所属行业由主程序确定;"
        "按K线时间对应,没有对应行业指数K线的周期不输出。"
        "行业指数的数据须事先已下载保存在本地。\r\n"
        "用法:\r\n"
        "HY_INDEXA\r\n"
        "例如:AMO/HY_INDEXA表示成交额占行业成交额的比例"),  // 248
    Row(2, kIndex, "HY_INDEXADV", "2", R(HY_INDEXADV), "行业指数上涨家数(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。"
        "其他行业指数函数(如HY_INDEXC)要求行业指数的数据事先已下载保存在本地。\r\n"
        "用法:\r\n"
        "HY_INDEXADV"),  // 249
    Row(2, kIndex, "HY_INDEXDEC", "2", R(HY_INDEXDEC), "行业指数下跌家数(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。"
        "其他行业指数函数(如HY_INDEXC)要求行业指数的数据事先已下载保存在本地。\r\n"
        "用法:\r\n"
        "HY_INDEXDEC"),  // 250
    Row(2, kIndex, "HY_INDEXC", "2", R(HY_INDEXC), "行业指数收盘价",
        "取得当前品种所属行业指数同期的收盘价,所属行业由主程序确定;"
        "按K线时间对应,没有对应行业指数K线的周期不输出。"
        "行业指数的数据须事先已下载保存在本地。\r\n"
        "用法:\r\n"
        "HY_INDEXC\r\n"
        "例如:CLOSE/HY_INDEXC表示个股相对所属行业的比价"),  // 251
    Row(2, kIndex, "HY_INDEXH", "2", R(HY_INDEXH), "行业指数最高价",
        "取得当前品种所属行业指数同期的最高价,所属行业由主程序确定;"
        "按K线时间对应,没有对应行业指数K线的周期不输出。"
        "行业指数的数据须事先已下载保存在本地。\r\n"
        "用法:\r\n"
        "HY_INDEXH\r\n"
        "例如:HY_INDEXH>=HHV(HY_INDEXH,20)表示行业指数最高价创20周期新高"),  // 252
    Row(2, kIndex, "HY_INDEXL", "2", R(HY_INDEXL), "行业指数最低价",
        "取得当前品种所属行业指数同期的最低价,所属行业由主程序确定;"
        "按K线时间对应,没有对应行业指数K线的周期不输出。"
        "行业指数的数据须事先已下载保存在本地。\r\n"
        "用法:\r\n"
        "HY_INDEXL\r\n"
        "例如:HY_INDEXL<=LLV(HY_INDEXL,20)表示行业指数最低价创20周期新低"),  // 253
    Row(2, kIndex, "HY_INDEXO", "2", R(HY_INDEXO), "行业指数开盘价",
        "取得当前品种所属行业指数同期的开盘价,所属行业由主程序确定;"
        "按K线时间对应,没有对应行业指数K线的周期不输出。"
        "行业指数的数据须事先已下载保存在本地。\r\n"
        "用法:\r\n"
        "HY_INDEXO\r\n"
        "例如:HY_INDEXC>HY_INDEXO表示行业指数收阳"),  // 254
    Row(2, kIndex, "HY_INDEXV", "2", R(HY_INDEXV), "行业指数成交量",
        "取得当前品种所属行业指数同期的成交量,所属行业由主程序确定;"
        "按K线时间对应,没有对应行业指数K线的周期不输出。"
        "行业指数的数据须事先已下载保存在本地。\r\n"
        "用法:\r\n"
        "HY_INDEXV\r\n"
        "例如:MA(HY_INDEXV,5)表示行业指数5周期平均成交量"),  // 255
    // kRealTime: 即时行情函数
    Row(2, kRealTime, "DYNAINFO(3)", "20", R(DYNAINFO), "昨收",
        "取得即时行情的昨日收盘价,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(3)\r\n"
        "例如:DYNAINFO(7)>DYNAINFO(3)表示现价高于昨收"),  // 256
    Row(2, kRealTime, "DYNAINFO(4)", "20", R(DYNAINFO), "今开",
        "取得即时行情的今日开盘价,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(4)\r\n"
        "例如:DYNAINFO(4)>DYNAINFO(3)表示今日高开"),  // 257
    Row(2, kRealTime, "DYNAINFO(5)", "20", R(DYNAINFO), "最高",
        "取得即时行情的今日最高价,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(5)\r\n"
        "例如:DYNAINFO(7)>=DYNAINFO(5)表示现价处于今日最高"),  // 258
    Row(2, kRealTime, "DYNAINFO(6)", "20", R(DYNAINFO), "最低",
        "取得即时行情的今日最低价,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(6)\r\n"
        "例如:DYNAINFO(7)<=DYNAINFO(6)表示现价处于今日最低"),  // 259
    Row(2, kRealTime, "DYNAINFO(7)", "20", R(DYNAINFO), "现价",
        "取得即时行情的最新成交价,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(7)\r\n"
        "例如:DYNAINFO(7)/DYNAINFO(3)-1表示现价相对昨收的涨幅"),  // 260
    Row(2, kRealTime, "DYNAINFO(8)", "20", R(DYNAINFO), "总量",
        "取得即时行情的今日累计成交量,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(8)\r\n"
        "例如:DYNAINFO(8)>0表示今日已有成交"),  // 261
    Row(2, kRealTime, "DYNAINFO(9)", "20", R(DYNAINFO), "现量",
        "取得即时行情中最近一笔成交的成交量,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(9)\r\n"
        "例如:DYNAINFO(9)>1000表示最近一笔成交量大于1000"),  // 262
    Row(2, kRealTime, "DYNAINFO(10)", "20", R(DYNAINFO), "总金额",
        "取得即时行情的今日累计成交金额,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(10)\r\n"
        "例如:DYNAINFO(10)>100000000表示今日成交金额超过1亿"),  // 263
    Row(2, kRealTime, "DYNAINFO(11)", "20", R(DYNAINFO), "均价",
        "取得今日的成交均价:成交金额除以成交量(按每手单位换算为股数),尚无成交时为昨收盘价;"
        "指数等品种取主程序提供的行情数据。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(11)\r\n"
        "例如:DYNAINFO(7)>DYNAINFO(11)表示现价高于今日均价"),  // 264
    Row(2, kRealTime, "DYNAINFO(12)", "20", R(DYNAINFO), "涨跌",
        "取得即时行情的涨跌额:最新价减昨收盘价;尚无成交(最新价不大于0.01)时为0。"
        "每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(12)\r\n"
        "例如:DYNAINFO(12)>0表示今日上涨"),  // 265
    Row(2, kRealTime, "DYNAINFO(13)", "20", R(DYNAINFO), "振幅",
        "取得今日振幅:(最高价-最低价)/昨收盘价,以比例表示;"
        "最高价或最低价不大于0.01时为0,昨收盘价不大于0.01时不输出。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(13)\r\n"
        "例如:DYNAINFO(13)>0.05表示今日振幅超过百分之五"),  // 266
    Row(2, kRealTime, "DYNAINFO(14)", "20", R(DYNAINFO), "涨幅",
        "取得今日涨幅:(最新价-昨收盘价)/昨收盘价,以比例表示,如0.05表示上涨百分之五;"
        "尚无成交时为0,昨收盘价不大于0.01时不输出。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(14)\r\n"
        "例如:DYNAINFO(14)>0.05表示今日涨幅超过百分之五"),  // 267
    Row(2, kRealTime, "DYNAINFO(15)", "20", R(DYNAINFO), "开盘量",
        "取得今日开盘时的成交量,由主程序提供的开盘数据乘以每手股数得到。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(15)\r\n"
        "例如:DYNAINFO(15)>0表示开盘已有成交"),  // 268
    Row(2, kRealTime, "DYNAINFO(16)", "20", R(DYNAINFO), "五日分钟均量",
        "取得前5个交易日平均每分钟的成交量,由主程序提供;指数不输出。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(16)\r\n"
        "例如:DYNAINFO(16)>0表示有5日均量数据"),  // 269
    Row(2, kRealTime, "DYNAINFO(17)", "20", R(DYNAINFO), "量比",
        "取得量比:今日成交量除以开盘以来的分钟数,再除以前5个交易日平均每分钟的成交量;"
        "指数、开盘分钟数或5日均量为0时不输出。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(17)\r\n"
        "例如:DYNAINFO(17)>2表示量比大于2"),  // 270
    Row(2, kRealTime, "DYNAINFO(18)", "20", R(DYNAINFO), "保留编号(无数据)",
        "编号18不对应任何即时行情数据,不输出任何值,仅为兼容旧公式而保留。\r\n"
        "用法:\r\n"
        "DYNAINFO(18)"),  // 271
    Row(2, kRealTime, "DYNAINFO(19)", "20", R(DYNAINFO), "保留编号(无数据)",
        "编号19不对应任何即时行情数据,不输出任何值,仅为兼容旧公式而保留。\r\n"
        "用法:\r\n"
        "DYNAINFO(19)"),  // 272
    Row(2, kRealTime, "DYNAINFO(20)", "20", R(DYNAINFO), "委买价",
        "取得即时行情的最高委托买入价(买一价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(20)\r\n"
        "例如:DYNAINFO(21)-DYNAINFO(20)表示买卖价差"),  // 273
    Row(2, kRealTime, "DYNAINFO(21)", "20", R(DYNAINFO), "委卖价",
        "取得即时行情的最低委托卖出价(卖一价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(21)\r\n"
        "例如:DYNAINFO(21)-DYNAINFO(20)表示买卖价差"),  // 274
    Row(2, kRealTime, "DYNAINFO(22)", "20", R(DYNAINFO), "内盘",
        "取得即时行情的内盘成交量,即在买入价上成交的主动性卖出量,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(22)\r\n"
        "例如:DYNAINFO(22)>DYNAINFO(23)表示内盘大于外盘"),  // 275
    Row(2, kRealTime, "DYNAINFO(23)", "20", R(DYNAINFO), "外盘",
        "取得即时行情的外盘成交量,即在卖出价上成交的主动性买入量,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(23)\r\n"
        "例如:DYNAINFO(23)>DYNAINFO(22)表示外盘大于内盘"),  // 276
    Row(2, kRealTime, "SELLVOL", "2", R(SELLVOL), "内盘",
        "取得即时行情的内盘成交量,即在买入价上成交的主动性卖出量,与DYNAINFO(22)相同;"
        "每根K线的值相同。\r\n"
        "用法:\r\n"
        "SELLVOL\r\n"
        "例如:SELLVOL>BUYVOL表示内盘大于外盘"),  // 277
    Row(2, kRealTime, "BUYVOL", "2", R(BUYVOL_DYNA), "外盘",
        "取得即时行情的外盘成交量,即在卖出价上成交的主动性买入量,与DYNAINFO(23)相同;"
        "每根K线的值相同。\r\n"
        "用法:\r\n"
        "BUYVOL\r\n"
        "例如:BUYVOL>SELLVOL表示外盘大于内盘"),  // 278
    Row(2, kRealTime, "DYNAINFO(24)", "20", R(DYNAINFO), "涨速",
        "取得当前价格的涨速,由主程序提供;指数不输出。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(24)\r\n"
        "例如:DYNAINFO(24)>0.01表示价格快速上涨"),  // 279
    Row(2, kRealTime, "DYNAINFO(25)", "20", R(DYNAINFO), "最后收盘价",
        "取得最后一根K线的收盘价;指数不输出。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(25)\r\n"
        "例如:CLOSE=DYNAINFO(25)表示收盘价与最后一根K线相同"),  // 280
    Row(2, kRealTime, "DYNAINFO(37)", "60", R(DYNAINFO), "换手率",
        "取得各周期的换手率,逐根K线计算:成交量*100/流通股本/10000;"
        "指数或流通股本不大于1时不输出。\r\n"
        "用法:\r\n"
        "DYNAINFO(37)\r\n"
        "例如:DYNAINFO(37)>0.05表示换手率数值大于0.05"),  // 281
    Row(2, kRealTime, "DYNAINFO(38)", "20", R(DYNAINFO), "保留编号(无数据)",
        "编号38不对应任何即时行情数据,不输出任何值,仅为兼容旧公式而保留。\r\n"
        "用法:\r\n"
        "DYNAINFO(38)"),  // 282
    Row(2, kRealTime, "DYNAINFO(39)", "20", R(DYNAINFO), "市盈率",
        "取得市盈率:最新价除以每股收益,尚无成交时以昨收盘价代替;"
        "指数或每股收益小于0.0001时不输出。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(39)\r\n"
        "例如:DYNAINFO(39)<20表示市盈率低于20"),  // 283
    Row(2, kRealTime, "DYNAINFO(40)", "20", R(DYNAINFO), "保留编号(无数据)",
        "编号40不对应任何即时行情数据,不输出任何值,仅为兼容旧公式而保留。\r\n"
        "用法:\r\n"
        "DYNAINFO(40)"),  // 284
    Row(2, kRealTime, "DYNAINFO(49)", "60", R(DYNAINFO), "最近成交方向",
        "取得最近一笔成交的方向:0表示主动性买入,主程序给出1时为1,其他情况为2。"
        "每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(49)\r\n"
        "例如:DYNAINFO(49)=0表示最近一笔为主动性买入"),  // 285
    Row(2, kRealTime, "DYNAINFO(50)", "60", R(DYNAINFO), "总笔数",
        "取得今日累计的成交笔数,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(50)\r\n"
        "例如:DYNAINFO(8)/DYNAINFO(50)表示平均每笔成交量"),  // 286
    Row(2, kRealTime, "DYNAINFO(51)", "60", R(DYNAINFO), "内外比",
        "取得内外比:内盘除以外盘;指数不输出,外盘为0时结果为无穷大或无效值。"
        "每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(51)\r\n"
        "例如:DYNAINFO(51)<1表示外盘大于内盘"),  // 287
    Row(2, kRealTime, "DYNAINFO(52)", "20", R(DYNAINFO), "保留编号(无数据)",
        "编号52不对应任何即时行情数据,不输出任何值,仅为兼容旧公式而保留。\r\n"
        "用法:\r\n"
        "DYNAINFO(52)"),  // 288
    Row(2, kRealTime, "DYNAINFO(53)", "20", R(DYNAINFO), "保留编号(无数据)",
        "编号53不对应任何即时行情数据,不输出任何值,仅为兼容旧公式而保留。\r\n"
        "用法:\r\n"
        "DYNAINFO(53)"),  // 289
    Row(2, kRealTime, "DYNAINFO(54)", "20", R(DYNAINFO), "保留编号(无数据)",
        "编号54不对应任何即时行情数据,不输出任何值,仅为兼容旧公式而保留。\r\n"
        "用法:\r\n"
        "DYNAINFO(54)"),  // 290
    Row(2, kRealTime, "DYNAINFO(57)", "20", R(DYNAINFO), "最近一笔价格变动",
        "取得最近一笔成交相对前一笔的价格变动,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(57)\r\n"
        "例如:DYNAINFO(57)>0表示最近一笔成交价上升"),  // 291
    Row(2, kRealTime, "DYNAINFO(58)", "20", R(DYNAINFO), "买一量",
        "取得即时行情的买一量,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(58)\r\n"
        "例如:DYNAINFO(58)>DYNAINFO(59)表示买一量大于卖一量"),  // 292
    Row(2, kRealTime, "DYNAINFO(59)", "20", R(DYNAINFO), "卖一量",
        "取得即时行情的卖一量,每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(59)\r\n"
        "例如:DYNAINFO(59)>DYNAINFO(58)表示卖一量大于买一量"),  // 293
    Row(2, kRealTime, "DYNAINFO(60)", "20", R(DYNAINFO), "两市上涨家数",
        "取得深证成指与上证指数同期上涨家数之和,按K线时间对应,没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "DYNAINFO(60)\r\n"
        "例如:DYNAINFO(60)>DYNAINFO(61)表示两市上涨家数多于下跌家数"),  // 294
    Row(2, kRealTime, "DYNAINFO(61)", "20", R(DYNAINFO), "两市下跌家数",
        "取得深证成指与上证指数同期下跌家数之和,按K线时间对应,没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "DYNAINFO(61)\r\n"
        "例如:DYNAINFO(61)>DYNAINFO(60)表示两市下跌家数多于上涨家数"),  // 295
    Row(2, kRealTime, "DYNAINFO(62)", "20", R(DYNAINFO), "两市成交额",
        "取得深证成指与上证指数同期成交额之和,按K线时间对应,没有对应指数K线的周期不输出。\r\n"
        "用法:\r\n"
        "DYNAINFO(62)\r\n"
        "例如:MA(DYNAINFO(62),5)表示两市5周期平均成交额"),  // 296
    Row(2, kRealTime, "DYNAINFO(80)", "20", R(DYNAINFO), "买二价",
        "取得即时行情的第二档委托买入价(买二价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(80)\r\n"
        "例如:DYNAINFO(20)-DYNAINFO(80)表示买一与买二的价差"),  // 297
    Row(2, kRealTime, "DYNAINFO(81)", "20", R(DYNAINFO), "买三价",
        "取得即时行情的第三档委托买入价(买三价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(81)"),  // 298
    Row(2, kRealTime, "DYNAINFO(82)", "20", R(DYNAINFO), "买四价",
        "取得即时行情的第四档委托买入价(买四价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(82)"),  // 299
    Row(2, kRealTime, "DYNAINFO(83)", "20", R(DYNAINFO), "买五价",
        "取得即时行情的第五档委托买入价(买五价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(83)"),  // 300
    Row(2, kRealTime, "DYNAINFO(84)", "20", R(DYNAINFO), "买二量",
        "取得即时行情的第二档委托买入量(买二量),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(84)\r\n"
        "例如:DYNAINFO(58)+DYNAINFO(84)表示买一与买二的委托量之和"),  // 301
    Row(2, kRealTime, "DYNAINFO(85)", "20", R(DYNAINFO), "买三量",
        "取得即时行情的第三档委托买入量(买三量),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(85)"),  // 302
    Row(2, kRealTime, "DYNAINFO(86)", "20", R(DYNAINFO), "买四量",
        "取得即时行情的第四档委托买入量(买四量),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(86)"),  // 303
    Row(2, kRealTime, "DYNAINFO(87)", "20", R(DYNAINFO), "买五量",
        "取得即时行情的第五档委托买入量(买五量),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(87)"),  // 304
    Row(2, kRealTime, "DYNAINFO(88)", "20", R(DYNAINFO), "卖二量",
        "取得即时行情的第二档委托卖出量(卖二量),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(88)\r\n"
        "例如:DYNAINFO(59)+DYNAINFO(88)表示卖一与卖二的委托量之和"),  // 305
    Row(2, kRealTime, "DYNAINFO(89)", "20", R(DYNAINFO), "卖三量",
        "取得即时行情的第三档委托卖出量(卖三量),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(89)"),  // 306
    Row(2, kRealTime, "DYNAINFO(90)", "20", R(DYNAINFO), "卖四量",
        "取得即时行情的第四档委托卖出量(卖四量),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(90)"),  // 307
    Row(2, kRealTime, "DYNAINFO(91)", "20", R(DYNAINFO), "卖五量",
        "取得即时行情的第五档委托卖出量(卖五量),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(91)"),  // 308
    Row(2, kRealTime, "DYNAINFO(92)", "20", R(DYNAINFO), "卖二价",
        "取得即时行情的第二档委托卖出价(卖二价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(92)\r\n"
        "例如:DYNAINFO(92)-DYNAINFO(21)表示卖二与卖一的价差"),  // 309
    Row(2, kRealTime, "DYNAINFO(93)", "20", R(DYNAINFO), "卖三价",
        "取得即时行情的第三档委托卖出价(卖三价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(93)"),  // 310
    Row(2, kRealTime, "DYNAINFO(94)", "20", R(DYNAINFO), "卖四价",
        "取得即时行情的第四档委托卖出价(卖四价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(94)"),  // 311
    Row(2, kRealTime, "DYNAINFO(95)", "20", R(DYNAINFO), "卖五价",
        "取得即时行情的第五档委托卖出价(卖五价),每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(95)"),  // 312
    Row(2, kRealTime, "DYNAINFO(100)", "20", R(DYNAINFO), "开盘量",
        "取得今日开盘时的成交量,与DYNAINFO(15)相同,由主程序提供的开盘数据乘以每手股数得到。"
        "每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(100)\r\n"
        "例如:DYNAINFO(100)>0表示开盘已有成交"),  // 313
    Row(2, kRealTime, "DYNAINFO(101)", "20", R(DYNAINFO), "委比",
        "取得委比:(委买量合计-委卖量合计)/(委买量合计+委卖量合计),按十档委托计算,"
        "以比例表示;指数不输出,委买、委卖量都为0时为无效值。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(101)\r\n"
        "例如:DYNAINFO(101)>0.5表示委买明显多于委卖"),  // 314
    Row(2, kRealTime, "DYNAINFO(102)", "20", R(DYNAINFO), "委差",
        "取得委差:十档委买量合计减十档委卖量合计;指数不输出。每根K线的值相同。\r\n"
        "用法:\r\n"
        "DYNAINFO(102)\r\n"
        "例如:DYNAINFO(102)>0表示委买多于委卖"),  // 315
    Row(2, kRealTime, "ISBUYORDER", "2", R(ISBUYORDER), "主动性买单",
        "最近一笔成交为主动性买入时返回1,否则返回0;每根K线的值相同。\r\n"
        "用法:\r\n"
        "ISBUYORDER\r\n"
        "例如:ISBUYORDER=1表示最近一笔为主动性买单"),  // 316
    Row(2, kRealTime, "BETAVALUE", "20", R(BETAVALUE), "相对大盘强弱",
        "求当前品种N周期涨幅与大盘指数N周期涨幅之比:"
        "(收盘价/N周期前收盘价)/(大盘收盘价/N周期前大盘收盘价),大于1表示强于大盘。"
        "大盘指数的选择与INDEXC相同;历史不足N周期或没有对应大盘数据的K线为无穷大或无效值。\r\n"
        "用法:\r\n"
        "BETAVALUE(N)\r\n"
        "例如:BETAVALUE(20)>1表示20周期内强于大盘"),  // 317
    Row(2, kRealTime, "SHAPE_SHORT", "2", R(SHAPE_SHORT), "短期形态(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。\r\n用法:\r\nSHAPE_SHORT"),  // 318
    Row(2, kRealTime, "SHAPE_MID", "2", R(SHAPE_MID), "中期形态(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。\r\n用法:\r\nSHAPE_MID"),  // 319
    Row(2, kRealTime, "SHAPE_LONG", "2", R(SHAPE_LONG), "长期形态(已停用)",
        "为兼容旧公式而保留的函数,不产生任何数据。\r\n用法:\r\nSHAPE_LONG"),  // 320
    // kDrawing: 画图函数
    Draw(kDrawing, "PLOYLINE", "E22", R(PLOYLINE), "画折线",
        "在条件COND成立的K线上,以价格PRICE为顶点依次连成折线。\r\n"
        "用法:\r\n"
        "PLOYLINE(COND,PRICE)\r\n"
        "例如:PLOYLINE(HIGH>=HHV(HIGH,20),HIGH)表示在创20周期新高的点之间画折线"),  // 321
    Draw(kDrawing, "POLYLINE", "E22", R(PLOYLINE), "画折线",
        "在条件COND成立的K线上,以价格PRICE为顶点依次连成折线,与PLOYLINE相同。\r\n"
        "用法:\r\n"
        "POLYLINE(COND,PRICE)\r\n"
        "例如:POLYLINE(LOW<=LLV(LOW,20),LOW)表示在创20周期新低的点之间画折线"),  // 322
    Draw(kDrawing, "DRAWLINE", "E22222", R(DRAWLINE), "画直线",
        "在条件COND1成立的位置(价格PRICE1)与其后条件COND2成立的位置(价格PRICE2)之间画直线,"
        "EXPAND为延长方式,0表示不延长。\r\n"
        "用法:\r\n"
        "DRAWLINE(COND1,PRICE1,COND2,PRICE2,EXPAND)\r\n"
        "例如:DRAWLINE(HIGH>=HHV(HIGH,20),HIGH,LOW<=LLV(LOW,20),LOW,0)"
        "表示从20周期高点向其后的20周期低点画线"),  // 323
    Draw(kDrawing, "DRAWKLINE", "E2222", R(DRAWKLINE), "画K线",
        "以HIGH、OPEN、LOW、CLOSE分别为最高价、开盘价、最低价、收盘价画K线。\r\n"
        "用法:\r\n"
        "DRAWKLINE(HIGH,OPEN,LOW,CLOSE)\r\n"
        "例如:DRAWKLINE(INDEXH,INDEXO,INDEXL,INDEXC)表示画出大盘指数的K线"),  // 324
    Draw(kDrawing, "DRAWNUMBER", "E2222", R(DRAWNUMBER), "画数字",
        "在条件COND成立的K线上,于价格PRICE处显示数值NUMBER,PRECISION为小数位数。\r\n"
        "用法:\r\n"
        "DRAWNUMBER(COND,PRICE,NUMBER,PRECISION)\r\n"
        "例如:DRAWNUMBER(ISLASTBAR,CLOSE,CLOSE,2)表示在最后一根K线上显示收盘价"),  // 325
    Draw(kDrawing, "DRAWNUMBER_FIX", "E20002", R(DRAWNUMBER_FIX), "固定位置画数字",
        "条件COND成立时,在窗口中坐标X、Y处显示数值NUMBER,TYPE为坐标的定位方式。\r\n"
        "用法:\r\n"
        "DRAWNUMBER_FIX(COND,X,Y,TYPE,NUMBER)\r\n"
        "例如:DRAWNUMBER_FIX(ISLASTBAR,0.5,0.5,0,CLOSE)表示在窗口中显示最新收盘价"),  // 326
    Draw(kDrawing, "DRAWTEXTEX", "E20001", R(DRAWTEXTEX), "扩展文字标注",
        "条件COND成立时,按定位方式TYPE在坐标X、Y处显示文字TEXT。\r\n"
        "用法:\r\n"
        "DRAWTEXTEX(COND,TYPE,X,Y,TEXT)\r\n"
        "例如:DRAWTEXTEX(ISLASTBAR,0,0.5,0.5,'最新')表示在窗口中标注文字"),  // 327
    Draw(kDrawing, "DRAWTEXT", "E221", R(DRAWTEXT), "显示文字",
        "在条件COND成立的K线上,于价格PRICE处显示文字TEXT。\r\n"
        "用法:\r\n"
        "DRAWTEXT(COND,PRICE,TEXT)\r\n"
        "例如:DRAWTEXT(CLOSE/OPEN>1.08,LOW,'大阳线')表示在大阳线的最低价处标注文字"),  // 328
    Draw(kDrawing, "DRAWTEXT_FIX", "E20001", R(DRAWTEXT_FIX), "固定位置显示文字",
        "条件COND成立时,在窗口中坐标X、Y处显示文字TEXT,TYPE为坐标的定位方式。\r\n"
        "用法:\r\n"
        "DRAWTEXT_FIX(COND,X,Y,TYPE,TEXT)\r\n"
        "例如:DRAWTEXT_FIX(ISLASTBAR,0.5,0.5,0,STKNAME)表示在窗口中显示品种名称"),  // 329
    Draw(kDrawing, "DRAWBMP", "E221", R(DRAWBMP), "画位图",
        "在条件COND成立的K线上,于价格PRICE处画出图片文件BMPFILE。\r\n"
        "用法:\r\n"
        "DRAWBMP(COND,PRICE,BMPFILE)\r\n"
        "例如:DRAWBMP(CROSS(C,MA(C,5)),LOW,'up.bmp')表示在上穿处显示图片"),  // 330
    Draw(kDrawing, "DRAWBAND", "E2020", R(DRAWBAND), "画带状区域",
        "在VAR1与VAR2两条线之间填充颜色:VAR1在上方时用COLOR1,VAR2在上方时用COLOR2。\r\n"
        "用法:\r\n"
        "DRAWBAND(VAR1,COLOR1,VAR2,COLOR2)\r\n"
        "例如:DRAWBAND(MA(C,5),RGB(255,0,0),MA(C,10),RGB(0,255,0))"
        "表示在两条均线之间填色"),  // 331
    Draw(kDrawing, "DRAWICON", "E2222", R(DRAWICON), "画图标",
        "在条件COND成立的K线上,于价格PRICE处画出编号为TYPE的图标;"
        "第四个参数POS可省略,为图标的位置方式。\r\n"
        "用法:\r\n"
        "DRAWICON(COND,PRICE,TYPE)或DRAWICON(COND,PRICE,TYPE,POS)\r\n"
        "例如:DRAWICON(CROSS(C,MA(C,5)),LOW,1)表示在上穿处画出1号图标", 3, 4),  // 332
    Draw(kDrawing, "DRAWTEXTABS", "E201", R(DRAWTEXTABS), "绝对位置显示文字",
        "在窗口中坐标X、Y处(以窗口左上角为原点)显示文字TEXT;X、Y只取一个数值。\r\n"
        "用法:\r\n"
        "DRAWTEXTABS(X,Y,TEXT)\r\n"
        "例如:DRAWTEXTABS(10,10,STKNAME)表示在窗口左上角附近显示品种名称"),  // 333
    Draw(kDrawing, "DRAWTEXTREL", "E201", R(DRAWTEXTREL), "相对位置显示文字",
        "在窗口中按相对坐标X、Y显示文字TEXT;X、Y只取一个数值。\r\n"
        "用法:\r\n"
        "DRAWTEXTREL(X,Y,TEXT)\r\n"
        "例如:DRAWTEXTREL(500,500,'中部')表示在窗口中部显示文字"),  // 334
    Draw(kDrawing, "FILLRGN", "E22202020202020202020", R(FILLRGN), "填充区域",
        "在PRICE1与PRICE2两条线之间填充颜色:条件COND1成立的K线用COLOR1,"
        "条件COND2成立的用COLOR2,依此类推,最多15组条件和颜色。\r\n"
        "用法:\r\n"
        "FILLRGN(PRICE1,PRICE2,COND1,COLOR1,COND2,COLOR2,...)\r\n"
        "例如:FILLRGN(MA(C,5),MA(C,10),MA(C,5)>MA(C,10),RGB(255,0,0),MA(C,5)<=MA(C,"
        "10),RGB(0,255,0))", 2, 32),  // 335
    Draw(kDrawing, "FLOATRGN", "E22202020202020202020", R(FILLRGN), "浮动区域",
        "以PRICE为基准、WIDTH为宽度画浮动区域:条件COND1成立的K线用COLOR1填充,"
        "条件COND2成立的用COLOR2,依此类推,最多15组条件和颜色。\r\n"
        "用法:\r\n"
        "FLOATRGN(PRICE,WIDTH,COND1,COLOR1,COND2,COLOR2,...)\r\n"
        "例如:FLOATRGN(MA(C,20),STD(C,20),C>MA(C,20),RGB(255,0,0))", 2, 32),  // 336
    Draw(kDrawing, "FILLBACK", "E22211", R(FILLBACK), "填充背景",
        "在条件COND1和COND2确定的区间填充背景,TYPE为填充方式,COLOR1、"
        "COLOR2为以文字给出的颜色。\r\n"
        "用法:\r\n"
        "FILLBACK(COND1,COND2,TYPE,COLOR1,COLOR2)\r\n"
        "例如:FILLBACK(CLOSE>MA(C,20),CLOSE<=MA(C,20),0,'RED','GREEN')"),  // 337
    Draw(kDrawing, "FILLALLBACK", "E222", R(FILLALLBACK), "填充全部背景",
        "按填充方式TYPE,以颜色COLOR1、COLOR2填充整个窗口的背景。\r\n"
        "用法:\r\n"
        "FILLALLBACK(TYPE,COLOR1,COLOR2)\r\n"
        "例如:FILLALLBACK(0,RGB(0,0,0),RGB(0,0,128))"),  // 338
    Draw(kDrawing, "PARTLINE", "E2222222222222222", R(PARTLINE), "分段着色线",
        "画价格线PRICE,按条件分段着色:条件COND1成立的K线用COLOR1,条件COND2成立的用COLOR2,"
        "依此类推,最多15组条件和颜色。\r\n"
        "用法:\r\n"
        "PARTLINE(PRICE,COND1,COLOR1,COND2,COLOR2,...)\r\n"
        "例如:PARTLINE(CLOSE,CLOSE>OPEN,RGB(255,0,0),CLOSE<=OPEN,RGB(0,255,0))"
        "表示阳线段画红色,其余画绿色", 1, 31),  // 339
    Draw(kDrawing, "DRAWGBK", "E222212", R(DRAWGBK), "渐变背景",
        "条件COND成立时以COLOR1到COLOR2的渐变色填充背景;"
        "第四个参数为是否横向渐变,第五个参数为背景图片文件名,第六个参数为是否拉伸图片。\r\n"
        "用法:\r\n"
        "DRAWGBK(COND,COLOR1,COLOR2,HORIZ,IMAGE,STRETCH)\r\n"
        "例如:DRAWGBK(C>MA(C,20),RGB(0,0,128),RGB(0,0,0),1,'',0)"),  // 340
    Draw(kDrawing, "DRAWSL", "E22222", R(DRAWSL), "画斜线",
        "条件COND成立时,从价格PRICE处画斜率为SLOPE的线段,LEN为长度,DIRECT为方向。\r\n"
        "用法:\r\n"
        "DRAWSL(COND,PRICE,SLOPE,LEN,DIRECT)\r\n"
        "例如:DRAWSL(ISLASTBAR,CLOSE,SLOPE(CLOSE,10),10,0)"
        "表示从最后一根K线画出回归斜率线"),  // 341
    Row(0, kDrawing, "RGB", "0000", R(RGB), "颜色值",
        "由红R、绿G、蓝B三个分量(0到255,就近取整)合成颜色值,红色在最高字节:"
        "值=(R*256+G)*256+B。\r\n"
        "用法:\r\n"
        "RGB(R,G,B)\r\n"
        "例如:RGB(255,0,0)表示红色,值为16711680"),  // 342
    Draw(kDrawing, "STICKLINE", "E22222", R(STICKLINE), "画柱线",
        "在条件COND成立的K线上,在价格PRICE1和PRICE2之间画柱线,WIDTH为宽度,"
        "EMPTY为是否画空心柱。\r\n"
        "用法:\r\n"
        "STICKLINE(COND,PRICE1,PRICE2,WIDTH,EMPTY)\r\n"
        "例如:STICKLINE(CLOSE>OPEN,CLOSE,OPEN,0.8,1)表示阳线画空心柱"),  // 343
    Draw(kDrawing, "STICKLINE3D", "E22222", R(STICKLINE3D), "画立体柱线",
        "在条件COND成立的K线上,在价格PRICE1和PRICE2之间画立体柱线,WIDTH为宽度,"
        "EMPTY为是否画空心柱。\r\n"
        "用法:\r\n"
        "STICKLINE3D(COND,PRICE1,PRICE2,WIDTH,EMPTY)\r\n"
        "例如:STICKLINE3D(CLOSE>OPEN,CLOSE,OPEN,0.8,0)表示阳线画立体实心柱"),  // 344
    Draw(kDrawing, "STICKLINE3DEX", "E222221", R(STICKLINE3DEX), "画扩展立体柱线",
        "在条件COND成立的K线上,在价格PRICE1和PRICE2之间画立体柱线,WIDTH为宽度,"
        "EMPTY为是否画空心柱,COLOR为以文字给出的阴影颜色。\r\n"
        "用法:\r\n"
        "STICKLINE3DEX(COND,PRICE1,PRICE2,WIDTH,EMPTY,COLOR)\r\n"
        "例如:STICKLINE3DEX(CLOSE>OPEN,CLOSE,OPEN,0.8,0,'RED')"),  // 345
    Draw(kDrawing, "DRAWOX", "E2222", R(DRAWOX), "画圈叉标记",
        "在条件COND成立的K线上,于价格PRICE处画标记,WIDTH为宽度,EMPTY为是否画空心标记。\r\n"
        "用法:\r\n"
        "DRAWOX(COND,PRICE,WIDTH,EMPTY)\r\n"
        "例如:DRAWOX(CROSS(C,MA(C,5)),LOW,1,0)表示在上穿处画标记"),  // 346
    Draw(kDrawing, "STRIP", "E200", R(STRIP), "渐变色带",
        "以颜色RGB1到RGB2的渐变画色带,DIR为渐变方向;三个参数都只取一个数值。\r\n"
        "用法:\r\n"
        "STRIP(RGB1,RGB2,DIR)\r\n"
        "例如:STRIP(RGB(255,0,0),RGB(0,0,255),0)"),  // 347
    Draw(kDrawing, "DRAWRECTREL", "E20000", R(DRAWRECTREL), "相对位置画矩形",
        "以窗口相对坐标(LEFT,TOP)和(RIGHT,BOTTOM)为对角画矩形,COLOR为颜色;"
        "各参数都只取一个数值。\r\n"
        "用法:\r\n"
        "DRAWRECTREL(LEFT,TOP,RIGHT,BOTTOM,COLOR)\r\n"
        "例如:DRAWRECTREL(0,0,500,500,RGB(0,0,128))表示在窗口左上部画矩形"),  // 348
    // kReference: 引用函数
    Row(0, kReference, "NUMTOSTR", "120", R(NUMTOSTR), "数值转字符串",
        "把数值N按M位小数转换为字符串;N为序列时取第一根K线的值。\r\n"
        "用法:\r\n"
        "NUMTOSTR(N,M)\r\n"
        "例如:NUMTOSTR(0.12345,2)得到字符串'0.12'"),  // 349
    Row(0, kReference, "STRCAT", "111", R(STRCAT), "字符串相加",
        "把字符串A和B连接成一个字符串,结果最长255字节。\r\n"
        "用法:\r\n"
        "STRCAT(A,B)\r\n"
        "例如:STRCAT(CODE,STKNAME)表示代码后接名称"),  // 350
    Row(0, kReference, "CON2STR", "120", R(CON2STR), "常数转字符串",
        "把X在最后一根K线上的值(无效值按0)按N位小数转换为字符串。\r\n"
        "用法:\r\n"
        "CON2STR(X,N)\r\n"
        "例如:CON2STR(CLOSE,2)表示最新收盘价保留2位小数的字符串"),  // 351
    Row(2, kReference, "CURRENTDATE", "2", R(CURRENTDATE), "K线日期",
        "取得K线的日期,格式为YYYYMMDD(四位年份),例如20240115;本机日期请用MACHINEDATE。\r\n"
        "用法:\r\n"
        "CURRENTDATE\r\n"
        "例如:CURRENTDATE>=20240101表示2024年以来的K线"),  // 352
    // kLogic: 逻辑函数
    Row(0, kLogic, "ANY", "220", R(EXIST), "存在",
        "当前K线之前的N个周期内(不含当前K线)X曾经成立(非0的有效值)时返回1,否则返回0。"
        "与EXIST相同。\r\n"
        "用法:\r\n"
        "ANY(X,N)\r\n"
        "例如:ANY(CLOSE>OPEN,5)表示前5个周期内出现过阳线"),  // 353
    // kGeometry: 几何函数
    Row(0, kGeometry, "HhvEx", "2202", R(HhvEx), "条件最高值",
        "求最近N个周期(含当前)内X的最高值,只在条件C大于0的K线上给出,其余K线为0;"
        "N为0时从X的第一个有效值起计算。\r\n"
        "用法:\r\n"
        "HhvEx(X,N,C)\r\n"
        "例如:HhvEx(HIGH,20,ISUP)表示阳线上给出20周期内的最高价"),  // 354
    Row(0, kGeometry, "LLVEx", "2202", R(LLVEx), "条件最低值",
        "求最近N个周期(含当前)内X的最低值,只在条件C大于0的K线上给出,其余K线为0;"
        "N为0时从X的第一个有效值起计算。\r\n"
        "用法:\r\n"
        "LLVEx(X,N,C)\r\n"
        "例如:LLVEx(LOW,20,ISDOWN)表示阴线上给出20周期内的最低价"),  // 355
    // kDrawing: 画图函数
    Draw(kDrawing, "EXPLAIN", "E21", R(EXPLAIN), "解释文字",
        "条件COND成立时,在指标的说明(解释)中显示文字TEXT。\r\n"
        "用法:\r\n"
        "EXPLAIN(COND,TEXT)\r\n"
        "例如:EXPLAIN(CROSS(C,MA(C,5)),'收盘价上穿5周期均线')"),  // 356
    Draw(kDrawing, "EXPLAINEX", "E21222", R(EXPLAINEX), "扩展解释文字",
        "条件COND成立时,在指标的说明(解释)中显示文字TEXT和数值NUM,PRECISION为小数位数,"
        "SKIPLINES为之前空出的行数。\r\n"
        "用法:\r\n"
        "EXPLAINEX(COND,TEXT,NUM,PRECISION,SKIPLINES)\r\n"
        "例如:EXPLAINEX(ISLASTBAR,'收盘价:',CLOSE,2,0)"),  // 357
    Draw(kDrawing, "EXPLAINICON", "E22", R(EXPLAINICON), "解释图标",
        "条件COND成立时,在指标的说明(解释)中显示编号为TYPE的图标。\r\n"
        "用法:\r\n"
        "EXPLAINICON(COND,TYPE)\r\n"
        "例如:EXPLAINICON(CROSS(C,MA(C,5)),1)"),  // 358
    Terminator(),
};

}  // namespace qorvex
