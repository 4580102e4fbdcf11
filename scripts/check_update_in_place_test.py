#!/usr/bin/env python3
"""The update-in-place checker on a small source tree whose rebuilds say what they expect."""

import io
import pathlib
import re
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_update_in_place as checker  # noqa: E402

FIXTURE = HERE / "testdata" / "update_in_place"
ROOT = FIXTURE / "root"
EXPECT_RE = re.compile(r"//.*expect: (\w+)")


def expected():
    out = set()
    for path in ROOT.rglob("*"):
        if path.is_file():
            rel = path.relative_to(ROOT).as_posix()
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
                m = EXPECT_RE.search(line)
                if m:
                    out.add((rel, number, m.group(1)))
    return out


def run(*args):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_update_in_place.py", *map(str, args)])
    return status, out.getvalue()


class UpdateInPlaceCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_rebuilds(self):
        found = {(f.path, f.line, f.kind) for f in checker.findings(ROOT)}
        self.assertEqual(found, expected())

    def test_snippets_by_case(self):
        cases = [
            ("features/a/presentation/x.cpp", "while (auto* i = l->takeAt(0)) delete i;", ["takeAt"]),
            ("features/a/presentation/x.cpp", "delete l->takeAt(l->count() - 1);", ["takeAt"]),
            ("features/a/presentation/x.cpp", "auto* i = l->takeAt(index);", []),
            ("features/a/presentation/x.cpp", "clearCardsLayout(cards_);", ["clearLayout"]),
            ("features/a/presentation/x.cpp", "void clearLayout(QLayout* l) {}", ["clearLayout"]),
            ("features/a/presentation/x.cpp", "clearLayoutCache();", []),
            ("features/a/presentation/x.cpp", "delete area->takeWidget();", ["takeWidget"]),
            ("features/a/presentation/x.cpp", "// while (l->takeAt(0))", []),
            ("features/a/presentation/x.cpp", 'log("takeWidget()");', []),
            ("features/a/presentation/x.cpp", "/* clearRowsLayout(\n x) */ go();", []),
            ("core/widgets/keyed_rows.cpp", "while (auto* i = l->takeAt(0)) delete i;", []),
            ("core/state/x.cpp", "while (auto* i = l->takeAt(0)) delete i;", ["takeAt"]),
            ("app/x.cpp", "delete area->takeWidget();", ["takeWidget"]),
        ]
        for rel, text, kinds in cases:
            with self.subTest(rel=rel, text=text):
                self.assertEqual([f.kind for f in checker.check_source(rel, text)], kinds)

    def test_listed_files_are_tolerated_and_a_stale_line_fails(self):
        status, out = run(ROOT, "--pending", FIXTURE / "pending.txt")
        self.assertEqual(status, 1)
        self.assertIn("features/files/presentation/files_view.cpp:8:", out)
        self.assertNotIn("pending_view.cpp:", out)
        self.assertIn("features/gone/old_view.cpp: listed as still to move", out)

    def test_passes_once_the_list_holds_exactly_the_files_still_to_move(self):
        with tempfile.TemporaryDirectory() as tmp:
            pending = pathlib.Path(tmp) / "pending.txt"
            pending.write_text("features/files/presentation/files_view.cpp\n"
                               "features/files/presentation/pending_view.cpp  # later\n", encoding="utf-8")
            self.assertEqual(run(ROOT, "--pending", pending), (0, ""))


if __name__ == "__main__":
    unittest.main()
