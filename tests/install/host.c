/* A minimal terminal built against the installed qorvex.h, as C (pkg-config) and as C++
 * (find_package): registers the rows, attaches a kernel of six bars, calls MA(CLOSE,3) through
 * the row's routine and checks the averages and the untouched leading bars. */
#include <qorvex.h>

#include <stdio.h>
#include <string.h>

typedef int (*SeriesNumberRoutine)(CalcKernel*, double*, const double*, const double*);

static AnyRoutine average = NULL;
static int rows = 0;

static void OnRow(const FunctionDef* row, void* scratch) {
  (void)scratch;
  ++rows;
  if (strcmp(row->name, "MA") == 0 && strncmp(row->signature, "220", sizeof row->signature) == 0) {
    average = row->routine;
  }
}

static int32_t NoData(const char* code, uint16_t market, int16_t request, void* area, int32_t count,
                      int64_t zero1, int64_t zero2, uint8_t flag, void* extra) {
  (void)code, (void)market, (void)request, (void)area, (void)count;
  (void)zero1, (void)zero2, (void)flag, (void)extra;
  return 0;
}

int main(void) {
  enum { kBars = 6 };
  static const double closes[kBars] = {10, 11, 12, 13, 14, 18};
  const double expected[kBars] = {-1, -1, 11, 12, 13, 15};
  BarRecord bars[kBars];
  double period[kBars], out[kBars];
  CalcKernel kernel;
  int i, failed = 0;

  RegisterExternCalc(OnRow, NoData);
  if (average == NULL) {
    fprintf(stderr, "host: no MA row among %d rows\n", rows);
    return 1;
  }
  memset(bars, 0, sizeof bars);
  memset(&kernel, 0, sizeof kernel);
  for (i = 0; i < kBars; ++i) {
    bars[i].dateTime = (20240101LL + i) * 1000000000LL;
    bars[i].open = bars[i].high = bars[i].low = bars[i].close = closes[i];
    period[i] = 3;
    out[i] = -1; /* bars before the first full window stay as the host left them */
  }
  kernel.period = 4; /* day */
  kernel.barCount = kBars;
  kernel.bars = bars;
  kernel.fullSeries = 1;
  kernel.kernelId[0] = 7;
  memcpy(kernel.code, "300750", 7);
  NotifyDelICalcKernel(&kernel, QORVEX_EVENT_ATTACH, 0, 0);
  ((SeriesNumberRoutine)average)(&kernel, out, closes, period);
  NotifyDelICalcKernel(&kernel, QORVEX_EVENT_RELEASE, 0, 0);
  for (i = 0; i < kBars; ++i) {
    printf("%g%c", out[i], i + 1 < kBars ? ' ' : '\n');
    if (out[i] != expected[i]) failed = 1;
  }
  if (failed) fprintf(stderr, "host: MA(CLOSE,3) differs from the expected averages\n");
  return failed || rows != 359;
}
