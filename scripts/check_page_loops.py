#!/usr/bin/env python3
"""Fails when the client's sources walk a paged list by hand instead of through the pager.

Every paged list of the node agent is read through core/paging (walkPages for a list read to its
end, PageCursor for one read page by page on the user's request): it ends at an empty token,
refuses a repeated or cycling one and caps the pages, with one plain failure. A loop of its own
guards each of these differently or not at all (a node agent that repeats its token held such a
loop for ever). Refused outside core/paging: a `while`, `for` or `do` loop that awaits (`co_await`)
and reads a page token (`next_page_token()`, `nextPageToken…`) in its condition or body. The
arguments of a walkPages call are the pager's own; a loop that awaits nothing only goes over pages
already read. Tests (`*_test.cpp`) are not the client's lists and are not read.
"""
import argparse
import pathlib
import re
import sys
from typing import Iterator, List, NamedTuple, Tuple

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_dialog_keys import code_only  # noqa: E402
from check_update_in_place import closing  # noqa: E402

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
PAGER = "core/paging/"
TOKEN_RE = re.compile(r"\bnext_page_token\s*\(|\bnextPageToken\w*")
AWAIT_RE = re.compile(r"\bco_await\b")
LOOP_RE = re.compile(r"\b(while|for|do)\b")
WALK_RE = re.compile(r"\bwalkPages\s*\(")
REASON = "a paged list walked by hand: read it through core/paging (walkPages, PageCursor)"


class Finding(NamedTuple):
    path: str
    line: int

    def __str__(self):
        return f"{self.path}:{self.line}: {REASON}"


def _skip_space(code: str, i: int) -> int:
    while i < len(code) and code[i].isspace():
        i += 1
    return i


def _statement_end(code: str, i: int) -> int:
    """The end of the statement that starts at i: its block, or up to its semicolon."""
    i = _skip_space(code, i)
    if i < len(code) and code[i] == "{":
        return closing(code, i)
    depth = 0
    for j in range(i, len(code)):
        if code[j] in "({":
            depth += 1
        elif code[j] in ")}":
            depth -= 1
        elif code[j] == ";" and depth <= 0:
            return j
    return len(code)


def loops(code: str) -> Iterator[Tuple[int, int]]:
    """(start, end) of each loop: its keyword to the end of its body (and of `while (…)` after a `do`)."""
    for m in LOOP_RE.finditer(code):
        keyword = m.group(1)
        after = _skip_space(code, m.end())
        if keyword == "do":
            end = _statement_end(code, after)
            tail = re.compile(r"\s*while\s*\(").match(code, end + 1)
            yield m.start(), closing(code, tail.end() - 1) if tail else end
            continue
        if after >= len(code) or code[after] != "(":
            continue
        header_end = closing(code, after)
        if keyword == "while" and code[_skip_space(code, header_end + 1):][:1] == ";":
            continue  # the tail of a do loop
        yield m.start(), _statement_end(code, header_end + 1)


def _blank_walks(code: str) -> str:
    """code with the arguments of every walkPages call blanked: they are the pager's."""
    out = list(code)
    for m in WALK_RE.finditer(code):
        for i in range(m.end(), closing(code, m.end() - 1)):
            if out[i] != "\n":
                out[i] = " "
    return "".join(out)


def check_source(rel: str, text: str) -> List[Finding]:
    code = _blank_walks(code_only(text))
    spans = sorted(loops(code), key=lambda s: s[1] - s[0])
    awaiting = [s for s in spans if AWAIT_RE.search(code, s[0], s[1] + 1)]
    found = set()
    for m in TOKEN_RE.finditer(code):
        # The innermost awaiting loop that holds the token walks it.
        for start, end in awaiting:
            if start <= m.start() <= end:
                found.add(start)
                break
    return [Finding(rel, code.count("\n", 0, start) + 1) for start in sorted(found)]


def findings(root: pathlib.Path) -> Iterator[Finding]:
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file() or path.name.endswith("_test.cpp"):
            continue
        rel = path.relative_to(root).as_posix()
        if rel.startswith(PAGER):
            continue
        yield from check_source(rel, path.read_text(encoding="utf-8", errors="replace"))


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the client's source root (client/cmd/deskui)")
    args = parser.parse_args(argv[1:])
    problems = [str(f) for f in findings(pathlib.Path(args.root))]
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} paged list(s) walked by hand", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
