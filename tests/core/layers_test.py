#!/usr/bin/env python3
"""The layer check against small trees planted with one fault each: every
planted fault is named with its file and line, and a sound tree passes."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

SOUND = {
    "src/base/console.h": "#pragma once\n",
    "src/screen/boxes.cpp": (
        '#include "screen/boxes.h"\n#include "base/console.h"\n'
        "// The State of a box is never looked at here.\n"
        'const char* kLine = "F5  Geo (State/SCF/Country)";\n'
        "void ShowNameBox(Console& con, const Layout& layout);\n"),
    "src/modes/show.cpp": '#include "base/state.h"\n#include "screen/boxes.h"\nvoid F(State& s);\n',
    "tools/edition/text.cpp": '#include "db/item_text.h"\n',
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        self.assertEqual(run(SOUND), (0, ""))

    def test_each_planted_fault_is_named(self):
        cases = [
            ("src/screen/frame.cpp", '#include "screen/frame.h"\n\nvoid DrawFrame(State& s);\n',
             "src/screen/frame.cpp:3: screen names State"),
            ("src/screen/menus.h", '#pragma once\n#include "base/state.h"\n',
             "src/screen/menus.h:2: screen includes base/state.h"),
            ("src/screen/geobox.cpp", '#include "db/items.h"\n',
             "src/screen/geobox.cpp:1: screen includes"),
            ("src/db/items.cpp", '#include "modes/show.h"\n',
             "src/db/items.cpp:1: db includes"),
            ("src/term/keys.cpp", '#include "screen/menus.h"\n',
             "src/term/keys.cpp:1: term includes"),
            ("tools/edition/cli.cpp", '#include "modes/walk.h"\n',
             "tools/edition/cli.cpp:1: tools includes"),
            ("tools/edition/query.cpp", '#include "base/state.h"\n',
             "tools/edition/query.cpp:1: tools includes base/state.h"),
            ("tools/edition/book.cpp", '#include "db/items.h"\n#include "base/console.h"\n',
             "tools/edition/book.cpp:2: tools includes base/console.h"),
            ("src/db/names.cpp", '#include "base/device.h"\n',
             "src/db/names.cpp:1: db includes base/device.h"),
        ]
        for name, text, said in cases:
            with self.subTest(name):
                rc, out = run({**SOUND, name: text})
                self.assertEqual(rc, 1, out)
                self.assertIn(said, out)


if __name__ == "__main__":
    unittest.main()
