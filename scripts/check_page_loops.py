#!/usr/bin/env python3
"""Fails when the client's sources follow a continuation from an answer by hand instead of through the pager.

Every list that follows a continuation from an answer (a page token, a cursor message, a sequence,
a page number, a replay after a gap) goes through core/paging (walkPages for a list read to its
end, the cursors for one read page by page): it ends on an empty one, refuses a repeated, cycling
or stalled one and caps the pages, with one plain failure. A loop of its own guards each of these
differently or not at all (a node agent that repeats or never ends its continuation held such a
loop for ever). Refused outside core/paging:
- a `while`, `for` or `do` loop that awaits (`co_await`) and reads a page token
  (`next_page_token()`, `nextPageToken…`) in its condition or body;
- a loop that awaits a call and follows a value of its answer, whatever the field is called: a
  variable from outside the loop is set from the answer (or from what was made of it) and goes into
  the request of the next await;
- a coroutine that calls itself with a value of an answer it awaited (recursion);
- a callback that starts its own call again with a value of its answer: a lambda that calls the
  function it was made in, or methods handed out as callbacks (`&Class::method`) whose calls lead
  back to the one that opened them while a member set from the answer goes into the next request.
A walk that hands its continuation to a pager cursor (`advance`, `tryAdvance`, a member holding a
cursor), to walkPages, or whose reopens go through the reconnect policy (`ReopenPolicy`, `tryNext`)
is the pager's. The arguments of a walkPages call are the pager's own; a
loop that awaits nothing only goes over pages already read. Tests (`*_test.cpp`) are not the
client's lists and are not read. A loop that is no list of an answer carries
`// page-loop-ok: <reason>` on its line or the one above.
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
FOLLOW_REASON = "a loop that follows a value of its answer: read it through core/paging (walkPages, the cursors)"
RECURSION_REASON = "a call that repeats itself with a value of its answer: read it through core/paging"
CHAIN_REASON = "a callback that starts its call again with a value of its answer: follow it through core/paging"
IDENT = r"[A-Za-z_]\w*"
DECL_RE = re.compile(r"(?:\b(?:auto|const|[A-Za-z_][\w:<>,]*)\s*[&*]*\s+)(" + IDENT + r")\s*(?:=|\{|\()")
ASSIGN_RE = re.compile(r"(?<![\w.>:])(" + IDENT + r")\s*=(?!=)")
AWAIT_BIND_RE = re.compile(r"(" + IDENT + r")\s*=\s*co_await\b")
PAGER_CALL_RE = re.compile(r"\.(?:advance|tryAdvance|startAfter|tryNext)\s*\(|\bwalkPages\s*\(")
PAGER_TYPE_RE = re.compile(r"\b(?:BasicPageCursor|PageCursor|SequenceCursor|ReopenPolicy)\b")
OK_RE = re.compile(r"//\s*page-loop-ok:\s*\S")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "co_return", "co_await", "sizeof", "do", "else",
            "decltype", "static_assert", "alignof", "new", "delete", "throw"}


class Finding(NamedTuple):
    path: str
    line: int
    reason: str = REASON

    def __str__(self):
        return f"{self.path}:{self.line}: {self.reason}"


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


def _mentions(names, text: str) -> bool:
    return any(re.search(r"(?<![\w.])" + re.escape(n) + r"\b", text) for n in names)


def _statements(code: str, start: int, end: int):
    """(start, end) of each statement-like piece between ; { } in code[start:end]."""
    i = start
    for m in re.finditer(r"[;{}]", code[start:end]):
        yield i, start + m.start()
        i = start + m.end()
    yield i, end


def _tainted(code: str, start: int, end: int, seeds=()) -> set:
    """The names bound to an awaited answer in code[start:end], and those made from them."""
    names = set(seeds)
    pieces = list(_statements(code, start, end))
    for a, b in pieces:
        m = AWAIT_BIND_RE.search(code, a, b)
        if m:
            names.add(m.group(1))
    changed = True
    while changed:
        changed = False
        for a, b in pieces:
            piece = code[a:b]
            m = DECL_RE.search(piece)
            if not m or m.group(1) in names:
                continue
            if _mentions(names, piece[m.end():]) or (m.group(0).rstrip().endswith(("(", "{")) and _mentions(names, piece[m.end() - 1:])):
                names.add(m.group(1))
                changed = True
    return names


def _declared(code: str, start: int, end: int) -> set:
    out = set()
    for a, b in _statements(code, start, end):
        m = DECL_RE.search(code[a:b])
        if m:
            out.add(m.group(1))
    return out


def _follows(code: str, start: int, end: int, body: int) -> bool:
    """Whether the loop spanning code[start:end] (body from `body`) awaits and follows its answer."""
    if PAGER_CALL_RE.search(code, start, end + 1):
        return False
    answer = _tainted(code, body, end)
    if not answer:
        return False
    local = _declared(code, body, end)
    awaits = [m.start() for m in AWAIT_RE.finditer(code, body, end)]
    for a, b in _statements(code, body, end):
        piece = code[a:b]
        m = ASSIGN_RE.search(piece)
        if not m or DECL_RE.search(piece) or "co_await" in piece:
            continue
        target = m.group(1)
        if target in local or target in answer or not _mentions(answer, piece[m.end():]):
            continue
        # The value goes into the next request: the await's statement reads it, or a variable
        # made from it in the loop before the await.
        if any(_request_reads(code, body, w, target) for w in awaits):
            return True
    return False


def _request_reads(code: str, body: int, w: int, target: str) -> bool:
    begin = max(code.rfind(c, body, w) for c in ";{}") + 1
    stop = code.find(";", w)
    statement = code[begin:stop if stop >= 0 else len(code)]
    if _mentions({target}, statement):
        return True
    for a, b in _statements(code, body, begin):
        piece = code[a:b]
        m = DECL_RE.search(piece)
        if m and _mentions({m.group(1)}, statement) and _mentions({target}, piece[m.end() - 1:]):
            return True
    return False


def _body_start(code: str, start: int) -> int:
    m = LOOP_RE.match(code, start)
    after = _skip_space(code, m.end())
    if m.group(1) == "do":
        return after
    return closing(code, after) + 1


class Function(NamedTuple):
    name: str
    start: int
    body: int
    end: int
    params: str
    owner: str = ""


FUNC_RE = re.compile(r"(?:\b(" + IDENT + r")::)?\b(" + IDENT + r")\s*\(")


def functions(code: str) -> List[Function]:
    """Function and method definitions: a name, its parameters, a body block and its class (named
    before it, or the class whose body holds it)."""
    classes = []
    for m in re.finditer(r"\b(?:class|struct)\s+(" + IDENT + r")\b[^;{()]*\{", code):
        brace = m.end() - 1
        classes.append((brace, closing(code, brace), m.group(1)))

    def enclosing(pos: int) -> str:
        best = None
        for a, b, name in classes:
            if a < pos < b and (best is None or a > best[0]):
                best = (a, name)
        return best[1] if best else ""

    out = []
    for m in FUNC_RE.finditer(code):
        name = m.group(2)
        if name in KEYWORDS:
            continue
        open_paren = m.end() - 1
        close = closing(code, open_paren)
        tail = re.compile(r"\s*(?:const\b\s*)?(?:noexcept\b\s*)?(?:override\b\s*)?(?:final\b\s*)?(?:->\s*[^{;]+?)?\s*(?::\s*[^{;]*?)?\{").match(code, close + 1)
        if not tail:
            continue
        before = code[max(0, m.start() - 2):m.start()]
        if before.endswith(("=", "(", ",")) or re.search(r"(?:\breturn|\bco_return|\bco_await|[=(,!&|?:])\s*$", code[max(0, m.start() - 20):m.start()]):
            continue
        brace = tail.end() - 1
        out.append(Function(name, m.start(), brace, closing(code, brace), code[open_paren + 1:close],
                            m.group(1) or enclosing(m.start())))
    return out


def _innermost(funcs: List[Function], pos: int):
    best = None
    for f in funcs:
        if f.body <= pos <= f.end and (best is None or f.body > best.body):
            best = f
    return best


def _param_names(params: str) -> set:
    out = set()
    for part in params.split(","):
        m = re.search(r"(" + IDENT + r")\s*(?:=[^,]*)?$", part.strip())
        if m and m.group(1) not in {"const", "auto"}:
            out.add(m.group(1))
    return out


def _recursions(code: str, funcs: List[Function]):
    for f in funcs:
        if not AWAIT_RE.search(code, f.body, f.end) or PAGER_CALL_RE.search(code, f.body, f.end):
            continue
        answer = _tainted(code, f.body, f.end)
        for m in re.finditer(r"(?<![\w.>:])" + re.escape(f.name) + r"\s*\(", code[f.body:f.end]):
            at = f.body + m.end() - 1
            if answer and _mentions(answer, code[at:closing(code, at)]):
                yield f.start
                break


LAMBDA_RE = re.compile(r"\[[^\[\]]*\]\s*\(")


def _lambda_chains(code: str, funcs: List[Function]):
    """A lambda that calls the function it was made in again with its parameter's value."""
    for m in LAMBDA_RE.finditer(code):
        open_paren = m.end() - 1
        close = closing(code, open_paren)
        brace = code.find("{", close)
        if brace < 0 or code[close + 1:brace].strip(" \n\tmutable->:&<>,\w") != "":
            continue
        end = closing(code, brace)
        owner = _innermost(funcs, m.start())
        if owner is None or PAGER_CALL_RE.search(code, owner.body, owner.end):
            continue
        # A callback of a call: the function it was made in awaits or chains a call's completion.
        if not (AWAIT_RE.search(code, owner.body, owner.end) or re.search(r"\.then\s*\(", code[owner.body:owner.end])):
            continue
        answer = _tainted(code, brace, end, _param_names(code[open_paren + 1:close]))
        if not answer:
            continue
        body = code[brace:end]
        calls_owner = re.search(r"(?<![\w.>:])" + re.escape(owner.name) + r"\s*\(", body)
        if not calls_owner:
            continue
        followed = set()
        for a, b in _statements(code, brace + 1, end):
            piece = code[a:b]
            am = ASSIGN_RE.search(piece)
            if am and not DECL_RE.search(piece) and _mentions(answer, piece[am.end():]):
                followed.add(am.group(1))
        at = brace + calls_owner.end() - 1
        outside = code[owner.body:m.start()] + code[end:owner.end]
        if _mentions(answer, code[at:closing(code, at)]) or (followed and _mentions(followed, outside)):
            yield owner.start


CALLBACK_RE = re.compile(r"&(" + IDENT + r")::(" + IDENT + r")\b")


def _pager_members(code: str) -> set:
    """Members held in a pager cursor, or in a type of this file that holds one."""
    holders = set()
    for m in re.finditer(r"\b(?:class|struct)\s+(" + IDENT + r")[^;{]*\{", code):
        brace = m.end() - 1
        if PAGER_TYPE_RE.search(code, brace, closing(code, brace)):
            holders.add(m.group(1))
    type_re = PAGER_TYPE_RE.pattern if not holders else r"(?:" + PAGER_TYPE_RE.pattern + "|" + "|".join(
        r"\b" + re.escape(h) + r"\b" for h in holders) + ")"
    return {m.group(1) for m in re.finditer(type_re + r"[^;(){}]*?\s(" + IDENT + r")\s*(?:\{[^;]*\})?\s*;", code)}


def _callback_chains(code: str, funcs: List[Function]):
    """Methods handed out as callbacks whose calls lead back to the method that opened them, with a
    member set from an answer going into that method's request."""
    # Methods are told apart by their class: `Class::name`, or the bare name of a free function.
    by_name = {}
    for f in funcs:
        by_name.setdefault(f"{f.owner}::{f.name}" if f.owner else f.name, []).append(f)

    def resolve(owner: str, name: str) -> str:
        return f"{owner}::{name}" if owner and f"{owner}::{name}" in by_name else name

    callbacks = {f"{m.group(1)}::{m.group(2)}" for m in CALLBACK_RE.finditer(code)} & set(by_name)
    if not callbacks:
        return
    pager = _pager_members(code)
    edges = {}
    for key, defs in by_name.items():
        targets = set()
        for f in defs:
            text = code[f.body:f.end]
            targets |= {f"{m.group(1)}::{m.group(2)}" for m in CALLBACK_RE.finditer(text)}
            targets |= {resolve(f.owner, m.group(1)) for m in re.finditer(r"(?<![\w.>:])(" + IDENT + r")\s*\(", text)}
        edges[key] = {t for t in targets if t in by_name and t != key}
    # Members set from the answer a callback was handed.
    tainted_by = {}
    for name in callbacks:
        members = set()
        for f in by_name[name]:
            answer = _tainted(code, f.body, f.end, _param_names(f.params))
            if not answer:
                continue
            for a, b in _statements(code, f.body + 1, f.end):
                piece = code[a:b]
                am = ASSIGN_RE.search(piece)
                if am and not DECL_RE.search(piece) and _mentions(answer, piece[am.end():]):
                    members.add(am.group(1))
        if members:
            tainted_by[name] = members

    def reach(src):
        seen, todo = set(), [src]
        while todo:
            n = todo.pop()
            for t in edges.get(n, ()):
                if t not in seen:
                    seen.add(t)
                    todo.append(t)
        return seen

    reached = {n: reach(n) for n in by_name}
    for opener, defs in by_name.items():
        for f in defs:
            text = code[f.body:f.end]
            handed = {f"{m.group(1)}::{m.group(2)}" for m in CALLBACK_RE.finditer(text)} & callbacks
            for cb in handed:
                cycle = {cb} | {n for n in reached[cb] if opener in reached[n] or n == opener}
                if opener not in reached[cb]:
                    continue
                members = set().union(*(tainted_by.get(n, set()) for n in cycle))
                # Members that later callbacks of the cycle fill from a tainted member.
                for n in cycle:
                    for g in by_name.get(n, ()):
                        for a, b in _statements(code, g.body + 1, g.end):
                            piece = code[a:b]
                            am = ASSIGN_RE.search(piece)
                            if am and members and _mentions(members, piece[am.end():]):
                                members.add(am.group(1))
                if not members or not _mentions(members, text):
                    continue
                if any(pager and _mentions(pager, code[g.body:g.end]) or PAGER_CALL_RE.search(code, g.body, g.end)
                       for n in cycle | {opener} for g in by_name.get(n, ())):
                    continue
                yield f.start
                break


def check_source(rel: str, text: str) -> List[Finding]:
    code = _blank_walks(code_only(text))
    spans = sorted(loops(code), key=lambda s: s[1] - s[0])
    awaiting = [s for s in spans if AWAIT_RE.search(code, s[0], s[1] + 1)]
    found = {}
    for m in TOKEN_RE.finditer(code):
        # The innermost awaiting loop that holds the token walks it.
        for start, end in awaiting:
            if start <= m.start() <= end:
                found.setdefault(start, REASON)
                break
    for start, end in awaiting:
        if start not in found and _follows(code, start, end, _body_start(code, start)):
            # An outer loop around an inner one that follows is the inner one's.
            if not any(s != start and start <= s and e <= end and s in found for s, e in awaiting):
                found[start] = FOLLOW_REASON
    funcs = functions(code)
    for start in _recursions(code, funcs):
        found.setdefault(start, RECURSION_REASON)
    for start in _lambda_chains(code, funcs):
        found.setdefault(start, CHAIN_REASON)
    for start in _callback_chains(code, funcs):
        found.setdefault(start, CHAIN_REASON)
    lines = text.splitlines()
    out = []
    for start in sorted(found):
        line = code.count("\n", 0, start) + 1
        # A reasoned exception on the line or the one above: `// page-loop-ok: <reason>`.
        if any(OK_RE.search(lines[n - 1]) for n in (line, line - 1) if 0 < n <= len(lines)):
            continue
        out.append(Finding(rel, line, found[start]))
    return out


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
