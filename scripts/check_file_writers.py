#!/usr/bin/env python3
"""Fails when the client's sources write a file outside the two checked writers.

Every file App writes goes through core/persistence (a file replaced whole: saveFileAtomically,
replaceFileWhole, WholeFileReplacement, or core/file's replaceUserFile over them) or core/file's
SafeOutputFile (a new output): they write unbuffered or flush and check before the rename, so a
full disk never leaves a file empty or cut and never reads as success. Refused elsewhere:
- `QSaveFile`;
- `std::ofstream` (and `std::wofstream`, `std::basic_ofstream`);
- an `open(...)` with a writing mode (WriteOnly, ReadWrite, Append, Truncate, NewOnly) on anything
  but a QBuffer declared in the same file (bytes in memory are no file).

What may write anyway is listed in file_writers_allowed.txt beside this script, one entry a line
with its reason after "#": a path under the client root, a folder ending in "/", or a pattern
with "*" (which also matches "/"). A line without a reason, or one that matches no finding, fails
the check, so that the list only names what still writes.
"""
import argparse
import fnmatch
import pathlib
import re
import sys
from typing import Iterator, List, NamedTuple, Set

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
ALLOWED = pathlib.Path(__file__).resolve().parent / "file_writers_allowed.txt"

SAVE_FILE_RE = re.compile(r"\bQSaveFile\b")
OFSTREAM_RE = re.compile(r"\b(?:std\s*::\s*)?(?:w?ofstream|basic_ofstream)\b")
OPEN_RE = re.compile(r"(\b[A-Za-z_]\w*)\s*(?:\.|->)\s*open\s*\(")
WRITE_MODE_RE = re.compile(r"\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b")
BUFFER_RE = r"\bQBuffer\s*(?:\*\s*|&\s*)?{name}\b|\b{name}\s*=\s*(?:new\s+QBuffer\b|std::make_unique<QBuffer>)|" \
            r"\bauto\s*\*?\s*{name}\s*=\s*(?:new\s+QBuffer\b|std::make_(?:unique|shared)<QBuffer>)"

REASONS = {
    "QSaveFile": "QSaveFile outside the checked writers: use core/persistence (replaced whole) or SafeOutputFile (new output)",
    "ofstream": "std::ofstream outside the checked writers: use core/persistence or SafeOutputFile",
    "openForWriting": "a file opened for writing outside the checked writers: use core/persistence or SafeOutputFile",
}

TOKEN_RE = re.compile(r"""//[^\n]*|/\*.*?(?:\*/|\Z)|(?<![\w])R"([^(\s]*)\(.*?(?:\)\1"|\Z)|"(?:\\.|[^"\\\n])*"?"""
                      r"""|(?<![\w])(?:u8|[uUL])?'(?:\\.|[^'\\\n])*'?|^[ \t]*#(?:\\\n|[^\n])*""", re.S | re.M)


def code_only(text: str) -> str:
    """text with comments, literals and preprocessor lines blanked out; lines stay where they are."""
    return TOKEN_RE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


class Finding(NamedTuple):
    path: str
    line: int
    kind: str

    def __str__(self):
        return f"{self.path}:{self.line}: {REASONS[self.kind]}"


def _line(code: str, offset: int) -> int:
    return code.count("\n", 0, offset) + 1


def _arguments(code: str, start: int) -> str:
    """The text between the parenthesis before start and its match."""
    depth = 1
    for i in range(start, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return code[start:i]
    return code[start:]


def check_source(rel: str, text: str) -> Iterator[Finding]:
    code = code_only(text)
    for m in SAVE_FILE_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "QSaveFile")
    for m in OFSTREAM_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "ofstream")
    for m in OPEN_RE.finditer(code):
        receiver, mode = m.group(1), _arguments(code, m.end())
        if not WRITE_MODE_RE.search(mode):
            continue
        if re.search(BUFFER_RE.format(name=re.escape(receiver)), code):
            continue
        yield Finding(rel, _line(code, m.start(1)), "openForWriting")


def findings(root: pathlib.Path) -> Iterator[Finding]:
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        yield from sorted(check_source(rel, path.read_text(encoding="utf-8", errors="replace")),
                          key=lambda f: (f.line, f.kind))


class Entry(NamedTuple):
    line: int
    pattern: str
    reason: str

    def matches(self, rel: str) -> bool:
        if self.pattern.endswith("/"):
            return rel.startswith(self.pattern)
        if "*" in self.pattern:
            return fnmatch.fnmatchcase(rel, self.pattern)
        return rel == self.pattern


def read_allowed(path: pathlib.Path) -> List[Entry]:
    entries = []
    if not path.exists():
        return entries
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        pattern, _, reason = raw.partition("#")
        pattern = pattern.strip()
        if pattern or reason.strip():
            entries.append(Entry(number, pattern, reason.strip()))
    return entries


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the client's source root (client/cmd/deskui)")
    parser.add_argument("--allowed", default=str(ALLOWED), help="what may write anyway, with reasons")
    args = parser.parse_args(argv[1:])
    allowed_path = pathlib.Path(args.allowed)
    entries = [e for e in read_allowed(allowed_path) if e.pattern]
    problems: List[str] = []
    for e in entries:
        if not e.reason:
            problems.append(f"{allowed_path.name}:{e.line}: {e.pattern}: give the reason after '#'")
    used: Set[int] = set()
    for f in findings(pathlib.Path(args.root)):
        matched = [e for e in entries if e.matches(f.path)]
        if matched:
            used.update(e.line for e in matched)
        else:
            problems.append(str(f))
    for e in entries:
        if e.line not in used:
            problems.append(f"{allowed_path.name}:{e.line}: {e.pattern}: nothing there writes now (or it is gone): remove the line")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s) with file writers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
