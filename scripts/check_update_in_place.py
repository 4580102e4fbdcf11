#!/usr/bin/env python3
"""Fails when a view of the client's sources empties a layout to build it again.

A view updates the widgets that changed (see client/cmd/deskui/core/widgets/README.md). Refused
outside core/widgets, where the shared helpers live:
- a loop that takes a layout's items from its start or end ("takeAt(0)", "takeAt(...count() - 1)");
- a helper that clears a layout, defined or called ("clearFilesLayout(...)");
- a scroll area's content taken out to put another in ("takeWidget()").

Files still to be moved are listed in update_in_place_pending.txt beside this script (one path
under the client root a line, "#" comments); their findings are tolerated, and a listed file
that has none left fails the check until its line is removed, so that the list only shrinks.
"""
import argparse
import pathlib
import re
import sys
from typing import Iterator, NamedTuple

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
ALLOWED_FOLDER = "core/widgets/"
PENDING = pathlib.Path(__file__).resolve().parent / "update_in_place_pending.txt"

PATTERNS = {
    "takeAt": re.compile(r"\btakeAt\s*\(\s*(?:0\s*\)|[^()]*\bcount\s*\(\s*\))"),
    "clearLayout": re.compile(r"\bclear\w*Layout\s*\("),
    "takeWidget": re.compile(r"\btakeWidget\s*\(\s*\)"),
}
REASONS = {
    "takeAt": "empties a layout to build it again; update the rows in place (KeyedRows)",
    "clearLayout": "a helper that clears a layout; update in place, or rebuildKeepingPlace() for a change of structure",
    "takeWidget": "swaps a scroll area's content; update it in place, or rebuildKeepingPlace()",
}


class Finding(NamedTuple):
    path: str
    line: int
    kind: str

    def __str__(self):
        return f"{self.path}:{self.line}: {REASONS[self.kind]}"


def code_only(text: str) -> str:
    """text with comments, string and character literals blanked out; lines stay where they are."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def check_source(rel: str, text: str) -> Iterator[Finding]:
    if rel.startswith(ALLOWED_FOLDER):
        return
    code = code_only(text)
    for kind, pattern in PATTERNS.items():
        for match in pattern.finditer(code):
            yield Finding(rel, code.count("\n", 0, match.start()) + 1, kind)


def findings(root: pathlib.Path) -> Iterator[Finding]:
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        yield from sorted(check_source(rel, path.read_text(encoding="utf-8", errors="replace")),
                          key=lambda f: (f.line, f.kind))


def read_pending(path: pathlib.Path) -> list:
    if not path.exists():
        return []
    entries = []
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            entries.append(line)
    return entries


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the client's source root (client/cmd/deskui)")
    parser.add_argument("--pending", default=str(PENDING), help="the list of files still to be moved")
    args = parser.parse_args(argv[1:])
    root = pathlib.Path(args.root)
    pending = read_pending(pathlib.Path(args.pending))
    found = list(findings(root))
    with_findings = {f.path for f in found}
    refused = [f for f in found if f.path not in pending]
    stale = [p for p in pending if p not in with_findings]
    for f in refused:
        print(f)
    for p in stale:
        print(f"{p}: listed as still to move but updates in place now (or is gone): remove it from {pathlib.Path(args.pending).name}")
    if refused or stale:
        print(f"{len(refused)} rebuild(s) outside the list, {len(stale)} stale line(s) in the list", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
