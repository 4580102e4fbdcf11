#!/usr/bin/env python3
"""The caught-default checker on a small source tree whose silent… functions are the ones it must find."""

import io
import pathlib
import re
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_caught_defaults as checker  # noqa: E402

ROOT = HERE / "testdata" / "caught_defaults" / "root"
FIXTURE_ALLOWED = HERE / "testdata" / "caught_defaults" / "allowed.txt"
SERVICE = "features/notes/data/notes_service.cpp"


def silent_catch_lines():
    """The line of the catch inside each function whose name begins with silent."""
    lines = (ROOT / SERVICE).read_text(encoding="utf-8").splitlines()
    out, inside = set(), False
    for n, line in enumerate(lines, start=1):
        if re.search(r"::\w+\(", line) and not line.startswith(" "):
            inside = "::silent" in line
        if inside and "catch" in line:
            out.add((SERVICE, n))
    return out


def run(*args):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = checker.main(["check_caught_defaults.py", *map(str, args)])
    return status, out.getvalue()


class CaughtDefaultsCheckerTest(unittest.TestCase):
    def test_finds_exactly_the_silent_catches_of_the_fixture(self):
        expected = silent_catch_lines()
        self.assertEqual(len(expected), 4)
        found = {(f.path, f.line) for f in checker.findings(ROOT, checker.allowed_files(FIXTURE_ALLOWED))}
        self.assertEqual(found, expected)

    def test_snippets_by_case(self):
        cases = [
            ("try { x(); } catch (...) { return false; }", 1),
            ("try { x(); } catch (...) { co_return std::nullopt; }", 1),
            ("try { x(); } catch (const std::exception&) { return QString(); }", 1),
            ("try { x(); } catch (...) { co_return Status::empty(); }", 1),
            ("try { x(); } catch (...) { return QMap<QString, int>{}; }", 1),
            ("try { x(); } catch (...) {} co_return 0;", 1),
            ("try { x(); } catch (...) {}", 1),
            # A reason inside the span, or closing its default's line, keeps it.
            ("try { x(); } catch (...) { /* probe: a failure means absent */ return false; }", 0),
            ("try { x(); } catch (...) {\n}  \nreturn false;  // absent\n", 0),
            # Something is done with the failure, or it is let through.
            ("try { x(); } catch (...) { failure = std::current_exception(); }", 0),
            ("try { x(); } catch (...) { ok = false; }", 0),
            ("try { x(); } catch (...) { setState(Value::error(std::current_exception())); }", 0),
            ("try { x(); } catch (...) { log(); throw; }", 0),
            ("try { x(); } catch (...) { return fallbackText(); } ", 1),
            ("try { x(); } catch (...) { return compute(a); }", 0),
            # Sorting a failure already held answers a question about it.
            ("try { std::rethrow_exception(e); } catch (const A&) { return true; } catch (...) { return false; }", 0),
            ("try { x(); } catch (const std::bad_alloc&) { throw; } catch (const std::exception&) {}", 1),
            ("const char* t = \"catch (...) { return false; }\";", 0),
        ]
        for text, count in cases:
            with self.subTest(text=text):
                self.assertEqual(len(checker.check_source("x.cpp", text)), count)

    def test_scope_is_the_providers_and_gateways(self):
        for rel, expected in [
            ("features/notes/data/notes_service.cpp", True),
            ("features/notes/domain/notes_rules.cpp", True),
            ("features/tools/image/services/resize.cpp", True),
            ("core/services/settings_grpc_service.cpp", True),
            ("features/notes/presentation/notes_providers.cpp", True),
            ("features/notes/presentation/notes_controller.cpp", True),
            ("features/notes/presentation/notes_page.cpp", False),
            ("features/notes/testing/fake_notes_gateway.cpp", False),
            ("features/notes/data/notes_service_test.cpp", False),
        ]:
            with self.subTest(rel=rel):
                self.assertEqual(checker.in_scope(rel), expected)

    def test_an_allowed_entry_needs_its_reason(self):
        with tempfile.TemporaryDirectory() as tmp:
            listing = pathlib.Path(tmp) / "allowed.txt"
            listing.write_text("features/notes/data/notes_service.cpp\n", encoding="utf-8")
            with self.assertRaises(SystemExit):
                checker.allowed_files(listing)

    def test_fails_on_the_fixture_and_passes_a_tree_without_silent_defaults(self):
        status, out = run(ROOT, "--allowed", FIXTURE_ALLOWED)
        self.assertEqual(status, 1)
        self.assertIn(f"{SERVICE}:5:", out)
        self.assertNotIn("allowed_gateway.cpp", out)
        self.assertNotIn("notes_page.cpp", out)
        self.assertNotIn("_test.cpp", out)
        with tempfile.TemporaryDirectory() as tmp:
            clean = pathlib.Path(tmp) / "features" / "notes" / "data"
            clean.mkdir(parents=True)
            (clean / "notes_service.cpp").write_text(
                "bool f() {\n  try {\n    return g();\n  } catch (...) {\n    return false;  // absent\n  }\n}\n",
                encoding="utf-8")
            status, out = run(tmp, "--allowed", FIXTURE_ALLOWED)
            self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
