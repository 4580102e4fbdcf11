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
from check_visible_texts import tokenize  # noqa: E402
from cpp_scopes import Scopes  # noqa: E402

FIXTURE = os.path.join(HERE, "testdata", "plain_texts")
VIEW = os.path.join(FIXTURE, "sample_view.cpp")
# Labels reached through a call, declared in the class's header, message boxes, makers of one name
# in different namespaces, variables of one name in different scopes, Markdown and HTML, mnemonics.
SOURCES = [VIEW] + [os.path.join(FIXTURE, name) for name in (
    "sample_view_refresh.cpp", "sample_dialogs.cpp", "sample_makers.cpp", "sample_scopes.cpp", "sample_rich.cpp",
    "sample_mnemonics.cpp")]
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

    def test_a_use_finds_its_declaration(self):
        # Each case: a source, and for the last x on a line the line of the declaration it sees
        # (None: a member or global, one variable for the whole file).
        cases = [
            ("void f(QLabel* x) {\n x->a();\n}\nvoid g() {\n auto* x = y;\n x->a();\n}", {2: 1, 6: 5}),
            ("C::C(QLabel* x) : Base(x), m_{x} {\n x->a();\n}", {1: 1, 2: 1}),
            ("void f() {\n for (QLabel* x : xs) x->a();\n x->b();\n}", {2: 2, 3: None}),
            ("void f() {\n QLabel* x = a;\n [x](int n) -> QString {\n x->a(); };\n}", {3: 2, 4: 2}),
            ("void f() {\n QLabel* x = a;\n {\n QLabel* x = b;\n x->a();\n }\n x->b();\n}", {5: 4, 7: 2}),
            ("class K {\n QLabel* x = nullptr;\n void f(QLabel* y);\n};\nvoid K::f(QLabel* y) {\n x->a();\n}", {6: None}),
            ("void f(QLabel* y);\nvoid g() {\n if (a * x) x->a();\n}", {3: None}),
        ]
        for source, uses in cases:
            with self.subTest(source=source):
                tokens = tokenize(source)[0]
                scopes = Scopes(tokens)
                for line, declared in uses.items():
                    at = max(k for k, t in enumerate(tokens) if t.text == "x" and t.line == line)
                    found = scopes.declaration("x", at)
                    self.assertEqual(tokens[found.at].line if found else None, declared, f"line {line}")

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
