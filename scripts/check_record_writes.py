#!/usr/bin/env python3
"""Fails when a method of proto/ that writes has no row in the client's table of record writes.

A write built on a record that was never read (a default sent over what the node agent holds), a
read that lands over a newer write, a cache per panel, a list write that names what the user never
acted on: each was found at a site of its own. A method writes when what it does stays in what the
node agent keeps once the call has ended, which its name says by its first word (CHANGE_VERBS
below, with the methods whose word misleads); the table (protocol/record_writes.tsv) says, per
method and kind of caller, how App writes it:

  store     the request carries the record, written whole: only through the record's store, a
            notifier derived from core::state::RecordStore (core/state/record_store.h), which
            writes only what was read and what the user set;
  field     one field or flag of the record (a switch), never the record: also only through the
            record's store, so that the field is set on the record as last answered and no read
            that started before the write lands over it;
  list      the entries of a list the user acted on (the notices deleted or marked read), named by
            id: only through the list's store, whose write names nothing else;
  id        a choice by id;
  create    a new record: there is nothing to read;
  remove    the record the user chose, named by its id (after a confirmation where the page asks
            one): nothing of it is read or sent back;
  form      a form filled from the record as the page read it (a dialog, a rename prompt opened on
            the name shown) sends every field the user saw and set;
  revision  the request carries the revision of the record as read: the node agent refuses a
            write built on another;
  session   a step of a live session (an answer to an offer, a challenge), no record;
  action    an action on a record (a decision, a vote, a reset), named by its id, not the record;
  job       starts work the node agent keeps (an install, an import, a sync), from what the user
            chose for it: no record is written over;
  unused    no client code calls it.

Every row but a store row says why in its note.

A second table (protocol/account_reads.tsv) names the reads that answer with the signed-in
account's data. What such a read brings is held only by the session: from each caller the check
climbs the functions that call it by name until one that a session holds: a provider declared
session-scoped (`.sessionScoped = true` in its options; its body, a function handed to it as its
body, or a member of the notifier class it builds) or a record store (which follows the session in
its base), or a function that scripts/account_reads_allowed.txt names with the way a session holds
it. Fails when a row names a method not in proto/, twice or without a note, when no client code
reads a listed method, when a caller is reached from a function no session holds (a page that
reads and keeps the account's data itself, a provider that forgot its declaration), when a stream
that a session-scoped provider opens has no row (so that dropping a watch's declaration fails),
and when an allowed line names no function or gives no reason. The callers are found in the code as the
followed-methods check finds them (the functions that name the method's descriptor, its path or
its stub's call, and those that call a function named after the method that only hands it on);
each caller is listed in one row of its method.

A store, field or list row names its store (path/to/file.cpp::Class). From each caller the
check climbs the functions that call it by name (where they see its declaration) up to the first
that no one calls so, or to a store's write (Class::writeRecord). Fails when: a
method lacks a row; a row names a method not in proto/, or one no Set/Update/Upsert/Save method; a
caller is not listed, or a listed one is none; a non-store row has no note; a field or list row
names no store; a stored row's caller is reached from a function outside every store (it builds the
request outside its store), unless it calls the store's own function of the method's name on the
store, which it names (a tile that calls the list's deleteNotifications through
notificationListProvider goes through the store: a call by name alone cannot tell the two apart);
the store
is no class of its file derived from RecordStore, lacks readRecord or writeRecord, or is not among
what its callers reach; a function of a store other than its write sends the write (the store
writes before its read); code other than the store's base calls writeRecord.
"""
import argparse
import pathlib
import re
import sys
from typing import Dict, Iterator, List, NamedTuple, Optional, Set, Tuple

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import proto_reader  # noqa: E402
from check_followed_methods import WORD_RE, Calls, Client, Failure, Site, read_rows  # noqa: E402

# A method writes when what it does stays in what the node agent keeps once the call has ended:
# it creates, changes or removes a record, an entry of a list, a flag, something installed. Its
# name says so by its first word, a verb of change. The other verbs read (Get, List, Watch,
# Subscribe, Query, Search, Check, Inspect, Detect, Preview, Validate, Verify, Explain, Diff, Read,
# Ping, Resolve, Analyze, Test, Prepare, Export, Download, Refresh), work on what the request
# carries and keep nothing (Convert, Translate, Extract, Tokenize, Rerank, Recognize, Parse, Chunk,
# Encrypt, Decrypt, Compress, Sign, Split, Clip, Transcode, Generate, Synthesize, and the names
# that start with a format: PDFToImages, ImageEmbed), or steer work and live sessions whose own
# state is not a record (Start, Stop, Restart, Cancel, Control, Retry, Regenerate, Guide,
# Interrupt, Trigger, Process, Begin, Close, Login, Logout, Request, Resend, Complete, Report,
# Upload, Preload, Unload, Stream).
CHANGE_VERBS = {
    # a new record or entry
    "Create", "Add", "Insert", "Register", "Import", "Install", "Put", "Upsert", "Enroll", "Adopt", "Record",
    "Submit", "Fork", "Initialize",
    # a change of one
    "Set", "Update", "Save", "Configure", "Rename", "Mark", "Enable", "Disable", "Change", "Mutate", "Correct",
    "Rate", "Vote", "Merge", "Restore", "Rollback", "Rebuild", "Compact", "Reset", "Decide", "Respond", "Accept",
    "Acknowledge", "Sync", "Unbind",
    # its removal
    "Delete", "Remove", "Revoke", "Clear", "Purge", "Forget", "Uninstall", "Leave", "Release",
}
# Where the first word misleads. Writes whose verb is another: each decides or changes a record.
WRITES_TOO = {
    "ResolveRunApproval": "decides a run's pending approval",
    "ResolveRunArtifactAccess": "decides a run's pending access to an artifact",
    "SendAgentMessage": "adds a message to a thread",
    "BatchAssignRole": "sets the role of the lines named",
    "AutoDetectRoles": "writes the roles it finds into the project",
    "RequestTransferAuditDeletion": "deletes transfer audits",
}
# And verbs of change that keep nothing: a new file made from the ones sent.
NOT_WRITES = {
    "AddPDFWatermark": "answers a new PDF made from the one sent",
    "MergeVideos": "answers a new video made from the ones sent",
}
VERB_RE = re.compile(r"^[A-Z][a-z]+(?=[A-Z]|$)")
COLUMNS = ["method", "writes", "store", "callers", "note"]
KINDS = {"store", "field", "list", "id", "create", "remove", "form", "revision", "session", "action", "job", "unused"}
# The kinds written only through the record's store: the whole record, one field of it, or the
# entries of a list the user acted on.
STORED_KINDS = {"store", "field", "list"}


def writes(name: str) -> bool:
    """Whether a method of that name writes (see CHANGE_VERBS)."""
    if name in WRITES_TOO:
        return True
    if name in NOT_WRITES:
        return False
    verb = VERB_RE.match(name)
    return bool(verb) and verb.group(0) in CHANGE_VERBS
DEFAULT_TABLE = "protocol/record_writes.tsv"
BASE_FILE = "core/state/record_store.h"
STORE_BASE_RE = re.compile(r"\bRecordStore\s*<")
CLIMB_DEPTH = 6


class Row(NamedTuple):
    line: int
    method: str
    writes: str
    store: str
    callers: str
    note: str


def writing_methods(proto: proto_reader.Proto) -> Dict[str, proto_reader.Method]:
    return {path: m for path, m in sorted(proto.methods.items()) if writes(m.name)}


def read_table(path: pathlib.Path) -> Tuple[List[Row], List[Failure]]:
    return read_rows(path, COLUMNS, Row)


def entries(cell: str) -> List[str]:
    return [e.strip() for e in cell.split(",") if e.strip()]


def area(rel: str) -> str:
    """The feature (or core area) a file belongs to: features/agent, features/tools/image, core/state."""
    parts = rel.split("/")
    depth = 3 if parts[:2] == ["features", "tools"] else 2
    return "/".join(parts[:depth])


class WriteCalls(Calls):
    """The followed-methods finding of callers, where a caller also sees a declaration through the
    headers of its own feature that its includes include (a page that reaches its feature's gateway
    through another header of the feature still calls it). Other features are seen only through
    direct includes, so that a name two features share does not join their callers."""

    def __init__(self, client: Client, methods):
        super().__init__(client, methods)
        self._closure: Dict[str, Set[str]] = {}

    def closure(self, rel: str) -> Set[str]:
        if rel not in self._closure:
            home = area(rel)
            out: Set[str] = set()
            todo = list(self.includes.get(rel, set()))
            while todo:
                inc = todo.pop()
                if inc in out:
                    continue
                out.add(inc)
                if area(inc) == home:
                    todo.extend(self.includes.get(inc, set()))
            self._closure[rel] = out
        return self._closure[rel]

    def sees(self, caller: Site, files: Set[str]) -> bool:
        if super().sees(caller, files):
            return True
        # Through a feature's own headers only: a base every service shares (core's) joins nothing.
        own = caller.file.rsplit(".", 1)[0] + ".h"
        reached = (self.closure(caller.file) | self.closure(own)) & files
        return any(not f.startswith("core/") for f in reached)


class Stores:
    """The store classes of the client: where each is declared, its functions, and what its write reaches."""

    def __init__(self, calls: Calls):
        self.calls = calls

    def declared(self, rel: str, cls: str) -> bool:
        """Whether the file (or its header) declares the class, derived from RecordStore."""
        header = rel.rsplit(".", 1)[0] + ".h"
        for r in dict.fromkeys([rel, header]):
            code = self.calls.code.get(r)
            if code is None:
                continue
            m = re.search(rf"\b(?:class|struct)\s+{re.escape(cls)}\b\s*(?:final\s*)?:([^{{;]*)\{{", code)
            if m and STORE_BASE_RE.search(m.group(1)):
                return True
        return False

    def member(self, rel: str, cls: str, name: str) -> Optional[Site]:
        header = rel.rsplit(".", 1)[0] + ".h"
        for r in dict.fromkeys([rel, header]):
            for f in self.calls.functions(r):
                if f.name == f"{cls}::{name}" or f.name.endswith(f"::{cls}::{name}"):
                    return Site(r, f.name)
        return None

    def write(self, rel: str, cls: str) -> Set[Site]:
        write = self.member(rel, cls, "writeRecord")
        return {write} if write else set()

    def functions_of(self, rel: str, cls: str) -> List[Site]:
        header = rel.rsplit(".", 1)[0] + ".h"
        out = []
        for r in dict.fromkeys([rel, header]):
            for f in self.calls.functions(r):
                if f.name.startswith(cls + "::") or f"::{cls}::" in f.name:
                    out.append(Site(r, f.name))
        return out


def climb(calls: WriteCalls, site: Site, stop: Set[Site], depth: int = CLIMB_DEPTH, seen: Optional[Set[Site]] = None) -> Set[Site]:
    """The functions the site is reached from, by name, up to the first no one calls so or one in stop."""
    seen = set() if seen is None else seen
    if site in seen:
        return set()
    seen.add(site)
    if site in stop or depth == 0:
        return {site}
    name = site.function.rsplit("::", 1)[-1]
    files = calls.seen_by(site)
    ups = {c for c in calls.calling(name) if calls.sees(c, files)} - {site}
    if not ups:
        return {site}
    out = set()
    for up in ups:
        out |= climb(calls, up, stop, depth - 1, seen)
    return out


def check(proto_root: pathlib.Path, deskui: pathlib.Path, table: pathlib.Path,
          reads: Optional[pathlib.Path] = None, allowed: Optional[pathlib.Path] = None) -> List[Failure]:
    proto = proto_reader.Proto(proto_root)
    want = writing_methods(proto)
    rows, failures = read_table(table)
    client = Client(deskui)
    calls = WriteCalls(client, proto.methods)
    stores = Stores(calls)
    found = {path: calls.callers(path) for path in want}

    # Every store named by a row, and what its writes reach.
    named_stores: Dict[str, Tuple[str, str]] = {}
    for row in rows:
        if row.writes in STORED_KINDS:
            for store in entries(row.store):
                if "::" in store:
                    named_stores[store] = tuple(store.split("::", 1))
    write_paths: Dict[str, Set[Site]] = {}
    for key, (rel, cls) in named_stores.items():
        if rel in calls.code and stores.declared(rel, cls):
            write_paths[key] = stores.write(rel, cls)
    every_write = set().union(*write_paths.values()) if write_paths else set()

    listed: Dict[str, Set[Tuple[str, str]]] = {}
    seen_kinds: Set[Tuple[str, str]] = set()
    for row in rows:
        failures.extend(check_row(row, want, calls, stores, found, listed, seen_kinds, write_paths, every_write))
    for path, m in want.items():
        if path not in {r.method for r in rows}:
            callers = ",".join(sorted(str(c) for c in found[path])) or ""
            failures.append(Failure(path, "no row (a method that writes)",
                                    f"add a row to {DEFAULT_TABLE}: {path}\t<writes>\t<store>\t{callers}\t<note>"))
            continue
        short = {(c.file, c.function.rsplit("::", 1)[-1]) for c in found[path]}
        for c in sorted(found[path]):
            if (c.file, c.function.rsplit("::", 1)[-1]) not in listed.get(path, set()):
                failures.append(Failure(path, f"caller {c} is not listed",
                                        "add it to the callers of the row of its kind (file::function, comma-separated)"))
        for entry in sorted(listed.get(path, set()) - short):
            failures.append(Failure(path, f"{entry[0]}::{entry[1]} is no caller of the method",
                                    "name the functions that open it through its descriptor, its path or its stub"))
    failures.extend(check_write_hook(calls))
    failures.extend(check_account_reads(calls, reads if reads is not None else deskui / DEFAULT_READS, allowed))
    return failures


def check_row(row: Row, want, calls: Calls, stores: Stores, found, listed, seen_kinds, write_paths,
              every_write) -> Iterator[Failure]:
    m = row.method
    if m not in calls.methods:
        yield Failure(m, f"not a method of proto/ (line {row.line})", 'write the method\'s full path "/package.Service/Method"')
        return
    if m not in want:
        yield Failure(m, "needs no row: its name starts with no verb of change", "remove the row")
        return
    if row.writes not in KINDS:
        yield Failure(m, f"writes '{row.writes}' is none of {', '.join(sorted(KINDS))}", "pick one")
        return
    if (m, row.writes) in seen_kinds:
        yield Failure(m, f"a second '{row.writes}' row (line {row.line})", "keep one row per method and kind")
        return
    seen_kinds.add((m, row.writes))
    if row.writes != "store" and not row.note:
        yield Failure(m, f"a '{row.writes}' row without a note", "say in the note why the write needs no store")
    if row.writes not in STORED_KINDS and row.store:
        yield Failure(m, f"a '{row.writes}' row names a store", "leave the store empty, or make it a store row")
    mine: List[Site] = []
    for entry in entries(row.callers):
        if "::" not in entry:
            yield Failure(m, f"caller '{entry}' is not path/to/file.cpp::Function", "name the file and the function")
            continue
        rel, function = entry.split("::", 1)
        if rel not in calls.client.files:
            yield Failure(m, f"caller file {rel} does not exist", "name the file that builds the request")
            continue
        if not calls.defines(rel, function):
            yield Failure(m, f"{rel} defines no function {function}", "name the function that builds the request")
            continue
        key = (rel, function.rsplit("::", 1)[-1])
        if key in listed.setdefault(m, set()):
            yield Failure(m, f"caller {entry} is listed twice", "list each caller in one row of its method")
        listed[m].add(key)
        mine += [c for c in found[m] if (c.file, c.function.rsplit("::", 1)[-1]) == key]
    if row.writes == "unused":
        if row.callers or found[m]:
            yield Failure(m, "marked 'unused' but client code calls it", "say how App writes it")
        return
    if not row.callers:
        yield Failure(m, f"a '{row.writes}' row without callers", "name the callers, or mark the method unused")
    if row.writes in STORED_KINDS:
        yield from check_store(row, calls, stores, mine, write_paths, every_write)


def check_store(row: Row, calls: Calls, stores: Stores, mine: List[Site], write_paths, every_write) -> Iterator[Failure]:
    m = row.method
    own: Set[Site] = set()
    classes: List[Tuple[str, str]] = []
    if not entries(row.store):
        if row.writes in ("field", "list"):
            yield Failure(m, f"a {row.writes} row without its store: what the user set is not set on the record as read",
                          "write it through the record's store (path/to/file.cpp::Class), whose writeRecord sends it")
        else:
            yield Failure(m, "a store row without its store", "name the store: path/to/file.cpp::Class")
        return
    for store in entries(row.store):
        if "::" not in store:
            yield Failure(m, f"store '{store}' is not path/to/file.cpp::Class", "name the store's file and class")
            return
        rel, cls = store.split("::", 1)
        if rel not in calls.code:
            yield Failure(m, f"store file {rel} does not exist", "name the file that defines the store")
            return
        if not stores.declared(rel, cls):
            yield Failure(m, f"{cls} is no class of {rel} derived from core::state::RecordStore",
                          "derive the store from RecordStore (core/state/record_store.h)")
            return
        for hook in ("readRecord", "writeRecord"):
            if stores.member(rel, cls, hook) is None:
                yield Failure(m, f"store {cls} defines no {hook}", f"override {hook}: the base reads before it writes")
        own |= write_paths.get(store, set())
        classes.append((rel, cls))
    names = ", ".join(cls for _, cls in classes)
    members = {site for rel, cls in classes for site in stores.functions_of(rel, cls)}
    files = {rel for rel, _ in classes}
    reached_own = False
    for caller in mine:
        tops = climb(calls, caller, every_write)
        if not tops & own and through_store(calls, stores, caller, classes, calls.methods[m].name):
            continue
        for top in sorted(tops):
            if top in own:
                reached_own = True
            elif top in every_write:
                continue
            elif top in members or top.file in files:
                yield Failure(m, f"store {names} writes before its read: {top} sends the write outside writeRecord",
                              "change the record through the base (change), which reads it first; only writeRecord sends")
            else:
                yield Failure(m, f"caller {caller} is reached from {top}, outside its store: it builds the request outside {names}",
                              f"change the record through {names} (its change), not through the gateway")
    if mine and not reached_own:
        yield Failure(m, f"store {names} does not write through the row's callers",
                      "name the store whose writeRecord reaches these callers")


def through_store(calls: Calls, stores: Stores, caller: Site, classes: List[Tuple[str, str]], method: str) -> bool:
    """Whether the caller calls the store's own function named after the method (the list's
    deleteNotifications) on the store: it names the store's class or provider, itself or through a
    function of its file that does."""
    named = {method, method[:1].lower() + method[1:]}
    own = {site.function.rsplit("::", 1)[-1] for rel, cls in classes for site in stores.functions_of(rel, cls)} & named
    if not own:
        return False
    body = calls.body(caller)
    if not any(re.search(rf"\b{name}\s*\(", body) for name in own):
        return False
    store = set()
    for rel, cls in classes:
        store.add(cls)
        for r in {rel, rel.rsplit(".", 1)[0] + ".h"}:
            store |= set(re.findall(rf"NotifierProvider\s*<\s*(?:\w+::)*{re.escape(cls)}\s*>[^;(){{}}]*?\b(\w+)\s*[;({{]",
                                    calls.code.get(r, "")))
    words = set(WORD_RE.findall(body))
    if words & store:
        return True
    # One step: a function of the caller's file that hands it the store (listNotifier(tile)).
    return any(f.name.rsplit("::", 1)[-1] in words and set(WORD_RE.findall(calls.code[caller.file][f.start:f.end])) & store
               for f in calls.functions(caller.file))


def check_write_hook(calls: Calls) -> Iterator[Failure]:
    """Only the base calls a store's write: a store that calls it itself writes before its read."""
    call = re.compile(r"(?<![\w:])writeRecord\s*\(")
    for rel in calls.product:
        if rel == BASE_FILE or "writeRecord" not in calls.words[rel]:
            continue
        for f in calls.functions(rel):
            if f.name.rsplit("::", 1)[-1] == "writeRecord":
                continue
            if call.search(calls.code[rel], f.start, f.end) or re.search(r"->\s*writeRecord\s*\(|\.\s*writeRecord\s*\(",
                                                                         calls.code[rel][f.start:f.end]):
                yield Failure(f"{rel}::{f.name}", "calls writeRecord itself: the store writes before its read",
                              "change the record through the base (change); only the base calls writeRecord")


READ_COLUMNS = ["method", "note"]
DEFAULT_READS = "protocol/account_reads.tsv"
DEFAULT_ALLOWED = "scripts/account_reads_allowed.txt"
SESSION_FLAG_RE = re.compile(r"\.sessionScoped\s*=\s*true\b")
PROVIDER_DEFINITION_RE = re.compile(
    r"\bconst\s+(?:core::state::)?(Provider|StateProvider|FutureProvider|StreamProvider|NotifierProvider|"
    r"AsyncNotifierProvider|Family)\s*<")
NOTIFIER_KIND_RE = re.compile(r"\b(?:Async)?NotifierProvider\s*<\s*(?:[\w]+::)*(\w+)\s*>")


class ReadRow(NamedTuple):
    line: int
    method: str
    note: str


class Definition(NamedTuple):
    file: str
    name: str
    kinds: str  # the template arguments as written
    statement: str  # from the name to the end of the definition
    scoped: bool


def closing_angle(code: str, i: int) -> int:
    """The index just past the '>' that closes the '<' before i."""
    depth = 1
    while i < len(code) and depth:
        if code[i] == "<":
            depth += 1
        elif code[i] == ">":
            depth -= 1
        elif code[i] in ";{":
            return -1
        i += 1
    return i if depth == 0 else -1


def statement_end(code: str, i: int) -> int:
    """The ';' that ends the definition starting at i (outside parentheses and braces)."""
    depth = 0
    while i < len(code):
        c = code[i]
        if c in "({[":
            depth += 1
        elif c in ")}]":
            depth -= 1
        elif c == ";" and depth <= 0:
            return i
        i += 1
    return len(code)


class SessionHolders:
    """What a session holds in the client: the providers declared session-scoped, the notifier
    classes only such providers build, the record stores, and the functions the allowed list names
    with the way a session holds them."""

    def __init__(self, calls: Calls, allowed: Optional[Dict[str, str]] = None):
        self.calls = calls
        self.allowed = allowed or {}
        self.definitions: List[Definition] = []
        for rel in calls.product:
            code = calls.code[rel]
            if "Provider" not in code and "Family" not in code:
                continue
            for m in PROVIDER_DEFINITION_RE.finditer(code):
                close = closing_angle(code, m.end())
                if close < 0:
                    continue
                named = re.match(r"\s*(\w+)\s*([({;])", code[close:])
                if not named or named.group(2) == ";":
                    continue  # a declaration, or no provider
                end = statement_end(code, close + named.start(2))
                statement = code[close:end]
                self.definitions.append(Definition(rel, named.group(1), code[m.start(1):close], statement,
                                                   bool(SESSION_FLAG_RE.search(statement))))
        self.by_file: Dict[str, List[Definition]] = {}
        self.notifiers: Dict[str, List[Definition]] = {}
        for d in self.definitions:
            self.by_file.setdefault(d.file, []).append(d)
            for cls in NOTIFIER_KIND_RE.findall(d.kinds):
                self.notifiers.setdefault(cls, []).append(d)
        self.stores = {name for name, places in calls.classes.items()
                       if any("RecordStore" in bases for _, bases in places)}

    def held(self, site: Site) -> Optional[bool]:
        """Whether a session holds what the function reads: true for a session-scoped provider, false
        for another provider or a page (a widget, the composition root), none for what only hands
        the read on (a gateway, a helper of the domain)."""
        if str(site) in self.allowed:
            return True
        parts = site.function.split("::")
        name = parts[-1]
        for d in self.by_file.get(site.file, []):
            # A provider's body, or a function handed to a provider as its body.
            if d.name == name or re.search(rf"[(,]\s*&?\s*{re.escape(name)}\s*[,)]", d.statement):
                return d.scoped
        cls = parts[-2] if len(parts) > 1 else ""
        if cls in self.stores:
            return True
        if cls in self.notifiers:
            return all(d.scoped for d in self.notifiers[cls])
        if "/presentation/" in site.file or site.file.startswith("app/"):
            return False
        return None

    def scoped_provider(self, site: Site) -> bool:
        """Whether the function is a session-scoped provider's: its body, a function handed to it as its
        body, or a member of a notifier class only such providers build (a store or an allowed line is
        none of them)."""
        parts = site.function.split("::")
        name = parts[-1]
        for d in self.by_file.get(site.file, []):
            if d.name == name or re.search(rf"[(,]\s*&?\s*{re.escape(name)}\s*[,)]", d.statement):
                return d.scoped
        cls = parts[-2] if len(parts) > 1 else ""
        return cls in self.notifiers and cls not in self.stores and all(d.scoped for d in self.notifiers[cls])


class ReadCalls(WriteCalls):
    """The callers of a read as the record writes find them, where a caller also sees a declaration
    through what the headers it includes include (a page that reaches another feature's gateway
    through that feature's providers)."""

    def sees(self, caller: Site, files: Set[str]) -> bool:
        if super().sees(caller, files):
            return True
        own = caller.file.rsplit(".", 1)[0] + ".h"
        direct = self.includes.get(caller.file, set()) | self.includes.get(own, set())
        return any(self.includes.get(inc, set()) & files for inc in direct)


def climb_to_session(calls: WriteCalls, holders: SessionHolders, site: Site, depth: int = CLIMB_DEPTH,
                     seen: Optional[Set[Site]] = None) -> Set[Tuple[Site, bool]]:
    """What the site is reached from, by name, that no session holds: a provider that is not
    session-scoped or a page (true), or the first function no one calls so (false). Climbing stops
    at a provider or a page."""
    seen = set() if seen is None else seen
    if site in seen:
        return set()
    seen.add(site)
    verdict = holders.held(site)
    if verdict is not None:
        return set() if verdict else {(site, True)}
    if depth == 0:
        return {(site, False)}
    name = site.function.rsplit("::", 1)[-1]
    # A base every service shares (core's) joins nothing.
    files = {f for f in calls.seen_by(site) if not f.startswith("core/") or f.rsplit(".", 1)[0] == site.file.rsplit(".", 1)[0]}
    ups = {c for c in calls.calling(name) if calls.sees(c, files)} - {site}
    if not ups:
        return {(site, False)}
    out: Set[Tuple[Site, bool]] = set()
    for up in ups:
        out |= climb_to_session(calls, holders, up, depth - 1, seen)
    return out


def climb_to_scoped(calls: WriteCalls, holders: SessionHolders, site: Site, depth: int = CLIMB_DEPTH,
                    seen: Optional[Set[Site]] = None) -> Set[Site]:
    """The session-scoped providers the site is reached from, by name (climbing stops at any provider
    or page)."""
    seen = set() if seen is None else seen
    if site in seen:
        return set()
    seen.add(site)
    verdict = holders.held(site)
    if verdict is not None:
        return {site} if verdict and holders.scoped_provider(site) else set()
    if depth == 0:
        return set()
    name = site.function.rsplit("::", 1)[-1]
    files = {f for f in calls.seen_by(site) if not f.startswith("core/") or f.rsplit(".", 1)[0] == site.file.rsplit(".", 1)[0]}
    out: Set[Site] = set()
    for up in {c for c in calls.calling(name) if calls.sees(c, files)} - {site}:
        out |= climb_to_scoped(calls, holders, up, depth - 1, seen)
    return out


def read_allowed(path: pathlib.Path, calls: Calls) -> Tuple[Dict[str, str], List[Failure]]:
    """path/to/file.cpp::Function, a tab, and how a session holds what it reads."""
    allowed: Dict[str, str] = {}
    failures: List[Failure] = []
    if not path.is_file():
        return allowed, failures
    for n, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        entry, _, reason = raw.partition("\t")
        entry, reason = entry.strip(), reason.strip()
        rel, _, function = entry.partition("::")
        if not reason:
            failures.append(Failure(f"{path.name}:{n}", f"{entry} without a reason", "say how a session holds what it reads"))
        elif rel not in calls.code or not calls.defines(rel, function):
            failures.append(Failure(f"{path.name}:{n}", f"{entry} is no function of the client", "remove the line"))
        else:
            allowed[entry] = reason
    return allowed, failures


def check_account_reads(calls: WriteCalls, table: pathlib.Path, allowed_file: Optional[pathlib.Path] = None) -> List[Failure]:
    if not table.is_file():
        return [Failure(str(table), "no table of the account's reads", "\t".join(READ_COLUMNS))]
    rows, failures = read_rows(table, READ_COLUMNS, ReadRow)
    calls = ReadCalls(calls.client, calls.methods)
    allowed, bad = read_allowed(allowed_file, calls) if allowed_file is not None else ({}, [])
    failures.extend(bad)
    holders = SessionHolders(calls, allowed)
    seen: Set[str] = set()
    for row in rows:
        m = row.method
        if m not in calls.methods:
            failures.append(Failure(m, f"not a method of proto/ (line {row.line})",
                                    'write the method\'s full path "/package.Service/Method"'))
            continue
        if m in seen:
            failures.append(Failure(m, f"a second row (line {row.line})", "keep one row per method"))
            continue
        seen.add(m)
        if not row.note:
            failures.append(Failure(m, "a row without a note", "say whose data the read answers with"))
        callers = calls.callers(m)
        if not callers:
            failures.append(Failure(m, "no client code reads it", "remove the row"))
        for caller in sorted(callers):
            for top, reader in sorted(climb_to_session(calls, holders, caller)):
                if not reader:
                    problem = f"caller {caller} is reached from {top}, which nothing calls by name"
                elif top == caller:
                    problem = f"caller {caller} is no session-scoped provider"
                else:
                    problem = f"caller {caller} is reached from {top}, which no session holds"
                failures.append(Failure(
                    m, problem, "read it in a provider declared session-scoped (.sessionScoped = true, "
                    "core/state/session.h) or a record store, and show what that provider holds"))
    # A stream a session-scoped provider opens is of the session: without its row, that provider
    # could drop its declaration and nothing would say so.
    for m, method in sorted(calls.methods.items()):
        if m in seen or not method.server_streaming:
            continue
        scoped = set()
        for caller in calls.callers(m):
            scoped |= climb_to_scoped(calls, holders, caller)
        for top in sorted(scoped):
            failures.append(Failure(m, f"a stream that the session-scoped {top} opens has no row",
                                    "add a row: the method and whose data its stream carries"))
    return failures


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("deskui", type=pathlib.Path, help="the client's source folder (client/cmd/deskui)")
    parser.add_argument("--proto", type=pathlib.Path, help="the .proto tree (default: proto/ of the repository)")
    parser.add_argument("--table", type=pathlib.Path, help=f"the table (default: {DEFAULT_TABLE} under the client)")
    parser.add_argument("--reads", type=pathlib.Path, help=f"the account's reads (default: {DEFAULT_READS} under the client)")
    parser.add_argument("--allowed", type=pathlib.Path,
                        help=f"callers a session holds another way (default: {DEFAULT_ALLOWED} of the repository)")
    parser.add_argument("--list", action="store_true", help="print the methods that write and who calls them")
    args = parser.parse_args(argv[1:])
    proto_root = args.proto or args.deskui.resolve().parents[2] / "proto"
    table = args.table or args.deskui / DEFAULT_TABLE
    reads = args.reads or args.deskui / DEFAULT_READS
    allowed = args.allowed or args.deskui.resolve().parents[2] / DEFAULT_ALLOWED
    if args.list:
        proto = proto_reader.Proto(proto_root)
        calls = WriteCalls(Client(args.deskui), proto.methods)
        for path in writing_methods(proto):
            print(f"{path}\t{','.join(sorted(str(c) for c in calls.callers(path)))}")
        return 0
    try:
        failures = check(proto_root, args.deskui, table, reads, allowed)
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
