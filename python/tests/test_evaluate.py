import os
import threading
import warnings
import time

import numpy as np
import pandas as pd
import pytest

import qorvex
from conftest import SAMPLES, run_tool, tool_frame

STOCK = SAMPLES / "0.300750.day.csv"
FACTS = SAMPLES / "0.300750.json"

# Formulas across the families, the instrument's facts included (quote, share capital, blocks).
FORMULAS = [
    "MA(C,5)",
    "DIF:EMA(C,12)-EMA(C,26); DEA:EMA(DIF,9); MACD:(DIF-DEA)*2,COLORSTICK",
    "N:=9; RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100; K:SMA(RSV,3,1); D:SMA(K,3,1); J:3*K-2*D",
    "MID:MA(C,20); UP:MID+2*STD(C,20); X:CROSS(C,MID)",
    "Z:ZIG(3,10); S:SAR(10,2,20)",
    "W:WINNER(C); CO:COST(50)",
    "D:DYNAINFO(7); E:DYNAINFO(4)",
    "BARSLAST(C>REF(C,1)*1.05)",
    "@MACD",
    "@KDJ",
]


def assert_same(result, expected):
    assert list(result.columns) == list(expected.columns)
    assert len(result) == len(expected)
    for name in expected.columns:
        np.testing.assert_array_equal(result[name].to_numpy(), expected[name].to_numpy(), err_msg=name)


@pytest.mark.parametrize("formula", FORMULAS)
@pytest.mark.parametrize("single_bar", [False, True])
def test_evaluate_equals_the_tool(sample_bars, formula, single_bar):
    expected = tool_frame("--bars", str(STOCK), "--instrument", str(FACTS), formula,
                          *(["--single-bar"] if single_bar else []))
    result = qorvex.evaluate(formula, sample_bars, instrument=FACTS, single_bar=single_bar)
    assert_same(result, expected)
    assert result.index.equals(sample_bars.index)


def test_intraday_bars_and_parameters():
    bars = qorvex.load_bars(SAMPLES / "0.300750.5min.csv", period="5min")
    formula = "N:=3; A:MA(C,N); T:TIME"
    expected = tool_frame("--bars", str(SAMPLES / "0.300750.5min.csv"), "--period", "5min",
                          "--set", "N=7", formula)
    result = qorvex.evaluate(formula, bars, params={"N": 7})
    assert_same(result, expected)


# Bars files read as the tool reads --bars: the period from the name, coarser periods built,
# the reader's options.
BAD_ROW = "date,open,high,low,close,Adj Close\n2024-01-02,1,2,0.5,1.5,0.75\n" \
          "2024-01-03,1,2,3,1.5,0.75\n2024-01-04,1,2,0.5,1.8,0.9\n"
READ_CASES = [
    # (file text or sample name, load_bars options, tool options)
    ("0.300750.5min.csv", {}, []),
    ("0.300750.day.csv", {"period": "week"}, ["--period", "week"]),
    (BAD_ROW, {"skip_bad_rows": True, "adjust": True}, ["--skip-bad-rows", "--adjust"]),
    ("date,open,high,low,close\n02.01.2024,1,2,0.5,1.5\n03.01.2024,1,2,0.5,1.7\n",
     {"date_format": "%d.%m.%Y"}, ["--date-format", "%d.%m.%Y"]),
]


@pytest.mark.parametrize("source, options, tool_options", READ_CASES)
def test_load_bars_reads_as_the_tool(tmp_path, source, options, tool_options):
    if source.endswith(".csv"):
        path = SAMPLES / source
    else:
        path = tmp_path / "bars.csv"
        path.write_text(source)
    formula = "O:O; H:H; L:L; C:C; V:VOL"
    expected = tool_frame("--bars", str(path), *tool_options, formula)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        bars = qorvex.load_bars(path, **options)
    _, _, err = run_tool("eval", "--bars", str(path), *tool_options, formula)
    notes = [line.removeprefix("qorvex: ") for line in err.splitlines()]
    assert [str(w.message) for w in caught] == notes == bars.attrs["notes"]
    assert_same(qorvex.evaluate(formula, bars), expected)


def test_index_order_and_invalid_bars(sample_bars):
    # Newest-first rows come back on their own index; bars before the first full window are NaN.
    reversed_bars = sample_bars.iloc[::-1]
    forward = qorvex.evaluate("MA(C,5)", sample_bars)
    backward = qorvex.evaluate("MA(C,5)", reversed_bars)
    assert backward.index.equals(reversed_bars.index)
    np.testing.assert_array_equal(backward["MA(C,5)"].to_numpy()[::-1], forward["MA(C,5)"].to_numpy())
    assert forward["MA(C,5)"].iloc[:4].isna().all() and forward["MA(C,5)"].iloc[4:].notna().all()
    # The column is the evaluator's own buffer, handed over without a copy.
    owner = forward["MA(C,5)"].to_numpy()
    while isinstance(owner, np.ndarray):
        owner = owner.base
    assert type(owner).__name__ == "PyCapsule"


def test_frames_named_as_files_are(sample_bars):
    # A date column instead of an index, Chinese headers, text dates: the reader's forms.
    frame = pd.DataFrame({
        "日期": sample_bars.index.strftime("%Y/%m/%d"),
        "开盘": sample_bars["open"].to_numpy(), "最高": sample_bars["high"].to_numpy(),
        "最低": sample_bars["low"].to_numpy(), "收盘": sample_bars["close"].to_numpy(),
        "成交量": sample_bars["volume"].to_numpy(),
    })
    result = qorvex.evaluate("A:MA(C,5); V:VOL; M:AMO", frame)
    assert result.index.equals(frame.index)
    expected = qorvex.evaluate("A:MA(C,5); V:VOL", sample_bars)
    np.testing.assert_array_equal(result["A"].to_numpy(), expected["A"].to_numpy())
    np.testing.assert_array_equal(result["V"].to_numpy(), expected["V"].to_numpy())
    # A missing amount column gives invalid bars, never zeros; so does a column of NaN only.
    assert result["M"].isna().all()
    no_volume = sample_bars.assign(volume=np.nan)
    assert qorvex.evaluate("VOL", no_volume)["VOL"].isna().all()


def test_texts_and_drawings(sample_bars):
    result = qorvex.evaluate("A:C,COLORRED; N:STKNAME; DRAWTEXT(C>O,L,'up')", sample_bars,
                             instrument=FACTS)
    assert list(result.columns) == ["A"]
    assert result.attrs["attributes"]["A"] == ["COLORRED"]
    assert result.attrs["texts"] == {"N": qorvex.load_instrument(FACTS).name}
    (drawing,) = result.attrs["drawings"]
    assert drawing["function"] == "DRAWTEXT"
    condition, price, text = drawing["items"]
    np.testing.assert_array_equal(condition, (sample_bars["close"] > sample_bars["open"]).astype(float))
    assert text == "up"


def test_reader_errors_carry_the_tools_position(tmp_path):
    bad = tmp_path / "bad.csv"
    bad.write_text("date,open,high,low,close\n2024-01-02,1,2,0.5,1.5\n2024-01-03,1,2,x,1.5\n")
    status, _, err = run_tool("eval", "--bars", str(bad), "C", check=False)
    assert status != 0
    with pytest.raises(qorvex.DataError) as caught:
        qorvex.load_bars(bad)
    e = caught.value
    assert isinstance(e, ValueError)
    assert (e.file, e.line, e.column) == (str(bad), 3, 16)
    assert f"qorvex: {e}" == err.strip()


def test_frame_errors_name_the_row(sample_bars):
    broken = sample_bars.copy()
    broken.iloc[7, broken.columns.get_loc("close")] = np.nan
    with pytest.raises(qorvex.DataError) as caught:
        qorvex.evaluate("C", broken)
    assert caught.value.file == "<DataFrame>" and caught.value.row == 7
    intraday = qorvex.load_bars(SAMPLES / "0.300750.5min.csv", period="5min")
    with pytest.raises(qorvex.DataError, match="need period="):
        qorvex.evaluate("C", intraday, period="day")


def test_formula_errors_read_as_the_tools(sample_bars):
    for formula in ["MAA(C,5)", "A:MA(C,5);\nB:=(C+;"]:
        _, _, err = run_tool("eval", formula, check=False)
        with pytest.raises(qorvex.FormulaError) as caught:
            qorvex.evaluate(formula, sample_bars)
        assert f"qorvex: {caught.value}" == err.rstrip("\n")
    assert (caught.value.line, caught.value.column) == (2, 7)
    with pytest.raises(ValueError, match="no indicator named MACX; nearest: MACD"):
        qorvex.evaluate("@MACX", sample_bars)
    with pytest.raises(ValueError, match="is not used"):
        qorvex.evaluate("MA(C,5)", sample_bars, params={"M": 3})


def _long_run(sample_bars):
    """Bars and a formula on which the library's time dominates the frame's conversion."""
    bars = pd.concat([sample_bars] * 40, ignore_index=True)
    bars.index = pd.date_range("1900-01-01", periods=len(bars), freq="D", name="date")
    formula = ";".join(f"S{n}:SLOPE(C,{n}) + STD(H,{n}) + FORCAST(L,{n})" for n in range(5, 400, 2))
    return formula, bars


@pytest.mark.serial
def test_the_gil_is_released_while_the_library_computes(sample_bars):
    # A Python thread counts while another evaluates: were the GIL held, it would stand still
    # (it kept a quarter of its idle rate, from the frame's conversion and the Python around
    # the call); released, it keeps half or more even when the two share one core.
    formula, bars = _long_run(sample_bars)
    counting = threading.Event()
    done = threading.Event()
    ticks = [0]

    def count():
        counting.set()
        while not done.is_set():
            ticks[0] += 1

    def counted(action):
        ticks[0] = 0
        done.clear()
        counter = threading.Thread(target=count)
        counter.start()
        counting.wait()
        start = time.perf_counter()
        action()
        elapsed = time.perf_counter() - start
        done.set()
        counter.join()
        return ticks[0] / elapsed

    idle = counted(lambda: time.sleep(0.2))
    busy = counted(lambda: qorvex.evaluate(formula, bars))
    assert busy > 0.4 * idle, f"the counter ran at {busy:.0f}/s beside an evaluation, {idle:.0f}/s idle"


@pytest.mark.serial
def test_two_threads_take_about_the_time_of_one(sample_bars):
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("needs two cores")
    formula, bars = _long_run(sample_bars)

    def run(threads):
        workers = [threading.Thread(target=qorvex.evaluate, args=(formula, bars)) for _ in range(threads)]
        start = time.perf_counter()
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        return time.perf_counter() - start

    run(1)
    one = min(run(1) for _ in range(3))
    two = min(run(2) for _ in range(3))
    assert two < 1.7 * one, f"two threads took {two:.3f} s, one {one:.3f} s"
