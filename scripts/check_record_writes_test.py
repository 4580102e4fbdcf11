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
             "/acme.notes.SettingsService/GetSettings\tfield", "needs no row: no Set, Update, Upsert or Save method"),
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


if __name__ == "__main__":
    unittest.main()
