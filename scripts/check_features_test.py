#!/usr/bin/env python3
"""The feature graph checker on small trees made for each case."""

import pathlib
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import check_features as checker  # noqa: E402


def tree(files):
    """A client source root holding the given {path: text} files."""
    root = pathlib.Path(tempfile.mkdtemp())
    for rel, text in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return root


def inc(target):
    return f'#include "features/{target}"\n'


class FeatureGraphTest(unittest.TestCase):
    def check(self, files):
        return checker.problems(tree(files))

    def test_declared_edges_pass_and_tests_may_use_test_depends(self):
        found = self.check({
            "features/a/CMakeLists.txt": "deskui_feature(a)\n",
            "features/a/domain/x.h": "",
            "features/b/CMakeLists.txt": "deskui_feature(b DEPENDS a TEST_DEPENDS c)\n",
            "features/b/domain/y.cpp": inc("a/domain/x.h"),
            "features/b/domain/y_test.cpp": inc("c/testing/fake.h"),
            "features/c/CMakeLists.txt": "deskui_feature(c DEPENDS a)\n",
            "features/c/testing/fake.h": inc("a/domain/x.h"),
        })
        self.assertEqual(found, [])

    def test_each_fault_is_named(self):
        cases = [
            ("an undeclared edge", {
                "features/a/CMakeLists.txt": "deskui_feature(a)\n",
                "features/a/domain/x.h": "",
                "features/b/CMakeLists.txt": "deskui_feature(b)\n",
                "features/b/domain/y.cpp": inc("a/domain/x.h"),
            }, "does not name a in DEPENDS"),
            ("product code behind TEST_DEPENDS", {
                "features/a/CMakeLists.txt": "deskui_feature(a)\n",
                "features/a/domain/x.h": "",
                "features/b/CMakeLists.txt": "deskui_feature(b TEST_DEPENDS a)\n",
                "features/b/domain/y.cpp": inc("a/domain/x.h"),
            }, "does not name a in DEPENDS"),
            ("a test's undeclared edge", {
                "features/a/CMakeLists.txt": "deskui_feature(a)\n",
                "features/a/domain/x.h": "",
                "features/b/CMakeLists.txt": "deskui_feature(b)\n",
                "features/b/domain/y_test.cpp": inc("a/domain/x.h"),
            }, "names a in neither DEPENDS nor TEST_DEPENDS"),
            ("a declaration nothing uses", {
                "features/a/CMakeLists.txt": "deskui_feature(a)\n",
                "features/b/CMakeLists.txt": "deskui_feature(b DEPENDS a)\n",
            }, "nothing in b includes a"),
            ("a name that is no feature", {
                "features/b/CMakeLists.txt": "deskui_feature(b DEPENDS nowhere)\n",
            }, "nowhere is no feature"),
            ("a source outside every feature", {
                "features/loose/x.cpp": "",
            }, "no feature holds this source"),
            ("a name that is not the folder's", {
                "features/a/CMakeLists.txt": "deskui_feature(other)\n",
            }, "not after its folder a"),
            ("a cycle", {
                "features/a/CMakeLists.txt": "deskui_feature(a DEPENDS b)\n",
                "features/a/domain/x.cpp": inc("b/domain/y.h"),
                "features/b/CMakeLists.txt": "deskui_feature(b DEPENDS a)\n",
                "features/b/domain/y.h": inc("a/domain/x.h"),
                "features/a/domain/x.h": "",
            }, "a cycle among the features: a -> b"),
        ]
        for name, files, message in cases:
            with self.subTest(name):
                found = self.check(files)
                self.assertTrue(any(message in p for p in found), found)

    def test_links_between_features_are_held_like_includes(self):
        base = {
            "features/a/CMakeLists.txt": "deskui_feature(a)\ndeskui_library(deskui_features_a SOURCES domain/x.cpp)\n",
            "features/a/domain/x.cpp": "",
        }
        cases = [
            ("a library links an undeclared feature",
             "deskui_feature(b)\ndeskui_library(deskui_features_b SOURCES domain/y.cpp PRIVATE_LIBS deskui_features_a)\n",
             "links deskui_features_a, but features/b/CMakeLists.txt does not name a in DEPENDS"),
            ("a test links an undeclared feature",
             "deskui_feature(b)\ndeskui_test(deskui_features_b_test SOURCES domain/y_test.cpp LIBS deskui_features_a)\n",
             "names a in neither DEPENDS nor TEST_DEPENDS"),
            ("a library linked after its definition",
             "deskui_feature(b)\ndeskui_library(deskui_features_b SOURCES domain/y.cpp)\n"
             "target_link_libraries(deskui_features_b PUBLIC deskui_features_a)\n",
             "does not name a in DEPENDS"),
        ]
        for name, cmake, message in cases:
            with self.subTest(name):
                found = self.check({**base, "features/b/CMakeLists.txt": cmake, "features/b/domain/y.cpp": ""})
                self.assertTrue(any(message in p for p in found), found)
        declared = self.check({**base, "features/b/CMakeLists.txt":
                               "deskui_feature(b TEST_DEPENDS a)\n"
                               "deskui_test(deskui_features_b_test SOURCES domain/y_test.cpp LIBS deskui_features_a)\n",
                               "features/b/domain/y_test.cpp": inc("a/domain/x.h"), "features/a/domain/x.h": ""})
        self.assertEqual(declared, [])

    def test_a_nested_feature_owns_its_folder_and_its_parent_the_rest(self):
        found = self.check({
            "features/g/CMakeLists.txt": "deskui_feature(g)\n",
            "features/g/domain/x.h": "",
            "features/g/sub/x.cpp": "",
            "features/g/pages/CMakeLists.txt": "deskui_feature(g/pages DEPENDS g)\n",
            "features/g/pages/presentation/p.cpp": inc("g/domain/x.h") + inc("g/pages/presentation/q.h"),
            "features/g/pages/presentation/q.h": "",
        })
        self.assertEqual(found, [])

    def test_the_declaration_reads_past_comments_and_lines(self):
        self.assertEqual(
            checker.parse_declaration("# deskui_feature(not this)\ndeskui_feature(tools/x\n  DEPENDS a b\n  TEST_DEPENDS c)\n"),
            ("tools/x", ["a", "b"], ["c"]))


if __name__ == "__main__":
    unittest.main()
