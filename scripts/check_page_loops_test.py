#!/usr/bin/env python3
"""The page loop checker on a small source tree whose loops say what they expect."""

import io
import pathlib
import re
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_page_loops as checker  # noqa: E402

ROOT = HERE / "testdata" / "page_loops" / "root"
EXPECT_RE = re.compile(r"//.*expect: handLoop")


def run(root):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_page_loops.py", str(root)])
    return status, out.getvalue()


class PageLoopsCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_loops_and_leaves_the_pager_and_tests(self):
        rel = "features/notes/data/notes_service.cpp"
        lines = (ROOT / rel).read_text(encoding="utf-8").splitlines()
        expected = {(rel, n) for n, line in enumerate(lines, start=1) if EXPECT_RE.search(line)}
        self.assertEqual(len(expected), 4)
        self.assertEqual({(f.path, f.line) for f in checker.findings(ROOT)}, expected)

    def test_snippets_by_case(self):
        cases = [
            ("while (true) { auto p = co_await list(t); t = p.nextPageToken; if (t.isEmpty()) break; }", 1),
            ("for (;;) { auto r = co_await call(t); if (r.next_page_token().empty()) break; }", 1),
            ("do { auto p = co_await list(t); t = p.nextPageToken; } while (!t.isEmpty());", 1),
            ("while (hasMore()) co_await load(nextPageToken_);", 1),
            # The token in the loop's condition counts as much as in its body.
            ("while (!page.nextPageToken.isEmpty()) { page = co_await list(page.nextPageToken); }", 1),
            ("while (more) { co_await load(); }", 0),
            ("for (const auto& p : pages) merged.nextPageToken = p.nextPageToken;", 0),
            ("co_await walkPages(n, [](QString t) { return list(t); }, [](const P& p) { return p.nextPageToken; });", 0),
            ("for (auto id : ids) co_await walkPages(n, f, [](const P& p) { return p.nextPageToken; });", 0),
            ("while (true) { co_await tick(); log(\"nextPageToken\"); }  // nextPageToken", 0),
        ]
        for text, count in cases:
            with self.subTest(text=text):
                self.assertEqual(len(checker.check_source("x.cpp", text)), count)

    def test_fails_on_a_hand_loop_and_passes_a_tree_without_one(self):
        status, out = run(ROOT)
        self.assertEqual(status, 1)
        self.assertIn("features/notes/data/notes_service.cpp:9:", out)
        self.assertNotIn("pager.h", out)
        self.assertNotIn("_test.cpp", out)
        with tempfile.TemporaryDirectory() as tmp:
            clean = pathlib.Path(tmp) / "core" / "paging"
            clean.mkdir(parents=True)
            clean.joinpath("pager.h").write_text((ROOT / "core/paging/pager.h").read_text(encoding="utf-8"),
                                                 encoding="utf-8")
            self.assertEqual(run(tmp), (0, ""))


if __name__ == "__main__":
    unittest.main()
