#!/usr/bin/env python3
"""The notifier token checker on a small source tree whose coroutines say what they expect."""

import io
import pathlib
import re
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_notifier_tokens as checker  # noqa: E402

ROOT = HERE / "testdata" / "notifier_tokens" / "root"
EXPECT_RE = re.compile(r"//.*expect: before token")


def run(*roots):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_notifier_tokens.py", *map(str, roots)])
    return status, out.getvalue()


class NotifierTokensCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_coroutines(self):
        expected = set()
        for path in ROOT.rglob("*"):
            if path.suffix not in checker.SOURCES:
                continue
            rel = path.relative_to(ROOT).as_posix()
            lines = path.read_text(encoding="utf-8").splitlines()
            expected |= {(rel, n) for n, line in enumerate(lines, start=1) if EXPECT_RE.search(line)}
        self.assertEqual(len(expected), 4)
        self.assertEqual({(f.path, f.line) for f in checker.findings([ROOT])}, expected)

    def test_only_an_auto_dispose_or_scoped_notifier_may_go(self):
        files = list(checker.sources([ROOT]))
        self.assertEqual(checker.notifiers_that_may_go(files), {"NotesNotifier", "FormNotifier"})

    def test_fails_on_the_fixture_and_passes_a_tree_whose_coroutines_take_their_token(self):
        status, out = run(ROOT)
        self.assertEqual(status, 1)
        self.assertIn("features/notes/notes_state.cpp:11:", out)
        self.assertNotIn("form_dialog_test.cpp", out)
        with tempfile.TemporaryDirectory() as tmp:
            clean = pathlib.Path(tmp) / "features"
            clean.mkdir(parents=True)
            clean.joinpath("list.cpp").write_text(
                "class ListNotifier final : public core::state::Notifier<int> {};\n"
                "QCoro::Task<void> ListNotifier::load() { auto alive = token(); co_await next(); }\n"
                "const core::state::NotifierProvider<ListNotifier> listProvider({.autoDispose = true});\n",
                encoding="utf-8")
            self.assertEqual(run(tmp), (0, ""))


if __name__ == "__main__":
    unittest.main()
