#!/usr/bin/env python3
"""The layering checker on a small source tree whose crossing includes say what they expect."""

import io
import pathlib
import re
import sys
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_layering as checker  # noqa: E402

FIXTURE = HERE / "testdata" / "layering"
EXPECT_RE = re.compile(r"//.*expect: (\w+)")


def expected():
    out = set()
    for path in FIXTURE.rglob("*"):
        if path.is_file():
            rel = path.relative_to(FIXTURE).as_posix()
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
                m = EXPECT_RE.search(line)
                if m:
                    out.add((rel, number, m.group(1)))
    return out


class LayeringCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_marked_crossings(self):
        found = {(v.path, v.line, v.kind) for v in checker.violations(FIXTURE)}
        self.assertEqual(found, expected())

    def test_lines_by_case(self):
        cases = [
            ("core/a/x.cpp", "features/shell/domain/y.h", "core"),
            ("core/a/x.cpp", "app/y.h", "core"),
            ("core/a/x.cpp", "core/b/y.h", None),
            ("features/a/presentation/x.cpp", "features/b/presentation/y.h", "feature"),
            ("features/a/x_test.cpp", "features/b/presentation/y.h", "feature"),
            ("features/a/presentation/x.cpp", "features/a/bars/y.h", None),
            ("features/a/presentation/x.cpp", "features/b/domain/y.h", None),
            ("features/a/data/x.cpp", "features/b/data/y.h", None),
            ("features/a/presentation/x.cpp", "app/y.h", "app"),
            ("protocol/a/x.cpp", "app/y.h", "app"),
            ("main.cpp", "app/y.h", None),
            ("app/x.cpp", "features/b/presentation/y.h", None),
            ("app/sub/x.cpp", "app/y.h", None),
        ]
        for rel, target, kind in cases:
            with self.subTest(rel=rel, target=target):
                self.assertEqual(checker.crossing(rel, target), kind)

    def test_declared_features_with_sub_areas(self):
        roots = frozenset({"account", "tools/image", "tools/video", "agent", "agent/workbench"})
        cases = [
            ("features/tools/video/presentation/x.cpp", "features/account/auth/domain/y.h", None),
            ("features/tools/video/presentation/x.cpp", "features/account/auth/presentation/y.h", "feature"),
            ("features/account/identity/presentation/x.cpp", "features/account/auth/presentation/y.h", None),
            ("features/tools/video/presentation/x.cpp", "features/tools/image/presentation/y.h", "feature"),
            ("features/tools/video/presentation/x.cpp", "features/tools/image/services/y.h", None),
            ("features/agent/workbench/presentation/x.cpp", "features/agent/domain/y.h", None),
            ("features/agent/domain/x_test.cpp", "features/agent/workbench/presentation/y.h", "feature"),
        ]
        for rel, target, kind in cases:
            with self.subTest(rel=rel, target=target):
                self.assertEqual(checker.crossing(rel, target, roots), kind)

    def test_command_line_reports_and_fails_on_crossings_only(self):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            status = checker.main(["check_layering.py", str(FIXTURE)])
        self.assertEqual(status, 1)
        self.assertEqual(len(out.getvalue().splitlines()), len(expected()))
        self.assertIn("features/home/presentation/home_page.cpp:9: includes app/app_route_table.h", out.getvalue())
        with redirect_stdout(io.StringIO()):
            status = checker.main(["check_layering.py", str(FIXTURE / "features" / "home" / "domain")])
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
