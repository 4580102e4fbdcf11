#!/usr/bin/env python3
"""Fails when a provider or gateway turns a caught failure into a default without saying why.

A failure must never become a silent default (false, empty, none, signed out): a provider or a
gateway either lets it through as an error the page shows, or keeps the default with a comment that
says why the default is the truth there (a best-effort clean-up, a probe whose failure means
"absent", a cache that is only a hint). Refused in the providers and gateways (files under a
`domain/`, `data/` or `services/` folder, or named for a provider, notifier, gateway, controller or
gRPC service), outside `testing/` folders and tests: a `catch (...)` or `catch (const
std::exception&)` whose block is empty (the failure is dropped) or returns a default (`false`,
`true`, `0`, `nullptr`, `{}`, `std::nullopt`, `T{}`, `T()`), or is empty and followed by such a
return, when no comment stands inside that span or closes its last line. A flag set in the block is
read by the code after it and is not judged here. A catch that sorts a failure already
held (its try rethrows an `std::exception_ptr`) answers a question about it and is not read. Files
of `scripts/caught_defaults_allowed.txt` (path, then the reason) are not read.
"""
import argparse
import pathlib
import re
import sys
from typing import Iterator, List, NamedTuple, Optional, Set

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_dialog_keys import code_only  # noqa: E402
from check_update_in_place import closing  # noqa: E402

ALLOWED = pathlib.Path(__file__).resolve().parent / "caught_defaults_allowed.txt"
SCOPE_DIR_RE = re.compile(r"(^|/)(domain|data|services)/")
SCOPE_NAME_RE = re.compile(r"provider|notifier|gateway|controller|grpc_service")
CATCH_RE = re.compile(r"\bcatch\s*\(\s*(\.\.\.|const\s+std::exception\s*&\s*\w*)\s*\)\s*\{")
DEFAULT = r"(?:false|true|0|nullptr|\{\}|std::nullopt|(?!std::current_exception\b)[\w:]+(?:<[^;{}()]*>)?\s*(?:\{\}|\(\)))"
RETURN_RE = re.compile(r"(?:co_)?return\s+" + DEFAULT + r"\s*;")
STATEMENT_RE = RETURN_RE
REASON = "a caught failure becomes a default without a reason: let it through, or say why the default is true"


class Finding(NamedTuple):
    path: str
    line: int

    def __str__(self):
        return f"{self.path}:{self.line}: {REASON}"


def in_scope(rel: str) -> bool:
    if rel.endswith("_test.cpp") or "/testing/" in f"/{rel}":
        return False
    name = rel.rsplit("/", 1)[-1]
    return bool(SCOPE_DIR_RE.search(rel) or SCOPE_NAME_RE.search(name))


def _only_defaults(body: str) -> bool:
    rest = body.strip()
    while rest:
        m = STATEMENT_RE.match(rest)
        if not m:
            return False
        rest = rest[m.end():].strip()
    return True


def _try_block(code: str, catch_at: int) -> Optional[str]:
    """The body of the try that the catch at catch_at belongs to, over its earlier catch clauses."""
    i = catch_at
    while True:
        j = i - 1
        while j >= 0 and code[j].isspace():
            j -= 1
        if j < 0 or code[j] != "}":
            return None
        depth, k = 0, j
        while k >= 0:
            if code[k] == "}":
                depth += 1
            elif code[k] == "{":
                depth -= 1
                if depth == 0:
                    break
            k -= 1
        head = code[:k].rstrip()
        if head.endswith("try"):
            return code[k:j + 1]
        m = re.search(r"\bcatch\s*\([^()]*\)$", head)
        if not m:
            return None
        i = m.start()


def check_source(rel: str, text: str) -> List[Finding]:
    code = code_only(text)
    found = []
    for m in CATCH_RE.finditer(code):
        open_at = m.end() - 1
        close_at = closing(code, open_at)
        body = code[open_at + 1:close_at]
        span_end = close_at + 1
        if not body.strip():
            k = span_end
            while k < len(code) and code[k].isspace():
                k += 1
            after = RETURN_RE.match(code, k)
            if after:
                span_end = after.end()
        elif not _only_defaults(body):
            continue
        held = _try_block(code, m.start())
        if held is not None and "rethrow_exception" in held:
            continue
        original = text[m.start():span_end]
        # The reason may also close the default's line.
        line_end = text.find("\n", span_end)
        original += text[span_end:line_end if line_end >= 0 else len(text)]
        if "//" in original or "/*" in original:
            continue
        found.append(Finding(rel, code.count("\n", 0, m.start()) + 1))
    return found


def allowed_files(path: pathlib.Path = ALLOWED) -> Set[str]:
    out = set()
    if not path.exists():
        return out
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 1)
        if len(parts) < 2:
            raise SystemExit(f"{path.name}: an entry without its reason: {line}")
        out.add(parts[0])
    return out


def findings(root: pathlib.Path, allowed: Optional[Set[str]] = None) -> Iterator[Finding]:
    allowed = allowed_files() if allowed is None else allowed
    for path in sorted(root.rglob("*.cpp")):
        if not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        if rel in allowed or not in_scope(rel):
            continue
        yield from check_source(rel, path.read_text(encoding="utf-8", errors="replace"))


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the client's source root (client/cmd/deskui)")
    parser.add_argument("--allowed", help="the allowed list (default: scripts/caught_defaults_allowed.txt)")
    args = parser.parse_args(argv[1:])
    allowed = allowed_files(pathlib.Path(args.allowed)) if args.allowed else None
    problems = [str(f) for f in findings(pathlib.Path(args.root), allowed)]
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} caught failure(s) turned into a default without a reason", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
