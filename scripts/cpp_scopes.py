"""Where a C++ name lives: the namespaces and classes around each token of a file, the file's
namespace aliases and using-declarations, and the lookup of a call's qualified name against a set
of known names, the way C++ looks a name up from the inside out.

A qualified name is a "::"-joined string ("core::widgets::settings_parts::textLabel"). Members of
an anonymous namespace get a component of their own file ("@anon:<file>"), so that one file's
local helper never answers for another file's call.
"""

from __future__ import annotations

from check_visible_texts import Token

SCOPE_OPENERS = {";", "{", "}"}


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
        stack: list[tuple[str, ...]] = []
        path: tuple[str, ...] = ()
        for k, t in enumerate(tokens):
            if t.text == "{" and t.kind == "op":
                names = self._opened(k)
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
