import io
import json
import shutil
import warnings

import numpy as np
import pandas as pd
import pytest

import qorvex
from conftest import SAMPLES, run_tool

# Registry (WINNER), index, industry and text rows, and a selection on the last line.
FORMULA = "M:MA(C,5); W:WINNER(C); I:INDEXC; H:HY_INDEXC; N:STKNAME; S:C>M AND W>0.3"
STOCKS = 24


@pytest.fixture(scope="module")
def market(tmp_path_factory):
    """The samples plus generated stocks (the sample stock's bars scaled and shifted, its facts
    renamed) and one whose bars file is malformed."""
    root = tmp_path_factory.mktemp("market")
    shutil.copytree(SAMPLES, root, dirs_exist_ok=True)
    bars = pd.read_csv(SAMPLES / "0.300750.day.csv")
    facts = json.loads((SAMPLES / "0.300750.json").read_text())
    rng = np.random.default_rng(7)
    for k in range(STOCKS):
        code = f"{300800 + k}"
        scale = 0.5 + rng.random()
        shifted = bars.copy()
        for column in ["open", "high", "low", "close"]:
            shifted[column] = (bars[column] * scale).round(2)
        shifted["volume"] = (bars["volume"] * (0.5 + rng.random())).round()
        shifted.iloc[k * 20:].to_csv(root / f"0.{code}.day.csv", index=False)
        (root / f"0.{code}.json").write_text(
            json.dumps({**facts, "code": code, "name": f"示例{k}"}, ensure_ascii=False))
    (root / "0.300900.day.csv").write_text("date,open,high,low,close\n2024-01-02,1,2,x,1\n")
    return root


@pytest.fixture(scope="module")
def vendor_market(tmp_path_factory):
    """The samples with one stock's bars holding a bad row (a low above the high)."""
    root = tmp_path_factory.mktemp("vendor")
    shutil.copytree(SAMPLES, root, dirs_exist_ok=True)
    (root / "0.300750.day.csv").write_text(
        "date,open,high,low,close\n2024-01-02,10,11,9,10.5\n2024-01-03,10,11,12,10.5\n"
        "2024-01-04,10,12,9,11.5\n")
    return root


def tool_screen(market, *args):
    _, out, _ = run_tool("screen", "--data", str(market), "--all", "--format", "csv", "--quiet",
                         *args, check=False)
    return pd.read_csv(io.StringIO(out), dtype={"code": str}, float_precision="round_trip")


@pytest.mark.parametrize("at", [None, "2023-06-30"])
def test_screen_equals_the_tool(market, at):
    result = qorvex.screen(FORMULA, market, at=at, jobs=4)
    assert len(result) == STOCKS + 10
    assert result.equals(qorvex.screen(FORMULA, market, at=at, jobs=1))
    (failed,) = result.index[result["error"].notna()]
    assert result.loc[failed, "code"] == "300900" and "0.300900.day.csv:2:" in result.loc[failed, "error"]
    screened = result.drop(index=failed).reset_index(drop=True)
    expected = tool_screen(market, *(["--at", at] if at else []), FORMULA)
    assert list(expected["code"]) == [f"{m}.{c}" for m, c in zip(screened["market"], screened["code"])]
    assert list(expected["date"]) == list(screened["date"].dt.strftime("%Y-%m-%d"))
    # The tool shows the selecting line as its selected column.
    for name in ["M", "W", "I", "H"]:
        np.testing.assert_array_equal(screened[name].to_numpy(), expected[name].to_numpy(), err_msg=name)
    assert list(screened["N"]) == list(expected["N"])
    assert list(screened["selected"]) == list(expected["selected"].astype(bool))


def test_screen_errors(market):
    with pytest.raises(qorvex.FormulaError):
        qorvex.screen("M:MA(C,", market)
    with pytest.raises(ValueError, match="select"):
        qorvex.screen("N:STKNAME", market)
    with pytest.raises(qorvex.DataError):
        qorvex.screen("C>O", market / "missing")


def test_skip_bad_rows_screens_and_warns_as_the_tool(vendor_market):
    strict = qorvex.screen("C>10", vendor_market).set_index("code")
    assert strict.loc["300750", "error"].endswith("expected a low no higher than the high (11), found 12")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = qorvex.screen("C>10", vendor_market, skip_bad_rows=True)
    _, _, err = run_tool("screen", "--data", str(vendor_market), "--skip-bad-rows", "--quiet", "C>10")
    notes = [line.removeprefix("qorvex: ") for line in err.splitlines()[:-1]]
    assert len(notes) == 2 and notes[0].startswith("0.300750: ")
    assert [str(w.message) for w in caught] == notes == result.attrs["notes"]
    assert all(w.category is qorvex.QorvexWarning for w in caught)
    row = result.set_index("code").loc["300750"]
    assert row["error"] is None and row["selected"]
    assert row["date"] == pd.Timestamp("2024-01-04")


@pytest.mark.serial
def test_screen_on_a_local_cluster_equals_the_local_screen(market, vendor_market):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  dashboard_address="127.0.0.1:0",
                                  worker_dashboard_address="127.0.0.1:0") as cluster, \
            distributed.Client(cluster) as client:
        for at in [None, "2023-06-30"]:
            local = qorvex.screen(FORMULA, market, at=at)
            # Small batches, so that both workers take several and their rows interleave.
            spread = qorvex.screen(FORMULA, market, at=at, client=client, batch_size=3)
            pd.testing.assert_frame_equal(spread, local)
        with pytest.raises(qorvex.FormulaError):
            qorvex.screen("M:MA(C,", market, client=client)
        # The reading options reach the workers, and the notes come back with the rows.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", qorvex.QorvexWarning)
            local = qorvex.screen("C>10", vendor_market, skip_bad_rows=True)
            spread = qorvex.screen("C>10", vendor_market, skip_bad_rows=True, client=client, batch_size=2)
        pd.testing.assert_frame_equal(spread, local)
        assert spread.attrs["notes"] == local.attrs["notes"] != []

