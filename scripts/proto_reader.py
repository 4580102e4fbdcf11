#!/usr/bin/env python3
"""Reads the services, methods and messages of a tree of .proto files.

Enough of the language for what the protocol checks ask: packages, imports, messages (nested,
with `oneof`, `map<>`, `optional`, `repeated`, groups of options), enums and services with their
`rpc` lines, streaming flags included. Type names resolve as protoc resolves them: from the
innermost scope outwards, or from the root when they begin with a dot.
"""
import pathlib
import re
from typing import Dict, Iterator, List, NamedTuple, Optional, Tuple

# The exact names of the fields that carry a list's or a stream's continuation. A method with one
# of them in its request or response (at any depth) needs a row, even where the field turns out to
# mean something else there: the row says so, and a new method cannot slip past unread.
CONTINUATION_FIELDS = {
    "page_token", "next_page_token",  # a token the next request sends back
    "cursor", "next_cursor",  # a cursor, as text or as a message
    "after", "next",  # a position: the request's after, the answer's next
    "offset", "page_offset", "next_offset",  # where the next page starts
    "page", "page_number", "current_page",  # a page number
    "has_more",  # more follows: the next page is asked for by number or offset
    "after_sequence", "next_after_sequence",  # a sequence a replay or a reopen starts after
    "after_revision", "after_activity_sequence",  # the same for revisions and activities
    "sequence", "expected_sequence",  # an event's place in its stream, which a reopen resumes from
}
# A request field of a message type that the answer hands back under one of these names (or the
# request names it so) is a cursor whatever its own name: the next request sends it back.
_HANDED_BACK_RE = re.compile(r"^(?:next|after|before|resume|start_after|continue)(?:_\w+)?$")

TOKEN_RE = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|[A-Za-z_][\w.]*|\.[A-Za-z_][\w.]*|'
                      r'-?\d[\w.+-]*|\S')


class ProtoError(Exception):
    pass


class Field(NamedTuple):
    name: str
    type: str  # as written; resolved by Proto.resolve
    scope: str  # the full name of the message that declares it


class Message(NamedTuple):
    full_name: str
    file: str
    fields: List[Field]


class Method(NamedTuple):
    path: str  # "/package.Service/Method"
    name: str
    service: str  # full name of the service
    request: str  # resolved full names
    response: str
    client_streaming: bool
    server_streaming: bool
    file: str
    line: int

    @property
    def kind(self) -> str:
        if self.server_streaming:
            return "stream"
        if self.client_streaming:
            return "client-stream"
        return "unary"


def tokens(text: str) -> List[Tuple[str, int]]:
    """The tokens of a .proto text with their lines; comments dropped, strings kept whole."""
    out = []
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                raise ProtoError(f"line {line}: unterminated comment")
            line += text.count("\n", i, j)
            i = j + 2
        else:
            m = TOKEN_RE.match(text, i)
            out.append((m.group(0), line))
            i = m.end()
    return out


class _Parser:
    def __init__(self, text: str, file: str):
        self.toks = tokens(text)
        self.i = 0
        self.file = file
        self.package = ""
        self.imports: List[str] = []
        # "message" or "enum" for the full name of each type the file declares
        self.types: Dict[str, str] = {}
        self.messages: List[Message] = []
        self.methods: List[Tuple[str, str, str, str, bool, bool, int, str]] = []

    def peek(self, k: int = 0) -> str:
        return self.toks[self.i + k][0] if self.i + k < len(self.toks) else ""

    def line(self) -> int:
        return self.toks[min(self.i, len(self.toks) - 1)][1] if self.toks else 0

    def take(self, expected: Optional[str] = None) -> str:
        if self.i >= len(self.toks):
            raise ProtoError(f"{self.file}: unexpected end, expected {expected or 'more'}")
        tok = self.toks[self.i][0]
        if expected is not None and tok != expected:
            raise ProtoError(f"{self.file}:{self.line()}: expected '{expected}', found '{tok}'")
        self.i += 1
        return tok

    def skip_statement(self):
        """Up to and including the `;` or the balanced `{…}` that ends the statement."""
        depth = 0
        while self.i < len(self.toks):
            tok = self.take()
            if tok == "{":
                depth += 1
            elif tok == "}":
                depth -= 1
                if depth <= 0:
                    return
            elif tok == ";" and depth == 0:
                return
        raise ProtoError(f"{self.file}: unexpected end of a statement")

    def skip_brackets(self):
        if self.peek() == "[":
            depth = 0
            while True:
                tok = self.take()
                depth += tok == "["
                depth -= tok == "]"
                if depth == 0:
                    return

    def parse(self):
        while self.i < len(self.toks):
            tok = self.peek()
            if tok == "package":
                self.take()
                self.package = self.take()
                self.take(";")
            elif tok == "import":
                self.take()
                if self.peek() in ("public", "weak"):
                    self.take()
                self.imports.append(self.take().strip("\"'"))
                self.take(";")
            elif tok == "message":
                self.take()
                self.message(self.package)
            elif tok == "enum":
                self.take()
                self.enum(self.package)
            elif tok == "service":
                self.take()
                self.service()
            elif tok == ";":
                self.take()
            else:  # syntax, option, extend
                self.skip_statement()

    def _full(self, scope: str, name: str) -> str:
        return f"{scope}.{name}" if scope else name

    def enum(self, scope: str):
        name = self.take()
        self.types[self._full(scope, name)] = "enum"
        self.take("{")
        depth = 1
        while depth:
            tok = self.take()
            depth += tok == "{"
            depth -= tok == "}"

    def message(self, scope: str):
        name = self.take()
        full = self._full(scope, name)
        self.types[full] = "message"
        fields: List[Field] = []
        self.take("{")
        self.body(full, fields, closing="}")
        self.messages.append(Message(full, self.file, fields))

    def body(self, full: str, fields: List[Field], closing: str):
        while self.peek() != closing:
            tok = self.peek()
            if tok == "message":
                self.take()
                self.message(full)
            elif tok == "enum":
                self.take()
                self.enum(full)
            elif tok == "oneof":
                self.take()
                self.take()
                self.take("{")
                self.body(full, fields, closing="}")
            elif tok in ("option", "reserved", "extensions", "extend"):
                self.skip_statement()
            elif tok == ";":
                self.take()
            elif tok == "map":
                self.take()
                self.take("<")
                self.take()
                self.take(",")
                value = self.take()
                self.take(">")
                fields.append(Field(self.take(), value, full))
                self.field_tail()
            else:
                if tok in ("optional", "repeated", "required"):
                    self.take()
                ftype = self.take()
                if ftype == "group":
                    raise ProtoError(f"{self.file}:{self.line()}: groups are not read")
                fields.append(Field(self.take(), ftype, full))
                self.field_tail()
        self.take(closing)

    def field_tail(self):
        self.take("=")
        self.take()
        self.skip_brackets()
        self.take(";")

    def service(self):
        name = self.take()
        full = self._full(self.package, name)
        self.take("{")
        while self.peek() != "}":
            tok = self.peek()
            if tok == "rpc":
                line = self.line()
                self.take()
                method = self.take()
                self.take("(")
                cstream = self.peek() == "stream" and self.peek(1) != ")"
                if cstream:
                    self.take()
                req = self.take()
                self.take(")")
                self.take("returns")
                self.take("(")
                sstream = self.peek() == "stream" and self.peek(1) != ")"
                if sstream:
                    self.take()
                resp = self.take()
                self.take(")")
                if self.peek() == "{":
                    self.skip_statement()
                else:
                    self.take(";")
                self.methods.append((full, method, req, resp, cstream, sstream, line, self.package))
            else:
                self.skip_statement()
        self.take("}")


class Proto:
    """Every file under a root, with type names resolved across packages and imports."""

    def __init__(self, root: pathlib.Path):
        self.root = root
        self.types: Dict[str, str] = {}
        self.messages: Dict[str, Message] = {}
        self.methods: Dict[str, Method] = {}
        parsed = []
        for path in sorted(root.rglob("*.proto")):
            rel = path.relative_to(root).as_posix()
            p = _Parser(path.read_text(encoding="utf-8"), rel)
            p.parse()
            parsed.append(p)
            for full, kind in p.types.items():
                if full in self.types:
                    raise ProtoError(f"{rel}: {full} is declared twice")
                self.types[full] = kind
        for p in parsed:
            for message in p.messages:
                self.messages[message.full_name] = message
        for p in parsed:
            for service, name, req, resp, cs, ss, line, package in p.methods:
                path = f"/{service}/{name}"
                self.methods[path] = Method(path, name, service, self.resolve(req, package, p.file),
                                            self.resolve(resp, package, p.file), cs, ss, p.file, line)

    def resolve(self, name: str, scope: str, where: str = "") -> str:
        """The full name a type written as `name` in `scope` stands for; its own text when outside the tree."""
        if name.startswith("."):
            return name[1:]
        parts = scope.split(".") if scope else []
        first = name.split(".")[0]
        while True:
            prefix = ".".join(parts)
            candidate = f"{prefix}.{first}" if prefix else first
            if candidate in self.types:
                return f"{prefix}.{name}" if prefix else name
            if not parts:
                break
            parts.pop()
        return name  # a well-known type (google.protobuf.*) or a scalar

    def field_type(self, field: Field) -> str:
        return self.resolve(field.type, field.scope)

    def fields(self, message: str, depth: int = 0) -> Iterator[Tuple[str, Field]]:
        """(dotted path, field) of every field of a message; `depth` levels of message fields below it too."""
        seen = set()

        def walk(name: str, prefix: str, level: int):
            if name in seen or name not in self.messages:
                return
            seen.add(name)
            for f in self.messages[name].fields:
                yield prefix + f.name, f
                if level < depth:
                    yield from walk(self.field_type(f), prefix + f.name + ".", level + 1)
            seen.discard(name)

        yield from walk(message, "", 0)


def continuations(proto: "Proto", method: "Method") -> List[str]:
    """The continuation fields of a method, as "request.a.b" / "response.c": by their names, or a
    message the answer hands back that the request sends (an `after` the answer calls `next`)."""
    sides = {side: list(proto.fields(msg, depth=64)) for side, msg in (("request", method.request),
                                                                          ("response", method.response))}
    found = [f"{side}.{p}" for side, fields in sides.items() for p, f in fields if f.name in CONTINUATION_FIELDS]
    sent = {}
    for p, f in sides["request"]:
        t = proto.field_type(f)
        if t in proto.messages:
            sent.setdefault(t, []).append((p, f))
    for p, f in sides["response"]:
        for q, g in sent.get(proto.field_type(f), []):
            if f.name != g.name and (_HANDED_BACK_RE.match(f.name) or _HANDED_BACK_RE.match(g.name)):
                for path in (f"request.{q}", f"response.{p}"):
                    if path not in found:
                        found.append(path)
    return found
