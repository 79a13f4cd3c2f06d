// Every routine of the function table, one declaration each, grouped by family. A row that
// shares a routine names the same declaration. Series and number arguments arrive as arrays of
// barCount doubles, texts as NUL-terminated bytes; a text result goes into a 256-byte buffer.
#pragma once

#include "frame/kernel.h"

namespace qorvex::fn {

// Bar fields
int OPEN(CalcKernel*, double*);
// With no input array, a routine of this shape has the kernel as its only source among the
// arguments: its fields and bars, or host requests made with its code and market. HostRequest
// takes a const kernel, so this pointer can be passed on without a cast.
int VOL(CalcKernel*, double*);
int AMO(CalcKernel*, double*);
int VOLINSTK(CalcKernel*, double*);
int HIGH(CalcKernel*, double*);
// The argument order is kernel, result, then inputs. A plain number is still an array here: with a
// barCount of 500 it spans indexes 0 to 499, and with a barCount of 0 there is not even an element
// 0 to read.
int HN(CalcKernel*, double*, const double*);
// The suffix keeps this apart from LN in the arithmetic group, which has the same parameter list.
// Under one name the two would be a single function, and two bodies for it would not build.
int LN_BARS(CalcKernel*, double*, const double*);
// The Windows headers define CONST as a macro for const, which would turn this declaration into a
// syntax error. A source that needs both has to undefine the macro before this header.
int CONST(CalcKernel*, double*, const double*);
int CLOSE(CalcKernel*, double*);
int LOW(CalcKernel*, double*);
int ISDOWN(CalcKernel*, double*);
int ISEQUAL(CalcKernel*, double*);
int ISUP(CalcKernel*, double*);
int ISNULL(CalcKernel*, double*, const double*);
int DRAWNULL(CalcKernel*, double*);
int DATACOUNT(CalcKernel*, double*);
int ISLASTBAR(CalcKernel*, double*);
int BARPOS(CalcKernel*, double*);
int CURRBARSCOUNT(CalcKernel*, double*);
int REVERSE(CalcKernel*, double*, const double*);

// Trend segments
int DCLOSE(CalcKernel*, double*);
int DOPEN(CalcKernel*, double*);
int DHIGH(CalcKernel*, double*);
int DLOW(CalcKernel*, double*);
int DVOL(CalcKernel*, double*);

// Order book, tick and instrument facts
int QHJSJ(CalcKernel*, double*);
int HKSHORTVOL(CalcKernel*, double*);
int ASKPRICE(CalcKernel*, double*, const double*);
int ASKVOL(CalcKernel*, double*, const double*);
int BIDPRICE(CalcKernel*, double*, const double*);
int BIDVOL(CalcKernel*, double*, const double*);
int BUYVOL(CalcKernel*, double*, const double*);
int VOLUNIT(CalcKernel*, double*);
int ADVANCE(CalcKernel*, double*);
int DECLINE(CalcKernel*, double*);
int SYS_ER(CalcKernel*, double*);
int ZSTJJ(CalcKernel*, double*);
int STKTYPE(CalcKernel*, double*);
int MINDIFF(CalcKernel*, double*);
// This and DTPRICE have the same type, as do many neighbours in this header, so a table row that
// points at the wrong one of them still compiles and links. Only the name tells them apart.
int ZTPRICE(CalcKernel*, double*, const double*, const double*);
int DTPRICE(CalcKernel*, double*, const double*, const double*);
int ISBUYORDER(CalcKernel*, double*);

// Real-time quote snapshot
int DYNAINFO(CalcKernel*, double*, const double*);
int SELLVOL(CalcKernel*, double*);
// BUYVOL above takes an input array and this routine takes none. With separate names each can be
// cast to AnyRoutine directly; as overloads of one name, the cast could not tell which was meant.
int BUYVOL_DYNA(CalcKernel*, double*);

// Window averages
int MA(CalcKernel*, double*, const double*, const double*);
int XMA(CalcKernel*, double*, const double*, const double*);
int WMA(CalcKernel*, double*, const double*, const double*);
// Four input arrays, two more than MA. Casting a routine to AnyRoutine drops its parameter list,
// so the compiler cannot compare the number of inputs with the row's signature text. A call that
// passes fewer pointers leaves the remaining parameters with undefined contents.
int DJRJ(CalcKernel*, double*, const double*, const double*, const double*, const double*);

// Recursive averages
int SMA(CalcKernel*, double*, const double*, const double*, const double*);
int EXPMA(CalcKernel*, double*, const double*, const double*);
int EMA(CalcKernel*, double*, const double*, const double*);
int MEMA(CalcKernel*, double*, const double*, const double*);
int EXPMEMA(CalcKernel*, double*, const double*, const double*);
int DMA(CalcKernel*, double*, const double*, const double*);
// One input fewer than DMA, so a body has no second array to fall back on and must get by with the
// single series and the kernel.
int DMA_NOFACTOR(CalcKernel*, double*, const double*);

// References, sums and counts
int BACKSET(CalcKernel*, double*, const double*, const double*);
// Count, Hhv and HhvEx are spelled in mixed case, unlike the other routines here. C++ names are
// case-sensitive, so a row or definition must repeat the spelling exactly. The row's name field is
// separate text and does not depend on it.
int Count(CalcKernel*, double*, const double*, const double*);
// Both inputs have the same type, so swapping them compiles without a warning. The order of the
// parameters is part of the contract between the row and the body, and changing it here means
// changing both.
int REF(CalcKernel*, double*, const double*, const double*);
int SUM(CalcKernel*, double*, const double*, const double*);
int SUMBARS(CalcKernel*, double*, const double*, const double*);
int SUMBARS_NOTARGET(CalcKernel*, double*, const double*);
int REFDATE(CalcKernel*, double*, const double*, const double*);

// Window extremes
int Hhv(CalcKernel*, double*, const double*, const double*);
int HHVBARS(CalcKernel*, double*, const double*, const double*);
int LLV(CalcKernel*, double*, const double*, const double*);
int LLVBARS(CalcKernel*, double*, const double*, const double*);
// Takes the series alone, where LLVBARS takes a second array. HHVBARS has no one-input counterpart
// in this group.
int LLVBARS_ALL(CalcKernel*, double*, const double*);
int TOPRANGE(CalcKernel*, double*, const double*);
int LOWRANGE(CalcKernel*, double*, const double*);
// FINDHIGH, FINDHIGHBARS, FINDLOW and FINDLOWBARS share this four-input shape. Keep their
// parameter order in step, since mixing up either the inputs or the routines goes unnoticed by the
// compiler.
int FINDHIGH(CalcKernel*, double*, const double*, const double*, const double*, const double*);
int FINDHIGHBARS(CalcKernel*, double*, const double*, const double*, const double*, const double*);
int FINDLOW(CalcKernel*, double*, const double*, const double*, const double*, const double*);
int FINDLOWBARS(CalcKernel*, double*, const double*, const double*, const double*, const double*);
int HhvEx(CalcKernel*, double*, const double*, const double*, const double*);
int LLVEx(CalcKernel*, double*, const double*, const double*, const double*);

// Signal filters and intraday position
int FILTER(CalcKernel*, double*, const double*, const double*);
int FILTERX(CalcKernel*, double*, const double*, const double*);
int TFILTER(CalcKernel*, double*, const double*, const double*, const double*);
int BARSCOUNTONEDAY(CalcKernel*, double*, const double*, const double*);
int BARSPOSONEDAY(CalcKernel*, double*, const double*);
int RANGE(CalcKernel*, double*, const double*, const double*, const double*);

// Bar-distance counters
int TOTALBARSCOUNT(CalcKernel*, double*, const double*);
int BARSCOUNT(CalcKernel*, double*, const double*);
int BARSLAST(CalcKernel*, double*, const double*);
int BARSSINCE(CalcKernel*, double*, const double*);
int BARSSINCEN(CalcKernel*, double*, const double*, const double*);
int BARSLASTCOUNT(CalcKernel*, double*, const double*);

// Logic and conditions
int CROSS(CalcKernel*, double*, const double*, const double*);
int LONGCROSS(CalcKernel*, double*, const double*, const double*, const double*);
int UPNDAY(CalcKernel*, double*, const double*, const double*);
int DOWNNDAY(CalcKernel*, double*, const double*, const double*);
int NDAY(CalcKernel*, double*, const double*, const double*, const double*);
int EXIST(CalcKernel*, double*, const double*, const double*);
int EXISTR(CalcKernel*, double*, const double*, const double*, const double*);
int EVERY(CalcKernel*, double*, const double*, const double*);
int LAST(CalcKernel*, double*, const double*, const double*, const double*);
// IF and NOT are ordinary identifiers, because the C++ keywords if and not exist in lower case
// only. Renaming them to lower case would break the build.
int IF(CalcKernel*, double*, const double*, const double*, const double*);
int NOT(CalcKernel*, double*, const double*);
int IFN(CalcKernel*, double*, const double*, const double*, const double*);
int BETWEEN(CalcKernel*, double*, const double*, const double*, const double*);

// Arithmetic and rounding
int SQRT(CalcKernel*, double*, const double*);
int EXP(CalcKernel*, double*, const double*);
int LOG(CalcKernel*, double*, const double*);
int LN(CalcKernel*, double*, const double*);
int ABS(CalcKernel*, double*, const double*);
int ACOS(CalcKernel*, double*, const double*);
int ASIN(CalcKernel*, double*, const double*);
int ATAN(CalcKernel*, double*, const double*);
int COS(CalcKernel*, double*, const double*);
int COSH(CalcKernel*, double*, const double*);
int SIN(CalcKernel*, double*, const double*);
int SINH(CalcKernel*, double*, const double*);
int TAN(CalcKernel*, double*, const double*);
int TANH(CalcKernel*, double*, const double*);
int POW(CalcKernel*, double*, const double*, const double*);
int FMOD(CalcKernel*, double*, const double*, const double*);
// On some Unix systems sys/param.h defines MAX and MIN as two-argument macros. With that header
// included first, the four parameters here would not fit the macro and the declaration would fail
// to compile.
int MAX(CalcKernel*, double*, const double*, const double*);
int MIN(CalcKernel*, double*, const double*, const double*);
int CEILING(CalcKernel*, double*, const double*);
int FLOOR(CalcKernel*, double*, const double*);
int INTPART(CalcKernel*, double*, const double*);
int SGN(CalcKernel*, double*, const double*);
// Six separate inputs make eight pointers with the kernel and the result. The inputs are not
// gathered in a list, so the body cannot see how many were really passed; the caller has to supply
// all six.
int MAX6(CalcKernel*, double*, const double*, const double*, const double*, const double*, const double*, const double*);
int MIN6(CalcKernel*, double*, const double*, const double*, const double*, const double*, const double*, const double*);
int FRACPART(CalcKernel*, double*, const double*);
int ROUND(CalcKernel*, double*, const double*);
// One input more than ROUND, under a name of its own, so taking the address of either needs no
// choice between overloads.
int ROUND2(CalcKernel*, double*, const double*, const double*);
int SIGN(CalcKernel*, double*, const double*);
int RAND(CalcKernel*, double*, const double*);

// Statistics
int AVEDEV(CalcKernel*, double*, const double*, const double*);
int STD(CalcKernel*, double*, const double*, const double*);
int STDP(CalcKernel*, double*, const double*, const double*);
int DEVSQ(CalcKernel*, double*, const double*, const double*);
int FORCAST(CalcKernel*, double*, const double*, const double*);
int SLOPE(CalcKernel*, double*, const double*, const double*);
int VAR(CalcKernel*, double*, const double*, const double*);
int VARP(CalcKernel*, double*, const double*, const double*);
int COVAR(CalcKernel*, double*, const double*, const double*, const double*);
int RELATE(CalcKernel*, double*, const double*, const double*, const double*);

// Date and time
int DATE(CalcKernel*, double*);
int PERIOD(CalcKernel*, double*);
int CURTDDATE(CalcKernel*, double*);
int TIME(CalcKernel*, double*);
int YEAR(CalcKernel*, double*);
int MONTH(CalcKernel*, double*);
int WEEKDAY(CalcKernel*, double*);
int DAY(CalcKernel*, double*);
int HOUR(CalcKernel*, double*);
int MINUTE(CalcKernel*, double*);
int TIME2(CalcKernel*, double*);
int WEEKOFYEAR(CalcKernel*, double*);
int DAYSTOTODAY(CalcKernel*, double*);
int TOTALFZNUM(CalcKernel*, double*);
int DATETODAY(CalcKernel*, double*, const double*);
int DAYTODATE(CalcKernel*, double*, const double*);
int TIMETOSEC(CalcKernel*, double*, const double*);
int SECTOTIME(CalcKernel*, double*, const double*);
int MACHINETIME(CalcKernel*, double*);
int MACHINEWEEK(CalcKernel*, double*);
int DATEDIFFDAY(CalcKernel*, double*, const double*);
int FROMOPEN(CalcKernel*, double*);
int DATATYPE(CalcKernel*, double*);
int SYSPARAM(CalcKernel*, double*, const double*);
int CURRENTDATE(CalcKernel*, double*);

// Cost distribution and queries
int COST(CalcKernel*, double*, const double*);
// The only routine outside the drawing group that takes pointer lists instead of typed arrays. The
// const covers the list entries, not the memory they point to, so the compiler will not stop a
// body from writing through ins. Neither list carries its length, so the body must know how many
// entries it may index.
int WINNER(CalcKernel*, void* const* outs, void* const* ins);
int LWINNER(CalcKernel*, double*, const double*, const double*);
int PWINNER(CalcKernel*, double*, const double*, const double*);
int COSTEX(CalcKernel*, double*, const double*, const double*);
int PPART(CalcKernel*, double*, const double*);
int SYS_SCRD(CalcKernel*, double*, const double*);
int SYS_CMA(CalcKernel*, double*, const double*);
int SYS_LJWD(CalcKernel*, double*, const double*);
int SYS_ZJQS(CalcKernel*, double*);
int SYS_QSDN(CalcKernel*, double*);

// Zig-zag and stop-and-reverse
int PEAK(CalcKernel*, double*, const double*, const double*, const double*);
int PEAKBARS(CalcKernel*, double*, const double*, const double*, const double*);
int SAR(CalcKernel*, double*, const double*, const double*, const double*);
int SARTURN(CalcKernel*, double*, const double*, const double*, const double*);
int TROUGH(CalcKernel*, double*, const double*, const double*, const double*);
int TROUGHBARS(CalcKernel*, double*, const double*, const double*, const double*);
// Takes two inputs where PEAK, TROUGH and their BARS forms take three. A signature text copied
// from one of those rows would describe a pointer this routine does not accept.
int ZIG(CalcKernel*, double*, const double*, const double*);

// Market index series
int INDEXA(CalcKernel*, double*);
// The HY_ routines below repeat this shape name for name, except that INDEXDPD has no HY_
// counterpart. Dropping the prefix by mistake in a row therefore still compiles and selects the
// other series.
int INDEXADV(CalcKernel*, double*);
int INDEXDEC(CalcKernel*, double*);
int INDEXC(CalcKernel*, double*);
int INDEXH(CalcKernel*, double*);
int INDEXL(CalcKernel*, double*);
int INDEXO(CalcKernel*, double*);
int INDEXV(CalcKernel*, double*);
int INDEXDPD(CalcKernel*, double*);
int DPTZ1(CalcKernel*, double*);
int DPTZ2(CalcKernel*, double*);
int DPTZ3(CalcKernel*, double*);
int DPTZ4(CalcKernel*, double*);

// Industry index series
int HY_INDEXA(CalcKernel*, double*);
int HY_INDEXADV(CalcKernel*, double*);
int HY_INDEXDEC(CalcKernel*, double*);
int HY_INDEXC(CalcKernel*, double*);
int HY_INDEXH(CalcKernel*, double*);
int HY_INDEXL(CalcKernel*, double*);
int HY_INDEXO(CalcKernel*, double*);
int HY_INDEXV(CalcKernel*, double*);

// Relative strength and breadth
int RPS(CalcKernel*, double*, const double*);
int RPSMA(CalcKernel*, double*, const double*);
int SKNUM(CalcKernel*, double*, const double*, const double*);
int BETAVALUE(CalcKernel*, double*, const double*);
int SHAPE_SHORT(CalcKernel*, double*);
int SHAPE_MID(CalcKernel*, double*);
int SHAPE_LONG(CalcKernel*, double*);

// Text and blocks
int CODE(CalcKernel*, char*);
// A char* result is one text for the whole call, not one per bar. The 256-byte buffer leaves room
// for 255 bytes plus the closing NUL, and the routine is not told the size, so the limit has to be
// kept in the body.
int STKNAME(CalcKernel*, char*);
int HYBLOCK(CalcKernel*, char*);
int DYBLOCK(CalcKernel*, char*);
int GNBLOCK(CalcKernel*, char*);
int ZDBLOCK(CalcKernel*, char*);
int ZHBLOCK(CalcKernel*, char*);
int GNBLOCKNUM(CalcKernel*, double*);
int ZDBLOCKNUM(CalcKernel*, double*);
int ZHBLOCKNUM(CalcKernel*, double*);
// Despite its place among the text routines, the result is double*, so the 256-byte text buffer
// does not apply to it.
int HYZSCODE(CalcKernel*, double*);
// The const char* is a single text shared by all bars, so it must not be indexed by bar as the
// const double* inputs are. Its end is marked by the NUL alone.
int NAMELIKE(CalcKernel*, double*, const char*);
int CODELIKE(CalcKernel*, double*, const char*);
int HYSYL(CalcKernel*, double*);
int HYSJL(CalcKernel*, double*);
int NAMEINCLUDE(CalcKernel*, double*, const char*);
int VAR2STR(CalcKernel*, char*, const double*, const double*);
int STR2CON(CalcKernel*, double*, const char*);
int STRSPACE(CalcKernel*, char*, const char*);
// Two inputs that each fit a text buffer can be too long together: 200 and 100 bytes make 300, or
// 301 with the NUL, against 256. The length of the join has to be bounded before it is written.
int VARCAT(CalcKernel*, char*, const char*, const char*);
// The result leaves through the double*, unlike C's strcmp, which returns it. The 0 that the
// placeholder returns says nothing about the two texts, because it never reads them.
int STRCMP(CalcKernel*, double*, const char*, const char*);
int FINDSTR(CalcKernel*, double*, const char*, const char*);
int INBLOCK(CalcKernel*, double*, const char*);
int BLOCKSETNUM(CalcKernel*, double*, const char*);
int NUMTOSTR(CalcKernel*, char*, const double*, const double*);
int STRCAT(CalcKernel*, char*, const char*, const char*);
int CON2STR(CalcKernel*, char*, const double*, const double*);

// Drawing pass-through
int PLOYLINE(CalcKernel*, void* const* outs, void* const* ins);
// Entries of outs and ins are void*, so the list does not say whether an entry is a number array
// or a text. The body has to know the type by position and cast each entry before reading it.
int DRAWLINE(CalcKernel*, void* const* outs, void* const* ins);
int DRAWKLINE(CalcKernel*, void* const* outs, void* const* ins);
int DRAWNUMBER(CalcKernel*, void* const* outs, void* const* ins);
// Has the same parameter list as DRAWNUMBER, so the suffix is what makes it a second function. The
// same holds for DRAWTEXT and DRAWTEXT_FIX.
int DRAWNUMBER_FIX(CalcKernel*, void* const* outs, void* const* ins);
int DRAWTEXTEX(CalcKernel*, void* const* outs, void* const* ins);
int DRAWTEXT(CalcKernel*, void* const* outs, void* const* ins);
int DRAWTEXT_FIX(CalcKernel*, void* const* outs, void* const* ins);
int DRAWBMP(CalcKernel*, void* const* outs, void* const* ins);
int DRAWBAND(CalcKernel*, void* const* outs, void* const* ins);
int DRAWICON(CalcKernel*, void* const* outs, void* const* ins);
int DRAWTEXTABS(CalcKernel*, void* const* outs, void* const* ins);
int DRAWTEXTREL(CalcKernel*, void* const* outs, void* const* ins);
int FILLRGN(CalcKernel*, void* const* outs, void* const* ins);
int FILLBACK(CalcKernel*, void* const* outs, void* const* ins);
int FILLALLBACK(CalcKernel*, void* const* outs, void* const* ins);
int PARTLINE(CalcKernel*, void* const* outs, void* const* ins);
int DRAWGBK(CalcKernel*, void* const* outs, void* const* ins);
int DRAWSL(CalcKernel*, void* const* outs, void* const* ins);
// Takes typed arrays, unlike the rest of the drawing group, so it must not be called with pointer
// lists. The Windows headers define RGB as a three-argument macro, which the five parameters here
// would not fit; undefine it first where both are needed.
int RGB(CalcKernel*, double*, const double*, const double*, const double*);
int STICKLINE(CalcKernel*, void* const* outs, void* const* ins);
int STICKLINE3D(CalcKernel*, void* const* outs, void* const* ins);
int STICKLINE3DEX(CalcKernel*, void* const* outs, void* const* ins);
int DRAWOX(CalcKernel*, void* const* outs, void* const* ins);
int STRIP(CalcKernel*, void* const* outs, void* const* ins);
int DRAWRECTREL(CalcKernel*, void* const* outs, void* const* ins);
int EXPLAIN(CalcKernel*, void* const* outs, void* const* ins);
int EXPLAINEX(CalcKernel*, void* const* outs, void* const* ins);
// A new routine needs a declaration in this header and exactly one definition, real or
// placeholder. The declaration alone compiles, but a table row that takes the routine's address
// then fails at link.
int EXPLAINICON(CalcKernel*, void* const* outs, void* const* ins);

}  // namespace qorvex::fn
