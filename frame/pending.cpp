// Placeholders for the routines not built yet: each is a routine of its own that writes nothing.
// A family deletes its section here when its real routines land.

#include "frame/routines.h"

#define PENDING(name, ...) \
  int name(__VA_ARGS__) { return 0; }

namespace qorvex::fn {

// Market index series
PENDING(INDEXA, CalcKernel*, double*)
PENDING(INDEXADV, CalcKernel*, double*)
PENDING(INDEXDEC, CalcKernel*, double*)
PENDING(INDEXC, CalcKernel*, double*)
PENDING(INDEXH, CalcKernel*, double*)
PENDING(INDEXL, CalcKernel*, double*)
PENDING(INDEXO, CalcKernel*, double*)
PENDING(INDEXV, CalcKernel*, double*)
PENDING(INDEXDPD, CalcKernel*, double*)
PENDING(DPTZ1, CalcKernel*, double*)
PENDING(DPTZ2, CalcKernel*, double*)
PENDING(DPTZ3, CalcKernel*, double*)
PENDING(DPTZ4, CalcKernel*, double*)

// Industry index series
PENDING(HY_INDEXA, CalcKernel*, double*)
PENDING(HY_INDEXADV, CalcKernel*, double*)
PENDING(HY_INDEXDEC, CalcKernel*, double*)
PENDING(HY_INDEXC, CalcKernel*, double*)
PENDING(HY_INDEXH, CalcKernel*, double*)
PENDING(HY_INDEXL, CalcKernel*, double*)
PENDING(HY_INDEXO, CalcKernel*, double*)
PENDING(HY_INDEXV, CalcKernel*, double*)

// Relative strength and breadth
PENDING(RPS, CalcKernel*, double*, const double*)
PENDING(RPSMA, CalcKernel*, double*, const double*)
PENDING(SKNUM, CalcKernel*, double*, const double*, const double*)
PENDING(BETAVALUE, CalcKernel*, double*, const double*)
PENDING(SHAPE_SHORT, CalcKernel*, double*)
PENDING(SHAPE_MID, CalcKernel*, double*)
PENDING(SHAPE_LONG, CalcKernel*, double*)

}  // namespace qorvex::fn
