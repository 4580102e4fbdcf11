#!/usr/bin/env python3
"""Fails when a coroutine lambda of the sources captures anything.

A coroutine lambda reads its captures through its closure object, not through its coroutine frame:
when the closure goes during an await (a std::function member of a dialog that was deleted, a
temporary, a slot object disconnected), the resumed coroutine reads freed memory. A parameter of
reference type is the same fault: the frame holds the reference, not the value. So a coroutine
lambda captures nothing and takes its parameters by value (a pointer, a QPointer or a weak pointer
is a value whose lifetime the body checks after each await); what it needs comes in as parameters,
or through core::async::bindFrame, which copies them into the frame.

A lambda is a coroutine when its own body (nested lambdas aside) holds co_await, co_return or
co_yield. Every source under the given roots is read, tests included.
"""
import argparse
import pathlib
import re
import sys
from typing import Iterator, List, NamedTuple, Optional, Tuple

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_dialog_keys import code_only  # noqa: E402

SOURCES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
CO_RE = re.compile(r"\bco_(?:await|return|yield)\b")
# Words after which a "[" opens a lambda rather than subscripting a name.
LEADING_WORDS = {"return", "co_return", "co_await", "co_yield", "throw", "else", "case", "do"}
CAPTURE_REASON = "a coroutine lambda that captures: pass what it needs as parameters (core::async::bindFrame)"


class Finding(NamedTuple):
    path: str
    line: int
    reason: str

    def __str__(self):
        return f"{self.path}:{self.line}: {self.reason}"


class Lambda(NamedTuple):
    start: int        # the "["
    captures: str
    params: str
    body: Tuple[int, int]  # the "{" and its "}"


def _match(code: str, i: int, opener: str, closer: str) -> int:
    depth = 0
    for j in range(i, len(code)):
        c = code[j]
        if c == opener:
            depth += 1
        elif c == closer:
            depth -= 1
            if depth == 0:
                return j
    return -1


def _skip(code: str, i: int) -> int:
    while i < len(code) and code[i].isspace():
        i += 1
    return i


def _opens_lambda(code: str, i: int) -> bool:
    if code.startswith("[[", i) or (i > 0 and code[i - 1] == "["):
        return False  # an attribute
    j = i - 1
    while j >= 0 and code[j].isspace():
        j -= 1
    if j < 0:
        return True
    c = code[j]
    if c.isalnum() or c == "_":
        m = re.search(r"[A-Za-z_]\w*$", code[:j + 1])
        return bool(m) and m.group(0) in LEADING_WORDS
    if re.search(r"\(\s*void\s*\)$", code[:j + 1]):
        return True  # a discarded lambda: (void)[x]() -> ...
    # A subscript follows a closing bracket or a string; "operator[]" and "new T[n]" end in a name.
    return c not in ")]\""


def _lambda_at(code: str, i: int) -> Optional[Lambda]:
    close = _match(code, i, "[", "]")
    if close < 0:
        return None
    j = _skip(code, close + 1)
    if j < len(code) and code[j] == "<":  # a template parameter list
        depth = 0
        while j < len(code):
            depth += {"<": 1, ">": -1}.get(code[j], 0)
            j += 1
            if depth == 0:
                break
        j = _skip(code, j)
    params = ""
    if j < len(code) and code[j] == "(":
        end = _match(code, j, "(", ")")
        if end < 0:
            return None
        params = code[j + 1:end]
        j = end + 1
    # Specifiers and a trailing return type, up to the body.
    depth = 0
    arrow = False
    while j < len(code):
        c = code[j]
        if c in "(<":
            depth += 1
        elif c in ")>" and not (c == ">" and code[j - 1] == "-"):
            if depth == 0:
                return None
            depth -= 1
        elif c == "{" and depth == 0:
            break
        elif c in ";,=" and depth == 0:
            return None
        if code.startswith("->", j):
            arrow = True
            j += 2
            continue
        j += 1
    if j >= len(code) or not arrow:
        return None  # no body, or a deduced return type, which a coroutine cannot have
    end = _match(code, j, "{", "}")
    if end < 0:
        return None
    return Lambda(i, code[i + 1:close], params, (j, end))


def lambdas(code: str) -> List[Lambda]:
    out = []
    for m in re.finditer(r"\[", code):
        if _opens_lambda(code, m.start()):
            found = _lambda_at(code, m.start())
            if found:
                out.append(found)
    return out


def _own_body(code: str, lam: Lambda, all_lambdas: List[Lambda]) -> str:
    """The lambda's body with the bodies of the lambdas inside it blanked."""
    a, b = lam.body
    text = list(code[a:b + 1])
    for other in all_lambdas:
        oa, ob = other.body
        if a < other.start and ob <= b:
            for k in range(oa - a, ob - a + 1):
                text[k] = " "
    return "".join(text)


def check_source(rel: str, text: str) -> List[Finding]:
    code = code_only(text)
    found = lambdas(code)
    out = []
    for lam in found:
        if not CO_RE.search(_own_body(code, lam, found)):
            continue
        line = code.count("\n", 0, lam.start) + 1
        if lam.captures.strip():
            out.append(Finding(rel, line, CAPTURE_REASON))
    return out


def findings(roots: List[pathlib.Path]) -> Iterator[Finding]:
    for root in roots:
        for path in sorted(root.rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            rel = path.relative_to(root).as_posix()
            yield from check_source(rel, path.read_text(encoding="utf-8", errors="replace"))


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("roots", nargs="+", help="source folders to read (client, bench)")
    args = parser.parse_args(argv[1:])
    problems = [str(f) for f in findings([pathlib.Path(r) for r in args.roots])]
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} coroutine lambda(s) that capture", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
