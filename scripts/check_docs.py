#!/usr/bin/env python3
"""Fails when a document names a file, a folder or a heading that is not
there: a relative link of a Markdown file whose target is missing, a link
to a heading (#anchor) that no heading of the target makes, or a path of
this tree written in backticks (`docs/formats.md`, `src/base/`) that does
not exist. The documents are README.md, BENCHMARKS.md and docs/*.md.

Usage: check_docs.py ROOT     (exit 0: every name holds, 1: a list of those that do not)
"""
import pathlib
import re
import sys

# The top folders of the tree: a backticked word that begins with one of
# them is a path of the tree.
TOP = ("docs/", "src/", "tests/", "tools/", "scripts/", "packaging/", "bench/", "edition/", ".ci/")
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
CODE = re.compile(r"`([^`\s]+)`")


def slug(heading):
    """The anchor a heading gets on the usual Markdown renderers."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    fenced = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and line.startswith("#"):
            found.add(slug(line.lstrip("#")))
    return found


def faults(root):
    docs = [root / "README.md", root / "BENCHMARKS.md"] + sorted((root / "docs").glob("*.md"))
    for doc in docs:
        fenced = False
        for number, line in enumerate(doc.read_text(encoding="utf-8").splitlines(), 1):
            if line.startswith("```"):
                fenced = not fenced
                continue
            if fenced or line.startswith("    "):
                continue  # an example: commands and output, not names of this tree
            where = f"{doc.relative_to(root)}:{number}"
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                file, _, anchor = target.partition("#")
                path = (doc.parent / file).resolve() if file else doc
                if not path.exists():
                    yield f"{where}: the link {target} names {file}, which is not there"
                elif anchor and path.suffix == ".md" and anchor not in anchors(path):
                    yield f"{where}: the link {target}: {file or doc.name} has no heading #{anchor}"
            for word in CODE.findall(line):
                word = word.rstrip(".,;:")
                if not word.startswith(TOP) or any(c in word for c in "*<>$[{"):
                    continue
                if word.rstrip("/").split("/")[-1].isupper():
                    continue  # a placeholder: tests/fuzz/regressions/NAME
                if not (root / word).exists():
                    yield f"{where}: `{word}` is not a path of this tree"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(faults(root))
    for f in found:
        print(f"check_docs: {f}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
