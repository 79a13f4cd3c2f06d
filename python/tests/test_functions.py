import pytest

import qorvex
from conftest import SAMPLES, run_tool


def test_functions_list_every_row():
    table = qorvex.functions()
    assert len(table) == 359
    assert list(table.columns) == ["category", "name", "signature", "description", "help"]
    _, out, _ = run_tool("functions")
    assert out.strip().endswith("359 rows")
    assert table.loc[40, ["name", "signature"]].tolist() == ["MA", "220"]


def test_help_shows_every_row_of_a_name():
    text = qorvex.help("ln")
    assert "LN#10 in a formula" in text and "LN#66 in a formula" in text
    assert "\r" not in text
    with pytest.raises(ValueError, match="no function named NOPE"):
        qorvex.help("NOPE")


def test_load_instrument_reads_the_facts(tmp_path):
    facts = qorvex.load_instrument(SAMPLES / "0.300750.json")
    assert (facts.market, facts.code) == (0, "300750")
    assert facts.sessions == [(570, 690), (780, 900)]
    bad = tmp_path / "bad.json"
    bad.write_text('{"code": "1", "market": 0, "nmae": 1}')
    with pytest.raises(qorvex.DataError) as caught:
        qorvex.load_instrument(bad)
    assert caught.value.file == str(bad) and caught.value.line == 1
