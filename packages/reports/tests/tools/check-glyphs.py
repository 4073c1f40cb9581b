#!/usr/bin/python3
"""Compares the Sanskrit glyphs a PDF shows with hb-shape's shaping of the same lines.

check-glyphs.py PDF FONT LINES.json

LINES.json: [{"text", "x", "baseline", "size"}] in PDF points. Glyphs shown as text come from
`mutool trace`; glyphs drawn as outline forms are identified by their outline, matched against
the glyph's outline in the subset font the PDF embeds (read with fontTools). Prints the largest
position error in points and the number of glyphs compared; exits 1 when a glyph is missing.
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

pdf, font_file, lines_file = sys.argv[1:4]
lines = json.load(open(lines_file, encoding="utf-8"))
face = TTFont(font_file)
upem = face["head"].unitsPerEm
page_height = 841.89

# The subset embedded in the PDF.
work = tempfile.mkdtemp()
subprocess.run(["mutool", "extract", os.path.abspath(pdf)], cwd=work, check=True, capture_output=True)
subset = None
for f in sorted(glob.glob(os.path.join(work, "font-*.ttf"))):
    t = TTFont(f)
    if "Devanagari" in str(t["name"].getDebugName(6) or ""):
        subset = t
if subset is None:
    print("no embedded Devanagari face")
    sys.exit(1)
subset_glyphs = subset.getGlyphOrder()


def first_point(gid):
    pen = DecomposingRecordingPen(subset.getGlyphSet())
    subset.getGlyphSet()[subset_glyphs[gid]].draw(pen)
    for op, args in pen.value:
        if op == "moveTo":
            return args[0]
    return None


trace = subprocess.run(["mutool", "trace", pdf], capture_output=True, text=True, check=True).stdout
root = ET.fromstring(trace)
drawn = []  # (gid or None, x, y, first point)
for el in root.iter():
    if el.tag == "span" and "Devanagari" in el.get("font", ""):
        for g in el.iter("g"):
            drawn.append({"gid": int(g.get("glyph")), "x": float(g.get("x")),
                          "y": float(g.get("y")), "form": False})
    if el.tag == "fill_path":
        t = [float(v) for v in el.get("transform").split()]
        if abs(t[0]) < 0.2 and abs(t[0]) > 0:
            move = el.find("moveto")
            drawn.append({"gid": None, "x": t[4], "y": page_height - t[5], "form": True,
                          "first": (float(move.get("x")), float(move.get("y"))) if move is not None else None})

worst = 0.0
compared = 0
missing = 0
for line in lines:
    out = subprocess.run(["hb-shape", "--no-glyph-names", "--output-format=json", font_file, line["text"]],
                         capture_output=True, text=True, check=True).stdout
    scale = line["size"] / upem
    pen = 0.0
    for g in json.loads(out):
        ex = line["x"] + (pen + g["dx"]) * scale
        ey = line["baseline"] + g["dy"] * scale
        pen += g["ax"]
        best = None
        for i, d in enumerate(drawn):
            if d["form"]:
                fp = first_point(g["g"])
                if fp is None or d["first"] is None or abs(fp[0] - d["first"][0]) > 0.01 or abs(fp[1] - d["first"][1]) > 0.01:
                    continue
            elif d["gid"] != g["g"]:
                continue
            err = max(abs(d["x"] - ex), abs(d["y"] - ey))
            if best is None or err < best[0]:
                best = (err, i)
        if (best is None or best[0] > 1) and first_point(g["g"]) is None:
            # A glyph without an outline that carries no characters draws nothing to trace.
            continue
        if best is None or best[0] > 1:
            missing += 1
            print("missing glyph", g["g"], "of", line["text"], file=sys.stderr)
            continue
        worst = max(worst, best[0])
        compared += 1
        drawn.pop(best[1])
print(f"{worst:.6f} {compared}")
sys.exit(1 if missing else 0)
