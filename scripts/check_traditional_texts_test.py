#!/usr/bin/env python3
"""The traditional-text checker: a simplified character fails, its own-script language name does not."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_traditional_texts as checker  # noqa: E402


class TraditionalTexts(unittest.TestCase):
    def run_on(self, table: dict) -> list[str]:
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "a.json"), "w", encoding="utf-8") as f:
                json.dump(table, f, ensure_ascii=False)
            return checker.findings(folder, {"装", "级"})

    def test_cases(self):
        cases = [
            ({"x": "確認安裝"}, 0),
            ({"x": "確認安装", "y": "升级"}, 2),
            ({"settings.language.zh_CN": "简体中文装"}, 0),
            ({"n": 3}, 0),
        ]
        for table, count in cases:
            with self.subTest(table=table):
                self.assertEqual(len(self.run_on(table)), count)


if __name__ == "__main__":
    unittest.main()
