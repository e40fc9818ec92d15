#!/usr/bin/env python3
"""Checks that every include of the program's own code runs one way.

    platform <- frame <- competition <- storage <- {reports, exchange, latent} <- ui <- app

and inside platform, whose folders keep an order of their own:

    Error <- os <- {archive, db, formats, net, xlsx} <- widgets <- ui <- report

A file may include files of its own folder and of every folder below it; folders in braces sit
side by side and never include each other. "Error" stands for the files at platform's root.
Usage: check-layers.py <repository root>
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

# Folders of src/platform; ROOT is the files directly in it.
ROOT = "Error"
PLATFORM_RANKS = {
    ROOT: 0,
    "os": 1,
    "archive": 2,
    "db": 2,
    "formats": 2,
    "net": 2,
    "xlsx": 2,
    "widgets": 3,
    "ui": 4,
    "report": 5,
}
PLATFORM_ORDER = "Error <- os <- {archive, db, formats, net, xlsx} <- widgets <- ui <- report"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx", ".inc"}


def allowed(ranks, own, target):
    return own == target or ranks[target] < ranks[own]


def platform_folder(parts):
    """The folder inside platform of a path below it, given as its parts after "platform"."""
    return parts[0] if len(parts) > 1 else ROOT


def check_file(path, own, inner, rel):
    faults = []
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        bracket, name = m.groups()
        spelled = f"#include {bracket}{name}{'>' if bracket == '<' else chr(34)}"
        parts = name.split("/")
        first = parts[0]
        if ".." in parts:
            # A relative path would slip past the folder check.
            faults.append(f'{rel}:{number}: {spelled}: include by folder, not by "../"')
        elif "/" in name and first in RANKS:
            if not allowed(RANKS, own, first):
                faults.append(f"{rel}:{number}: {spelled}: {own} may not include {first}")
            elif inner is not None and first == "platform":
                target = platform_folder(parts[1:])
                if target not in PLATFORM_RANKS:
                    faults.append(f'{rel}:{number}: {spelled}: platform folder "{target}" has no '
                                  "place in the order")
                elif not allowed(PLATFORM_RANKS, inner, target):
                    faults.append(f"{rel}:{number}: {spelled}: platform/{inner} may not include "
                                  f"platform/{target}")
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
            parts = path.relative_to(base).parts
            own = "app" if top == "app" else parts[0]
            if own not in RANKS:
                faults.append(f"{rel}: folder {own} has no place in the include order")
                continue
            inner = None
            if top == "src" and own == "platform":
                inner = platform_folder(parts[1:])
                if inner not in PLATFORM_RANKS:
                    faults.append(f"{rel}: folder platform/{inner} has no place in the order "
                                  f"{PLATFORM_ORDER}")
                    continue
            checked += 1
            faults.extend(check_file(path, own, inner, rel))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the order {ORDER}, inside platform "
              f"{PLATFORM_ORDER}")
        return 1
    if checked == 0:
        print(f"no source file found below {root}")
        return 1
    print(f"{checked} files follow the include order {ORDER}, inside platform {PLATFORM_ORDER}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
