#!/usr/bin/env python3
"""The destructor action checker on a small source tree whose destructors say what they expect."""

import io
import pathlib
import re
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_destructor_actions as checker  # noqa: E402

ROOT = HERE / "testdata" / "destructor_actions" / "root"
EXPECT_RE = re.compile(r"//.*expect: acts")


def run(root, allowed):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_destructor_actions.py", str(root), "--allowed", str(allowed)])
    return status, out.getvalue()


class DestructorActionsCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_destructors(self):
        expected = set()
        for path in ROOT.rglob("*"):
            if path.suffix not in checker.SOURCES:
                continue
            rel = path.relative_to(ROOT).as_posix()
            lines = path.read_text(encoding="utf-8").splitlines()
            expected |= {(rel, n) for n, line in enumerate(lines, start=1) if EXPECT_RE.search(line)}
        self.assertEqual(len(expected), 6)
        self.assertEqual({(f.path, f.line) for f in checker.findings([ROOT])}, expected)

    def test_a_finding_names_the_calls_that_lead_to_the_act(self):
        reasons = {f.destructor: f.reason for f in checker.findings([ROOT])}
        self.assertEqual(reasons["NotesPanel::~NotesPanel"], "~NotesPanel() -> save() -> calls the callback onSave_")
        self.assertEqual(reasons["NotesEditor::~NotesEditor"],
                         "~NotesEditor() -> close() -> finish() -> calls the callback done_")
        self.assertEqual(reasons["NotesSheet::~NotesSheet"], "~NotesSheet() -> emits textChanged")

    def test_snippets_by_case(self):
        header = "class W { signals: void gone(); private: std::function<void()> cb_; Then<int> next; };"
        cases = [
            ("W::~W() { if (cb_) cb_(); }", 1),
            ("W::~W() { this->cb_(); }", 1),
            ("W::~W() { next(1); }", 1),
            ("W::~W() { Q_EMIT gone(); }", 1),
            ("W::~W() { gone(); }", 1),
            ("W::~W() { owner_->onRowGone_(this); }", 1),
            ("W::~W() { task.then(done); }", 1),
            # Releasing, clearing and deferring are no acts; nor is a method of another object.
            ("W::~W() { cb_ = nullptr; timer_.cancel(); }", 0),
            ("W::~W() { post([f = cb_] { f(); }); }", 0),
            ("W::~W() { controller_->unregisterNode(this); }", 0),
            ("W::~W() = default;", 0),
            ("void W::close() { cb_(); }", 0),
        ]
        for text, count in cases:
            with self.subTest(text=text):
                self.assertEqual(len(checker.check_source("w.cpp", text, header)), count)

    def test_a_reasoned_exception_passes_and_a_stale_or_bare_one_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            allowed = pathlib.Path(tmp) / "allowed.txt"
            status, out = run(ROOT, allowed)
            self.assertEqual(status, 1)
            self.assertIn("features/notes/notes_panel.cpp:8: NotesPanel::~NotesPanel:", out)
            keys = sorted({f"{f.path}:{f.destructor}" for f in checker.findings([ROOT])})
            allowed.write_text("".join(f"{k}  # releases what it holds\n" for k in keys), encoding="utf-8")
            self.assertEqual(run(ROOT, allowed), (0, ""))
            allowed.write_text("".join(f"{k}  # releases\n" for k in keys[1:]) + f"{keys[0]}\n"
                               "features/notes/gone.cpp:Gone::~Gone  # was here\n", encoding="utf-8")
            status, out = run(ROOT, allowed)
            self.assertEqual(status, 1)
            self.assertIn(f"{keys[0]}: no reason given", out)
            self.assertIn("features/notes/gone.cpp:Gone::~Gone: acts no more", out)


if __name__ == "__main__":
    unittest.main()
