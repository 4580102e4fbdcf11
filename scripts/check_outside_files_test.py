#!/usr/bin/env python3
"""The outside files checker on snippets of what reads a file by its name and what does not."""

import io
import pathlib
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_outside_files as checker  # noqa: E402


def run(*args):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_outside_files.py", *map(str, args)])
    return status, out.getvalue()


class OutsideFilesCheckerTest(unittest.TestCase):
    def test_snippets_by_case(self):
        cases = [
            ("QFile f(path); f.open(QIODevice::ReadOnly); f.readAll();", ["openForReading"]),
            ("auto file = std::make_unique<QFile>(p); file->open(QFile::ReadOnly);", ["openForReading"]),
            ("QFile(p).open(QIODevice::ReadOnly | QIODevice::Text);", ["openForReading"]),
            ("QFile f(p); if (!f.open(QIODevice::ReadWrite)) return;", ["openForReading"]),
            ('QFile f(QStringLiteral(":/assets/table.txt")); f.open(QIODevice::ReadOnly);', []),
            ('QFile f(":/x.json"); f.open(QIODevice::ReadOnly);', []),
            ("QFile f(p); f.open(QIODevice::WriteOnly);", []),
            ("QBuffer b(&bytes); b.open(QIODevice::ReadOnly);", []),
            ("socket.open(QIODevice::ReadOnly);", []),
            ("// QFile f(p); f.open(QIODevice::ReadOnly);", []),
            ("std::ifstream in(p);", ["ifstream"]),
            ("std::ofstream out(p);", []),
            ("FILE* f = fopen(name, \"rb\");", ["fopen"]),
            ("const int fd = ::open(name, O_RDONLY | O_CLOEXEC);", ["posixOpen"]),
            ("const int fd = ::open(name, O_WRONLY | O_CREAT, 0600);", []),
            ("QImageReader reader(path);", ["imageReader"]),
            ("QImage image; image.load(path);", ["loadByName"]),
            ("QPdfDocument document; document.load(path);", ["loadByName"]),
            ("notifier.load(true);", []),
            ("QFile file(p); decode(core::file::PictureSource(file));", ["pictureSourceOfDevice"]),
            ("QBuffer buffer; decode(core::file::PictureSource(buffer));", []),
            ("decode(core::file::PictureSource(bytes));", []),
            ("auto image = Exiv2::ImageFactory::open(path.toStdString());", ["exiv2Open"]),
            ("const QByteArray bytes = core::file::readOutsideFile(path, kLimit);", []),
        ]
        for text, kinds in cases:
            with self.subTest(text=text):
                self.assertEqual([f.kind for f in checker.check_source("x.cpp", text)], kinds)

    def test_the_list_takes_reasoned_entries_and_fails_a_missing_reason_and_a_stale_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp) / "root"
            (root / "core/persistence").mkdir(parents=True)
            (root / "features/notes").mkdir(parents=True)
            (root / "core/persistence/store.cpp").write_text("QFile f(p); f.open(QIODevice::ReadOnly);\n")
            (root / "features/notes/import.cpp").write_text("\nQFile f(p); f.open(QIODevice::ReadOnly);\n")
            allowed = pathlib.Path(tmp) / "allowed.txt"
            allowed.write_text("core/persistence/  # App's own data\nfeatures/gone.cpp  # moved\nfeatures/notes/x.cpp\n")
            status, out = run(root, "--allowed", allowed)
            self.assertEqual(status, 1)
            self.assertIn("features/notes/import.cpp:2:", out)
            self.assertNotIn("store.cpp", out)
            self.assertIn("allowed.txt:2: features/gone.cpp: nothing there reads by name now", out)
            self.assertIn("allowed.txt:3: features/notes/x.cpp: give the reason", out)
            allowed.write_text("core/persistence/  # App's own data\nfeatures/notes/  # still to move\n")
            self.assertEqual(run(root, "--allowed", allowed), (0, ""))


if __name__ == "__main__":
    unittest.main()
