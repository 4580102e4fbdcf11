#!/usr/bin/env python3
"""The coroutine lambda checker on a small source tree whose lambdas say what they expect."""

import io
import pathlib
import re
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_coroutine_lambdas as checker  # noqa: E402

ROOT = HERE / "testdata" / "coroutine_lambdas" / "root"
EXPECT_RE = re.compile(r"//.*expect: capture")


def run(*roots):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_coroutine_lambdas.py", *map(str, roots)])
    return status, out.getvalue()


class CoroutineLambdasCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_lambdas_tests_included(self):
        expected = set()
        for path in ROOT.rglob("*.cpp"):
            rel = path.relative_to(ROOT).as_posix()
            lines = path.read_text(encoding="utf-8").splitlines()
            expected |= {(rel, n) for n, line in enumerate(lines, start=1) if EXPECT_RE.search(line)}
        self.assertEqual(len(expected), 6)
        self.assertEqual({(f.path, f.line) for f in checker.findings([ROOT])}, expected)

    def test_snippets_by_case(self):
        cases = [
            ("auto t = [this]() -> QCoro::Task<void> { co_await f(); };", 1),
            ("auto t = [self](int n) mutable -> QCoro::Task<int> { co_return n; };", 1),
            ("auto t = [&] -> QCoro::Task<> { co_await f(); };", 1),
            ("auto t = [x = std::move(y)]<class T>(T v) -> QCoro::Task<T> { co_return v; };", 1),
            ("return [p]() -> QCoro::Task<void> { co_await p->go(); }();", 1),
            ("co_await [p]() -> QCoro::Task<void> { co_await p->go(); }();", 1),
            ("auto t = [v](int n) noexcept -> Task<std::pair<int, int>> { co_return {n, v}; };", 1),
            # Nothing captured, or no coroutine.
            ("auto t = [](QPointer<W> w) -> QCoro::Task<void> { co_await f(); if (w) w->done(); };", 0),
            ("auto t = [g](int n) -> QCoro::Task<int> { return g->count(n); };", 0),
            ("auto t = [g](int n) { return g->count(n) + 1; };", 0),
            ("auto t = [](G* g) -> QCoro::Task<void> { co_await g->go(); g->then([g] { g->x(); }); };", 0),
            ("int v = items[i](); auto t = values[k] -> x;", 0),
            ("[[nodiscard]] QCoro::Task<int> count() { co_return 1; }", 0),
            ("QCoro::Task<int> W::count() { co_return items_[0]; }", 0),
        ]
        for text, count in cases:
            with self.subTest(text=text):
                self.assertEqual(len(checker.check_source("x.cpp", text)), count)

    def test_fails_on_a_capturing_coroutine_lambda_and_passes_a_tree_without_one(self):
        status, out = run(ROOT)
        self.assertEqual(status, 1)
        self.assertIn("features/notes/notes_page.cpp:8:", out)
        self.assertIn("features/notes/notes_test.cpp:", out)
        with tempfile.TemporaryDirectory() as tmp:
            clean = pathlib.Path(tmp) / "core" / "async"
            clean.mkdir(parents=True)
            clean.joinpath("frame.h").write_text(
                "auto f = bindFrame([](int a, int b) -> QCoro::Task<int> { co_return a + b; }, 1);\n", encoding="utf-8")
            self.assertEqual(run(tmp), (0, ""))


if __name__ == "__main__":
    unittest.main()
