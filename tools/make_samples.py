#!/usr/bin/env python3
"""Writes the bundled sample data directory (samples/): synthetic instruments and indices.

Every number is made up by a seeded random walk; nothing is market data. The same seed gives
the same files byte for byte, so `tools/make_samples.py && git diff samples` shows no change.

What it makes, on a trading calendar of weekdays less approximate exchange holidays from
2021-01-04 to 2024-12-31:
  - market indices 1.000001, 0.399001, 0.399006, with advancing and declining counts;
  - industry indices 1.880310, 1.880471, 1.880387;
  - stocks 0.300750 (growth board, 20 % limit), 1.601000 and 0.000651 (10 % limit), each
    following its industry and the market, with fat-tailed moves that stop at the price
    limits, gaps at the open, a bonus-share issue, cash dividends and a trading suspension;
  - daily bars for every instrument, and 5-minute bars for the last five trading days that
    agree with those days' daily bars (open, close, range, volume and amount);
  - per instrument a facts file: share-capital history, quote snapshot of the last day,
    instrument figures, blocks, and for the stocks small relative-strength and breadth tables;
  - blocks.json with block member counts.
"""

import datetime as dt
import json
import math
import random
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

SEED = 15
OUT = Path(__file__).resolve().parent.parent / "samples"
FIRST, LAST = dt.date(2021, 1, 4), dt.date(2024, 12, 31)
INTRADAY_DAYS = 5

HOLIDAYS = [
    ("2021-01-01", "2021-01-01"), ("2021-02-11", "2021-02-17"), ("2021-04-05", "2021-04-05"),
    ("2021-05-03", "2021-05-05"), ("2021-06-14", "2021-06-14"), ("2021-09-20", "2021-09-21"),
    ("2021-10-01", "2021-10-07"), ("2022-01-03", "2022-01-03"), ("2022-01-31", "2022-02-04"),
    ("2022-04-04", "2022-04-05"), ("2022-05-02", "2022-05-04"), ("2022-06-03", "2022-06-03"),
    ("2022-09-12", "2022-09-12"), ("2022-10-03", "2022-10-07"), ("2023-01-02", "2023-01-02"),
    ("2023-01-23", "2023-01-27"), ("2023-04-05", "2023-04-05"), ("2023-05-01", "2023-05-03"),
    ("2023-06-22", "2023-06-23"), ("2023-09-29", "2023-09-29"), ("2023-10-02", "2023-10-06"),
    ("2024-01-01", "2024-01-01"), ("2024-02-09", "2024-02-16"), ("2024-04-04", "2024-04-05"),
    ("2024-05-01", "2024-05-03"), ("2024-06-10", "2024-06-10"), ("2024-09-16", "2024-09-17"),
    ("2024-10-01", "2024-10-07"),
]


def trading_days():
    off = set()
    for a, b in HOLIDAYS:
        d, end = dt.date.fromisoformat(a), dt.date.fromisoformat(b)
        while d <= end:
            off.add(d)
            d += dt.timedelta(days=1)
    d, days = FIRST, []
    while d <= LAST:
        if d.weekday() < 5 and d not in off:
            days.append(d)
        d += dt.timedelta(days=1)
    return days


def cents(x):
    return float(Decimal(repr(x)).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def limit_prices(reference, rate):
    ref = Decimal(repr(reference))
    up = (ref * (1 + Decimal(repr(rate)))).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
    down = (ref * (1 - Decimal(repr(rate)))).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
    return float(up), float(down)


class Walk:
    """Shared return factors: the market, with a slowly varying volatility, and each sector."""

    def __init__(self, rng, n):
        self.market, vol = [], 0.011
        for _ in range(n):
            vol = min(0.025, max(0.006, 0.94 * vol + 0.06 * abs(rng.gauss(0, 0.012))))
            self.market.append(rng.gauss(0.0001, vol))
        self.sectors = {}

    def sector(self, rng, name, beta, drift, noise):
        if name not in self.sectors:
            self.sectors[name] = [beta * m + rng.gauss(drift, noise) for m in self.market]
        return self.sectors[name]


def ohlc(rng, prev, ret, vol, gap_scale=0.35, limits=None):
    """One day's prices from the previous close and the day's return, inside the limits."""
    gap = rng.gauss(0, gap_scale * vol)
    if rng.random() < 0.03:  # an occasional large opening gap
        gap += rng.choice((-1, 1)) * rng.uniform(2, 4) * vol
    close, open_ = prev * math.exp(ret), prev * math.exp(gap)
    high = max(open_, close) * (1 + abs(rng.gauss(0, 0.45 * vol)))
    low = min(open_, close) * (1 - abs(rng.gauss(0, 0.45 * vol)))
    if limits:
        up, down = limits
        open_, close = min(max(open_, down), up), min(max(close, down), up)
        high, low = min(high, up), max(low, down)
    o, c = cents(open_), cents(close)
    return o, max(cents(high), o, c), min(cents(low), o, c), c


def stock_series(rng, days, walk, spec):
    """Daily bars of one stock, with its share capital and corporate events."""
    sector = walk.sectors[spec["industry"]]
    bars, prev, shares = [], spec["start"], list(spec["capital"][0][1:])
    events = {dt.date.fromisoformat(d): e for d, e in spec.get("events", {}).items()}
    capital = {dt.date.fromisoformat(d): (t, f) for d, t, f in spec["capital"]}
    suspended = {dt.date.fromisoformat(d) for d in spec.get("suspended", [])}
    vol = spec["vol"]
    for i, day in enumerate(days):
        if day in capital:
            shares = list(capital[day])
        if day in suspended:
            continue
        reference = prev
        event = events.get(day)
        if event:  # ex-rights: the reference price drops by the dividend and the bonus shares
            reference = cents((prev - event.get("cash", 0.0)) / (1 + event.get("bonus", 0.0)))
        limits = limit_prices(reference, spec["limit"])
        ret = spec["beta"] * sector[i] + rng.gauss(0, vol)
        if rng.random() < spec["jump"]:
            ret += rng.choice((-1, 1)) * rng.uniform(0.05, 0.2)
        if bars and days[i - 1] in suspended:  # first day back from a suspension
            ret += 0.12
        o, h, l, c = ohlc(rng, reference, ret, vol, limits=limits)
        at_limit = c >= limits[0] or c <= limits[1]
        if at_limit and rng.random() < 0.3:  # a one-price day: opened at the limit and stayed
            o = h = l = c
        turnover = spec["turnover"] * math.exp(rng.gauss(0, 0.35)) * (1 + 18 * abs(math.log(c / reference)))
        if o == h == l == c:
            turnover *= 0.08
        volume = max(100, round(shares[1] * turnover / 100) * 100)
        vwap = min(max(rng.uniform(l, h) * 0.3 + (o + h + l + c) / 4 * 0.7, l), h)
        bars.append({"date": day, "open": o, "high": h, "low": l, "close": c,
                     "volume": volume, "amount": round(volume * vwap, 2), "prev": reference,
                     "limits": limits})
        prev = c
    return bars


def index_series(rng, days, returns, spec):
    bars, prev = [], spec["start"]
    for i, day in enumerate(days):
        ret = returns[i] + rng.gauss(0, spec["noise"])
        vol = max(abs(ret), 0.008)
        o, h, l, c = ohlc(rng, prev, ret, vol, gap_scale=0.15)
        volume = round(spec["volume"] * math.exp(rng.gauss(0, 0.2)) * (1 + 15 * abs(ret)))
        bar = {"date": day, "open": o, "high": h, "low": l, "close": c, "volume": volume,
               "amount": round(volume * (h + l + 2 * c) / 4 * spec["price_per_share"] / c, 2),
               "prev": prev}
        if "issues" in spec:
            n = spec["issues"]
            share_up = 1 / (1 + math.exp(-ret / 0.006))
            adv = min(n, max(0, round(n * share_up + rng.gauss(0, 0.03 * n))))
            flat = round(n * rng.uniform(0.02, 0.06))
            bar["advancing"], bar["declining"] = adv, max(0, n - adv - flat)
        bars.append(bar)
        prev = c
    return bars


INTRADAY_TIMES = [f"{(570 + 5 * k) // 60:02d}:{(570 + 5 * k) % 60:02d}" for k in range(1, 25)] + \
                 [f"{(780 + 5 * k) // 60:02d}:{(780 + 5 * k) % 60:02d}" for k in range(1, 25)]


def intraday(rng, bar, limits=None):
    """48 five-minute bars from the day's open to its close; the day takes their range and sums."""
    n = len(INTRADAY_TIMES)
    o, c = bar["open"], bar["close"]
    sigma = max(abs(math.log(bar["high"] / bar["low"])), 0.004) / math.sqrt(n) * 0.9
    path = [0.0]
    for _ in range(n):
        path.append(path[-1] + rng.gauss(0, sigma))
    # Brownian bridge: pinned to the open at the start and the close at the end
    total = math.log(c / o)
    points = [o * math.exp(path[k] - k / n * (path[n] - total)) for k in range(n + 1)]
    if limits:
        points = [min(max(p, limits[1]), limits[0]) for p in points]
    weights = [1.8 - 1.4 * math.sin(math.pi * (k + 0.5) / n) + rng.uniform(0, 0.3) for k in range(n)]
    scale = bar["volume"] / sum(weights)
    volumes = [round(w * scale / 100) * 100 for w in weights]
    volumes[-1] = max(0, bar["volume"] - sum(volumes[:-1]))
    out = []
    for k in range(n):
        a, b = points[k], points[k + 1]
        hi = max(a, b) * (1 + abs(rng.gauss(0, sigma * 0.4)))
        lo = min(a, b) * (1 - abs(rng.gauss(0, sigma * 0.4)))
        if limits:
            hi, lo = min(hi, limits[0]), max(lo, limits[1])
        bo, bc = cents(a), cents(b) if k < n - 1 else c
        if k == 0:
            bo = o
        bh, bl = max(cents(hi), bo, bc), min(cents(lo), bo, bc)
        if o == bar["high"] == bar["low"] == c:  # a one-price day stays one price
            bo = bh = bl = bc = c
        out.append({"time": INTRADAY_TIMES[k], "open": bo, "high": bh, "low": bl, "close": bc,
                    "volume": volumes[k], "amount": round(volumes[k] * (bh + bl + bc) / 3, 2)})
    bar["high"] = max(b["high"] for b in out)
    bar["low"] = min(b["low"] for b in out)
    # index amounts are not price times volume: scale the bars to the day's amount
    scale = bar["amount"] / max(sum(b["amount"] for b in out), 1.0)
    for b in out:
        b["amount"] = round(b["amount"] * scale, 2)
    bar["amount"] = round(sum(b["amount"] for b in out), 2)
    for b in out:
        b["date"] = bar["date"]
        if "advancing" in bar:
            b["advancing"], b["declining"] = bar["advancing"], bar["declining"]
    return out


def fmt(x):
    return f"{x:.2f}"


def write_bars(path, bars, with_time=False):
    breadth = "advancing" in bars[0]
    head = ["date"] + (["time"] if with_time else []) + ["open", "high", "low", "close", "volume", "amount"]
    head += ["advancing", "declining"] if breadth else []
    lines = [",".join(head)]
    for b in bars:
        row = [b["date"].isoformat()] + ([b["time"]] if with_time else [])
        row += [fmt(b["open"]), fmt(b["high"]), fmt(b["low"]), fmt(b["close"]), str(int(b["volume"])),
                fmt(b["amount"])]
        row += [str(b["advancing"]), str(b["declining"])] if breadth else []
        lines.append(",".join(row))
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def quote(rng, bars):
    last = bars[-1]
    c = last["close"]
    inner = round(last["volume"] * rng.uniform(0.4, 0.6) / 100) * 100
    return {
        "prevClose": last["prev"], "todayOpen": last["open"], "dayHigh": last["high"],
        "dayLow": last["low"], "lastPrice": c, "totalVolume": last["volume"],
        "lastVolume": rng.randint(1, 50) * 100, "totalAmount": last["amount"],
        "innerVolume": inner, "outerVolume": last["volume"] - inner,
        "tickChange": rng.choice((0.0, 0.01, -0.01)), "tradeDirection": rng.choice((0, 1)),
        "tickCount": rng.randint(8000, 60000),
        "bidPrice": [cents(c - 0.01 * k) for k in range(10)],
        "bidVolume": [rng.randint(1, 400) * 100 for _ in range(10)],
        "askPrice": [cents(c + 0.01 * (k + 1)) for k in range(10)],
        "askVolume": [rng.randint(1, 400) * 100 for _ in range(10)],
    }


def dump(path, value):
    path.write_text(json.dumps(value, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


def main():
    rng = random.Random(SEED)
    days = trading_days()
    walk = Walk(rng, len(days))
    OUT.mkdir(exist_ok=True)
    for old in OUT.glob("[0-9]*.*"):
        old.unlink()

    indices = [
        # market, code, name, spec
        (1, "000001", "示例上证指数", {"start": 3400.0, "beta": 1.0, "noise": 0.002, "volume": 3.2e10,
                                   "price_per_share": 12.0, "issues": 2100}),
        (0, "399001", "示例深证成指", {"start": 14000.0, "beta": 1.15, "noise": 0.003, "volume": 4.1e10,
                                   "price_per_share": 13.0, "issues": 2700}),
        (0, "399006", "示例创业板指", {"start": 2900.0, "beta": 1.35, "noise": 0.006, "volume": 1.3e10,
                                   "price_per_share": 19.0, "issues": 1300}),
    ]
    industries = [
        (1, "880310", "示例电池指数", "电池", {"start": 1000.0, "beta": 1.3, "drift": 0.0001, "noise": 0.008,
                                        "volume": 2.1e9, "price_per_share": 60.0, "pe": 28.0, "pb": 4.2}),
        (1, "880471", "示例银行指数", "银行", {"start": 1000.0, "beta": 0.7, "drift": 0.0, "noise": 0.004,
                                        "volume": 3.5e9, "price_per_share": 6.0, "pe": 5.5, "pb": 0.6}),
        (1, "880387", "示例家电指数", "家用电器", {"start": 1000.0, "beta": 0.95, "drift": 0.0001,
                                          "noise": 0.006, "volume": 9.0e8, "price_per_share": 35.0,
                                          "pe": 14.0, "pb": 2.8}),
    ]
    stocks = [
        {"market": 0, "code": "300750", "name": "示例电池", "industry": "电池", "start": 380.0,
         "beta": 1.1, "vol": 0.014, "limit": 0.20, "jump": 0.008,
         "turnover": 0.011, "eps": 7.8, "book": 52.0,
         "capital": [("2021-01-04", 2.33e9, 1.02e9), ("2021-08-16", 2.33e9, 1.61e9),
                     ("2022-06-20", 3.262e9, 2.254e9)],
         "events": {"2022-06-20": {"bonus": 0.4, "cash": 0.65}, "2023-06-19": {"cash": 2.52},
                    "2024-06-17": {"cash": 5.03}},
         "region": "福建板块", "concepts": ["锂电池", "新能源车", "储能"]},
        {"market": 1, "code": "601000", "name": "示例银行", "industry": "银行", "start": 11.2,
         "beta": 0.9, "vol": 0.007, "limit": 0.10, "jump": 0.003,
         "turnover": 0.0035, "eps": 1.62, "book": 14.1,
         "capital": [("2021-01-04", 1.94e10, 1.94e10)],
         "events": {"2021-07-09": {"cash": 0.47}, "2022-07-08": {"cash": 0.52},
                    "2023-07-07": {"cash": 0.55}, "2024-07-05": {"cash": 0.58}},
         "region": "上海板块", "concepts": ["金融科技", "高股息"]},
        {"market": 0, "code": "000651", "name": "示例电器", "industry": "家用电器", "start": 58.0,
         "beta": 1.0, "vol": 0.011, "limit": 0.10, "jump": 0.006,
         "turnover": 0.0075, "eps": 4.1, "book": 21.5,
         "capital": [("2021-01-04", 6.02e9, 5.91e9), ("2023-03-01", 5.63e9, 5.52e9)],
         "events": {"2021-06-21": {"cash": 3.0}, "2022-07-15": {"cash": 2.0},
                    "2023-07-14": {"cash": 2.0}, "2024-07-12": {"cash": 2.1}},
         "suspended": ["2022-03-14", "2022-03-15", "2022-03-16", "2022-03-17", "2022-03-18",
                       "2022-03-21"],
         "region": "广东板块", "concepts": ["智能家居", "高股息"]},
    ]

    series = {}
    facts = {}
    for market, code, name, spec in indices:
        returns = [spec["beta"] * m for m in walk.market]
        series[(market, code)] = index_series(rng, days, returns, spec)
        facts[(market, code)] = {"code": code, "market": market, "name": name,
                                 "info": {"volumeUnit": 100}}
    for market, code, name, block, spec in industries:
        returns = walk.sector(rng, block, spec["beta"], spec["drift"], spec["noise"])
        series[(market, code)] = index_series(rng, days, returns, spec)
        last = series[(market, code)][-1]["close"]
        facts[(market, code)] = {
            "code": code, "market": market, "name": name,
            "info": {"volumeUnit": 100, "earningsPerShare": round(last / spec["pe"], 4),
                     "pbNumerator": last, "pbDenominator": round(last / spec["pb"] * 100, 4)}}
    for s in stocks:
        key = (s["market"], s["code"])
        series[key] = stock_series(rng, days, walk, s)
        ind = next(i for i in industries if i[3] == s["industry"])
        bars = series[key]
        facts[key] = {
            "code": s["code"], "market": s["market"], "name": s["name"], "period": "day",
            "sessions": ["09:30-11:30", "13:00-15:00"],
            "info": {"volumeUnit": 100, "tradableShares": s["capital"][-1][2],
                     "earningsPerShare": s["eps"], "pbNumerator": bars[-1]["close"],
                     "pbDenominator": round(s["book"] * 100, 2)},
            "shareCapital": [{"date": d, "totalShares": t, "floatShares": f} for d, t, f in s["capital"]],
            "industry": {"name": ind[3], "indexMarket": ind[0], "indexCode": ind[1]},
            "region": s["region"], "concepts": s["concepts"],
        }

    intraday_bars = {}
    for key, bars in series.items():
        last_days = bars[-INTRADAY_DAYS:]
        intraday_bars[key] = [b for bar in last_days for b in intraday(rng, bar, bar.get("limits"))]

    for key, bars in series.items():
        f = facts[key]
        f["quote"] = quote(rng, bars)
        last5 = bars[-INTRADAY_DAYS:]
        f["info"]["avgMinuteVolume5"] = round(sum(b["volume"] for b in last5) / (240 * len(last5)))
        f["openingValue"] = round(intraday_bars[key][0]["volume"] * 0.15 / 100)
        f["minutesSinceOpen"] = 240
        f["priceSpeed"] = round(rng.uniform(-0.5, 0.5), 2)
    for s in stocks:
        key = (s["market"], s["code"])
        recent = series[key][-60:]
        facts[key]["rps"] = [{"date": b["date"].isoformat(),
                              "values": [round(rng.uniform(1, 99), 2) for _ in range(4)]} for b in recent]
        facts[key]["rpsAverage"] = [{"date": b["date"].isoformat(), "value": round(rng.uniform(1, 99), 2)}
                                    for b in recent]
        facts[key]["breadth"] = [{"date": b["date"].isoformat(),
                                  "counts": [rng.randint(0, 60) for _ in range(6)]} for b in recent]

    for (market, code), bars in series.items():
        write_bars(OUT / f"{market}.{code}.day.csv", bars)
        write_bars(OUT / f"{market}.{code}.5min.csv", intraday_bars[(market, code)], with_time=True)
        dump(OUT / f"{market}.{code}.json", facts[(market, code)])
    dump(OUT / "blocks.json", {"电池": 41, "银行": 42, "家用电器": 73, "锂电池": 126, "新能源车": 233,
                               "储能": 188, "金融科技": 154, "高股息": 97, "智能家居": 61,
                               "福建板块": 168, "上海板块": 412, "广东板块": 823})


if __name__ == "__main__":
    main()
