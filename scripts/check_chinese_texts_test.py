#!/usr/bin/env python3
"""The Chinese-text checker: everyday English words fail in the tables and in unlisted fallbacks;
product names, placeholders, English tables and listed keys do not."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_chinese_texts as checker  # noqa: E402


class ChineseTexts(unittest.TestCase):
    def test_tables(self):
        cases = [
            ({"a": "智能体人设", "b": "AI 工作台", "c": "{runtime} 已安装", "d": "API Key（可选）"}, 0),
            ({"a": "Agent 人设", "b": "{count} tokens", "c": "Pending"}, 3),
            ({"a": "Max Tokens 需在 1 ~ 10 之间"}, 0),
            ({"a": "Node Agent 版本", "b": "AgentSmith"}, 1),
        ]
        for table, count in cases:
            with self.subTest(table=table), tempfile.TemporaryDirectory() as root:
                for tag, texts in (("zh_CN", table), ("zh_TW", {}), ("en_US", {"x": "Agent persona"})):
                    os.makedirs(os.path.join(root, tag))
                    with open(os.path.join(root, tag, "a.json"), "w", encoding="utf-8") as f:
                        json.dump(texts, f, ensure_ascii=False)
                self.assertEqual(len(checker.table_findings(root)), count, checker.table_findings(root))

    def test_fallbacks_of_keys_the_table_lacks(self):
        source = (
            'tr(this, "settings.persona.title", "Agent 人设");\n'
            'tr(this, QStringLiteral("kb.state.pending"), QStringLiteral("Pending 中"));\n'
            'tr(this, "kb.listed", "Agent 列表");\n'
            'tr(this, "kb.english", "Agent list");\n'
        )
        with tempfile.TemporaryDirectory() as root:
            with open(os.path.join(root, "page.cpp"), "w", encoding="utf-8") as f:
                f.write(source)
            found = checker.source_findings([root], {"kb.listed": "智能体列表"})
        self.assertEqual([line.split(": ")[1] for line in found], ["settings.persona.title", "kb.state.pending"])


if __name__ == "__main__":
    unittest.main()
