import pytest

import qorvex
from conftest import SAMPLES, run_tool


def test_functions_list_every_row():
    table = qorvex.functions()
    assert len(table) == 359
    assert list(table.columns) == ["category", "category_en", "name", "signature", "description",
                                   "summary", "help"]
    assert (table["summary"] != "").all() and (table["category_en"] != "").all()
    _, out, _ = run_tool("functions")
    assert out.strip().endswith("359 rows")
    assert table.loc[40, ["name", "signature"]].tolist() == ["MA", "220"]


@pytest.mark.parametrize("name", ["ln", "MA", "DRAWTEXT"])
def test_help_reads_as_the_tool(name):
    _, out, _ = run_tool("functions", name)
    assert qorvex.help(name) == out


def test_help_of_an_unknown_name():
    with pytest.raises(ValueError, match="no function named MAA; nearest: MA"):
        qorvex.help("MAA")


def test_load_instrument_reads_the_facts(tmp_path):
    facts = qorvex.load_instrument(SAMPLES / "0.300750.json")
    assert (facts.market, facts.code) == (0, "300750")
    assert facts.sessions == [(570, 690), (780, 900)]
    bad = tmp_path / "bad.json"
    bad.write_text('{"code": "1", "market": 0, "nmae": 1}')
    with pytest.raises(qorvex.DataError) as caught:
        qorvex.load_instrument(bad)
    assert caught.value.file == str(bad) and caught.value.line == 1
