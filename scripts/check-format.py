#!/usr/bin/env python3
"""Checks that the C++ sources follow the repository's .clang-format.

The style is checked with clang-format 14, Debian 12's: other versions lay out the same code
differently, so a file formatted with one would be reported by another. Where clang-format-14 is
missing the check says so and is skipped (exit status 77).
Usage: check-format.py <repository root>
Prints each file whose layout differs and exits 1 when there is any.
"""

import pathlib
import shutil
import subprocess
import sys

FOLDERS = ("src", "app", "tests", "bench")
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}
SKIPPED = 77


def sources(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                yield path


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    tool = shutil.which("clang-format-14")
    if tool is None:
        print("clang-format-14 is not installed: the format check is skipped "
              "(Debian 12: apt install clang-format-14)")
        return SKIPPED
    files = list(sources(root))
    differing = []
    # A batch at a time keeps the command line short; --dry-run names every file that differs.
    for start in range(0, len(files), 100):
        batch = [str(p) for p in files[start:start + 100]]
        run = subprocess.run([tool, "--style=file", "--dry-run", "--Werror", *batch],
                             cwd=root, capture_output=True, text=True)
        if run.returncode != 0:
            for line in run.stderr.splitlines():
                if ": error:" in line:
                    name = line.split(":", 1)[0]
                    if name not in differing:
                        differing.append(name)
            if not differing:
                print(run.stderr)
                return 1
    for name in differing:
        print(f"{pathlib.Path(name).relative_to(root)}: differs from .clang-format "
              f"(clang-format-14 -i {pathlib.Path(name).relative_to(root)})")
    if differing:
        print(f"{len(differing)} of {len(files)} files differ from .clang-format")
        return 1
    print(f"{len(files)} files follow .clang-format")
    return 0


if __name__ == "__main__":
    sys.exit(main())
