#!/usr/bin/env python3
"""Writes the built-in masters age-factor grid (resource DAT_Punkteberechnung_Altersfaktoren).

The grid has one row per discipline and one column per age band (M35 .. M100, W35 .. W100).
Factors come from the world-masters combined-events tables of 2015 (scripts/data), one implement
per age band for the throws; the three rows the program has always shipped for "100m", "Weit"
and "Kugel" keep their own values. The output is the grid's text save format: UTF-16LE with BOM,
CR LF line ends, the size line, one width line per column, one line per non-empty cell.

Usage: scripts/gen-age-factors.py [output] [json]
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "resources", "DAT_Punkteberechnung_Altersfaktoren")
DEFAULT_JSON = os.path.join(HERE, "data", "masters-age-factors-2015.json")

BANDS = [35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100]
COLUMN_WIDTH = 70


def bands(lo, hi):
    return [b for b in BANDS if lo <= b <= hi]


ALL = bands(35, 100)

# Discipline code -> (bands with a factor for men, bands for women, source events).
# A source is either one event name for every band or a list of (first band, last band, event):
# the throws change their implement with the age band.
ROWS = [
    ("60m", ALL, bands(35, 95), "60"),
    ("100m", ALL, bands(35, 95), "100"),
    ("200m", ALL, bands(35, 90), "200"),
    ("400m", bands(35, 95), [], "400"),
    ("800m", [], bands(35, 90), "800"),
    ("1000m", bands(35, 95), [], "1000"),
    ("1500m", bands(35, 95), [], "1500"),
    ("60mHü", bands(35, 90), bands(35, 95), "60H"),
    ("80mHü", bands(70, 90), bands(40, 90), "80H"),
    ("100mHü", bands(50, 65), bands(35, 35), "100H"),
    # Men 35 to 49 run the 110 m over 0.991 m (3'3") hurdles.
    ("110mHü", bands(35, 45), [], {"m": "110H33"}),
    ("Hoch", ALL, bands(35, 95), "HJ"),
    ("Stab", ALL, bands(35, 90), "PV"),
    ("Weit", ALL, bands(35, 85), "LJ"),
    ("Kugel", ALL, ALL, {"m": [(35, 45, "SP7.25K"), (50, 55, "SP6K"), (60, 65, "SP5K"),
                                (70, 75, "SP4K"), (80, 100, "SP3K")],
                          "f": [(35, 45, "SP4K"), (50, 70, "SP3K"), (75, 100, "SP2K")]}),
    ("Diskus", ALL, ALL, {"m": [(35, 45, "DT2K"), (50, 55, "DT1.5K"), (60, 100, "DT1K")],
                           "f": [(35, 70, "DT1K"), (75, 100, "DT0.75K")]}),
    ("Hammer", ALL, ALL, {"m": [(35, 45, "HT7.25K"), (50, 55, "HT6K"), (60, 65, "HT5K"),
                                 (70, 75, "HT4K"), (80, 100, "HT3K")],
                           "f": [(35, 45, "HT4K"), (50, 70, "HT3K"), (75, 100, "HT2K")]}),
    ("Speer", ALL, ALL, {"m": [(35, 45, "JT800"), (50, 55, "JT700"), (60, 65, "JT600"),
                                (70, 75, "JT500"), (80, 100, "JT400")],
                          "f": [(35, 45, "JT600"), (50, 70, "JT500"), (75, 100, "JT400")]}),
    ("Gewicht", ALL, ALL, {"m": [(35, 45, "WT15.88K"), (50, 55, "WT11.34K"), (60, 65, "WT9.08K"),
                                  (70, 75, "WT7.26K"), (80, 100, "WT5.45K")],
                            "f": [(35, 45, "WT9.08K"), (50, 55, "WT7.26K"), (60, 70, "WT5.45K"),
                                  (75, 100, "WT4K")]}),
]

# The runs: their factor multiplies the time. The world-masters tables score some older hurdlers
# over a different race than the one named here ("80mHü" of M70 and W40 to W55), which would give
# a factor above 1 and so fewer points with age factors than without; such cells hold 1.
RUNS = {"60m", "100m", "200m", "400m", "800m", "1000m", "1500m", "60mHü", "80mHü", "100mHü", "110mHü"}

# The rows the program has always shipped; where they differ from the tables above, they stand.
FIXED = {
    ("100m", "m"): "0,9869 0,9578 0,9287 0,8996 0,8705 0,8414 0,8111 0,7782 0,7409 0,6967 0,6423 0,5735 0,4850 0,3705",
    ("Weit", "m"): "1,0317 1,0899 1,1551 1,2286 1,3121 1,4078 1,5186 1,6482 1,8021 1,9876 2,2158 2,5031 2,8760 3,3795",
    ("Kugel", "m"): "1,0372 1,1137 1,2023 1,1721 1,2706 1,2482 1,3607 1,3471 1,4790 1,5980 1,8037 2,1123 2,6497 3,8476",
    ("100m", "f"): "0,9900 0,9548 0,9196 0,8844 0,8492 0,8140 0,7788 0,7396 0,6950 0,6420 0,5760 0,4908 0,3786 -",
    ("Weit", "f"): "1,0500 1,1101 1,1776 1,2538 1,3405 1,4400 1,5557 1,6943 1,8695 2,1645 2,9154 - - -",
    ("Kugel", "f"): "1,0368 1,1100 1,1943 1,2607 1,3706 1,5015 1,6600 1,8559 1,8324 2,0742 2,3894 2,8176 3,4328 4,3917",
}


def text(value):
    # Four decimals with a decimal comma, rounded half up on the decimal value as written.
    from decimal import Decimal, ROUND_HALF_UP
    d = Decimal(repr(value)).quantize(Decimal("0.0001"), rounding=ROUND_HALF_UP)
    return str(d).replace(".", ",")


def event_for(source, sex, band):
    if isinstance(source, str):
        return source
    bands = source[sex]
    if isinstance(bands, str):
        return bands
    for lo, hi, name in bands:
        if lo <= band <= hi:
            return name
    raise SystemExit(f"no implement for {sex}{band}")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    src = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_JSON
    with open(src, encoding="utf-8") as f:
        data = json.load(f)["2015"]
    ages = data["ages"]
    assert ages == BANDS
    table = {sex: {row[2]: row[3:] for row in data[sex]} for sex in ("m", "f")}

    header = ["Disziplin"] + [f"M{b}" for b in BANDS] + [f"W{b}" for b in BANDS]
    grid = [header]
    for code, men, women, source in ROWS:
        cells = [code]
        for sex, covered in (("m", men), ("f", women)):
            fixed = FIXED.get((code, sex))
            fixed = fixed.split() if fixed else None
            for i, band in enumerate(BANDS):
                if band not in covered:
                    cells.append("")
                    continue
                if fixed:
                    if fixed[i] == "-":
                        raise SystemExit(f"{code} {sex}{band}: covered band without a value")
                    cells.append(fixed[i])
                    continue
                value = table[sex][event_for(source, sex, band)][i]
                if value is None:
                    raise SystemExit(f"{code} {sex}{band}: no factor in the data")
                if code in RUNS and value > 1:
                    value = 1.0
                cells.append(text(value))
            if fixed:
                # A shipped row must not have values outside its coverage.
                for i, band in enumerate(BANDS):
                    if band not in covered and fixed[i] != "-":
                        raise SystemExit(f"{code} {sex}{band}: value outside the coverage")
        grid.append(cells)

    cols, rows = len(header), len(grid)
    lines = [f"{cols},{rows}"]
    lines += [f"cw {c},{COLUMN_WIDTH}" for c in range(cols)]
    for r, row in enumerate(grid):
        for c, cell in enumerate(row):
            if cell:
                lines.append(f"{c},{r},{cell}")
    payload = b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(payload)


if __name__ == "__main__":
    main()
