#!/usr/bin/env python3
"""Fails when a view of the client's sources empties a layout to build it again.

A view updates the widgets that changed (see client/cmd/deskui/core/widgets/README.md). Refused
outside core/widgets, where the shared helpers live:
- a loop that takes a layout's items from its start or end ("takeAt(0)", "takeAt(...count() - 1)");
- a helper that clears a layout, defined or called ("clearFilesLayout(...)");
- a scroll area's content taken out to put another in ("takeWidget()");
- every found child deleted ("qDeleteAll(findChildren<...>())", a loop over "findChildren" or
  "children()" that deletes what it visits);
- every widget of a list deleted and new ones added in the same function ("qDeleteAll(tiles_)"
  or a loop deleting what it visits, then "new"/"addWidget"/"append" after it);
- a list, table or tree cleared and filled again in the same function ("list_->clear()" then
  "list_->addItem(...)" on the same object).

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
# What a loop or qDeleteAll walks when it deletes every found child.
FOUND = r"(?:\bfindChildren\s*<[^;{}]*?>\s*\([^;{}]*?\)|\bchildren\s*\(\s*\))"
DELETE_ALL = re.compile(r"\bqDeleteAll\s*\(")
RANGE_FOR = re.compile(r"\bfor\s*\(\s*[^;(){}]*?[\s*&](\w+)\s*:\s*")
ADD_AGAIN = re.compile(r"\bnew\s+[\w:]+\s*[({]|\b(?:addWidget|insertWidget|addLayout|append|push_back|emplace_back)\s*\(")
CLEAR = re.compile(r"->\s*clear\s*\(\s*\)")
RECEIVER = re.compile(r"(\b\w+(?:\s*(?:->|\.)\s*\w+)*)\s*$")
REFILL = r"\s*->\s*(?:addItems?|insertItems?|addTopLevelItems?|insertTopLevelItems?|appendRow)\s*\("
REASONS = {
    "takeAt": "empties a layout to build it again; update the rows in place (KeyedRows)",
    "clearLayout": "a helper that clears a layout; update in place, or rebuildKeepingPlace() for a change of structure",
    "takeWidget": "swaps a scroll area's content; update it in place, or rebuildKeepingPlace()",
    "deleteFound": "deletes every child it finds to make them again; update the rows in place (KeyedRows)",
    "deleteThenAdd": "deletes every widget of a list and adds new ones; key the rows and update them in place (KeyedRows)",
    "clearRefill": "clears a list and fills it again; update its items in place, or use a model and a view",
}


class Finding(NamedTuple):
    path: str
    line: int
    kind: str

    def __str__(self):
        return f"{self.path}:{self.line}: {REASONS[self.kind]}"


TOKEN = re.compile(r"//|/\*|(?<![A-Za-z0-9_])R\"|[\"']")
RAW_OPEN = re.compile(r'R"([^(\s]*)\(')
BLANK = re.compile(r"[^\n]")


def code_only(text: str) -> str:
    """text with comments, string and character literals blanked out; lines stay where they are."""
    out = []
    i, n = 0, len(text)
    while i < n:
        m = TOKEN.search(text, i)
        if not m:
            out.append(text[i:])
            break
        out.append(text[i:m.start()])
        i = m.start()
        token = m.group()
        if token == "//":
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif token == "/*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif token == 'R"':
            raw = RAW_OPEN.match(text, i)
            if not raw:
                out.append("R")
                i += 1
                continue
            end = text.find(")" + raw.group(1) + '"', raw.end())
            j = n if end < 0 else end + len(raw.group(1)) + 2
        else:
            j = i + 1
            while j < n and text[j] != token and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
        out.append(BLANK.sub(" ", text[i:j]))
        i = j
    return "".join(out)


def closing(code: str, open_at: int) -> int:
    """The index of the bracket closing the one at open_at (or the end)."""
    pair = {"(": ")", "{": "}", "[": "]"}[code[open_at]]
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == code[open_at]:
            depth += 1
        elif code[i] == pair:
            depth -= 1
            if depth == 0:
                return i
    return len(code)


class Blocks:
    """The brace blocks of one source, found once: each function-level block (the outermost below
    file, namespace and class level) as (open, close), so that a finding sees its own function."""

    def __init__(self, code: str):
        self.functions = []
        stack = []
        for i, c in enumerate(code):
            if c == "{":
                head = code[max(0, i - 200):i]
                scope = bool(re.search(r"\b(?:namespace|class|struct|union|enum)\b[^;{}()]*$", head)
                             or re.search(r"extern\s*(?:\"C\"\s*)?$", head))
                inside_function = any(not is_scope for _, is_scope in stack)
                stack.append((i, scope))
                if not scope and not inside_function:
                    self.functions.append([i, len(code)])
            elif c == "}" and stack:
                opened, _ = stack.pop()
                if self.functions and self.functions[-1][0] == opened:
                    self.functions[-1][1] = i

    def function_at(self, at: int) -> tuple:
        for opened, closed in self.functions:
            if opened <= at <= closed:
                return opened, closed
        return 0, 0


def deleting_loops(code: str, blocks: Blocks) -> Iterator[tuple]:
    """(start, walked text, end) of every range-for whose body deletes the element it visits."""
    for m in RANGE_FOR.finditer(code):
        head_open = code.find("(", m.start())
        head_close = closing(code, head_open)
        walked = code[m.end():head_close]
        var = m.group(1)
        body_start = head_close + 1
        while body_start < len(code) and code[body_start].isspace():
            body_start += 1
        if body_start < len(code) and code[body_start] == "{":
            body_end = closing(code, body_start)
        else:
            body_end = code.find(";", body_start)
            body_end = len(code) if body_end < 0 else body_end
        body = code[body_start:body_end + 1]
        if not re.search(rf"\bdelete\s+{var}\b|\b{var}\s*->\s*deleteLater\s*\(", body):
            continue
        # Keyed rows delete what is left once the kept ones were taken out, or skip the kept ones.
        container = re.sub(r"^std::as_const\s*\((.*)\)$", r"\1", walked.strip()).strip()
        earlier = code[blocks.function_at(m.start())[0]:m.start()]
        # (a null check's continue skips nothing that exists)
        null_skip = rf"\bif\s*\(\s*(?:!\s*{var}|{var}\s*==\s*nullptr|nullptr\s*==\s*{var})\s*\)\s*continue\s*;"
        if re.search(r"\bcontinue\b|\bcontains\s*\(", re.sub(null_skip, "", body)) or (
                re.fullmatch(r"[\w.>-]+", container)
                and re.search(re.escape(container) + r"\s*(?:\.|->)\s*(?:take|remove|erase)\s*\(", earlier)):
            continue
        yield m.start(), walked, body_end


def declared_type(code: str, name: str) -> str:
    """The type `name` is declared or made with in `code` ("" when unseen)."""
    m = re.search(rf"\b([\w:]+)\s*(?:<[^;<>]*>)?\s*[*&]\s*(?:const\s+)?{re.escape(name)}\s*[;=,){{]", code)
    if m and m.group(1) not in ("auto", "return"):
        return m.group(1)
    m = re.search(rf"\b{re.escape(name)}\s*=\s*new\s+([\w:]+)", code)
    return m.group(1) if m else ""


def structural_findings(code: str, declarations: str = "") -> Iterator[tuple]:
    if not re.search(r"\bqDeleteAll\b|\bdelete\b|deleteLater|->\s*clear\s*\(", code):
        return
    blocks = Blocks(code)
    for start, kind in _structural_findings(code, declarations, blocks):
        opened, closed = blocks.function_at(start)
        # A function that rebuilds keeping the focus and scroll in place changes structure, by design.
        if not re.search(r"\b(?:KeptPlace|rebuildKeepingPlace)\b", code[opened:closed]):
            yield start, kind


def _structural_findings(code: str, declarations: str, blocks: Blocks) -> Iterator[tuple]:
    for m in DELETE_ALL.finditer(code):
        end = closing(code, m.end() - 1)
        walked = code[m.end():end]
        if re.search(FOUND, walked):
            yield m.start(), "deleteFound"
        elif ADD_AGAIN.search(code, end, blocks.function_at(m.start())[1]):
            yield m.start(), "deleteThenAdd"
    for start, walked, body_end in deleting_loops(code, blocks):
        if re.search(FOUND, walked):
            yield start, "deleteFound"
        elif ADD_AGAIN.search(code, body_end, blocks.function_at(start)[1]):
            yield start, "deleteThenAdd"
    for m in CLEAR.finditer(code):
        r = RECEIVER.search(code, max(0, m.start() - 120), m.start())
        if not r:
            continue
        # A drop-down's options filled again keep its choice where they can, and a model resets its
        # views itself: neither is a list of widgets made again.
        name = re.split(r"->|\.", re.sub(r"\s+", "", r.group(1)))[-1]
        kind_of = declared_type(code, name) or declared_type(code_only(declarations), name)
        if "Combo" in kind_of or "Model" in kind_of:
            continue
        receiver = re.escape(re.sub(r"\s+", "", r.group(1))).replace(r"\-\>", r"\s*->\s*").replace(r"\.", r"\s*\.\s*")
        if re.compile(receiver + REFILL).search(code, m.end(), blocks.function_at(m.start())[1]):
            yield r.start(), "clearRefill"


def check_source(rel: str, text: str, header: str = "") -> Iterator[Finding]:
    if rel.startswith(ALLOWED_FOLDER):
        return
    code = code_only(text)
    for kind, pattern in PATTERNS.items():
        for match in pattern.finditer(code):
            yield Finding(rel, code.count("\n", 0, match.start()) + 1, kind)
    if rel.endswith("_test.cpp"):
        return
    for start, kind in structural_findings(code, header):
        yield Finding(rel, code.count("\n", 0, start) + 1, kind)


def findings(root: pathlib.Path) -> Iterator[Finding]:
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        header = path.with_suffix(".h")
        declarations = header.read_text(encoding="utf-8", errors="replace") if path.suffix != ".h" and header.is_file() else ""
        yield from sorted(check_source(rel, path.read_text(encoding="utf-8", errors="replace"), declarations),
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
