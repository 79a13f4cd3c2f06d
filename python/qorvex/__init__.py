"""qorvex: the indicator formula language's functions for pandas users.

Formulas run through the real libqorvex.so, loaded by the project's host; nothing here computes
a function itself.

    import qorvex
    bars = qorvex.load_bars("0.300750.day.csv")
    qorvex.evaluate("DIF:EMA(C,12)-EMA(C,26); DEA:EMA(DIF,9)", bars)

The GIL is released while the library computes, so threads evaluate in parallel.
"""

import os
import warnings

import numpy as np
import pandas as pd

from . import _qorvex
from ._errors import DataError, FormulaError

__all__ = ["evaluate", "functions", "help", "load_bars", "load_instrument", "sample_directory",
           "DataError", "FormulaError", "Instrument", "QorvexWarning"]

Instrument = _qorvex.Facts
Instrument.__doc__ = "An instrument's facts, read by load_instrument."

_FIELDS = ["open", "high", "low", "close", "volume", "amount"]
_OPTIONAL_FIELDS = ["open_interest", "advancing", "declining"]


def sample_directory():
    """The bundled sample data directory (a data directory of synthetic instruments)."""
    return _qorvex.sample_directory()


def _period_code(period):
    return _qorvex.parse_period(str(period))


class QorvexWarning(UserWarning):
    """What a reader tells the user without failing: rows left out, columns read but not used."""


def _warn_notes(bars, stacklevel):
    for note in bars.notes:
        warnings.warn(note, QorvexWarning, stacklevel=stacklevel + 1)


def load_bars(path, period=None, *, skip_bad_rows=False, adjust=False, date_format=None):
    """Bars of a CSV or tab-separated file, read as the tool reads ``--bars``, as a DataFrame
    indexed by date ("date", datetime64) with columns open, high, low, close, volume, amount, and
    open_interest, advancing, declining where the file has them. A missing volume or amount
    column is NaN throughout, never 0.

    ``period`` ("day", "5min", …) is the file's (from ``NAME.<period>.csv``, else day) when not
    given; a coarser one is built from the file's bars. It is kept in ``attrs["period"]`` for
    evaluate. ``skip_bad_rows`` leaves out rows whose values fail a check, ``adjust`` scales
    prices by an Adj Close column, ``date_format`` (strftime-style) reads other date forms; what
    the reader notes (rows left out, columns not used) is issued as a QorvexWarning and kept in
    ``attrs["notes"]``. Raises DataError with file, line and column."""
    code = _period_code(period) if period is not None else -1
    bars = _qorvex.read_bars(os.fspath(path), code, bool(skip_bad_rows), bool(adjust),
                             date_format or "")
    _warn_notes(bars, 2)
    return _bars_frame(bars)


def _bars_frame(bars):
    columns = bars.columns()
    index = pd.DatetimeIndex(columns.pop("date").view("datetime64[ns]"), name="date")
    data = {name: columns[name] for name in _FIELDS}
    for name in _OPTIONAL_FIELDS:
        if np.any(columns[name] != 0):
            data[name] = columns[name]
    frame = pd.DataFrame(data, index=index)
    frame.attrs["period"] = _qorvex.period_name(bars.period)
    frame.attrs["notes"] = list(bars.notes)
    return frame


def load_instrument(path):
    """An instrument's facts (code, market, name, period, sessions, quote, tables) from its JSON
    file, for evaluate(..., instrument=). Raises DataError with file, line and column."""
    return _qorvex.read_instrument(os.fspath(path))


def _resolve_period(period, facts, bars):
    if period is not None:
        return _period_code(period)
    if facts is not None and facts.period is not None:
        return _period_code(facts.period)
    if "period" in bars.attrs:
        return _period_code(bars.attrs["period"])
    return _period_code("day")


def _columns(frame):
    """Headers and columns of a DataFrame in the form the bar reader reads: the index joins as
    the date column when it holds dates; a column that is NaN throughout is left out, so the
    field reads as absent, as a file without it does."""
    headers, columns = [], []
    index = frame.index
    if isinstance(index, pd.DatetimeIndex):
        if index.tz is not None:
            index = index.tz_localize(None)
        headers.append(str(index.name) if index.name is not None else "date")
        columns.append(index.values)
    elif index.name is not None and not isinstance(index, pd.RangeIndex):
        headers.append(str(index.name))
        columns.append(_column_values(index.to_series()))
    for name in frame.columns:
        values = _column_values(frame[name])
        if values.dtype.kind == "f" and len(values) and np.isnan(values).all():
            continue
        headers.append(str(name))
        columns.append(values)
    return headers, columns


def _column_values(series):
    values = series.to_numpy()
    if values.dtype.kind == "M" and getattr(series.dtype, "tz", None) is not None:
        values = series.dt.tz_localize(None).to_numpy()
    if values.dtype.kind == "f":
        return np.ascontiguousarray(values, dtype=np.float64)
    return values


def _bars_of(frame, period):
    if not isinstance(frame, pd.DataFrame):
        raise TypeError(f"bars: expected a pandas DataFrame, found {type(frame).__name__}")
    headers, columns = _columns(frame)
    try:
        bars = _qorvex.bars_from_columns(headers, columns, period, "<DataFrame>")
        _warn_notes(bars, 3)
        return bars
    except DataError as e:
        # Without a period bars are daily, keyed by date: intraday bars then meet as duplicates.
        if "one bar per date" in str(e):
            raise DataError(str(e) + "; bars with a time of day need period= (5min, 1min, 60min, ...)",
                            e.file, e.line, e.column, e.message) from None
        raise


def _facts_of(instrument):
    if instrument is None or isinstance(instrument, Instrument):
        return instrument
    return load_instrument(instrument)


def evaluate(formula, bars, instrument=None, params=None, single_bar=False, period=None):
    """Evaluates a formula over a DataFrame of bars through the library.

    ``bars`` has the columns a bars file has (date or a datetime index, open, high, low, close,
    volume, amount, …, named as in a file's header, English or Chinese, any case). ``instrument``
    is a facts file's path or load_instrument's result; ``params`` a dict of parameter values
    (``{"N": 9}``); ``single_bar`` evaluates bar by bar as a terminal does on each new tick.

    Returns a DataFrame of the series and number lines on the bars' own index, NaN where a bar
    has no value. ``attrs["texts"]`` maps text lines to their texts, ``attrs["drawings"]`` lists
    the drawing rows' items, ``attrs["attributes"]`` each line's drawing attributes. Raises
    FormulaError (position and caret as the tool prints) or DataError."""
    facts = _facts_of(instrument)
    records = _bars_of(bars, _resolve_period(period, facts, bars))
    lines = _qorvex.evaluate(formula, records, facts, params, bool(single_bar))
    data, texts, drawings, attributes = {}, {}, [], {}
    for line in lines:
        attributes[line["name"]] = line["attributes"]
        if line["kind"] in ("series", "number"):
            data[line["name"]] = line["values"]
        elif line["kind"] == "text":
            texts[line["name"]] = line["text"]
        else:
            drawings.append({
                "name": line["name"],
                "function": line["function"],
                "items": [item["values"] if item["code"] == "2" else
                          item["text"] if item["code"] == "1" else
                          (item["values"][0] if len(item["values"]) else np.nan)
                          for item in line["items"]],
                "attributes": line["attributes"],
            })
    result = pd.DataFrame(data, index=bars.index)
    result.attrs.update(texts=texts, drawings=drawings, attributes=attributes)
    return result


def functions():
    """The registered rows as a DataFrame: row, category, name, signature, description, help."""
    return pd.DataFrame(_qorvex.rows(),
                        columns=["row", "category", "name", "signature", "description", "help"]
                        ).set_index("row")


def help(name):
    """The rows of a function name (any case): signature, row number, description and help."""
    table = functions()
    rows = table[table["name"].str.upper() == str(name).upper()]
    if rows.empty:
        raise ValueError(f"no function named {name}")
    parts = []
    for row, r in rows.iterrows():
        reach = f", {r['name']}#{row} in a formula" if len(rows) > 1 else ""
        text = f"{r['name']}  [row {row}, {r['category']}, signature {r['signature']}{reach}]\n" \
               f"{r['description']}"
        if r["help"]:
            text += "\n\n" + r["help"].replace("\r\n", "\n")
        parts.append(text)
    return "\n\n".join(parts)
