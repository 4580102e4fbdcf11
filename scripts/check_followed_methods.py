#!/usr/bin/env python3
"""Fails when a streaming or paged method of proto/ has no row in the client's table of followed methods.

A node agent that repeats, skips, ends at once or never ends must not be able to drive App: every
stream App reopens goes through the one reconnect policy (core::paging::ReopenPolicy) and every list
whose continuation App follows goes through the one pager (core/paging/pager.h). Checking the
client's loops shape by shape misses shapes; the protocol itself does not. So the table
(protocol/followed_methods.tsv) holds one row per method that needs one, read from the .proto
files: every server-, client- or bidi-streaming method, and every method whose request or response
(at any depth of its message fields) has a continuation field. Each row names how App follows it,
the client function that opens or pages it, and the test that drives that code with a hostile fake.

Fails when: a method lacks a row; a row names a method not in proto/ or one that needs no row; a
row's client file or function is missing; a `policy` row's file does not use ReopenPolicy or a
`pager` row's does not use the pager; a `none` row's method is called by client code (or another
row's by none); a named test is not a TEST/TEST_F/TEST_P of a *_test.cpp registered with CTest.
`TODO-lead` in `client` or `test` passes only with --allow-todo (rows another change is moving).
"""
import argparse
import pathlib
import re
import sys
from typing import Dict, Iterator, List, NamedTuple, Optional, Set, Tuple

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import proto_reader  # noqa: E402
from check_dialog_keys import code_only, functions  # noqa: E402

# The exact names of the fields that carry a list's or a stream's continuation. A method with one
# of them in its request or response (at any depth) needs a row, even where the field turns out to
# mean something else there: the row says so, and a new method cannot slip past unread.
CONTINUATION_FIELDS = {
    "page_token", "next_page_token",  # a token the next request sends back
    "cursor", "next_cursor",  # a cursor, as text or as a message
    "offset", "page_offset", "next_offset",  # where the next page starts
    "page", "page_number", "current_page",  # a page number
    "has_more",  # more follows: the next page is asked for by number or offset
    "after_sequence", "next_after_sequence",  # a sequence a replay or a reopen starts after
    "after_revision", "after_activity_sequence",  # the same for revisions and activities
    "sequence", "expected_sequence",  # an event's place in its stream, which a reopen resumes from
}
KINDS = {"stream", "client-stream", "list"}
FOLLOWS = {"policy", "once", "pager", "one-page", "none"}
COLUMNS = ["method", "kind", "follows", "client", "test", "note"]
TODO = "TODO-lead"
SOURCES = {".h", ".hpp", ".cpp", ".cc"}
POLICY_RE = re.compile(r"\bReopenPolicy\b")
PAGER_RE = re.compile(r"\b(?:walkPages|PageCursor|SequenceCursor|BasicPageCursor|tryAdvance)\b")
TEST_RE = re.compile(r"^\s*(?:TEST|TEST_F|TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
LITERAL_RE = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
WORD_RE = re.compile(r"[A-Za-z_]\w*")
DEFAULT_TABLE = "protocol/followed_methods.tsv"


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
        fields = [f"{side}.{p}" for side, msg in (("request", m.request), ("response", m.response))
                  for p, f in proto.fields(msg, depth=64) if f.name in CONTINUATION_FIELDS]
        if m.server_streaming:
            out[path] = ("stream", fields)
        elif m.client_streaming:
            out[path] = ("client-stream", fields)
        elif fields:
            out[path] = ("list", fields)
    return out


def read_table(path: pathlib.Path) -> Tuple[List[Row], List[Failure]]:
    rows, failures = [], []
    header = None
    for n, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        cells = raw.split("\t")
        if header is None:
            header = cells
            if header != COLUMNS:
                failures.append(Failure(f"{path.name}:{n}", "the header is not the table's columns",
                                        "\t".join(COLUMNS)))
                return rows, failures
            continue
        if len(cells) != len(COLUMNS):
            failures.append(Failure(f"{path.name}:{n}", f"{len(cells)} cells where the header has {len(COLUMNS)}",
                                    "separate the cells with one tab each; leave empty ones empty"))
            continue
        rows.append(Row(n, *[c.strip() for c in cells]))
    if header is None:
        failures.append(Failure(path.name, "no header line", "\t".join(COLUMNS)))
    return rows, failures


class Client:
    """The client's sources: what each file defines, uses and calls."""

    def __init__(self, root: pathlib.Path):
        self.root = root
        self.files: Dict[str, str] = {}
        for p in sorted(root.rglob("*")):
            if p.suffix in SOURCES and p.is_file():
                self.files[p.relative_to(root).as_posix()] = p.read_text(encoding="utf-8", errors="replace")
        self._code: Dict[str, str] = {}
        self._functions: Dict[str, List[str]] = {}

    def code(self, rel: str) -> str:
        if rel not in self._code:
            self._code[rel] = code_only(self.files[rel])
        return self._code[rel]

    def defines(self, rel: str, name: str) -> bool:
        if rel not in self._functions:
            self._functions[rel] = [f.name for f in functions(self.code(rel))]
        return any(f == name or f.endswith("::" + name) for f in self._functions[rel])

    @staticmethod
    def product(rel: str) -> bool:
        """Client code proper: no test, test support or fake."""
        parts = rel.split("/")
        return "testing" not in parts[:-1] and "_test" not in parts[-1]

    def callers(self, methods: Dict[str, proto_reader.Method]) -> Dict[str, List[str]]:
        """The product files that name each method: its path whole, or a prefix of it with the rest as words."""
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


def check(proto_root: pathlib.Path, deskui: pathlib.Path, table: pathlib.Path, allow_todo: bool = False) -> List[Failure]:
    proto = proto_reader.Proto(proto_root)
    want = needed(proto)
    rows, failures = read_table(table)
    client = Client(deskui)
    callers = client.callers(proto.methods)
    tests = Tests(client)
    seen: Set[str] = set()
    for row in rows:
        failures.extend(check_row(row, proto, want, client, callers, tests, allow_todo, seen))
    for path, (kind, fields) in want.items():
        if path not in seen:
            why = "a streaming method" if kind != "list" else "its messages carry " + ", ".join(fields)
            failures.append(Failure(path, f"no row ({why})",
                                    f"add a row to {DEFAULT_TABLE}: {path}\t{kind}\t<follows>\t<client>\t<test>\t<note>"))
    return failures


def check_row(row: Row, proto, want, client: Client, callers, tests: Tests, allow_todo: bool,
              seen: Set[str]) -> Iterator[Failure]:
    m = row.method
    if m in seen:
        yield Failure(m, f"a second row (line {row.line})", "keep one row per method")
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
    users = callers[m]
    if row.follows == "none":
        if row.client or row.test:
            yield Failure(m, "a 'none' row names client code or a test", "leave client and test empty, or say how App follows it")
        if users:
            yield Failure(m, "marked 'none' but client code calls it: " + ", ".join(users),
                          "say how App follows it (policy, once, pager, one-page) and name that code and its test")
        return
    todo = TODO in (row.client, row.test)
    if todo and not allow_todo:
        yield Failure(m, f"'{TODO}': the code or test is still being moved", "fill in client and test once it has moved")
    if not users:
        yield Failure(m, "no client code calls it", "mark it none, or name the code that calls it")
    if row.client != TODO:
        yield from check_client(row, client)
    if row.test != TODO:
        yield from check_test(row, tests)


def check_client(row: Row, client: Client) -> Iterator[Failure]:
    m = row.method
    if "::" not in row.client:
        yield Failure(m, f"client '{row.client}' is not path/to/file.cpp::Function", "name the file and the function")
        return
    rel, function = row.client.split("::", 1)
    if rel not in client.files:
        yield Failure(m, f"client file {rel} does not exist", "name the file that opens or pages it")
        return
    if not client.defines(rel, function):
        yield Failure(m, f"{rel} defines no function {function}", "name the function that opens or pages it")
    # The file and its own header: a class holds its policy or cursor as a member.
    header = rel.rsplit(".", 1)[0] + ".h"
    code = client.code(rel) + (client.code(header) if header != rel and header in client.files else "")
    if row.follows == "policy" and not POLICY_RE.search(code):
        yield Failure(m, f"a 'policy' row whose client {rel} does not use ReopenPolicy",
                      "reopen it through core::paging::ReopenPolicy, or say it is 'once'")
    if row.follows == "pager" and not PAGER_RE.search(code):
        yield Failure(m, f"a 'pager' row whose client {rel} does not use the pager",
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
        callers = Client(args.deskui).callers(proto.methods)
        for path, (kind, fields) in needed(proto).items():
            print(f"{path}\t{kind}\t{','.join(fields)}\t{' '.join(callers[path])}")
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
