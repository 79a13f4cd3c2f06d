// Facts about the instrument itself rather than its bar history.
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/cost/cost_model.h"

namespace qorvex::fn {

// Turnover: each bar's volume over the tradable shares at its date, a zero count dividing as is.
int SYS_ER(CalcKernel* k, double* out) {
  const int n = BarCount(k);
  if (n == 0) return 0;
  const std::vector<ShareCapitalRecord> shares = ShareCapital(k);
  if (shares.empty()) return 0;
  for (int i = 0; i < n; ++i) out[i] = k->bars[i].volume / shares[i].floatShares;
  return 0;
}

}  // namespace qorvex::fn
