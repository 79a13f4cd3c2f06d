"""Screening rate of the Python module: one market screened in one process on one thread, on
local threads, and on a two-worker LocalCluster, with the client's peak memory.

    build/default/qorvex_screen_bench --benchmark_filter=instruments:500/   # writes the market once
    tools/dev python bench/python_screen.py build/default/bench_market

The market is the screen benchmark's (5,000 instruments of 2,500 daily bars) and the formula
its ten-call one. Not run by CI: run it on a quiet machine.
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


def timed(label, run, bars_per_instrument):
    start = time.perf_counter()
    rows = run()
    elapsed = time.perf_counter() - start
    count = len(rows)
    print(f"{label:<34} {count:>6} instruments in {elapsed:6.2f} s: {count / elapsed:9.0f} instruments/s, "
          f"{count * bars_per_instrument / elapsed / 1e6:7.2f} M bars/s, {int(rows['selected'].sum())} selected")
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

    from distributed import Client, LocalCluster
    with LocalCluster(n_workers=2, threads_per_worker=max(1, cores // 2), processes=True,
                      dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0") as cluster, \
            Client(cluster) as client:
        client.run(lambda: __import__("qorvex").functions())  # each worker loads its library first
        spread = timed(f"two workers x {max(1, cores // 2)} threads",
                       lambda: qorvex.screen(args.formula, args.market, client=client), args.bars)
        # One batch per worker, screened on the worker's threads by the screen library itself.
        whole = timed("two workers, one batch each",
                      lambda: qorvex.screen(args.formula, args.market, client=client, jobs=max(1, cores // 2),
                                            batch_size=-(-len(one) // 2)), args.bars)
    assert spread.equals(one) and whole.equals(one)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"client peak resident size {peak:.0f} MB")


if __name__ == "__main__":
    main()
