#!/usr/bin/env python3
"""The layering check fails a tree in which one component family includes another,
or the program's main a family rather than the registry that puts them together,
and passes one in which each includes only itself and the layers below.
Usage: check-layering-test.py SCRIPT"""
import os
import subprocess
import sys
import tempfile

script = sys.argv[1]
failures = []

# file, what it includes, whether the check must fail
cases = [
    ("components/digital/BT_Gates.cpp", "components/analog/Analog.h", True),
    ("components/analog/Analog.h", "components/system/System.h", True),
    ("components/system/tests/ExeTest.cpp", "components/digital/Digital.h", True),
    ("components/digital/BT_Gates.cpp", "components/digital/Digital.h", False),
    ("components/analog/tests/ControlTest.cpp", "components/analog/Analog.h", False),
    ("components/system/BT_Exe.cpp", "core/Bauteil.h", False),
    ("app/main.cpp", "hardware/modules/DLG_Sendra.h", True),
    ("app/main.cpp", "frontpanel/FrontPanel.h", True),
    ("app/main.cpp", "registry/Program.h", False),
]

for path, included, fails in cases:
    with tempfile.TemporaryDirectory() as tree:
        subprocess.run(["git", "init", "-q", tree], check=True)
        for name, text in ((path, f'#include "{included}"\n'), (included, "#pragma once\n")):
            os.makedirs(os.path.join(tree, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(tree, name), "a") as f:
                f.write(text)
        run = subprocess.run([script, tree], capture_output=True, text=True)
        if (run.returncode != 0) != fails or (fails and f"{path}:1:" not in run.stdout):
            failures.append(f"{path} including {included}: exit {run.returncode}\n{run.stdout}")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
