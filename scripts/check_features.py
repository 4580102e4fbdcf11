#!/usr/bin/env python3
"""Holds the includes between the client's features against what each feature declares.

A feature is a folder under features/ whose CMakeLists.txt says
    deskui_feature(<its path under features/> DEPENDS <feature> ... TEST_DEPENDS <feature> ...)
Every source under features/ belongs to the deepest feature folder that holds it. The check fails on
- a source under features/ that no feature holds;
- an include of another feature that its DEPENDS do not name (tests and testing/ helpers may also
  use TEST_DEPENDS), and the same for a library of another feature that one of its CMake targets links;
- a name in DEPENDS or TEST_DEPENDS that no include uses, or that is no feature;
- a cycle among the features' DEPENDS.
With --graph it prints the graph (features, edges and the files behind each edge) and checks nothing.
"""
import collections
import pathlib
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"(features/[^"]+)"', re.MULTILINE)
DECLARATION = re.compile(r'deskui_feature\(([^)]*)\)', re.DOTALL)
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


class Feature:
    def __init__(self, name, depends, test_depends, declared_in):
        self.name = name
        self.depends = depends
        self.test_depends = test_depends
        self.declared_in = declared_in


def parse_declaration(text):
    """(name, depends, test_depends) of a deskui_feature() call, or None."""
    match = DECLARATION.search(re.sub(r'#[^\n]*', '', text))
    if not match:
        return None
    words = match.group(1).split()
    if not words:
        return None
    lists = {"DEPENDS": [], "TEST_DEPENDS": []}
    current = None
    for word in words[1:]:
        if word in lists:
            current = lists[word]
        elif current is not None:
            current.append(word)
    return words[0], lists["DEPENDS"], lists["TEST_DEPENDS"]


def is_test_source(rel):
    return rel.endswith("_test.cpp") or "/testing/" in rel


def find_features(features_dir):
    found = {}
    problems = []
    for cmake in sorted(features_dir.rglob("CMakeLists.txt")):
        declared = parse_declaration(cmake.read_text(encoding="utf-8"))
        if not declared:
            continue
        name, depends, test_depends = declared
        folder = cmake.parent.relative_to(features_dir).as_posix()
        if name != folder:
            problems.append(f"features/{folder}/CMakeLists.txt: the feature is named {name}, not after its folder {folder}")
        found[folder] = Feature(folder, depends, test_depends, f"features/{folder}/CMakeLists.txt")
    return found, problems


def owner(rel_under_features, features):
    """The deepest feature folder holding a path under features/, or None."""
    parts = rel_under_features.split("/")
    for n in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in features:
            return candidate
    return None


def include_edges(root, features):
    """{(from, to): [(source, line, include, is_test)]} and the sources no feature holds."""
    edges = collections.defaultdict(list)
    homeless = []
    features_dir = root / "features"
    for path in sorted(features_dir.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(features_dir).as_posix()
        source = owner(rel, features)
        if source is None:
            homeless.append(f"features/{rel}")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = owner(match.group(1)[len("features/"):], features)
            if target and target != source:
                line = text.count("\n", 0, match.start()) + 1
                edges[(source, target)].append((f"features/{rel}", line, match.group(1), is_test_source(rel)))
    return edges, homeless


TARGET = re.compile(r'\b(deskui_library|deskui_test|target_link_libraries)\(\s*([A-Za-z0-9_]+)(.*?)\)', re.DOTALL)
FEATURE_TARGET = re.compile(r'\bdeskui_features_[A-Za-z0-9_]+')


def link_edges(root, features):
    """{(from, to): [(cmake file, target, linked target, is_test)]} between the features' CMake targets."""
    features_dir = root / "features"
    owners, links = {}, []
    for cmake in sorted(list(features_dir.rglob("CMakeLists.txt")) + list(features_dir.rglob("*.cmake"))):
        rel = cmake.relative_to(features_dir).as_posix()
        feature = owner(rel, features)
        if feature is None:
            continue
        text = re.sub(r'#[^\n]*', '', cmake.read_text(encoding="utf-8"))
        for match in TARGET.finditer(text):
            kind, name, body = match.groups()
            if kind != "target_link_libraries":
                owners[name] = feature
                sources = re.search(r'SOURCES(.*?)(?:PUBLIC_LIBS|PRIVATE_LIBS|LIBS|$)', body, re.DOTALL)
                files = sources.group(1).split() if sources else []
                test = kind == "deskui_test" or (bool(files) and all("testing/" in f or "_test" in f for f in files))
            else:
                test = None
            linked = FEATURE_TARGET.findall(body if kind == "target_link_libraries" else body[body.find("LIBS"):] if "LIBS" in body else "")
            links.append((f"features/{rel}", name, feature, linked, test))
    edges = collections.defaultdict(list)
    tests = {name for (_, name, _, _, test) in links if test}
    for path, name, feature, linked, test in links:
        source = owners.get(name, feature)
        for target in linked:
            other = owners.get(target)
            if other and other != source:
                edges[(source, other)].append((path, name, target, bool(test) or name in tests))
    return edges


def cycles(graph):
    """The strongly connected parts of more than one feature (or a feature naming itself)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1 or v in graph.get(v, ()):
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def undeclared(edges, features, describe):
    """The edges that their feature's declaration does not name; describe(site) says what the site does."""
    found = []
    for (a, b), sites in sorted(edges.items()):
        feature = features[a]
        product = [s for s in sites if not s[-1]]
        if product and b not in feature.depends:
            found.append(f"{describe(product[0])}, but {feature.declared_in} does not name {b} in DEPENDS")
        elif not product and b not in feature.depends and b not in feature.test_depends:
            found.append(f"{describe(sites[0])}, but {feature.declared_in} names {b} in neither DEPENDS nor TEST_DEPENDS")
    return found


def problems(root):
    features, found = find_features(root / "features")
    edges, homeless = include_edges(root, features)
    found += [f"{path}: no feature holds this source (declare deskui_feature in a folder above it)" for path in homeless]
    found += undeclared(edges, features, lambda s: f"{s[0]}:{s[1]}: includes {s[2]}")
    links = link_edges(root, features)
    found += undeclared(links, features, lambda s: f"{s[0]}: {s[1]} links {s[2]}")
    used = collections.defaultdict(set)
    for (a, b), sites in list(edges.items()) + list(links.items()):
        used[a].add(b)
        if any(not s[3] for s in sites):
            used[(a, "product")].add(b)
    for feature in features.values():
        for name in feature.depends + feature.test_depends:
            if name not in features:
                found.append(f"{feature.declared_in}: {name} is no feature")
            elif name not in used[feature.name]:
                found.append(f"{feature.declared_in}: nothing in {feature.name} includes {name} or links it; drop it from the declaration")
        for name in feature.test_depends:
            if name in used[(feature.name, "product")]:
                found.append(f"{feature.declared_in}: {name} is included by product code; it belongs in DEPENDS")
    graph = {f.name: set(f.depends) for f in features.values()}
    for part in cycles(graph):
        found.append("a cycle among the features: " + " -> ".join(part))
    return found


def print_graph(root):
    features, _ = find_features(root / "features")
    edges, _ = include_edges(root, features)
    product = {k: v for k, v in edges.items() if any(not s[3] for s in v)}
    print(f"{len(features)} features, {len(product)} edges of product code, {len(edges)} with tests")
    for (a, b), sites in sorted(edges.items()):
        kind = "" if (a, b) in product else " (tests only)"
        print(f"{a} -> {b}{kind}: {len(sites)} include(s)")
        for path, line, target, _ in sites:
            print(f"    {path}:{line} {target}")
    graph = collections.defaultdict(set)
    for a, b in product:
        graph[a].add(b)
    for part in cycles(graph):
        print("cycle: " + " -> ".join(part))


def main(argv):
    args = [a for a in argv[1:] if a != "--graph"]
    if len(args) != 1:
        print("usage: check_features.py [--graph] <client source root>", file=sys.stderr)
        return 2
    root = pathlib.Path(args[0])
    if "--graph" in argv:
        print_graph(root)
        return 0
    found = problems(root)
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} problem(s) in the features' declared dependencies", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
