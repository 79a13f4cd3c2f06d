"""The exceptions of the qorvex package, raised from its compiled half."""

import re

# "FILE:LINE:COLUMN: what was expected", or "FILE: what" for a fault of a whole file.
_POSITIONED = re.compile(r"^(?P<file>.*?):(?P<line>\d+):(?P<column>\d+): (?P<message>.*)$", re.S)
_WHOLE_FILE = re.compile(r"^(?P<file>.*?): (?P<message>.*)$", re.S)


class DataError(ValueError):
    """A bars or instrument file (or DataFrame) the readers refuse.

    ``file``, ``line`` and ``column`` (1-based; ``None`` for a fault of the whole file) say where;
    ``message`` what was expected. For a DataFrame, ``file`` is ``<DataFrame>``, line 1 is the
    header and line ``n`` is row ``n - 2``, which ``row`` gives.
    """

    def __init__(self, text, file=None, line=None, column=None, message=None):
        super().__init__(text)
        self.file, self.line, self.column = file, line, column
        self.message = message if message is not None else text
        self.row = line - 2 if file == "<DataFrame>" and line is not None and line >= 2 else None


class FormulaError(ValueError):
    """A fault in a formula's text, at ``line`` and ``column`` (1-based; characters, CJK ones
    counting two as on a terminal). ``str()`` is what the tool prints: position, message, the
    formula's line and a caret under the fault. ``offset`` and ``length`` give the byte range."""

    def __init__(self, text, message, line, column, offset, length):
        super().__init__(text)
        self.message, self.line, self.column = message, line, column
        self.offset, self.length = offset, length


def _data_error(text):
    match = _POSITIONED.match(text)
    if match:
        return DataError(text, match["file"], int(match["line"]), int(match["column"]),
                         match["message"])
    match = _WHOLE_FILE.match(text)
    if match:
        return DataError(text, match["file"], message=match["message"])
    return DataError(text)


def _formula_error(message, offset, length, rendered):
    # rendered: "formula:LINE:COLUMN: message\n  text\n  ^~~"
    _, line, column = rendered.split(":", 3)[:3]
    return FormulaError(rendered, message, int(line), int(column), offset, length)
