#!/usr/bin/env python3
"""Fails when a dialog of the client's sources is not opened by the dialog key test.

The key test (app/dialog_keys_test.cpp) opens every dialog and presses Space and Enter at once. So
that no dialog slips past it, the dialogs are found here from the sources (tests and testing/
folders aside):
- every class deriving from QDialog or one of Qt's dialogs, directly or through another dialog
  class of the sources (ResponsiveDialog, ...);
- every factory: a function that builds one of those bases itself (`new ResponsiveDialog(...)`,
  `QDialog sheet(...)`, `QMessageBox::about(...)`). A factory the test cannot call (file-local,
  static) is reached through the functions of its file that call it; each of them is then a
  factory to open. A dialog built outside every named function (a lambda held by a variable) is
  the file's factory "(outside a function)". Qt's file pickers (`QFileDialog::getOpenFileName`
  ...) are the platform's.

A class counts as opened when a row of the test's case table (`{"Name", unasked, open}`) names it
in its open function; a factory when a row calls it (and names its class, for a member).
Dialogs the test does not open yet are listed in app/dialog_keys_exceptions.txt, one a line, with
the reason after "#": a class by its name, a factory as `<path under the client root>:<name>`.
A line without a reason, or whose dialog is gone or opened now, fails the check.
"""
import argparse
import pathlib
import re
import sys
from typing import Dict, Iterator, List, NamedTuple, Optional, Set

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
QT_DIALOGS = {"QDialog", "QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog", "QColorDialog",
              "QFontDialog", "QWizard", "QErrorMessage", "QPrintDialog", "QPageSetupDialog"}
QT_STATIC_BUILDERS = {
    "QMessageBox": r"about|aboutQt|information|warning|critical|question",
    "QInputDialog": r"getText|getMultiLineText|getInt|getDouble|getItem",
    "QColorDialog": r"getColor",
    "QFontDialog": r"getFont",
}
CLASS_RE = re.compile(r"\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?:(?!:)([^;{]*)\{")
BASE_RE = re.compile(r"(?:public|protected|private|virtual|\s)*([A-Za-z_][\w:]*)")
CASE_RE = re.compile(r'\{\s*"([A-Za-z_][\w:]*)"\s*,\s*(?:true|false)\s*,')
OUTSIDE_FUNCTIONS = "(outside a function)"
DEFAULT_EXCEPTIONS = "app/dialog_keys_exceptions.txt"
DEFAULT_TEST = "app/dialog_keys_test.cpp"


TOKEN_RE = re.compile(r"""//[^\n]*|/\*.*?(?:\*/|\Z)|(?<![\w])R"([^(\s]*)\(.*?(?:\)\1"|\Z)|"(?:\\.|[^"\\\n])*"?"""
                      r"""|(?<![\w])(?:u8|[uUL])?'(?:\\.|[^'\\\n])*'?|^[ \t]*#(?:\\\n|[^\n])*""", re.S | re.M)


def code_only(text: str) -> str:
    """text with comments, literals and preprocessor lines blanked out; lines stay where they are."""
    def blank(m):
        t = m.group(0)
        inner = re.sub(r"[^\n]", " ", t)
        if t[:1] in "\"'" and len(t) >= 2:
            return t[0] + inner[1:-1] + t[-1]
        return inner
    return TOKEN_RE.sub(blank, text)


class Function(NamedTuple):
    name: str  # as written, with the enclosing classes: "Panel::confirmDelete", "showSavedDialog"
    local: bool  # in an anonymous namespace or static: the test cannot call it
    start: int
    end: int


def _header_name(header: str) -> Optional[str]:
    """The function a body's header defines, or None when the brace opens something else."""
    header = re.sub(r"\bQ_\w+\s*(\([^()]*\))?", " ", header)
    header = re.sub(r"\b(public|protected|private|signals|slots)\s*:(?!:)", " ", header)
    header = re.sub(r"\btemplate\s*<[^<>]*(<[^<>]*>[^<>]*)*>", " ", header)
    m = re.match(r"[^(]*?([A-Za-z_~][\w:~]*|operator\W+)\s*\(", header, re.S)
    if not m or re.search(r"=\s*$", header[: m.start(1)]):
        return None
    name = m.group(1)
    if name in {"if", "for", "while", "switch", "catch", "return", "decltype", "sizeof", "alignas"}:
        return None
    return name


def functions(code: str) -> List[Function]:
    """The outermost function bodies of a file, named."""
    found = []
    stack = []  # (kind, name, local) per open brace: ns, class, func, init, block
    start = 0
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        outer = not stack or stack[-1][0] in ("ns", "class")
        if c == ";" and outer:
            start = i + 1
        elif c == ":" and outer and re.search(r"\b(public|protected|private|signals|slots)\s*$", code[start:i]) \
                and not code.startswith("::", i):
            start = i + 1
        elif c == "{":
            if not outer:
                stack.append(("block", None, False, i))
            else:
                header = code[start:i].strip()
                ns = re.match(r"(inline\s+)?namespace\b\s*([\w:]*)", header)
                if ns or re.match(r"extern\b", header):
                    stack.append(("ns", "" if ns is None else ns.group(2), False, i))
                    start = i + 1
                elif re.match(r"(template\s*<.*>\s*)?(class|struct|union|enum)\b[^(]*$", header, re.S):
                    m = re.match(r"(?:template\s*<.*>\s*)?(?:class|struct|union|enum)\s+(?:class\s+)?"
                                 r"(?:[A-Z_]+_EXPORT\s+)?([\w:]+)", header, re.S)
                    stack.append(("class", m.group(1) if m else "", False, i))
                    start = i + 1
                else:
                    name = _header_name(header)
                    tail = header.rstrip()
                    body = name is not None and (re.search(r"\)\s*(const|noexcept|override|final|mutable|&|\s)*$", tail)
                                                 or re.search(r"->\s*[\w:<>,*&\s]+$", tail)
                                                 or tail.endswith("}"))
                    if body:
                        classes = [s[1] for s in stack if s[0] == "class" and s[1]]
                        local = any(s[0] == "ns" and s[1] == "" for s in stack) or \
                            re.match(r"(\w+\s+)*static\b", header) is not None and not classes
                        stack.append(("func", "::".join(classes + [name]), local, i))
                    else:
                        stack.append(("init", None, False, i))
        elif c == "}":
            if stack:
                kind, name, local, opened = stack.pop()
                if kind == "func" and (not stack or stack[-1][0] in ("ns", "class")):
                    found.append(Function(name, local, opened, i))
                if kind in ("ns", "class", "func") or (kind == "block" and stack and stack[-1][0] in ("ns", "class")):
                    start = i + 1
        i += 1
    return found


class Dialogs(NamedTuple):
    leaves: Dict[str, str]  # the dialog classes to open, with the file that declares them
    bases: Set[str]  # the dialog classes other dialogs derive from, built directly by factories


def dialog_classes(files: Dict[str, str]) -> Dialogs:
    """Every dialog class of the sources, following the inheritance chain."""
    parents_of = {}
    for rel, code in files.items():
        for m in CLASS_RE.finditer(code):
            names = set()
            for part in re.split(r",(?![^<>]*>)", m.group(2)):
                b = BASE_RE.match(part)
                if b:
                    names.add(b.group(1).split("::")[-1])
            parents_of.setdefault(m.group(1), (rel, set()))[1].update(names)
    dialogs = {}
    grew = True
    while grew:
        grew = False
        for name, (rel, parents) in parents_of.items():
            if name not in dialogs and parents & (QT_DIALOGS | set(dialogs)):
                dialogs[name] = rel
                grew = True
    bases = {p for name in dialogs for p in parents_of[name][1] if p in dialogs}
    return Dialogs({n: rel for n, rel in dialogs.items() if n not in bases}, bases)


def builder_re(bases: Set[str]) -> re.Pattern:
    names = "|".join(sorted(bases))
    statics = "|".join(f"{cls}\\s*::\\s*(?:{calls})" for cls, calls in QT_STATIC_BUILDERS.items())
    return re.compile(rf"\bnew\s+(?:[\w]+::)*(?:{names})\s*[({{]"
                      rf"|\bmake_unique\s*<\s*(?:[\w]+::)*(?:{names})\s*>"
                      rf"|(?<![\w:*&<])(?:[\w]+::)*(?:{names})\s+\w+\s*[({{]"
                      rf"|\b(?:{statics})\s*\(")


class Factory(NamedTuple):
    path: str
    name: str

    def __str__(self):
        return f"{self.path}:{self.name}"


def factories(rel: str, code: str, pattern: re.Pattern) -> Iterator[Factory]:
    """The factories of a file: functions that build a dialog base, file-local ones through their callers."""
    funcs = functions(code)
    builders = [f for f in funcs if pattern.search(code, f.start, f.end)]
    # A dialog built outside every named function (a lambda held by a variable) is still a factory.
    if any(not any(f.start < m.start() < f.end for f in funcs) for m in pattern.finditer(code)):
        yield Factory(rel, OUTSIDE_FUNCTIONS)
    seen = set()
    todo = list(builders)
    while todo:
        f = todo.pop()
        if f.name in seen:
            continue
        seen.add(f.name)
        if not f.local:
            yield Factory(rel, f.name)
            continue
        short = re.escape(f.name.split("::")[-1])
        call = re.compile(rf"(?<![\w.>:]){short}\s*[(<]|&{short}\b")
        todo.extend(g for g in funcs if g is not f and g.name not in seen and call.search(code, g.start + 1, g.end))


def sources(root: pathlib.Path) -> Dict[str, str]:
    files = {}
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        if path.stem.endswith("_test") or "testing" in rel.split("/")[:-1]:
            continue
        files[rel] = code_only(path.read_text(encoding="utf-8", errors="replace"))
    return files


class Found(NamedTuple):
    classes: Dict[str, str]
    factories: List[Factory]


def find_dialogs(root: pathlib.Path) -> Found:
    files = sources(root)
    classes = dialog_classes(files)
    pattern = builder_re(QT_DIALOGS | classes.bases)
    found = []
    for rel, code in files.items():
        if pattern.search(code):
            found.extend(factories(rel, code, pattern))
    return Found(classes.leaves, sorted(set(found)))


def opened_by_test(test_text: str) -> List[str]:
    """The code of each row of the key test's case table, up to the next row (names blanked)."""
    code = code_only(test_text)
    rows = list(CASE_RE.finditer(test_text))
    bodies = []
    for k, m in enumerate(rows):
        end = rows[k + 1].start() if k + 1 < len(rows) else len(code)
        bodies.append(code[m.end():end])
    return bodies


def is_opened(item: str, bodies: List[str], is_class: bool) -> bool:
    parts = item.split("::")
    if is_class:
        return any(re.search(rf"\b{re.escape(item)}\b", b) for b in bodies)
    call = re.compile(rf"\b{re.escape(parts[-1])}\s*\(")
    return any(call.search(b) and all(re.search(rf"\b{re.escape(p)}\b", b) for p in parts[:-1]) for b in bodies)


def read_exceptions(path: pathlib.Path) -> Dict[str, str]:
    entries = {}
    if not path.exists():
        return entries
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        item, _, reason = line.partition("#")
        entries[item.strip()] = reason.strip()
    return entries


def problems(root: pathlib.Path, test_text: str, exceptions: Dict[str, str]) -> List[str]:
    found = find_dialogs(root)
    bodies = opened_by_test(test_text)
    out = []
    items = [(name, True, f"dialog class {name} ({rel})") for name, rel in sorted(found.classes.items())]
    items += [(str(f), False, f"dialog factory {f}") for f in found.factories]
    known = {item for item, _, _ in items}
    for item, is_class, label in items:
        opened = is_opened(item if is_class else item.split(":", 1)[1], bodies, is_class)
        if opened and item in exceptions:
            out.append(f"{item}: opened by the key test now; remove it from the exceptions")
        elif not opened and item not in exceptions:
            out.append(f"{label} is not opened by the key test: add a row, or list it with a reason")
    for key, reason in exceptions.items():
        if key not in known:
            out.append(f"{key}: listed as an exception but no such dialog is found any more")
        elif not reason:
            out.append(f"{key}: listed as an exception without a reason")
    return out


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the client's source root (client/cmd/deskui)")
    parser.add_argument("--test", help="the key test's source (default: app/dialog_keys_test.cpp under root)")
    parser.add_argument("--exceptions", help="the exceptions list (default: app/dialog_keys_exceptions.txt under root)")
    parser.add_argument("--list", action="store_true", help="print every dialog found and exit")
    args = parser.parse_args(argv[1:])
    root = pathlib.Path(args.root)
    if args.list:
        found = find_dialogs(root)
        for name, rel in sorted(found.classes.items()):
            print(f"class {name} ({rel})")
        for f in found.factories:
            print(f"factory {f}")
        return 0
    test = pathlib.Path(args.test or root / DEFAULT_TEST)
    exceptions = read_exceptions(pathlib.Path(args.exceptions or root / DEFAULT_EXCEPTIONS))
    found = problems(root, test.read_text(encoding="utf-8"), exceptions)
    for p in found:
        print(p)
    if found:
        print(f"{len(found)} dialog(s) outside the key test; see {DEFAULT_TEST}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
