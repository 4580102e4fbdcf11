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
  "list_->addItem(...)" on the same object);
- a container cleared through a helper of the same file and a new frame built into it in the
  same function ("clear(); auto* card = new QFrame(this); root_->addWidget(card);", where
  clear() deletes the widget it held);
- a member widget handed to deleteLater() (or delete) and then given a newly built one in the same
  function ("content_->deleteLater(); content_ = new QWidget(this);" or "= build();"). A real
  change of structure says so on the deleting or the assigning line:
  "// update-in-place-ok: <reason>".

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
    "clearThenBuild": "clears its container through a helper and builds a new frame into it; set the frame's widgets in place, "
                      "or rebuildKeepingPlace() for a change of structure",
    "replaceMember": "deletes a member widget and builds a new one in its place; keep it and set its widgets in place "
                     "(a QStackedWidget for the kinds of state), or mark a real change of structure "
                     "with // update-in-place-ok: <reason>",
}
# A rebuild that is a real change of structure, said on its line with the reason.
MARKER = re.compile(r"//\s*update-in-place-ok:\s*\S")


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


# The name of the function whose body opens after this head (a constructor's list of members too).
FUNCTION_HEAD = re.compile(r"(?:(\w+)\s*::\s*)?(~?\w+)\s*\((?:[^()]|\([^()]*\))*\)\s*"
                           r"(?:\b(?:const|override|final|noexcept)\b\s*)*(?::[^{;]*)?$")
LAMBDA_HEAD = re.compile(r"\]\s*(?:\((?:[^()]|\([^()]*\))*\))?\s*(?:mutable\s*)?(?:->\s*[\w:<>*&\s]+)?$")
DELETES = re.compile(r"\b([\w.>-]+?)\s*->\s*deleteLater\s*\(|\bdelete\s+([\w.>-]+)\s*;")
BUILD_INTO = re.compile(r"\b(?:addWidget|insertWidget|setWidget|addLayout|insertLayout)\s*\(")
MAKE_WIDGET = re.compile(r"\bnew\s+[\w:]+\s*[({]")
RETURN = re.compile(r"\breturn\b")


class Function(NamedTuple):
    name: str
    opened: int
    closed: int
    # A constructor or destructor: it builds the first time or tears down, it rebuilds nothing.
    lifetime: bool


def named_functions(code: str, blocks: "Blocks") -> Iterator[Function]:
    for opened, closed in blocks.functions:
        start = max(code.rfind(";", 0, opened), code.rfind("}", 0, opened), code.rfind("{", 0, opened)) + 1
        m = FUNCTION_HEAD.search(code, start, opened)
        if m and m.end() == opened:
            name = m.group(2)
            yield Function(name, opened, closed, name.startswith("~") or m.group(1) == name)


def enclosing_braces(code: str, opened: int, at: int) -> list:
    """The opening braces that hold `at` inside the block that opens at `opened`."""
    stack = []
    for i in range(opened + 1, at):
        if code[i] == "{":
            stack.append(i)
        elif code[i] == "}" and stack:
            stack.pop()
    return stack


def lambda_at(code: str, opened: int, at: int):
    """The opening brace of the innermost lambda body holding `at` (None outside every lambda)."""
    for b in reversed(enclosing_braces(code, opened, at)):
        if LAMBDA_HEAD.search(code, max(opened, b - 200), b):
            return b
    return None


def in_lambda(code: str, opened: int, at: int) -> bool:
    """Whether `at` lies inside a lambda's body within the block that opens at `opened`."""
    return any(LAMBDA_HEAD.search(code, max(opened, b - 200), b) for b in enclosing_braces(code, opened, at))


def conditions_around(code: str, opened: int, at: int) -> list:
    """The conditions of the ifs that hold `at` inside the block that opens at `opened`."""
    out = []
    for b in enclosing_braces(code, opened, at):
        m = re.search(r"\bif\s*\((.*)\)\s*$", code[max(opened, b - 300):b], re.S)
        if m:
            out.append(m.group(1))
    statement = max(code.rfind(";", opened, at), code.rfind("{", opened, at), code.rfind("}", opened, at)) + 1
    m = re.search(r"\bif\s*\((.*)\)\s*$", code[statement:at], re.S)
    if m:
        out.append(m.group(1))
    return out


def null_check_of(condition: str, target: str) -> bool:
    t = re.escape(re.sub(r"\s+", "", target))
    return re.fullmatch(rf"(?:{t}|{t}!=nullptr|nullptr!={t})", re.sub(r"\s+", "", condition)) is not None


def clearing_helpers(code: str, functions: list) -> dict:
    """The functions that delete a widget they hold whenever they run (at most behind a null check
    of it; not in a lambda, not a loop's element), by name: whether they add a widget after it."""
    helpers = {}
    for f in functions:
        if f.lifetime:
            continue
        loop_vars = {m.group(1) for m in RANGE_FOR.finditer(code, f.opened, f.closed)}
        for m in DELETES.finditer(code, f.opened, f.closed):
            target = m.group(1) or m.group(2)
            if target in loop_vars or target == "this" or in_lambda(code, f.opened, m.start()):
                continue
            # One that returns first, or deletes on a condition of its own, replaces on a change of key.
            if any(not in_lambda(code, f.opened, r.start()) for r in RETURN.finditer(code, f.opened, m.start())):
                break
            if not all(null_check_of(c, target) for c in conditions_around(code, f.opened, m.start())):
                break
            helpers[f.name] = bool(BUILD_INTO.search(code, m.end(), f.closed))
            break
    return helpers


# "if (shown == value) return;": what follows runs only when what is shown changed.
KEYED_GUARD = re.compile(r"\bif\s*\(([^;{}]*==[^;{}]*)\)\s*(?:\{\s*)?return\s*[^;]*;")


def hands_a_new_widget(code: str, f: Function, call: re.Match) -> bool:
    """Whether the call passes a widget made here: `new ...` itself or a name made with it before."""
    args = code[call.end():closing(code, call.end() - 1)]
    if MAKE_WIDGET.search(args):
        return True
    made = {m.group(1) for m in re.finditer(r"\b(\w+)\s*=\s*new\b", code[f.opened:call.start()])}
    return any(re.search(rf"\b{re.escape(name)}\b", args) for name in made)


def cleared_then_built(code: str, blocks: "Blocks") -> Iterator[tuple]:
    """A function that clears through a helper and builds a new frame: after the call, or before a
    helper that puts what it is given in place of what it deletes."""
    functions = list(named_functions(code, blocks))
    helpers = clearing_helpers(code, functions)
    if not helpers:
        return
    # Its own helper: called plainly or on this, not on another object.
    call = re.compile(r"(?:(?<=this->)|(?<![\w:~.>]))(" + "|".join(map(re.escape, sorted(helpers))) + r")\s*\(")
    for f in functions:
        if f.lifetime:
            continue
        guards = [g.start() for g in KEYED_GUARD.finditer(code, f.opened, f.closed) if not in_lambda(code, f.opened, g.start())]
        for m in call.finditer(code, f.opened, f.closed):
            if in_lambda(code, f.opened, m.start()) or any(g < m.start() for g in guards):
                continue
            built_after = MAKE_WIDGET.search(code, m.end(), f.closed) and BUILD_INTO.search(code, m.end(), f.closed)
            if built_after or (helpers[m.group(1)] and hands_a_new_widget(code, f, m)):
                yield m.start(), "clearThenBuild"
                break


def declared_type(code: str, name: str) -> str:
    """The type `name` is declared or made with in `code` ("" when unseen)."""
    m = re.search(rf"\b([\w:]+)\s*(?:<[^;<>]*>)?\s*[*&]\s*(?:const\s+)?{re.escape(name)}\s*[;=,){{]", code)
    if m and m.group(1) not in ("auto", "return"):
        return m.group(1)
    m = re.search(rf"\b{re.escape(name)}\s*=\s*new\s+([\w:]+)", code)
    return m.group(1) if m else ""


# A member by the house's naming: "content_", "m_body", "this->body_", or one of a member's ("parts_->body").
MEMBER = r"(?:this\s*->\s*)?(?:\w+_|m_\w+)(?:\s*->\s*\w+)?"
MEMBER_DELETED = re.compile(rf"(?<![\w.>])({MEMBER})\s*->\s*deleteLater\s*\(|\bdelete\s+({MEMBER})\s*;")
MADE_BY_CALL = re.compile(r"^(?:new\s+[\w:]+\s*[({]|[\w:]+(?:\s*(?:->|\.)\s*\w+)*\s*(?:<[^;<>]*>)?\s*\()")


def newly_built(code: str, f: "Function", value: str, before: int) -> bool:
    """Whether value is a widget made in f: `new ...`, a call that builds one, or a local made so."""
    value = value.strip()
    if MADE_BY_CALL.match(value):
        return True
    if not re.fullmatch(r"\w+", value):
        return False
    made = re.search(rf"\b{re.escape(value)}\s*=\s*([^;]*);", code[f.opened:before])
    return bool(made and MADE_BY_CALL.match(made.group(1).strip()))


def leaves_before(code: str, f: "Function", deleted: int, assigned: int) -> bool:
    """Whether the branch that deletes returns before the assignment can run (a drop, not a swap)."""
    inner = enclosing_braces(code, f.opened, deleted)
    outer = set(enclosing_braces(code, f.opened, assigned))
    for b in inner:
        if b in outer:
            continue
        end = closing(code, b)
        if any(not in_lambda(code, f.opened, r.start()) for r in RETURN.finditer(code, deleted, min(end, assigned))):
            return True
    return False


def replaced_members(code: str, blocks: "Blocks") -> Iterator[tuple]:
    """A member widget deleted and then given a newly built one in the same function."""
    for f in named_functions(code, blocks):
        if f.lifetime:
            continue
        guards = [g.start() for g in KEYED_GUARD.finditer(code, f.opened, f.closed) if not in_lambda(code, f.opened, g.start())]
        for m in MEMBER_DELETED.finditer(code, f.opened, f.closed):
            if any(g < m.start() for g in guards):
                continue
            # A deletion in a lambda counts with an assignment in that same lambda only.
            body = lambda_at(code, f.opened, m.start())
            member = re.sub(r"\s+", "", re.sub(r"^this\s*->\s*", "", m.group(1) or m.group(2)))
            name = r"\s*->\s*".join(map(re.escape, member.split("->")))
            assign = re.compile(rf"(?<![\w.>])(?:this\s*->\s*)?{name}\s*=(?!=)\s*([^;]*);")
            for a in assign.finditer(code, m.end(), f.closed):
                if lambda_at(code, f.opened, a.start()) != body or leaves_before(code, f, m.start(), a.start()):
                    continue
                if newly_built(code, f, a.group(1), a.start()):
                    yield m.start(), "replaceMember", a.start()
                    break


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
    yield from cleared_then_built(code, blocks)
    for start, kind, _ in replaced_members(code, blocks):
        yield start, kind


def check_source(rel: str, text: str, header: str = "") -> Iterator[Finding]:
    if rel.startswith(ALLOWED_FOLDER):
        return
    code = code_only(text)
    for kind, pattern in PATTERNS.items():
        for match in pattern.finditer(code):
            yield Finding(rel, code.count("\n", 0, match.start()) + 1, kind)
    if rel.endswith("_test.cpp"):
        return
    lines = text.splitlines()
    for start, kind in structural_findings(code, header):
        line = code.count("\n", 0, start) + 1
        if kind == "replaceMember" and marked(lines, code, start):
            continue
        yield Finding(rel, line, kind)


def marked(lines: list, code: str, start: int) -> bool:
    """Whether the deleting line, or the line that assigns the new widget, says why it rebuilds."""
    at = [code.count("\n", 0, start)]
    blocks = Blocks(code)
    for deleted, _, assigned in replaced_members(code, blocks):
        if deleted == start:
            at.append(code.count("\n", 0, assigned))
    return any(i < len(lines) and MARKER.search(lines[i]) for i in at)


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
