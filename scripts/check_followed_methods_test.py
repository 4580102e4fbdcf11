#!/usr/bin/env python3
"""The followed-methods check on a small protocol and client whose table is complete, and on copies that break it."""

import io
import pathlib
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_followed_methods as checker  # noqa: E402
import proto_reader  # noqa: E402

FIXTURE = HERE / "testdata" / "followed_methods"
# Pages that open a stream past the watch base, each in its own way; planted into a copy of the fixture.
PLANTS = HERE / "testdata" / "followed_methods_plants"
TABLE = "protocol/followed_methods.tsv"


class Copy:
    """A copy of the fixture to break."""

    def __enter__(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)
        shutil.copytree(FIXTURE, self.root, dirs_exist_ok=True)
        return self

    def __exit__(self, *exc):
        self.tmp.cleanup()

    def edit(self, rel, old, new):
        path = self.root / rel
        text = path.read_text(encoding="utf-8")
        assert old in text, (rel, old)
        path.write_text(text.replace(old, new), encoding="utf-8")

    def run(self, *flags):
        return run(self.root, *flags)


def run(root, *flags):
    out = io.StringIO()
    with redirect_stdout(out):
        status = checker.main(["check_followed_methods.py", str(root / "deskui"), "--proto", str(root / "proto"),
                               *flags])
    return status, out.getvalue()


class ProtoReaderTest(unittest.TestCase):
    def test_methods_kinds_and_types_across_packages_nesting_and_comments(self):
        proto = proto_reader.Proto(FIXTURE / "proto")
        kinds = {p: (m.kind, m.request, m.response) for p, m in proto.methods.items()}
        self.assertEqual(kinds, {
            "/acme.notes.NoteService/ListNotes": ("unary", "acme.notes.ListNotesRequest", "acme.notes.ListNotesResponse"),
            "/acme.notes.NoteService/GetNote": ("unary", "acme.notes.GetNoteRequest", "acme.notes.GetNoteResponse"),
            "/acme.notes.NoteService/WatchNotes": ("stream", "acme.notes.WatchNotesRequest", "acme.notes.NoteEvent"),
            "/acme.notes.NoteService/UploadNotes": ("client-stream", "acme.notes.Note", "acme.notes.GetNoteResponse"),
            "/acme.notes.NoteService/FindNotes": ("unary", "acme.notes.Outer.FindRequest", "acme.notes.GetNoteResponse"),
            "/acme.peers.PeerService/WatchPeers": ("stream", "acme.peers.WatchPeersRequest", "acme.peers.PeerEvent"),
        })
        note = [f.name for _, f in proto.fields("acme.notes.Note")]
        self.assertEqual(note, ["id", "text", "image", "labels", "at"])

    def test_continuations_are_found_at_any_depth_and_only_there(self):
        want = checker.needed(proto_reader.Proto(FIXTURE / "proto"))
        self.assertEqual(want, {
            "/acme.notes.NoteService/FindNotes": ("list", ["request.window.offset"]),
            "/acme.notes.NoteService/ListNotes": ("list", ["response.paging.next_page_token"]),
            "/acme.notes.NoteService/UploadNotes": ("client-stream", []),
            "/acme.notes.NoteService/WatchNotes": ("stream", []),
            "/acme.peers.PeerService/WatchPeers": ("stream", []),
        })

    def test_a_bidi_method_is_a_stream_and_a_field_named_like_a_continuation_counts(self):
        cases = [
            ("rpc Talk(stream A) returns (stream A);", "message A { string text = 1; }", ("stream", [])),
            ("rpc Get(A) returns (A);", "message A { oneof x { int32 page = 1; } }", ("list", ["request.page", "response.page"])),
            ("rpc Get(A) returns (A);", "message A { map<string, int64> sequence = 1; }",
             ("list", ["request.sequence", "response.sequence"])),
            ("rpc Get(A) returns (A);", "message A { int32 page_size = 1; /* string cursor = 2; */ }", None),
            # A position message the request sends as after and the answer hands back as next.
            ("rpc List(Q) returns (R);", "message P { int64 at = 1; } message Q { P after = 1; } message R { P next = 1; }",
             ("list", ["request.after", "response.next"])),
            # The same round trip under names of its own: the answer's next_* is the request's next value.
            ("rpc List(Q) returns (R);",
             "message P { int64 at = 1; } message Q { P resume_from = 1; } message R { P next_position = 1; }",
             ("list", ["request.resume_from", "response.next_position"])),
            # A validity bound and a record echoed back under its own name are no continuation.
            ("rpc Set(Q) returns (R);",
             "message C { string id = 1; } message Q { C config = 1; int64 not_after = 2; } message R { C config = 1; }",
             None),
        ]
        for rpc, message, expected in cases:
            with self.subTest(rpc=rpc, message=message), tempfile.TemporaryDirectory() as tmp:
                pathlib.Path(tmp, "x.proto").write_text(f"syntax = \"proto3\";\npackage x;\n{message}\n"
                                                        f"service S {{ {rpc} }}\n", encoding="utf-8")
                want = checker.needed(proto_reader.Proto(pathlib.Path(tmp)))
                self.assertEqual(next(iter(want.values()), None), expected)


class FollowedMethodsCheckerTest(unittest.TestCase):
    def test_the_fixture_passes(self):
        self.assertEqual(run(FIXTURE), (0, ""))

    def test_breakages_fail_with_the_method_and_a_hint(self):
        cases = [
            # A new streaming method without a row.
            ("proto/acme/notes/notes.proto", "  rpc FindNotes", "  rpc TailNotes(GetNoteRequest) returns (stream NoteEvent);\n  rpc FindNotes",
             "/acme.notes.NoteService/TailNotes: no row"),
            # A unary method that gains a continuation.
            ("proto/acme/notes/notes.proto", "message GetNoteRequest { string id = 1; }",
             "message GetNoteRequest { string id = 1; string cursor = 2; }", "/acme.notes.NoteService/GetNote: no row"),
            # A renamed client function.
            ("deskui/features/notes/data/notes_client.cpp", "NotesClient::listAll()", "NotesClient::readAll()",
             "defines no function NotesClient::listAll"),
            # A removed test, and one whose file no test target builds.
            ("deskui/features/notes/data/notes_client_test.cpp", "TEST(NotesUpload, AnErrorEndsTheUploadPlainly) {}", "",
             "test NotesUpload.AnErrorEndsTheUploadPlainly is no TEST"),
            (f"deskui/{TABLE}", "NotesClient.ARepeatedTokenFailsTheListing", "NotesUnbuilt.IsNeverRun",
             "which no CMake test target builds"),
            # A policy row opened as an operation; a pager row without the pager.
            ("deskui/features/notes/data/notes_client.cpp", "call_ = stub().serverStream(key, kWatchNotes, {}, handlers([this] { onFinished(); }));",
             "call_ = core::connection::WatchReopener::openOnce(stub(), [&](const core::connection::StreamKey& once) {\n"
             "      return stub().serverStream(once, kWatchNotes, {}, handlers([this] { onFinished(); }));\n    });",
             "a 'policy' row that features/notes/data/notes_client.cpp::NotesWatcher::start opens with an operation's key"),
            ("deskui/features/notes/data/notes_client.cpp", "core::paging::walkPages(", "walkAll(",
             "does not use the pager"),
            # A 'none' row whose method product code calls.
            ("deskui/features/notes/domain/notes_list.cpp", "rows_ =",
             'static constexpr auto kFind = "/acme.notes.NoteService/FindNotes";\n  rows_ =',
             "marked 'none' but client code calls it: features/notes/domain/notes_list.cpp"),
            # A row for a method that is gone, or that needs none.
            (f"deskui/{TABLE}", "/acme.notes.NoteService/FindNotes\tlist", "/acme.notes.NoteService/FindNote\tlist",
             "/acme.notes.NoteService/FindNote: not a method of proto/"),
            (f"deskui/{TABLE}", "/acme.notes.NoteService/FindNotes\tlist", "/acme.notes.NoteService/GetNote\tlist",
             "/acme.notes.NoteService/GetNote: needs no row"),
            # A kind that is not proto/'s, a stream said to be paged, a row nothing calls.
            (f"deskui/{TABLE}", "UploadNotes\tclient-stream", "UploadNotes\tstream", "where proto/ says 'client-stream'"),
            (f"deskui/{TABLE}", "WatchNotes\tstream\tpolicy", "WatchNotes\tstream\tpager", "a stream cannot be followed as 'pager'"),
            (f"deskui/{TABLE}", "FindNotes\tlist\tnone\t\t", "FindNotes\tlist\tone-page\tfeatures/notes/domain/notes_list.cpp::NotesList::load\tNotesClient.ARepeatedTokenFailsTheListing",
             "no client code calls it"),
        ]
        for rel, old, new, expected in cases:
            with self.subTest(expected=expected), Copy() as copy:
                copy.edit(rel, old, new)
                status, out = copy.run()
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)
                self.assertIn("fix: ", out)

    def test_callers_and_the_keys_they_open_with(self):
        watcher = "deskui/features/notes/data/notes_client.cpp"
        cases = [
            # A listed function that does not call the method.
            (f"deskui/{TABLE}", "NotesWatcher::start\t", "NotesWatcher::start,features/notes/domain/notes_list.cpp::NotesList::load\t",
             "features/notes/domain/notes_list.cpp::NotesList::load is no caller of the method", ()),
            # A 'once' row that a watch base opens: it is followed, and says so.
            (watcher, "core::connection::WatchReopener::openOnce(", "uploadWith(",
             "a 'once' row that features/notes/data/notes_client.cpp::NotesClient::upload opens with a watch base's key", ()),
            # A 'none' method opened through its descriptor in a function, or through its generated stub.
            ("deskui/features/notes/data/note_methods.h", "#undef NOTE_METHOD",
             "NOTE_METHOD(FindNotes, FindRequest, GetNoteResponse)\n#undef NOTE_METHOD",
             "marked 'none' but client code calls it", ("deskui/features/notes/domain/finder.cpp",
                                                         '#include "features/notes/data/note_methods.h"\n'
                                                         "void Finder::find() { stub().unary(kFindNotes, {}); }\n")),
            ("deskui/features/notes/domain/notes_list.cpp", "// The list the page shows",
             '#include "acme/notes/notes.grpc.pb.h"\nvoid Finder::find() { NoteService::Stub s; s.FindNotes(&c, r, &a); }\n'
             "// The list the page shows", "marked 'none' but client code calls it", ()),
        ]
        for rel, old, new, expected, extra in cases:
            with self.subTest(expected=expected), Copy() as copy:
                copy.edit(rel, old, new)
                if extra:
                    (copy.root / extra[0]).write_text(extra[1], encoding="utf-8")
                status, out = copy.run()
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_a_second_caller_is_found_by_the_methods_name(self):
        with Copy() as copy:
            copy.edit("deskui/features/notes/domain/notes_list.cpp", "// The list the page shows",
                      "void NotesPanel::follow(const StreamKey& key) { sub_ = client_->watchNotes(key); }\n"
                      "// The list the page shows")
            (copy.root / "deskui/features/notes/data/notes_client.h").write_text(
                "class NotesClient { Stream watchNotes(const StreamKey& key); };\n", encoding="utf-8")
            copy.edit("deskui/features/notes/data/notes_client.cpp", "class NotesWatcher final {",
                      "Stream NotesClient::watchNotes(const StreamKey& key) { return openStream(key, kWatchNotes); }\n\n"
                      "class NotesWatcher final {")
            copy.edit("deskui/features/notes/domain/notes_list.cpp", "// The list the page shows",
                      '#include "features/notes/data/notes_client.h"\n// The list the page shows')
            status, out = copy.run()
            # The panel is found through the client's function named after the method, which only hands it on.
            self.assertEqual(status, 1)
            self.assertIn("caller features/notes/domain/notes_list.cpp::NotesPanel::follow is not listed", out)
            self.assertNotIn("NotesClient::watchNotes is not listed", out)
            # Without the client's header the panel cannot be calling it.
            copy.edit("deskui/features/notes/domain/notes_list.cpp", '#include "features/notes/data/notes_client.h"\n', "")
            self.assertNotIn("NotesPanel::follow", copy.run()[1])

    def test_every_function_the_key_is_handed_through_is_read(self):
        peers = "deskui/features/peers/domain/peer_list.cpp"
        cases = [
            # The caller of the gateway is handed its key by a function that opens it as an operation.
            (peers, "void PeerList::follow(",
             "void PeerList::refreshOnce() {\n"
             "  core::connection::WatchReopener::openOnce(stub_, [&](const core::connection::StreamKey& key) { follow(key); });\n"
             "}\n\nvoid PeerList::follow(",
             "a 'policy' row that features/peers/domain/peer_list.cpp::PeerList::refreshOnce opens with an "
             "operation's key"),
            # An upload whose opener is handed its key by the operation's own call passes; one handed a
            # watch's key does not.
            ("deskui/features/notes/data/notes_client.cpp", "void NotesClient::upload(QList<Note> notes) {",
             "void NotesClient::uploadWith(const core::connection::StreamKey& key) {\n"
             "  stream_ = stub().clientStream(key, kUploadNotes, handlers([this] { done(); }));\n"
             "}\n\nvoid NotesClient::follow() {\n"
             "  reopener_.setHooks({.open = [this](const core::connection::StreamKey& key) { uploadWith(key); }});\n"
             "}\n\nvoid NotesClient::upload(QList<Note> notes) {",
             "a 'once' row that features/notes/data/notes_client.cpp::NotesClient::follow opens with a watch base's key"),
        ]
        for rel, old, new, expected in cases:
            with self.subTest(expected=expected), Copy() as copy:
                copy.edit(rel, old, new)
                status, out = copy.run()
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)
        with Copy() as copy:
            copy.edit("deskui/features/notes/data/notes_client.cpp", "void NotesClient::upload(QList<Note> notes) {\n"
                      "  stream_ = core::connection::WatchReopener::openOnce(stub(), [this](const core::connection::StreamKey& key) {\n"
                      "    return stub().clientStream(key, kUploadNotes, handlers([this] { done(); }));\n  });",
                      "void NotesClient::uploadWith(const core::connection::StreamKey& key) {\n"
                      "  stream_ = stub().clientStream(key, kUploadNotes, handlers([this] { done(); }));\n}\n\n"
                      "void NotesClient::upload(QList<Note> notes) {\n"
                      "  core::connection::WatchReopener::openOnce(stub(), [this](const core::connection::StreamKey& key) {\n"
                      "    uploadWith(key);\n  });")
            copy.edit(f"deskui/{TABLE}", "features/notes/data/notes_client.cpp::NotesClient::upload\t",
                      "features/notes/data/notes_client.cpp::NotesClient::uploadWith\t")
            self.assertEqual(copy.run(), (0, ""))

    def test_planted_pages_that_open_a_stream_past_the_watch_base_fail(self):
        cases = [
            ("peer_ticker.cpp", [
                "caller features/peers/presentation/peer_ticker.cpp::PeerTicker::start is not listed",
                "a 'policy' row that features/peers/presentation/peer_ticker.cpp::PeerTicker::start opens with an "
                "operation's key"]),
            ("peer_probe.cpp", [
                "caller features/peers/presentation/peer_probe.cpp::PeerProbe::start is not listed",
                "features/peers/presentation/peer_probe.cpp: reaches the node agent past the watch base and the stubs: "
                "#include <grpcpp/generic/generic_stub.h>, #include <grpcpp/grpcpp.h>, grpc::CreateChannel, "
                "grpc::InsecureChannelCredentials, grpc::GenericStub, channelTarget"]),
        ]
        for plant, expected in cases:
            with self.subTest(plant=plant), Copy() as copy:
                page = copy.root / "deskui/features/peers/presentation" / plant
                page.parent.mkdir(parents=True, exist_ok=True)
                shutil.copy(PLANTS / plant, page)
                status, out = copy.run()
                self.assertEqual(status, 1, out)
                for line in expected:
                    self.assertIn(line, out)

    def test_grpc_of_its_own_outside_the_connection_fails_and_a_status_does_not(self):
        refused = [
            ("#include <grpcpp/grpcpp.h>\n", "#include <grpcpp/grpcpp.h>"),
            ('#include "acme/peers/peers.grpc.pb.h"\n', "peers.grpc.pb.h"),
            ("void f() { auto s = acme::peers::PeerService::NewStub(c); }\n", "NewStub"),
            ("void f() { ::grpc::ClientContext context; }\n", "grpc::ClientContext"),
            ("class R final : public grpc::ClientReadReactor<PeerEvent> {};\n", "grpc::ClientReadReactor"),
            ("using namespace grpc;\nvoid f() { GenericStub stub(channel); }\n", "GenericStub"),
            ("namespace g = grpc;\nvoid f() { g::TemplatedGenericStub<A, B> s(c); }\n", "namespace g = grpc"),
            ("void f() { grpc_channel_create(target, creds, args); }\n", "grpc_channel_create"),
            ("QString f(const Connector& c) { return c.channelTarget(); }\n", "channelTarget"),
            ("void f() { s_ = core::connection::testing::openedForATest([&](const StreamKey& k) { return g.watchPeers(k); }); }\n",
             "openedForATest"),
        ]
        for text, expected in refused:
            with self.subTest(text=text), Copy() as copy:
                (copy.root / "deskui/features/peers/domain/raw.cpp").write_text(text, encoding="utf-8")
                status, out = copy.run()
                self.assertEqual(status, 1, out)
                self.assertIn("features/peers/domain/raw.cpp: reaches the node agent past the watch base", out)
                self.assertIn(expected, out)
        allowed = ('#include <grpcpp/support/status.h>\n'
                   "bool f(const grpc::Status& s) { return s.error_code() == grpc::StatusCode::UNAVAILABLE ||\n"
                   "  s.error_code() == grpc::UNIMPLEMENTED; }\n"
                   "int g(const Config& c) { return c.grpc_port(); }\n"
                   "// grpc::GenericStub in a comment names nothing\n")
        with Copy() as copy:
            (copy.root / "deskui/features/peers/domain/status.cpp").write_text(allowed, encoding="utf-8")
            # The connection itself, and a test's own server, use gRPC as they need.
            connection = copy.root / "deskui/core/connection/channel.cpp"
            connection.parent.mkdir(parents=True)
            connection.write_text("auto c = grpc::CreateChannel(t, grpc::InsecureChannelCredentials());\n", encoding="utf-8")
            (copy.root / "deskui/features/peers/domain/peer_list_test.cpp").write_text(
                "TEST_F(PeerListTest, AWatchThatEndsAtOnceEndsAfterItsRow) { grpc::GenericStub s(c); }\n", encoding="utf-8")
            self.assertEqual(copy.run(), (0, ""))

    def test_a_method_named_in_a_test_or_a_fake_is_not_called(self):
        with Copy() as copy:
            copy.edit("deskui/features/notes/data/notes_client_test.cpp", "TEST(NotesClient",
                      'const char* k = "/acme.notes.NoteService/FindNotes";\nTEST(NotesClient')
            self.assertEqual(copy.run(), (0, ""))

    def test_todo_rows_pass_only_when_allowed(self):
        with Copy() as copy:
            copy.edit(f"deskui/{TABLE}", "features/notes/data/notes_client.cpp::NotesWatcher::start\t"
                      "NotesWatchTest.AStreamThatEndsAtOnceEndsAfterItsRow", "TODO-lead\tTODO-lead")
            status, out = copy.run()
            self.assertEqual(status, 1)
            self.assertIn("/acme.notes.NoteService/WatchNotes: 'TODO-lead'", out)
            self.assertEqual(copy.run("--allow-todo"), (0, ""))

    def test_a_broken_table_line_is_named(self):
        with Copy() as copy:
            copy.edit(f"deskui/{TABLE}", "\tone upload; its error ends it", " one upload")
            status, out = copy.run()
            self.assertEqual(status, 1)
            self.assertIn("followed_methods.tsv:5: 5 cells", out)


if __name__ == "__main__":
    unittest.main()
