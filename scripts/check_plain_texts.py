#!/usr/bin/env python3
"""Finds labels, tooltips, documents and mnemonic controls that would misread outside text.

A QLabel (AutoText) and a tooltip both take anything that looks like HTML for HTML: a file, peer or
node-agent answer holding "<b>", "<img src=...>" or "<a href=...>" would change what the user sees.
A button, menu entry, tab or group box reads "&" as a mnemonic: "R&D" shows as "RD" and grabs
Alt+D. The rule, with the helpers of core/widgets/plain_text.h and outside_markdown.h:

* label     a QLabel (or a class built on it) gets text that is not a literal or a lookup of the
            text table, in its constructor or through setText, and is not plain: make it with
            plainLabel(), show the text with setPlainText(label, text), or call
            label->setTextFormat(Qt::PlainText) on the same variable.
* tooltip   setToolTip, setTabToolTip, setItemToolTip, QToolTip::showText, a Qt::ToolTipRole item
            or the answer of a model's Qt::ToolTipRole gets such text without plainToolTip() /
            setPlainToolTip(widget, text). A tooltip given such text escaped with toHtmlEscaped()
            and nothing else is found too: Qt takes it for plain text and shows "&amp;", "&quot;".
* message   a QMessageBox's text (QMessageBox::information/warning/critical/question/about, the
            text argument of its constructor, setText, setInformativeText) gets such text without
            box.setTextFormat(Qt::PlainText) in the same function. The format reaches the
            informative text only when that text is already set, so it has to come after
            setInformativeText. The static calls cannot be made plain: build a box instead.
* mnemonic  a button (QPushButton, QToolButton, QCheckBox, QRadioButton and the classes built on
            them), a QAction or a QMenu or QGroupBox title gets such text (constructor, setText,
            setTitle, addAction, addMenu, addTab, insertTab, setTabText, addButton) without
            escapeMnemonics(). So does a label with a buddy (setBuddy on the same variable) given
            such text (constructor, setText, setPlainText): it reads "&" as a mnemonic in any
            text format.
* markdown  setMarkdown gets such text: parse it with setOutsideMarkdown (raw HTML off, on a
            document that loads nothing) or show it in an OutsideMarkdownBrowser. A class of the
            sources with its own setMarkdown parses safely itself.
* html      setHtml or insertHtml gets such text, or a QTextEdit / QTextBrowser reads it through
            setText or append (both guess rich text): escape its pieces or use setPlainText.
* browser   a stock QTextBrowser, or a class built on one: it reads the local files its text names
            (<img src=...>): use OutsideMarkdownBrowser.

A variable is its declaration (cpp_scopes.Scopes.key), not its name: a local or parameter is seen
to the end of its block, a member or global in the whole file, so a plain label of one function
says nothing about another's label of the same name. The labels it follows: a local or member
whose label type is declared in the file, in foo.h beside foo.cpp, or in the header of a class
whose methods the file defines (or of its bases); and a call (x()->setText, parts.title()->setText,
static_cast<QLabel*>(w), findChild<QLabel*>()) of a function that every declaration in the
sources has return a label. A getter's label ({ return title_; }) is plain when its class's
sources make the member plain.

Text counts as literal when it is built only from string and number literals, lookups of the text
table (a call with a key literal such as tr(ctx, "a.b", "fallback"), whose other arguments are
literal too), .arg() of literal text or numbers, the branches of a conditional (not its
condition), and pieces escaped with toHtmlEscaped() (rich text that carries outside text escapes
each piece; for a mnemonic control, escapeMnemonics() and the control's own text()). Anything
else (a parameter, a field of an answer, a formatter's result) is outside text.

A line that is right as it is carries a marker with its reason, on the line itself or the line
before:

    hint->setText(html);  // plain-text-ok: built from escaped pieces above

Usage: check_plain_texts.py [PATH ...]   (default: the client's sources beside this script)
Exit status 1 when anything is found; one "file:line: kind: receiver" line per finding.
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from dataclasses import dataclass
from typing import Callable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cpp_scopes import Scopes  # noqa: E402
from check_visible_texts import (  # noqa: E402
    KEY_RE,
    Token,
    default_root,
    matching_close,
    source_files,
    split_arguments,
    tokenize,
)

MARKER = "plain-text-ok:"

# Calls that hand their literal arguments on unchanged.
WRAPPER_CALLS = {
    "QStringLiteral", "QString", "QLatin1String", "QLatin1StringView", "QStringView", "fromUtf8", "fromLatin1",
    "u8", "QLatin1Char", "QChar", "QStringList", "join", "QVariant", "QVariantMap", "QVariantHash", "pair",
    "make_pair",
}
# Calls whose result holds no markup whatever they are given: numbers, and the escapes.
MARKUP_FREE_CALLS = {"number", "toHtmlEscaped", "plainToolTip", "size", "count", "length", "isEmpty"}
# Lookups of the text table that take a computed key (the key is ours; the other arguments still count).
LOOKUP_CALLS = {"tr", "designText", "homeText", "shellText"}
# Member calls that keep literal text literal.
TEXT_PRESERVING_CALLS = {"toUpper", "toLower", "trimmed", "simplified", "left", "right", "mid", "chopped",
                         "repeated", "leftJustified", "rightJustified"}
TOOLTIP_CALLS = {"setToolTip": -1, "setTabToolTip": -1, "setItemToolTip": -1}
# Calls whose result's type is their template argument.
TYPED_CALLS = {"static_cast", "qobject_cast", "dynamic_cast", "reinterpret_cast", "findChild"}
MESSAGE_BOX_STATICS = {"information", "warning", "critical", "question", "about"}
# The classes of each kind the rule follows (and, in the sources, the classes built on them).
CLASS_FAMILIES = {
    "label": {"QLabel"},
    "button": {"QAbstractButton", "QPushButton", "QToolButton", "QCheckBox", "QRadioButton", "QCommandLinkButton"},
    "action": {"QAction", "QWidgetAction"},
    "titled": {"QMenu", "QGroupBox"},
    "textedit": {"QTextEdit", "QTextBrowser"},
}
# Qt's classes whose constructor takes a text with a mnemonic, and the calls that give one.
MNEMONIC_CLASSES = {"QPushButton", "QCheckBox", "QRadioButton", "QCommandLinkButton", "QAction", "QMenu", "QGroupBox"}
MNEMONIC_CALLS = {"addAction", "addMenu", "addTab", "insertTab", "setTabText", "addButton"}
# Calls whose result holds no mnemonic whatever they are given.
MNEMONIC_FREE_CALLS = {"number", "size", "count", "length", "isEmpty", "escapeMnemonics"}
# Calls that read their text as Markdown or HTML.
RICH_CALLS = {"setMarkdown", "setHtml", "insertHtml"}
STRING_TYPES = {"QString", "QStringView", "QLatin1String", "QLatin1StringView", "QByteArray", "QStringList"}
NUMERIC_TYPES = {
    "int", "qint64", "qint32", "quint64", "quint32", "qsizetype", "size_t", "double", "float", "long",
    "unsigned", "int64_t", "uint64_t", "int32_t", "uint32_t", "qreal", "bool", "short", "char16_t",
}


@dataclass
class Finding:
    path: str
    line: int
    kind: str
    text: str

    def __str__(self) -> str:
        return f"{self.path}:{self.line}: {self.kind}: {self.text}"


def exempt(line: int, comments: dict[int, str]) -> bool:
    for at in (line, line - 1):
        text = comments.get(at, "")
        k = text.find(MARKER)
        if k >= 0 and text[k + len(MARKER):].strip(" */"):
            return True
    return False


class Names:
    """What the whole source tree says about labels: the classes built on QLabel (and whether they
    are plain) and the functions that return a label (and whether it is plain)."""

    def __init__(self) -> None:
        self.classes: dict[str, set[str]] = {family: set(roots) for family, roots in CLASS_FAMILIES.items()}
        self.label_classes: set[str] = self.classes["label"]
        # The classes of the sources that declare a method of each rich-text call's name (their own
        # setMarkdown, which parses safely).
        self.rich_owners: dict[str, set[str]] = {}
        # Names that some header declares only as pointers (QWidget* primary = nullptr;): a field of
        # that name is an object, not a text.
        self.pointer_fields: set[str] = set()
        self.plain_classes: set[str] = set()
        # Whether each label maker (by qualified name) makes plain labels, and whether every maker of
        # a bare name does (for a call the lookup cannot place).
        self.factory_keys: dict[str, bool] = {"core::widgets::plainLabel": True}
        self.factories: dict[str, bool] = {"plainLabel": True}
        # Each definition of a function returning a label: its qualified name, whether its body
        # makes the label plain, whether it makes one at all, and the calls in its body.
        self._definitions: list[tuple[str, bool, bool, list[tuple[int, Scopes]]]] = []
        # Functions that some call gives a key literal: lookups of the text table.
        self.lookups: set[str] = set(LOOKUP_CALLS)
        # Every type a function of that name is declared to return a pointer or reference to.
        self.returns: dict[str, set[str]] = {}
        # Getters ({ return member_; }) that return a label: the header they are in and the member.
        self.getters: dict[str, set[tuple[str, str]]] = {}
        self.plain_getters: set[str] = set()
        # The headers that define each class (with a body).
        self.class_headers: dict[str, set[str]] = {}
        self.class_bases: dict[str, set[str]] = {}
        # The tokens of every scanned file, and the sources that see each header as their own.
        self.tokenized: dict[str, list[Token]] = {}
        self.owners: dict[str, list[str]] = {}
        self._made_plain: dict[str, set[str]] = {}

    def made_plain(self, header: str) -> set[str]:
        """The labels declared in header that the code of its classes (the header and the sources
        that see it as their own) makes plain."""
        if header not in self._made_plain:
            code = list(self.tokenized.get(header, []))
            for path in self.owners.get(header, []):
                code += self.tokenized[path]
            self._made_plain[header] = {key for key in FileFacts(code, self).plain if key != "this" and "@" not in key}
        return self._made_plain[header]

    def resolved(self, scopes: Scopes, k: int) -> str | None:
        """The qualified name of the maker that the call at k makes, when the lookup places it."""
        if k > 0 and scopes.tokens[k - 1].text in (".", "->"):
            return None
        return scopes.resolve(k, self.factory_keys)

    def factory_plain(self, scopes: Scopes, k: int) -> bool:
        key = self.resolved(scopes, k)
        return self.factory_keys[key] if key is not None else self.factories.get(scopes.tokens[k].text, False)

    def label_call(self, name: str) -> bool | None:
        """None when a call of name may give something other than a label; else whether the label
        is plain."""
        types = self.returns.get(name)
        if not types or not types <= self.label_classes:
            return None
        return (types <= self.plain_classes or self.factories.get(name, False)
                or name in self.plain_getters)

    def scan_returns(self, path: str, tokens: list[Token]) -> None:
        n = len(tokens)
        for k, t in enumerate(tokens):
            if t.kind != "id" or k + 2 >= n or tokens[k + 1].text not in ("*", "&"):
                continue
            j = k + 1
            while j < n and tokens[j].text in ("*", "&"):
                j += 1
            start = j
            while j + 2 < n and tokens[j].kind == "id" and tokens[j + 1].text == "::" and tokens[j + 2].kind == "id":
                j += 2
            if j + 1 >= n or tokens[j].kind != "id" or tokens[j + 1].text != "(" or tokens[start].kind != "id":
                continue
            if not declaration_context(tokens, k):
                continue
            name = tokens[j].text
            self.returns.setdefault(name, set()).add(t.text)
            if t.text not in self.label_classes:
                continue
            close = matching_close(tokens, j + 1)
            after = close + 1
            while after < n and tokens[after].kind == "id" and tokens[after].text in ("const", "override", "noexcept"):
                after += 1
            if (after + 4 < n and tokens[after].text == "{" and tokens[after + 1].text == "return"
                    and tokens[after + 2].kind == "id" and tokens[after + 3].text == ";" and tokens[after + 4].text == "}"):
                self.getters.setdefault(name, set()).add((path, tokens[after + 2].text))

    def scan_class_headers(self, path: str, tokens: list[Token]) -> None:
        if not path.endswith(".h"):
            return
        for k, t in enumerate(tokens[:-1]):
            if t.text in ("class", "struct") and tokens[k + 1].kind == "id":
                j = k + 2
                while j < len(tokens) and tokens[j].text not in ("{", ";", "(", ")", "=", ">"):
                    j += 1
                if j < len(tokens) and tokens[j].text == "{":
                    self.class_headers.setdefault(tokens[k + 1].text, set()).add(path)
                    colon = next((m for m in range(k + 2, j) if tokens[m].text == ":"), None)
                    if colon is not None:
                        self.class_bases.setdefault(tokens[k + 1].text, set()).update(
                            x.text for x in tokens[colon + 1:j] if x.kind == "id")

    def scan_lookups(self, tokens: list[Token]) -> None:
        for k, t in enumerate(tokens[:-1]):
            if t.kind != "id" or tokens[k + 1].text != "(" or t.text in WRAPPER_CALLS:
                continue
            for s, e in split_arguments(tokens, k + 1):
                lits = [x for x in tokens[s:e] if x.kind == "str"]
                ids = [x.text for x in tokens[s:e] if x.kind == "id"]
                if len(lits) == 1 and KEY_RE.match(lits[0].text) and all(i in WRAPPER_CALLS for i in ids):
                    self.lookups.add(t.text)
                    break

    def scan_classes(self, tokens: list[Token]) -> None:
        for k, t in enumerate(tokens):
            if t.kind == "id" and t.text in ("class", "struct") and k + 1 < len(tokens) and tokens[k + 1].kind == "id":
                j = k + 2
                while j < len(tokens) and tokens[j].text not in (":", "{", ";"):
                    j += 1
                if j < len(tokens) and tokens[j].text == ":":
                    bases = []
                    while j < len(tokens) and tokens[j].text != "{" and tokens[j].text != ";":
                        if tokens[j].kind == "id":
                            bases.append(tokens[j].text)
                        j += 1
                    for family in self.classes.values():
                        if any(b in family for b in bases):
                            family.add(tokens[k + 1].text)

    def scan_rich_owners(self, tokens: list[Token]) -> None:
        """Classes whose body declares a method named as a rich-text call."""
        n = len(tokens)
        for k, t in enumerate(tokens[:-2]):
            if t.kind != "id" or t.text not in ("class", "struct") or tokens[k + 1].kind != "id":
                continue
            j = k + 2
            while j < n and tokens[j].text not in ("{", ";", "(", ")", "=", ">"):
                j += 1
            if j >= n or tokens[j].text != "{":
                continue
            close = matching_close(tokens, j)
            for m in range(j + 1, close):
                if (tokens[m].text in RICH_CALLS and tokens[m + 1].text == "(" and tokens[m - 1].kind == "id"
                        and tokens[m - 1].text not in ("return",)):
                    self.rich_owners.setdefault(tokens[m].text, set()).add(tokens[k + 1].text)

    def scan_factories(self, path: str, tokens: list[Token]) -> None:
        scopes = Scopes(tokens, path)
        for k, t in enumerate(tokens):
            if t.kind != "id" or t.text not in self.label_classes:
                continue
            # LabelType * [scope::]name ( ... ) [const] {
            if k + 3 < len(tokens) and tokens[k + 1].text == "*" and tokens[k + 2].kind == "id":
                j = k + 2
                while j + 2 < len(tokens) and tokens[j + 1].text == "::" and tokens[j + 2].kind == "id":
                    j += 2
                if j + 1 >= len(tokens) or tokens[j + 1].text != "(":
                    continue
                close = matching_close(tokens, j + 1)
                after = close + 1
                while after < len(tokens) and tokens[after].kind == "id" and tokens[after].text in ("const", "override", "noexcept"):
                    after += 1
                if after < len(tokens) and tokens[after].text == "{":
                    end = matching_close(tokens, after)
                    body = tokens[after:end]
                    plain = any(
                        b.text == "PlainText" for b in body
                    ) or any(b.text in ("plainLabel", "setPlainText") for b in body)
                    calls = [(m, scopes) for m in range(after, end)
                             if tokens[m].kind == "id" and tokens[m + 1].text == "("]
                    makes = any(tokens[m].text == "new" and tokens[m + 1].text in self.label_classes
                                for m in range(after, end))
                    self._definitions.append((scopes.qualified(k + 2, j), plain, makes, calls))

    def close_factories(self) -> None:
        """A function that returns a label is a maker when its body makes one (new, or a call of
        another maker); one that hands out a label made elsewhere is not. A maker is plain when
        every definition of its qualified name is, and one whose body calls a plain maker is plain
        too: repeat until nothing new."""
        defs = self._definitions
        makers = [makes for _, _, makes, _ in defs]
        plain = [own for _, own, _, _ in defs]
        changed = True
        while changed:
            self._group(makers, plain)
            changed = False
            for i, (key, _, _, calls) in enumerate(defs):
                called = [(m, s) for m, s in calls if self.resolved(s, m) != key
                          and s.tokens[m].text in self.factories]
                if not makers[i] and called:
                    makers[i] = changed = True
                if makers[i] and not plain[i] and any(self.factory_plain(s, m) for m, s in called):
                    plain[i] = changed = True

    def _group(self, makers: list[bool], plain: list[bool]) -> None:
        keys: dict[str, bool] = {"core::widgets::plainLabel": True}
        for (key, _, _, _), maker, own in zip(self._definitions, makers, plain):
            if maker:
                keys[key] = keys.get(key, True) and own
        self.factory_keys = keys
        bare: dict[str, bool] = {}
        for key, value in keys.items():
            name = key.rsplit("::", 1)[-1]
            bare[name] = bare.get(name, True) and value
        self.factories = bare


DECLARATION_OPENERS = {";", "{", "}", ":", "]", "static", "virtual", "inline", "const", "explicit", "friend",
                       "constexpr", "extern"}


def declaration_context(tokens: list[Token], k: int) -> bool:
    """Whether the type name at k starts a declaration (not a product such as a * f(b))."""
    while k >= 2 and tokens[k - 1].text == "::" and tokens[k - 2].kind == "id":
        k -= 2
    return k == 0 or tokens[k - 1].text in DECLARATION_OPENERS


def defined_classes(tokens: list[Token], names: Names) -> set[str]:
    """The classes whose methods the file defines (Class::method(...) [const] { or :)."""
    found: set[str] = set()
    n = len(tokens)
    for k, t in enumerate(tokens):
        if t.kind != "id" or t.text not in names.class_headers or k + 2 >= n or tokens[k + 1].text != "::":
            continue
        if k > 0 and tokens[k - 1].text in ("::", ".", "->", "?", "(", ",", "=", "return", "<", "!", "&", "|"):
            continue
        j = k
        while j + 2 < n and tokens[j + 1].text == "::" and tokens[j + 2].kind == "id":
            j += 2
        if j + 1 < n and tokens[j + 1].text == "::" and j + 3 < n and tokens[j + 2].text == "~":
            j += 2
        if j + 1 >= n or tokens[j + 1].text != "(":
            continue
        close = matching_close(tokens, j + 1)
        after = close + 1
        while after < n and tokens[after].kind == "id" and tokens[after].text in ("const", "override", "noexcept", "final"):
            after += 1
        if after < n and tokens[after].text in ("{", ":"):
            found |= {tokens[m].text for m in range(k, j + 1, 2) if tokens[m].text in names.class_headers}
    return found


class FileFacts:
    """What one file (with its headers) declares: its labels, those made plain, and each variable's
    type. A variable is a declaration (Scopes.key), not a name: a plain label of one function says
    nothing about another function's label of the same name."""

    def __init__(self, tokens: list[Token], names: Names, path: str = "") -> None:
        self.scopes = Scopes(tokens, path)
        self.labels: set[str] = set()
        self.plain: set[str] = set()
        self.strings: set[str] = set()
        self.numbers: set[str] = set()
        self.pointers: set[str] = set()
        # By name, for a field of something (parts.content) whose declaration the file may not hold.
        self.string_names: set[str] = set()
        self.pointer_names: set[str] = set()
        self.boxes: set[str] = set()
        self.types: dict[str, set[str]] = {}
        self.parameters: set[str] = set()
        self.lookups = names.lookups
        for d in self.scopes.declarations():
            key = d.key
            if d.parameter:
                self.parameters.add(key)
            self.types.setdefault(key, set()).add(d.type)
            if d.type in names.label_classes:
                self.labels.add(key)
                if d.type in names.plain_classes:
                    self.plain.add(key)
            if d.type == "QString":
                self.strings.add(key)
                self.string_names.add(d.name)
            elif d.pointer:
                self.pointers.add(key)
                self.pointer_names.add(d.name)
            if d.type in NUMERIC_TYPES:
                self.numbers.add(key)
        n = len(tokens)
        for k, t in enumerate(tokens):
            if t.kind != "id":
                continue
            nxt = tokens[k + 1] if k + 1 < n else None
            if t.text == "new" and nxt is not None and nxt.kind == "id":
                at = assigned_at(tokens, k)
                if at is not None:
                    key = self.key(tokens[at].text, at)
                    made = qualified_end(tokens, k + 1)
                    self.types.setdefault(key, set()).add(tokens[made].text)
                    if tokens[made].text in names.label_classes:
                        self.labels.add(key)
                        if tokens[made].text in names.plain_classes:
                            self.plain.add(key)
            if nxt is not None and nxt.text == "(" and (t.text in names.factories or t.text in names.returns):
                start = k
                while start >= 2 and tokens[start - 1].text == "::" and tokens[start - 2].kind == "id":
                    start -= 2
                at = assigned_at(tokens, start) if start > 0 else None
                if at is not None:
                    key = self.key(tokens[at].text, at)
                    self.types.setdefault(key, set()).update(names.returns.get(t.text, ()))
                    if t.text in names.factories:
                        self.labels.add(key)
                        if names.factory_plain(self.scopes, k):
                            self.plain.add(key)
            if t.text == "setTextFormat" and nxt is not None and nxt.text == "(":
                close = matching_close(tokens, k + 1)
                if any(x.text == "PlainText" for x in tokens[k + 1:close]):
                    receiver = receiver_name(tokens, k)
                    if receiver is not None:
                        self.plain.add(self.key(receiver, k - 2))
                    else:
                        self.plain.add(called_receiver(tokens, k) or "this")
            if t.text == "QMessageBox":
                # QMessageBox box / QMessageBox* box / QPointer<QMessageBox> box / box = new QMessageBox
                j = k + 1
                while j < n and tokens[j].text in ("*", "&", ">"):
                    j += 1
                if j < n and tokens[j].kind == "id" and j + 1 < n and tokens[j + 1].text in (";", "=", ",", ")", "{", "("):
                    self.boxes.add(tokens[j].text)
                if k > 0 and tokens[k - 1].text == "new":
                    target = assigned_name(tokens, k - 1)
                    if target:
                        self.boxes.add(target)
            if t.text == "setPlainText" and nxt is not None and nxt.text == "(":
                args = split_arguments(tokens, k + 1)
                if len(args) == 2:
                    at = last_identifier_at(tokens, *args[0])
                    if at is not None:
                        self.plain.add(self.key(tokens[at].text, at))

    def key(self, name: str, k: int) -> str:
        return self.scopes.key(name, k)

    def is_a(self, key: str, classes: set[str]) -> bool:
        return bool(self.types.get(key, set()) & classes)


def qualified_end(tokens: list[Token], k: int) -> int:
    """Where a (maybe qualified) name starting at k ends: core::widgets::Foo gives Foo's index."""
    while k + 2 < len(tokens) and tokens[k + 1].text == "::" and tokens[k + 2].kind == "id":
        k += 2
    return k


def assigned_at(tokens: list[Token], index: int) -> int | None:
    """Where the variable is that the expression starting at index is assigned to (x = ...)."""
    k = index - 2
    if k >= 0 and tokens[k + 1].text == "=" and tokens[k].kind == "id":
        return k
    return None


def assigned_name(tokens: list[Token], index: int) -> str | None:
    """The variable that the expression starting at index is assigned to (x = ..., auto* x = ...)."""
    at = assigned_at(tokens, index)
    return tokens[at].text if at is not None else None


def receiver_name(tokens: list[Token], call_index: int) -> str | None:
    """The last identifier of the object a member call is made on: parts.title->setText gives title."""
    k = call_index - 1
    if k < 0 or tokens[k].text not in ("->", "."):
        return None
    k -= 1
    if k >= 0 and tokens[k].text == ")":
        # a call such as label()->setText: no name to follow
        return None
    if k >= 0 and tokens[k].text == "]":
        return None
    if k >= 0 and tokens[k].kind == "id":
        return tokens[k].text
    return None


def matching_open(tokens: list[Token], close_index: int) -> int:
    depth = 0
    for k in range(close_index, -1, -1):
        t = tokens[k]
        if t.kind == "op" and t.text in ")]}":
            depth += 1
        elif t.kind == "op" and t.text in "([{":
            depth -= 1
            if depth == 0:
                return k
    return 0


def called_name(tokens: list[Token], call_index: int) -> int | None:
    """Where the name of the function is whose result a member call is made on (x()->setText)."""
    k = call_index - 1
    if k < 1 or tokens[k].text not in ("->", ".") or tokens[k - 1].text != ")":
        return None
    j = matching_open(tokens, k - 1) - 1
    return j if j >= 0 and tokens[j].kind == "id" else None


def called_receiver(tokens: list[Token], call_index: int) -> str | None:
    """The object of a member call made on a call's result, as "name()": card->title()->setText gives
    title(), static_cast<QLabel*>(w)->setText gives static_cast<QLabel>()."""
    k = call_index - 1
    if k < 1 or tokens[k].text not in ("->", ".") or tokens[k - 1].text != ")":
        return None
    open_at = matching_open(tokens, k - 1)
    j = open_at - 1
    if j >= 0 and tokens[j].kind == "id":
        return tokens[j].text + "()"
    if j >= 0 and tokens[j].text == ">":
        depth, m = 0, j
        while m >= 0:
            depth += {">": 1, "<": -1}.get(tokens[m].text, 0)
            if depth == 0:
                break
            m -= 1
        if m >= 1 and tokens[m - 1].text in TYPED_CALLS:
            types = [x.text for x in tokens[m + 1:j] if x.kind == "id"]
            if types and all(x.text in ("*", "const") or x.kind == "id" for x in tokens[m + 1:j]):
                return f"{tokens[m - 1].text}<{types[-1]}>()"
    return None


def escaped_alone(tokens: list[Token], start: int, end: int) -> bool:
    """Whether the expression is text escaped with toHtmlEscaped() and put in no markup: a tooltip
    takes it for plain text and shows the entities (found for outside text, whose marks are many)."""
    if end - start < 4 or [x.text for x in tokens[end - 3:end]] != ["toHtmlEscaped", "(", ")"]:
        return False
    if tokens[end - 4].text not in (".", "->"):
        return False
    return not any(x.kind == "str" for x in tokens[start:end])


def last_identifier_at(tokens: list[Token], start: int, end: int) -> int | None:
    for k in range(end - 1, start - 1, -1):
        if tokens[k].kind == "id":
            return k
    return None


class Safety:
    """Whether an expression is literal text (see the module's rule)."""

    def __init__(self, tokens: list[Token], facts: FileFacts, offset: int = 0,
                 free_calls: frozenset[str] | set[str] = frozenset(),
                 own_reads: Callable[[int], bool] | None = None) -> None:
        self.tokens = tokens
        # Whether the variable at an index is a control whose text() can be given back as it is.
        self.own_reads = own_reads
        self.facts = facts
        # Where tokens[0] is in facts' tokens (the headers come first there).
        self.offset = offset
        self.free_calls = MARKUP_FREE_CALLS if not free_calls else free_calls
        self.literal_names: set[str] = set()
        self._find_literal_names()

    def key(self, name: str, k: int) -> str:
        return self.facts.key(name, k + self.offset)

    def _find_literal_names(self) -> None:
        """Variables that the file only ever gives literal text (const QString tip = tr(...);)."""
        t = self.tokens
        assigned: dict[str, list[tuple[int, int]]] = {}
        for k in range(1, len(t) - 1):
            if t[k].kind != "id":
                continue
            nxt = t[k + 1]
            if nxt.text == "=" and t[k + 2].text != "=" and t[k - 1].text not in ("=", "!", "<", ">", "operator"):
                end = k + 2
                depth = 0
                while end < len(t) and not (depth == 0 and t[end].text in (";", ",", ")", "}")):
                    if t[end].text in "([{":
                        depth += 1
                    elif t[end].text in ")]}":
                        depth -= 1
                    end += 1
                assigned.setdefault(self.key(t[k].text, k), []).append((k + 2, end))
            elif nxt.text in ("(", "{") and t[k - 1].kind == "id" and t[k - 1].text in ("QString", "auto"):
                close = matching_close(t, k + 1)
                if close + 1 < len(t) and t[close + 1].text == ";":
                    assigned.setdefault(self.key(t[k].text, k), []).append((k + 2, close))
        # A variable with no assignment in the file (a member set elsewhere) is not literal, nor is
        # a parameter however the function changes it.
        candidates = set(assigned) - self.facts.parameters
        changed = True
        while changed:
            changed = False
            for name in sorted(candidates - self.literal_names):
                self.literal_names.add(name)
                if all(self.safe(s, e) for s, e in assigned[name]):
                    changed = True
                else:
                    self.literal_names.discard(name)

    def safe(self, start: int, end: int) -> bool:
        """Every operand of the expression is literal text (a condition's operands are no text)."""
        t = self.tokens
        branches = conditional_branches(t, start, end)
        if branches is not None:
            return all(self.safe(s, e) for s, e in branches)
        k = start
        while k < end:
            tok = t[k]
            if tok.kind == "op" and tok.text not in ("(", "{"):
                k += 1
                continue
            chain_end, ok = self.operand(k, end)
            if not ok:
                return False
            k = chain_end
        return True

    def operand(self, k: int, end: int) -> tuple[int, bool]:
        """Reads one operand (a primary with its member calls and subscripts) from k: where it ends
        and whether it is literal text."""
        t = self.tokens
        tok = t[k]
        calls: list[str] = []
        if tok.kind in ("str", "num", "chr"):
            ok = True
            k += 1
        elif tok.text in ("(", "{"):
            close = matching_close(t, k)
            ok = self.safe(k + 1, close)
            k = close + 1
        elif tok.kind == "id":
            # a name, maybe scoped (a::b::c), maybe a template (static_cast<int>)
            j = k
            while j + 2 < end and t[j + 1].text == "::" and t[j + 2].kind == "id":
                j += 2
            name = t[j].text
            scoped = j > k
            nxt = t[j + 1] if j + 1 < end else None
            if nxt is not None and nxt.text == "<" and name in ("static_cast", "qMax", "qMin", "qBound", "std"):
                depth, m = 0, j + 1
                while m < end:
                    depth += {"<": 1, ">": -1}.get(t[m].text, 0)
                    if depth == 0:
                        break
                    m += 1
                j, nxt = m, (t[m + 1] if m + 1 < end else None)
                name = "number"
            if nxt is not None and nxt.text == "(":
                close = matching_close(t, j + 1)
                ok = self.safe_call(name, j, close)
                calls.append(name)
                k = close + 1
            else:
                key = self.key(name, j)
                ok = (scoped or name in ("this", "nullptr", "true", "false") or key in self.facts.numbers
                      or key in self.literal_names)
                k = j + 1
        else:
            return k + 1, True
        # member calls, fields and subscripts
        while k < end:
            if t[k].text in (".", "->") and k + 1 < end and t[k + 1].kind == "id":
                member = t[k + 1].text
                if k + 2 < end and t[k + 2].text == "(":
                    close = matching_close(t, k + 2)
                    if member == "arg":
                        ok = ok and all(self.safe(s, e) for s, e in split_arguments(t, k + 2))
                    elif member in self.free_calls:
                        ok = True
                    elif (member in LOOKUP_CALLS or member in self.facts.lookups) and any(
                            self.key_literal(s, e) for s, e in split_arguments(t, k + 2)):
                        ok = self.safe_call(member, k + 1, close)  # page.t("a.b", "fallback")
                    elif (self.own_reads is not None and member in ("text", "title") and t[k - 1].kind == "id"
                          and self.own_reads(k - 1)):
                        ok = True  # read back from a control that holds it in its own form
                    elif member not in TEXT_PRESERVING_CALLS:
                        ok = False
                    calls.append(member)
                    k = close + 1
                else:
                    ok = False  # a field of something: outside text
                    k += 2
            elif t[k].text == "[":
                ok = False
                k = matching_close(t, k) + 1
            else:
                break
        if calls and calls[-1] in self.free_calls:
            ok = True
        return k, ok

    def key_literal(self, start: int, end: int) -> bool:
        """The argument is a key of the text table: "a.b" or QStringLiteral("a.b")."""
        t = self.tokens
        lits = [x for x in t[start:end] if x.kind == "str"]
        ids = [x.text for x in t[start:end] if x.kind == "id"]
        return len(lits) == 1 and KEY_RE.match(lits[0].text) is not None and all(i in WRAPPER_CALLS for i in ids)

    def safe_call(self, name: str, k: int, close: int) -> bool:
        t = self.tokens
        args = split_arguments(t, k + 1)
        if name in self.free_calls:
            return True
        if name in WRAPPER_CALLS or name == "arg":
            return all(self.safe(s, e) for s, e in args)
        key_at = next((i for i, (s, e) in enumerate(args) if self.key_literal(s, e)), None)
        if key_at is not None:
            return all(self.safe(s, e) for s, e in args[key_at + 1:])
        if name in LOOKUP_CALLS or name in self.facts.lookups:
            # a computed key: the key is ours; a fallback and the arguments after it still count
            return all(self.safe(s, e) for s, e in args[2:])
        return False


def check_source(path: str, source: str, names: Names, extra: str | None = None) -> list[Finding]:
    """The findings of one source; extra is the text of its headers (by default the headers that
    related_headers finds, with the labels their classes' other sources make plain)."""
    tokens, comments = tokenize(source)
    shared_plain: set[str] = set()
    if extra is None:
        header_tokens = []
        for header in related_headers(path, tokens, names):
            if header not in names.tokenized:
                with open(header, encoding="utf-8") as handle:
                    names.tokenized[header] = tokenize(handle.read())[0]
            header_tokens += names.tokenized[header]
            shared_plain |= names.made_plain(header)
    else:
        header_tokens = tokenize(extra)[0] if extra else []
    facts = FileFacts(header_tokens + tokens, names, path)
    offset = len(header_tokens)  # where the source's own tokens start in facts.scopes
    facts.plain |= shared_plain
    safety = Safety(tokens, facts, offset)
    mnemonic_controls = names.classes["button"] | names.classes["action"] | names.classes["titled"]
    mnemonic_safety = Safety(tokens, facts, offset, MNEMONIC_FREE_CALLS,
                             lambda at: facts.is_a(facts.key(tokens[at].text, at + offset), mnemonic_controls))
    findings: list[Finding] = []
    label_class_here = any(
        t.text in ("class", "struct") and k + 3 < len(tokens) and tokens[k + 1].text in names.label_classes
        and tokens[k + 1].text != "QLabel"
        for k, t in enumerate(tokens))

    boxes = MessageBoxes(tokens)

    def report(token: Token, kind: str, text: str) -> None:
        if exempt(token.line, comments):
            return
        findings.append(Finding(path, token.line, kind, text))

    n = len(tokens)

    def key_at(k: int) -> str:
        return facts.key(tokens[k].text, k + offset)

    def receiver_key(k: int) -> str | None:
        """The variable a member call at k is made on (label->setText), if it is named."""
        return key_at(k - 2) if receiver_name(tokens, k) is not None else None

    def receiver_is(k: int, classes: set[str]) -> bool:
        """Whether the object of the member call at k is one of classes: a named variable's type,
        or a call that gives one (x()->setText, findChild<QPushButton*>()->setText)."""
        key = receiver_key(k)
        if key is not None:
            return facts.is_a(key, classes)
        call = called_receiver(tokens, k)
        if call is None:
            return False
        if "<" in call:
            return call[call.index("<") + 1:call.index(">")] in classes
        types = names.returns.get(call[:-2])
        return bool(types) and types <= classes

    def check_mnemonics(k: int, args: list[tuple[int, int]], what: str) -> None:
        for s, e in args:
            if text_like(tokens, s, e, facts, offset, names) and not mnemonic_safety.safe(s, e):
                report(tokens[k], "mnemonic", f"{what}({source_text(tokens, s, e)})")
                return

    for k, t in enumerate(tokens):
        if t.kind != "id" or k + 1 >= n or tokens[k + 1].text != "(":
            continue
        prev = tokens[k - 1] if k > 0 else None
        member = prev is not None and prev.text in (".", "->")
        args = None
        # new QPushButton(text, ...), QMenu menu(title, ...)
        if prev is not None and t.text in MNEMONIC_CLASSES and prev.text == "new":
            check_mnemonics(k, split_arguments(tokens, k + 1), f"new {t.text}")
        elif prev is not None and prev.text in MNEMONIC_CLASSES and (k < 2 or tokens[k - 2].text != "new"):
            check_mnemonics(k, split_arguments(tokens, k + 1), prev.text)
        if member and t.text in MNEMONIC_CALLS:
            args = split_arguments(tokens, k + 1)
            # the index of setTabText and insertTab is no text
            check_mnemonics(k, args[-1:] if t.text in ("setTabText", "insertTab") else args, t.text)
            continue
        if member and ((t.text == "setText" and receiver_is(k, names.classes["button"] | names.classes["action"]))
                       or (t.text == "setTitle" and receiver_is(k, names.classes["titled"]))):
            check_mnemonics(k, split_arguments(tokens, k + 1), t.text)
            continue
        # Rich text of outside text: a document or text edit given Markdown or HTML.
        if member and t.text in RICH_CALLS or (member and t.text in ("setText", "append")
                                               and receiver_is(k, names.classes["textedit"])):
            args = split_arguments(tokens, k + 1)
            owned = receiver_is(k, names.rich_owners.get(t.text, set()))
            if args and not owned and not safety.safe(*args[0]):
                kind = "markdown" if t.text == "setMarkdown" else "html"
                report(t, kind, f"{t.text}({source_text(tokens, *args[0])})")
            continue
        # new QLabel(text, ...)
        if prev is not None and prev.text == "new" and t.text in names.label_classes:
            args = split_arguments(tokens, k + 1)
            if not args or not text_argument(tokens, args, facts, offset):
                continue
            s, e = args[0]
            if safety.safe(s, e):
                continue
            if t.text in names.plain_classes:
                continue
            target = assigned_at(tokens, k - 1)
            if target is not None and key_at(target) in facts.plain:
                continue
            report(t, "label", f"new {t.text}({source_text(tokens, s, e)})")
            continue
        # QMessageBox(icon, title, text, ...), new or on the stack
        if (t.text == "QMessageBox" and prev is not None and prev.text == "new") or (
                prev is not None and prev.text == "QMessageBox" and (k < 2 or tokens[k - 2].text != "new")):
            args = split_arguments(tokens, k + 1)
            if len(args) < 3 or safety.safe(*args[2]):
                continue
            box = assigned_name(tokens, k - 1) if t.text == "QMessageBox" else t.text
            if box and boxes.plain(box, k):
                continue
            report(t, "message", f"QMessageBox(..., {source_text(tokens, *args[2])}, ...)")
            continue
        if t.text in MESSAGE_BOX_STATICS and prev is not None and prev.text == "::" and tokens[k - 2].text == "QMessageBox":
            args = split_arguments(tokens, k + 1)
            if len(args) >= 3 and not safety.safe(*args[2]):
                report(t, "message", f"QMessageBox::{t.text}(..., {source_text(tokens, *args[2])}, ...)")
            continue
        if t.text in ("setText", "setInformativeText") and member and receiver_name(tokens, k) in facts.boxes:
            box = receiver_name(tokens, k)
            args = split_arguments(tokens, k + 1)
            if len(args) != 1 or safety.safe(*args[0]) or boxes.plain(box, k, after=t.text == "setInformativeText"):
                continue
            report(t, "message", f"{box}{tokens[k - 1].text}{t.text}({source_text(tokens, *args[0])})")
            continue
        if t.text == "setText" and receiver_name(tokens, k) is None and called_receiver(tokens, k):
            call = called_receiver(tokens, k)
            if "<" in call:
                kind = call[call.index("<") + 1:call.index(">")]
                if kind not in names.label_classes or kind in names.plain_classes:
                    continue
            elif (at := called_name(tokens, k)) is not None and names.resolved(facts.scopes, at + offset) is not None:
                if names.factory_plain(facts.scopes, at + offset):
                    continue
            elif names.label_call(call[:-2]) is not False:
                continue
            if call in facts.plain:
                continue
            args = split_arguments(tokens, k + 1)
            if len(args) != 1 or safety.safe(*args[0]):
                continue
            report(t, "label", f"{call}->setText({source_text(tokens, *args[0])})")
            continue
        if t.text == "setText":
            receiver = receiver_name(tokens, k)
            bare = not member and prev is not None and prev.text in (";", "{", "}")
            if receiver is None and not (bare and label_class_here):
                continue
            key = receiver_key(k)
            if key is not None and (key not in facts.labels or key in facts.plain):
                continue
            if receiver is None and "this" in facts.plain:
                continue
            args = split_arguments(tokens, k + 1)
            if len(args) != 1 or safety.safe(*args[0]):
                continue
            report(t, "label", f"{receiver or 'this'}->setText({source_text(tokens, *args[0])})")
            continue
        if t.text in TOOLTIP_CALLS and (member or (prev is not None and prev.text in (";", "{", "}"))):
            args = split_arguments(tokens, k + 1)
            if not args:
                continue
            s, e = args[-1]
            if not safety.safe(s, e) or (escaped_alone(tokens, s, e) and not safety.safe(s, e - 4)):
                report(t, "tooltip", f"{t.text}({source_text(tokens, s, e)})")
            continue
        if t.text == "showText" and prev is not None and prev.text == "::" and k > 1 and tokens[k - 2].text == "QToolTip":
            args = split_arguments(tokens, k + 1)
            if len(args) >= 2 and not safety.safe(*args[1]):
                report(t, "tooltip", f"QToolTip::showText({source_text(tokens, *args[1])})")
            continue
        if t.text in ("setItemData", "setData") and member:
            args = split_arguments(tokens, k + 1)
            if len(args) >= 2 and any(tokens[x].text == "ToolTipRole" for x in range(*args[-1])):
                s, e = args[-2]
                if not safety.safe(s, e):
                    report(t, "tooltip", f"{t.text}(..., {source_text(tokens, s, e)}, Qt::ToolTipRole)")
    # A label with a buddy reads "&" as a mnemonic, plain or not. A member is its class's: two
    # classes of one file may each have a label_ of their own.
    def owner(k: int) -> str:
        start = boxes.body[k][0]
        for j in range(start - 1, max(2, start - 200), -1):
            if (tokens[j].text == "(" and tokens[j - 1].kind == "id" and tokens[j - 2].text == "::"
                    and tokens[j - 3].text in names.class_headers):
                return tokens[j - 3].text
        return ""

    buddies = {(owner(k), receiver_key(k)) for k, t in enumerate(tokens)
               if t.text == "setBuddy" and k + 1 < n and tokens[k + 1].text == "(" and receiver_name(tokens, k)}
    for k, t in enumerate(tokens):
        if not buddies or t.kind != "id" or k + 1 >= n or tokens[k + 1].text != "(":
            continue
        prev = tokens[k - 1] if k > 0 else None
        args = split_arguments(tokens, k + 1)
        if t.text == "setText" and receiver_name(tokens, k) is not None and (owner(k), receiver_key(k)) in buddies:
            check_mnemonics(k, args[:1], "buddy label setText")
        elif t.text == "setPlainText" and prev is not None and prev.text not in (".", "->") and len(args) == 2:
            at = last_identifier_at(tokens, *args[0])
            if at is not None and (owner(k), key_at(at)) in buddies:
                check_mnemonics(k, args[1:], "buddy label setPlainText")
        elif (prev is not None and prev.text == "new" and t.text in names.label_classes and args
              and text_argument(tokens, args, facts, offset)):
            target = assigned_at(tokens, k - 1)
            if target is not None and (owner(k), key_at(target)) in buddies:
                check_mnemonics(k, args[:1], f"buddy label new {t.text}")
    # A stock browser, or a class built on one: it reads the files its text names.
    for k, t in enumerate(tokens):
        if t.text != "QTextBrowser" or k + 1 >= n:
            continue
        prev = tokens[k - 1] if k > 0 else None
        made = prev is not None and prev.text == "new"
        on_stack = (prev is not None and prev.text in (";", "{", "}") and tokens[k + 1].kind == "id"
                    and k + 2 < n and tokens[k + 2].text in ("(", ";", "{"))
        built_on = prev is not None and prev.text in (":", ",", "public", "protected", "private") and in_base_list(tokens, k)
        if made or on_stack or built_on:
            report(t, "browser", t.text)
    # The answer a model gives for Qt::ToolTipRole.
    for k, t in enumerate(tokens):
        if t.text != "ToolTipRole":
            continue
        for j in range(k + 1, min(n, k + 12)):
            if tokens[j].text in ("case", "if", "switch") or tokens[j].text == "ToolTipRole":
                break
            if tokens[j].text == "return":
                end = j + 1
                depth = 0
                while end < n and not (tokens[end].text == ";" and depth == 0):
                    if tokens[end].text in "([{":
                        depth += 1
                    elif tokens[end].text in ")]}":
                        depth -= 1
                    end += 1
                if not safety.safe(j + 1, end):
                    report(tokens[j], "tooltip", f"Qt::ToolTipRole answer {source_text(tokens, j + 1, end)}")
                break
    findings.sort(key=lambda f: f.line)
    return findings


SCOPE_KEYWORDS = {"namespace", "class", "struct", "union", "enum", "extern"}


class MessageBoxes:
    """Where each function body starts and ends, and the boxes made plain inside it."""

    def __init__(self, tokens: list[Token]) -> None:
        self.tokens = tokens
        self.body: list[tuple[int, int]] = [(0, len(tokens))] * len(tokens)
        stack: list[tuple[int, bool]] = []  # (open index, whether a function body or inside one)
        current = (0, len(tokens))
        for k, t in enumerate(tokens):
            if t.text == "{":
                inside = any(f for _, f in stack)
                scope = not inside and self._opens_scope(k)
                if not inside and not scope:
                    current = (k, matching_close(tokens, k))
                stack.append((k, inside or not scope))
            elif t.text == "}" and stack:
                stack.pop()
            self.body[k] = current if any(f for _, f in stack) else (0, len(tokens))

    def _opens_scope(self, k: int) -> bool:
        for j in range(k - 1, max(-1, k - 40), -1):
            text = self.tokens[j].text
            if text in SCOPE_KEYWORDS:
                return True
            if text in (";", "{", "}", ")"):
                return False
        return False

    def plain(self, box: str, at: int, after: bool = False) -> bool:
        """Whether box.setTextFormat(Qt::PlainText) is called in the function around at (after at
        when after is set)."""
        t = self.tokens
        start, end = self.body[at]
        for k in range(at + 1 if after else start, min(end, len(t) - 1)):
            if (t[k].text == "setTextFormat" and t[k + 1].text == "(" and k >= 2 and t[k - 2].text == box
                    and t[k - 1].text in (".", "->")):
                close = matching_close(t, k + 1)
                if any(x.text == "PlainText" for x in t[k + 1:close]):
                    return True
        return False


def text_argument(tokens: list[Token], args: list[tuple[int, int]], facts: FileFacts, offset: int) -> bool:
    """Whether a label constructor's first argument is its text (QLabel(text, parent)) rather than its
    parent (QLabel(parent))."""
    if len(args) >= 2:
        return True
    s, e = args[0]
    if e - s == 1:
        tok = tokens[s]
        if tok.kind == "str":
            return True
        if tok.kind == "id":
            return facts.key(tok.text, s + offset) in facts.strings
        return False
    # parts.content, ui->frame: a widget when its last name is a pointer the file declares
    last = tokens[e - 1]
    if last.kind == "id" and all(x.kind == "id" or x.text in (".", "->", "::") for x in tokens[s:e]):
        return last.text in facts.string_names or last.text not in facts.pointer_names
    return True


def text_like(tokens: list[Token], s: int, e: int, facts: FileFacts, offset: int, names: Names) -> bool:
    """Whether an argument may be text: not a parent, receiver, slot, lambda, icon, number or
    constant."""
    first = tokens[s]
    if first.kind in ("num", "chr") or first.text in ("[", "&", "new", "this", "nullptr", "true", "false"):
        return False
    if any(x.kind == "id" and "icon" in x.text.lower() for x in tokens[s:e]):
        return False
    if first.kind == "str":
        return True
    if e - s == 1 and first.kind == "id":
        key = facts.key(first.text, s + offset)
        if key in facts.strings:
            return True
        if key in facts.pointers or key in facts.numbers:
            return False
        types = facts.types.get(key, set()) - {"auto"}
        return not types or bool(types & STRING_TYPES)
    last = tokens[e - 1]
    if last.kind == "id" and all(x.kind == "id" or x.text in (".", "->") for x in tokens[s:e]):
        # parts.content: a widget when its last name is a pointer the file declares
        if last.text in facts.string_names:
            return True
        known = facts.types.get(last.text, set()) - {"auto"}
        if known and not known & STRING_TYPES:
            return False  # a field the file declares: std::function<QWidget*()> build;
        return last.text not in facts.pointer_names and last.text not in names.pointer_fields
    if first.kind == "id":
        end = qualified_end(tokens, s)
        if end + 1 < e and tokens[end + 1].text == "(" and matching_close(tokens, end + 1) == e - 1:
            name = tokens[end].text
            # another Qt value (QKeySequence(...)), or a function that hands out an object
            if name[0] == "Q" and name not in WRAPPER_CALLS and name not in STRING_TYPES:
                return False
            returned = names.returns.get(name)
            if returned and not returned & STRING_TYPES:
                return False
        if end == e - 1 and end > s:
            return False  # a scoped constant: QDialogButtonBox::AcceptRole
    return True


def top_level_operators(tokens: list[Token], start: int, end: int):
    """The operators from start to end outside any bracket, with their indexes."""
    depth = 0
    for k in range(start, end):
        text = tokens[k].text
        if tokens[k].kind != "op":
            continue
        if text in "([{":
            depth += 1
        elif text in ")]}":
            depth -= 1
        elif depth == 0:
            yield k, text


def conditional_branches(tokens: list[Token], start: int, end: int) -> list[tuple[int, int]] | None:
    """The two branches of a conditional expression (c ? a : b) running from start to end."""
    question = next((k for k, text in top_level_operators(tokens, start, end) if text == "?"), None)
    if question is None:
        return None
    nested = 0
    for k, text in top_level_operators(tokens, question + 1, end):
        if text == "?":
            nested += 1
        elif text == ":":
            if nested == 0:
                return [(question + 1, k), (k + 1, end)]
            nested -= 1
    return None


def in_base_list(tokens: list[Token], k: int) -> bool:
    """Whether the name at k is a base in a class head (class X : public Base {)."""
    colon = False
    for j in range(k - 1, max(-1, k - 40), -1):
        text = tokens[j].text
        if text == ":":
            colon = True
        elif text in ("class", "struct"):
            return colon
        elif text in ("{", "}", ";", "(", ")"):
            return False
    return False


def source_text(tokens: list[Token], start: int, end: int) -> str:
    out = []
    for t in tokens[start:end]:
        out.append(f'"{t.text}"' if t.kind == "str" else t.text)
    text = " ".join(out)
    for a, b in ((" . ", "."), (" -> ", "->"), (" :: ", "::"), (" ( ", "("), ("( ", "("), (" )", ")"), (" ,", ",")):
        text = text.replace(a, b)
    return text if len(text) <= 80 else text[:77] + "..."


def scan_names(files: list[str], sources: dict[str, str]) -> Names:
    names = Names()
    tokenized = {f: tokenize(sources[f])[0] for f in files}
    # Classes built on classes built on QLabel (or a button...): repeat until nothing new.
    while True:
        before = sum(len(family) for family in names.classes.values())
        for tokens in tokenized.values():
            names.scan_classes(tokens)
        if sum(len(family) for family in names.classes.values()) == before:
            break
    texts: set[str] = set()
    for path, tokens in tokenized.items():
        names.scan_rich_owners(tokens)
        if path.endswith(".h"):
            scan_fields(tokens, names.pointer_fields, texts)
    names.pointer_fields -= texts
    # A class built on QLabel is plain when its own code (where its constructor is defined) calls
    # setTextFormat(Qt::PlainText) on itself.
    for tokens in tokenized.values():
        own = {tokens[k].text for k in range(len(tokens) - 3)
               if tokens[k].text in names.label_classes and tokens[k + 1].text == "::" and tokens[k + 2].text == tokens[k].text}
        if not own:
            continue
        for k, t in enumerate(tokens[:-1]):
            if t.text == "setTextFormat" and k > 0 and tokens[k - 1].text in (";", "{", "}"):
                close = matching_close(tokens, k + 1)
                if any(x.text == "PlainText" for x in tokens[k + 1:close]):
                    names.plain_classes |= own - {"QLabel"}
    for path, tokens in tokenized.items():
        names.scan_factories(path, tokens)
        names.scan_lookups(tokens)
        names.scan_returns(path, tokens)
        names.scan_class_headers(path, tokens)
    names.close_factories()
    names.tokenized = tokenized
    for path, tokens in tokenized.items():
        if path.endswith(".cpp"):
            for header in related_headers(path, tokens, names):
                names.owners.setdefault(header, []).append(path)
    # A getter's label is plain when the code of its class makes the member plain.
    for name, places in names.getters.items():
        if all(member in names.made_plain(header) for header, member in places):
            names.plain_getters.add(name)
    return names


def scan_fields(tokens: list[Token], pointers: set[str], texts: set[str]) -> None:
    """The names a header declares as pointers (Type* name;) and as texts (QString name;)."""
    for k in range(1, len(tokens) - 3):
        t = tokens[k]
        if t.kind != "id" or not t.text[0].isupper() or tokens[k - 1].text not in (";", "{", "}", ":", "const"):
            continue
        pointer = tokens[k + 1].text == "*"
        j = k + 2 if pointer else k + 1
        if tokens[j].kind == "id" and tokens[j + 1].text in (";", "=", "{"):
            if t.text in STRING_TYPES:
                texts.add(tokens[j].text)
            elif pointer:
                pointers.add(tokens[j].text)


def related_headers(path: str, tokens: list[Token], names: Names) -> list[str]:
    """The headers whose label declarations a source sees as its own: foo.h beside foo.cpp, and the
    headers of the classes whose methods it defines and of their bases (whose protected labels they
    use)."""
    headers = []
    if path.endswith(".cpp") and os.path.isfile(path[:-4] + ".h"):
        headers.append(path[:-4] + ".h")
    classes, todo = set(), sorted(defined_classes(tokens, names))
    while todo:
        name = todo.pop()
        if name not in classes and name in names.class_headers:
            classes.add(name)
            todo.extend(sorted(names.class_bases.get(name, ())))
    for name in sorted(classes):
        for header in sorted(names.class_headers[name]):
            if header not in headers:
                headers.append(header)
    return headers


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="*")
    options = parser.parse_args(argv)
    paths = options.paths or [default_root()]
    files = source_files(paths)
    sources = {}
    for file in files:
        with open(file, encoding="utf-8") as handle:
            sources[file] = handle.read()
    names = scan_names(files, sources)
    findings: list[Finding] = []
    for file in files:
        findings.extend(check_source(file, sources[file], names))
    for finding in findings:
        finding.path = os.path.relpath(finding.path)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} text(s) would read outside text as markup or a mnemonic: use plainLabel / "
              f"setPlainText / setPlainToolTip / escapeMnemonics (core/widgets/plain_text.h), setTextFormat(Qt::PlainText), "
              f"setOutsideMarkdown / OutsideMarkdownBrowser (core/widgets/outside_markdown.h), or mark a right case "
              f"with '// {MARKER} <reason>'.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
