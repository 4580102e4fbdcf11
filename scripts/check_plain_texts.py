#!/usr/bin/env python3
"""Finds labels and tooltips that would read outside text as markup.

A QLabel (AutoText) and a tooltip both take anything that looks like HTML for HTML: a file, peer or
node-agent answer holding "<b>", "<img src=...>" or "<a href=...>" would change what the user sees.
The rule, with the helpers of core/widgets/plain_text.h:

* label     a QLabel (or a class built on it) gets text that is not a literal or a lookup of the
            text table, in its constructor or through setText, and is not plain: make it with
            plainLabel(), show the text with setPlainText(label, text), or call
            label->setTextFormat(Qt::PlainText) in the same file.
* tooltip   setToolTip, setTabToolTip, setItemToolTip, QToolTip::showText, a Qt::ToolTipRole item
            or the answer of a model's Qt::ToolTipRole gets such text without plainToolTip() /
            setPlainToolTip(widget, text).
* message   a QMessageBox's text (QMessageBox::information/warning/critical/question/about, the
            text argument of its constructor, setText, setInformativeText) gets such text without
            box.setTextFormat(Qt::PlainText) in the same function. The format reaches the
            informative text only when that text is already set, so it has to come after
            setInformativeText. The static calls cannot be made plain: build a box instead.

The labels it follows: a local or member whose label type is declared in the file, in foo.h beside
foo.cpp, or in the header of a class whose methods the file defines (or of its bases); and a call
(x()->setText, parts.title()->setText, static_cast<QLabel*>(w), findChild<QLabel*>()) of a function
that every declaration in the sources has return a label. A getter's label ({ return title_; }) is
plain when its class's sources make the member plain.

Text counts as literal when it is built only from string and number literals, lookups of the text
table (a call with a key literal such as tr(ctx, "a.b", "fallback"), whose other arguments are
literal too), .arg() of literal text or numbers, and pieces escaped with toHtmlEscaped() (rich text
that carries outside text escapes each piece). Anything else (a variable, a field of an answer, a
formatter's result) is outside text.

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
        self.label_classes: set[str] = {"QLabel"}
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
            self._made_plain[header] = FileFacts(code, self).plain - {"this"}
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
                    if any(b in self.label_classes for b in bases):
                        self.label_classes.add(tokens[k + 1].text)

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
    """Labels declared in one file (with its header) and those made plain there."""

    def __init__(self, tokens: list[Token], names: Names, path: str = "") -> None:
        self.scopes = Scopes(tokens, path)
        self.labels: set[str] = set()
        self.plain: set[str] = set()
        self.strings: set[str] = set()
        self.numbers: set[str] = set()
        self.pointers: set[str] = set()
        self.boxes: set[str] = set()
        self.lookups = names.lookups
        n = len(tokens)
        for k, t in enumerate(tokens):
            if t.kind != "id":
                continue
            nxt = tokens[k + 1] if k + 1 < n else None
            if t.text in names.label_classes:
                # LabelType* name / LabelType& name / LabelType name / QPointer<LabelType> name
                j = k + 1
                while j < n and tokens[j].text in ("*", "&", ">", "const"):
                    j += 1
                if j < n and tokens[j].kind == "id" and j + 1 < n and tokens[j + 1].text in (";", "=", ",", ")", "{", "("):
                    self.labels.add(tokens[j].text)
                    if t.text in names.plain_classes:
                        self.plain.add(tokens[j].text)
            if t.text == "new" and nxt is not None and nxt.kind == "id" and nxt.text in names.label_classes:
                target = assigned_name(tokens, k)
                if target:
                    self.labels.add(target)
                    if nxt.text in names.plain_classes:
                        self.plain.add(target)
            if t.text in names.factories and nxt is not None and nxt.text == "(":
                start = k
                while start >= 2 and tokens[start - 1].text == "::" and tokens[start - 2].kind == "id":
                    start -= 2
                if start > 0:
                    target = assigned_name(tokens, start)
                    if target:
                        self.labels.add(target)
                        if names.factory_plain(self.scopes, k):
                            self.plain.add(target)
            if t.text == "setTextFormat" and nxt is not None and nxt.text == "(":
                close = matching_close(tokens, k + 1)
                if any(x.text == "PlainText" for x in tokens[k + 1:close]):
                    receiver = receiver_name(tokens, k) or called_receiver(tokens, k)
                    self.plain.add(receiver or "this")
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
                    name = last_identifier(tokens, *args[0])
                    if name:
                        self.plain.add(name)
            if t.text == "QString" and nxt is not None and nxt.text in ("&", "*") and k + 2 < n and tokens[k + 2].kind == "id":
                self.strings.add(tokens[k + 2].text)
            elif t.text == "QString" and nxt is not None and nxt.kind == "id":
                self.strings.add(nxt.text)
            if nxt is not None and nxt.text == "*" and k + 2 < n and tokens[k + 2].kind == "id" and t.text != "QString":
                self.pointers.add(tokens[k + 2].text)
            if t.text in NUMERIC_TYPES and nxt is not None and nxt.kind == "id" and nxt.text not in NUMERIC_TYPES:
                self.numbers.add(nxt.text)


def assigned_name(tokens: list[Token], index: int) -> str | None:
    """The variable that the expression starting at index is assigned to (x = ..., auto* x = ...)."""
    k = index - 1
    if k < 0 or tokens[k].text != "=":
        return None
    k -= 1
    if k >= 0 and tokens[k].kind == "id":
        return tokens[k].text
    return None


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


def last_identifier(tokens: list[Token], start: int, end: int) -> str | None:
    for k in range(end - 1, start - 1, -1):
        if tokens[k].kind == "id":
            return tokens[k].text
    return None


class Safety:
    """Whether an expression is literal text (see the module's rule)."""

    def __init__(self, tokens: list[Token], facts: FileFacts) -> None:
        self.tokens = tokens
        self.facts = facts
        self.literal_names: set[str] = set()
        self._find_literal_names()

    def _find_literal_names(self) -> None:
        """Names that the file only ever gives literal text (const QString tip = tr(...);)."""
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
                assigned.setdefault(t[k].text, []).append((k + 2, end))
            elif nxt.text in ("(", "{") and t[k - 1].kind == "id" and t[k - 1].text in ("QString", "auto"):
                close = matching_close(t, k + 1)
                if close + 1 < len(t) and t[close + 1].text == ";":
                    assigned.setdefault(t[k].text, []).append((k + 2, close))
        # A name with no assignment in the file (a parameter, a member set elsewhere) is not literal.
        candidates = set(assigned)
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
        """Every operand of the expression is literal text."""
        t = self.tokens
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
                ok = (scoped or name in ("this", "nullptr", "true", "false") or name in self.facts.numbers
                      or name in self.literal_names)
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
                    elif member in MARKUP_FREE_CALLS:
                        ok = True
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
        if calls and calls[-1] in MARKUP_FREE_CALLS:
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
        if name in MARKUP_FREE_CALLS:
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
    safety = Safety(tokens, facts)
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
    for k, t in enumerate(tokens):
        if t.kind != "id" or k + 1 >= n or tokens[k + 1].text != "(":
            continue
        prev = tokens[k - 1] if k > 0 else None
        member = prev is not None and prev.text in (".", "->")
        args = None
        # new QLabel(text, ...)
        if prev is not None and prev.text == "new" and t.text in names.label_classes:
            args = split_arguments(tokens, k + 1)
            if not args or not text_argument(tokens, args, facts):
                continue
            s, e = args[0]
            if safety.safe(s, e):
                continue
            if t.text in names.plain_classes:
                continue
            target = assigned_name(tokens, k - 1)
            if target and target in facts.plain:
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
            if receiver is not None and receiver not in facts.labels:
                continue
            if receiver is not None and receiver in facts.plain:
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
            if not safety.safe(s, e):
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


def text_argument(tokens: list[Token], args: list[tuple[int, int]], facts: FileFacts) -> bool:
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
            return tok.text in facts.strings
        return False
    # parts.content, ui->frame: a widget when its last name is a pointer the file declares
    last = tokens[e - 1]
    if last.kind == "id" and all(x.kind == "id" or x.text in (".", "->", "::") for x in tokens[s:e]):
        return last.text in facts.strings or last.text not in facts.pointers
    return True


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
    # Classes built on classes built on QLabel: repeat until nothing new.
    while True:
        before = len(names.label_classes)
        for tokens in tokenized.values():
            names.scan_classes(tokens)
        if len(names.label_classes) == before:
            break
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
        print(f"{len(findings)} label(s), tooltip(s) or message box text(s) would read outside text as markup: "
              f"use plainLabel / setPlainText / setPlainToolTip (core/widgets/plain_text.h) or "
              f"setTextFormat(Qt::PlainText), or mark a right case with '// {MARKER} <reason>'.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
