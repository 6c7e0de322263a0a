#!/usr/bin/env python3
"""Checks the include lines of the player's sources against the layers that
ARCHITECTURE.md lists: a folder may include its own headers and those of the
folders below it, and nothing above, except the edges listed as exceptions.

    scripts/checkLayers.py [--root DIR] [--table]

Exit code 0 when every edge is allowed, 1 with one line per offending
include, 2 when ARCHITECTURE.md has no layer list. --table prints the edges
between folders with the number of files behind each.
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]+"')
# Folders of ours that are not layers of the player: they may include anything.
OUTSIDE = {"tests", "benchmarks", "fuzz", "tools", "build", "examples", "docs", "scripts", "cmake"}


def fenced_block(text, name):
    match = re.search(r"^```" + name + r"\s*\n(.*?)^```", text, re.M | re.S)
    if not match:
        return None
    lines = [line.split("#")[0].strip() for line in match.group(1).splitlines()]
    return [line for line in lines if line]


def read_rules(root):
    text = (root / "ARCHITECTURE.md").read_text(encoding="utf-8")
    layers = fenced_block(text, "layers")
    if not layers:
        return None, None
    rank = {}
    for level, line in enumerate(layers):
        for folder in line.split():
            rank[folder] = level
    exceptions = set()
    for line in fenced_block(text, "exceptions") or []:
        source, _, target = line.partition("->")
        exceptions.add((source.strip(), target.strip()))
    return rank, exceptions


def edges(root, rank):
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(root)
        folder = relative.parts[0]
        if len(relative.parts) < 2 or folder in OUTSIDE or folder not in rank:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) in rank and match.group(1) != folder:
                yield relative.as_posix(), number, folder, match.group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    parser.add_argument("--table", action="store_true")
    options = parser.parse_args()
    rank, exceptions = read_rules(options.root)
    if rank is None:
        print("checkLayers: ARCHITECTURE.md has no ```layers block", file=sys.stderr)
        return 2
    found = list(edges(options.root, rank))
    if options.table:
        counts = {}
        for file, _, source, target in found:
            counts.setdefault((source, target), set()).add(file)
        for (source, target), files in sorted(counts.items(), key=lambda e: (rank[e[0][0]], rank[e[0][1]])):
            mark = "" if rank[target] < rank[source] else "  (exception)"
            print(f"{source} -> {target}: {len(files)} file(s){mark}")
    bad = [(file, number, source, target) for file, number, source, target in found
           if rank[target] >= rank[source] and (file, target) not in exceptions]
    for file, number, source, target in bad:
        print(f"{file}:{number}: {source} may not include {target} (see ARCHITECTURE.md)", file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
