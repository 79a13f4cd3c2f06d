// Placeholders for the routines not built yet: each is a routine of its own that writes nothing.
// A family deletes its section here when its real routines land.

#include "frame/routines.h"

// PENDING(CODE, CalcKernel*, char*) becomes int CODE(CalcKernel*, char*) { return 0; }. The list
// is variadic because its commas would otherwise split it into further macro arguments, and the
// parameters stay unnamed, so result memory keeps what the caller left there. Each list must match
// frame/routines.h exactly: C++ takes a different list as a new overload, and the declared routine
// then has no body for the linker to find. A placeholder kept beside the real routine defines the
// same function twice, which fails at link. The expansion ends in a brace, so uses need no
// semicolon.
#define PENDING(name, ...) \
  int name(__VA_ARGS__) { return 0; }

namespace qorvex::fn {

// Text and blocks
PENDING(CODE, CalcKernel*, char*)
PENDING(STKNAME, CalcKernel*, char*)
PENDING(HYBLOCK, CalcKernel*, char*)
PENDING(DYBLOCK, CalcKernel*, char*)
PENDING(GNBLOCK, CalcKernel*, char*)
PENDING(ZDBLOCK, CalcKernel*, char*)
PENDING(ZHBLOCK, CalcKernel*, char*)
PENDING(GNBLOCKNUM, CalcKernel*, double*)
PENDING(ZDBLOCKNUM, CalcKernel*, double*)
PENDING(ZHBLOCKNUM, CalcKernel*, double*)
PENDING(HYZSCODE, CalcKernel*, double*)
PENDING(NAMELIKE, CalcKernel*, double*, const char*)
PENDING(CODELIKE, CalcKernel*, double*, const char*)
PENDING(HYSYL, CalcKernel*, double*)
PENDING(HYSJL, CalcKernel*, double*)
PENDING(NAMEINCLUDE, CalcKernel*, double*, const char*)
PENDING(VAR2STR, CalcKernel*, char*, const double*, const double*)
PENDING(STR2CON, CalcKernel*, double*, const char*)
PENDING(STRSPACE, CalcKernel*, char*, const char*)
PENDING(VARCAT, CalcKernel*, char*, const char*, const char*)
PENDING(STRCMP, CalcKernel*, double*, const char*, const char*)
PENDING(FINDSTR, CalcKernel*, double*, const char*, const char*)
PENDING(INBLOCK, CalcKernel*, double*, const char*)
PENDING(BLOCKSETNUM, CalcKernel*, double*, const char*)
PENDING(NUMTOSTR, CalcKernel*, char*, const double*, const double*)
PENDING(STRCAT, CalcKernel*, char*, const char*, const char*)
PENDING(CON2STR, CalcKernel*, char*, const double*, const double*)

// Drawing pass-through
PENDING(PLOYLINE, CalcKernel*, void* const*, void* const*)
PENDING(DRAWLINE, CalcKernel*, void* const*, void* const*)
PENDING(DRAWKLINE, CalcKernel*, void* const*, void* const*)
PENDING(DRAWNUMBER, CalcKernel*, void* const*, void* const*)
PENDING(DRAWNUMBER_FIX, CalcKernel*, void* const*, void* const*)
PENDING(DRAWTEXTEX, CalcKernel*, void* const*, void* const*)
PENDING(DRAWTEXT, CalcKernel*, void* const*, void* const*)
PENDING(DRAWTEXT_FIX, CalcKernel*, void* const*, void* const*)
PENDING(DRAWBMP, CalcKernel*, void* const*, void* const*)
PENDING(DRAWBAND, CalcKernel*, void* const*, void* const*)
PENDING(DRAWICON, CalcKernel*, void* const*, void* const*)
PENDING(DRAWTEXTABS, CalcKernel*, void* const*, void* const*)
PENDING(DRAWTEXTREL, CalcKernel*, void* const*, void* const*)
PENDING(FILLRGN, CalcKernel*, void* const*, void* const*)
PENDING(FILLBACK, CalcKernel*, void* const*, void* const*)
PENDING(FILLALLBACK, CalcKernel*, void* const*, void* const*)
PENDING(PARTLINE, CalcKernel*, void* const*, void* const*)
PENDING(DRAWGBK, CalcKernel*, void* const*, void* const*)
PENDING(DRAWSL, CalcKernel*, void* const*, void* const*)
PENDING(RGB, CalcKernel*, double*, const double*, const double*, const double*)
PENDING(STICKLINE, CalcKernel*, void* const*, void* const*)
PENDING(STICKLINE3D, CalcKernel*, void* const*, void* const*)
PENDING(STICKLINE3DEX, CalcKernel*, void* const*, void* const*)
PENDING(DRAWOX, CalcKernel*, void* const*, void* const*)
PENDING(STRIP, CalcKernel*, void* const*, void* const*)
PENDING(DRAWRECTREL, CalcKernel*, void* const*, void* const*)
PENDING(EXPLAIN, CalcKernel*, void* const*, void* const*)
PENDING(EXPLAINEX, CalcKernel*, void* const*, void* const*)
PENDING(EXPLAINICON, CalcKernel*, void* const*, void* const*)

}  // namespace qorvex::fn
