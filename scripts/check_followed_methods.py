#!/usr/bin/env python3
"""Fails when a streaming or paged method of proto/ has no row in the client's table of followed methods.

A node agent that repeats, skips, ends at once or never ends must not be able to drive App. A stream
of the node agent opens only with the key its watch base (core::connection::WatchReopener) hands
out, which the compiler holds to, and the base reopens it through the one reconnect policy and
brings back every end on the node agent's return and a sign-in; every list whose continuation App
follows goes through the one pager (core/paging/pager.h). What is left to say is the table
(protocol/followed_methods.tsv): one row per method that needs one, read from the .proto files
(every server-, client- or bidi-streaming method, and every method whose request or response, at
any depth of its message fields, has a continuation field), saying how App follows it, which code
calls it and the test that drives that code with a hostile fake.

The callers are found in the code, not taken from the table: the functions that name the method's
descriptor (a constant bound to its path), its path or its generated stub's call, and, where such a
function is named after the method and only hands the call on, the functions that call it by that
name in its place.

A caller is also a function that takes the address of such a function (`&Gateway::watchPeers`, to
call it later), and a path may be written in pieces (two literals, or a constant and a literal,
that make it together). Where a stream's key comes from is read up the callers: from each function
that opens the method, through every caller that is handed the key (takes a StreamKey), to the
functions where the key is had; each of them, and each function on the way, is read.

Fails when: a method lacks a row; a row names a method not in proto/ or one that needs no row; a
caller is not listed, or a listed function is not one; a `policy` row's stream is opened, anywhere
on the way from its descriptor to where its key is had, as an operation's one call
(WatchReopener::openOnce, which nothing opens again) or a `once` row's with a watch base's key; a
`pager` row's caller does not use the pager; a `none` row's method is called; a named test is not a
TEST/TEST_F/TEST_P of a *_test.cpp registered with CTest; product code outside core/connection
uses gRPC's own channels, stubs, contexts or reactors (grpc::GenericStub, grpc::CreateChannel,
ClientReadReactor, a generated stub, the C core), reads the connector's channel target, or opens a
stream with a test's key: those reach every stream past the watch base. `TODO-lead` in `client` or `test` passes only with
--allow-todo (rows another change is moving).
"""
import argparse
import pathlib
import re
import sys
from typing import Dict, Iterator, List, NamedTuple, Optional, Set, Tuple

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import proto_reader  # noqa: E402
from check_dialog_keys import code_only, functions  # noqa: E402

CONTINUATION_FIELDS = proto_reader.CONTINUATION_FIELDS
KINDS = {"stream", "client-stream", "list"}
FOLLOWS = {"policy", "once", "pager", "one-page", "none"}
COLUMNS = ["method", "kind", "follows", "client", "test", "note"]
TODO = "TODO-lead"
SOURCES = {".h", ".hpp", ".cpp", ".cc"}
# A watch base of its own: a WatchReopener and the helpers built on it.
BASE_RE = re.compile(r"\bWatchReopener\b(?!\s*::\s*openOnce)|\b(?:followOutages|followedCall)\b")
# An operation's one stream: its key, or the helpers that open with it.
OPERATION_RE = re.compile(r"\bopenOnce\s*\(|\b(?:operationStreamOf|operationCallStream|operationStream)\s*(?:<[^>]*>)?\s*\(")
PAGER_RE = re.compile(r"\b(?:walkPages|PageCursor|SequenceCursor|BasicPageCursor|tryAdvance)\b")
TEST_RE = re.compile(r"^\s*(?:TEST|TEST_F|TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
LITERAL_RE = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
WORD_RE = re.compile(r"[A-Za-z_]\w*")
DEFAULT_TABLE = "protocol/followed_methods.tsv"
# Where gRPC's own channels, stubs and reactors may be used: the stubs and the watch base.
CONNECTION_DIR = "core/connection/"
# What of gRPC code elsewhere may name: a call's status and the bytes of a message.
GRPC_ALLOWED = {"Status", "StatusCode", "ByteBuffer", "Slice", "string_ref"}
GRPC_HEADERS_ALLOWED = {"grpcpp/support/status.h", "grpcpp/support/status_code_enum.h",
                        "grpcpp/support/byte_buffer.h", "grpcpp/support/slice.h"}
GRPC_NAME_RE = re.compile(r"(?<![\w.])grpc\s*::\s*([A-Za-z_]\w*)")
# Without their namespace (after a using-directive, an alias or a using-declaration elsewhere).
GRPC_TYPES_RE = re.compile(
    r"\b(GenericStub|TemplatedGenericStub|GenericClientAsyncReaderWriter|CreateChannel|CreateCustomChannel|"
    r"InsecureChannelCredentials|SslCredentials|ChannelArguments|ChannelInterface|ClientContext|CompletionQueue|"
    r"ClientReadReactor|ClientWriteReactor|ClientBidiReactor|ClientUnaryReactor|ClientReader|ClientWriter|"
    r"ClientReaderWriter|ClientAsyncReader|ClientAsyncWriter|ClientAsyncReaderWriter|ClientAsyncResponseReader|"
    r"ClientCallbackReader|ClientCallbackWriter|ClientCallbackReaderWriter|NewStub)\b")
GRPC_ALIAS_RE = re.compile(r"\bnamespace\s+\w+\s*=\s*(?:::)?\s*grpc\b|\busing\s+namespace\s+(?:::)?\s*grpc\b")
GRPC_C_RE = re.compile(r"(?<![\w.>])(grpc_[a-z_]+)\s*\(")
INCLUDE_ANY_RE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.M)
CHANNEL_TARGET_RE = re.compile(r"\b(channelTarget|NodeAgentChannel)\b")
# A test's own way to a stream's key (core/connection/stream_key_test_support.h): none in product code.
TEST_KEY_RE = re.compile(r"\b(openedForATest)\b")
STREAM_KEY_RE = re.compile(r"\bStreamKey\b")
# How many callers up a stream's key is followed to where it is had.
KEY_DEPTH = 6


class Row(NamedTuple):
    line: int
    method: str
    kind: str
    follows: str
    client: str
    test: str
    note: str


class Failure(NamedTuple):
    method: str
    problem: str
    hint: str

    def __str__(self):
        return f"{self.method}: {self.problem}\n    fix: {self.hint}"


def needed(proto: proto_reader.Proto) -> Dict[str, Tuple[str, List[str]]]:
    """The methods that need a row: their kind and the continuation fields that make them one."""
    out = {}
    for path, m in sorted(proto.methods.items()):
        fields = proto_reader.continuations(proto, m)
        if m.server_streaming:
            out[path] = ("stream", fields)
        elif m.client_streaming:
            out[path] = ("client-stream", fields)
        elif fields:
            out[path] = ("list", fields)
    return out


def read_rows(path: pathlib.Path, columns: List[str], row) -> Tuple[list, List[Failure]]:
    """A tab-separated table with its header line: the rows (line number first), and what is malformed."""
    rows, failures = [], []
    header = None
    for n, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        cells = raw.split("\t")
        if header is None:
            header = cells
            if header != columns:
                failures.append(Failure(f"{path.name}:{n}", "the header is not the table's columns",
                                        "\t".join(columns)))
                return rows, failures
            continue
        if len(cells) != len(columns):
            failures.append(Failure(f"{path.name}:{n}", f"{len(cells)} cells where the header has {len(columns)}",
                                    "separate the cells with one tab each; leave empty ones empty"))
            continue
        rows.append(row(n, *[c.strip() for c in cells]))
    if header is None:
        failures.append(Failure(path.name, "no header line", "\t".join(columns)))
    return rows, failures


def read_table(path: pathlib.Path) -> Tuple[List[Row], List[Failure]]:
    return read_rows(path, COLUMNS, Row)


class Client:
    """The client's sources, and the product files that name each method."""

    def __init__(self, root: pathlib.Path):
        self.root = root
        self.files: Dict[str, str] = {}
        for p in sorted(root.rglob("*")):
            if p.suffix in SOURCES and p.is_file():
                self.files[p.relative_to(root).as_posix()] = p.read_text(encoding="utf-8", errors="replace")

    @staticmethod
    def product(rel: str) -> bool:
        """Client code proper: no test, test support, fake or compile check."""
        parts = rel.split("/")
        return "testing" not in parts[:-1] and "compile_checks" not in parts[:-1] and "_test" not in parts[-1]

    def callers(self, methods: Dict[str, proto_reader.Method]) -> Dict[str, List[str]]:
        """The product files that name each method anywhere: its path whole, or a prefix of it with the
        rest as words (what a 'none' row must not have)."""
        out: Dict[str, List[str]] = {path: [] for path in methods}
        for rel, text in self.files.items():
            if not self.product(rel):
                continue
            named = self.named(code_only_keep_strings(text), methods)
            for path in named:
                out[path].append(rel)
        return out

    @staticmethod
    def named(text: str, methods: Dict[str, proto_reader.Method]) -> Set[str]:
        literals = [m.group(1) for m in LITERAL_RE.finditer(text)]
        paths = [s for s in literals if s.startswith("/") and len(s) > 1]
        if not paths:
            return set()
        words = set(WORD_RE.findall(text))
        found = set()
        for path, m in methods.items():
            for s in paths:
                if s == path:
                    found.add(path)
                    break
                # A prefix ending at a '.' or '/' of the path: the method's table of a macro or a
                # constant, whose other pieces (service, method) the file writes as words.
                if path.startswith(s) and s[-1] in "./":
                    rest = WORD_RE.findall(path[len(s):])
                    if rest and all(w in words for w in rest):
                        found.add(path)
                        break
        return found


DEFINE_RE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)(\(([^)]*)\))?[ \t]*((?:\\\n|[^\n])*)", re.M)
INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
STRINGS_RE = re.compile(r'"(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*')
# A constant bound to a method's path: `kWatch{"/pkg.Service/Watch"}`, `kWatch = "..."`, `kWatch("...")`,
# or to a service's prefix, to which the method's name is joined at run time:
# `constexpr char kPrefix[] = "/pkg.Service/";` ... `std::string(kPrefix) + method` with `call("Watch")`.
BOUND_RE = re.compile(r'\b([A-Za-z_]\w*)\s*(?:\[\s*\])?\s*(?:\{|\(|=)\s*(?:QStringLiteral\s*\(\s*)?("(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*)')
# A constant bound to another that names a method's path: `constexpr UnaryMethod<A, B> kSubmit{kSubmitPath};`.
ALIAS_RE = re.compile(r"\b(?:constexpr|const)\b[^;{}()]*?\b(k[A-Z]\w*)\s*(?:\{|\(|=)\s*(k[A-Z]\w*)\s*[})]?\s*;")
CLASS_RE = re.compile(r"\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::([^{;]*))?\{")
# A call the file's own function answers: unqualified, or through the object itself.
OWN_CALL = r"(?:(?<![\w.>:])|(?:\bthis|\bself|\bthat|\bstrong|\bme)\s*(?:->|\.)\s*|::\s*)"
# A member function handed on as a handler or a step: &Watcher::openWatch.
MEMBER_RE = re.compile(r"&\s*(?:[A-Za-z_]\w*::)+([A-Za-z_]\w*)\b(?!\s*\()")
# Only names few files write are followed on: a common one (start, load) leads anywhere.
RARE_NAME_FILES = 12


def _macro_bodies(text: str) -> Dict[str, Tuple[Optional[List[str]], str]]:
    out = {}
    for m in DEFINE_RE.finditer(text):
        params = [p.strip() for p in m.group(3).split(",")] if m.group(2) else None
        out[m.group(1)] = (params, m.group(4).replace("\\\n", " ").strip())
    return out


def _expand(text: str, macros: Dict[str, Tuple[Optional[List[str]], str]]) -> str:
    """The file's macros expanded (two levels: a table's macro and the prefix it uses), # and ## included."""
    useful = {k: v for k, v in macros.items() if v[1]}
    text = DEFINE_RE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    if not useful:
        return text

    def one(m):
        name = m.group(1)
        params, body = useful[name]
        if params is None:
            return " " + body + " "
        args = m.group(2)
        if args is None:
            return m.group(0)
        values = [a.strip() for a in re.split(r",(?![^()]*\))", args.strip()[1:-1])]
        mapping = dict(zip(params, values))
        body = re.sub(r"\s*##\s*", "\x00", body)
        body = re.sub(r"#\s*(\w+)", lambda b: f'"{mapping[b.group(1)]}"' if b.group(1) in mapping else b.group(0), body)
        body = re.sub(r"\b\w+\b", lambda b: mapping.get(b.group(0), b.group(0)), body)
        return " " + body.replace("\x00", "") + " "

    names = "|".join(sorted(map(re.escape, useful), key=len, reverse=True))
    pattern = re.compile(rf"(?<![\w\"])({names})\b(\s*\((?:[^()]|\([^()]*\))*\))?")
    for _ in range(2):
        text = pattern.sub(one, text)
    return text


def closing(code: str, i: int, opening: str = "{", close: str = "}") -> int:
    """Where the bracket opened at i closes (the end of the code when it does not)."""
    depth = 0
    while i < len(code):
        depth += code[i] == opening
        depth -= code[i] == close
        if depth == 0:
            break
        i += 1
    return i


def _joined(literals: str) -> str:
    return "".join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', literals))


class Site(NamedTuple):
    """A function that opens a method: through its descriptor, its path, or its generated stub."""
    file: str
    function: str

    def __str__(self):
        return f"{self.file}::{self.function}"


def _blank_comments(text: str) -> str:
    """text with its comments blanked and every offset kept (literals stay: the paths live there)."""
    pattern = re.compile(r'"(?:[^"\\\n]|\\.)*"|//[^\n]*|/\*.*?\*/', re.S)
    return pattern.sub(lambda m: m.group(0) if m.group(0)[0] == '"' else re.sub(r"[^\n]", " ", m.group(0)), text)


def lower_camel(name: str) -> str:
    return name[:1].lower() + name[1:]


class Calls:
    """Who opens each method in the client's product code, and what each of those functions reaches.

    An opener names the method's descriptor (a constant bound to its path, in its own file or a
    header it includes), its path, or its generated stub's call. A function named after the method
    (watchPluginStatus for WatchPluginStatus) that neither pages nor reopens only hands the call
    on: its callers, found by that name, are the method's callers in its place."""

    def __init__(self, client: "Client", methods: Dict[str, proto_reader.Method]):
        self.client = client
        self.methods = methods
        self.product = [rel for rel in client.files if client.product(rel)]
        self.text = {rel: _blank_comments(client.files[rel]) for rel in self.product}
        self.includes = {rel: set(INCLUDE_RE.findall(self.text[rel])) for rel in self.product}
        own = {rel: _macro_bodies(self.text[rel]) for rel in self.product}
        self.macros = {}
        for rel in self.product:
            merged = {}
            for inc in self.includes[rel]:
                merged.update(own.get(inc, {}))
            merged.update(own[rel])
            self.macros[rel] = merged
        self.source = {rel: _expand(self.text[rel], self.macros[rel]) for rel in self.product}
        self.code = {rel: code_only(self.source[rel]) for rel in self.product}
        self.constants: Dict[str, Dict[str, str]] = {}
        # Constants bound to a service's prefix ("/pkg.Service/"): the service's full name.
        self.prefixes: Dict[str, Dict[str, str]] = {}
        # Constants bound to a piece of a path ("/pkg.Service", "/Method"): a path in two pieces.
        self.strings: Dict[str, Dict[str, str]] = {}
        services = {"/" + m.service + "/": m.service for m in methods.values()}
        self.paths = sorted(methods)
        for rel in self.product:
            found = {}
            prefixes = {}
            strings = {}
            for m in BOUND_RE.finditer(self.source[rel]):
                path = _joined(m.group(2))
                if path in methods:
                    found[m.group(1)] = path
                elif path in services:
                    prefixes[m.group(1)] = services[path]
                elif len(path) > 1 and any(path in p for p in self.paths):
                    strings[m.group(1)] = path
            self.constants[rel] = found
            self.prefixes[rel] = prefixes
            self.strings[rel] = strings
        # Then the constants bound to one of those, in its own file or a header it includes.
        for rel in self.product:
            visible = dict(self.constants[rel])
            for inc in INCLUDE_RE.findall(self.text[rel]):
                visible.update(self.constants.get(inc, {}))
            for m in ALIAS_RE.finditer(self.source[rel]):
                if m.group(2) in visible and m.group(1) not in visible:
                    self.constants[rel][m.group(1)] = visible[m.group(2)]
        by_service = {}
        for path, m in methods.items():
            by_service.setdefault(m.service.rsplit(".", 1)[-1], []).append(m)
        # Function bodies are read only in the files that name what is looked for.
        self.words = {rel: set(WORD_RE.findall(self.code[rel])) for rel in self.product}
        self._functions: Dict[str, List] = {}
        self._with: Dict[str, List[str]] = {}
        # Where each class is declared and what it derives from: a call through a base's
        # interface reaches the override that hands the method on.
        self.classes: Dict[str, List[Tuple[str, List[str]]]] = {}
        for rel in self.product:
            for m in CLASS_RE.finditer(self.code[rel]):
                bases = [b.split("<")[0].split("::")[-1] for b in re.findall(r"(?:public|protected|private)?\s*([\w:<>]+)",
                                                                            m.group(2) or "")]
                self.classes.setdefault(m.group(1), []).append((rel, [b for b in bases if b not in
                                                                     ("public", "protected", "private", "virtual")]))
        self.openers: Dict[str, Set[Site]] = {path: set() for path in methods}
        for rel in self.product:
            visible = dict(self.constants[rel])
            prefixed = dict(self.prefixes[rel])
            for inc in self.includes[rel]:
                visible.update(self.constants.get(inc, {}))
                prefixed.update(self.prefixes.get(inc, {}))
            visible = {name: path for name, path in visible.items() if name in self.words[rel]}
            # A file that joins a service's prefix to a name at run time: each function that names
            # one of the service's methods by a literal of its own opens that method.
            joined = {"/" + service + "/" for name, service in prefixed.items() if name in self.words[rel]}
            stubs = ".grpc.pb.h" in self.text[rel]
            strings = dict(self.strings[rel])
            for inc in self.includes[rel]:
                strings.update(self.strings.get(inc, {}))
            strings = {name: text for name, text in strings.items() if name in self.words[rel]}
            if not visible and not stubs and '"/' not in self.source[rel] and not joined and not strings:
                continue
            for f in self.functions(rel):
                site = Site(rel, f.name)
                body = self.code[rel][f.start:f.end]
                names = set(WORD_RE.findall(body))
                for name, path in visible.items():
                    if name in names:
                        self.openers[path].add(site)
                raw = self.source[rel][f.start:f.end]
                pieces = [_joined(lit.group(0)) for lit in STRINGS_RE.finditer(raw)]
                for text in pieces:
                    if text in methods:
                        self.openers[text].add(site)
                    for prefix in joined:
                        if prefix + text in methods:
                            self.openers[prefix + text].add(site)
                # A path written in two pieces: literals of the function, or a constant of the file
                # (or a header it includes) named in it, that make the path together.
                named_texts = [t for name, t in strings.items() if name in names]
                for path in self.split_paths(pieces + named_texts, pieces):
                    self.openers[path].add(site)
                if stubs:
                    for service, ms in by_service.items():
                        if service in self.words[rel]:
                            for m in ms:
                                if re.search(rf"(?:->|\.)\s*(?:PrepareAsync|Async)?{m.name}\s*\(", body):
                                    self.openers[m.path].add(site)

    def split_paths(self, texts: List[str], own: List[str]) -> Set[str]:
        """The method paths that two of the texts make, one after the other (one of them the
        function's own)."""
        out = set()
        heads = {t for t in texts if len(t) > 1 and t.startswith("/")}
        if not heads:
            return out
        tails = set(texts)
        for path in self.paths:
            for head in heads:
                if path.startswith(head) and len(head) < len(path) and path[len(head):] in tails and \
                        (head in own or path[len(head):] in own):
                    out.add(path)
                    break
        return out

    def functions(self, rel: str) -> List:
        if rel not in self._functions:
            self._functions[rel] = functions(self.code[rel]) if rel in self.code else []
        return self._functions[rel]

    def files_with(self, name: str) -> List[str]:
        if name not in self._with:
            self._with[name] = [rel for rel in self.product if name in self.words[rel]]
        return self._with[name]

    def named(self, name: str) -> List[Site]:
        """The functions of that name (the last part of their qualified name)."""
        return [Site(rel, f.name) for rel in self.files_with(name) for f in self.functions(rel)
                if f.name.rsplit("::", 1)[-1] == name]

    def calling(self, name: str) -> Set[Site]:
        """The functions whose bodies call one of that name, or take its address to call it later
        (`&Gateway::watchPeers`, handed to a timer or kept)."""
        pattern = re.compile(rf"\b{re.escape(name)}\s*\(|&\s*(?:[A-Za-z_]\w*\s*::\s*)+{re.escape(name)}\b(?!\s*\()")
        return {Site(rel, f.name) for rel in self.files_with(name) for f in self.functions(rel)
                if pattern.search(self.code[rel], f.start, f.end)}

    def header(self, site: Site) -> str:
        """The function's declarator: its return type, name and parameters."""
        code = self.code[site.file]
        for f in self.functions(site.file):
            if f.name == site.function:
                before = max(code.rfind(";", 0, f.start), code.rfind("}", 0, f.start), code.rfind("{", 0, f.start))
                return code[before + 1:f.start]
        return ""

    def takes_key(self, site: Site) -> bool:
        """Whether the function is handed the key of the call it opens."""
        return STREAM_KEY_RE.search(self.header(site)) is not None

    def key_path(self, path: str) -> Tuple[Set[Site], Set[Site]]:
        """Where the keys of the method's calls are had: from each function that opens it, up every
        caller it is handed to while that caller is handed the key too. Answers the functions where
        a key is had, and every function on the way (those included)."""
        had, seen, todo = set(), set(), [(s, 0) for s in self.openers[path]]
        while todo:
            s, depth = todo.pop()
            if s in seen:
                continue
            seen.add(s)
            if not self.takes_key(s) or depth >= KEY_DEPTH:
                had.add(s)
                continue
            name = s.function.rsplit("::", 1)[-1]
            # A name many files write (open, start) is followed only in its own files: elsewhere it
            # is another class's.
            files = self.seen_by(s) if len(self.files_with(name)) <= RARE_NAME_FILES else set(self.files_of(s))
            ups = {c for c in self.calling(name) if c.file in files or self.sees(c, files)} - {s}
            if not ups:
                # Handed to a hook or a std::function: the key is the base's that runs it.
                had.add(s)
            todo.extend((u, depth + 1) for u in ups if u not in seen)
        return had, seen

    def body(self, site: Site) -> str:
        for f in self.functions(site.file):
            if f.name == site.function:
                return self.code[site.file][f.start:f.end]
        return ""

    def defines(self, rel: str, name: str) -> bool:
        return any(f.name == name or f.name.endswith("::" + name) for f in self.functions(rel))

    def reach(self, site: Site) -> List[Site]:
        """The function and the functions of its file (and its header) it calls, at any depth."""
        files = [site.file]
        header = site.file.rsplit(".", 1)[0] + ".h"
        if header != site.file and header in self.code:
            files.append(header)
        local = {}
        for rel in files:
            for f in self.functions(rel):
                local.setdefault(f.name.rsplit("::", 1)[-1], []).append(Site(rel, f.name))
        out, todo = [], [site]
        while todo:
            s = todo.pop()
            if s in out:
                continue
            out.append(s)
            body = self.body(s)
            for name in set(re.findall(rf"{OWN_CALL}([A-Za-z_]\w*)\s*\(", body)) | set(MEMBER_RE.findall(body)):
                todo.extend(local.get(name, []))
        return out

    def pages(self, site: Site, whole_file: bool = True) -> bool:
        """Whether the function, what it reaches in its file (or the file and its header), or a paging
        helper it calls uses the pager."""
        if PAGER_RE.search("".join(self.body(s) for s in self.reach(site))):
            return True
        header = site.file.rsplit(".", 1)[0] + ".h"
        if whole_file and PAGER_RE.search("".join(self.code[r] for r in {site.file, header} if r in self.code)):
            return True
        # A paging helper that it calls by name (collectMarketPluginPages).
        return any(PAGER_RE.search(b) for b in self.helper_bodies(site))

    def helper_bodies(self, site: Site) -> List[str]:
        """The bodies of the helpers the function (or what it reaches in its file) calls by name,
        defined beside a header its file includes, two calls deep at most."""
        own = site.file.rsplit(".", 1)[0] + ".h"
        near = {inc.rsplit(".", 1)[0] + ext for inc in self.includes.get(site.file, set()) | self.includes.get(own, set())
                for ext in (".cpp", ".h")}
        near = [r for r in near if r in self.code and r != site.file]
        names = {n for s in self.reach(site) for n in self.calls_in(self.body(s))}
        out: List[str] = []
        for _ in range(2):
            bodies = [self.code[r][f.start:f.end] for r in near if names & self.words[r] for f in self.functions(r)
                      if f.name.rsplit("::", 1)[-1] in names]
            out += bodies
            names = {n for b in bodies for n in self.calls_in(b)}
        return out

    def hands_to(self, reopener: Site, caller: Site, method: str = "", depth: int = 3) -> bool:
        """Whether the reopener opens the caller again: by name within a few calls, through the
        function named after the method in the caller's file (its watcher's entry), or as the owner
        the caller's file hands its open to (it includes the reopener's file)."""
        own = caller.file.rsplit(".", 1)[0] + ".h"
        if reopener.file in self.includes.get(caller.file, set()) | self.includes.get(own, set()):
            return True
        target = caller.function.rsplit("::", 1)[-1]
        entry = lower_camel(self.methods[method].name) if method in self.methods else None
        names = {n for s in self.reach(reopener) for n in self.calls_in(self.body(s))}
        for _ in range(depth + 1):
            if target in names:
                return True
            if entry in names and any(f.name.rsplit("::", 1)[-1] == entry for f in self.functions(caller.file)):
                return True
            # Only names few files write are followed on: a common one (start, load) leads anywhere.
            names = {n for name in names if len(self.files_with(name)) <= RARE_NAME_FILES
                     for f in self.named(name) for n in self.calls_in(self.body(f))}
        return False

    @staticmethod
    def calls_in(body: str) -> Set[str]:
        # A provider read or watched runs its body: lanComputeReceiptPageLoaderProvider.
        return set(re.findall(r"\b([A-Za-z_]\w*)\s*\(", body)) | set(MEMBER_RE.findall(body)) | \
            set(re.findall(r"\b([a-z]\w*Provider)\b", body))

    def files_of(self, site: Site) -> List[str]:
        header = site.file.rsplit(".", 1)[0] + ".h"
        return [r for r in dict.fromkeys([site.file, header]) if r in self.code]

    def follows(self, site: Site) -> bool:
        """Whether the function follows the method itself (it pages it, or a watch base of its own
        reopens it) rather than handing the call on."""
        return self.pages(site, whole_file=False) or any(
            BASE_RE.search(self.body(s)) for s in self.reach(site))

    def opens_as_operation(self, site: Site) -> bool:
        """Whether the function (or what it reaches in its file) opens the stream with an operation's
        key, which nothing opens again."""
        return any(OPERATION_RE.search(self.body(s)) for s in self.reach(site))

    def seen_by(self, site: Site) -> Set[str]:
        """The files whose code can call a function through its declaration: its own, its header,
        its class's header and those of the classes it derives from."""
        out = {site.file, site.file.rsplit(".", 1)[0] + ".h"}
        parts = site.function.split("::")
        todo = parts[-2:-1]
        done = set()
        while todo:
            name = todo.pop()
            if name in done:
                continue
            done.add(name)
            for rel, bases in self.classes.get(name, []):
                out.add(rel)
                todo.extend(bases)
        return out

    def sees(self, caller: Site, files: Set[str]) -> bool:
        own = caller.file.rsplit(".", 1)[0] + ".h"
        return caller.file in files or bool((self.includes.get(caller.file, set()) | self.includes.get(own, set())) & files)

    def callers(self, path: str) -> Set[Site]:
        handed = {lower_camel(self.methods[path].name), self.methods[path].name}
        out, seen, todo = set(), set(), list(self.openers[path])
        while todo:
            s = todo.pop()
            if s in seen:
                continue
            seen.add(s)
            if s.function.rsplit("::", 1)[-1] in handed and not self.follows(s):
                files = self.seen_by(s)
                name = s.function.rsplit("::", 1)[-1]
                ups = {c for c in self.calling(name) if self.sees(c, files)} - {s}
                if ups:
                    todo.extend(ups - seen)
                    continue
            out.add(s)
        return out


def code_only_keep_strings(text: str) -> str:
    """text without comments; string literals kept (the method paths live there)."""
    return re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)


class Tests:
    """The TEST/TEST_F/TEST_P of every *_test.cpp, and which of those files CMake builds into a test."""

    def __init__(self, client: Client):
        self.where: Dict[str, str] = {}
        for rel, text in client.files.items():
            if rel.endswith("_test.cpp"):
                for m in TEST_RE.finditer(code_only(text)):
                    self.where.setdefault(f"{m.group(1)}.{m.group(2)}", rel)
        self.registered = self._registered(client.root)

    @staticmethod
    def _registered(root: pathlib.Path) -> Set[str]:
        """Test sources (root-relative) that a CMake file in a folder above them names, outside comments.

        A name may be written through variables that a set() of the tree gives a plain value."""
        texts: Dict[str, str] = {}
        for p in sorted(root.rglob("*")):
            if p.is_file() and (p.name == "CMakeLists.txt" or p.suffix == ".cmake"):
                # A .cmake file is read by the nearest CMakeLists.txt above it, from that one's folder.
                folder = p.parent
                while folder != root and not (folder / "CMakeLists.txt").exists():
                    folder = folder.parent
                here = folder.relative_to(root).as_posix()
                texts[here] = texts.get(here, "") + "\n" + re.sub(r"#[^\n]*", " ", p.read_text(encoding="utf-8"))
        variables = {"DESKUI_SOURCE_ROOT": "", "CMAKE_CURRENT_SOURCE_DIR": "", "CMAKE_CURRENT_LIST_DIR": ""}
        for text in texts.values():
            for m in re.finditer(r"\bset\(\s*(\w+)\s+\"?([^\s\")]+)\"?\s*\)", text):
                variables.setdefault(m.group(1), m.group(2))

        def expand(token: str) -> str:
            for _ in range(8):
                token = re.sub(r"\$\{(\w+)\}", lambda m: variables.get(m.group(1), m.group(0)), token)
            return token.lstrip("/")

        named = {}
        for here, text in texts.items():
            for token in re.findall(r"[\w./${}-]*_test\.cpp", text):
                token = expand(token)
                if "$" not in token:
                    named.setdefault(token.rsplit("/", 1)[-1], []).append((here, token))
        out = set()
        for p in root.rglob("*_test.cpp"):
            rel = p.relative_to(root).as_posix()
            for here, token in named.get(p.name, []):
                above = here == "." or rel.startswith(here + "/")
                if above and (rel == token or rel.endswith("/" + token)):
                    out.add(rel)
        return out


def raw_grpc(client: "Client") -> Iterator[Failure]:
    """Product code outside core/connection that reaches the node agent past the stubs and the watch
    base: gRPC's own channels, stubs, contexts and reactors, the C core, a generated stub, or the
    connector's channel target."""
    hint = ("call the node agent through a stub of core/connection (RpcStub), a stream with the key its "
            "watch base hands out")
    for rel, text in sorted(client.files.items()):
        if not client.product(rel):
            continue
        code = code_only(text)
        found: List[str] = [m.group(1) for m in TEST_KEY_RE.finditer(code)]
        if rel.startswith(CONNECTION_DIR):
            if found:
                yield Failure(rel, f"opens a stream with a test's key: {found[0]}", hint)
            continue
        kept = _blank_comments(text)
        for inc in INCLUDE_ANY_RE.findall(kept):
            if (inc.startswith(("grpcpp/", "grpc/", "grpc++/")) and inc not in GRPC_HEADERS_ALLOWED) or \
                    inc.endswith(".grpc.pb.h"):
                found.append(f"#include <{inc}>")
        for m in GRPC_NAME_RE.finditer(code):
            name = m.group(1)
            if name not in GRPC_ALLOWED and not name.isupper():
                found.append(f"grpc::{name}")
        found += [m.group(1) for m in GRPC_TYPES_RE.finditer(code) if f"grpc::{m.group(1)}" not in found]
        found += [m.group(0).strip() for m in GRPC_ALIAS_RE.finditer(code)]
        found += [m.group(1) for m in GRPC_C_RE.finditer(code)]
        found += [m.group(1) for m in CHANNEL_TARGET_RE.finditer(code)]
        if found:
            names = ", ".join(dict.fromkeys(found))
            yield Failure(rel, f"reaches the node agent past the watch base and the stubs: {names}", hint)


def check(proto_root: pathlib.Path, deskui: pathlib.Path, table: pathlib.Path, allow_todo: bool = False) -> List[Failure]:
    proto = proto_reader.Proto(proto_root)
    want = needed(proto)
    rows, failures = read_table(table)
    client = Client(deskui)
    calls = Calls(client, proto.methods)
    named = client.callers(proto.methods)
    tests = Tests(client)
    seen: Set[str] = set()
    for row in rows:
        failures.extend(check_row(row, proto, want, calls, named, tests, allow_todo, seen))
    for path, (kind, fields) in want.items():
        if path not in seen:
            why = "a streaming method" if kind != "list" else "its messages carry " + ", ".join(fields)
            found = ",".join(sorted(str(c) for c in calls.callers(path))) or "<client>"
            failures.append(Failure(path, f"no row ({why})",
                                    f"add a row to {DEFAULT_TABLE}: {path}\t{kind}\t<follows>\t{found}\t<test>\t<note>"))
    failures.extend(raw_grpc(client))
    return failures


def check_row(row: Row, proto, want, calls: "Calls", named, tests: Tests, allow_todo: bool,
              seen: Set[str]) -> Iterator[Failure]:
    m = row.method
    if m in seen:
        yield Failure(m, f"a second row (line {row.line})", "keep one row per method; list every caller in its client cell")
        return
    seen.add(m)
    if m not in proto.methods:
        yield Failure(m, f"not a method of proto/ (line {row.line})", "remove the row, or write the method's full path"
                      ' "/package.Service/Method"')
        return
    if m not in want:
        yield Failure(m, "needs no row: neither a stream nor a message with a continuation field", "remove the row")
        return
    kind = want[m][0]
    if row.kind != kind:
        yield Failure(m, f"kind '{row.kind}' where proto/ says '{kind}'", f"set kind to {kind}")
    if row.follows not in FOLLOWS:
        yield Failure(m, f"follows '{row.follows}' is none of {', '.join(sorted(FOLLOWS))}", "pick one")
        return
    if row.kind == "list" and row.follows in ("policy", "once"):
        yield Failure(m, f"a list cannot be followed as '{row.follows}'", "use pager or one-page")
    if row.kind != "list" and row.follows in ("pager", "one-page"):
        yield Failure(m, f"a stream cannot be followed as '{row.follows}'", "use policy or once")
    if row.follows in ("one-page", "once", "none") and not row.note:
        yield Failure(m, f"a '{row.follows}' row without a note", "say in the note why App does not follow it further")
    found = calls.callers(m)
    if row.follows == "none":
        if row.client or row.test:
            yield Failure(m, "a 'none' row names client code or a test", "leave client and test empty, or say how App follows it")
        users = sorted(set(named[m]) | {str(c) for c in found})
        if users:
            yield Failure(m, "marked 'none' but client code calls it: " + ", ".join(users),
                          "say how App follows it (policy, once, pager, one-page) and name that code and its test")
        return
    todo = TODO in (row.client, row.test)
    if todo and not allow_todo:
        yield Failure(m, f"'{TODO}': the code or test is still being moved", "fill in client and test once it has moved")
    if not found and not named[m]:
        yield Failure(m, "no client code calls it", "mark it none, or name the code that calls it")
    if row.client != TODO:
        yield from check_client(row, calls, found)
    if row.test != TODO:
        yield from check_test(row, tests)


def check_client(row: Row, calls: "Calls", found: Set["Site"]) -> Iterator[Failure]:
    m = row.method
    entries: List[Site] = []
    for entry in (e.strip() for e in row.client.split(",")):
        if "::" not in entry:
            yield Failure(m, f"client '{entry}' is not path/to/file.cpp::Function", "name the file and the function")
            continue
        rel, function = entry.split("::", 1)
        if rel not in calls.client.files:
            yield Failure(m, f"client file {rel} does not exist", "name the file that opens or pages it")
            continue
        if not calls.defines(rel, function):
            yield Failure(m, f"{rel} defines no function {function}", "name the function that opens or pages it")
            continue
        entries.append(Site(rel, function))
    if len(entries) != len([e for e in row.client.split(",")]):
        return
    def key(site):
        return site.file, site.function.rsplit("::", 1)[-1]
    listed = {key(e) for e in entries}
    callers = [c for c in sorted(found) if key(c) in listed]
    for c in sorted(found):
        if key(c) not in listed:
            yield Failure(m, f"caller {c} is not listed", "add it to the client cell (file::function, comma-separated)")
    # Beside its callers, a paged row may name the function that pages them, a call or a few above.
    others = [e for e in entries if key(e) not in {key(c) for c in found}]
    pagers = [r for r in others if row.follows == "pager" and calls.pages(r) and any(calls.hands_to(r, c, m) for c in callers)]
    for e in others:
        if e not in pagers:
            yield Failure(m, f"{e} is no caller of the method" + (" nor pages one" if row.follows == "pager" else ""),
                          "name the functions that open it through its descriptor, its path or a function named after "
                          "it" + (", and the one that pages them" if row.follows == "pager" else ""))
    if row.follows in ("policy", "once"):
        # Who opens it, up to where its key is had: every function on the way is read.
        had, way = calls.key_path(m)
        if row.follows == "policy":
            for c in sorted(way):
                if calls.opens_as_operation(c):
                    yield Failure(m, f"a 'policy' row that {c} opens with an operation's key",
                                  "open it with the key its watch base's open hook hands out, or say it is 'once'")
        else:
            for c in sorted(had):
                if not calls.opens_as_operation(c):
                    yield Failure(m, f"a 'once' row that {c} opens with a watch base's key",
                                  "mark it 'policy' (a base follows it), or open the operation on its stub with "
                                  "WatchReopener::openOnce")
    for c in callers:
        if row.follows == "pager" and not (calls.pages(c) or any(calls.hands_to(r, c, m) for r in pagers)):
            yield Failure(m, f"a 'pager' row whose caller {c} does not use the pager",
                          "follow it through core/paging/pager.h (walkPages, PageCursor, SequenceCursor, tryAdvance)")


def check_test(row: Row, tests: Tests) -> Iterator[Failure]:
    m = row.method
    if not row.test:
        yield Failure(m, "no test named", "name the Suite.Name of the test that drives the client with a hostile fake")
        return
    for name in row.test.split(","):
        name = name.strip()
        if not re.fullmatch(r"\w+\.\w+", name):
            yield Failure(m, f"test '{name}' is not Suite.Name", "name it as TEST(Suite, Name) names it")
            continue
        where = tests.where.get(name)
        if where is None:
            yield Failure(m, f"test {name} is no TEST, TEST_F or TEST_P of a *_test.cpp", "name a test that exists")
        elif name.split(".")[1].startswith("DISABLED_"):
            yield Failure(m, f"test {name} is disabled", "name a test that runs")
        elif where not in tests.registered:
            yield Failure(m, f"test {name} lives in {where}, which no CMake test target builds",
                          "add the file to its area's deskui_test")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("deskui", type=pathlib.Path, help="the client's source folder (client/cmd/deskui)")
    parser.add_argument("--proto", type=pathlib.Path, help="the .proto tree (default: proto/ of the repository)")
    parser.add_argument("--table", type=pathlib.Path, help=f"the table (default: {DEFAULT_TABLE} under the client)")
    parser.add_argument("--allow-todo", action="store_true", help=f"accept '{TODO}' in client and test")
    parser.add_argument("--list", action="store_true", help="print the methods that need a row and who calls them")
    args = parser.parse_args(argv[1:])
    proto_root = args.proto or args.deskui.resolve().parents[2] / "proto"
    table = args.table or args.deskui / DEFAULT_TABLE
    if args.list:
        proto = proto_reader.Proto(proto_root)
        calls = Calls(Client(args.deskui), proto.methods)
        for path, (kind, fields) in needed(proto).items():
            print(f"{path}\t{kind}\t{','.join(fields)}\t{','.join(sorted(str(c) for c in calls.callers(path)))}")
        return 0
    try:
        failures = check(proto_root, args.deskui, table, args.allow_todo)
    except proto_reader.ProtoError as e:
        print(f"cannot read proto/: {e}")
        return 1
    for f in failures:
        print(f)
    if failures:
        print(f"{len(failures)} problem(s) in {table}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
