"""qorvex chart through the built tool on the bundled sample: the SVG parses as XML and holds one
path per line, the PNG has the size asked for, the model's JSON has its panes, and every
mistake on the command line is refused with a message saying what was wrong.

Usage: chart_tool_test.py PATH_OF_QORVEX
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

TOOL = sys.argv.pop(1)
SVG = "{http://www.w3.org/2000/svg}"


def run(*args):
    return subprocess.run([TOOL, "chart", *args], capture_output=True, text=True, timeout=60)


class ChartTool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def test_svg_holds_one_path_per_line(self):
        out = self.path("c.svg")
        r = run("MA5:MA(C,5),COLORRED; MA10:MA(C,10),COLORBLUE; MA20:MA(C,20),COLORMAGENTA,LINETHICK2",
                "--last", "100", "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        root = ET.parse(out).getroot()
        self.assertEqual(root.tag, SVG + "svg")
        self.assertEqual((root.get("width"), root.get("height")), ("1280px", "800px"))
        paths = [p.get("style", "") for p in root.iter(SVG + "path")]
        for color, width in (("100%,0%,0%", 1), ("0%,0%,100%", 1), ("100%,0%,100%", 2)):
            strokes = [p for p in root.iter(SVG + "path") if f"stroke:rgb({color})" in p.get("style", "")]
            self.assertEqual(len(strokes), 1, f"paths stroked in rgb({color}): {len(strokes)} of {len(paths)}")
            self.assertIn(f"stroke-width:{width};", strokes[0].get("style"))
            # Every one of the 100 visible bars has its average: one point each.
            self.assertEqual(len(re.findall(r"[ML]", strokes[0].get("d"))), 100)

    def test_png_has_the_size_asked_for(self):
        out = self.path("c.png")
        r = run("@MACD", "--size", "800x500", "--theme", "dark", "--colors", "western", "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (800, 500))

    def test_json_is_the_chart_model(self):
        out = self.path("c.json")
        r = run("MA5:MA(C,5)", "@MACD", "DRAWTEXT(CROSS(C,MA(C,20)),L,'金叉')", "--from", "2024-03-01",
                "--to", "2024-03-31", "--pane", "auto", "--pane", "sub", "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, encoding="utf-8") as f:
            model = json.load(f)
        self.assertEqual((model["schema"], model["version"]), ("qorvex.chart", 1))
        self.assertIn("示例电池", model["title"])
        dates = model["bars"]["dates"]
        self.assertTrue(dates[0] >= "2024-03-01" and dates[-1] <= "2024-03-31", dates)
        self.assertEqual([p["kind"] for p in model["panes"]], ["price", "volume", "indicator"])
        self.assertEqual([f["pane"] for f in model["formulas"]], [0, 2, 0])
        self.assertEqual([l["name"] for l in model["panes"][2]["lines"]], ["DIF", "DEA", "MACD"])
        self.assertEqual(model["panes"][2]["lines"][2]["shape"], "colorstick")

    def test_mistakes_are_refused_with_what_was_wrong(self):
        out = self.path("c.png")
        usage, fault = 2, 1
        cases = [
            (["C", "-o", self.path("c.gif")], usage, "ends in .png, .svg or .json"),
            (["C", "--size", "10x10", "-o", out], usage, "200 to 4096 pixels"),
            (["C", "--size", "wide", "-o", out], usage, "expected WIDTHxHEIGHT"),
            (["C", "--pane", "main", "--pane", "sub", "-o", out], usage, "2 --pane given for 1 formulas"),
            (["N:=3; MA(C,N)", "--set", "M=3", "-o", out], usage, "no formula has the parameter M"),
            (["MA(C,N)", "--set", "M=3", "-o", out], fault, "unknown name N"),
            (["MA(C,5", "-o", out], fault, "formula:1:"),
            (["C", "--from", "2030-01-01", "-o", out], usage, "no bar lies in the range"),
            (["C", "--from", "1/2/2024", "-o", out], usage, "expected a date as YYYY-MM-DD"),
            (["C", "--theme", "blue", "-o", out], usage, "--theme"),
        ]
        for args, status, message in cases:
            r = run(*args)
            self.assertEqual(r.returncode, status, (args, r.stderr))
            self.assertIn(message, r.stderr, args)
            self.assertFalse(os.path.exists(out), args)

    def test_parameters_and_warnings(self):
        out = self.path("c.json")
        # N has a default in the first formula, K none in the second: --set reaches each.
        r = run("N:=5; M:MA(C,N),COLORPINK", "--set", "n=10", "DRAWBMP(1,C,'x.bmp'); E:EMA(C,K)", "--set", "K=3",
                "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("unknown attribute COLORPINK kept", r.stderr)
        self.assertIn("DRAWBMP is not drawn", r.stderr)
        with open(out, encoding="utf-8") as f:
            model = json.load(f)
        line = model["panes"][0]["lines"][0]
        # MA(C,10) has its first value at bar 9.
        self.assertEqual(sum(v is None for v in line["values"]), 9)


if __name__ == "__main__":
    unittest.main()
