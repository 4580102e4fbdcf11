#!/usr/bin/env python3
"""The record-writes check on a small protocol and client whose table is complete, and on copies that break it."""

import io
import pathlib
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_record_writes as checker  # noqa: E402

FIXTURE = HERE / "testdata" / "record_writes"
TABLE = "deskui/protocol/record_writes.tsv"
PAGE = "deskui/features/notes/presentation/settings_page.cpp"
STORE = "deskui/features/notes/domain/settings_store.cpp"
STORE_HEADER = "deskui/features/notes/domain/settings_store.h"
GATEWAY_INCLUDE = '#include "features/notes/domain/settings_store.h"\n'
READS = "deskui/protocol/account_reads.tsv"
NOTES = "deskui/features/notes/domain/notes_list.cpp"
NOTES_PAGE = "deskui/features/notes/presentation/notes_page.cpp"
SETTINGS_PAGE = "deskui/features/notes/presentation/settings_page.cpp"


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

    def run(self):
        return run(self.root)


def run(root):
    out = io.StringIO()
    with redirect_stdout(out):
        status = checker.main(["check_record_writes.py", str(root / "deskui"), "--proto", str(root / "proto")])
    return status, out.getvalue()


class RecordWritesCheckerTest(unittest.TestCase):
    def test_the_fixture_passes(self):
        self.assertEqual(run(FIXTURE), (0, ""))

    def test_breakages_fail_with_the_method_and_a_hint(self):
        cases = [
            # A caller that builds the request outside its store: the page writes through the gateway.
            (PAGE, "void SettingsPage::pin(",
             "void SettingsPage::saveNow() { (void)read(settingsGatewayProvider)->storeSettings(settings_); }\n\n"
             "void SettingsPage::pin(",
             "reached from features/notes/presentation/settings_page.cpp::SettingsPage::saveNow, outside its store"),
            # A store that writes before its read: a function of its own sends past the base.
            (STORE, "QCoro::Task<Settings> SettingsStore::readRecord()",
             "QCoro::Task<Settings> SettingsStore::save(Settings settings) {\n"
             "  return writeSettings(ref().read(settingsGatewayProvider), std::move(settings));\n}\n\n"
             "QCoro::Task<Settings> SettingsStore::readRecord()",
             "store SettingsStore writes before its read: features/notes/domain/settings_store.cpp::SettingsStore::save"),
            # A store that calls its own write hook.
            (STORE, "QCoro::Task<Settings> SettingsStore::readRecord()",
             "QCoro::Task<void> SettingsStore::saveAtOnce(Settings s) { co_await writeRecord(s); }\n\n"
             "QCoro::Task<Settings> SettingsStore::readRecord()",
             "SettingsStore::saveAtOnce: calls writeRecord itself: the store writes before its read"),
            # A store without a read, and one that is no RecordStore.
            (STORE, "QCoro::Task<Settings> SettingsStore::readRecord() { return ref().read(settingsGatewayProvider)->readSettings(); }",
             "", "store SettingsStore defines no readRecord"),
            (STORE_HEADER, "public core::state::RecordStore<Settings>", "public core::state::Notifier<Settings>",
             "SettingsStore is no class of features/notes/domain/settings_store.cpp derived from core::state::RecordStore"),
            # A new writing method without a row, and a row for a method that does not write.
            ("proto/acme/notes/settings.proto", "  rpc SetPinned(",
             "  rpc UpdateTheme(SetSettingsRequest) returns (SetSettingsResponse);\n  rpc SetPinned(",
             "/acme.notes.SettingsService/UpdateTheme: no row"),
            (TABLE, "/acme.notes.SettingsService/SetPinned\tfield",
             "/acme.notes.SettingsService/GetSettings\tfield", "needs no row: its name starts with no verb of change"),
            # A method whose path is joined to its service's prefix at run time, without its row.
            (TABLE, "/acme.notes.NotesService/RenameNote\tform\t\tfeatures/notes/presentation/notes_page.cpp::NotesPage::rename"
             "\tthe prompt opens on the title shown\n", "",
             "/acme.notes.NotesService/RenameNote: no row"),
            # A page that deletes through the gateway, not through the list's store.
            (NOTES_PAGE, "(void)read(notesStoreProvider.notifier()).deleteNotes({noteId});",
             "(void)read(notesGatewayProvider)->deleteNotes({noteId});",
             "caller features/notes/presentation/notes_page.cpp::NotesPage::remove is reached from"),
            # A list row without the list's store.
            (TABLE, "DeleteNotes\tlist\tfeatures/notes/domain/notes_store.cpp::NotesStore\t", "DeleteNotes\tlist\t\t",
             "a list row without its store"),
            # A caller not listed; a kind that is none; a left-out row that says not why.
            (TABLE, "\tfeatures/notes/domain/settings_store.cpp::writePin\t", "\t\t",
             "caller features/notes/domain/settings_store.cpp::writePin is not listed"),
            (TABLE, "SetPinned\tfield", "SetPinned\tflag", "writes 'flag' is none of"),
            (TABLE, "\tone flag of a note", "\t", "a 'field' row without a note"),
            # One caller in two rows of its method.
            (TABLE, "/acme.notes.SettingsService/SetPinned\tfield",
             "/acme.notes.SettingsService/SetSettings\tform\t\t"
             "features/notes/data/settings_grpc_service.cpp::SettingsGrpcService::storeSettings\tthe form\n"
             "/acme.notes.SettingsService/SetPinned\tfield", "listed twice"),
            # A store whose write reaches none of the row's callers.
            (STORE, "return writeSettings(ref().read(settingsGatewayProvider), std::move(settings));",
             "return ref().read(settingsGatewayProvider)->readSettings();",
             "store SettingsStore does not write through the row's callers"),
        ]
        for rel, old, new, expected in cases:
            with self.subTest(expected=expected), Copy() as copy:
                copy.edit(rel, old, new)
                status, out = copy.run()
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)
                self.assertIn("fix: ", out)

    def test_a_method_writes_when_its_name_starts_with_a_verb_of_change(self):
        cases = {
            "SetPinned": True, "UpdateTheme": True, "DeleteNotifications": True, "MarkAllAsRead": True,
            "RenameSpace": True, "PutGuestGrant": True, "RevokeRemoteDevice": True, "ClearThreadMessages": True,
            "ResetConfig": True, "InstallPlugin": True,
            # its verb misleads: a decision, a message added
            "ResolveRunApproval": True, "SendAgentMessage": True,
            "GetSettings": False, "ListNotes": False, "WatchTasks": False, "ConvertImage": False,
            "StartRun": False, "CancelTask": False, "Settings": False,
            # a format first, or a verb of change that answers a new file and keeps nothing
            "PDFToImages": False, "AddPDFWatermark": False, "MergeVideos": False,
        }
        for name, expected in cases.items():
            with self.subTest(name=name):
                self.assertEqual(checker.writes(name), expected)

    def test_the_callers_of_a_path_joined_at_run_time_are_found(self):
        with Copy() as copy:
            copy.edit(TABLE, "features/notes/presentation/notes_page.cpp::NotesPage::rename\t", "\t")
            status, out = copy.run()
            self.assertEqual(status, 1, out)
            self.assertIn("caller features/notes/presentation/notes_page.cpp::NotesPage::rename is not listed", out)

    def test_a_path_bound_through_a_second_constant_is_found(self):
        # The path in a header, the call's descriptor bound to it: the caller is still the caller.
        service = "deskui/features/notes/data/settings_grpc_service.cpp"
        with Copy() as copy:
            (copy.root / "deskui/features/notes/data/settings_paths.h").write_text(
                'inline constexpr char kSetSettingsPath[] = "/acme.notes.SettingsService/SetSettings";\n', encoding="utf-8")
            copy.edit(service, '#include "features/notes/data/settings_grpc_service.h"\n',
                      '#include "features/notes/data/settings_grpc_service.h"\n#include "features/notes/data/settings_paths.h"\n')
            copy.edit(service, 'constexpr auto kSetSettings = "/acme.notes.SettingsService/SetSettings";',
                      "constexpr UnaryMethod<SetSettingsRequest, SetSettingsResponse> kSetSettings{\n    kSetSettingsPath};")
            self.assertEqual(copy.run(), (0, ""))
            copy.edit(TABLE, "features/notes/data/settings_grpc_service.cpp::SettingsGrpcService::storeSettings\t", "\t")
            status, out = copy.run()
            self.assertEqual(status, 1, out)
            self.assertIn("caller features/notes/data/settings_grpc_service.cpp::SettingsGrpcService::storeSettings is not listed", out)

    def test_a_field_is_written_only_through_its_store(self):
        pin_row = "/acme.notes.SettingsService/SetPinned\tfield\tfeatures/notes/domain/settings_store.cpp::PinStore\t"
        # A field row that names no store: the flag would be set on nothing read.
        with Copy() as copy:
            copy.edit(TABLE, pin_row, "/acme.notes.SettingsService/SetPinned\tfield\t\t")
            status, out = copy.run()
            self.assertEqual(status, 1, out)
            self.assertIn("SetPinned: a field row without its store", out)
        # A page that sets the flag through the gateway: a read started before it may land over it.
        with Copy() as copy:
            copy.edit(PAGE, "void SettingsPage::pin(",
                      "void SettingsPage::pinNow(QString id) { (void)read(settingsGatewayProvider)->setPinned(id, true); }\n\n"
                      "void SettingsPage::pin(")
            copy.edit(TABLE, "settings_store.cpp::writePin\t",
                      "settings_store.cpp::writePin,features/notes/presentation/settings_page.cpp::SettingsPage::pinNow\t")
            status, out = copy.run()
            self.assertEqual(status, 1, out)
            self.assertIn("reached from features/notes/presentation/settings_page.cpp::SettingsPage::pinNow, outside its store", out)

    def test_a_fake_or_a_test_writing_directly_is_no_caller(self):
        with Copy() as copy:
            (copy.root / "deskui/features/notes/domain/settings_store_test.cpp").write_text(
                GATEWAY_INCLUDE + "TEST(SettingsStore, Writes) { gateway.storeSettings({}); }\n", encoding="utf-8")
            self.assertEqual(copy.run(), (0, ""))

    def test_a_page_of_another_feature_sharing_a_name_joins_no_caller(self):
        with Copy() as copy:
            other = copy.root / "deskui/features/other/presentation/other_page.cpp"
            other.parent.mkdir(parents=True)
            other.write_text('#include "core/state/record_store.h"\n'
                             "void OtherPage::save() { (void)store_->storeSettings(values_); }\n", encoding="utf-8")
            self.assertEqual(copy.run(), (0, ""))
            # Once it sees the gateway's header it is a caller outside the store.
            other.write_text('#include "features/notes/domain/settings_gateway.h"\n'
                             "void OtherPage::save() { (void)store_->storeSettings(values_); }\n", encoding="utf-8")
            status, out = copy.run()
            self.assertEqual(status, 1)
            self.assertIn("features/other/presentation/other_page.cpp::OtherPage::save, outside its store", out)



class AccountReadsCheckerTest(unittest.TestCase):
    def test_breakages_fail_with_the_method_and_a_hint(self):
        scoped = '{.name = "notesListProvider", .sessionScoped = true}'
        cases = [
            # A provider that reads the account's data without its declaration, a notifier's or a body.
            (NOTES, scoped, '{.name = "notesListProvider"}',
             "caller features/notes/domain/notes_list.cpp::readNotes is reached from "
             "features/notes/domain/notes_list.cpp::NotesListNotifier::build, which no session holds"),
            (NOTES, ".autoDispose = true, .sessionScoped = true", ".autoDispose = true",
             "caller features/notes/domain/notes_list.cpp::noteCountProvider is no session-scoped provider"),
            # A page that reads and keeps the notes itself.
            (NOTES_PAGE, "// The page shows",
             "QCoro::Task<void> NotesPage::reload() { notes_ = co_await read(notesGatewayProvider)->listNotes(); }\n\n"
             "// The page shows",
             "caller features/notes/presentation/notes_page.cpp::NotesPage::reload is no session-scoped provider"),
            # A watch of the notes that drops its declaration, and a stream a session-scoped provider
            # opens without a row (which would let it drop its declaration unseen).
            (NOTES, '{.name = "notesFeedProvider", .sessionScoped = true}', '{.name = "notesFeedProvider"}',
             "WatchNotes: caller features/notes/domain/notes_list.cpp::notesFeedProvider is no session-scoped provider"),
            (READS, "\n/acme.notes.NotesService/WatchNotes\tthe account's notes as they change", "",
             "WatchNotes: a stream that the session-scoped features/notes/domain/notes_list.cpp::notesFeedProvider "
             "opens has no row"),
            # Rows: a method not in proto/, one listed twice, one without a note, one nothing reads.
            (READS, "/acme.notes.NotesService/ListNotes\t", "/acme.notes.NotesService/ListNote\t",
             "/acme.notes.NotesService/ListNote: not a method of proto/"),
            (READS, "/acme.notes.NotesService/ListNotes\tthe account's notes",
             "/acme.notes.NotesService/ListNotes\tthe account's notes\n/acme.notes.NotesService/ListNotes\tagain",
             "ListNotes: a second row"),
            (READS, "\tthe account's notes", "\t", "ListNotes: a row without a note"),
            # A page that writes past the store and so reads what it wrote itself.
            (READS, "/acme.notes.SettingsService/GetSettings\t", "/acme.notes.SettingsService/SetPinned\t",
             "SetPinned: caller features/notes/presentation/settings_page.cpp::SettingsPage::pin is no session-scoped",
             (SETTINGS_PAGE, "(void)read(pinStoreProvider(noteId).notifier()).change([](bool& pinned) { pinned = true; });",
              "(void)read(settingsGatewayProvider)->setPinned(noteId, true);")),
        ]
        for rel, old, new, expected, *more in cases:
            with self.subTest(expected=expected), Copy() as copy:
                copy.edit(rel, old, new)
                for extra in more:
                    copy.edit(*extra)
                status, out = copy.run()
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)
                self.assertIn("fix: ", out)

    def test_a_read_held_by_a_record_store_or_only_a_test_passes(self):
        with Copy() as copy:
            # The settings are read only by their store (it follows the session in its base).
            (copy.root / "deskui/features/notes/domain/notes_list_test.cpp").write_text(
                '#include "features/notes/domain/notes_gateway.h"\n'
                "TEST(Notes, Lists) { (void)gateway.listNotes(); }\n", encoding="utf-8")
            self.assertEqual(copy.run(), (0, ""))

    def test_an_allowed_caller_is_held_only_with_its_reason(self):
        reader = ("QCoro::Task<void> NotesPage::reload() { notes_ = co_await read(notesGatewayProvider)->listNotes(); }\n\n"
                  "// The page shows")
        for line, expected in [
            ("features/notes/presentation/notes_page.cpp::NotesPage::reload\tends with its page, which only a session opens",
             None),
            ("features/notes/presentation/notes_page.cpp::NotesPage::reload\t", "without a reason"),
            ("features/notes/presentation/notes_page.cpp::NotesPage::gone\tnone", "is no function of the client"),
        ]:
            with self.subTest(line=line), Copy() as copy:
                copy.edit(NOTES_PAGE, "// The page shows", reader)
                allowed = copy.root / "allowed.txt"
                allowed.write_text(line + "\n", encoding="utf-8")
                out = io.StringIO()
                with redirect_stdout(out):
                    status = checker.main(["check_record_writes.py", str(copy.root / "deskui"), "--proto",
                                           str(copy.root / "proto"), "--allowed", str(allowed)])
                if expected is None:
                    self.assertEqual((status, out.getvalue()), (0, ""))
                else:
                    self.assertEqual(status, 1, out.getvalue())
                    self.assertIn(expected, out.getvalue())

    def test_a_listed_method_nothing_reads_fails(self):
        with Copy() as copy:
            copy.edit("deskui/features/notes/data/notes_grpc_service.cpp", 'constexpr auto kListNotes = "/acme.notes.NotesService/ListNotes";', "")
            status, out = copy.run()
            self.assertEqual(status, 1, out)
            self.assertIn("ListNotes: no client code reads it", out)


if __name__ == "__main__":
    unittest.main()
