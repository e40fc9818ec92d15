#!/usr/bin/env python3
"""Checks that every include of the program's own code runs one way.

    platform <- frame <- competition <- storage <- {reports, exchange, latent} <- ui <- app

A file may include files of its own folder and of every folder below it; reports, exchange and
latent sit side by side and never include each other. Usage: check-layers.py <repository root>
Prints each offending file, line and include, and exits 1 when there is any.
"""

import pathlib
import re
import sys

RANKS = {
    "platform": 0,
    "frame": 1,
    "competition": 2,
    "storage": 3,
    "reports": 4,
    "exchange": 4,
    "latent": 4,
    "ui": 5,
    "app": 6,
}
ORDER = "platform <- frame <- competition <- storage <- {reports, exchange, latent} <- ui <- app"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx", ".inc"}


def allowed(own, target):
    return own == target or RANKS[target] < RANKS[own]


def check_file(path, own, rel):
    faults = []
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        bracket, name = m.groups()
        spelled = f"#include {bracket}{name}{'>' if bracket == '<' else chr(34)}"
        first = name.split("/", 1)[0]
        if ".." in name.split("/"):
            # A relative path would slip past the folder check.
            faults.append(f'{rel}:{number}: {spelled}: include by folder, not by "../"')
        elif "/" in name and first in RANKS:
            if not allowed(own, first):
                faults.append(f"{rel}:{number}: {spelled}: {own} may not include {first}")
        elif "/" in name and bracket == '"':
            faults.append(f'{rel}:{number}: {spelled}: unknown folder "{first}"')
    return faults


def main():
    if len(sys.argv) != 2:
        print("usage: check-layers.py <repository root>", file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1])
    faults = []
    checked = 0
    for top in ("src", "app"):
        base = root / top
        for path in sorted(base.rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            rel = path.relative_to(root).as_posix()
            own = "app" if top == "app" else path.relative_to(base).parts[0]
            if own not in RANKS:
                faults.append(f"{rel}: folder {own} has no place in the include order")
                continue
            checked += 1
            faults.extend(check_file(path, own, rel))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the order {ORDER}")
        return 1
    if checked == 0:
        print(f"no source file found below {root}")
        return 1
    print(f"{checked} files follow the include order {ORDER}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
