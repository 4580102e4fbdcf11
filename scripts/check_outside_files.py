#!/usr/bin/env python3
"""Fails when the client's sources open a file for reading outside the one opener.

Every file a user picked or an outside party named is opened by core/file's OutsideFile (and the
PictureSource, readOutsideFile and streamOutsideFile over it): it opens without blocking, judges the
descriptor (a regular file within the caller's limit) before any read, reads by position up to the
size it judged and checks the file again at the end. A QFile opened for reading by its name, by
contrast, blocks on a pipe, reads a device for ever and takes whatever the file is by then.
Refused elsewhere:
- an `open(...)` with a reading mode (ReadOnly, ReadWrite) on a QFile declared in the same file or
  made in the call's receiver (`QFile(p).open(...)`), unless the QFile is named by a resource
  literal (":/..." or "qrc:..."), which is App's own;
- `std::ifstream` (and `basic_ifstream`, `wifstream`), `fopen(`, and `::open(` / `open(` with
  O_RDONLY or O_RDWR;
- `QImageReader` (a decode of the toolkit's own, which also reads by name), and `load(...)` on a
  QImage, QPixmap or QPdfDocument declared in the same file;
- a `PictureSource` built on a QFile or QIODevice declared in the same file (the opener's file, by
  PictureSource::openFile, is the way in);
- exiv2's `ImageFactory::open(` (it reads by name).

What may read by name anyway (App's own data files, the opener itself, test support) is listed in
outside_files_allowed.txt beside this script, one entry a line with its reason after "#": a path
under the client root, a folder ending in "/", or a pattern with "*". A line without a reason, or
one that matches no finding, fails the check, so that the list only names what still reads.
"""
import argparse
import pathlib
import re
import sys
from typing import Iterator, List, Set

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from check_file_writers import (  # noqa: E402
    SOURCES, Entry, _arguments, _call_start, _declared, _line, _receiver_text, code_only, read_allowed)

ALLOWED = HERE / "outside_files_allowed.txt"

OPEN_RE = re.compile(r"(?:(\b[A-Za-z_]\w*)|(\)))\s*(?:\.|->)\s*open\s*\(")
READ_MODE_RE = re.compile(r"\b(?:ReadOnly|ReadWrite)\b")
FILE_DEVICE_RE = r"\b(?:QFile|QFileDevice)\b\s*>?\s*[&*]?\s*{name}\b|" \
                 r"\b{name}\s*=\s*(?:new\s+|std::make_(?:unique|shared)<)QFile\b"
FILE_TEMPORARY_RE = re.compile(r"QFile\s*[({]")
# A QFile named by a resource: "QFile f(QStringLiteral(":/x"))", "QFile f(":/x")".
RESOURCE_FILE_RE = r"\bQFile\s+{name}\s*[({{]\s*(?:QStringLiteral\s*\(\s*|QString::fromLatin1\s*\(\s*|u)?\"(?::/|qrc:)"
IFSTREAM_RE = re.compile(r"\b(?:std\s*::\s*)?(?:w?ifstream|basic_ifstream)\b")
FOPEN_RE = re.compile(r"(?<![\w.>])(?:::\s*|std\s*::\s*)?fopen\s*\(")
POSIX_OPEN_RE = re.compile(r"(?<![\w.>])(?:::\s*)?open(?:at)?\s*\(")
POSIX_READ_RE = re.compile(r"\bO_(?:RDONLY|RDWR)\b")
IMAGE_READER_RE = re.compile(r"\bQImageReader\b")
LOAD_RE = re.compile(r"(\b[A-Za-z_]\w*)\s*(?:\.|->)\s*load\s*\(")
LOADABLE_RE = r"\b(?:QImage|QPixmap|QPdfDocument)\b\s*(?:const\s*)?[&*]?\s*{name}\b"
PICTURE_SOURCE_RE = re.compile(r"\bPictureSource\s*[({]\s*\*?\s*([A-Za-z_]\w*)\s*[)}]")
DEVICE_RE = r"\b(?:QFile|QIODevice|QFileDevice|QBuffer)\b\s*>?\s*[&*]?\s*{name}\b"
BUFFER_RE = r"\bQBuffer\b\s*[&*]?\s*{name}\b"
EXIV2_OPEN_RE = re.compile(r"\bImageFactory\s*::\s*open\s*\(")
# Only the text of the file named in the string (a literal with its quotes kept).
RAW_TOKEN_RE = re.compile(r"""//[^\n]*|/\*.*?(?:\*/|\Z)|^[ \t]*#(?:\\\n|[^\n])*""", re.S | re.M)

REASONS = {
    "openForReading": "a file opened for reading by its name outside the one opener: use core/file's OutsideFile "
                      "(readOutsideFile, streamOutsideFile, PictureSource::openFile)",
    "ifstream": "std::ifstream outside the one opener: use core/file's OutsideFile",
    "fopen": "fopen outside the one opener: use core/file's OutsideFile",
    "posixOpen": "open() for reading outside the one opener: use core/file's OutsideFile",
    "imageReader": "QImageReader reads by name with the toolkit's decoders: open through the opener and decode in "
                   "the reader (core/file/picture_cap.h)",
    "loadByName": "a picture or document loaded by its name: open it through core/file's OutsideFile",
    "pictureSourceOfDevice": "a PictureSource on a device this file opened: use PictureSource::openFile (the opener)",
    "exiv2Open": "exiv2 reads by name: judge the file through the opener and hand it its descriptor path",
}


class Finding(tuple):
    __slots__ = ()

    def __new__(cls, path: str, line: int, kind: str):
        return tuple.__new__(cls, (path, line, kind))

    path = property(lambda self: self[0])
    line = property(lambda self: self[1])
    kind = property(lambda self: self[2])

    def __str__(self):
        return f"{self.path}:{self.line}: {REASONS[self.kind]}"


def _comments_blanked(text: str) -> str:
    """text with comments and preprocessor lines blanked, string literals kept (resource names)."""
    return RAW_TOKEN_RE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def _checks_open(rel: str, code: str, literal: str) -> Iterator[Finding]:
    for m in OPEN_RE.finditer(code):
        receiver, mode = _receiver_text(code, m), _arguments(code, m.end())
        if not READ_MODE_RE.search(mode):
            continue
        if m.group(1):
            if not _declared(FILE_DEVICE_RE, receiver, code):
                continue
            if _declared(RESOURCE_FILE_RE, receiver, literal):
                continue
        elif not FILE_TEMPORARY_RE.match(receiver):
            continue
        at = _line(code, m.start(1) if m.group(1) else _call_start(code, m.start(2)))
        yield Finding(rel, at, "openForReading")


def _checks_posix(rel: str, code: str) -> Iterator[Finding]:
    for m in POSIX_OPEN_RE.finditer(code):
        if POSIX_READ_RE.search(_arguments(code, m.end())):
            yield Finding(rel, _line(code, m.start()), "posixOpen")


def check_source(rel: str, text: str) -> Iterator[Finding]:
    code = code_only(text)
    literal = _comments_blanked(text)
    yield from _checks_open(rel, code, literal)
    for m in IFSTREAM_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "ifstream")
    for m in FOPEN_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "fopen")
    yield from _checks_posix(rel, code)
    for m in IMAGE_READER_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "imageReader")
    for m in LOAD_RE.finditer(code):
        if _declared(LOADABLE_RE, m.group(1), code):
            yield Finding(rel, _line(code, m.start()), "loadByName")
    for m in PICTURE_SOURCE_RE.finditer(code):
        name = m.group(1)
        if _declared(DEVICE_RE, name, code) and not _declared(BUFFER_RE, name, code):
            yield Finding(rel, _line(code, m.start()), "pictureSourceOfDevice")
    for m in EXIV2_OPEN_RE.finditer(code):
        yield Finding(rel, _line(code, m.start()), "exiv2Open")


def findings(root: pathlib.Path) -> Iterator[Finding]:
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        found = set(check_source(rel, path.read_text(encoding="utf-8", errors="replace")))
        yield from sorted(found, key=lambda f: (f.line, f.kind))


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the client's source root (client/cmd/deskui)")
    parser.add_argument("--allowed", default=str(ALLOWED), help="what may read by name anyway, with reasons")
    args = parser.parse_args(argv[1:])
    allowed_path = pathlib.Path(args.allowed)
    entries: List[Entry] = [e for e in read_allowed(allowed_path) if e.pattern]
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
            problems.append(f"{allowed_path.name}:{e.line}: {e.pattern}: nothing there reads by name now (or it is gone): "
                            "remove the line")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s) with outside files", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
