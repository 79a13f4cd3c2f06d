"""Screening rate of the Python module: one market screened in one process on one thread, on
local threads, and on a two-worker LocalCluster, with the client's peak memory.

    build/default/qorvex_screen_bench --benchmark_filter=instruments:500/   # writes the market once
    tools/dev python bench/python_screen.py build/default/bench_market

The market is the screen benchmark's (5,000 instruments of 2,500 daily bars) and the formula
its ten-call one; each figure is the best of three runs. Not run by CI: run it on a quiet
machine.
"""

import argparse
import os
import resource
import time

import qorvex

CLASSIC = ("CL:=C; DIF:EMA(CL,12)-EMA(CL,26); DEA:EMA(DIF,9); "
           "LL:=LLV(L,9); HH:=HHV(H,9); K:(CL-LL)/(HH-LL)*100; "
           "MID:MA(CL,20); UP:MID+2*STD(CL,20); "
           "DIF>DEA AND K<80 AND CL>MID AND CL<UP")


def timed(label, run, bars_per_instrument, repeat=3):
    """The best of `repeat` runs: the first also pays for reading the files and warming up."""
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        rows = run()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    count = len(rows)
    print(f"{label:<60} {count:>6} instruments in {best:6.2f} s: {count / best:9.0f} instruments/s, "
          f"{count * bars_per_instrument / best / 1e6:7.2f} M bars/s, {int(rows['selected'].sum())} selected")
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("market")
    parser.add_argument("--formula", default=CLASSIC)
    parser.add_argument("--bars", type=int, default=2500, help="bars per instrument")
    args = parser.parse_args()
    cores = os.cpu_count()

    one = timed("one process, one thread", lambda: qorvex.screen(args.formula, args.market, jobs=1), args.bars)
    threads = timed(f"one process, {cores} threads",
                    lambda: qorvex.screen(args.formula, args.market, jobs=cores), args.bars)
    assert threads.equals(one)

    import dask
    from distributed import Client, LocalCluster
    # Dask starts its workers with MALLOC_TRIM_THRESHOLD_=65536, which also fixes glibc's mmap
    # threshold at 128 KiB: then every instrument's areas are mapped and unmapped, and threads
    # of one worker contend on it. The README's cluster how-to raises it; both are measured.
    spawn = dask.config.get("distributed.nanny.pre-spawn-environ")
    for label, trim in [("dask's malloc setting", spawn.get("MALLOC_TRIM_THRESHOLD_")),
                        ("MALLOC_TRIM_THRESHOLD_=128 MiB", 1 << 27)]:
        with dask.config.set({"distributed.nanny.pre-spawn-environ": {**spawn, "MALLOC_TRIM_THRESHOLD_": trim}}), \
                LocalCluster(n_workers=2, threads_per_worker=max(1, cores // 2), processes=True,
                             dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0") as cluster, \
                Client(cluster) as client:
            client.run(lambda: __import__("qorvex").functions())  # each worker loads its library first
            spread = timed(f"two workers x {max(1, cores // 2)} threads, {label}",
                           lambda: qorvex.screen(args.formula, args.market, client=client), args.bars)
            assert spread.equals(one)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"client peak resident size {peak:.0f} MB")


if __name__ == "__main__":
    main()
