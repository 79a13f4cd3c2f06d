"""qorvex: the indicator formula language's functions for pandas users.

Formulas run through the real libqorvex.so, loaded by the project's host; nothing here computes
a function itself.

    import qorvex
    bars = qorvex.load_bars("0.300750.day.csv")
    qorvex.evaluate("DIF:EMA(C,12)-EMA(C,26); DEA:EMA(DIF,9)", bars)

The GIL is released while the library computes, so threads evaluate in parallel.
"""

import math
import os
import uuid
import warnings

import numpy as np
import pandas as pd

from . import _qorvex
from ._errors import DataError, FormulaError

__all__ = ["evaluate", "functions", "help", "load_bars", "load_instrument", "sample_directory", "screen",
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
    """What a reader or the compiler tells the user without failing: rows left out, columns read
    but not used, a formula that is legal but almost surely not meant (as the tool prints it)."""


def _warn(notes, stacklevel):
    for note in notes:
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
    _warn(bars.notes, 2)
    return _bars_frame(bars)


def _bars_frame(bars):
    columns = bars.columns()
    index = pd.DatetimeIndex(columns.pop("date").view("datetime64[ns]"), name="date")
    data = {name: columns[name] for name in _FIELDS}
    for name in _OPTIONAL_FIELDS:
        if np.any(columns[name] != 0):
            data[name] = columns[name]
    frame = pd.DataFrame(data, index=index, copy=False)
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
        _warn(bars.notes, 3)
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
    lines, notes = _qorvex.evaluate(formula, records, facts, params, bool(single_bar))
    _warn(notes, 2)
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
    # copy=False keeps each column the array that owns the evaluator's buffer.
    result = pd.DataFrame(data, index=bars.index, copy=False)
    result.attrs.update(texts=texts, drawings=drawings, attributes=attributes)
    return result


def functions():
    """The registered rows as a DataFrame indexed by row number: category (as registered),
    category_en, name, signature, description (as registered), summary (in English) and help
    (as registered, lines ending in "\\r\\n")."""
    return pd.DataFrame(_qorvex.rows(),
                        columns=["row", "category", "category_en", "name", "signature",
                                 "description", "summary", "help"]).set_index("row")


def help(name):
    """The rows of a function name (any case), as ``qorvex functions NAME`` shows them: usage,
    row number, category, signature, description, English summary and help. Raises ValueError
    naming the nearest names when there is no such function."""
    return _qorvex.describe(str(name))


def _date_text(at):
    if at is None:
        return None
    if isinstance(at, str):
        return at
    return pd.Timestamp(at).strftime("%Y-%m-%d")


def _screen_batch(instruments, formula, data_dir, at, period, params, jobs, token, read):
    """One task of a screen on Dask: a batch of instruments, screened in the worker's process
    with its own library and data source; only the rows travel back."""
    _, rows, _ = _qorvex.screen(formula, data_dir, [tuple(k) for k in instruments], at, period,
                                params, jobs, token, *read)
    return rows


def screen(formula, data_dir, at=None, jobs=None, client=None, period=None, params=None,
           batch_size=None, *, skip_bad_rows=False, adjust=False, date_format=None):
    """Screens every instrument of a data directory with a formula, as ``qorvex screen --all``:
    one row per instrument, ordered by market and code, with market, code, name, date (the bar
    screened), the value of each output line there, ``selected`` (the last line valid and
    nonzero) and ``error`` (why an instrument whose files are malformed was not screened; the
    other columns are then empty).

    ``at`` screens at the latest bar on or before a date, the formula seeing no later bar;
    ``jobs`` is the number of threads (one per core by default). With a ``dask.distributed``
    ``client``, instruments go to the cluster's workers in batches (``batch_size`` each, by
    default about four batches per worker thread): each worker process loads its own library
    and reads the files itself, so ``data_dir`` must be readable at the same path by every
    worker, and only the result rows travel back. The rows are those of a local screen.

    ``skip_bad_rows``, ``adjust`` and ``date_format`` read every instrument's bars as
    ``load_bars`` does; what the reader notes is issued as a QorvexWarning prefixed by the
    instrument ("MARKET.CODE: …") and kept in ``attrs["notes"]``."""
    data_dir = os.fspath(data_dir)
    read = (bool(skip_bad_rows), bool(adjust), date_format or "")
    at = _date_text(at)
    period = _period_code(period if period is not None else "day")
    token = uuid.uuid4().hex
    if client is None:
        columns, rows, notes = _qorvex.screen(formula, data_dir, None, at, period, params,
                                              int(jobs or 0), token, *read)
    else:
        # The formula is checked here, so its faults raise before any task is sent.
        columns, _, notes = _qorvex.screen(formula, data_dir, [], at, period, params, 1, token,
                                           *read)
        instruments = _qorvex.instruments(data_dir, period)
        if not instruments:
            raise DataError(f"{data_dir}: expected instruments with {_qorvex.period_name(period)} bars")
        if batch_size is None:
            threads = max(1, sum(client.nthreads().values()))
            batch_size = max(1, math.ceil(len(instruments) / (4 * threads)))
        batches = [instruments[i:i + batch_size] for i in range(0, len(instruments), batch_size)]
        futures = client.map(_screen_batch, batches, formula=formula, data_dir=data_dir, at=at,
                             period=period, params=params, jobs=int(jobs or 1), token=token,
                             read=read, pure=False)
        rows = [row for part in client.gather(futures) for row in part]
    _warn(notes, 1)
    read_notes = [f"{r[0]}.{r[1]}: {note}" for r in rows for note in r[7]]
    _warn(read_notes, 1)
    frame = _screen_frame(columns, rows)
    frame.attrs["notes"] = read_notes
    return frame


def _screen_frame(columns, rows):
    names = [name for name, _ in columns]
    data = {
        "market": [r[0] for r in rows],
        "code": [r[1] for r in rows],
        "name": [r[2] for r in rows],
        "date": pd.to_datetime([r[3] for r in rows]),
    }
    for i, (name, is_text) in enumerate(columns):
        data[name] = [r[4][i] if r[4] else (None if is_text else np.nan) for r in rows]
    data["selected"] = [r[5] for r in rows]
    data["error"] = [r[6] or None for r in rows]
    frame = pd.DataFrame(data)
    for name, is_text in columns:
        if not is_text:
            frame[name] = frame[name].astype(np.float64)
    return frame
