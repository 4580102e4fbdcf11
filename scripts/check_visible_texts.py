#!/usr/bin/env python3
"""Finds visible texts in the client's sources that bypass the text table.

Three kinds of finding, each a real fault for a user of another language:

* literal   a string literal with letters reaches a visible-text call (setText, setToolTip,
            setAccessibleName, addTab, a QLabel or QPushButton constructor, ...) without going
            through a lookup: the user sees it in every language.
* stray     a literal in Chinese that is not the fallback of a key (a key literal right before it,
            as in tr(ctx, "home.title", "首页") or a {key, fallback} table row): nothing looks it up.
* nofallback
            a lookup whose key is a literal but that carries no fallback: without a table (outside
            a scope, before one loads) it shows the raw key.
* qttr      Qt's own tr("..."), which reads no table of ours.
* date      a date or time worded by the system's or the C locale (QLocale::system(), QLocale::c(),
            Qt::TextDate, a "MMM"/"ddd" format given to a date itself): English month and day names,
            or the system's order, in every language. Word it through QLocale() (the interface's).
* size      a data size worded by the system's or the C locale ("74 bytes" in a Chinese window).
* plural    an English text that counts ("{count} files") without its form for one under
            "<key>.one" (read from the translation files): "1 files".

Literals without letters (symbols, separators, "%1 / %2") are not texts. A line that holds a real
non-text case (a unit symbol, a log line) carries a marker with its reason, on the line itself or
on the line before:

    size->setText(QString::number(mb) + QStringLiteral(" MB"));  // visible-text-ok: unit symbol

Cases that hold for a whole file, or for a literal wherever it stands (the product name), are listed
in visible_texts_allow.txt beside this script, one "path | literal | reason" a line ("*" for any
path or any literal; paths relative to the client's folder).

Usage: check_visible_texts.py [PATH ...]   (default: the client's sources beside this script)
Exit status 1 when anything is found; one "file:line: kind: text" line per finding.
"""

from __future__ import annotations

import argparse
import json
import os
import re
import sys
from dataclasses import dataclass

MARKER = "visible-text-ok:"
ALLOW_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "visible_texts_allow.txt")

# Calls whose arguments are shown to the user (or read out by a screen reader).
SINK_CALLS = {
    "setText", "setWindowTitle", "setToolTip", "setPlaceholderText", "setAccessibleName",
    "setAccessibleDescription", "setStatusTip", "setWhatsThis", "setTitle", "addItem", "addItems",
    "insertItem", "insertItems", "setItemText", "addTab", "insertTab", "setTabText", "setTabToolTip",
    "addAction", "addMenu", "addSection", "setHeaderLabels", "setHorizontalHeaderLabels",
    "setVerticalHeaderLabels", "setPrefix", "setSuffix", "setSpecialValueText", "setLabelText",
    "setInformativeText", "setDetailedText", "setButtonText", "showMessage", "setWindowIconText",
    # The file dialogs: their caption and the names of their filters ("Images (*.png)").
    "getOpenFileName", "getOpenFileNames", "getSaveFileName", "getExistingDirectory", "getOpenFileUrl",
    "getOpenFileUrls", "getSaveFileUrl", "getExistingDirectoryUrl",
}
# Widgets whose constructor takes the text they show.
SINK_CLASSES = {
    "QLabel", "QPushButton", "QCheckBox", "QRadioButton", "QGroupBox", "QAction", "QMenu",
    "QCommandLinkButton", "QMessageBox", "QLineEdit",
}
# Calls that hand their literal on unchanged: a literal inside them counts as the argument itself.
# Any other call (a lookup, a formatter) turns its arguments into something else.
TRANSPARENT_CALLS = {
    "QStringLiteral", "QString", "fromUtf8", "fromLatin1", "fromStdString", "fromUtf16", "QLatin1String",
    "QLatin1StringView", "QStringView", "QByteArrayLiteral", "QByteArray", "arg", "QStringList",
    "u8", "tr_literal",
}
# Calls whose literals are not shown: log lines, and texts that a message is matched against.
# (The one-letter log calls count only as members: logger().w(...), Log::e(...).)
NOT_SHOWN_CALLS = {"t", "d", "i", "w", "e", "f", "contains", "containsAny", "startsWith", "endsWith", "indexOf",
                   "compare"}
# Folders of code that builds what the user sees; the stray rule looks only there (elsewhere Chinese
# literals are log lines and messages the code matches, not texts shown as they are).
PRESENTATION_FOLDERS = {"presentation", "bars", "routes", "widgets", "access", "startup", "app"}
# Lookups of the text table: key, then fallback.
LOOKUP_CALLS = {"tr", "designText", "homeText", "shellText"}

KEY_RE = re.compile(r"^[a-z][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)+$")
CJK_RE = re.compile(r"[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")
LETTER_RE = re.compile(r"[^\W\d_]", re.UNICODE)
# Parts of a literal that are not words: markup, entities, placeholders, file patterns ("*.png").
NOT_WORDS_RE = re.compile(r"<[^<>]*>|&[a-zA-Z]+;|&#\d+;|%L?\d+|%[a-z]|\{[A-Za-z_][A-Za-z0-9_]*\}|\*\.[A-Za-z0-9]+")


@dataclass
class Token:
    kind: str  # "id", "str", "chr", "num", "op"
    text: str  # identifier or operator text; for "str" the literal's value
    line: int


@dataclass
class Finding:
    path: str
    line: int
    kind: str
    text: str

    def __str__(self) -> str:
        return f"{self.path}:{self.line}: {self.kind}: {self.text}"


_STRING_PREFIX_RE = re.compile(r'(?:u8|u|U|L)?R?"')


def tokenize(source: str) -> tuple[list[Token], dict[int, str]]:
    """C++ tokens (comments and preprocessor lines dropped) and the comment text by line."""
    tokens: list[Token] = []
    comments: dict[int, str] = {}
    i, line, n = 0, 1, len(source)
    at_line_start = True
    while i < n:
        c = source[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and source[i] != "\n":
                if source[i] == "\\" and i + 1 < n and source[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if source.startswith("//", i):
            end = source.find("\n", i)
            end = n if end < 0 else end
            comments[line] = comments.get(line, "") + source[i:end]
            i = end
            continue
        if source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            text = source[i:end]
            comments[line] = comments.get(line, "") + text
            line += text.count("\n")
            i = end
            continue
        m = _STRING_PREFIX_RE.match(source, i)
        if m:
            start_line = line
            if m.group(0).endswith('R"'):
                open_end = source.find("(", m.end())
                delim = source[m.end():open_end]
                close = source.find(")" + delim + '"', open_end)
                value = source[open_end + 1:close]
                i = close + len(delim) + 2
            else:
                j = m.end()
                chars = []
                while j < n and source[j] != '"':
                    if source[j] == "\\" and j + 1 < n:
                        chars.append(source[j:j + 2])
                        j += 2
                        continue
                    chars.append(source[j])
                    j += 1
                value = "".join(chars)
                i = j + 1
            line += value.count("\n")
            tokens.append(Token("str", value, start_line))
            continue
        if c.isalpha() or c == "_":
            j = i + 1
            while j < n and (source[j].isalnum() or source[j] == "_"):
                j += 1
            if j < n and source[j] == "'" and source[i:j] in ("u8", "u", "U", "L"):
                i = j  # character literal with a prefix, read below
                continue
            tokens.append(Token("id", source[i:j], line))
            i = j
            continue
        if c.isdigit():
            j = i + 1
            while j < n and (source[j].isalnum() or source[j] in "._'" or
                             (source[j] in "+-" and source[j - 1] in "eEpP")):
                j += 1
            tokens.append(Token("num", source[i:j], line))
            i = j
            continue
        if c == "'":
            j = i + 1
            while j < n and source[j] != "'":
                j += 2 if source[j] == "\\" else 1
            tokens.append(Token("chr", source[i + 1:j], line))
            i = j + 1
            continue
        if source.startswith("::", i) or source.startswith("->", i):
            tokens.append(Token("op", source[i:i + 2], line))
            i += 2
            continue
        tokens.append(Token("op", c, line))
        i += 1
    return merge_adjacent_literals(tokens), comments


def merge_adjacent_literals(tokens: list[Token]) -> list[Token]:
    merged: list[Token] = []
    for token in tokens:
        if token.kind == "str" and merged and merged[-1].kind == "str":
            merged[-1] = Token("str", merged[-1].text + token.text, merged[-1].line)
        else:
            merged.append(token)
    return merged


def matching_close(tokens: list[Token], open_index: int) -> int:
    depth = 0
    for k in range(open_index, len(tokens)):
        t = tokens[k]
        if t.kind == "op" and t.text in "([{":
            depth += 1
        elif t.kind == "op" and t.text in ")]}":
            depth -= 1
            if depth == 0:
                return k
    return len(tokens) - 1


def split_arguments(tokens: list[Token], open_index: int) -> list[tuple[int, int]]:
    """Half-open token ranges of the call's top-level arguments."""
    close = matching_close(tokens, open_index)
    ranges, start, depth = [], open_index + 1, 0
    for k in range(open_index + 1, close):
        t = tokens[k]
        if t.kind == "op" and t.text in "([{":
            depth += 1
        elif t.kind == "op" and t.text in ")]}":
            depth -= 1
        elif depth == 0 and t.kind == "op" and t.text == ",":
            ranges.append((start, k))
            start = k + 1
    if start < close:
        ranges.append((start, close))
    return ranges


def shown_literals(tokens: list[Token], start: int, end: int) -> list[Token]:
    """Literals of an argument that reach the call unchanged (not through another call)."""
    found, stack = [], []  # stack: True for each open group that hands its literals on
    for k in range(start, end):
        t = tokens[k]
        if t.kind == "op" and t.text in "([{":
            prev = tokens[k - 1] if k > 0 else None
            if t.text == "{":
                passes = prev is not None and prev.kind == "id" and prev.text in TRANSPARENT_CALLS
            elif t.text == "(" and prev is not None and prev.kind == "id" and prev.text not in ("return",):
                passes = prev.text in TRANSPARENT_CALLS
            else:
                passes = True
            stack.append(passes)
        elif t.kind == "op" and t.text in ")]}":
            if stack:
                stack.pop()
        elif t.kind == "str" and all(stack):
            found.append(t)
    return found


def is_text(value: str) -> bool:
    return LETTER_RE.search(NOT_WORDS_RE.sub(" ", value)) is not None


def is_key(value: str) -> bool:
    return KEY_RE.match(value) is not None


def exempt(line: int, comments: dict[int, str]) -> bool:
    for at in (line, line - 1):
        text = comments.get(at, "")
        k = text.find(MARKER)
        if k >= 0 and text[k + len(MARKER):].strip(" */"):
            return True
    return False


def fallback_of_key(tokens: list[Token], index: int) -> Token | None:
    """The key literal that the literal at index is the fallback of, as in (ctx, "a.b", "文本") or
    {"a.b", "文本"} or two constants in a row; None when it follows no key."""
    semicolons = 0
    for k in range(index - 1, max(-1, index - 16), -1):
        t = tokens[k]
        if t.kind == "str":
            return t if is_key(t.text) else None
        if t.kind == "op" and t.text == ";":
            semicolons += 1
            if semicolons > 1:
                return None
        elif t.kind not in ("id", "op"):
            return None
    return None


def not_shown_spans(tokens: list[Token]) -> list[tuple[int, int]]:
    spans = []
    for k, t in enumerate(tokens[:-1]):
        member = k > 0 and tokens[k - 1].text in (".", "->", "::")
        if t.kind == "id" and t.text in NOT_SHOWN_CALLS and tokens[k + 1].text == "(" and (member or len(t.text) > 1):
            spans.append((k + 1, matching_close(tokens, k + 1)))
    return spans


def in_presentation(path: str) -> bool:
    parts = os.path.normpath(path).split(os.sep)
    return any(part in PRESENTATION_FOLDERS for part in parts[:-1])


# A date format that spells month or day names, which a date itself words in English.
NAMED_DATE_RE = re.compile(r"MMM|ddd")


def locale_of_receiver(tokens: list[Token], dot: int) -> str | None:
    """What a member call's receiver is, read back from the "." at dot: "system" or "c" for
    QLocale::system() and QLocale::c(), "locale" for another locale (QLocale(...), a name with
    "locale" in it), None for anything else (a date, a time)."""
    k = dot - 1
    if k < 0:
        return None
    if tokens[k].text == ")":
        depth = 0
        while k >= 0:
            if tokens[k].text == ")":
                depth += 1
            elif tokens[k].text == "(":
                depth -= 1
                if depth == 0:
                    break
            k -= 1
        k -= 1
        if k < 0:
            return None
        name = tokens[k].text
        if name in ("system", "c") and k >= 2 and tokens[k - 1].text == "::" and tokens[k - 2].text == "QLocale":
            return name
        if name == "QLocale" or "locale" in name.lower():
            return "locale"
        return None
    name = tokens[k].text
    return "locale" if tokens[k].kind == "id" and "locale" in name.lower() else None



def check_source(path: str, source: str, texts: dict[str, set[str]] | None = None) -> list[Finding]:
    """The findings of one file; texts (the keys of each language's translation files) enables the
    untranslated rule."""
    tokens, comments = tokenize(source)
    findings: list[Finding] = []
    reported: set[int] = set()

    def report(token: Token, kind: str, text: str | None = None) -> None:
        if id(token) in reported or exempt(token.line, comments):
            return
        reported.add(id(token))
        findings.append(Finding(path, token.line, kind, token.text if text is None else text))

    def check_key(key: Token, fallback: str | None) -> None:
        # The fallback stands for the language it is written in.
        covered = None if fallback is None else ("zh_CN" if CJK_RE.search(fallback) else "en_US")
        missing = [tag for tag, keys in sorted(texts.items()) if tag != covered and key.text not in keys]
        if missing:
            how = "" if fallback is not None else ", and no fallback"
            report(key, "untranslated", f"{key.text} (no text in {', '.join(missing)}{how})")

    for k, t in enumerate(tokens):
        nxt = tokens[k + 1] if k + 1 < len(tokens) else None
        if t.kind != "id" or nxt is None or nxt.kind != "op" or nxt.text != "(":
            continue
        prev = tokens[k - 1] if k > 0 else None
        is_sink = t.text in SINK_CALLS and prev is not None and prev.text in (".", "->", "::", "{", ";", "(", ",")
        is_sink = is_sink or (t.text in SINK_CLASSES and prev is not None and prev.text == "new")
        if is_sink:
            for start, end in split_arguments(tokens, k + 1):
                for literal in shown_literals(tokens, start, end):
                    if is_text(literal.text):
                        report(literal, "literal")
        if t.text == "tr" and (prev is None or prev.text not in (".", "->") or
                               (prev.text == "::" and k > 1 and tokens[k - 2].text == "QObject")):
            first = split_arguments(tokens, k + 1)[:1]
            lits = shown_literals(tokens, *first[0]) if first else []
            if len(lits) == 1 and first[0][1] - first[0][0] <= 4 and not is_key(lits[0].text):
                report(lits[0], "qttr")
                continue
        if t.text == "toString" and prev is not None and prev.text == ".":
            how = locale_of_receiver(tokens, k - 1)
            args = split_arguments(tokens, k + 1)
            named = any(tokens[i].text in ("TextDate", "RFC2822Date") for s_, e_ in args for i in range(s_, e_))
            formats = [lit for s_, e_ in args for lit in shown_literals(tokens, s_, e_) if NAMED_DATE_RE.search(lit.text)]
            if how in ("system", "c"):
                report(t, "date", f"QLocale::{how}().toString")
            elif how is None and (named or formats):
                report(t, "date", formats[0].text if formats else "Qt::TextDate")
        if t.text == "formattedDataSize" and prev is not None and prev.text == ".":
            how = locale_of_receiver(tokens, k - 1)
            if how in ("system", "c"):
                report(t, "size", f"QLocale::{how}().formattedDataSize")
        if t.text in LOOKUP_CALLS and texts:
            args = split_arguments(tokens, k + 1)
            keys = [i for i, (s_, e_) in enumerate(args) if e_ - s_ <= 4 and
                    [x.text for x in shown_literals(tokens, s_, e_) if is_key(x.text)]]
            if keys:
                at = keys[0]
                key = next(x for x in shown_literals(tokens, *args[at]) if is_key(x.text))
                fallback = None
                if at + 1 < len(args) and tokens[args[at + 1][0]].text not in ("std", "{"):
                    lits = shown_literals(tokens, *args[at + 1])
                    fallback = lits[0].text if lits else ""
                check_key(key, fallback)

    if in_presentation(path):
        skipped = not_shown_spans(tokens)
        for k, t in enumerate(tokens):
            if t.kind != "str" or not CJK_RE.search(t.text) or not is_text(t.text):
                continue
            key = fallback_of_key(tokens, k)
            if key is not None:
                if texts:
                    check_key(key, t.text)
            elif not any(a < k < b for a, b in skipped):
                report(t, "stray")

    findings.sort(key=lambda f: f.line)
    return findings
@dataclass
class Allowance:
    path: str
    literal: str

    def covers(self, finding: Finding, root: str) -> bool:
        relative = os.path.relpath(os.path.abspath(finding.path), os.path.abspath(root))
        path_ok = self.path == "*" or relative == os.path.normpath(self.path)
        literal_ok = self.literal == "*" or finding.text == self.literal
        return path_ok and literal_ok


def read_allowances(path: str) -> list[Allowance]:
    """The entries of an allow-list file; each needs a reason."""
    out = []
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, start=1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [part.strip() for part in line.split(" | ")]
            if len(parts) != 3 or not all(parts):
                raise ValueError(f"{path}:{number}: expected 'path | literal | reason'")
            out.append(Allowance(parts[0], parts[1]))
    return out


def default_root() -> str:
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "client", "cmd", "deskui")


def source_files(paths: list[str]) -> list[str]:
    files: list[str] = []
    for path in paths:
        if os.path.isfile(path):
            files.append(path)
            continue
        for folder, dirs, names in os.walk(path):
            dirs[:] = sorted(d for d in dirs if d not in ("testing", "assets"))
            for name in sorted(names):
                if name.endswith((".cpp", ".h")) and not name.endswith("_test.cpp") and "test_support" not in name:
                    files.append(os.path.join(folder, name))
    return files


def translation_keys(folder: str) -> dict[str, set[str]]:
    """The keys of each language folder's translation files (every *.json below it)."""
    texts: dict[str, set[str]] = {}
    for tag in sorted(os.listdir(folder)):
        keys: set[str] = set()
        for base, _, names in os.walk(os.path.join(folder, tag)):
            for name in sorted(names):
                if name.endswith(".json"):
                    with open(os.path.join(base, name), encoding="utf-8") as handle:
                        keys |= set(json.load(handle))
        texts[tag] = keys
    return texts


PLURAL_RE = re.compile(r"\{count\} ([A-Za-z]+)")


def counts_without_one(folder: str, tag: str = "en_US") -> list[Finding]:
    """English texts that count ("{count} files") and have no form for one ("<key>.one")."""
    base = os.path.join(folder, tag)
    if not os.path.isdir(base):
        return []
    entries: dict[str, tuple[str, str, int]] = {}
    for root, _, names in os.walk(base):
        for name in sorted(names):
            if not name.endswith(".json"):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as handle:
                lines = handle.read().splitlines()
            with open(path, encoding="utf-8") as handle:
                table = json.load(handle)
            for key, value in table.items():
                line = next((n for n, text in enumerate(lines, 1) if text.lstrip().startswith(json.dumps(key))), 1)
                entries[key] = (value, path, line)
    findings = []
    for key, (value, path, line) in sorted(entries.items()):
        if key.endswith(".one") or key + ".one" in entries or not isinstance(value, str):
            continue
        for match in PLURAL_RE.finditer(value):
            word = match.group(1)
            if word.endswith("s") and not word.endswith(("ss", "us", "is")):
                findings.append(Finding(os.path.relpath(path), line, "plural", key))
                break
    return findings


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="*")
    parser.add_argument("--i18n", help="folder of the translation files (default: the client's assets/i18n)")
    parser.add_argument("--allow", default=ALLOW_FILE, help="allow-list file (default: %(default)s)")
    parser.add_argument("--root", default=default_root(), help="folder the allow-list's paths start from")
    options = parser.parse_args(argv)
    paths = options.paths or [default_root()]
    allowances = read_allowances(options.allow) if options.allow else []
    i18n = options.i18n or os.path.join(default_root(), "assets", "i18n")
    texts = translation_keys(i18n)
    findings: list[Finding] = []
    for file in source_files(paths):
        with open(file, encoding="utf-8") as handle:
            found = check_source(os.path.relpath(file), handle.read(), texts)
        findings.extend(f for f in found if not any(a.covers(f, options.root) for a in allowances))
    # The tables' counts are read with the whole client, not with a file or two of it.
    if not options.paths:
        findings.extend(f for f in counts_without_one(i18n) if not any(a.covers(f, options.root) for a in allowances))
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} visible text(s) bypass the text table; look them up with tr(key, fallback) "
              f"or mark a real non-text case with '// {MARKER} <reason>'.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
