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
EXPECT_RE = re.compile(r"//.*expect: (handLoop|followLoop|recursion|chain)")
REASONS = {"handLoop": checker.REASON, "followLoop": checker.FOLLOW_REASON, "recursion": checker.RECURSION_REASON,
           "chain": checker.CHAIN_REASON}


def run(root):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_page_loops.py", str(root)])
    return status, out.getvalue()


class PageLoopsCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_shapes_and_leaves_the_pager_and_tests(self):
        expected = set()
        for rel in ("features/notes/data/notes_service.cpp", "features/notes/data/notes_watch.cpp"):
            lines = (ROOT / rel).read_text(encoding="utf-8").splitlines()
            expected |= {(rel, n, REASONS[m.group(1)]) for n, line in enumerate(lines, start=1)
                         for m in [EXPECT_RE.search(line)] if m}
        self.assertEqual(len(expected), 9)
        self.assertEqual({(f.path, f.line, f.reason) for f in checker.findings(ROOT)}, expected)

    def test_continuations_whatever_their_field_is_called(self):
        cases = [
            # A loop that sends on what its answer named.
            ("while (true) { auto r = co_await list(after); if (!r.more) break; after = r.cursor; }", 1),
            ("for (;;) { const auto r = co_await f(req(n)); n = r.page_number(); }", 1),
            ("do { auto req = make(seq); auto r = co_await call(req); seq = r.last(); } while (seq);", 1),
            # What the answer says goes nowhere, or only ends the loop.
            ("while (!done) { auto r = co_await poll(id); done = r.finished(); }", 0),
            ("for (int i = 0; i < 3; ++i) { auto r = co_await list(t); last = r.cursor; }", 0),
            # The cursor takes the continuation.
            ("while (c.hasMore()) { auto r = co_await list(c.token()); c.advance(r.next); }", 0),
            # Recursion with the answer's value, and without.
            ("QCoro::Task<void> X::read(int n) { auto r = co_await f(n); if (r.more) co_await read(r.next); }", 1),
            ("QCoro::Task<void> X::read(int n) { auto r = co_await f(n); if (r.more) co_await read(n); }", 0),
            # A lambda of a chained call that calls its maker with the answer's value.
            ("void X::more() { s.list(t_).then([this](const P& p) { more(p.next); }); }", 1),
            ("void X::draw() { b->onChanged([this](bool on) { on_ = on; draw(); }); }", 0),
        ]
        for text, count in cases:
            with self.subTest(text=text):
                self.assertEqual(len(checker.check_source("x.cpp", text)), count)

    def test_a_reasoned_exception_passes(self):
        loop = "while (true) { auto r = co_await go(t); t = r.next; }"
        self.assertEqual(len(checker.check_source("x.cpp", loop)), 1)
        self.assertEqual(checker.check_source("x.cpp", "// page-loop-ok: bounded by its own limit\n" + loop), [])
        self.assertEqual(len(checker.check_source("x.cpp", "// page-loop-ok:\n" + loop)), 1)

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
