#!/usr/bin/env python3
"""Fails when an include of the client's sources crosses the layering lines.

- core/ includes nothing from features/ or app/;
- a feature (a folder under features/ that declares itself, see check_features.py) reaches another
  feature only through its domain/, data/ or services/ (the local engines of the tool features)
  and its testing/ fakes, never through its presentation/ or any other widget folder; a feature's
  sub-areas (account/auth) each have their own layer folders;
- nothing includes app/ except main.cpp and app/ itself: app/ is the composition root.
"""
import pathlib
import re
import sys
from typing import Iterator, NamedTuple

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_features  # noqa: E402

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^">]+)[">]', re.MULTILINE)
SOURCES = {".h", ".hpp", ".cpp", ".cc"}
# What one feature may see of another.
OPEN_FOLDERS = {"domain", "data", "services", "testing"}


class Violation(NamedTuple):
    path: str
    line: int
    target: str
    kind: str  # "core", "feature" or "app"

    def __str__(self):
        reason = {
            "core": "core/ may not include features/ or app/",
            "feature": "a feature may only include another feature's domain/, data/, services/ or testing/",
            "app": "only main.cpp and app/ include app/",
        }[self.kind]
        return f"{self.path}:{self.line}: includes {self.target} ({reason})"


LAYERS = {"domain", "data", "services", "testing", "presentation"}


def feature_of(path: str, roots):
    """(feature root, the rest of the path) of a path under features/, or (None, None)."""
    parts = path.split("/")
    if parts[0] != "features" or len(parts) < 3:
        return None, None
    for n in range(len(parts) - 1, 1, -1):
        root = "/".join(parts[1:n])
        if root in roots:
            return root, parts[n:]
    return (parts[1], parts[2:]) if not roots else (None, None)


def layer_folder(rest):
    """The layer a path inside a feature sits in: the first layer folder below its sub-areas."""
    for part in rest[:-1]:
        if part in LAYERS:
            return part
    return None


def crossing(rel: str, target: str, roots=frozenset()):
    """The kind of line that an include of target from rel crosses, or None."""
    parts = rel.split("/")
    tparts = target.split("/")
    if parts[0] == "core" and tparts[0] in ("features", "app"):
        return "core"
    if tparts[0] == "app" and parts[0] != "app" and rel != "main.cpp":
        return "app"
    source, _ = feature_of(rel, roots)
    feature, rest = feature_of(target, roots)
    if source and feature and source != feature and layer_folder(rest) not in OPEN_FOLDERS:
        return "feature"
    return None


def check_source(rel: str, text: str, roots=frozenset()) -> Iterator[Violation]:
    for match in INCLUDE.finditer(text):
        target = match.group(1)
        kind = crossing(rel, target, roots)
        if kind:
            yield Violation(rel, text.count("\n", 0, match.start()) + 1, target, kind)


def feature_roots(root: pathlib.Path):
    """The declared feature folders (under features/), or none where nothing is declared."""
    features, _ = check_features.find_features(root / "features")
    return frozenset(features)


def violations(root: pathlib.Path) -> Iterator[Violation]:
    roots = feature_roots(root) if (root / "features").is_dir() else frozenset()
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        yield from check_source(rel, path.read_text(encoding="utf-8", errors="replace"), roots)


def main(argv):
    if len(argv) != 2:
        print("usage: check_layering.py <client source root>", file=sys.stderr)
        return 2
    found = list(violations(pathlib.Path(argv[1])))
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} include(s) cross the layering lines", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
