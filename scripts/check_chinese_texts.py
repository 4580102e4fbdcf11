#!/usr/bin/env python3
"""Fails when a Chinese text of the client keeps an everyday English word that has a Chinese one.

"Agent 人设" or "1110 tokens" under a Chinese answer reads as an unfinished translation. Names of
products, formats and standards (AI, MCP, PDF, GPU, Git, API Key) stay as they are; the words below
do not. Two places are read: the zh_CN and zh_TW text tables, and the Chinese fallbacks in the
client's sources whose key the zh_CN table lacks (the fallback is then what a Chinese user sees).

Usage: check_chinese_texts.py <i18n folder> [<source folder> ...]
Exit status 1 when anything is found; one "where: key: word in text" line per finding.
"""
import json
import os
import re
import sys

# Everyday words, matched whole and case-sensitive.
ENGLISH_WORDS = [
    "Agent", "Hook", "Lifecycle", "Provider", "Runtime", "runtime", "Token", "Tokens", "tokens", "Skill",
    "Secret", "Handler", "Relay", "Space", "Pending", "Processing", "Completed", "Failed", "chunk", "chunks",
    "Run", "Permission", "Profile",
]
# Names the page shows untranslated and a Chinese text quotes: the chat settings' "Max Tokens" field.
KEPT_NAMES = re.compile(r"Max Tokens")
WORD = re.compile(r"(?<![A-Za-z_-])(" + "|".join(ENGLISH_WORDS) + r")(?![A-Za-z_-])")
PLACEHOLDER = re.compile(r"\{[^}]*\}")
CJK = re.compile(r"[\u3400-\u9fff]")
# A key literal, then its fallback literal: tr(ctx, "kb.title", "知识库"), {"kb.title", "知识库"}.
OPEN = r'(?:QStringLiteral\(|QString::fromUtf8\(|u8)?"'
KEY_AND_FALLBACK = re.compile(OPEN + r'([a-z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+)"\)?\s*,\s*' + OPEN +
                              r'((?:[^"\\\n]|\\.)*)"')
SOURCE_SUFFIXES = (".cpp", ".h")


def english_word(text: str) -> str | None:
    match = WORD.search(KEPT_NAMES.sub("", PLACEHOLDER.sub("", text)))
    return match.group(1) if match else None


def table(folder: str) -> dict[str, str]:
    out = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                out.update({k: v for k, v in json.load(f).items() if isinstance(v, str)})
    return out


def table_findings(i18n: str) -> list[str]:
    out = []
    for tag in ("zh_CN", "zh_TW"):
        folder = os.path.join(i18n, tag)
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".json"):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for key, value in json.load(f).items():
                    word = english_word(value) if isinstance(value, str) else None
                    if word:
                        out.append(f"{tag}/{name}: {key}: {word} in {value!r}")
    return out


def source_findings(roots: list[str], chinese: dict[str, str]) -> list[str]:
    out = []
    for root in roots:
        for folder, _, files in os.walk(root):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES) or name.endswith("_test.cpp"):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in KEY_AND_FALLBACK.finditer(text):
                    key, fallback = match.group(1), match.group(2)
                    if key in chinese or not CJK.search(fallback):
                        continue
                    word = english_word(fallback)
                    if word:
                        line = text.count("\n", 0, match.start()) + 1
                        out.append(f"{os.path.relpath(path, root)}:{line}: {key}: {word} in {fallback!r}")
    return out


def main(argv: list[str]) -> int:
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    i18n = argv[1]
    problems = table_findings(i18n) + source_findings(argv[2:], table(os.path.join(i18n, "zh_CN")))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
