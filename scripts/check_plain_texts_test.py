#!/usr/bin/env python3
"""The plain-text checker on a small fixture whose faulty lines say what they expect."""

import io
import os
import re
import sys
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import check_plain_texts as checker  # noqa: E402

FIXTURE = os.path.join(HERE, "testdata", "plain_texts")
VIEW = os.path.join(FIXTURE, "sample_view.cpp")
# Labels reached through a call, declared in the class's header, message boxes, and makers of
# one name in different namespaces.
SOURCES = [VIEW, os.path.join(FIXTURE, "sample_view_refresh.cpp"), os.path.join(FIXTURE, "sample_dialogs.cpp"),
           os.path.join(FIXTURE, "sample_makers.cpp")]
EXPECT_RE = re.compile(r"//.*expect: (\w+)")


def read(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


def expected(path):
    return {(n, m.group(1)) for n, line in enumerate(read(path).splitlines(), start=1)
            if (m := EXPECT_RE.search(line))}


class PlainTextCheckerTest(unittest.TestCase):
    def names(self):
        files = checker.source_files([FIXTURE])
        return checker.scan_names(files, {f: read(f) for f in files})

    def test_finds_exactly_the_marked_faults(self):
        names = self.names()
        for path in SOURCES:
            with self.subTest(os.path.basename(path)):
                found = {(f.line, f.kind) for f in checker.check_source(path, read(path), names)}
                self.assertEqual(found, expected(path))

    def test_a_marker_needs_a_reason(self):
        source = "void f() { w->setToolTip(answer.path);  // plain-text-ok:\n}\n"
        self.assertEqual([f.kind for f in checker.check_source("x.cpp", source, self.names())], ["tooltip"])

    def test_command_line_fails_on_findings_only(self):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            self.assertEqual(checker.main([FIXTURE]), 1)
        self.assertEqual(len(out.getvalue().splitlines()), sum(len(expected(p)) for p in SOURCES))
        self.assertIn("plain_text.h", err.getvalue())
        with redirect_stdout(io.StringIO()):
            self.assertEqual(checker.main([os.path.join(FIXTURE, "sample_view.h")]), 0)


if __name__ == "__main__":
    unittest.main()
