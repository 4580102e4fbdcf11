#!/usr/bin/env python3
"""The visible-text checker on a small fixture whose faulty lines say what they expect."""

import io
import os
import re
import sys
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import check_visible_texts as checker  # noqa: E402

FIXTURE = os.path.join(HERE, "testdata", "visible_texts")
PAGE = os.path.join(FIXTURE, "presentation", "sample_page.cpp")
EXPECT_RE = re.compile(r"//.*expect: (\w+)")


def read(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


def expected(path):
    out = set()
    for number, line in enumerate(read(path).splitlines(), start=1):
        m = EXPECT_RE.search(line)
        if m:
            out.add((number, m.group(1)))
    return out


class VisibleTextCheckerTest(unittest.TestCase):
    def setUp(self):
        self.texts = checker.translation_keys(os.path.join(FIXTURE, "i18n"))

    def test_finds_exactly_the_marked_faults(self):
        found = {(f.line, f.kind) for f in checker.check_source(PAGE, read(PAGE), self.texts)}
        self.assertEqual(found, expected(PAGE))

    def test_untranslated_names_the_languages_that_miss_the_key(self):
        by_line = {f.line: f.text for f in checker.check_source(PAGE, read(PAGE), self.texts)}
        source = read(PAGE).splitlines()
        line = next(n for n, text in enumerate(source, 1) if "sample.missing\")" in text)
        self.assertEqual(by_line[line], "sample.missing (no text in en_US, zh_CN, zh_TW, and no fallback)")
        line = next(n for n, text in enumerate(source, 1) if "sample.tab.cpu" in text)
        self.assertEqual(by_line[line], "sample.tab.cpu (no text in en_US, zh_TW)")

    def test_chinese_outside_presentation_code_is_not_a_visible_text(self):
        path = os.path.join(FIXTURE, "plain_service.cpp")
        self.assertEqual(checker.check_source(path, read(path), self.texts), [])

    def test_a_marker_needs_a_reason(self):
        source = 'void f() { label->setText(QStringLiteral("Corvane"));  // visible-text-ok:\n}\n'
        self.assertEqual([f.kind for f in checker.check_source("presentation/x.cpp", source)], ["literal"])

    def test_a_count_in_english_needs_its_form_for_one(self):
        found = checker.counts_without_one(os.path.join(FIXTURE, "i18n"))
        # "{count} files" without "sample.files.one"; the kept files have theirs, "File {count}"
        # and "{count} class" count nothing in the plural.
        self.assertEqual([(f.kind, f.text) for f in found], [("plural", "sample.files")])
        self.assertEqual(found[0].line, 2)
        self.assertEqual(checker.counts_without_one(os.path.join(FIXTURE, "i18n"), "zh_CN"), [])

    def test_command_line_reports_and_fails_on_findings_only(self):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            status = checker.main(["--i18n", os.path.join(FIXTURE, "i18n"), PAGE])
        self.assertEqual(status, 1)
        self.assertEqual(len(out.getvalue().splitlines()), len(expected(PAGE)))
        self.assertIn("visible-text-ok:", err.getvalue())
        with redirect_stdout(io.StringIO()):
            status = checker.main(["--i18n", os.path.join(FIXTURE, "i18n"), os.path.join(FIXTURE, "plain_service.cpp")])
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
