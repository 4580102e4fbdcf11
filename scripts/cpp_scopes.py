"""Where a C++ name lives: the namespaces and classes around each token of a file, the file's
namespace aliases and using-declarations, and the lookup of a call's qualified name against a set
of known names, the way C++ looks a name up from the inside out.

A qualified name is a "::"-joined string ("core::widgets::settings_parts::textLabel"). Members of
an anonymous namespace get a component of their own file ("@anon:<file>"), so that one file's
local helper never answers for another file's call.

The variables a file declares: a local (a function's or lambda's parameter, a variable of a body
or of an if/for/while/catch head) is seen from its name to the end of its block; one of a class or
namespace (a member, a global) by its name in the whole file. key() names the declaration a use
refers to, so that two locals of one name in two functions are two variables.
"""

from __future__ import annotations

from dataclasses import dataclass

from check_visible_texts import Token

SCOPE_OPENERS = {";", "{", "}"}

BUILTIN_TYPES = {
    "auto", "void", "bool", "char", "int", "long", "short", "unsigned", "signed", "float", "double", "wchar_t",
    "char8_t", "char16_t", "char32_t", "size_t", "qsizetype", "qint64", "qint32", "qint16", "qint8", "quint64",
    "quint32", "quint16", "quint8", "qreal", "uchar", "ushort", "uint", "ulong", "int64_t", "uint64_t", "int32_t",
    "uint32_t", "int16_t", "uint16_t", "int8_t", "uint8_t", "ptrdiff_t", "intptr_t", "uintptr_t",
}
KEYWORDS = {
    "return", "new", "delete", "case", "default", "goto", "throw", "else", "do", "co_return", "co_await", "co_yield",
    "sizeof", "alignof", "decltype", "typename", "template", "using", "namespace", "class", "struct", "enum", "union",
    "public", "private", "protected", "operator", "const", "constexpr", "consteval", "static", "inline", "virtual",
    "explicit", "friend", "extern", "mutable", "volatile", "override", "final", "noexcept", "if", "for", "while",
    "switch", "catch", "try", "break", "continue", "this", "nullptr", "true", "false", "emit", "Q_EMIT", "and",
    "or", "not", "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast", "qobject_cast", "typedef",
}
# Templates whose variable stands for the object they point to (QPointer<QLabel> label is a label).
POINTER_TEMPLATES = {"QPointer", "unique_ptr", "shared_ptr", "weak_ptr", "QScopedPointer", "QSharedPointer"}
# What may follow a declared name.
DECLARATION_ENDS = {";", "=", ",", ")", "{", "(", ":", "["}
SPECIFIERS = {"const", "override", "noexcept", "mutable", "final", "volatile", "constexpr"}


@dataclass
class Declaration:
    name: str
    at: int          # the name's token
    end: int         # the last token that sees it; -1 for a member or global (seen in the whole file)
    type: str        # the type's last name ("QLabel", "auto"); a pointer template's argument
    pointer: bool    # declared with "*"
    parameter: bool = False  # a function's or lambda's parameter: whatever its callers pass

    @property
    def key(self) -> str:
        return self.name if self.end < 0 else f"{self.name}@{self.at}"


def anonymous(tag: str) -> str:
    return "@anon:" + tag


class Scopes:
    def __init__(self, tokens: list[Token], tag: str = "") -> None:
        self.tokens = tokens
        self.tag = tag
        # The scope path around each token.
        self.at: list[tuple[str, ...]] = []
        self.aliases: dict[str, tuple[str, ...]] = {}
        self.directives: list[tuple[str, ...]] = []
        self.declared: dict[str, tuple[str, ...]] = {}
        # Each bracket's match, the innermost bracket around each token, and whether a brace opens
        # a body (of a function, a lambda or a statement) rather than a class or namespace.
        self.close: dict[int, int] = {}
        self.inner: list[int] = []
        self.body: set[int] = set()
        self._locals: dict[str, list[Declaration]] | None = None
        self._members: dict[str, list[Declaration]] = {}
        stack: list[tuple[str, ...]] = []
        brackets: list[int] = []
        path: tuple[str, ...] = ()
        for k, t in enumerate(tokens):
            if t.kind == "op" and t.text in "([{":
                self.inner.append(brackets[-1] if brackets else -1)
                brackets.append(k)
            elif t.kind == "op" and t.text in ")]}" and brackets:
                self.close[brackets.pop()] = k
                self.inner.append(brackets[-1] if brackets else -1)
            else:
                self.inner.append(brackets[-1] if brackets else -1)
            if t.text == "{" and t.kind == "op":
                names = self._opened(k)
                if not names:
                    self.body.add(k)
                stack.append(names)
                path = path + names
            elif t.text == "}" and t.kind == "op" and stack:
                names = stack.pop()
                path = path[:len(path) - len(names)]
            self.at.append(path)
            if t.kind == "id" and t.text in ("namespace", "using"):
                self._declaration(k)

    def _opened(self, brace: int) -> tuple[str, ...]:
        """The names a brace opens: a namespace's, a class's, or none (a body, an initialiser)."""
        t = self.tokens
        start = brace
        while start > 0 and t[start - 1].text not in SCOPE_OPENERS and brace - start < 40:
            start -= 1
        head = t[start:brace]
        texts = [x.text for x in head]
        if "namespace" in texts:
            names = tuple(x.text for x in head[texts.index("namespace") + 1:] if x.kind == "id")
            return names or (anonymous(self.tag),)
        if "(" in texts or "=" in texts:
            return ()
        depth, name = 0, ()
        for i, x in enumerate(head):
            depth += {"<": 1, ">": -1}.get(x.text, 0)
            if depth == 0 and x.text in ("class", "struct", "union") and (i == 0 or head[i - 1].text != "enum"):
                if i + 1 < len(head) and head[i + 1].kind == "id":
                    name = (head[i + 1].text,)  # template <class T> class Name: the last one
        return name

    def _declaration(self, k: int) -> None:
        """namespace a = b::c;  using namespace b::c;  using b::c::name;"""
        t = self.tokens
        n = len(t)
        end = k + 1
        while end < n and t[end].text not in (";", "{", "}"):
            end += 1
        if end >= n or t[end].text != ";":
            return
        body = t[k + 1:end]
        if t[k].text == "namespace":
            if len(body) >= 3 and body[0].kind == "id" and body[1].text == "=":
                self.aliases[body[0].text] = tuple(x.text for x in body[2:] if x.kind == "id")
            return
        if body and body[0].text == "namespace":
            self.directives.append(tuple(x.text for x in body[1:] if x.kind == "id"))
        elif body and all(x.kind == "id" or x.text == "::" for x in body) and "::" in [x.text for x in body]:
            parts = tuple(x.text for x in body if x.kind == "id")
            self.declared[parts[-1]] = parts

    def qualifiers(self, k: int) -> tuple[tuple[str, ...], bool]:
        """The names written before the name at k (a::b::name gives (a, b)) and whether the call
        starts at the global scope (::a::name)."""
        t = self.tokens
        names: list[str] = []
        j = k
        while j >= 2 and t[j - 1].text == "::" and t[j - 2].kind == "id":
            names.insert(0, t[j - 2].text)
            j -= 2
        rooted = j >= 1 and t[j - 1].text == "::"
        return tuple(names), rooted

    def resolve(self, k: int, known) -> str | None:
        """The qualified name in known that the name at k calls, or None when none is found."""
        name = self.tokens[k].text
        written, rooted = self.qualifiers(k)
        if written and written[0] in self.aliases:
            written = self.aliases[written[0]] + written[1:]
        if rooted:
            key = "::".join(written + (name,))
            return key if key in known else None
        path = self.at[k] if k < len(self.at) else ()
        local = anonymous(self.tag)
        for depth in range(len(path), -1, -1):
            prefix = path[:depth]
            for scope in (prefix, prefix + (local,)):
                key = "::".join(scope + written + (name,))
                if key in known:
                    return key
        if not written and name in self.declared:
            key = "::".join(self.declared[name])
            if key in known:
                return key
        for target in self.directives:
            target = self.aliases.get(target[0], target[:1]) + target[1:] if target else target
            key = "::".join(target + written + (name,))
            if key in known:
                return key
        return None

    def qualified(self, k: int, end: int) -> str:
        """The qualified name of a definition whose (maybe qualified) name runs from k to end."""
        written = tuple(x.text for x in self.tokens[k:end + 1] if x.kind == "id")
        return "::".join(self.at[k] + written)

    # The variables.

    def declaration(self, name: str, k: int) -> Declaration | None:
        """The local declaration of name that the token at k sees (the innermost), if any."""
        if self._locals is None:
            self._scan_declarations()
        best = None
        for d in self._locals.get(name, ()):
            if d.at <= k <= d.end and (best is None or d.at > best.at):
                best = d
        return best

    def key(self, name: str, k: int) -> str:
        """Which variable name at k is: its local declaration's key, else the name itself (a member
        or global, one for the whole file)."""
        d = self.declaration(name, k)
        return d.key if d is not None else name

    def declarations(self) -> list[Declaration]:
        if self._locals is None:
            self._scan_declarations()
        return [d for ds in self._locals.values() for d in ds] + [d for ds in self._members.values() for d in ds]

    def _scan_declarations(self) -> None:
        self._locals = {}
        t = self.tokens
        n = len(t)
        for k, tok in enumerate(t):
            if (tok.kind != "id" or tok.text in KEYWORDS or tok.text in BUILTIN_TYPES or k + 1 >= n
                    or t[k + 1].text not in DECLARATION_ENDS or k == 0):
                continue
            typed = self._declared_type(k)
            if typed is None:
                continue
            kind, pointer = typed
            if kind == "auto":
                kind = self._initialised_type(k) or kind
            end = self._visible_end(k)
            if end is None:
                continue
            open_at = self.inner[k]
            parameter = (open_at > 0 and t[open_at].text == "("
                         and t[open_at - 1].text not in ("if", "for", "while", "switch", "catch"))
            d = Declaration(tok.text, k, end, kind, pointer, parameter)
            (self._locals if end >= 0 else self._members).setdefault(tok.text, []).append(d)

    def _declared_type(self, k: int) -> tuple[str, bool] | None:
        """The type of the declaration whose name is at k, and whether it is a pointer; None when
        the name at k is not declared there."""
        t = self.tokens
        j = k - 1
        while j >= 0 and t[j].text == "const":
            j -= 1
        pointer = False
        while j >= 0 and t[j].kind == "op" and t[j].text in ("*", "&"):
            pointer = pointer or t[j].text == "*"
            j -= 1
        while j >= 0 and t[j].text == "const":
            j -= 1
        if j < 0:
            return None
        if t[j].text == ">":
            depth, m = 0, j
            while m >= 0:
                depth += {">": 1, "<": -1}.get(t[m].text, 0)
                if depth == 0 or t[m].text in (";", "{", "}"):
                    break
                m -= 1
            if m < 1 or t[m].text != "<" or not self._type_name(m - 1):
                return None
            template = t[m - 1].text
            if template in POINTER_TEMPLATES:
                inside = [x.text for x in t[m + 1:j] if x.kind == "id" and x.text != "const"]
                return (inside[-1], True) if inside else None
            return template, pointer
        if t[j].kind != "id" or not self._type_name(j):
            return None
        if j > 0 and t[j - 1].text in (".", "->"):
            return None
        return t[j].text, pointer

    def _initialised_type(self, k: int) -> str | None:
        """The type an auto variable at k is made with: = new T(...), = std::make_unique<T>(...)."""
        t = self.tokens
        if k + 3 < len(t) and t[k + 1].text == "=":
            if t[k + 2].text == "new" and t[k + 3].kind == "id":
                j = k + 3
                while j + 2 < len(t) and t[j + 1].text == "::" and t[j + 2].kind == "id":
                    j += 2
                return t[j].text
            j = k + 2
            while j + 2 < len(t) and t[j + 1].text == "::":
                j += 2
            if t[j].text in ("make_unique", "make_shared") and j + 2 < len(t) and t[j + 1].text == "<":
                m = j + 2
                while m < len(t) and t[m].text != ">":
                    m += 1
                names = [x.text for x in t[j + 2:m] if x.kind == "id"]
                return names[-1] if names else None
        return None

    def _type_name(self, j: int) -> bool:
        """Whether the name at j can be a type: a built-in one, a capitalised one (the house style
        names types so, variables not), or a qualified one (std::string)."""
        t = self.tokens[j]
        if t.kind != "id" or (t.text in KEYWORDS and t.text not in BUILTIN_TYPES):
            return False
        return t.text in BUILTIN_TYPES or t.text[0].isupper() or (j > 0 and self.tokens[j - 1].text == "::")

    def _visible_end(self, k: int) -> int | None:
        """The last token that sees a declaration at k; -1 for a member or global; None for none
        (a lambda's capture)."""
        open_at = self.inner[k]
        if open_at < 0:
            return -1
        bracket = self.tokens[open_at].text
        if bracket == "{":
            return self.close.get(open_at, len(self.tokens) - 1) if open_at in self.body else -1
        if bracket != "(":
            return None
        # A parameter or a head's variable: seen in the body after the parentheses, or to the end of
        # the one statement after them.
        close = self.close.get(open_at, len(self.tokens) - 1)
        body = self._body_after(close)
        if body is not None:
            return self.close.get(body, len(self.tokens) - 1)
        t = self.tokens
        j, depth = close + 1, 0
        while j < len(t):
            if t[j].text in "([{":
                depth += 1
            elif t[j].text in ")]}":
                depth -= 1
                if depth < 0:
                    return j
            elif t[j].text == ";" and depth == 0:
                return j
            j += 1
        return len(t) - 1

    def _body_after(self, close: int) -> int | None:
        """The brace of the body that follows a parameter list closing at close (past specifiers,
        a trailing return type and a constructor's initialisers), if any."""
        t = self.tokens
        j, arrow = close + 1, False
        while j < len(t) and j < close + 400:
            text = t[j].text
            if text == "{":
                prev = t[j - 1]
                if prev.kind == "id" and prev.text not in SPECIFIERS and not arrow:
                    j = self.close.get(j, len(t)) + 1  # a member's initialiser: a_{x}
                    continue
                return j
            if text == "(":
                j = self.close.get(j, len(t)) + 1
                continue
            if text == "->":
                arrow = True
            elif text in (";", ")", "]", "}", "=") or (text == "," and not self._in_initialisers(close, j)):
                return None
            j += 1
        return None

    def _in_initialisers(self, close: int, j: int) -> bool:
        """Whether a comma at j, after a parameter list closing at close, separates a constructor's
        initialisers (": a_(x), b_(y)")."""
        return any(self.tokens[m].text == ":" for m in range(close + 1, j))
