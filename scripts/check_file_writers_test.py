#!/usr/bin/env python3
"""The file writers checker on a small source tree whose writes say what they expect."""

import io
import pathlib
import re
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_file_writers as checker  # noqa: E402

FIXTURE = HERE / "testdata" / "file_writers"
ROOT = FIXTURE / "root"
EXPECT_RE = re.compile(r"//.*expect: (\w+)")


def expected_in(rel):
    out = set()
    for number, line in enumerate((ROOT / rel).read_text(encoding="utf-8").splitlines(), start=1):
        m = EXPECT_RE.search(line)
        if m:
            out.add((rel, number, m.group(1)))
    return out


def run(*args):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_file_writers.py", *map(str, args)])
    return status, out.getvalue()


class FileWritersCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_writes_of_each_file(self):
        for rel in ("features/notes/presentation/notes_page.cpp", "features/notes/data/note_archive.cpp"):
            with self.subTest(rel=rel):
                found = {(f.path, f.line, f.kind) for f in checker.findings(ROOT) if f.path == rel}
                self.assertEqual(found, expected_in(rel))

    def test_snippets_by_case(self):
        cases = [
            ("QSaveFile f(path);", ["QSaveFile"]),
            ("auto f = std::make_unique<QSaveFile>(path);", ["QSaveFile"]),
            ("#include <QSaveFile>", []),
            ("// a QSaveFile would do", []),
            ('log("QSaveFile failed");', []),
            ("std::ofstream out(p);", ["ofstream"]),
            ("std::wofstream out(p);", ["ofstream"]),
            ("std::ifstream in(p);", []),
            ("QFile f(p); f.open(QIODevice::WriteOnly);", ["openForWriting"]),
            ("file->open(QFile::ReadWrite)", ["openForWriting"]),
            ("f.open(QIODeviceBase::Append | QIODeviceBase::Text);", ["openForWriting"]),
            ("f.open(mode(QIODevice::NewOnly));", ["openForWriting"]),
            ("f.open(QIODevice::ReadOnly);", []),
            ("QBuffer out(&png); out.open(QIODevice::WriteOnly);", []),
            ("QBuffer* b = make(); b->open(QIODevice::WriteOnly);", []),
            ("auto* b = new QBuffer(&bytes); b->open(QIODevice::ReadWrite);", []),
            ("QBuffer other; QFile out(p); out.open(QIODevice::WriteOnly);", ["openForWriting"]),
            ("socket.open(QIODevice::ReadWrite);", ["openForWriting"]),
            ("QFile(p).open(QIODevice::Append);", ["openForWriting"]),
            ("QFile(p).open(QIODevice::ReadOnly);", []),
            ("QFile f(p); f.open(mode);", ["openModeUnknown"]),
            ("auto f = std::make_unique<QFile>(p); f->open(modeFor(p));", ["openModeUnknown"]),
            ("QFile f(p); f.open(QIODevice::ReadOnly | QIODevice::Text);", []),
            ("session.open(source);", []),
            ("QFile::rename(a, b);", ["renameOrCopy"]),
            ("QFile::copy(a, b);", ["renameOrCopy"]),
            ("QFile f(a); f.copy(b);", ["renameOrCopy"]),
            ("std::rename(a, b);", ["renameOrCopy"]),
            ("std::filesystem::rename(a, b, error);", ["renameOrCopy"]),
            ("::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE);", ["renameOrCopy"]),
            ("dialog.rename(speaker);", []),
            ("void rename(Speaker s);", []),
            ("QImage image(8, 8, f); image.save(path);", ["pictureSave"]),
            ("const QPixmap& icon = make(); icon.save(dir.filePath(name), \"PNG\");", ["pictureSave"]),
            ("QImage(8, 8, f).save(path);", ["pictureSave"]),
            ("QImage image; image.save(&buffer, \"PNG\");", []),
            ("QIODevice* device = out(); QImage image; image.save(device, \"PNG\");", []),
            ("painter.save();", []),
            ("notifier.save(draft);", []),
        ]
        for text, kinds in cases:
            with self.subTest(text=text):
                self.assertEqual([f.kind for f in checker.check_source("x.cpp", text)], kinds)

    def test_the_list_tolerates_its_entries_and_fails_a_missing_reason_and_a_stale_line(self):
        status, out = run(ROOT, "--allowed", FIXTURE / "allowed.txt")
        self.assertEqual(status, 1)
        self.assertIn("features/notes/presentation/notes_page.cpp:9:", out)
        for tolerated in ("save_file.cpp:", "notes_page_test.cpp:", "note_fixtures.h:", "make_demo_notes.cpp:"):
            self.assertNotIn(tolerated, out)
        self.assertIn("allowed.txt:5: */demo/*: give the reason", out)
        self.assertIn("allowed.txt:6: features/notes/presentation/notes_view.cpp: nothing there writes now", out)

    def test_passes_once_every_write_is_listed_with_a_reason(self):
        with tempfile.TemporaryDirectory() as tmp:
            allowed = pathlib.Path(tmp) / "allowed.txt"
            allowed.write_text("core/persistence/  # the checked writer\n"
                               "*_test.cpp  # tests\n"
                               "*/testing/*  # fixtures\n"
                               "features/notes/demo/make_demo_notes.cpp  # demo maker\n"
                               "features/notes/presentation/notes_page.cpp  # still to move\n"
                               "features/notes/data/note_archive.cpp  # still to move\n", encoding="utf-8")
            self.assertEqual(run(ROOT, "--allowed", allowed), (0, ""))


if __name__ == "__main__":
    unittest.main()
