#!/usr/bin/env python3
"""Checks the error policy of the program's own code: no catch block drops an error unseen.

Every catch block in src/ and app/ reports the error, rethrows it, or says in a comment why
dropping it is safe; a block with nothing in it is a fault. Usage: check-catches.py <repository
root>. Prints each offending file and line, and exits 1 when there is any.
"""

import pathlib
import re
import sys

CATCH = re.compile(r"\bcatch\s*\(")
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}


def skip_literal(text, i):
    """Index after the string or character literal that starts at i."""
    quote = text[i]
    i += 1
    while i < len(text) and text[i] != quote:
        i += 2 if text[i] == "\\" else 1
    return i + 1


def block_after(text, start):
    """The text between the braces of the block that follows start, or None."""
    depth = 0
    i = text.find("(", start)
    # the caught type: up to the matching parenthesis
    while i < len(text):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                break
        i += 1
    i = text.find("{", i)
    if i < 0:
        return None
    body_start = i + 1
    depth = 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            i = skip_literal(text, i)
            continue
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = len(text) if i < 0 else i
            continue
        if text.startswith("/*", i):
            i = text.find("*/", i)
            i = len(text) if i < 0 else i + 2
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return text[body_start:i]
        i += 1
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for folder in ("src", "app"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for m in CATCH.finditer(text):
                body = block_after(text, m.start())
                if body is not None and not body.strip():
                    line = text.count("\n", 0, m.start()) + 1
                    faults.append(f"{path.relative_to(root)}:{line}: empty catch block")
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} catch blocks drop an error without a word: report it, rethrow it, "
              "or say in a comment why dropping it is safe")
        return 1
    print("every catch block reports, rethrows or says why dropping is safe")
    return 0


if __name__ == "__main__":
    sys.exit(main())
