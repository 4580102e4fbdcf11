#!/usr/bin/env python3
"""Fails when a Traditional Chinese text of the client holds a character only Simplified Chinese uses.

A text converted by hand or by a crude script keeps such characters (装, 级, 场 …) and reads as a mix of
both scripts. Usage: check_traditional_texts.py <folder of the zh_TW text files> [<character list>]
"""
import json
import os
import sys

# Names of a language written in that language's own script.
OWN_SCRIPT_KEYS = {"settings.language.zh_CN"}


def simplified_only(path: str) -> set[str]:
    with open(path, encoding="utf-8") as f:
        return {c for line in f if not line.startswith("#") for c in line.strip()}


def findings(folder: str, banned: set[str]) -> list[str]:
    out = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            table = json.load(f)
        for key, value in table.items():
            if not isinstance(value, str) or key in OWN_SCRIPT_KEYS:
                continue
            bad = sorted({c for c in value if c in banned})
            if bad:
                out.append(f"{name}: {key}: {' '.join(bad)} in {value!r}")
    return out


def main(argv: list[str]) -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    folder = argv[1] if len(argv) > 1 else os.path.join(here, "..", "client", "cmd", "deskui", "assets", "i18n", "zh_TW")
    chars = argv[2] if len(argv) > 2 else os.path.join(here, "testdata", "simplified_only_characters.txt")
    problems = findings(folder, simplified_only(chars))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
