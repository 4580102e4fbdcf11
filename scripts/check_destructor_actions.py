#!/usr/bin/env python3
"""Fails when a destructor of the sources calls a callback or emits a signal.

A destructor runs while its object, and often its owner, is being taken apart: a widget's destructor
runs under its parent's ~QWidget, after the parent's own members went. A callback called from there
(a std::function member, a `then`, an `on...` callback) or a signal emitted from there reaches code
that reads the owner, an object that is no longer what it was. What such an object still has to
hand over (a pending change) goes before its owner lets it go: the owner's leaving hook
(core/widgets/leaving.h), a dialog's done(), the store that outlives the page.

Refused in a destructor's body, and in the member functions and file-local functions it calls
(followed through their own calls, so that `~Panel() { save(); }` with `save()` calling `onSave_`
is found):
- `emit` / `Q_EMIT`, or a call of a signal the class's header declares under `signals:`;
- a call of a callback: a member or variable declared as `std::function<...>`, `Then<...>` or
  `Failed` in the file or the header beside it, or a name `then`, `then_` or `on<Upper>..._` (a member named for a callback).
Lambda bodies inside a destructor are not its own acts (they run when called, if ever) and are not
read. A destructor of `scripts/destructor_actions_allowed.txt` (`<path>:<Class>::~<Class>`, then
the reason after "#") passes; a line without a reason, or whose destructor acts no more, fails.
"""
import argparse
import pathlib
import re
import sys
from typing import Dict, Iterator, List, NamedTuple, Optional, Set, Tuple

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_coroutine_lambdas import lambdas  # noqa: E402
from check_dialog_keys import code_only, functions  # noqa: E402

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
ALLOWED = pathlib.Path(__file__).resolve().parent / "destructor_actions_allowed.txt"
CALLBACK_TYPE_RE = re.compile(r"\b(?:std::function|(?:core::async::)?Then)\s*<|\b(?:core::async::)?Failed\b")
CALLBACK_NAME_RE = re.compile(r"^(?:then_?|on[A-Z]\w*_)$")
EMIT_RE = re.compile(r"\b(?:emit|Q_EMIT)\b")
CALL_RE = re.compile(r"(?<![\w.>:])(?:this\s*->\s*)?([A-Za-z_]\w*)\s*\(")
MEMBER_CALL_RE = re.compile(r"(->|\.)\s*([A-Za-z_]\w*)\s*\(")
# std::exchange(onDone_, nullptr)(): a callback taken out and called.
EXCHANGE_CALL_RE = re.compile(r"\bstd::exchange\s*\(\s*(?:[\w]+\s*(?:->|\.)\s*)*([A-Za-z_]\w*)\s*,[^()]*\)\s*\(")
ACCESS_RE = re.compile(r"\b(public|protected|private|signals|Q_SIGNALS|slots|public\s+slots|private\s+slots|"
                       r"protected\s+slots)\s*:(?!:)")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "static_cast", "const_cast",
            "reinterpret_cast", "dynamic_cast", "qobject_cast", "alignof", "noexcept", "co_return", "co_await",
            "throw", "delete", "new", "assert", "Q_ASSERT", "Q_ASSERT_X", "Q_UNUSED", "defined"}


class Finding(NamedTuple):
    path: str
    line: int
    destructor: str
    reason: str

    def __str__(self):
        return f"{self.path}:{self.line}: {self.destructor}: {self.reason}"


def _angle_end(code: str, i: int) -> int:
    """The index after the ">" closing the "<" at i."""
    depth = 0
    for j in range(i, len(code)):
        if code[j] == "<":
            depth += 1
        elif code[j] == ">":
            depth -= 1
            if depth == 0:
                return j + 1
    return len(code)


def callback_names(code: str) -> Set[str]:
    """Names declared with a callback type: `std::function<...> name`, `Then<T> name`, `Failed name`."""
    names = set()
    for m in CALLBACK_TYPE_RE.finditer(code):
        end = m.end()
        if code[end - 1] == "<":
            end = _angle_end(code, end - 1)
        d = re.match(r"\s*(?:const\s*)?[&*]?\s*([A-Za-z_]\w*)\s*[;={,)]", code[end:])
        if d:
            names.add(d.group(1))
    return names


def signal_names(code: str) -> Set[str]:
    """The names declared under `signals:` of the classes of a header."""
    names = set()
    marks = list(ACCESS_RE.finditer(code))
    for k, m in enumerate(marks):
        if m.group(1) not in ("signals", "Q_SIGNALS"):
            continue
        end = marks[k + 1].start() if k + 1 < len(marks) else len(code)
        closing = code.find("};", m.end())
        if 0 <= closing < end:
            end = closing
        for d in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", code[m.end():end]):
            names.add(d.group(1))
    return names - KEYWORDS


def _without_lambdas(code: str, start: int, end: int) -> str:
    """code[start:end] with the bodies of the lambdas inside it blanked; offsets stay."""
    text = list(code[start:end])
    for lam in lambdas(code[start:end]):
        a, b = lam.body
        for k in range(a, b + 1):
            if text[k] != "\n":
                text[k] = " "
    # Lambdas with a deduced return type, which the coroutine reader does not take: "[...](...) {".
    piece = "".join(text)
    for m in re.finditer(r"\[[^\[\]]*\]\s*(\([^()]*\))?\s*(mutable\s*)?\{", piece):
        if re.search(r"[\w)\]]\s*$", piece[: m.start()]) and not re.search(r"(return|=|,|\(|\{)\s*$", piece[: m.start()]):
            continue
        brace = m.end() - 1
        depth = 0
        for k in range(brace, len(piece)):
            depth += {"{": 1, "}": -1}.get(piece[k], 0)
            if depth == 0:
                for q in range(brace, k + 1):
                    if text[q] != "\n":
                        text[q] = " "
                break
    return "".join(text)


class Unit(NamedTuple):
    """A source with the header beside it: what its destructors may call."""
    rel: str
    code: str
    bodies: Dict[str, Tuple[int, int]]  # qualified function name -> its braces in code
    callbacks: Set[str]
    signals: Set[str]


def _acts(unit: Unit, name: str, cls: str, seen: Set[str], chain: List[str]) -> Optional[str]:
    """Why the body of `name` (a function of unit) acts, with the calls that lead there; None when it does not."""
    if name in seen or name not in unit.bodies:
        return None
    seen.add(name)
    start, end = unit.bodies[name]
    body = _without_lambdas(unit.code, start + 1, end)
    if EMIT_RE.search(body):
        return " -> ".join(chain + ["emits a signal"])
    for m in CALL_RE.finditer(body):
        called = m.group(1)
        if called in KEYWORDS:
            continue
        if called in unit.signals:
            return " -> ".join(chain + [f"emits {called}"])
        if called in unit.callbacks or CALLBACK_NAME_RE.match(called):
            return " -> ".join(chain + [f"calls the callback {called}"])
        for target in (f"{cls}::{called}", called):
            why = _acts(unit, target, cls, seen, chain + [called + "()"])
            if why:
                return why
    for m in EXCHANGE_CALL_RE.finditer(body):
        return " -> ".join(chain + [f"calls the callback {m.group(1)}"])
    for m in MEMBER_CALL_RE.finditer(body):
        called = m.group(2)
        if called in unit.callbacks or CALLBACK_NAME_RE.match(called):
            return " -> ".join(chain + [f"calls the callback {called}"])
    return None


def _sibling(path: pathlib.Path) -> Optional[pathlib.Path]:
    for suffix in ((".h", ".hpp") if path.suffix in (".cpp", ".cc") else (".cpp", ".cc")):
        other = path.with_suffix(suffix)
        if other.is_file():
            return other
    return None


def check_source(rel: str, text: str, sibling: str = "") -> List[Finding]:
    code = code_only(text)
    other = code_only(sibling)
    bodies = {f.name: (f.start, f.end) for f in functions(code)}
    unit = Unit(rel, code, bodies, callback_names(code) | callback_names(other),
                signal_names(code) | signal_names(other))
    out = []
    for name, (start, _) in bodies.items():
        last = name.split("::")[-1]
        if not last.startswith("~"):
            continue
        cls = "::".join(name.split("::")[:-1])
        why = _acts(unit, name, cls, set(), [last + "()"])
        if why:
            out.append(Finding(rel, code.count("\n", 0, start) + 1, name, why))
    return out


def read_allowed(path: pathlib.Path) -> Dict[str, str]:
    allowed = {}
    if not path.is_file():
        return allowed
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        key, _, reason = line.partition("#")
        allowed[key.strip()] = reason.strip()
    return allowed


def findings(roots: List[pathlib.Path]) -> Iterator[Finding]:
    for root in roots:
        for path in sorted(root.rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            sibling = _sibling(path)
            yield from check_source(path.relative_to(root).as_posix(), path.read_text(encoding="utf-8", errors="replace"),
                                    sibling.read_text(encoding="utf-8", errors="replace") if sibling else "")


def problems(roots: List[pathlib.Path], allowed: Dict[str, str]) -> List[str]:
    out = []
    used = set()
    for f in findings(roots):
        key = f"{f.path}:{f.destructor}"
        if key in allowed:
            used.add(key)
            continue
        out.append(str(f))
    for key, reason in allowed.items():
        if not reason:
            out.append(f"{ALLOWED.name}: {key}: no reason given")
        elif key not in used:
            out.append(f"{ALLOWED.name}: {key}: acts no more from its destructor; remove the line")
    return out


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("roots", nargs="+", help="source folders to read")
    parser.add_argument("--allowed", default=str(ALLOWED), help="the reasoned exceptions")
    args = parser.parse_args(argv[1:])
    found = problems([pathlib.Path(r) for r in args.roots], read_allowed(pathlib.Path(args.allowed)))
    for p in found:
        print(p)
    if found:
        print(f"{len(found)} destructor(s) that call a callback or emit a signal", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
