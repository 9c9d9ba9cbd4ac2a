#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own, or
when a painter names the program's state.

The program is built in layers, one direction of flow: keys -> modes ->
painters -> console -> terminal. A folder is a layer; a file may include
headers of its own layer and of the layers below it, never above.

    base            console, device, state, the database value, errors, code
                    page, text order
    db, tables      readers of the four files, the tables: they take the
                    database (base/database.h), never the state
    screen          painters: they paint what they are given (the console,
                    the layout, the values), so they know only base (and
                    each other), never the readers, and never name State
    help            help pages and the profile
    modes           the key loops of the four modes, and the steps they
                    share that read a position and paint it (DrawScreen)
    app             main loop, start screen, fatal stop, command line

The terminal layer (src/term) stands beside them and knows only base; the
edition tool (tools/) stands on base, db and tables, and like the readers
never includes the browser's state, console or key source.

Usage: check_layers.py ROOT     (exit 0: none of these, 1: a list of them)
"""
import pathlib
import re
import sys

RANK = {"base": 0, "db": 1, "tables": 1, "screen": 2, "help": 3, "modes": 4, "app": 5}
# What each folder outside the stack may include.
ALLOWED = {
    "term": {"base", "term"},
    "screen": {"base", "screen"},
    "tools": {"base", "db", "tables", "edition"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^"/]+)/[^"]+)"', re.M)
# Headers a folder never includes, although their layer is below it: the
# readers and the edition tool take the edition (base/database.h), never
# the browser's state, its console or its key source.
BROWSER_ONLY = {"base/state.h", "base/console.h", "base/device.h"}
FORBIDDEN_HEADERS = {
    "screen": ({"base/state.h"}, "a painter takes the console, the layout and the values it "
               "paints, never the program's state"),
    "db": (BROWSER_ONLY, "a reader takes the edition and the positions it moves"),
    "tables": (BROWSER_ONLY, "a reader takes the edition and the positions it moves"),
    "tools": (BROWSER_ONLY, "the tool reads an edition through base/database.h"),
}
# Names a folder's code never uses (comments and string literals aside).
FORBIDDEN = {
    "screen": (re.compile(r"\bState\b"), "a painter takes the console, the layout and "
               "the values it paints, never the program's state"),
}
# Comments and string or character literals, blanked before FORBIDDEN is
# looked for (their line breaks kept, so that line numbers stay).
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_only(text):
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def layer_of(root, path):
    rel = path.relative_to(root).parts
    if rel[0] == "src" and len(rel) > 2:
        return rel[1]
    if rel[0] == "tools":
        return "tools"
    return None


def may_include(own, target):
    if target in ("..", "."):
        return False  # a relative path hides which layer it reaches
    if own in ALLOWED:
        return target in ALLOWED[own]
    if own not in RANK:
        return True
    if target not in RANK:
        return own == "app" and target == "term"
    return RANK[target] <= RANK[own]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    for path in sorted(list(root.glob("src/**/*")) + list(root.glob("tools/**/*"))):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        own = layer_of(root, path)
        if own is None:
            continue
        text = path.read_text(errors="replace")
        for m in INCLUDE.finditer(text):
            header, target = m.group(1), m.group(2)
            headers, why = FORBIDDEN_HEADERS.get(own, ((), ""))
            if header in headers:
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{path.relative_to(root)}:{line}: {own} includes {header} ({why})")
            if not may_include(own, target):
                line = text.count("\n", 0, m.start()) + 1
                why = (f"{own} may include only {', '.join(sorted(ALLOWED[own]))}" if own in ALLOWED
                       else f"{target} is above it")
                faults.append(f"{path.relative_to(root)}:{line}: {own} includes {m.group(0).split()[-1]} ({why})")
        if own in FORBIDDEN:
            name, why = FORBIDDEN[own]
            code = code_only(text)
            for m in name.finditer(code):
                line = code.count("\n", 0, m.start()) + 1
                faults.append(f"{path.relative_to(root)}:{line}: {own} names {m.group(0)} ({why})")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
