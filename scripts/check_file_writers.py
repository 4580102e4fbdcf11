#!/usr/bin/env python3
"""Fails when the client's sources write a file outside the two checked writers.

Every file App writes goes through core/persistence (a file replaced whole: saveFileAtomically,
replaceFileWhole, WholeFileReplacement, or core/file's replaceUserFile over them) or core/file's
SafeOutputFile (a new output): they write unbuffered or flush and check before the rename, so a
full disk never leaves a file empty or cut and never reads as success. Refused elsewhere:
- `QSaveFile`;
- `std::ofstream` (and `std::wofstream`, `std::basic_ofstream`);
- an `open(...)` with a writing mode (WriteOnly, ReadWrite, Append, Truncate, NewOnly) on anything
  but a QBuffer declared in the same file (bytes in memory are no file), also on a temporary
  (`QFile(p).open(...)`);
- an `open(...)` whose mode is not written out (a variable or a call): it may write;
- a file moved or copied by name: `QFile::rename`/`QFile::copy` (and those calls on a QFile declared
  in the same file), `std::rename`, `::rename`, `renameat`/`renameat2`, `std::filesystem::rename`
  (or through `filesystem::` or an `fs::` alias);
- `save(...)` to a path on a QImage or QPixmap (declared in the same file, or made in the call's
  receiver): a save into a device (`&buffer`, a QBuffer or QIODevice declared in the file) is none.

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
# A named receiver, or a temporary or call result: "f.open(", "file->open(", "QFile(p).open(".
OPEN_RE = re.compile(r"(?:(\b[A-Za-z_]\w*)|(\)))\s*(?:\.|->)\s*open\s*\(")
WRITE_MODE_RE = re.compile(r"\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b")
ANY_MODE_RE = re.compile(r"\b(?:ReadOnly|WriteOnly|ReadWrite|Append|Truncate|NewOnly|ExistingOnly|Text|Unbuffered|NotOpen)\b")
BUFFER_RE = r"\bQBuffer\s*(?:\*\s*|&\s*)?{name}\b|\b{name}\s*=\s*(?:new\s+QBuffer\b|std::make_unique<QBuffer>)|" \
            r"\bauto\s*\*?\s*{name}\s*=\s*(?:new\s+QBuffer\b|std::make_(?:unique|shared)<QBuffer>)"
QFILE_STATIC_RE = re.compile(r"\bQFile\s*::\s*(?:rename|copy)\s*\(")
MEMBER_CALL_RE = r"\b{name}\s*(?:\.|->)\s*(?:rename|copy)\s*\("
QFILE_DECLARED_RE = re.compile(r"\bQFile\s*(?:\*\s*|&\s*)?([A-Za-z_]\w*)\s*[({;=]")
RENAME_RE = re.compile(r"(?:(?<![\w:.>])(?:std\s*::\s*(?:filesystem\s*::\s*)?|filesystem\s*::\s*|fs\s*::\s*|::\s*)"
                       r"rename\s*\(|(?<![\w.>])(?:::\s*)?renameat2?\s*\()")
SAVE_RE = re.compile(r"(?:(\b[A-Za-z_]\w*)|(\)))\s*(?:\.|->)\s*save\s*\(")
PICTURE_DECLARED_RE = r"\b(?:QImage|QPixmap)\b\s*(?:const\s*)?[&*]?\s*{name}\b|\bauto\s*&?\s*{name}\s*=\s*(?:QImage|QPixmap)\b"
# A receiver expression that makes a picture: "QImage(...)", "grab()", "toImage()", "pixmap()", "scaled(...)".
PICTURE_CALL_RE = re.compile(r"(?:\bQImage|\bQPixmap|\bgrab|\btoImage|\bpixmap|\bscaled|\bconvertToFormat)\s*$")
DEVICE_DECLARED_RE = r"\b(?:QBuffer|QIODevice|QFile|QFileDevice|QTemporaryFile)\s*[&*]?\s*{name}\b"
# A file device the mode of whose open() matters: declared in the file, or a temporary.
FILE_DEVICE_RE = r"\b(?:QFile|QIODevice|QFileDevice|QTemporaryFile|QSaveFile)\b\s*>?\s*[&*]?\s*{name}\b|" \
                 r"\b{name}\s*=\s*(?:new\s+|std::make_(?:unique|shared)<)(?:QFile|QTemporaryFile|QSaveFile)\b"
FILE_TEMPORARY_RE = re.compile(r"(?:QFile|QTemporaryFile|QSaveFile)\s*[({]")

REASONS = {
    "QSaveFile": "QSaveFile outside the checked writers: use core/persistence (replaced whole) or SafeOutputFile (new output)",
    "ofstream": "std::ofstream outside the checked writers: use core/persistence or SafeOutputFile",
    "openForWriting": "a file opened for writing outside the checked writers: use core/persistence or SafeOutputFile",
    "openModeUnknown": "a file opened with a mode not written out (it may write): name the mode, or use the checked writers",
    "renameOrCopy": "a file moved or copied by name outside the checked writers: use core/file (renameWithoutReplacing, "
                    "SafeOutputFile, replaceUserFile)",
    "pictureSave": "a picture saved to a path outside the checked writers: encode into a QBuffer and write the bytes "
                   "through SafeOutputFile or replaceUserFile",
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


def _call_start(code: str, close: int) -> int:
    """Where the call whose closing parenthesis is at close begins (its name included)."""
    depth = 0
    for i in range(close, -1, -1):
        if code[i] == ")":
            depth += 1
        elif code[i] == "(":
            depth -= 1
            if depth == 0:
                j = i
                while j > 0 and (code[j - 1].isalnum() or code[j - 1] in "_:"):
                    j -= 1
                return j
    return 0


def _receiver_text(code: str, m: re.Match) -> str:
    """The receiver of a member call: its name, or the call expression before ".name(" (QFile(p))."""
    if m.group(1):
        return m.group(1)
    close = m.start(2)
    return code[_call_start(code, close):close + 1]


def _declared(pattern: str, name: str, code: str) -> bool:
    return bool(re.match(r"[A-Za-z_]\w*$", name)) and bool(re.search(pattern.format(name=re.escape(name)), code))


def _checks_open(rel: str, code: str) -> Iterator[Finding]:
    for m in OPEN_RE.finditer(code):
        receiver, mode = _receiver_text(code, m), _arguments(code, m.end())
        if not mode.strip():
            continue  # a dialog or a menu opening, not a file
        if _declared(BUFFER_RE, receiver, code) or re.match(r"QBuffer\b", receiver):
            continue
        at = _line(code, m.start(1) if m.group(1) else _call_start(code, m.start(2)))
        if WRITE_MODE_RE.search(mode):
            yield Finding(rel, at, "openForWriting")
        elif not ANY_MODE_RE.search(mode) and (_declared(FILE_DEVICE_RE, receiver, code) or
                                               FILE_TEMPORARY_RE.match(receiver)):
            yield Finding(rel, at, "openModeUnknown")


def _checks_rename(rel: str, code: str) -> Iterator[Finding]:
    for m in QFILE_STATIC_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "renameOrCopy")
    for name in set(QFILE_DECLARED_RE.findall(code)):
        for m in re.finditer(MEMBER_CALL_RE.format(name=re.escape(name)), code):
            yield Finding(rel, _line(code, m.start()), "renameOrCopy")
    for m in RENAME_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "renameOrCopy")


def _checks_picture_save(rel: str, code: str) -> Iterator[Finding]:
    for m in SAVE_RE.finditer(code):
        receiver = _receiver_text(code, m)
        if m.group(1):
            picture = _declared(PICTURE_DECLARED_RE, receiver, code)
        else:
            picture = bool(PICTURE_CALL_RE.search(receiver[:receiver.find("(")] if "(" in receiver else receiver))
        if not picture:
            continue
        target = _arguments(code, m.end()).split(",")[0].strip()
        if not target or target.startswith("&") or _declared(DEVICE_DECLARED_RE, target, code):
            continue  # into a device in memory or an open file
        yield Finding(rel, _line(code, m.start(1) if m.group(1) else _call_start(code, m.start(2))), "pictureSave")


def check_source(rel: str, text: str) -> Iterator[Finding]:
    code = code_only(text)
    for m in SAVE_FILE_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "QSaveFile")
    for m in OFSTREAM_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "ofstream")
    yield from _checks_open(rel, code)
    yield from _checks_rename(rel, code)
    yield from _checks_picture_save(rel, code)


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
