#!/usr/bin/env python3
"""Fails when a member coroutine of a notifier that may go awaits before it takes its token.

A notifier goes while App runs on when its provider is auto-dispose (it goes once no page watches
it) or when a scope of a dialog or a page makes one of its own (an override that makes the
notifier). A member coroutine of such a notifier that is suspended when it goes resumes into it
afterwards; the token it took before its first co_await (its own token(), not ref().token()) keeps
the notifier until the coroutine ends, so that it resumes into a notifier that is only disposed.
So every member coroutine of such a notifier that awaits takes its token first.

Test sources are not read: a test's own notifiers and overrides say nothing of App's lifetimes.
"""
import argparse
import pathlib
import re
import sys
from typing import Dict, Iterator, List, Set, Tuple

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_coroutine_lambdas import SOURCES, Finding, _match, lambdas  # noqa: E402
from check_dialog_keys import code_only  # noqa: E402

NOTIFIER_RE = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*(?:public\s+)?(?:core::state::)?"
                         r"(?:Async)?Notifier\s*<")
PROVIDER_RE = re.compile(r"\b(?:Async)?NotifierProvider\s*<\s*(?:[\w:]+::)?(\w+)\s*>")
AUTO_DISPOSE_RE = re.compile(r"\bautoDispose\s*=\s*true\b")
SCOPED_RE = re.compile(r"\boverrideWith\s*\(\s*\[[^\]]*\]\s*(?:\([^)]*\))?[^{;]*\{\s*return\s+std::make_unique\s*<\s*"
                       r"(?:[\w:]+::)?(\w+)\s*>")
TASK_RE = re.compile(r"\bQCoro::Task\s*<")
OWN_TOKEN_RE = re.compile(r"(?<![.>\w])token\s*\(\s*\)")
REASON = "a member coroutine of a notifier that may go awaits before it takes its token()"


def _is_test(rel: str) -> bool:
    return rel.endswith("_test.cpp") or "/testing/" in f"/{rel}" or "/testdata/" in f"/{rel}"


def _after_angles(code: str, i: int) -> int:
    """The index after the ">" that closes the "<" at i."""
    depth = 0
    for j in range(i, len(code)):
        depth += {"<": 1, ">": -1}.get(code[j], 0)
        if depth == 0:
            return j + 1
    return len(code)


def coroutines(code: str) -> Iterator[Tuple[str, str, int, Tuple[int, int]]]:
    """Each function returning QCoro::Task with a body: (class or "", name, start, body span)."""
    for m in TASK_RE.finditer(code):
        j = _after_angles(code, m.end() - 1)
        head = re.match(r"\s*((?:\w+::)*)(\w+)\s*\(", code[j:])
        if not head:
            continue
        owner = head.group(1).rstrip(":").split("::")[-1] if head.group(1) else ""
        paren = j + head.end() - 1
        close = _match(code, paren, "(", ")")
        if close < 0:
            continue
        tail = re.match(r"[\s\w&]*\{", code[close + 1:])  # const, override, noexcept ...
        if not tail:
            continue
        brace = close + tail.end()
        end = _match(code, brace, "{", "}")
        if end > 0:
            yield owner, head.group(2), m.start(), (brace, end)


def class_bodies(code: str, names: Set[str]) -> Dict[str, List[Tuple[int, int]]]:
    out: Dict[str, List[Tuple[int, int]]] = {}
    for m in NOTIFIER_RE.finditer(code):
        if m.group(1) not in names:
            continue
        brace = code.find("{", m.end())
        end = _match(code, brace, "{", "}") if brace >= 0 else -1
        if end > 0:
            out.setdefault(m.group(1), []).append((brace, end))
    return out


def _own_body(code: str, span: Tuple[int, int]) -> str:
    """The body with the lambdas inside it blanked: their awaits suspend them, not the method."""
    a, b = span
    text = list(code[a:b + 1])
    for lam in lambdas(code[a:b + 1]):
        la, lb = lam.start, lam.body[1]
        for k in range(la, lb + 1):
            if text[k] != "\n":
                text[k] = " "
    return "".join(text)


def sources(roots: List[pathlib.Path]) -> Iterator[Tuple[str, str]]:
    for root in roots:
        for path in sorted(root.rglob("*")):
            if path.suffix in SOURCES and path.is_file():
                rel = path.relative_to(root).as_posix()
                if not _is_test(rel):
                    yield rel, code_only(path.read_text(encoding="utf-8", errors="replace"))


def notifiers_that_may_go(files: List[Tuple[str, str]]) -> Set[str]:
    known = {m.group(1) for _, code in files for m in NOTIFIER_RE.finditer(code)}
    going: Set[str] = set()
    for _, code in files:
        for m in PROVIDER_RE.finditer(code):
            end = code.find(";", m.end())
            if m.group(1) in known and AUTO_DISPOSE_RE.search(code[m.end():end if end >= 0 else len(code)]):
                going.add(m.group(1))
        going |= {m.group(1) for m in SCOPED_RE.finditer(code) if m.group(1) in known}
    return going


def findings(roots: List[pathlib.Path]) -> Iterator[Finding]:
    files = list(sources(roots))
    going = notifiers_that_may_go(files)
    for rel, code in files:
        inside = class_bodies(code, going)
        for owner, name, start, body in coroutines(code):
            if not owner:
                owner = next((c for c, spans in inside.items() if any(a < start < b for a, b in spans)), "")
            if owner not in going or name == "build":
                continue
            own = _own_body(code, body)
            awaits = own.find("co_await")
            if awaits < 0:
                continue
            took = OWN_TOKEN_RE.search(own)
            if took is None or took.start() > awaits:
                yield Finding(rel, code.count("\n", 0, start) + 1, f"{REASON}: {owner}::{name}")


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("roots", nargs="+", help="source folders to read")
    args = parser.parse_args(argv[1:])
    problems = [str(f) for f in findings([pathlib.Path(r) for r in args.roots])]
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} notifier coroutine(s) that await before their token", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
