import io
import os
import subprocess
from pathlib import Path

import pandas as pd
import pytest

import qorvex

SAMPLES = Path(qorvex.sample_directory())


def pytest_configure(config):
    config.addinivalue_line("markers", "serial: measures time or starts processes, so runs alone")


def _tool():
    tool = os.environ.get("QORVEX_TOOL")
    if not tool:
        tool = Path(qorvex._qorvex.library_path()).resolve().parent / "qorvex"
    return str(tool)


def run_tool(*args, check=True):
    """Runs the qorvex tool; returns (status, stdout, stderr)."""
    done = subprocess.run([_tool(), *args], capture_output=True, text=True, timeout=60)
    if check and done.returncode != 0:
        raise AssertionError(f"qorvex {' '.join(args)} failed: {done.stderr}")
    return done.returncode, done.stdout, done.stderr


def tool_frame(*args):
    """The tool's CSV output as a DataFrame indexed by its date column."""
    _, out, _ = run_tool("eval", "--format", "csv", "--quiet", *args)
    frame = pd.read_csv(io.StringIO(out), float_precision="round_trip")
    return frame.set_index("date")


@pytest.fixture(scope="session")
def sample_bars():
    return qorvex.load_bars(SAMPLES / "0.300750.day.csv")
