#!/usr/bin/env python3
"""Staging the program folder writes the language file from the desktop's language
when none exists, and leaves one that exists (in any letter case) alone.
Usage: stage-language-test.py CMAKE SCRIPT"""
import os
import subprocess
import sys
import tempfile

cmake, script = sys.argv[1], sys.argv[2]
failures = []


def stage(folder, env):
    clean = {k: v for k, v in os.environ.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
    clean.update(env)
    subprocess.run([cmake, f"-DPROGRAM_DIR={folder}", "-P", script], env=clean, check=True)


# desktop settings, file there before, what the folder holds after
cases = [
    ({"LANG": "de_DE.UTF-8"}, None, "[Sprache]\r\nSprache=0\r\n"),
    ({"LANG": "de_AT.UTF-8"}, None, "[Sprache]\r\nSprache=0\r\n"),
    ({"LANG": "fr_FR.UTF-8"}, None, "[Sprache]\r\nSprache=2\r\n"),
    ({"LANG": "fr_CA"}, None, "[Sprache]\r\nSprache=2\r\n"),
    ({"LANG": "en_GB.UTF-8"}, None, "[Sprache]\r\nSprache=1\r\n"),
    ({"LANG": "C"}, None, "[Sprache]\r\nSprache=1\r\n"),
    ({}, None, "[Sprache]\r\nSprache=1\r\n"),
    # The messages' language wins over the general one.
    ({"LANG": "en_US.UTF-8", "LC_MESSAGES": "de_DE.UTF-8"}, None, "[Sprache]\r\nSprache=0\r\n"),
    ({"LANG": "de_DE.UTF-8", "LC_ALL": "fr_FR.UTF-8"}, None, "[Sprache]\r\nSprache=2\r\n"),
    # A choice made before stays.
    ({"LANG": "fr_FR.UTF-8"}, ("SPRACHE.INI", "[Sprache]\nSprache=1\n"), "[Sprache]\nSprache=1\n"),
    ({"LANG": "fr_FR.UTF-8"}, ("Sprache.ini", "[Sprache]\nSprache=0\n"), "[Sprache]\nSprache=0\n"),
]

for env, before, after in cases:
    with tempfile.TemporaryDirectory() as folder:
        name = "SPRACHE.INI"
        if before:
            name = before[0]
            with open(os.path.join(folder, name), "w", newline="") as f:
                f.write(before[1])
        stage(folder, env)
        files = os.listdir(folder)
        with open(os.path.join(folder, name), newline="") as f:
            text = f.read()
        if files != [name] or text != after:
            failures.append(f"{env} {before}: {files} {text!r}, expected {after!r}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
