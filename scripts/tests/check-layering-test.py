#!/usr/bin/env python3
"""The layering check fails a tree in which one component family includes another,
or the program's main a family rather than the registry that puts them together,
however the include is spelt, and passes one in which each includes only itself
and the layers below.
Usage: check-layering-test.py SCRIPT"""
import os
import subprocess
import sys
import tempfile

script = sys.argv[1]
failures = []

# file, its include line, the headers the tree holds, whether the check must fail
analog = "components/analog/Analog.h"
cases = [
    ("components/digital/BT_Gates.cpp", f'#include "{analog}"', [analog], True),
    ("components/analog/Analog.h", '#include "components/system/System.h"', ["components/system/System.h"], True),
    ("components/system/tests/ExeTest.cpp", '#include "components/digital/Digital.h"',
     ["components/digital/Digital.h"], True),
    ("components/digital/BT_Gates.cpp", '#include "components/digital/Digital.h"', ["components/digital/Digital.h"],
     False),
    ("components/analog/tests/ControlTest.cpp", f'#include "{analog}"', [analog], False),
    ("components/system/BT_Exe.cpp", '#include "core/Bauteil.h"', ["core/Bauteil.h"], False),
    ("app/main.cpp", '#include "hardware/modules/DLG_Sendra.h"', ["hardware/modules/DLG_Sendra.h"], True),
    ("app/main.cpp", '#include "frontpanel/FrontPanel.h"', ["frontpanel/FrontPanel.h"], True),
    ("app/main.cpp", '#include "registry/Program.h"', ["registry/Program.h"], False),
    # Spelt as the compiler takes them too: next to the file, from the top of the
    # tree in angle brackets, with spaces after the "#".
    ("components/digital/BT_Gates.cpp", '#include "../analog/Analog.h"', [analog], True),
    ("components/digital/BT_Gates.cpp", f"#include <{analog}>", [analog], True),
    ("components/digital/BT_Gates.cpp", f'#  include "{analog}"', [analog], True),
    ("components/digital/BT_Gates.cpp", f'\t#\tinclude<{analog}>', [analog], True),
    ("hardware/boards/IO_Gates.cpp", '#include "../../components/analog/Analog.h"', [analog], True),
    ("hardware/boards/IO_Gates.cpp", "# include <QWidget>", [], True),
    ("components/digital/tests/GatesTest.cpp", '#include "../Digital.h"', ["components/digital/Digital.h"], False),
    ("components/digital/BT_Gates.cpp", '#include "./Digital.h"', ["components/digital/Digital.h"], False),
    # A quoted name next to the file is taken before the same name from the top.
    ("components/digital/BT_Gates.cpp", f'#include "{analog}"', ["components/digital/" + analog, analog], False),
]

# Every case gets a file of its own (its index before the extension), so that all cases
# that must fail share one tree and all that must pass another: the check starts a
# hundred processes a tree, and one tree a case made this test the slowest of the run.
# A quoted name next to the file only decides the passing case that plants one.
def own_name(i, path):
    stem, ext = os.path.splitext(path)
    return f"{stem}_{i}{ext}"

for fails in (True, False):
    group = [(own_name(i, path), line, headers) for i, (path, line, headers, f) in enumerate(cases) if f == fails]
    with tempfile.TemporaryDirectory() as tree:
        subprocess.run(["git", "init", "-q", tree], check=True)
        for path, line, headers in group:
            for name, text in [(path, line + "\n")] + [(h, "#pragma once\n") for h in headers]:
                os.makedirs(os.path.join(tree, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(tree, name), "a") as f:
                    f.write(text)
        run = subprocess.run([script, tree], capture_output=True, text=True)
        if (run.returncode != 0) != fails:
            failures.append(f"exit {run.returncode} where the tree must {'fail' if fails else 'pass'}\n{run.stdout}")
        for path, line, _ in group:
            if (f"{path}:1:" in run.stdout) != fails:
                failures.append(f"{path} with {line!r}: {'not ' if fails else ''}reported\n{run.stdout}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
